// utf16.cc: UTF-16 code units to UTF-8.
#include "common/utf16.h"

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Taking the smallest range first gives the shortest encoding. Each byte after the first carries
// six bits: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
size_t PutUtf8(uint32_t code_point, uint8_t* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<uint8_t>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | code_point >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | code_point >> 12);
    out[1] = static_cast<uint8_t>(0x80 | (code_point >> 6 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | code_point >> 18);
  out[1] = static_cast<uint8_t>(0x80 | (code_point >> 12 & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (code_point >> 6 & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
  return 4;
}

size_t Utf16ToUtf8(const uint8_t* in, size_t size, bool big_endian, uint8_t* out) {
  auto unit = [in, big_endian](size_t i) -> uint32_t {
    const uint8_t* p = in + 2 * i;
    return big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
  };
  const size_t units = size / 2;
  size_t used = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t first = unit(i);
    uint32_t code_point = first;
    // The bound is tested before unit(i + 1) is read, so a high surrogate in the last unit does
    // not read past the input.
    if (IsHighSurrogate(first) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
      // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code_point = 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      // The low half is used up here. After an unpaired high surrogate the next unit is still
      // looked at afresh, so D800 D800 DC00 gives U+FFFD and then a pair.
      ++i;
    } else if (IsHighSurrogate(first) || IsLowSurrogate(first)) {
      code_point = kReplacementCharacter;
    }
    used += PutUtf8(code_point, out + used);
  }
  if (size % 2 != 0) used += PutUtf8(kReplacementCharacter, out + used);
  return used;
}
