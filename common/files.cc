// files.cc: OpenForReading and CreateForWriting with its directory cache.
#include "common/files.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/path_text.h"
#include "common/platform.h"

namespace {

// Directories known to exist, as the path prefixes that named them. An
// extraction writes thousands of files into a few hundred directories, so
// each one is made or found once and not asked for again.
std::unordered_set<std::string>& KnownDirectories() {
  static std::unordered_set<std::string> known;
  return known;
}

// Makes every directory along |directory| (which ends in a separator),
// outermost first. Failures are left to show when the file is created.
void MakeDirectories(std::string_view directory) {
  auto& known = KnownDirectories();
  if (known.count(std::string(directory)) != 0) return;
  bool all_made = true;
  for (size_t i = 1; i < directory.size(); ++i) {
    if (!IsPathSeparator(directory[i]) || IsPathSeparator(directory[i - 1])) continue;
    std::string prefix(directory.substr(0, i));
    if (known.count(prefix) != 0) continue;
    if (platform::MakeDirectory(prefix)) {
      known.insert(std::move(prefix));
    } else {
      all_made = false;
    }
  }
  if (all_made) known.insert(std::string(directory));
}

// |path| with "." and ".." resolved. A relative path without ".." resolves
// on its own, which spares asking for the current directory per file.
std::string ResolvedPath(const std::string& path) {
  if (IsAbsolutePath(path) || !HasParentSegment(path)) return ResolveDotSegments(path);
  return platform::FullPathName(path);
}

}  // namespace

bool OpenForReading(platform::File* file, const std::string& path) {
  return file->OpenForReading(path);
}

bool CreateForWriting(platform::File* file, const std::string& path) {
  std::string full = ResolvedPath(path);
  // Refused before any directory is made: a name far beyond what the file
  // system takes would otherwise cost a directory per segment.
  if (full.empty() || full.size() > platform::kMaxPathLength) return false;
  std::string_view directory = DirectoryPart(full);
  if (!directory.empty()) MakeDirectories(directory);
  return file->Create(full);
}
