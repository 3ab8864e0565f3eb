// png_stream.h: PNG files of textures too large to hold whole, written as
// their pixels arrive.
#ifndef CONVERTER_PNG_STREAM_H_
#define CONVERTER_PNG_STREAM_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"

namespace glazemill {

// Writes an 8-bit RGBA PNG file from pixels that arrive in pieces: Begin,
// then AddPixels for each piece in order, then Finish. The image data is
// one zlib stream made by zlib's deflate, each row unfiltered, cut into
// data chunks of 1 MiB; memory stays at a few MiB whatever the image. The
// pixels are those EncodePNG takes (red, green, blue, alpha, top row
// first); where fewer arrive than the image holds, the rest is zero bytes.
class PNGStreamWriter {
 public:
  PNGStreamWriter();
  ~PNGStreamWriter();
  PNGStreamWriter(const PNGStreamWriter&) = delete;
  PNGStreamWriter& operator=(const PNGStreamWriter&) = delete;

  // Creates |file_name| as OpenOutputFile does (a link at the name is never
  // written through) and writes the file's head. False, creating nothing,
  // for a dimension below 1 or above 2^31 - 1, or when the file cannot be
  // created; Finish then does nothing and returns false.
  bool Begin(const std::string& file_name, int32_t width, int32_t height);

  // Takes the bytes of |pixels| that still fall inside the image. False
  // once a write failed.
  bool AddPixels(const uint8_t* pixels, size_t size);

  // Pads the image with zero bytes, ends the stream, writes the end chunk
  // and closes. True when the whole file was written.
  bool Finish();

 private:
  bool Deflate(const uint8_t* data, size_t size, int flush);
  bool WriteChunk(const char* type, const uint8_t* data, size_t size);

  platform::File file_;
  z_stream stream_{};
  bool stream_open_ = false;
  std::vector<uint8_t> out_;   // Deflated bytes not yet in a chunk.
  uint64_t row_bytes_ = 0;     // Pixel bytes per row.
  uint64_t row_left_ = 0;      // Pixel bytes of the current row still to come.
  uint64_t area_left_ = 0;     // Pixel bytes of the image still to come.
  bool failed_ = true;
};

}  // namespace glazemill

#endif  // CONVERTER_PNG_STREAM_H_
