// script_scan.h: finding the string records in the bytes of a script file.
//
// A script file is not parsed. Any offset may start a string record: a
// 16-bit little-endian length L that counts the whole record, L - 3 name
// characters, and a last byte that is either a zero terminator or one more
// name character. The scan kept here is free of file access, so that it can
// be tested and measured on bytes built in memory.
#ifndef EXTRACTOR_SCRIPT_SCAN_H_
#define EXTRACTOR_SCRIPT_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace packrift {

namespace script_scan {

// The characters a file name may hold, as a 256-bit set indexed by the byte:
// space and printable ASCII except " * / : < > ? \ |. Built from those ranges
// at compile time, so the table and the ranges cannot drift apart.
struct NameCharacterSet {
  uint32_t words[8] = {};

  constexpr NameCharacterSet() {
    for (unsigned c = 0x20; c <= 0x7E; ++c) words[c >> 5] |= 1u << (c & 31);
    for (unsigned char c : std::string_view("\"*/:<>?\\|")) words[c >> 5] &= ~(1u << (c & 31));
  }

  constexpr bool Contains(uint8_t c) const { return (words[c >> 5] >> (c & 31)) & 1u; }
};

inline constexpr NameCharacterSet kNameCharacters;

inline bool IsNameCharacter(uint8_t c) { return kNameCharacters.Contains(c); }

// Calls |on_string(std::string_view)| for the harvested string of every
// string record of |data|, in file order. After a record is harvested the
// scan goes on past its end; after anything else, at the next byte.
//
// Each position costs one 16-bit read, and each byte of the whole scan at
// most one test against the set. Inside text almost every position reads as
// a plausible length, so without care the same run of characters would be
// tested again from each of its bytes. Instead the scan remembers how far
// the characters are known to run: every byte from the current record's
// first character up to run_end is a name character, and run_end_is_bad
// tells that the byte at run_end is known not to be one.
template <typename OnString>
void ScanScriptStrings(const uint8_t* data, size_t size, OnString&& on_string) {
  size_t run_end = 0;
  bool run_end_is_bad = false;
  size_t pos = 0;
  while (size - pos >= 2) {
    size_t length = LoadU16(data + pos);
    if (length < 4 || length > size - pos) {
      ++pos;
      continue;
    }
    size_t first = pos + 2;          // The first character.
    size_t last = pos + length - 1;  // The terminator or final character.
    if (run_end < first) {           // What is known lies behind this record.
      run_end = first;
      run_end_is_bad = false;
    }
    while (run_end < last && !run_end_is_bad) {
      if (IsNameCharacter(data[run_end])) {
        ++run_end;
      } else {
        run_end_is_bad = true;
      }
    }
    if (run_end == last && !run_end_is_bad) {
      if (IsNameCharacter(data[last])) {
        ++run_end;
      } else {
        run_end_is_bad = true;
      }
    }
    // Now the characters are all good when run_end >= last, and the last
    // byte is a character when run_end > last.
    bool characters_good = run_end >= last;
    bool last_is_character = run_end > last;
    if (!characters_good || (!last_is_character && data[last] != 0)) {
      ++pos;
      continue;
    }
    on_string(std::string_view(reinterpret_cast<const char*>(data + first),
                               last_is_character ? length - 2 : length - 3));
    pos += length;
  }
}

}  // namespace script_scan

}  // namespace packrift

#endif  // EXTRACTOR_SCRIPT_SCAN_H_
