/*
 * Checks the UTF-16 conversion and the UTF-8 writer beneath it against bytes written out by hand.
 * The conversion cases are given as code units, which one helper lays out in either byte order and
 * another converts in a buffer with a guard byte. One table thus serves both byte orders, and each
 * conversion is also checked against the promised size limit.
 */
#include "common/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The UTF-8 that Utf16ToUtf8 makes of |bytes|, written into a buffer of
// exactly the size it promises to stay within, with a guard byte after it.
std::string Converted(const std::string& bytes, bool big_endian) {
  size_t limit = Utf8LimitOfUtf16(bytes.size());
  // The extra byte lies just past the limit and keeps its fill value unless the conversion writes
  // too far. It also keeps the buffer from being empty when the input is.
  std::vector<uint8_t> out(limit + 1, 0xA5);
  size_t used = Utf16ToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            big_endian, out.data());
  EXPECT_LE(used, limit);
  EXPECT_EQ(0xA5, out[limit]) << "written past the limit";
  return std::string(out.begin(), out.begin() + used);
}

// |units| as little- or big-endian bytes.
std::string Units(const std::vector<uint16_t>& units, bool big_endian) {
  std::string bytes;
  for (uint16_t u : units) {
    char high = static_cast<char>(u >> 8), low = static_cast<char>(u);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The last case fills the limit exactly: two units and an odd byte are 5 bytes, the limit is (2 +
// 1) * 3 = 9, and three characters of three bytes come out. In the case before it, the odd byte
// 0xDC must not be taken for half of a low surrogate.
TEST(Utf16ToUtf8, CodeUnitsSurrogatesAndAnOddByte) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::vector<uint16_t> units;
    std::string odd_byte;  // Appended after the units: half a code unit.
    std::string utf8;
  } cases[] = {
      {"nothing", {}, "", ""},
      {"ASCII", {'a', '.', 'x'}, "", "a.x"},
      {"two and three bytes", {0xE9, 0x20AC, 0xFFFF}, "", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
      {"a pair", {0xD83D, 0xDE00}, "", "\xF0\x9F\x98\x80"},
      {"the highest pair", {0xDBFF, 0xDFFF}, "", "\xF4\x8F\xBF\xBF"},
      {"a lone high surrogate", {0xD83D, 'a'}, "", kReplacement + "a"},
      {"a high surrogate last", {'a', 0xD800}, "", "a" + kReplacement},
      {"a lone low surrogate", {0xDC00, 'a'}, "", kReplacement + "a"},
      {"two high surrogates, then a low",
       {0xD800, 0xD800, 0xDC00},
       "",
       kReplacement + "\xF0\x90\x80\x80"},
      {"an odd last byte", {'a'}, "b", "a" + kReplacement},
      {"an odd byte alone", {}, std::string(1, '\0'), kReplacement},
      {"a high surrogate, then an odd byte", {0xD800}, "\xDC", kReplacement + kReplacement},
      {"the most bytes per unit, and an odd byte",
       {0x800, 0xFFFD},
       "x",
       "\xE0\xA0\x80" + kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    for (bool big_endian : {false, true}) {
      // The odd byte is added after the units are laid out, so it stays last in both byte orders.
      std::string bytes = Units(c.units, big_endian) + c.odd_byte;
      EXPECT_EQ(c.utf8, Converted(bytes, big_endian))
          << c.what << (big_endian ? ", big-endian" : ", little-endian");
    }
  }
}

// The code points stand in pairs around each change of length: 0x7F and 0x80, 0x7FF and 0x800,
// 0xFFFF and 0x10000.
TEST(PutUtf8, EachLength) {
  struct Case {
    uint32_t code_point;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    size_t n = PutUtf8(c.code_point, out);
    // The string is built with its length, as PutUtf8 adds no terminator and code point 0 is
    // itself a zero byte.
    EXPECT_EQ(c.utf8, std::string(reinterpret_cast<char*>(out), n)) << c.code_point;
  }
}

}  // namespace
