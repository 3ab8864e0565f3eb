// text.cc: ASCII folding, comparison and the hexadecimal key.
#include "common/text.h"

#include <cstddef>

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(AsciiFold(static_cast<unsigned char>(c)));
  return lower;
}

int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Held unsigned, so 0xE9 (233) sorts after "z" (122); as a signed char it would be negative
    // and sort first.
    unsigned char x = AsciiFold(static_cast<unsigned char>(a[i]));
    unsigned char y = AsciiFold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string MaskControlBytes(std::string_view text) {
  std::string masked(text);
  for (char& c : masked) {
    // Where char is signed, bytes from 0x80 up are negative and would wrongly count as below 0x20.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return masked;
}

std::string HexKey(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string key(8, '0');
  // Fills from the lowest digit leftwards: 0x1998F2 puts 2 at index 7 and 1 at index 2. The signed
  // index lets the loop end at -1.
  for (int i = 7; i >= 0; --i) {
    key[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return key;
}
