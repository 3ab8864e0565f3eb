// tex_write_test.cc: the TEX files made from images.
#include "converter/tex_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/test_util.h"

namespace glazemill {
namespace {

// Fills an image with repeatable bytes. Noisy ones come from a generator with a fixed seed; smooth
// ones hold each value for 64 bytes, so a 16-pixel-wide image has rows of one value, 0 to 7 over 8
// rows.
TImage ImageOf(int32_t width, int32_t height, bool noisy) {
  TImage image;
  image.width = width;
  image.height = height;
  size_t size = static_cast<size_t>(width) * height * 4;
  image.pixels.reset(static_cast<uint8_t*>(std::malloc(size)));
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    // The top byte is taken because the low bits of such a generator repeat after short periods,
    // which zlib could pack.
    image.pixels[i] = noisy ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(i / 64);
  }
  return image;
}

TEST(MakeTEX, PackedOnlyWhenSmallerAndNotStored) {
  struct Case {
    const char* what;
    bool noisy;
    bool store;
    bool packed;
  } cases[] = {
      {"smooth pixels pack", false, false, true},
      {"stored on request", false, true, false},
      {"noise does not pack smaller", true, false, false},
  };
  for (const Case& c : cases) {
    TImage image = ImageOf(16, 8, c.noisy);
    // Copied before MakeTEX takes the image over, to compare with the file's body afterwards.
    std::string pixels(reinterpret_cast<const char*>(image.pixels.get()), 16 * 8 * 4);
    TTEXFile tex;
    MakeTEX(std::move(image), c.store, &tex);
    test::ScopedTempDir dir;
    ASSERT_TRUE(WriteTEX("out.tex", tex)) << c.what;
    std::string file = test::ReadFile("out.tex");
    // Stops here on a short file, as substr(24) would throw on it.
    ASSERT_GE(file.size(), 24u) << c.what;
    std::string body = file.substr(24);
    // For 16 x 8 pixels DataSize is 512. PackedSize is checked against the bytes that really
    // follow the header.
    std::string expected_head = std::string("RTEX") + test::U32(4) + test::U32(16) +
                                test::U32(8) + test::U32(16 * 8 * 4) +
                                test::U32(c.packed ? static_cast<uint32_t>(body.size()) : 0);
    EXPECT_EQ(file.substr(0, 24), expected_head) << c.what;
    // A stored body is 512 bytes, not below 512, so this fails for a wrong choice either way.
    EXPECT_EQ(c.packed, body.size() < pixels.size()) << c.what;
    // Packed, the stream is zlib's at its default level, as test::Compress makes it.
    EXPECT_EQ(body, c.packed ? test::Compress(pixels) : pixels) << c.what;
  }
}

}  // namespace
}  // namespace glazemill
