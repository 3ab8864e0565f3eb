// test_util.cc: temporary directories, file helpers and console capture.
#include "tests/test_util.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/platform.h"

namespace test {

namespace {

// One buffer serves every CapturedConsole, so captures cannot nest: a second one empties it, and
// its destructor also ends the first one's capture.
std::string g_captured;

}  // namespace

ScopedTempDir::ScopedTempDir() {
  static std::atomic<int> counter{0};
  previous_ = std::filesystem::current_path();
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("pg_unit_" + std::to_string(std::rand()) + "_" + std::to_string(counter++));
    // False means the name is already taken, so the loop tries another; any other failure throws.
    if (std::filesystem::create_directory(path_)) break;
  }
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Leave the directory before deleting it, as Windows refuses to remove a current directory. The
  // error_code overloads keep the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::path p(path);
  // A bare file name has no parent, and there is nothing to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string U32(uint32_t value) {
  std::string bytes(4, '\0');
  // Lowest byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

CapturedConsole::CapturedConsole() {
  g_captured.clear();
  SetConsoleSink(&g_captured);
}

CapturedConsole::~CapturedConsole() { SetConsoleSink(nullptr); }

std::string CapturedConsole::Text() {
  // Flush before taking the view, so that pending output is included and the view stays valid.
  FlushConsole();
  std::string text;
  std::string_view rest = g_captured;
  for (size_t end; (end = rest.find(platform::kLineEnd)) != std::string_view::npos;) {
    text.append(rest.substr(0, end)).push_back('\n');
    rest.remove_prefix(end + platform::kLineEnd.size());
  }
  // An unfinished last line is kept, without an added LF.
  return text.append(rest);
}

}  // namespace test
