/*
 * Checks the record scan against hand-made bytes and against a second, simpler scan. Scan collects
 * what ScanScriptStrings reports, and ReferenceScan finds the same records without remembering
 * anything between positions. The listed cases hold both to stated results, after which the plain
 * one serves as the measure for generated bytes.
 */
#include "extractor/script_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace packrift {

namespace {

using Strings = std::vector<std::string>;

Strings Scan(std::string_view bytes) {
  Strings found;
  script_scan::ScanScriptStrings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 [&](std::string_view s) { found.emplace_back(s); });
  return found;
}

// The scan written as plainly as possible: each record tested from scratch.
Strings ReferenceScan(std::string_view bytes) {
  // The range test comes first for a reason: strchr finds the terminating zero of its string, so a
  // zero byte would otherwise count as one of the forbidden characters.
  auto is_name = [](unsigned char c) {
    return c >= 0x20 && c <= 0x7E && std::strchr("\"*/:<>?\\|", c) == nullptr;
  };
  Strings found;
  size_t pos = 0;
  while (pos + 2 <= bytes.size()) {
    size_t length = static_cast<unsigned char>(bytes[pos]) |
                    static_cast<size_t>(static_cast<unsigned char>(bytes[pos + 1])) << 8;
    bool ok = length >= 4 && pos + length <= bytes.size();
    for (size_t i = pos + 2; ok && i < pos + length - 1; ++i) ok = is_name(bytes[i]);
    unsigned char last = ok ? static_cast<unsigned char>(bytes[pos + length - 1]) : 1;
    if (!ok || (last != 0 && !is_name(last))) {
      ++pos;
      continue;
    }
    // With L of 4, a zero at the end leaves one character and a name character there makes two.
    found.emplace_back(bytes.substr(pos + 2, last == 0 ? length - 3 : length - 2));
    pos += length;
  }
  return found;
}

TEST(ScriptScan, NameCharacterSetIsPrintableAsciiWithoutNineForbidden) {
  int members = 0;
  for (int c = 0; c < 256; ++c) {
    bool expected = c >= 0x20 && c <= 0x7E && std::strchr("\"*/:<>?\\|", c) == nullptr;
    EXPECT_EQ(expected, script_scan::IsNameCharacter(static_cast<uint8_t>(c))) << c;
    members += script_scan::IsNameCharacter(static_cast<uint8_t>(c)) ? 1 : 0;
  }
  // The range 0x20 to 0x7E has 95 characters, less the nine forbidden.
  EXPECT_EQ(86, members);
}

TEST(ScriptScan, Records) {
  // The bytes 01 01 before this run read as L = 257, which is 2 + 254 + 1, so the record ends
  // exactly at the last byte.
  const std::string x254(254, 'x');
  // The space and zero before this run read as L = 32, which is 2 + 29 + 1. When the outer record
  // is harvested, its last character is that space, and the scan resumes behind it, so the inner
  // record is not seen.
  const std::string y29(29, 'y');
  struct Case {
    const char* what;
    std::string bytes;
    Strings expected;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"one byte", std::string("\x04", 1), {}},
      {"shortest record, zero terminator", std::string("\x04\x00\x61\x00", 4), {"a"}},
      {"last byte is a character", std::string("\x04\x00\x61\x62", 4), {"ab"}},
      {"slash is no name character", std::string("\x05\x00\x61\x2F\x62\x00", 6), {}},
      {"scan goes on after a slash",
       std::string("\x05\x00\x61\x2F\x62\x00\x04\x00\x63\x00", 10),
       {"c"}},
      {"record starts inside one refused at a character",
       std::string("\x07\x00\x2F\x04\x00\x61\x00", 7),
       {"a"}},
      {"last byte neither zero nor character", std::string("\x05\x00\x61\x62\x01", 5), {}},
      {"record starts inside one refused at its last byte",
       std::string("\x05\x00\x61\x62\x01\x01", 6) + x254 + std::string(1, '\0'),
       {x254}},
      {"refused last byte starts the next record",
       std::string("\x05\x00\x61\x62\x04\x00\x61\x00", 8),
       {"a"}},
      {"record ends at the last byte", std::string("\xFF\x04\x00\x61\x62", 5), {"ab"}},
      {"record runs past the end", std::string("\x06\x00\x61\x62\x00", 5), {}},
      {"L of 0, 1, 2 and 3",
       std::string("\x00\x00\x01\x00\x02\x00\x61\x00\x03\x00\x61\x00", 12),
       {}},
      {"a harvested record is not looked into",
       std::string("\x05\x00\x61\x62\x20\x00", 6) + y29 + std::string(1, '\0'),
       {"ab "}},
      {"the same bytes without the outer record",
       std::string("\x05\x00\x61\x2F\x20\x00", 6) + y29 + std::string(1, '\0'),
       {y29}},
      {"records one after another",
       std::string("\x04\x00\x61\x00\x05\x00\x62\x63\x00\x04\x00\x7E\x7D", 13),
       {"a", "bc", "~}"}},
      {"zero inside the characters", std::string("\x05\x00\x61\x00\x62", 5), {}},
      {"high byte in the characters", std::string("\x05\x00\x61\x80\x00", 5), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Scan(c.bytes)) << c.what;
    EXPECT_EQ(ReferenceScan(c.bytes), Scan(c.bytes)) << c.what;
  }
}

// The scan remembers how far characters run so as not to test them twice;
// on bytes full of overlapping near-records it must find exactly what the
// plain scan finds.
TEST(ScriptScan, SameAsPlainScanOnOverlappingRecords) {
  uint32_t state = 12345;
  // The fixed seed repeats the same bytes on every run. The upper half is used because the low
  // bits of such a generator repeat after short periods.
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  // Pieces that look like records of small lengths, their bytes mostly name
  // characters, run into each other and into stray bytes.
  const char kBytes[] = {'\0', '\x01', '\x04', '/', 'a', 'b', ' ', '~', 'c', 'd'};
  size_t total_found = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    while (bytes.size() < 64) {
      size_t length = next() % 12;
      bytes += static_cast<char>(length);
      // One piece in eight gets a high byte of 1 and so a length of at least 256, which cannot
      // fit: the bytes end at 74 at most, 63 and a last piece of 11.
      bytes += next() % 8 == 0 ? '\x01' : '\0';
      for (size_t i = 2; i < length; ++i) bytes += kBytes[next() % sizeof(kBytes)];
    }
    Strings expected = ReferenceScan(bytes);
    total_found += expected.size();
    ASSERT_EQ(expected, Scan(bytes)) << "round " << round;
  }
  EXPECT_GT(total_found, 1000u);  // The bytes did make records to find.
}

}  // namespace

}  // namespace packrift
