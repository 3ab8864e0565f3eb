// path_text.cc: separator-aware helpers shared by both backends.
#include "common/path_text.h"

#include <cstddef>
#include <vector>

#include "common/platform.h"
#include "common/text.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the part of |path| that ".." never removes: a drive name and the
// separator after it, or a leading run of separators.
size_t RootLength(std::string_view path) {
  size_t root = DriveName(path).size();
  while (root < path.size() && IsPathSeparator(path[root])) ++root;
  return root;
}

// Calls |visit| on each segment of |path| (split at "/" and "\\") until it
// returns true; returns whether one did.
template <typename Visit>
bool AnySegment(std::string_view path, Visit visit) {
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (visit(path.substr(pos, end - pos))) return true;
    if (end == path.size()) break;
    pos = end + 1;
  }
  return false;
}

}  // namespace

std::string ResolveDotSegments(std::string_view path) {
  size_t root = RootLength(path);
  std::string result(path.substr(0, root));
  // Start of each kept segment in |result|, so that ".." can drop the last.
  std::vector<size_t> kept;
  std::string_view segment;
  for (size_t pos = root; pos < path.size();) {
    size_t end = pos;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    segment = path.substr(pos, end - pos);
    if (segment == "..") {
      if (!kept.empty()) {
        result.resize(kept.back());
        kept.pop_back();
      }
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(result.size());
      result.append(segment);
      if (end < path.size()) result.push_back(path[end]);
    }
    // An empty segment (a run of separators) adds nothing.
    pos = end + 1;
  }
  // A path that ends in "." or ".." names the directory before it, so it
  // loses the separator that would make it a directory path: "d/." is "d".
  bool ends_in_dot_segment = !path.empty() && !IsPathSeparator(path.back()) &&
                             (segment == "." || segment == "..");
  if (ends_in_dot_segment && result.size() > root && IsPathSeparator(result.back())) {
    result.pop_back();
  }
  return result;
}

std::string_view DirectoryPart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (IsPathSeparator(c) || (c == ':' && platform::kColonIsDriveSeparator)) {
      return path.substr(0, i);
    }
  }
  return std::string_view();
}

std::string_view DriveName(std::string_view path) {
  bool has_drive = platform::kColonIsDriveSeparator && path.size() >= 2 && IsDriveLetter(path[0]) &&
                   path[1] == ':';
  return path.substr(0, has_drive ? 2 : 0);
}

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsPathSeparator(path[0])) || !DriveName(path).empty();
}

bool HasParentSegment(std::string_view path) {
  return AnySegment(path, [](std::string_view segment) { return segment == ".."; });
}

bool IsDeviceName(std::string_view segment) {
  // The device is named by what stands before the first dot or colon, with
  // the spaces Windows drops from the end of a name.
  size_t end = segment.find_first_of(".:");
  std::string_view base = segment.substr(0, end);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string lower = AsciiLower(base);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul" || lower == "conin$" ||
      lower == "conout$") {
    return true;
  }
  return lower.size() == 4 && (StartsWith(lower, "com") || StartsWith(lower, "lpt")) &&
         lower[3] >= '1' && lower[3] <= '9';
}

bool HasDeviceNameSegment(std::string_view path) {
  return AnySegment(path, IsDeviceName);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && DirectoryPart(path).size() != path.size()) path += '/';
  path.append(name);
  return path;
}
