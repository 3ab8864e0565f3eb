// png_compress.h: the compressor of the PNG files that EncodePNG makes.
//
// Defined in png_compress_libdeflate.cc and png_compress_zlib.cc, the build
// compiling the first where it finds libdeflate: libdeflate's fastest
// level where the build has it, about three times faster than zlib's, and
// zlib's fastest level otherwise. The pixels are the same either way; the
// compressed bytes differ.
#ifndef CONVERTER_PNG_COMPRESS_H_
#define CONVERTER_PNG_COMPRESS_H_

namespace glazemill {

// stb's compressor interface: a zlib stream of the |data_len| bytes at
// |data| in a buffer of malloc, which the caller frees, its length in
// |*out_len|; null when memory is short. |quality| is not used.
unsigned char* CompressForPNG(unsigned char* data, int data_len, int* out_len, int quality);

}  // namespace glazemill

#endif  // CONVERTER_PNG_COMPRESS_H_
