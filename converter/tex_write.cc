// tex_write.cc: MakeTEX and WriteTEX.
#include "converter/tex_write.h"

#include <zlib.h>

#include <cstring>

#include "common/files.h"
#include "common/platform.h"

namespace glazemill {

namespace {

// Writes the low byte first whatever the host's byte order, as the header's fields are
// little-endian: 512 (0x200) becomes 00 02 00 00.
void StoreI32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Packs |size| bytes into |packed|; false when the stream would not be
// smaller or memory is short, leaving the data to be stored.
bool Pack(const uint8_t* data, uint32_t size, TBuffer* packed) {
  // The worst-case length, so compress2 cannot run out of room. The variable then serves both
  // ways: capacity going in, stream length coming out.
  uLongf bound = compressBound(size);
  if (!packed->ResizeDiscarding(bound)) return false;
  // A stream of equal length counts as no gain and is dropped too.
  if (compress2(packed->data(), &bound, data, size, Z_DEFAULT_COMPRESSION) != Z_OK ||
      bound >= size) {
    packed->Release();
    return false;
  }
  // MakeTEX takes PackedSize from the buffer's size and WriteTEX writes that many bytes, so the
  // unused tail has to go.
  packed->Shorten(bound);
  return true;
}

}  // namespace

void MakeTEX(TImage image, bool store, TTEXFile* tex) {
  uint32_t size = static_cast<uint32_t>(image.width) * static_cast<uint32_t>(image.height) * 4;
  tex->is_packed = !store && Pack(image.pixels.get(), size, &tex->packed);
  std::memcpy(tex->header, "RTEX", 4);
  StoreI32(tex->header + 4, 4);
  StoreI32(tex->header + 8, static_cast<uint32_t>(image.width));
  StoreI32(tex->header + 12, static_cast<uint32_t>(image.height));
  StoreI32(tex->header + 16, size);
  // The field also tells a reader which form follows: ReadTEXHeader's callers inflate for a
  // nonzero value and take 0 as raw pixels.
  StoreI32(tex->header + 20, tex->is_packed ? static_cast<uint32_t>(tex->packed.size()) : 0);
  // Freed only now, since Pack read them. WriteTEX then takes its data from the packed buffer
  // alone.
  if (tex->is_packed) image.pixels.reset();
  tex->image = std::move(image);
}

bool WriteTEX(const std::string& path, const TTEXFile& tex) {
  platform::File file;
  if (!OpenOutputFile(&file, path, platform::OutputAccess::kWriteOnly, {})) return false;
  size_t size = static_cast<size_t>(static_cast<uint32_t>(tex.image.width)) *
                static_cast<uint32_t>(tex.image.height) * 4;
  // A failed header write skips the data, but Close still runs, and its own failure makes the
  // result false.
  bool written = file.Write(tex.header, sizeof(tex.header)) &&
                 (tex.is_packed ? file.Write(tex.packed.data(), tex.packed.size())
                                : file.Write(tex.image.pixels.get(), size));
  return file.Close() && written;
}

}  // namespace glazemill
