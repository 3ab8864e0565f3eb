// image_read.cc: DecodeImage through stb's image reader, behind checks of
// its own.
#include "converter/image_read.h"

#include <climits>
#include <cstring>

#include <stb_image.h>
#include <zlib.h>

#include "common/bytes.h"
#include "common/console.h"

namespace glazemill {

namespace {

constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kTGAHeaderSize = 18;

// Deflate cannot expand one byte into more than 1032; a PNG sample may be
// a single bit, which becomes 4 bytes: so a sound PNG file of n bytes
// never holds more than n * 1032 * 32 bytes of pixels.
constexpr uint64_t kPNGExpansion = 1032 * 32;

bool IsPNG(const uint8_t* bytes, size_t size) {
  return size >= sizeof(kPNGSignature) &&
         std::memcmp(bytes, kPNGSignature, sizeof(kPNGSignature)) == 0;
}

uint32_t LoadBigU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Whether every chunk of the PNG file lies inside it and carries its
// check value, up to the end chunk. The decoder checks neither the chunks'
// nor the zlib stream's check values, so a damaged file would otherwise
// come out as a damaged image.
bool PNGChunksSound(const uint8_t* bytes, size_t size) {
  size_t at = sizeof(kPNGSignature);
  while (size - at >= 12) {
    uint32_t length = LoadBigU32(bytes + at);
    if (length > size - at - 12) return false;
    const uint8_t* type = bytes + at + 4;
    uLong crc = crc32(crc32(0L, Z_NULL, 0), type, length + 4);
    if (crc != LoadBigU32(type + 4 + length)) return false;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return false;
}

// Whether the TGA file of |size| bytes holds enough bytes after its header
// for a |width| x |height| image: every pixel for an uncompressed one,
// a packet of at most 128 pixels for every 1 + pixel-size bytes for a
// run-length encoded one.
bool TGAHoldsPixels(const uint8_t* bytes, size_t size, uint64_t width, uint64_t height) {
  uint64_t map_entries = LoadU16(bytes + 5);
  uint64_t map_bytes = bytes[1] != 0 ? map_entries * ((bytes[7] + 7u) / 8u) : 0;
  uint64_t offset = kTGAHeaderSize + bytes[0] + map_bytes;
  uint64_t pixel_bytes = (bytes[16] + 7u) / 8u;
  uint64_t pixels = width * height;
  bool encoded = (bytes[2] & 8) != 0;
  uint64_t needed = encoded ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
  return offset <= size && needed <= size - offset;
}

}  // namespace

TImageStatus DecodeImage(const uint8_t* bytes, size_t size, TImage* image,
                         uint64_t area_limit) {
  bool png = IsPNG(bytes, size);
  if (size > static_cast<size_t>(INT_MAX)) return png ? TImageStatus::kTooLarge
                                                      : TImageStatus::kNotAnImage;
  int width = 0;
  int height = 0;
  int channels = 0;
  int length = static_cast<int>(size);
  // The header alone: stb tells a TGA header from other bytes by the
  // fields it can check.
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    return png ? TImageStatus::kDamaged : TImageStatus::kNotAnImage;
  }
  if (width < 1 || height < 1) return TImageStatus::kDamaged;
  uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  if (area > kMaxTEXDataSize) return TImageStatus::kTooLarge;
  bool holds = png ? area <= static_cast<uint64_t>(size) * kPNGExpansion &&
                         PNGChunksSound(bytes, size)
                   : size >= kTGAHeaderSize && TGAHoldsPixels(bytes, size, width, height);
  if (!holds) return TImageStatus::kDamaged;
  if (area > area_limit) return TImageStatus::kDeferred;
  uint8_t* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    if (reason != nullptr && std::strcmp(reason, "outofmem") == 0) Fatal("out of memory");
    return TImageStatus::kDamaged;
  }
  image->width = width;
  image->height = height;
  image->pixels.reset(pixels);
  return TImageStatus::kDecoded;
}

}  // namespace glazemill
