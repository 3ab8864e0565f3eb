// stb_impl.cc: the implementations of stb's image reader (TGA and PNG only)
// and image writer (PNG only), compiled once, here, with the compressor of
// png_compress.h in place of the writer's own. The rest of the converter includes the headers alone
// and reaches them through image_read.h and png_write.h.
#include "converter/png_compress.h"

// Files are read and written by the converter itself; stb sees memory only.
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS glazemill::CompressForPNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
