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

#include "common/buffer.h"
#include "common/inflate_stream.h"
#include "common/platform.h"
#include "converter/input_list.h"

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

// The part of one conversion that needs nothing but the TEX file's own
// bytes, which may run on any thread: read, inflated, channel-swapped.
struct TTEXData {
  bool read_failed = false;     // The data cannot be read in full: no TGA.
  bool inflate_failed = false;  // The packed bytes are converted instead.
  // Too large to hold whole (more than the run's WholeDataLimit stored and
  // inflated bytes): the data were read and inflated only to find the two
  // failures above, and are read again from the file, in pieces, when saved.
  bool streamed = false;
  TBuffer pixels;  // The TGA's pixels, when held whole.
  TBuffer png;     // For a PNG: the whole file, made from the pixels.
  bool png_failed = false;  // No PNG file can be made of the pixels.
};

// Reads the data of |file|, whose header is |header|, into |data| and
// inflates them; then, for a TGA, swaps them into its byte order, and for a
// PNG makes the PNG file of the header's dimensions (pixels beyond the data
// black and transparent), which fails for a dimension below 1 and for an
// image too large to hold. Data of more than |whole_data_limit| stored and
// inflated bytes are only checked, to be streamed when saved. Prints
// nothing; reads the file at offsets of its own.
void LoadTEXData(platform::File* file, const TTEXHeader& header, TOutputFormat format,
                 uint64_t whole_data_limit,
                 TTEXData* data);

// Converting one TEX file is LoadTEXData, then WriteTEXImage, which may
// run on any thread as well, then ReportTEXImage on the thread that prints.

// What the write of one image came to, for its lines.
struct TImageWrite {
  bool saved = false;
  std::string reason;  // Why not, in the system's words; empty: no system error.
  uint64_t bytes = 0;  // Of the file written, where it is known.
};

// Writes the TGA or PNG file |path| (whose folder exists) from |data|,
// which LoadTEXData made from |file| (streamed data are read from |file|
// again), printing nothing. The data, inflated when packed (the packed
// bytes are converted instead when that fails), are written. A file whose
// data runs past its end makes no image file and touches none; with
// |name_refused| (the input's name would lead elsewhere) no image is
// written either, and the reason says why.
TImageWrite WriteTEXImage(platform::File* file, const std::string& path, bool name_refused,
                          const TTEXHeader& header, TTEXData* data, TOutputFormat format);

// Prints the warnings and failures of the one file whose |write| went as
// it says ("  read error" for data that runs past the file's end, the
// write's failure line with its reason), and tallies a written one. True
// when the image file was written.
bool ReportTEXImage(const std::string& path, const TTEXHeader& header, const TTEXData& data,
                    TOutputFormat format, const TImageWrite& write);

// Turns TEX pixels (red, green, blue, alpha) into TGA pixels (blue, green,
// red, alpha) in place: exchanges bytes 0 and 2 of every whole 4-byte group
// of the |size| bytes at |data|. A trailing partial group stays as it is.
void SwapRedAndBlue(uint8_t* data, size_t size);

}  // namespace glazemill

#endif  // CONVERTER_TEX_FORMAT_H_
