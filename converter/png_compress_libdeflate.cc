// png_compress_libdeflate.cc: CompressForPNG with libdeflate.
#include "converter/png_compress.h"

#include <libdeflate.h>

#include <cstdlib>

namespace glazemill {

unsigned char* CompressForPNG(unsigned char* data, int data_len, int* out_len, int /*quality*/) {
  // The fastest level: a PNG of a texture is made to be viewed or edited,
  // where writing speed matters more than the last tenth of its size.
  constexpr int kLevel = 1;
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
  if (compressor == nullptr) return nullptr;
  size_t size = static_cast<size_t>(data_len);
  size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  size_t made = out != nullptr ? libdeflate_zlib_compress(compressor, data, size, out, bound) : 0;
  libdeflate_free_compressor(compressor);
  if (made == 0) {
    std::free(out);
    return nullptr;
  }
  *out_len = static_cast<int>(made);
  return out;
}

}  // namespace glazemill
