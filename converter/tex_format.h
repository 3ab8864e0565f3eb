// tex_format.h: the game's TEX texture file and its conversion to TGA.
//
// A TEX file is a 24-byte header (the magic "RTEX", then five little-endian
// 32-bit fields) followed by the pixel data, raw or as one zlib stream. Once
// inflated, the data holds Width x Height pixels of red, green, blue and
// alpha, top row first.
#ifndef CONVERTER_TEX_FORMAT_H_
#define CONVERTER_TEX_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform.h"

namespace glazemill {

constexpr size_t kTEXHeaderSize = 24;

// The header of one TEX file, as its fields lie in the file.
struct TTEXHeader {
  char Magic[4];
  int32_t ColorDepth;  // Bytes per pixel; the conversion is built for 4.
  int32_t Width;
  int32_t Height;
  int32_t DataSize;    // Length of the pixel data once inflated, or as stored.
  int32_t PackedSize;  // Length of the zlib stream; 0: the data is stored raw.
};

// The line the pattern walk prints for a file that ReadTEXHeader refuses.
extern const char kNotValidTEXLine[];

// Reads the header of |file|, which stands at 0, into |header|. True when
// the file is a TEX file: 24 bytes could be read and they begin with "RTEX".
// A shorter file is no error, only not a TEX file. Leaves the file just past
// the bytes read.
bool ReadTEXHeader(platform::File* file, TTEXHeader* header);

// Converts the TEX file |file|, standing just past its header, into the TGA
// file |name| + ".tga" in the current directory, printing the warnings and
// failures of this one file below its path line. |name| has no directory.
// The data is read in one read, inflated when packed (the packed bytes are
// converted instead when that fails), channel-swapped in place and written.
// A file whose data runs past its end gets "  read error", and no TGA file
// is made or touched.
void ConvertTEX(platform::File* file, const std::string& name, const TTEXHeader& header);

// Turns TEX pixels (red, green, blue, alpha) into TGA pixels (blue, green,
// red, alpha) in place: exchanges bytes 0 and 2 of every whole 4-byte group
// of the |size| bytes at |data|. A trailing partial group stays as it is.
void SwapRedAndBlue(uint8_t* data, size_t size);

}  // namespace glazemill

#endif  // CONVERTER_TEX_FORMAT_H_
