// tex_format_test.cc: the TEX header reader and the channel swap.
#include "converter/tex_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/test_util.h"

namespace glazemill {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a header as it lies in the file: the first four characters of |magic|, its terminating
// zero left out, then the five fields with the low byte first. A width of 640, 0x280, becomes 80
// 02 00 00. |magic| must hold at least four characters.
Bytes Header(const char* magic, uint32_t depth, uint32_t width, uint32_t height, uint32_t data_size,
             uint32_t packed_size) {
  Bytes bytes(magic, magic + 4);
  for (uint32_t value : {depth, width, height, data_size, packed_size}) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  return bytes;
}

TEST(SwapRedAndBlue, TwoPixels) {
  Bytes pixels = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  SwapRedAndBlue(pixels.data(), pixels.size());
  EXPECT_EQ(pixels, (Bytes{0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80}));
}

// Sizes around the vector widths, with and without a partial group at the
// end, at every alignment: each whole group has bytes 0 and 2 exchanged, and
// the bytes of a trailing partial group stay as they were.
TEST(SwapRedAndBlue, WholeGroupsOnly) {
  // 66 is sixteen groups and two bytes over; 1027 and 4099 each leave three bytes over.
  const size_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 32, 63, 64, 66, 1027, 4099};
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t size : kSizes) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", size " + std::to_string(size));
      // The |offset| bytes in front and the four behind lie outside the range given to the swap.
      // Comparing the whole block shows a write to either.
      Bytes block(offset + size + 4);
      // Bytes 0 and 2 of a group differ by 26 modulo 256, so a group left unswapped cannot pass
      // for a swapped one.
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13 + 1);
      Bytes expected = block;
      // With offset 1 and size 7 only the group at 1 is whole, since 5 + 4 exceeds 8; bytes 5 to 7
      // are expected unchanged.
      for (size_t group = offset; group + 4 <= offset + size; group += 4) {
        std::swap(expected[group], expected[group + 2]);
      }
      SwapRedAndBlue(block.data() + offset, size);
      EXPECT_EQ(block, expected);
    }
  }
}

class ReadTEXHeaderTest : public testing::Test {
 protected:
  // Writes |bytes| as a file, opens it and reads its header.
  bool Read(const Bytes& bytes, TTEXHeader* header) {
    test::WriteFile("t.tex", std::string(bytes.begin(), bytes.end()));
    // An ASSERT macro returns without a value, which a function returning bool cannot do, so the
    // failure is recorded this way.
    if (!file_.OpenForReading("t.tex")) ADD_FAILURE() << "cannot open the test file";
    return ReadTEXHeader(&file_, header);
  }

  // Members are destroyed in reverse order of declaration, so the file goes before the directory
  // it was opened in.
  test::ScopedTempDir dir_;
  platform::File file_;
};

TEST_F(ReadTEXHeaderTest, DecodesTheFieldsAndStandsAtTheData) {
  // The last two values have the top bit set and must come out as -1 and INT32_MIN: the reader
  // hands such fields on and does not refuse them.
  Bytes bytes = Header("RTEX", 4, 640, 480, 0xFFFFFFFF, 0x80000000);
  // One byte of data behind the header, which the read below finds only if the file stands at
  // exactly 24.
  bytes.push_back(0xAB);
  TTEXHeader header;
  ASSERT_TRUE(Read(bytes, &header));
  EXPECT_EQ(std::string(header.Magic, 4), "RTEX");
  EXPECT_EQ(header.ColorDepth, 4);
  EXPECT_EQ(header.Width, 640);
  EXPECT_EQ(header.Height, 480);
  EXPECT_EQ(header.DataSize, -1);
  EXPECT_EQ(header.PackedSize, INT32_MIN);
  uint8_t next = 0;
  size_t done = 0;
  ASSERT_TRUE(file_.Read(&next, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(next, 0xAB);
}

TEST_F(ReadTEXHeaderTest, RefusesOtherFiles) {
  // The short cases are cut from these bytes, so they fail by their length alone.
  const Bytes valid = Header("RTEX", 4, 2, 1, 8, 0);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case kCases[] = {
      {"empty", {}},
      {"magic only", Bytes(valid.begin(), valid.begin() + 4)},
      {"23 bytes", Bytes(valid.begin(), valid.end() - 1)},
      {"lower-case magic", Header("rtex", 4, 2, 1, 8, 0)},
      {"other magic", Header("RTEY", 4, 2, 1, 8, 0)},
      {"magic not at the start", Header(" RTE", 4, 2, 1, 8, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TTEXHeader header;
    EXPECT_FALSE(Read(c.bytes, &header));
    // The next Read writes t.tex anew and opens it through the same file_.
    file_.Close();
  }
  TTEXHeader header;
  EXPECT_TRUE(Read(valid, &header));
}

}  // namespace
}  // namespace glazemill
