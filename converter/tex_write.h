// tex_write.h: TEX textures made from images, the way back into the game's
// format.
#ifndef CONVERTER_TEX_WRITE_H_
#define CONVERTER_TEX_WRITE_H_

#include <cstdint>
#include <string>

#include "common/buffer.h"
#include "converter/image_read.h"
#include "converter/tex_format.h"

namespace glazemill {

// One TEX file, ready to be written: its header, and its data, packed or
// the image's own pixels.
struct TTEXFile {
  uint8_t header[kTEXHeaderSize] = {};
  TImage image;   // The pixels, red, green, blue, alpha, as stored.
  TBuffer packed; // The zlib stream of the pixels, when they are stored packed.
  bool is_packed = false;
};

// Makes the TEX file of |image| (taking it over) in |tex|: "RTEX", depth 4,
// the dimensions, DataSize width * height * 4, and the pixels packed by
// zlib at its default level when that is smaller than the pixels and
// |store| is false (PackedSize the stream's length), else stored (PackedSize
// 0). Memory that cannot be had for the stream leaves the pixels stored.
// Safe on any thread.
void MakeTEX(TImage image, bool store, TTEXFile* tex);

// Writes |tex| to |path|, replacing a file there as OpenOutputFile does (a
// link at the name is never written through); makes no directory. False
// when the file cannot be created or written in full; a partial file stays.
bool WriteTEX(const std::string& path, const TTEXFile& tex);

}  // namespace glazemill

#endif  // CONVERTER_TEX_WRITE_H_
