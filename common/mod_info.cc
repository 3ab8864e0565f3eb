// mod_info.cc: GetVersionBanner and the banner's trimming rule.
#include "common/mod_info.h"

#include <cstddef>

#include "common/platform.h"

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) < 33; }

// The text up to its first NUL, as a value of the record is read.
std::string UpToNul(const std::string& value) { return value.substr(0, value.find('\0')); }

}  // namespace

std::string FormatVersionBanner(std::string_view internal_name, std::string_view file_version) {
  std::string banner;
  banner.reserve(internal_name.size() + 1 + file_version.size());
  banner.append(internal_name);
  banner.push_back(' ');
  banner.append(file_version);
  size_t begin = 0;
  size_t end = banner.size();
  while (begin < end && IsTrimmed(banner[begin])) ++begin;
  while (end > begin && IsTrimmed(banner[end - 1])) --end;
  return banner.substr(begin, end - begin);
}

std::string GetVersionBanner(const std::string& path) {
  std::string internal_name;
  std::string file_version;
  if (!platform::ReadVersionRecord(path, &internal_name, &file_version)) {
    internal_name.clear();
    file_version.clear();
  }
  return FormatVersionBanner(UpToNul(internal_name), UpToNul(file_version));
}

std::string GetOwnVersionBanner() { return GetVersionBanner(platform::ExecutablePath()); }
