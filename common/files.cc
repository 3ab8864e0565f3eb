// files.cc: OpenForReading, ReadWholeFile and CreateForWriting with its
// directory cache.
#include "common/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"

namespace {

// How much more is asked for at a time once the reported size is read.
constexpr size_t kReadStep = 64 * 1024;

// |path| with "." and ".." resolved. A relative path without ".." resolves
// on its own, which spares asking for the current directory per file.
std::string ResolvedPath(const std::string& path) {
  if (IsAbsolutePath(path) || !HasParentSegment(path)) return ResolveDotSegments(path);
  return platform::FullPathName(path);
}

// The whole-file reads serve inputs that no rule has a line for when their
// memory runs out, so that ends the run as any other allocation would.
void Grow(TBuffer* bytes, size_t size) {
  if (!bytes->Resize(size)) Fatal("out of memory");
}

// Makes |path| anew after its name was found taken by a link or a file with
// other names. Whatever stands at the name now is removed: it may have
// changed since it was looked at, and CreateNew follows nothing.
bool ReplaceName(platform::File* file, const std::string& path, platform::OutputAccess access) {
  file->Close();
  platform::RemoveName(path);
  return file->CreateNew(path, access);
}

// True when the real path |real| is |root| or lies below it.
bool IsWithin(std::string_view real, std::string_view root) {
  if (real.size() < root.size()) return false;
  std::string_view head = real.substr(0, root.size());
  bool same = platform::kFileNamesIgnoreCase ? SameNameIgnoringCase(head, root) : head == root;
  return same && (real.size() == root.size() || IsPathSeparator(root.back()) ||
                  IsPathSeparator(real[root.size()]));
}

}  // namespace

DirectoryCache::DirectoryCache(std::string base) : base_(std::move(base)) {}

bool DirectoryCache::Confines(std::string_view path) {
  if (path.substr(0, base_.size()) != base_ || IsAbsolutePath(path.substr(base_.size()))) {
    return false;
  }
  std::string_view directory = DirectoryPart(path);
  if (directory.size() <= base_.size() || known_.count(std::string(directory)) != 0) return true;
  for (size_t i = base_.size() + 1; i < directory.size(); ++i) {
    if (!IsPathSeparator(directory[i]) || IsPathSeparator(directory[i - 1])) continue;
    std::string prefix(directory.substr(0, i));
    if (known_.count(prefix) != 0) continue;
    if (outside_.count(prefix) != 0) return false;
    if (platform::IsLink(prefix)) {
      if (!LeadsInside(prefix)) {
        outside_.insert(std::move(prefix));
        return false;
      }
    } else if (!platform::IsDirectory(prefix)) {
      // Missing: it and all below it are made inside. Anything else in the
      // way fails as the file is created.
      return true;
    }
    known_.insert(std::move(prefix));
  }
  return true;
}

bool DirectoryCache::LeadsInside(const std::string& prefix) {
  if (real_base_.empty()) real_base_ = platform::RealPath(base_.empty() ? "." : base_);
  std::string real = platform::RealPath(prefix);
  return !real_base_.empty() && !real.empty() && IsWithin(real, real_base_) &&
         platform::IsDirectory(real);
}

void DirectoryCache::MakeDirectories(std::string_view directory) {
  if (known_.count(std::string(directory)) != 0) return;
  bool all_made = true;
  for (size_t i = 1; i < directory.size(); ++i) {
    if (!IsPathSeparator(directory[i]) || IsPathSeparator(directory[i - 1])) continue;
    std::string prefix(directory.substr(0, i));
    if (known_.count(prefix) != 0) continue;
    if (platform::MakeDirectory(prefix)) {
      known_.insert(std::move(prefix));
    } else {
      all_made = false;
    }
  }
  if (all_made) known_.insert(std::string(directory));
}

bool OpenOutputFile(platform::File* file, const std::string& path, platform::OutputAccess access,
                    std::span<const platform::FileIdentity> keep) {
  bool at_link = false;
  bool created = false;
  if (!file->OpenForOutput(path, access, &at_link, &created)) {
    return at_link && ReplaceName(file, path, access);
  }
  // A file this open made is regular, empty, has one name and cannot be one
  // of |keep|, which stood before it.
  if (created) return true;
  // The checks look at the file that is open, not at the name again, so
  // that nothing can be swapped in between.
  platform::FileStatus status;
  if (!file->Status(&status) || !status.regular ||
      std::find(keep.begin(), keep.end(), status.identity) != keep.end()) {
    file->Close();
    // The run's own refusal: no system error stands behind it.
    platform::ClearLastError();
    return false;
  }
  if (status.links > 1) return ReplaceName(file, path, access);
  if (status.size == 0) return true;
  if (file->Truncate()) return true;
  file->Close();
  return false;
}

bool OpenForReading(platform::File* file, const std::string& path) {
  return file->OpenForReading(path);
}

bool ReadWholeFile(platform::File* file, TBuffer* bytes) {
  uint64_t reported = 0;
  if (!file->Size(&reported) || reported > std::numeric_limits<size_t>::max() - kReadStep) {
    reported = 0;
  }
  size_t used = 0;
  if (reported > 0) {
    size_t want = static_cast<size_t>(reported);
    Grow(bytes, want);
    if (!file->Read(bytes->data(), want, &used)) return false;
    // A short read is the end of the file. Whether a file read in full has
    // more is asked with a small read of its own, so that the usual file,
    // which has not grown, is never copied into a buffer twice its size.
    if (used < want) {
      bytes->Shorten(used);
      return true;
    }
    uint8_t probe[256];
    size_t done = 0;
    if (!file->Read(probe, sizeof(probe), &done)) return false;
    if (done == 0) return true;
    Grow(bytes, used + done);
    std::memcpy(bytes->data() + used, probe, done);
    used += done;
  }
  // Growing by what is held already keeps the copying linear.
  while (true) {
    size_t want = used > kReadStep ? used : kReadStep;
    if (want > std::numeric_limits<size_t>::max() - used) Fatal("out of memory");
    Grow(bytes, used + want);
    size_t done = 0;
    if (!file->Read(bytes->data() + used, want, &done)) return false;
    used += done;
    if (done < want) break;
  }
  bytes->Shorten(used);
  return true;
}

namespace {

// The resolved |path| with its directories made; empty when the path is
// refused. Refused before any directory is made: a name far beyond what the
// file system takes would otherwise cost a directory per segment.
std::string PrepareOutputPath(const std::string& path, DirectoryCache* directories) {
  std::string full = ResolvedPath(path);
  if (full.empty() || full.size() > platform::kMaxPathLength) return std::string();
  std::string_view directory = DirectoryPart(full);
  if (!directory.empty()) directories->MakeDirectories(directory);
  return full;
}

}  // namespace

bool CreateForWriting(platform::File* file, const std::string& path, DirectoryCache* directories,
                      std::span<const platform::FileIdentity> keep) {
  std::string full = PrepareOutputPath(path, directories);
  return !full.empty() && OpenOutputFile(file, full, platform::OutputAccess::kReadWrite, keep);
}

bool CreateNewForWriting(platform::File* file, const std::string& path,
                         DirectoryCache* directories) {
  std::string full = PrepareOutputPath(path, directories);
  return !full.empty() && file->CreateNew(full, platform::OutputAccess::kReadWrite);
}

bool MakeOutputFolder(const std::string& directory, DirectoryCache* directories) {
  directories->MakeDirectories(JoinPath(directory, ""));
  return platform::IsDirectory(directory);
}
