// pack_plan.cc: reading the original archive and ordering the new entries.
#include "extractor/pack_plan.h"

#include <algorithm>
#include <unordered_map>

#include "extractor/archive_writer.h"

namespace packrift {
namespace {

// Reads the lowest byte first, whatever the machine's own order: 01 02 00 00 gives 0x0201. The
// casts come before the shifts so that a high top byte is not shifted into the sign bit of an int.
uint32_t WordAt(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Equal neighbours count as ascending, and so does a directory of no entries or one.
bool InAscendingHashOrder(const TDirEntries& entries) {
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i - 1].Hash > entries[i].Hash) return false;
  }
  return true;
}

}  // namespace

TBaseStatus ReadBase(const std::string& path, bool vt7a, TBaseArchive* base, uint32_t* bad_hash) {
  if (!base->file.OpenForReading(path) || !base->file.Size(&base->size)) {
    return TBaseStatus::kCannotOpen;
  }
  TArchiveHeader header;
  if (!ReadArchiveHeader(&base->file, &header)) return TBaseStatus::kNotArchive;
  base->vt7a = IsVT7A(header);
  // Checked before the directory is read, so an archive of the other format is reported as such
  // and not as a bad directory.
  if (base->vt7a != vt7a) return TBaseStatus::kOtherFormat;
  if (base->vt7a) {
    uint8_t start[kVT7AHeaderSize];
    if (!base->file.ReadAt(0, start, sizeof(start)) || !base->file.Seek(kVT7AHeaderSize)) {
      return TBaseStatus::kNotArchive;
    }
    base->words[0] = WordAt(start + 4);
    base->words[1] = WordAt(start + 8);
  }
  if (!ReadDirectory(&base->file, header, &base->entries)) return TBaseStatus::kBadDirectory;
  base->directory_end = DirectoryEnd(base->vt7a, base->entries.size());
  for (const TDirEntry& entry : base->entries) {
    // The sum is 64 bits wide: offset 0xFFFFFFF0 with length 0x20 gives 0x100000010 and does not
    // wrap to 0x10. An entry that ends exactly at the end of the file passes.
    if (uint64_t{entry.Offset} + StoredLength(entry) > base->size) {
      *bad_hash = entry.Hash;
      return TBaseStatus::kPastEnd;
    }
  }
  return TBaseStatus::kRead;
}

std::vector<TPlanItem> PlanEntries(const std::vector<TPackFile>& files, const TDirEntries* base) {
  std::vector<TPlanItem> items;
  if (base == nullptr) {
    for (size_t i = 0; i < files.size(); ++i) items.push_back({static_cast<int>(i), false, {}});
    return items;
  }
  std::unordered_map<uint32_t, int> by_hash;
  for (size_t i = 0; i < files.size(); ++i) by_hash.emplace(files[i].hash, static_cast<int>(i));
  std::vector<bool> matched(files.size(), false);
  std::vector<TPlanItem> kept;
  for (const TDirEntry& entry : *base) {
    auto found = by_hash.find(entry.Hash);
    int file = found == by_hash.end() ? -1 : found->second;
    // A base that holds a hash twice gives both entries the same file, and marking it again
    // changes nothing.
    if (file >= 0) matched[file] = true;
    kept.push_back({file, true, entry});
  }
  std::vector<int> added;  // In hash order, as |files| are.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!matched[i]) added.push_back(static_cast<int>(i));
  }
  // Merging by hash needs both sides sorted, so with an unordered base the new files go at the
  // end.
  if (!InAscendingHashOrder(*base)) {
    std::sort(added.begin(), added.end(),
              [&files](int a, int b) { return files[a].name < files[b].name; });
    items = std::move(kept);
    for (int file : added) items.push_back({file, false, {}});
    return items;
  }
  size_t next = 0;
  for (TPlanItem& item : kept) {
    // With base hashes 20, 30, 40 and added hashes 10, 35, 50, 10 goes before 20 and 35 before 40,
    // while 50 is left for the loop below. An added hash never equals a base hash, because such a
    // file was matched above.
    while (next < added.size() && files[added[next]].hash < item.entry.Hash) {
      items.push_back({added[next++], false, {}});
    }
    items.push_back(item);
  }
  while (next < added.size()) items.push_back({added[next++], false, {}});
  return items;
}

}  // namespace packrift
