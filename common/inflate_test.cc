// Built once against each InflateToSize backend.
//
// Where zlib accepts a stream both backends must give its answer. Where zlib
// refuses one, libdeflate may still decode it; the check value has to match
// and the length has to be exact all the same, so what it accepts is the
// data the stream's own check value vouches for. Those streams pin each
// backend's answer, so that a change in either shows.
#include "common/inflate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/zlib_stream.h"

namespace {

using test::Compress;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Inflates |stream| expecting |expected| bytes into a buffer pre-filled with
// '#'; returns the result and the buffer's content.
bool Inflate(const std::string& stream, size_t expected, std::string* out) {
  TBuffer buffer;
  buffer.Resize(expected);
  if (expected > 0) std::memset(buffer.data(), '#', expected);
  bool ok = InflateToSize(Bytes(stream), 0, stream.size(), &buffer, 0, expected);
  out->clear();
  if (buffer.size() > 0) out->assign(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return ok;
}

bool IsLibdeflate() { return std::string(InflateBackendName()) == "libdeflate"; }

// One fixed-Huffman block: the literal "a", then a length symbol with the
// distance code 0 (one back), then the end of the block; the Adler-32 is
// that of 259 times "a", what length symbol 285 (258 bytes) gives. Symbols
// 286 and 287 have a fixed code but stand for no length: zlib refuses them
// as "invalid literal/length code".
std::string FixedBlockWithLengthSymbol(int symbol) {
  const char third = symbol == 285 ? '\x05' : symbol == 286 ? '\x03' : '\x07';
  return std::string("\x78\x01\x4b\x1c", 4) + third + std::string("\x00\xd9\xa8\x62\x24", 5);
}

}  // namespace

TEST(InflateToSize, ExactLengthSucceeds) {
  std::string data(100000, 'a');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>(i);
  std::string out;
  EXPECT_TRUE(Inflate(Compress(data), data.size(), &out)) << InflateBackendName();
  EXPECT_EQ(data, out);
}

TEST(InflateToSize, WrongLengthFailsAndLeavesOutputUntouched) {
  std::string data = "0123456789";
  std::string stream = Compress(data);
  for (size_t expected : {9u, 11u, 0u, 1000u}) {
    std::string out;
    EXPECT_FALSE(Inflate(stream, expected, &out)) << expected;
    EXPECT_EQ(std::string(expected, '#'), out) << expected;
  }
}

TEST(InflateToSize, DamagedStreamsFail) {
  std::string data(5000, 'x');
  std::string stream = Compress(data);
  std::string bad_check = stream;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  std::string bad_header = stream;
  bad_header[0] = 0x00;
  std::string cut = stream.substr(0, stream.size() - 5);
  std::string out;
  for (const std::string& damaged : {bad_check, bad_header, cut, std::string()}) {
    EXPECT_FALSE(Inflate(damaged, data.size(), &out));
    EXPECT_EQ(std::string(data.size(), '#'), out);
  }
}

TEST(InflateToSize, TrailingBytesAfterTheStreamAreIgnored) {
  std::string data = "payload";
  std::string out;
  EXPECT_TRUE(Inflate(Compress(data) + "garbage after the end", data.size(), &out));
  EXPECT_EQ(data, out);
}

TEST(InflateToSize, EmptyStreamInflatesToNothing) {
  std::string out;
  EXPECT_TRUE(Inflate(Compress(""), 0, &out));
  EXPECT_EQ("", out);
}

TEST(InflateToSize, OffsetsAndAShorterOutput) {
  std::string data = "abcdef";
  std::string input = "XY" + Compress(data);
  TBuffer buffer;
  buffer.Resize(10);
  std::memset(buffer.data(), '-', 10);
  ASSERT_TRUE(InflateToSize(Bytes(input), 2, input.size() - 2, &buffer, 3, data.size()));
  EXPECT_EQ("---abcdef-", std::string(reinterpret_cast<char*>(buffer.data()), 10));
  TBuffer empty;
  ASSERT_TRUE(InflateToSize(Bytes(input), 2, input.size() - 2, &empty, 0, data.size()));
  EXPECT_EQ(data, std::string(reinterpret_cast<char*>(empty.data()), empty.size()));
}

TEST(InflateToSize, ImpossibleSizeFailsWithoutAllocating) {
  std::string stream = Compress("tiny");
  TBuffer empty;
  // Far beyond what a stream of this length can yield.
  EXPECT_FALSE(InflateToSize(Bytes(stream), 0, stream.size(), &empty, 0, size_t{1} << 30));
  EXPECT_EQ(0u, empty.size());
}

TEST(InflateToSize, LengthSymbols286And287) {
  std::string out;
  ASSERT_TRUE(Inflate(FixedBlockWithLengthSymbol(285), 259, &out)) << InflateBackendName();
  for (int symbol : {286, 287}) {
    EXPECT_EQ(IsLibdeflate(), Inflate(FixedBlockWithLengthSymbol(symbol), 259, &out)) << symbol;
    EXPECT_EQ(IsLibdeflate() ? std::string(259, 'a') : std::string(259, '#'), out) << symbol;
    // Whatever the backend, a wrong length is refused.
    EXPECT_FALSE(Inflate(FixedBlockWithLengthSymbol(symbol), 258, &out)) << symbol;
  }
}

// What the archive fuzz target found: zlib's own stream of "packed " x 40
// with one byte changed, so that a length symbol 285 became 286. The check
// value still matches, because a decoder that takes 286 for 258 rebuilds
// the data.
TEST(InflateToSize, MutatedStreamFromTheArchiveTarget) {
  const std::string stream(
      "\x78\x9c\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x18\xa3\x50\x29\x00\xba\x31\x65\x41", 19);
  std::string out;
  EXPECT_EQ(IsLibdeflate(), Inflate(stream, 280, &out)) << InflateBackendName();
  std::string packed;
  for (int i = 0; i < 40; ++i) packed += "packed ";
  EXPECT_EQ(IsLibdeflate() ? packed : std::string(280, '#'), out);
}
