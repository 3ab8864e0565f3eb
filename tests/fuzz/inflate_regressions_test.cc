// inflate_regressions_test.cc: streams the fuzz targets found the two
// InflateToSize backends to disagree on. Built once against each backend;
// both must give zlib's answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/buffer.h"
#include "common/inflate.h"

namespace {

// One fixed-Huffman block: the literal "a", then a length symbol with the
// distance code 0 (one back), then the end of the block; the Adler-32 is
// that of 259 times "a", what length symbol 285 (258 bytes) gives. Symbols
// 286 and 287 have a fixed code but stand for no length: zlib refuses them
// as "invalid literal/length code".
std::string FixedBlockWithLengthSymbol(int symbol) {
  const char third = symbol == 285 ? '\x05' : symbol == 286 ? '\x03' : '\x07';
  return std::string("\x78\x01\x4b\x1c", 4) + third + std::string("\x00\xd9\xa8\x62\x24", 5);
}

bool Inflates(const std::string& stream, size_t expected) {
  TBuffer out;
  return InflateToSize(reinterpret_cast<const uint8_t*>(stream.data()), 0, stream.size(), &out,
                       0, expected);
}

TEST(InflateRegressions, LengthSymbols286And287AreRefused) {
  ASSERT_TRUE(Inflates(FixedBlockWithLengthSymbol(285), 259)) << InflateBackendName();
  EXPECT_FALSE(Inflates(FixedBlockWithLengthSymbol(286), 259)) << InflateBackendName();
  EXPECT_FALSE(Inflates(FixedBlockWithLengthSymbol(287), 259)) << InflateBackendName();
}

// What the archive target found: zlib's own stream of "packed " x 40 with
// one byte changed, so that a length symbol 285 became 286. The checksum
// still matches, because a decoder that takes 286 for 258 rebuilds the data.
TEST(InflateRegressions, MutatedStreamFromTheArchiveTarget) {
  const std::string stream(
      "\x78\x9c\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x18\xa3\x50\x29\x00\xba\x31\x65\x41", 19);
  EXPECT_FALSE(Inflates(stream, 280)) << InflateBackendName();
}

}  // namespace
