// files.cc: opening and reading files whole, and creating output files
// below the folder a run is confined to, each a new file at its name.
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

// The whole-file reads serve inputs that no rule has a line for when their
// memory runs out, so that ends the run as any other allocation would.
void Grow(TBuffer* bytes, size_t size) {
  if (!bytes->Resize(size)) Fatal("out of memory");
}

// How often a name found taken is cleared and tried again before the
// creation gives up: another process may take it again each time.
constexpr int kReplaceTries = 8;

using Outcome = ConfinedFolder::Outcome;

Outcome OutcomeOf(platform::Reach reach) {
  switch (reach) {
    case platform::Reach::kDone:
      return Outcome::kCreated;
    case platform::Reach::kOutside:
      return Outcome::kOutside;
    default:
      return Outcome::kFailed;
  }
}

// Clears |relative| below |folder| for a new file after its creation found
// the name taken: kCreated when the name is free now.
Outcome ClearName(const platform::Directory& folder, std::string_view relative, bool keep_existing,
                  std::span<const platform::FileIdentity> own) {
  platform::FileStatus status;
  platform::Reach reach = folder.StatusBeneath(relative, &status);
  if (reach == platform::Reach::kMissing) return Outcome::kCreated;  // Gone meanwhile.
  if (reach != platform::Reach::kDone) return OutcomeOf(reach);
  if (status.directory) {
    platform::SetLastErrorIsDirectory();
    return Outcome::kFailed;
  }
  if (keep_existing) return Outcome::kKept;
  // A device or a pipe at the name is no file of the folder's to replace.
  if (!(status.regular || status.link) || status.elsewhere ||
      std::find(own.begin(), own.end(), status.identity) != own.end()) {
    // The run's own refusal: no system error stands behind it.
    platform::ClearLastError();
    return Outcome::kFailed;
  }
  reach = folder.RemoveBeneath(relative);
  return reach == platform::Reach::kMissing ? Outcome::kCreated : OutcomeOf(reach);
}

// Creates a new file at |relative| below |folder| through |create|, which
// returns how one creation went; a taken name is cleared as ClearName says
// and tried again.
template <typename Create>
Outcome CreateReplacing(const platform::Directory& folder, std::string_view relative,
                        bool keep_existing, std::span<const platform::FileIdentity> own,
                        const Create& create) {
  for (int tries = 0; tries < kReplaceTries; ++tries) {
    platform::Reach reach = create();
    if (reach != platform::Reach::kTaken) return OutcomeOf(reach);
    // Out of tries, the name's being taken is the reason that stands.
    if (tries + 1 == kReplaceTries) break;
    Outcome cleared = ClearName(folder, relative, keep_existing, own);
    if (cleared != Outcome::kCreated) return cleared;
  }
  return Outcome::kFailed;
}

// Makes every directory along |directory| by path, links followed: the
// folder the user named and the directories above it.
void MakePath(std::string_view directory) {
  for (size_t i = 1; i <= directory.size(); ++i) {
    if (i < directory.size() && !IsPathSeparator(directory[i])) continue;
    if (IsPathSeparator(directory[i - 1])) continue;
    platform::MakeDirectory(std::string(directory.substr(0, i)));
  }
}

}  // namespace

ConfinedFolder::ConfinedFolder(std::string base) : base_(std::move(base)) {}

bool ConfinedFolder::ClimbsOut(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return IsAbsolutePath(name) || HasParentSegment(name);
}

std::string ConfinedFolder::Relative(std::string_view name) {
  // The system reads a path up to its first NUL: the folders made, the file
  // created and the name looked at are all that same shorter name.
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return std::string();
  std::string relative = ResolveDotSegments(name);
  return relative == "." ? std::string() : relative;
}

bool ConfinedFolder::OpenFolder(bool make) {
  if (open_.load(std::memory_order_acquire)) return true;
  MutexLock lock(&open_mutex_);
  if (open_.load(std::memory_order_relaxed)) return true;
  if (make && !folder_tried_) {
    folder_tried_ = true;
    MakePath(base_);
  }
  if (!folder_.Open(base_)) return false;
  open_.store(true, std::memory_order_release);
  return true;
}

bool ConfinedFolder::RemoveNew(std::string_view name) {
  std::string relative = Relative(name);
  if (ClimbsOut(name) || relative.empty() || !OpenFolder(/*make=*/false)) return false;
  return folder_.RemoveBeneath(relative) == platform::Reach::kDone;
}

bool ConfinedFolder::LinkAmong(const std::vector<std::string>& directories) {
  if (!OpenFolder(/*make=*/false)) return false;
  std::unordered_set<std::string_view> missing;
  auto below_missing = [&missing](std::string_view directory) {
    for (size_t at = 1; at < directory.size(); ++at) {
      if (IsPathSeparator(directory[at]) && missing.count(directory.substr(0, at)) != 0) {
        return true;
      }
    }
    return false;
  };
  for (const std::string& directory : directories) {
    if (below_missing(directory)) continue;
    platform::FileStatus status;
    platform::Reach reach = folder_.StatusBeneath(directory, &status);
    if (reach == platform::Reach::kMissing) {
      missing.insert(directory);
      continue;
    }
    if (reach != platform::Reach::kDone || status.link) return true;
  }
  return false;
}

bool ConfinedFolder::MakeFolder() { return OpenFolder(); }

ConfinedFolder::Outcome ConfinedFolder::MakeDirectories(std::string_view directory) {
  if (ClimbsOut(directory)) return Outcome::kOutside;
  std::string relative = Relative(directory);
  while (!relative.empty() && IsPathSeparator(relative.back())) relative.pop_back();
  if (!OpenFolder()) return Outcome::kFailed;
  if (relative.empty() || made_.count(relative) != 0) return Outcome::kCreated;
  Outcome made = OutcomeOf(folder_.MakeBeneath(relative));
  if (made == Outcome::kCreated) made_.insert(relative);
  return made;
}

ConfinedFolder::Outcome ConfinedFolder::Look(std::string_view name, bool keep_existing) {
  if (ClimbsOut(name)) return Outcome::kOutside;
  std::string relative = Relative(name);
  // A folder not there yet holds nothing.
  if (relative.empty() || !OpenFolder(/*make=*/false)) return Outcome::kFree;
  platform::FileStatus status;
  platform::Reach reach = folder_.StatusBeneath(relative, &status);
  if (reach == platform::Reach::kOutside) return Outcome::kOutside;
  if (reach == platform::Reach::kDone && keep_existing && !status.directory) return Outcome::kKept;
  return Outcome::kFree;
}

platform::Reach ConfinedFolder::CreateMaking(platform::File* file, const std::string& relative) {
  platform::Reach reach =
      file->CreateBeneath(folder_, relative, platform::OutputAccess::kReadWrite);
  std::string_view directory = DirectoryPart(relative);
  if (reach != platform::Reach::kMissing || directory.empty()) return reach;
  // The directories are made only when the file cannot be: the usual file
  // costs one creation, in a directory made or found before.
  reach = folder_.MakeBeneath(directory.substr(0, directory.size() - 1));
  if (reach != platform::Reach::kDone) return reach;
  return file->CreateBeneath(folder_, relative, platform::OutputAccess::kReadWrite);
}

ConfinedFolder::Outcome ConfinedFolder::Create(platform::File* file, std::string_view name,
                                               bool keep_existing,
                                               std::span<const platform::FileIdentity> own) {
  if (ClimbsOut(name)) return Outcome::kOutside;
  std::string relative = Relative(name);
  if (relative.empty() || relative.size() > platform::kMaxPathLength || !OpenFolder()) {
    return Outcome::kFailed;
  }
  return CreateReplacing(folder_, relative, keep_existing, own,
                         [&] { return CreateMaking(file, relative); });
}

ConfinedFolder::Outcome ConfinedFolder::CreateNew(platform::File* file, std::string_view name) {
  if (ClimbsOut(name)) return Outcome::kOutside;
  std::string relative = Relative(name);
  if (relative.empty() || relative.size() > platform::kMaxPathLength || !OpenFolder()) {
    return Outcome::kFailed;
  }
  platform::Reach reach = CreateMaking(file, relative);
  return reach == platform::Reach::kTaken ? Outcome::kFailed : OutcomeOf(reach);
}

bool OpenOutputFile(platform::File* file, const std::string& path, platform::OutputAccess access,
                    std::span<const platform::FileIdentity> keep) {
  std::string_view directory = DirectoryPart(path);
  std::string name = path.substr(directory.size());
  platform::Directory folder;
  if (name.empty() || !folder.Open(std::string(directory))) return false;
  Outcome made = CreateReplacing(folder, name, false, keep,
                                 [&] { return file->CreateBeneath(folder, name, access); });
  return made == Outcome::kCreated;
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
