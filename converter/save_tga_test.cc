// save_tga_test.cc: the bytes of the TGA files that WriteTGA stores.
#include "converter/save_tga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace glazemill {
namespace {

using Bytes = std::vector<uint8_t>;

// The file's bytes, as the unsigned values the tests compare.
Bytes ReadBytes(const std::string& path) {
  std::string text = test::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

const Bytes kFooter = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                       'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

Bytes Slice(const Bytes& bytes, size_t begin, size_t end) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(begin),
               bytes.begin() + static_cast<ptrdiff_t>(end));
}

Bytes Tail(const Bytes& bytes, size_t count) {
  return Slice(bytes, bytes.size() - count, bytes.size());
}

// Bytes that differ from their neighbours, so that a shifted or reordered
// copy shows.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(WriteTGA, TwoByOneImage) {
  test::ScopedTempDir dir;
  const Bytes pixels = {0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80};
  ASSERT_TRUE(WriteTGA("a.tga", 2, 1, pixels.data(), pixels.size()));
  Bytes expected = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x20, 0x20};
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  expected.insert(expected.end(), kFooter.begin(), kFooter.end());
  EXPECT_EQ(expected.size(), 52u);
  EXPECT_EQ(ReadBytes("a.tga"), expected);
}

TEST(WriteTGA, DimensionsAndPixelArea) {
  struct Case {
    int32_t width, height;
    Bytes dimension_bytes;
  };
  const Case kCases[] = {
      {300, 200, {0x2C, 0x01, 0xC8, 0x00}},
      {65535, 1, {0xFF, 0xFF, 0x01, 0x00}},
      {1, 65535, {0x01, 0x00, 0xFF, 0xFF}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    test::ScopedTempDir dir;
    const Bytes pixels = Pattern(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4);
    ASSERT_TRUE(WriteTGA("a.tga", c.width, c.height, pixels.data(), pixels.size()));
    Bytes file = ReadBytes("a.tga");
    ASSERT_EQ(file.size(), 18 + pixels.size() + 26);
    EXPECT_EQ(Slice(file, 12, 16), c.dimension_bytes);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0x20);
    EXPECT_TRUE(Slice(file, 18, 18 + pixels.size()) == pixels);
    EXPECT_EQ(Tail(file, 26), kFooter);
  }
  test::ScopedTempDir dir;
  const Bytes pixels = Pattern(240000);
  ASSERT_TRUE(WriteTGA("a.tga", 300, 200, pixels.data(), pixels.size()));
  EXPECT_EQ(std::filesystem::file_size("a.tga"), 240044u);
}

TEST(WriteTGA, EmptyImageIsHeaderAndFooter) {
  const int32_t kSizes[][2] = {{0, 0}, {0, 7}, {7, 0}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    test::ScopedTempDir dir;
    const Bytes pixels = Pattern(16);
    ASSERT_TRUE(WriteTGA("a.tga", size[0], size[1], pixels.data(), pixels.size()));
    Bytes file = ReadBytes("a.tga");
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[12], size[0]);
    EXPECT_EQ(file[14], size[1]);
    EXPECT_EQ(Tail(file, 26), kFooter);
  }
  test::ScopedTempDir dir;
  EXPECT_TRUE(WriteTGA("none.tga", 0, 0, nullptr, 0));
  EXPECT_EQ(ReadBytes("none.tga").size(), 44u);
}

TEST(WriteTGA, LongerBufferIsCutToTheImage) {
  test::ScopedTempDir dir;
  const Bytes pixels = Pattern(20);
  ASSERT_TRUE(WriteTGA("a.tga", 1, 2, pixels.data(), pixels.size()));
  Bytes file = ReadBytes("a.tga");
  ASSERT_EQ(file.size(), 18u + 8 + 26);
  EXPECT_EQ(Slice(file, 18, 26), Slice(pixels, 0, 8));
  EXPECT_EQ(Tail(file, 26), kFooter);
}

// A short buffer lies inside a larger block of non-zero bytes: anything read
// beyond its end would show in the file instead of the zero padding.
TEST(WriteTGA, ShortBufferIsPaddedWithZeros) {
  struct Case {
    int32_t width, height;
    size_t buffer_size;
  };
  const Case kCases[] = {
      {2, 2, 6},      // A few bytes short.
      {2, 2, 0},      // Nothing but padding.
      {600, 300, 5},  // Padding of several zero chunks.
      {512, 128, 3},  // Padding ending exactly at a chunk boundary.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " from " +
                 std::to_string(c.buffer_size));
    test::ScopedTempDir dir;
    const size_t area = static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4;
    Bytes block(area + 64, 0xEE);
    for (size_t i = 0; i < c.buffer_size; ++i) block[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(WriteTGA("a.tga", c.width, c.height, block.data(), c.buffer_size));
    Bytes file = ReadBytes("a.tga");
    ASSERT_EQ(file.size(), 18 + area + 26);
    EXPECT_EQ(Slice(file, 18, 18 + c.buffer_size), Slice(block, 0, c.buffer_size));
    EXPECT_TRUE(Slice(file, 18 + c.buffer_size, 18 + area) == Bytes(area - c.buffer_size, 0));
    EXPECT_EQ(Tail(file, 26), kFooter);
  }
}

TEST(WriteTGA, ReplacesALongerFile) {
  test::ScopedTempDir dir;
  test::WriteFile("a.tga", std::string(1000, 'U'));
  const Bytes pixels = Pattern(8);
  ASSERT_TRUE(WriteTGA("a.tga", 2, 1, pixels.data(), pixels.size()));
  Bytes file = ReadBytes("a.tga");
  ASSERT_EQ(file.size(), 52u);
  EXPECT_EQ(Slice(file, 18, 26), pixels);
}

TEST(WriteTGA, MissingDirectoryIsNotMade) {
  test::ScopedTempDir dir;
  const Bytes pixels = Pattern(8);
  EXPECT_FALSE(WriteTGA("missing/a.tga", 2, 1, pixels.data(), pixels.size()));
  EXPECT_FALSE(test::FileExists("missing"));
}

// Dimensions that the 16-bit header fields cannot hold are refused before
// anything is created, so an existing file keeps its bytes.
TEST(WriteTGA, RefusesDimensionsBeyondTheHeader) {
  const int32_t kSizes[][2] = {{65536, 1}, {1, 65536}, {-1, 1}, {1, -1}, {INT32_MIN, 0}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    test::ScopedTempDir dir;
    test::WriteFile("old.tga", "old bytes");
    const Bytes pixels = Pattern(8);
    EXPECT_FALSE(WriteTGA("new.tga", size[0], size[1], pixels.data(), pixels.size()));
    EXPECT_FALSE(WriteTGA("old.tga", size[0], size[1], pixels.data(), pixels.size()));
    EXPECT_FALSE(test::FileExists("new.tga"));
    EXPECT_EQ(test::ReadFile("old.tga"), "old bytes");
  }
}

// A name of |length| characters inside |dir|, through subdirectories that
// exist, so that no single part is too long for the file system.
std::string NameOfLength(const test::ScopedTempDir& dir, size_t length) {
  std::filesystem::path path = dir.path();
  while (path.string().size() + 1 + 100 < length) {
    path /= std::string(99, 'd');
    std::filesystem::create_directory(path);
  }
  std::string name = (path / "").string();
  name.append(length - name.size() - 4, 'n');
  return name + ".tga";
}

TEST(WriteTGA, RefusesNamesBeyondTheLongestServed) {
  test::ScopedTempDir dir;
  const Bytes pixels = Pattern(8);
  std::string longest = NameOfLength(dir, kMaxTGANameLength);
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_TRUE(WriteTGA(longest, 2, 1, pixels.data(), pixels.size()));
  EXPECT_EQ(ReadBytes(longest).size(), 52u);
  std::string too_long = NameOfLength(dir, kMaxTGANameLength + 1);
  EXPECT_FALSE(WriteTGA(too_long, 2, 1, pixels.data(), pixels.size()));
  EXPECT_FALSE(test::FileExists(too_long));
}

// Where the system offers a device that takes no bytes, a failed write must
// show in the result.
TEST(WriteTGA, FailedWriteIsReported) {
  const char kFullDevice[] = "/dev/full";
  if (!std::filesystem::exists(kFullDevice)) GTEST_SKIP() << "no " << kFullDevice;
  const Bytes pixels = Pattern(8);
  EXPECT_FALSE(WriteTGA(kFullDevice, 2, 1, pixels.data(), pixels.size()));
}

}  // namespace
}  // namespace glazemill
