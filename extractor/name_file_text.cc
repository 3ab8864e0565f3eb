// name_file_text.cc: byte order marks, UTF-16 and the joining of name files.
#include "extractor/name_file_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/console.h"
#include "common/utf16.h"

namespace packrift {

namespace {

constexpr uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kUtf16LittleMark[] = {0xFF, 0xFE};
constexpr uint8_t kUtf16BigMark[] = {0xFE, 0xFF};

bool StartsWith(const uint8_t* bytes, size_t size, const uint8_t* mark, size_t length) {
  // The length is compared first, so a buffer shorter than the mark, or an empty one, is never
  // read past its end.
  return size >= length && std::memcmp(bytes, mark, length) == 0;
}

// Converts the UTF-16 code units after the two-byte mark of |bytes| to UTF-8.
void ConvertUtf16(bool big_endian, TBuffer* bytes) {
  // The caller has already matched a two-byte mark, so this cannot wrap below zero. It counts
  // bytes, not code units.
  size_t size = bytes->size() - 2;
  TBuffer out;
  if (!out.ResizeDiscarding(Utf8LimitOfUtf16(size))) Fatal("out of memory");
  out.Shorten(Utf16ToUtf8(bytes->data() + 2, size, big_endian, out.data()));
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
    // The two UTF-16 marks differ in their first byte, so that byte alone settles the order.
    ConvertUtf16(bytes->data()[0] == kUtf16BigMark[0], bytes);
  }
  if (bytes->size() == 0) return;
  // Searched only after conversion: in UTF-16 a byte 0x1A may be half of another character, such
  // as U+011A.
  const void* end = std::memchr(bytes->data(), '\x1A', bytes->size());
  if (end != nullptr) bytes->Resize(static_cast<const uint8_t*>(end) - bytes->data());
}

void AppendNameFileText(TBuffer* text, const TBuffer& more) {
  size_t used = text->size();
  // A lone CR at the end still leaves the line open.
  bool open_line = used > 0 && text->data()[used - 1] != '\n';
  size_t size = used + (open_line ? 1 : 0) + more.size();
  // A sum below used means that size_t wrapped.
  if (size < used || !text->Resize(size)) Fatal("out of memory");
  // For "a" and "b", used is 1 and size 3: the LF goes to index 1 and "b" to index 2.
  if (open_line) text->data()[used++] = '\n';
  if (more.size() > 0) std::memcpy(text->data() + used, more.data(), more.size());
}

}  // namespace packrift
