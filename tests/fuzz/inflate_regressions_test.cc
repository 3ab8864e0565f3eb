// inflate_regressions_test.cc: streams the fuzz targets found the two
// InflateToSize backends to disagree on. Built once against each backend.
//
// Length symbols 286 and 287 have a code in the fixed Huffman table but
// stand for no length. zlib refuses them; libdeflate decodes them as length
// 258, as it is built to. The check value still has to match and the length
// has to be exact, so what libdeflate accepts is the data that the stream's
// own check value vouches for: both answers are safe, and the tests pin each
// backend's so that a change in either shows.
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

bool Inflates(const std::string& stream, size_t expected, std::string* out = nullptr) {
  TBuffer buffer;
  bool ok = InflateToSize(reinterpret_cast<const uint8_t*>(stream.data()), 0, stream.size(),
                          &buffer, 0, expected);
  if (ok && out != nullptr)
    out->assign(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return ok;
}

bool IsLibdeflate() { return std::string(InflateBackendName()) == "libdeflate"; }

TEST(InflateRegressions, LengthSymbols286And287) {
  ASSERT_TRUE(Inflates(FixedBlockWithLengthSymbol(285), 259)) << InflateBackendName();
  for (int symbol : {286, 287}) {
    std::string out;
    EXPECT_EQ(IsLibdeflate(), Inflates(FixedBlockWithLengthSymbol(symbol), 259, &out)) << symbol;
    if (IsLibdeflate()) {
      EXPECT_EQ(std::string(259, 'a'), out);
    }
    // Whatever the backend, a wrong length is refused.
    EXPECT_FALSE(Inflates(FixedBlockWithLengthSymbol(symbol), 258)) << symbol;
  }
}

// What the archive target found: zlib's own stream of "packed " x 40 with
// one byte changed, so that a length symbol 285 became 286. The checksum
// still matches, because a decoder that takes 286 for 258 rebuilds the data.
TEST(InflateRegressions, MutatedStreamFromTheArchiveTarget) {
  const std::string stream(
      "\x78\x9c\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x18\xa3\x50\x29\x00\xba\x31\x65\x41", 19);
  EXPECT_EQ(IsLibdeflate(), Inflates(stream, 280)) << InflateBackendName();
}

}  // namespace
