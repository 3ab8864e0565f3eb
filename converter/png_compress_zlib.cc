// png_compress_zlib.cc: CompressForPNG with zlib.
#include "converter/png_compress.h"

#include <zlib.h>

#include <cstdlib>

namespace glazemill {

unsigned char* CompressForPNG(unsigned char* data, int data_len, int* out_len, int /*quality*/) {
  // The fastest level: a PNG of a texture is made to be viewed or edited,
  // where writing speed matters more than the last tenth of its size.
  constexpr int kLevel = 1;
  uLongf bound = compressBound(static_cast<uLong>(data_len));
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (out == nullptr) return nullptr;
  if (compress2(out, &bound, data, static_cast<uLong>(data_len), kLevel) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_len = static_cast<int>(bound);
  return out;
}

}  // namespace glazemill
