// name_file_text_test.cc: byte order marks, UTF-16 and joined name files.
#include "extractor/name_file_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace packrift {
namespace {

TBuffer Bytes(std::string_view text) {
  TBuffer bytes;
  EXPECT_TRUE(bytes.Resize(text.size()));
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

std::string Text(const TBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Decoded(std::string_view text) {
  TBuffer bytes = Bytes(text);
  DecodeNameFileText(&bytes);
  return Text(bytes);
}

// |text| (ASCII) as UTF-16 code units with the byte order mark first.
std::string Utf16(std::string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

TEST(NameFileText, Decoding) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a.xml\r\nb.xml", "a.xml\r\nb.xml"},
      {"", ""},
      {"\xEF\xBB\xBF"
       "a.xml\n",
       "a.xml\n"},
      {"\xEF\xBB\xBF", ""},
      // Only a mark at the very start is one.
      {"a\n\xEF\xBB\xBF"
       "b\n",
       "a\n\xEF\xBB\xBF"
       "b\n"},
      {"\xEF\xBB"
       "a",
       "\xEF\xBB"
       "a"},
      {Utf16("a.xml\r\nb.xml\r\n", false), "a.xml\r\nb.xml\r\n"},
      {Utf16("a.xml\r\nb.xml\r\n", true), "a.xml\r\nb.xml\r\n"},
      // e-acute, the euro sign, a pair for U+1F600, a lone high surrogate.
      {std::string("\xFF\xFE\xE9\x00\xAC\x20\x3D\xD8\x00\xDE\x3D\xD8\x0A\x00", 14),
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\n"},
      {std::string("\xFE\xFF\x00\x61\xDC\x00", 6), "a\xEF\xBF\xBD"},
      // The odd last byte, half a code unit, as a lone surrogate is.
      {std::string("\xFF\xFE\x61\x00\x62", 5), "a\xEF\xBF\xBD"},
      {std::string("\xFE\xFF\x00\x61\x00\x0A\x62", 7), "a\n\xEF\xBF\xBD"},
      {"\xFF\xFE", ""},
      {"a.xml\n\x1A"
       "b.xml\n",
       "a.xml\n"},
      {Utf16("a\n\x1A"
             "b\n",
             false),
       "a\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Decoded(c.bytes)) << testing::PrintToString(c.bytes);
}

TEST(NameFileText, AppendedFilesNeverJoinTheirLines) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  } cases[] = {
      {"a\n", "b\n", "a\nb\n"}, {"a", "b", "a\nb"}, {"a\r\n", "b", "a\r\nb"},
      {"a\r", "b", "a\r\nb"},  // The lone CR is dropped when the line is read.
      {"a", "", "a\n"},
  };
  for (const Case& c : cases) {
    TBuffer text = Bytes(c.first);
    AppendNameFileText(&text, Bytes(c.second));
    EXPECT_EQ(c.joined, Text(text)) << c.first << "|" << c.second;
  }
}

}  // namespace
}  // namespace packrift
