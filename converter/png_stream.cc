// png_stream.cc: PNGStreamWriter, PNG chunks around zlib's deflate.
#include "converter/png_stream.h"

#include <cstring>

#include "common/files.h"

namespace glazemill {

namespace {

// Streams an image into a PNG file without holding it whole. AddPixels puts a filter byte before
// each row and feeds the bytes to Deflate, which gathers compressed output in out_ and hands it to
// WriteChunk whenever enough has built up. Finish pads missing pixels, ends the zlib stream and
// writes the last chunks. All steps share failed_, which only a successful Begin leaves false.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A threshold: Deflate appends up to 64 KiB at a time before checking it, so a chunk can be
// somewhat longer.
constexpr size_t kChunkData = 1 << 20;
// The fastest level, as for the PNG files that EncodePNG makes.
constexpr int kLevel = 1;
constexpr uint8_t kZeros[4096] = {};

// PNG stores integers high byte first, whatever the host's order: 300 becomes 00 00 01 2C.
void StoreBigU32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

}  // namespace

PNGStreamWriter::PNGStreamWriter() = default;

PNGStreamWriter::~PNGStreamWriter() {
  // Finish leaves zlib's state allocated, so it is released here, also when Begin failed after
  // deflateInit.
  if (stream_open_) deflateEnd(&stream_);
}

bool PNGStreamWriter::Begin(const std::string& file_name, int32_t width, int32_t height) {
  failed_ = true;
  if (width < 1 || height < 1) return false;
  // Comes before the file is opened, so that a failure here creates nothing.
  if (deflateInit(&stream_, kLevel) != Z_OK) return false;
  stream_open_ = true;
  if (!OpenOutputFile(&file_, file_name, platform::OutputAccess::kWriteOnly, {})) return false;
  // Width, height, 8 bits per sample, colour type 6 (RGBA), deflate, the
  // one filter method, no interlace.
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
  StoreBigU32(header, static_cast<uint32_t>(width));
  StoreBigU32(header + 4, static_cast<uint32_t>(height));
  failed_ = false;
  if (!file_.Write(kSignature, sizeof(kSignature))) failed_ = true;
  if (!failed_) WriteChunk("IHDR", header, sizeof(header));
  // 64 bits are needed: the widest row is about 8 GiB, and even the largest area still fits.
  row_bytes_ = static_cast<uint64_t>(width) * 4;
  row_left_ = 0;
  area_left_ = row_bytes_ * static_cast<uint64_t>(height);
  out_.reserve(kChunkData);
  return !failed_;
}

bool PNGStreamWriter::AddPixels(const uint8_t* pixels, size_t size) {
  // Bytes beyond the image are dropped without counting as a failure.
  while (!failed_ && size > 0 && area_left_ > 0) {
    if (row_left_ == 0) {
      // Each row begins with its filter type: 0, none.
      static constexpr uint8_t kNoFilter = 0;
      if (!Deflate(&kNoFilter, 1, Z_NO_FLUSH)) break;
      row_left_ = row_bytes_;
    }
    // Pieces need not match rows. With 8-byte rows, a 12-byte piece gives a filter byte, 8 bytes,
    // another filter byte and 4 bytes, leaving row_left_ at 4 for the next call.
    size_t n = row_left_ < size ? static_cast<size_t>(row_left_) : size;
    if (!Deflate(pixels, n, Z_NO_FLUSH)) break;
    pixels += n;
    size -= n;
    row_left_ -= n;
    area_left_ -= n;
  }
  return !failed_;
}

bool PNGStreamWriter::Finish() {
  if (!file_.IsOpen()) return false;
  while (!failed_ && area_left_ > 0) {
    size_t n = area_left_ < sizeof(kZeros) ? static_cast<size_t>(area_left_) : sizeof(kZeros);
    // Going through AddPixels gives the padded rows their filter bytes too.
    AddPixels(kZeros, n);
  }
  // Z_FINISH must come first, as it pushes zlib's remaining bytes into out_. That is empty
  // afterwards if the last of them just went out as a full chunk.
  bool written = !failed_ && Deflate(nullptr, 0, Z_FINISH) &&
                 (out_.empty() || WriteChunk("IDAT", out_.data(), out_.size())) &&
                 WriteChunk("IEND", nullptr, 0);
  bool closed = file_.Close();
  failed_ = true;
  return written && closed;
}

bool PNGStreamWriter::Deflate(const uint8_t* data, size_t size, int flush) {
  stream_.next_in = const_cast<uint8_t*>(data);
  stream_.avail_in = static_cast<uInt>(size);
  uint8_t buffer[64 * 1024];
  int result = Z_OK;
  // A full buffer may mean that more output is waiting, so the loop runs until deflate leaves
  // room; with Z_FINISH it also runs until the stream has ended.
  do {
    stream_.next_out = buffer;
    stream_.avail_out = sizeof(buffer);
    result = deflate(&stream_, flush);
    // Z_BUF_ERROR is no failure here: it only says that the previous pass had already drained
    // everything.
    if (result == Z_STREAM_ERROR) {
      failed_ = true;
      return false;
    }
    out_.insert(out_.end(), buffer, buffer + (sizeof(buffer) - stream_.avail_out));
    if (out_.size() >= kChunkData) {
      if (!WriteChunk("IDAT", out_.data(), out_.size())) return false;
      out_.clear();
    }
  } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  return true;
}

bool PNGStreamWriter::WriteChunk(const char* type, const uint8_t* data, size_t size) {
  uint8_t head[8];
  StoreBigU32(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  // The checksum covers the type and the data but not the length field.
  uLong crc = crc32(crc32(0L, Z_NULL, 0), head + 4, 4);
  // The guard matters for IEND: given a null pointer, crc32 returns its initial value and would
  // lose the type's checksum.
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  uint8_t tail[4];
  StoreBigU32(tail, static_cast<uint32_t>(crc));
  if (!file_.Write(head, sizeof(head)) || (size > 0 && !file_.Write(data, size)) ||
      !file_.Write(tail, sizeof(tail))) {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace glazemill
