// platform_win32_test.cc: what only the Win32 backend promises: the CR LF
// line end, the file search's treatment of attributes and letter case, the
// version resource that the build links into each executable, and the large
// heap blocks that are held for reuse.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "common/platform.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

TEST(Win32Text, LinesEndInCrLf) { EXPECT_EQ("\r\n", platform::kLineEnd); }

// The output names of the extraction tests, resolved by the portable rules
// (which serve every relative name without ".." in both builds, and every
// name in the POSIX build) and by the platform (GetFullPathNameA). The two
// agree, but where Windows alone changes a name: it drops the trailing dots
// of a segment, which the file system then does on its own when the
// portable result is opened.
TEST(Win32Paths, PortableResolutionIsThePlatforms) {
  struct Case {
    const char* name;
    const char* platform_only;  // The platform's answer where it differs.
  } cases[] = {
      {"graphics/1280x720/icons/x.tex", nullptr},
      {"a..b/..c.txt", nullptr},
      {"./sub/./x.txt", nullptr},
      {"sub\\deeper\\x.txt", nullptr},
      {"d/.", nullptr},
      {"e/f/./.", nullptr},
      {"g//.", nullptr},
      {"h//x.txt", nullptr},
      {"d/./", nullptr},
      {"a/b/", nullptr},
      {".../x.txt", "..\\x.txt"},
      {"a./b.txt", "a\\b.txt"},
      {"x.txt.", "x.txt"},
  };
  std::string current = platform::CurrentDirectory();
  ASSERT_FALSE(current.empty());
  for (const Case& c : cases) {
    std::string portable = ResolveDotSegments(c.name);
    std::replace(portable.begin(), portable.end(), '/', '\\');
    std::string expected = current + "\\" + (c.platform_only ? c.platform_only : portable);
    EXPECT_EQ(platform::FullPathName(c.name), expected) << c.name;
  }
}

class Win32SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ =
        (fs::temp_directory_path() / ("platform_win32_test_" + std::to_string(random()))).string();
    fs::create_directories(dir_);
  }

  void TearDown() override {
    // A read-only file cannot be removed until its attribute is cleared.
    for (const std::string& name : made_) {
      ::SetFileAttributesA((dir_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void MakeFile(const std::string& name, DWORD attributes) {
    std::string path = dir_ + "\\" + name;
    std::ofstream(path, std::ios::binary) << name;
    made_.push_back(name);
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attributes)) << name;
  }

  Names Find(const std::string& pattern) const {
    Names names;
    EXPECT_TRUE(platform::FindFiles(dir_ + "\\" + pattern, &names)) << pattern;
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  Names made_;
};

TEST_F(Win32SearchTest, EveryKindOfFileMatches) {
  MakeFile("hidden.bin", FILE_ATTRIBUTE_HIDDEN);
  MakeFile("normal.bin", FILE_ATTRIBUTE_NORMAL);
  MakeFile("readonly.bin", FILE_ATTRIBUTE_READONLY);
  MakeFile("system.bin", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);

  Names expected = {"hidden.bin", "normal.bin", "readonly.bin", "system.bin"};
  ASSERT_EQ(Find("*.bin"), expected);
  for (const std::string& name : expected) {
    platform::File file;
    EXPECT_TRUE(file.OpenForReading(dir_ + "\\" + name)) << name;
  }
}

TEST_F(Win32SearchTest, PatternsIgnoreLetterCase) {
  MakeFile("Data.VT7A", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Find("*.vt7a"), Names{"Data.VT7A"});
  EXPECT_EQ(Find("DATA.*"), Names{"Data.VT7A"});
}

// Reads back the VERSIONINFO resource of the running test binary, which the
// build generates exactly as for the extractor.
class Win32VersionResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string own = platform::ExecutablePath();
    ASSERT_FALSE(own.empty());
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(own.c_str(), &ignored);
    ASSERT_NE(size, 0u);
    block_.resize(size);
    ASSERT_TRUE(::GetFileVersionInfoA(own.c_str(), 0, size, block_.data()));
  }

  std::string String(const char* name) const {
    void* text = nullptr;
    UINT length = 0;
    std::string key = std::string("\\StringFileInfo\\040704E4\\") + name;
    if (!::VerQueryValueA(block_.data(), key.c_str(), &text, &length)) return "<missing>";
    return std::string(static_cast<const char*>(text), ::strnlen(static_cast<char*>(text), length));
  }

  std::vector<char> block_;
};

TEST_F(Win32VersionResourceTest, FixedPartHoldsTheFileVersion) {
  void* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(block_.data(), "\\", &data, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, data, sizeof(fixed));
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed.dwFileVersionLS, (5111u << 16) | 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
}

TEST_F(Win32VersionResourceTest, OneTranslationGermanCodePage1252) {
  void* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", &data, &length));
  ASSERT_EQ(length, 2 * sizeof(WORD));
  WORD entry[2];
  std::memcpy(entry, data, sizeof(entry));
  EXPECT_EQ(entry[0], 0x0407);
  EXPECT_EQ(entry[1], 1252);
}

TEST_F(Win32VersionResourceTest, StringTableHoldsTheExtractorValues) {
  EXPECT_EQ(String("InternalName"), "Packrift");
  EXPECT_EQ(String("FileVersion"), "1.0.5111.0 (marrowick-packrift_main.131229-2225)");
  EXPECT_EQ(String("FileDescription"), "Marrowick 5 VT7A/VSA extractor");
  EXPECT_EQ(String("OriginalFilename"), "Packrift.exe");
  EXPECT_EQ(String("ProductName"), "Packrift");
  EXPECT_EQ(String("ProductVersion"), "1.0.5111");
  EXPECT_NE(String("CompanyName"), "<missing>");
  EXPECT_NE(String("LegalCopyright"), "<missing>");
}

// A large block freed is handed out again to the next allocation that it
// fits, whole and usable, rather than given back to the system and taken
// anew; a block far larger than asked for is not.
TEST(Win32Heap, FreedLargeBlocksAreReused) {
  const size_t kSize = (3u << 20) + 12345;
  void* first = std::malloc(kSize);
  ASSERT_NE(first, nullptr);
  std::free(first);
  void* again = std::malloc(kSize);
  EXPECT_EQ(again, first);
  std::memset(again, 0x5a, kSize);
  void* grown = std::realloc(again, 2 * kSize);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(grown)[kSize - 1], 0x5a);
  std::free(grown);

  void* small_request = std::malloc(kSize / 4);
  EXPECT_NE(small_request, grown);
  std::free(small_request);
}

}  // namespace
