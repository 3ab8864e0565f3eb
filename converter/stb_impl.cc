// stb_impl.cc: the implementations of stb's image reader (TGA and PNG only)
// and image writer (PNG only), compiled once, here, with zlib as the PNG
// writer's compressor. The rest of the converter includes the headers alone
// and reaches them through image_read.h and png_write.h.
#include <zlib.h>

#include <cstdlib>

namespace {

// zlib at its fastest level: a PNG of a texture is made once for viewing or
// editing, where writing speed matters more than the last tenth of size,
// and zlib's level 1 is several times faster than stb's own compressor.
constexpr int kPNGLevel = 1;

// stb's compressor interface: a zlib stream of |data| in a buffer of
// malloc, which stb frees, and its length in |*out_len|; null on failure.
unsigned char* CompressForPNG(unsigned char* data, int data_len, int* out_len, int /*quality*/) {
  uLongf bound = compressBound(static_cast<uLong>(data_len));
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (out == nullptr) return nullptr;
  if (compress2(out, &bound, data, static_cast<uLong>(data_len), kPNGLevel) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_len = static_cast<int>(bound);
  return out;
}

}  // namespace

// Files are read and written by the converter itself; stb sees memory only.
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS CompressForPNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
