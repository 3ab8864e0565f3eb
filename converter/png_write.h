// png_write.h: PNG files of TEX textures, for viewers that open no TGA.
#ifndef CONVERTER_PNG_WRITE_H_
#define CONVERTER_PNG_WRITE_H_

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"

namespace glazemill {

// Stores in |png| the PNG file (8-bit RGBA, not interlaced) of the |width| x
// |height| image whose pixels are the |width| * |height| * 4 bytes at |rgba|
// (red, green, blue, alpha; top row first). False for a dimension below 1,
// an image whose pixel bytes exceed 2^31 - 1, or memory that cannot be had.
bool EncodePNG(const uint8_t* rgba, int32_t width, int32_t height, TBuffer* png);

}  // namespace glazemill

#endif  // CONVERTER_PNG_WRITE_H_
