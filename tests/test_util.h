// test_util.h: helpers shared by the unit tests.
#ifndef TESTS_TEST_UTIL_H_
#define TESTS_TEST_UTIL_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zlib_stream.h"

namespace test {

// A fresh directory that the test runs in: it is made the current directory
// for the test's lifetime and removed afterwards.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Little-endian 32-bit value as 4 bytes.
std::string U32(uint32_t value);

// Collects the lines written through WriteLine while it lives, instead of
// letting them reach standard output.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  // Everything written so far, each line ended by LF, whatever the
  // platform's line end, so that one expected text serves both builds.
  std::string Text();
};

}  // namespace test

#endif  // TESTS_TEST_UTIL_H_
