// save_tga.cc: WriteTGA, the header, pixel area and footer of a TGA file.
#include "converter/save_tga.h"

#include "common/files.h"
#include "common/platform.h"

namespace glazemill {

namespace {

constexpr size_t kHeaderSize = 18;

// Extension and developer area offsets 0 (none), the TGA 2.0 signature, its
// reserved "." and the terminating NUL.
constexpr uint8_t kFooter[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                                 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// Source of the zero bytes that pad the pixel area beyond a short buffer.
// Zero-initialised static storage: it costs no allocation, and pages that are
// only read never take memory of their own.
constexpr size_t kZeroChunk = 256 * 1024;
uint8_t g_zeros[kZeroChunk];

// Uncompressed true colour, 32 bits per pixel; descriptor 0x20 says that the
// first row is the top row and leaves the alpha bit count at 0.
void FillHeader(uint16_t width, uint16_t height, uint8_t (&header)[kHeaderSize]) {
  for (uint8_t& byte : header) byte = 0;
  header[2] = 2;
  header[12] = static_cast<uint8_t>(width);
  header[13] = static_cast<uint8_t>(width >> 8);
  header[14] = static_cast<uint8_t>(height);
  header[15] = static_cast<uint8_t>(height >> 8);
  header[16] = 32;
  header[17] = 0x20;
}

bool WriteZeros(platform::File* file, uint64_t count) {
  while (count > 0) {
    size_t n = count < kZeroChunk ? static_cast<size_t>(count) : kZeroChunk;
    if (!file->Write(g_zeros, n)) return false;
    count -= n;
  }
  return true;
}

}  // namespace

bool TGAWriter::Begin(const std::string& file_name, int32_t width, int32_t height) {
  failed_ = true;
  if (width < 0 || width > kMaxTGADimension || height < 0 || height > kMaxTGADimension) {
    return false;
  }
  if (file_name.size() > kMaxTGANameLength) return false;
  // For writing only: an existing image that may be written but not read
  // is still replaced.
  if (!OpenOutputFile(&file_, file_name, platform::OutputAccess::kWriteOnly, {})) return false;
  uint8_t header[kHeaderSize];
  FillHeader(static_cast<uint16_t>(width), static_cast<uint16_t>(height), header);
  if (!file_.Write(header, sizeof(header))) {
    file_.Close();
    return false;
  }
  // Counted in 64 bits, as the area can exceed a 32-bit size_t.
  area_left_ = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  failed_ = false;
  return true;
}

bool TGAWriter::AddPixels(const uint8_t* pixels, size_t size) {
  if (failed_) return false;
  size_t n = area_left_ < size ? static_cast<size_t>(area_left_) : size;
  if (n > 0 && !file_.Write(pixels, n)) failed_ = true;
  area_left_ -= n;
  return !failed_;
}

bool TGAWriter::Finish() {
  if (!file_.IsOpen()) return false;
  // The footer is written even when the pixels could not be.
  bool pixels_written = !failed_ && WriteZeros(&file_, area_left_);
  bool footer_written = file_.Write(kFooter, sizeof(kFooter));
  bool closed = file_.Close();
  failed_ = true;
  return pixels_written && footer_written && closed;
}

bool WriteTGA(const std::string& file_name, int32_t width, int32_t height, const uint8_t* pixels,
              size_t pixels_size) {
  TGAWriter writer;
  if (!writer.Begin(file_name, width, height)) return false;
  // As much of the pixel area as |pixels| holds goes in one write.
  writer.AddPixels(pixels, pixels_size);
  return writer.Finish();
}

}  // namespace glazemill
