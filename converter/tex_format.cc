// tex_format.cc: ReadTEXHeader, LoadTEXData, WriteTEXImage and ReportTEXImage,
// one TEX file into one TGA or PNG file.
#include "converter/tex_format.h"

#include <bit>
#include <cstring>
#include <string>

#include "common/buffer.h"
#include "common/bytes.h"
#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/file_pieces.h"
#include "common/files.h"
#include "common/inflate.h"
#include "common/inflate_stream.h"
#include "common/platform.h"
#include "common/run_tally.h"
#include "common/text.h"
#include "converter/png_stream.h"
#include "converter/png_write.h"
#include "converter/save_tga.h"

namespace glazemill {

const char kNotValidTEXLine[] = "  not a valid TEX file";

namespace {

const char kColorDepthWarning[] = "  warning: possibly unsupported color depth";
const char kReadErrorLine[] = "  read error";
const char kDecompressionErrorLine[] = "  decompression error";
const char kDumpErrorLine[] = "  error dumping TGA";
const char kPNGErrorLine[] = "  error dumping PNG";

// The size warning (indented by one space only) and the depth warning.
// The expected size is computed in 32 bits, wrapping as the header field does.
void PrintWarnings(const TTEXHeader& header) {
  uint32_t product = static_cast<uint32_t>(header.Width) * static_cast<uint32_t>(header.Height) *
                     static_cast<uint32_t>(header.ColorDepth);
  int32_t expected = static_cast<int32_t>(product);
  if (expected != header.DataSize) {
    WriteWarningLine(" warning: processing " + std::to_string(header.DataSize) +
                     " bytes of image data, expected " + std::to_string(expected));
  }
  if (header.ColorDepth != 4) WriteWarningLine(kColorDepthWarning);
}

// The length of the stored data (the zlib stream, or the raw pixels).
uint32_t StoredLength(const TTEXHeader& header) {
  return static_cast<uint32_t>(header.PackedSize != 0 ? header.PackedSize : header.DataSize);
}

// The length comes from the header, so it is checked against what the file
// holds before anything is allocated for it.
bool FileHoldsData(platform::File* file, const TTEXHeader& header) {
  uint64_t file_size = 0;
  return file->Size(&file_size) && file_size >= kTEXHeaderSize &&
         StoredLength(header) <= file_size - kTEXHeaderSize;
}

// Reads the stored data in one read. A buffer that cannot be had is a
// failed read.
bool ReadData(platform::File* file, const TTEXHeader& header, TBuffer* data) {
  uint32_t length = StoredLength(header);
  if (!data->ResizeDiscarding(length)) return false;
  return file->ReadAt(kTEXHeaderSize, data->data(), length);
}

// Whether the stored and the inflated data together are too large to hold.
bool TooLargeToHold(const TTEXHeader& header, uint64_t whole_data_limit) {
  uint64_t inflated = header.PackedSize != 0 ? static_cast<uint32_t>(header.DataSize) : 0;
  return StoredLength(header) + inflated > whole_data_limit;
}

// Hands every piece to an image writer (TGAWriter or PNGStreamWriter),
// turned into TGA pixels first for a TGA. Pieces hold whole 4-byte groups,
// the last one apart, so the swap splits none.
template <typename Writer>
class PixelSink : public TByteSink {
 public:
  PixelSink(Writer* writer, bool swap) : writer_(writer), swap_(swap) {}
  bool Write(uint8_t* data, size_t size) override {
    if (swap_) SwapRedAndBlue(data, size);
    return writer_->AddPixels(data, size);
  }

 private:
  Writer* writer_;
  bool swap_;
};

// Streams the data of |file| into |sink|: inflated, or the stored bytes
// when they are raw or could not be inflated, of which only the first
// |copy_limit| are read.
TStreamStatus StreamData(platform::File* file, const TTEXHeader& header, bool inflate,
                         uint64_t copy_limit, TByteSink* sink) {
  TFileRangeSource source(file, kTEXHeaderSize);
  if (inflate) {
    return InflateStreamed(&source, StoredLength(header), sink,
                           static_cast<uint32_t>(header.DataSize));
  }
  uint64_t length = StoredLength(header);
  return CopyStreamed(&source, length < copy_limit ? length : copy_limit, sink);
}

// The first pass over data too large to hold: finds whether they can be read
// and inflated, keeping nothing.
void CheckStreamedData(platform::File* file, const TTEXHeader& header, TTEXData* data) {
  TDiscardingSink nothing;
  TStreamStatus status = StreamData(file, header, header.PackedSize != 0, UINT64_MAX, &nothing);
  data->read_failed = status == TStreamStatus::kReadFailed;
  data->inflate_failed = status == TStreamStatus::kBadStream;
}

// Writes the image of data too large to hold, read from |file| again.
template <typename Writer>
bool SaveStreamed(platform::File* file, const std::string& output, const TTEXHeader& header,
                  const TTEXData& data, bool swap) {
  Writer writer;
  if (!writer.Begin(output, header.Width, header.Height)) return false;
  PixelSink<Writer> sink(&writer, swap);
  bool inflate = header.PackedSize != 0 && !data.inflate_failed;
  // Bytes beyond the pixel area would not be written, so they are not read.
  uint64_t area = static_cast<uint64_t>(static_cast<uint32_t>(header.Width)) *
                  static_cast<uint32_t>(header.Height) * 4;
  bool streamed = StreamData(file, header, inflate, area, &sink) == TStreamStatus::kDone;
  return writer.Finish() && streamed;
}

// The PNG file of the held pixels, padded with zero bytes to the header's
// dimensions, which gives up the pixels; false, for no PNG, when a
// dimension is below 1. An image too large to hold whole (more than
// |whole_data_limit| bytes) keeps its pixels,
// for a PNGStreamWriter to write as they are.
bool MakePNG(const TTEXHeader& header, uint64_t whole_data_limit, TTEXData* data) {
  if (header.Width < 1 || header.Height < 1) return false;
  uint64_t area = static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height) * 4;
  if (area > whole_data_limit) return true;
  size_t held = data->pixels.size();
  if (held < area) {
    if (!data->pixels.Resize(static_cast<size_t>(area))) return false;
    std::memset(data->pixels.data() + held, 0, static_cast<size_t>(area) - held);
  }
  bool made = EncodePNG(data->pixels.data(), header.Width, header.Height, &data->png);
  data->pixels.Release();
  return made;
}

// The PNG file of held pixels that MakePNG left to be written in pieces.
bool WriteHeldPNG(const std::string& path, const TTEXHeader& header, const TBuffer& pixels) {
  if (path.size() > kMaxTGANameLength) return false;
  PNGStreamWriter writer;
  if (!writer.Begin(path, header.Width, header.Height)) return false;
  writer.AddPixels(pixels.data(), pixels.size());
  return writer.Finish();
}

// Writes the PNG file made by MakePNG, replacing a file at |path| as
// WriteTGA does.
bool WritePNG(const std::string& path, const TBuffer& png) {
  if (path.size() > kMaxTGANameLength) return false;
  platform::File file;
  if (!OpenOutputFile(&file, path, platform::OutputAccess::kWriteOnly, {})) return false;
  bool written = file.Write(png.data(), png.size());
  return file.Close() && written;
}

}  // namespace

bool ReadTEXHeader(platform::File* file, TTEXHeader* header) {
  uint8_t bytes[kTEXHeaderSize];
  size_t done = 0;
  // A failed read is taken as a short one: the file cannot be a TEX file.
  if (!file->Read(bytes, sizeof(bytes), &done) || done != sizeof(bytes)) return false;
  std::memcpy(header->Magic, bytes, sizeof(header->Magic));
  header->ColorDepth = LoadI32(bytes + 4);
  header->Width = LoadI32(bytes + 8);
  header->Height = LoadI32(bytes + 12);
  header->DataSize = LoadI32(bytes + 16);
  header->PackedSize = LoadI32(bytes + 20);
  return std::memcmp(header->Magic, "RTEX", sizeof(header->Magic)) == 0;
}

void LoadTEXData(platform::File* file, const TTEXHeader& header, TOutputFormat format,
                 uint64_t whole_data_limit, TTEXData* data) {
  if (!FileHoldsData(file, header)) {
    data->read_failed = true;
    return;
  }
  if (TooLargeToHold(header, whole_data_limit)) {
    data->streamed = true;
    CheckStreamedData(file, header, data);
    data->png_failed = format == TOutputFormat::kPNG && (header.Width < 1 || header.Height < 1);
    return;
  }
  if (!ReadData(file, header, &data->pixels)) {
    data->read_failed = true;
    return;
  }
  // The packed bytes go on as pixel data, so an image is still made.
  if (header.PackedSize != 0 &&
      !InflateInPlace(&data->pixels, static_cast<uint32_t>(header.DataSize)))
    data->inflate_failed = true;
  if (format == TOutputFormat::kPNG) {
    data->png_failed = !MakePNG(header, whole_data_limit, data);
  } else {
    SwapRedAndBlue(data->pixels.data(), data->pixels.size());
  }
}

TImageWrite WriteTEXImage(platform::File* file, const std::string& path, bool name_refused,
                          const TTEXHeader& header, TTEXData* data, TOutputFormat format) {
  TImageWrite write;
  if (data->read_failed) return write;
  platform::ClearLastError();
  if (name_refused) {
    write.reason = "the name holds a folder separator";
    return write;
  }
  if (format == TOutputFormat::kPNG) {
    if (data->png_failed || path.size() > kMaxTGANameLength) {
      write.saved = false;
    } else if (data->streamed) {
      write.saved = SaveStreamed<PNGStreamWriter>(file, path, header, *data, false);
    } else {
      write.bytes = data->png.size();
      write.saved = data->png.size() > 0 ? WritePNG(path, data->png)
                                         : WriteHeldPNG(path, header, data->pixels);
    }
  } else {
    // A TGA file: its header, four bytes a pixel and its footer.
    write.bytes = 18 + 4 * static_cast<uint64_t>(header.Width) * header.Height + 26;
    write.saved = data->streamed ? SaveStreamed<TGAWriter>(file, path, header, *data, true)
                                 : WriteTGA(path, header.Width, header.Height, data->pixels.data(),
                                            data->pixels.size());
  }
  // Asked right after the write, so that the reason is the write's.
  if (!write.saved) write.reason = platform::LastErrorText();
  return write;
}

bool ReportTEXImage(const std::string& path, const TTEXHeader& header, const TTEXData& data,
                    TOutputFormat format, const TImageWrite& write) {
  PrintWarnings(header);
  if (data.read_failed) {
    WriteFailureLine(kReadErrorLine);
    return false;
  }
  if (data.inflate_failed) WriteFailureLine(kDecompressionErrorLine);
  if (!write.saved) {
    WriteFailureLine(format == TOutputFormat::kPNG ? kPNGErrorLine : kDumpErrorLine);
    SayFailureReason(kNotWrittenCause, path, write.reason);
  } else {
    TallyWritten(write.bytes);
  }
  return write.saved;
}

void SwapRedAndBlue(uint8_t* data, size_t size) {
  // Each group is taken as one little-endian word, whose bytes 0 and 2 are
  // its bits 0-7 and 16-23. Masks and shifts on whole words let the compiler
  // vectorise the loop with plain SSE2, which has no byte shuffle.
  static_assert(std::endian::native == std::endian::little);
  size_t groups = size / 4;
  for (size_t i = 0; i < groups; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, data + 4 * i, sizeof(pixel));
    pixel = (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
    std::memcpy(data + 4 * i, &pixel, sizeof(pixel));
  }
}

}  // namespace glazemill
