// name_file_text.cc: byte order marks, UTF-16 and the joining of name files.
#include "extractor/name_file_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/console.h"

namespace packrift {

namespace {

// Decoding rewrites one file's buffer in place, and appending then adds that text to what earlier
// files gave. Each file has to be decoded before it is appended, because a byte order mark is
// recognised only at the very start of a buffer. The buffers passed in are the only state, and a
// failed allocation on the way ends the program through Fatal.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

constexpr uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kUtf16LittleMark[] = {0xFF, 0xFE};
constexpr uint8_t kUtf16BigMark[] = {0xFE, 0xFF};

bool StartsWith(const uint8_t* bytes, size_t size, const uint8_t* mark, size_t length) {
  return size >= length && std::memcmp(bytes, mark, length) == 0;
}

// Appends |code_point| to |out| at |*used| as UTF-8 (one to four bytes).
void PutUtf8(uint32_t code_point, uint8_t* out, size_t* used) {
  uint8_t* p = out + *used;
  if (code_point < 0x80) {
    p[0] = static_cast<uint8_t>(code_point);
    *used += 1;
  } else if (code_point < 0x800) {
    // The lead byte takes the bits above the low six: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
    // = 0xA9.
    p[0] = static_cast<uint8_t>(0xC0 | code_point >> 6);
    p[1] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    *used += 2;
  } else if (code_point < 0x10000) {
    p[0] = static_cast<uint8_t>(0xE0 | code_point >> 12);
    p[1] = static_cast<uint8_t>(0x80 | (code_point >> 6 & 0x3F));
    p[2] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    *used += 3;
  } else {
    p[0] = static_cast<uint8_t>(0xF0 | code_point >> 18);
    p[1] = static_cast<uint8_t>(0x80 | (code_point >> 12 & 0x3F));
    p[2] = static_cast<uint8_t>(0x80 | (code_point >> 6 & 0x3F));
    p[3] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    *used += 4;
  }
}

// Converts the UTF-16 code units after the two-byte mark of |bytes| to UTF-8.
void ConvertUtf16(bool big_endian, TBuffer* bytes) {
  // The caller has already matched a mark, so the size is at least 2 and the subtraction below
  // cannot wrap.
  const uint8_t* in = bytes->data() + 2;
  size_t units = (bytes->size() - 2) / 2;
  auto unit = [&](size_t i) -> uint32_t {
    const uint8_t* p = in + 2 * i;
    return big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
  };
  // A unit becomes at most three bytes; a pair of them, four.
  TBuffer out;
  if (!out.ResizeDiscarding(units * 3)) Fatal("out of memory");
  size_t used = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t first = unit(i);
    uint32_t code_point = first;
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code_point = 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (first >= 0xD800 && first <= 0xDFFF) {
      // Only the lone surrogate is consumed, so a line feed right after it still ends the line.
      code_point = kReplacementCharacter;
    }
    PutUtf8(code_point, out.data(), &used);
  }
  out.Resize(used);
  // A separate buffer is needed because two bytes can become three, and output written in place
  // could overtake unread units.
  bytes->Swap(out);
}

}  // namespace

size_t Utf8MarkLength(const uint8_t* bytes, size_t size) {
  return StartsWith(bytes, size, kUtf8Mark, sizeof(kUtf8Mark)) ? sizeof(kUtf8Mark) : 0;
}

bool StartsWithUtf16Mark(const uint8_t* bytes, size_t size) {
  return StartsWith(bytes, size, kUtf16LittleMark, sizeof(kUtf16LittleMark)) ||
         StartsWith(bytes, size, kUtf16BigMark, sizeof(kUtf16BigMark));
}

void DecodeNameFileText(TBuffer* bytes) {
  if (size_t mark = Utf8MarkLength(bytes->data(), bytes->size())) {
    size_t rest = bytes->size() - mark;
    std::memmove(bytes->data(), bytes->data() + mark, rest);
    bytes->Resize(rest);
  } else if (StartsWithUtf16Mark(bytes->data(), bytes->size())) {
    ConvertUtf16(bytes->data()[0] == kUtf16BigMark[0], bytes);
  }
  if (bytes->size() == 0) return;
  // Searched only after conversion: in UTF-16 a 0x1A byte may be half of another character, such
  // as U+011A.
  const void* end = std::memchr(bytes->data(), '\x1A', bytes->size());
  if (end != nullptr) bytes->Resize(static_cast<const uint8_t*>(end) - bytes->data());
}

void AppendNameFileText(TBuffer* text, const TBuffer& more) {
  size_t used = text->size();
  // A final CR does not count as a line end, so "a\r" also gets an LF.
  bool open_line = used > 0 && text->data()[used - 1] != '\n';
  size_t size = used + (open_line ? 1 : 0) + more.size();
  // A sum that wrapped around would come out below |used|.
  if (size < used || !text->Resize(size)) Fatal("out of memory");
  if (open_line) text->data()[used++] = '\n';
  if (more.size() > 0) std::memcpy(text->data() + used, more.data(), more.size());
}

}  // namespace packrift
