// text.h: byte-string helpers that both programs share.
#ifndef COMMON_TEXT_H_
#define COMMON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

// A copy of |text| with A-Z turned into a-z and every other byte kept. Option
// words are folded this way so that no locale can change what they mean.
std::string AsciiLower(std::string_view text);

inline unsigned char AsciiFold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares |a| and |b| byte by byte after folding A-Z to a-z, other bytes by
// their unsigned value, a text that is a prefix of another first. Returns a
// negative number, 0 or a positive number.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when two names are the same under CompareIgnoringAsciiCase: the
// comparison of the harvested candidates, and of XML attribute names.
inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return CompareIgnoringAsciiCase(a, b) == 0;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

inline bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A copy of |text| with each control byte (below 0x20, and 0x7F) turned into
// "?", as a name is shown on a terminal: printed raw, such bytes are
// commands to the terminal (set its title, clear the screen, move the
// cursor) rather than text.
std::string MaskControlBytes(std::string_view text);

// |value| as exactly 8 upper-case hexadecimal digits, zero-padded.
std::string HexKey(uint32_t value);

#endif  // COMMON_TEXT_H_
