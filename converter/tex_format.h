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
#include <unordered_set>

#include "common/buffer.h"
#include "common/inflate_stream.h"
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

// What every file of one conversion run shares, owned by the run driver.
struct TConversionRun {
  // The directory the TGA files go into, which exists; empty for the current
  // directory.
  std::string OutputRoot;
  bool KeepExisting = false;  // An existing file at a TGA name is left alone.
  // The TGA names written so far, as the file system compares names, so
  // that a second input of the same name does not overwrite the first.
  std::unordered_set<std::string>* Written = nullptr;
  // Pixel data of more stored and inflated bytes than this are streamed
  // through pieces, not held whole.
  uint64_t WholeDataLimit = kWholeDataLimit;
};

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
};

// Reads the data of |file|, whose header is |header|, into |data|, inflates
// and swaps them; data of more than |whole_data_limit| stored and inflated
// bytes are only checked, to be streamed when saved. Prints nothing; reads
// the file at offsets of its own.
void LoadTEXData(platform::File* file, const TTEXHeader& header, uint64_t whole_data_limit,
                 TTEXData* data);

// Converting one TEX file is LoadTEXData, then SaveTEX.
//
// SaveTEX is the part that is seen, on the thread that prints and writes: it
// makes the TGA file |name| + ".tga" in the run's output directory from
// |data|, which LoadTEXData made from |file| (streamed data are read from
// |file| again), printing the warnings and failures of this one file below
// its path line. |name| has no directory. A TGA name that the run has
// written already is not written again ("  output file already written by
// this run, not overwritten", a failure); with KeepExisting, a file at the
// TGA name is left as it is ("  file exists, kept"); in either case nothing
// more is printed or written. Otherwise the data, inflated when packed (the
// packed bytes are converted instead when that fails) and channel-swapped,
// are written. A file whose data runs past its end gets "  read error", and
// no TGA file is made or touched.
void SaveTEX(platform::File* file, const std::string& name, const TTEXHeader& header,
             TTEXData* data, const TConversionRun& run);

// Turns TEX pixels (red, green, blue, alpha) into TGA pixels (blue, green,
// red, alpha) in place: exchanges bytes 0 and 2 of every whole 4-byte group
// of the |size| bytes at |data|. A trailing partial group stays as it is.
void SwapRedAndBlue(uint8_t* data, size_t size);

}  // namespace glazemill

#endif  // CONVERTER_TEX_FORMAT_H_
