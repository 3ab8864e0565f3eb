// pack_plan.h: the original archive that a pack patches, and the order of
// the entries of the archive it makes.
#ifndef EXTRACTOR_PACK_PLAN_H_
#define EXTRACTOR_PACK_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"
#include "extractor/archive_header.h"
#include "extractor/pack_folder.h"

namespace packrift {

// An original archive, open for the pack's reads (ReadAt, from any thread).
struct TBaseArchive {
  platform::File file;
  uint64_t size = 0;
  bool vt7a = true;
  uint32_t words[2] = {0, 0};
  TDirEntries entries;
  uint64_t directory_end = 0;  // Where the header and directory end.
};

enum class TBaseStatus {
  kRead,
  kCannotOpen,   // The system's reason is in LastErrorText.
  kNotArchive,   // Neither VT7A nor VSA.
  kOtherFormat,  // Not the format the new archive's name asks for.
  kBadDirectory,
  kPastEnd,  // An entry's stored bytes run past the end of the file.
};

// The stored length of |entry|: PackedSize, or Size when it is stored.
inline uint64_t StoredLength(const TDirEntry& entry) {
  return entry.PackedSize != 0 ? entry.PackedSize : entry.Size;
}

// Opens the archive |path| and reads its header and directory into |*base|,
// checking that it is of the format |vt7a| asks for and that every entry's
// stored bytes lie within it (|*bad_hash| names the first that does not).
TBaseStatus ReadBase(const std::string& path, bool vt7a, TBaseArchive* base, uint32_t* bad_hash);

// One entry of the new archive.
struct TPlanItem {
  int file = -1;         // Index into the folder's files; -1: the base's entry alone.
  bool in_base = false;  // Taken over from the base, at |entry|.
  TDirEntry entry{};     // The base's entry when |in_base|.
};

// The entries of the new archive in directory order. Without |base|: one per
// file, in the files' (hash) order. With |base|: the base's entries in its
// order, each with the file of its hash if there is one; then the files of
// hashes the base lacks, merged in hash order when the base's directory is
// in ascending hash order, else after the others in name order. |files| hold
// no hash twice.
std::vector<TPlanItem> PlanEntries(const std::vector<TPackFile>& files, const TDirEntries* base);

}  // namespace packrift

#endif  // EXTRACTOR_PACK_PLAN_H_
