// Built once against each InflateToSize backend.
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
