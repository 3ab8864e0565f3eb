// image_read_test.cc: images decoded, and damaged ones refused before any
// allocation their headers ask for.
#include "converter/image_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/buffer.h"
#include "converter/png_write.h"

namespace glazemill {
namespace {

using Bytes = std::vector<uint8_t>;

// A TGA file: the 18-byte header for |width| x |height|, |type|, |bits|
// and |descriptor|, then |body|.
Bytes TGA(uint16_t width, uint16_t height, uint8_t type, uint8_t bits, uint8_t descriptor,
          const Bytes& body) {
  // No ID field and no colour map (bytes 0, 1, 5 and 6 are zero), so TGAHoldsPixels finds the
  // pixels straight after the header, at offset 18. Both dimensions are stored low byte first.
  Bytes file = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), bits,
                descriptor};
  file.resize(file.size() + body.size());
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!body.empty()) std::memcpy(file.data() + 18, body.data(), body.size());
  return file;
}

Bytes Pixels(const TImage& image) {
  const uint8_t* p = image.pixels.get();
  return Bytes(p, p + static_cast<size_t>(image.width) * image.height * 4);
}

TEST(DecodeImage, TGAOfEachKind) {
  struct Case {
    const char* what;
    Bytes file;
    // Files store blue, green, red: 3, 2, 1, 4 reads back as 1, 2, 3, 4. In the run-length case
    // 0x81 repeats one pixel twice for the bottom row, and 0x01 precedes two literal pixels for
    // the top row.
    Bytes rgba;  // 2 x 2, top row first.
  } cases[] = {
      {"32 bits, top row first",
       TGA(2, 2, 2, 32, 0x28, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"24 bits, bottom row first",
       TGA(2, 2, 2, 24, 0, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}),
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
      {"run-length encoded, bottom row first",
       TGA(2, 2, 10, 32, 8, {0x81, 30, 20, 10, 40, 0x01, 3, 2, 1, 4, 7, 6, 5, 8}),
       {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    TImage image;
    // Must stop the test on failure, since Pixels reads the buffer that only a decoded image has.
    ASSERT_EQ(DecodeImage(c.file.data(), c.file.size(), &image), TImageStatus::kDecoded) << c.what;
    EXPECT_EQ(image.width, 2) << c.what;
    EXPECT_EQ(image.height, 2) << c.what;
    EXPECT_EQ(Pixels(image), c.rgba) << c.what;
  }
}

TEST(DecodeImage, PNGBackAsWritten) {
  Bytes rgba(3 * 2 * 4);
  // 37 is odd, so the 24 bytes all differ even after wrapping at 256, and a swapped channel, pixel
  // or row shows.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 5);
  TBuffer png;
  ASSERT_TRUE(EncodePNG(rgba.data(), 3, 2, &png));
  TImage image;
  ASSERT_EQ(DecodeImage(png.data(), png.size(), &image), TImageStatus::kDecoded);
  EXPECT_EQ(Pixels(image), rgba);
}

TEST(DecodeImage, DamagedAndForeignFilesRefused) {
  Bytes rgba(16 * 16 * 4, 7);
  TBuffer png;
  ASSERT_TRUE(EncodePNG(rgba.data(), 16, 16, &png));
  Bytes whole(png.data(), png.data() + png.size());
  // The signature survives, so the file still counts as a PNG, but the end chunk is gone.
  Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
  Bytes bad_data = whole;
  // The header stays intact, so the refusal rests on the chunk's check value in PNGChunksSound.
  bad_data[bad_data.size() - 20] ^= 0xFF;  // Inside the last data chunk.
  // 20 bytes, longer than a TGA header, so that its fields and not its length rule it out.
  Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 'a', 'b', 'c', 'd',
                'e', 'f', 'g', 'h'};
  struct Case {
    const char* what;
    Bytes file;
    // The size limit is tested before the file's length: 65535 x 65535 x 4 exceeds 0x7FFFFFFF and
    // gives kTooLarge. 20000 x 20000 x 4 is 1,600,000,000 and passes, but needs at least 3,125,000
    // packets of 5 bytes, so 64 bytes give kDamaged.
    TImageStatus status;
  } cases[] = {
      {"text", text, TImageStatus::kNotAnImage},
      {"nothing", {}, TImageStatus::kNotAnImage},
      {"a PNG cut short", cut, TImageStatus::kDamaged},
      {"a PNG signature alone", Bytes(whole.begin(), whole.begin() + 8), TImageStatus::kDamaged},
      {"a PNG with damaged data", bad_data, TImageStatus::kDamaged},
      {"a TGA claiming 65535 x 65535", TGA(65535, 65535, 2, 32, 0x20, Bytes(64, 0)),
       TImageStatus::kTooLarge},
      {"a TGA whose pixels fall short", TGA(300, 200, 2, 32, 0x20, Bytes(1000, 0)),
       TImageStatus::kDamaged},
      {"a run-length TGA far too short", TGA(20000, 20000, 10, 32, 0x20, Bytes(64, 0)),
       TImageStatus::kDamaged},
  };
  for (const Case& c : cases) {
    TImage image;
    EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), &image), c.status) << c.what;
    // DecodeImage hands over pixels only on kDecoded; every refusal leaves the image untouched.
    EXPECT_EQ(image.pixels, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace glazemill
