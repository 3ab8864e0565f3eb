// save_tga.h: module SaveTGA, which stores an image held in memory as a
// 32-bit uncompressed true-colour TGA file with the TGA 2.0 footer.
#ifndef CONVERTER_SAVE_TGA_H_
#define CONVERTER_SAVE_TGA_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform.h"

namespace glazemill {

// The header holds each dimension in 16 bits.
constexpr int32_t kMaxTGADimension = 65535;

// Longest file name served: names are held in 260 characters with their NUL.
constexpr size_t kMaxTGANameLength = 259;

// Writes |file_name| (used unchanged: a bare name lands in the current
// directory) as an image of |width| x |height| pixels, top row first, taking
// the pixel area of width * height * 4 bytes from |pixels| as it stands
// (blue, green, red, alpha). A longer buffer is written only up to that
// length; where |pixels_size| falls short, the rest of the area is zero
// bytes, and nothing beyond |pixels_size| is read.
//
// An existing file is replaced, as OpenOutputFile replaces it (a link at the
// name is never written through); no directory is made. The file is written in
// one piece each for the 18-byte header, the pixel area (the zero padding
// apart) and the 26-byte footer; the footer is written even when the pixels
// could not be.
//
// Returns true when the whole file was stored. Returns false, creating
// nothing, for a dimension outside 0..kMaxTGADimension, a name longer than
// kMaxTGANameLength or a file that cannot be created; false as well when any
// write fails, leaving the partial file on disk. Prints nothing.
bool WriteTGA(const std::string& file_name, int32_t width, int32_t height, const uint8_t* pixels,
              size_t pixels_size);

// The same file written from pixels that arrive in pieces, for images too
// large to hold whole. Begin, then AddPixels for each piece in order, then
// Finish; the file then holds what WriteTGA would have written from all the
// pieces joined, and Finish returns what WriteTGA would have returned.
class TGAWriter {
 public:
  // Checks the dimensions and the name, creates the file and writes its
  // header. False when WriteTGA would fail at that point; Finish then does
  // nothing and returns false.
  bool Begin(const std::string& file_name, int32_t width, int32_t height);

  // Writes the bytes of |pixels| that still fall inside the pixel area;
  // after a failed write it writes nothing more. False once a write failed.
  bool AddPixels(const uint8_t* pixels, size_t size);

  // Pads the pixel area with zero bytes, writes the footer and closes.
  bool Finish();

 private:
  platform::File file_;
  uint64_t area_left_ = 0;  // Bytes of the pixel area not written yet.
  bool failed_ = true;
};

}  // namespace glazemill

#endif  // CONVERTER_SAVE_TGA_H_
