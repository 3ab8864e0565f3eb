// image_read.h: TGA and PNG files read back into pixels, for the way from
// an edited image to a TEX texture.
#ifndef CONVERTER_IMAGE_READ_H_
#define CONVERTER_IMAGE_READ_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace glazemill {

// An image as 8-bit red, green, blue and alpha, top row first.
struct TImage {
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<uint8_t[], Free> pixels;  // width * height * 4 bytes.
};

enum class TImageStatus {
  kDecoded,
  kNotAnImage,  // Neither a PNG file nor a TGA header.
  kDamaged,     // The header or the data do not hold together.
  kTooLarge,    // More pixels than a TEX texture can hold.
  kDeferred,    // More pixels than the caller's limit: not decoded.
};

// The largest pixel area a TEX texture holds: its data size is a signed
// 32-bit field.
constexpr uint64_t kMaxTEXDataSize = 0x7FFFFFFF;

// Decodes the |size| bytes at |bytes|, a TGA file (uncompressed or
// run-length encoded; true colour, grey or colour-mapped; either origin) or
// a PNG file (any bit depth and colour type, interlaced or not), into
// |image|: 8-bit samples, missing alpha 255, 16-bit samples cut to their
// high byte. The dimensions are checked against the TEX limit and against
// what the file's size can hold before anything is allocated for the
// pixels, so that a small damaged file never costs more than a small
// multiple of its size. Memory that cannot be had for a sound image ends
// the program through Fatal. A sound header of more than |area_limit| pixel
// bytes gives kDeferred and decodes nothing, so that a caller can decode
// the few images too large to hold many of one at a time. Safe on any
// thread.
TImageStatus DecodeImage(const uint8_t* bytes, size_t size, TImage* image,
                         uint64_t area_limit = kMaxTEXDataSize);

}  // namespace glazemill

#endif  // CONVERTER_IMAGE_READ_H_
