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

// Writes the |area| bytes of the pixel area: as much of it as |pixels| holds
// in one write straight from the buffer, zero bytes for the rest. The area is
// counted in 64 bits, as it can exceed a 32-bit size_t.
bool WritePixelArea(platform::File* file, const uint8_t* pixels, size_t pixels_size,
                    uint64_t area) {
  size_t from_buffer = area < pixels_size ? static_cast<size_t>(area) : pixels_size;
  if (from_buffer > 0 && !file->Write(pixels, from_buffer)) return false;
  return WriteZeros(file, area - from_buffer);
}

}  // namespace

bool WriteTGA(const std::string& file_name, int32_t width, int32_t height, const uint8_t* pixels,
              size_t pixels_size) {
  if (width < 0 || width > kMaxTGADimension || height < 0 || height > kMaxTGADimension) {
    return false;
  }
  if (file_name.size() > kMaxTGANameLength) return false;
  platform::File file;
  // For writing only: an existing image that may be written but not read
  // is still replaced.
  if (!OpenOutputFile(&file, file_name, platform::OutputAccess::kWriteOnly, {})) return false;
  uint8_t header[kHeaderSize];
  FillHeader(static_cast<uint16_t>(width), static_cast<uint16_t>(height), header);
  if (!file.Write(header, sizeof(header))) {
    file.Close();
    return false;
  }
  uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  bool pixels_written = WritePixelArea(&file, pixels, pixels_size, area);
  bool footer_written = file.Write(kFooter, sizeof(kFooter));
  bool closed = file.Close();
  return pixels_written && footer_written && closed;
}

}  // namespace glazemill
