// pack_archive.cc: PackArchive, the checks before a pack and the writing of
// the new archive in directory order.
#include "extractor/pack_archive.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/file_pieces.h"
#include "common/inflate_stream.h"
#include "common/interrupt.h"
#include "common/ordered_pipeline.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "extractor/archive_writer.h"
#include "extractor/pack_deflate.h"
#include "extractor/pack_entry.h"
#include "extractor/pack_folder.h"
#include "extractor/pack_plan.h"

namespace packrift {
namespace {

// How far the workers may read ahead: 64 files per thread or 128 MiB,
// whichever comes first. Deflating a file takes far longer than writing it,
// and a large one longer than many small ones, so the window is wide: the
// workers go on with the files after a large one while it is deflated,
// instead of waiting for it to be written. With the extraction's 48 MiB the
// assets' textures kept most threads waiting and the pack took twice as long.
constexpr size_t kWindowEntriesPerWorker = 64;
constexpr uint64_t kWindowBytes = 128 << 20;

// Bytes gathered before they are written to the new archive, so that small
// entries cost no write each.
constexpr size_t kWriteBlock = 1 << 20;

const char kTooLargeLine[] = "  archive too large for the format";

void Refuse(std::string_view text) { WriteFailureLine(text); }

// A sink that writes to the new archive in blocks of kWriteBlock bytes and
// counts what it took, so that the caller knows where the next entry
// begins. A failed write is kept, with its reason, until Flush reports it.
class TArchiveSink : public TByteSink {
 public:
  // |position| is where the file stands, and the first byte will go.
  TArchiveSink(platform::File* file, uint64_t position) : file_(file), position_(position) {}

  bool Write(uint8_t* data, size_t size) override { return Append(data, size); }

  bool Append(const uint8_t* data, size_t size) {
    position_ += size;
    if (failed_) return false;
    if (block_.size() + size > kWriteBlock && !Flush()) return false;
    if (size >= kWriteBlock) return Store(data, size);
    size_t used = block_.size();
    if (!block_.Resize(used + size)) return Fail();
    std::copy(data, data + size, block_.data() + used);
    return true;
  }

  // Writes out what is gathered. False, with the reason, after any failure.
  bool Flush() {
    if (failed_) return false;
    bool done = block_.size() == 0 || Store(block_.data(), block_.size());
    block_.Shorten(0);
    return done;
  }

  uint64_t position() const { return position_; }
  const std::string& reason() const { return reason_; }

 private:
  bool Store(const uint8_t* data, size_t size) { return file_->Write(data, size) || Fail(); }
  bool Fail() {
    if (!failed_) reason_ = platform::LastErrorText();
    failed_ = true;
    return false;
  }

  platform::File* file_;
  TBuffer block_;
  uint64_t position_;
  bool failed_ = false;
  std::string reason_;
};

// The state of one pack that only the calling thread touches.
struct TPackWrite {
  const TPackRequest* request;
  const std::vector<TPackFile>* files;
  TBaseArchive* base;  // Null without a base.
  TArchiveLayout layout;
  TArchiveSink* sink;
  // The base's data, from its directory's end to its own end, are copied to
  // the new archive |shift| bytes further on, before the first entry.
  uint64_t shift = 0;
  bool body_copied = false;
  bool failed = false;
};

// Ends the pack with |line|; the entries left are passed over.
void Fail(TPackWrite* pack, std::string_view line) {
  if (!pack->failed) Refuse(line);
  pack->failed = true;
}

void FailWrite(TPackWrite* pack) {
  std::string reason = pack->sink->reason();
  Fail(pack, "  write error" + (reason.empty() ? std::string() : ": " + reason));
}

// Copies |length| bytes of the base at |offset| to the new archive.
bool CopyFromBase(TPackWrite* pack, uint64_t offset, uint64_t length) {
  TFileRangeSource source(&pack->base->file, offset);
  TStreamStatus status = CopyStreamed(&source, length, pack->sink);
  if (status == TStreamStatus::kReadFailed) {
    Fail(pack,
         "  cannot read " + ConsoleName(pack->request->base) + ": " + platform::LastErrorText());
  } else if (status != TStreamStatus::kDone) {
    FailWrite(pack);
  }
  return status == TStreamStatus::kDone;
}

void CopyBody(TPackWrite* pack) {
  pack->body_copied = true;
  if (pack->base == nullptr) return;
  uint64_t start = pack->base->directory_end;
  uint64_t length = pack->base->size - start;
  if (pack->sink->position() + length > kLargestArchive) {
    Fail(pack, kTooLargeLine);
    return;
  }
  CopyFromBase(pack, start, length);
}

// The base's |entry| as it stays in the new archive: its bytes where the
// copied data put them, or, for bytes that lie within the base's header or
// directory, copied again after the data.
std::optional<TDirEntry> KeepEntry(TPackWrite* pack, const TDirEntry& entry) {
  TDirEntry kept = entry;
  uint64_t length = StoredLength(entry);
  if (entry.Offset >= pack->base->directory_end) {
    kept.Offset = static_cast<uint32_t>(entry.Offset + pack->shift);
    if (entry.Offset + pack->shift > kLargestArchive) return std::nullopt;
    return kept;
  }
  if (length == 0) return kept;
  if (pack->sink->position() + length > kLargestArchive) return std::nullopt;
  kept.Offset = static_cast<uint32_t>(pack->sink->position());
  if (!CopyFromBase(pack, entry.Offset, length)) return std::nullopt;
  return kept;
}

// Writes a file's stored bytes, held or read again in pieces.
bool WriteFileBytes(TPackWrite* pack, const TPackFile& file, TPackedEntry* loaded) {
  if (!loaded->streamed) {
    if (pack->sink->Append(loaded->bytes.data(), loaded->bytes.size())) return true;
    FailWrite(pack);
    return false;
  }
  TFileRangeSource source(loaded->streamed.get(), 0);
  uint64_t written = loaded->size;
  TStreamStatus status = loaded->kind == TPackedKind::kPacked
                             ? DeflateStreamed(&source, loaded->size, pack->sink, &written)
                             : CopyStreamed(&source, loaded->size, pack->sink);
  if (status == TStreamStatus::kReadFailed) {
    Fail(pack, "  cannot read " + ConsoleName(file.name) + ": " + platform::LastErrorText());
    return false;
  }
  if (status != TStreamStatus::kDone) {
    FailWrite(pack);
    return false;
  }
  // The stream's length was learnt from an earlier reading of the file.
  if (written != loaded->stored) {
    Fail(pack, "  cannot read " + ConsoleName(file.name) + ": changed while packing");
    return false;
  }
  return true;
}

// The new entry of a file that replaces or adds one, its bytes written.
std::optional<TDirEntry> WriteNewEntry(TPackWrite* pack, const TPackFile& file,
                                       TPackedEntry* loaded) {
  uint64_t offset = pack->sink->position();
  if (offset + loaded->stored > kLargestArchive) {
    Fail(pack, kTooLargeLine);
    return std::nullopt;
  }
  if (!WriteFileBytes(pack, file, loaded)) return std::nullopt;
  TDirEntry entry{
      file.hash, static_cast<uint32_t>(offset), static_cast<uint32_t>(loaded->size),
      loaded->kind == TPackedKind::kPacked ? static_cast<uint32_t>(loaded->stored) : 0u};
  return entry;
}

// Writes one entry of the new archive and prints its lines.
void OutputEntry(TPackWrite* pack, const TPlanItem& item, TPackedEntry* loaded) {
  if (pack->failed) return;
  if (!pack->body_copied) CopyBody(pack);
  if (pack->failed) return;
  const TPackFile* file = item.file >= 0 ? &(*pack->files)[item.file] : nullptr;
  if (loaded->kind == TPackedKind::kUnreadable) {
    Fail(pack, "  cannot read " + ConsoleName(file->name) + ": " + loaded->reason);
    return;
  }
  std::string line = "  " + HexKey(file != nullptr ? file->hash : item.entry.Hash);
  if (file != nullptr) line.append(" ").append(ConsoleName(file->name));
  bool keep = loaded->kind == TPackedKind::kNothing || loaded->kind == TPackedKind::kKept;
  std::optional<TDirEntry> entry =
      keep ? KeepEntry(pack, item.entry) : WriteNewEntry(pack, *file, loaded);
  if (!entry) {
    Fail(pack, kTooLargeLine);
    return;
  }
  pack->layout.entries.push_back(*entry);
  WriteLine(line);
  if (keep) WriteLine("    kept");
  if (loaded->kind == TPackedKind::kStored) WriteLine("    stored");
}

// Lists the folder and prints what it passes over. False, the refusal
// printed, when the pack cannot go on: a folder that cannot be listed, a
// file too large for the format, two files of one hash.
bool ReadFolder(const std::string& folder, TFolderContent* content) {
  if (!ListFolder(folder, content)) {
    Refuse("  cannot read " + ConsoleName(content->unlisted) + ": " + content->unlisted_reason);
    return false;
  }
  for (const std::string& name : content->links)
    WriteLine("  link not followed: " + ConsoleName(name));
  for (const std::string& name : content->others) {
    WriteLine("  not a regular file: " + ConsoleName(name));
  }
  for (const TPackFile& file : content->files) {
    if (file.size > kLargestArchive) {
      Refuse("  too large for the format: " + ConsoleName(file.name));
      return false;
    }
  }
  size_t shared = FirstSharedHash(content->files);
  if (shared == content->files.size()) return true;
  const TPackFile& a = content->files[shared];
  const TPackFile& b = content->files[shared + 1];
  Refuse("  same hash " + HexKey(a.hash) + ": " + ConsoleName(a.name) + " and " +
         ConsoleName(b.name));
  return false;
}

// Opens and reads the base. False, the refusal printed, when it cannot
// serve.
bool OpenBase(const TPackRequest& request, bool vt7a, TBaseArchive* base) {
  uint32_t bad_hash = 0;
  std::string name = ConsoleName(request.base);
  switch (ReadBase(request.base, vt7a, base, &bad_hash)) {
    case TBaseStatus::kRead:
      return true;
    case TBaseStatus::kCannotOpen:
      Refuse("  cannot read " + name + ": " + platform::LastErrorText());
      break;
    case TBaseStatus::kNotArchive:
      Refuse("  not a valid VT7A or VSA file: " + name);
      break;
    case TBaseStatus::kOtherFormat:
      Refuse(std::string("  not a ") + (vt7a ? "VT7A" : "VSA") + " archive: " + name);
      break;
    case TBaseStatus::kBadDirectory:
      Refuse("  error reading structures: " + name);
      break;
    case TBaseStatus::kPastEnd:
      Refuse("  entry " + HexKey(bad_hash) + " runs past the end of " + name);
      break;
  }
  return false;
}

// True when the archive's name lies inside |folder|, once links are
// resolved, so that the pack would read what it writes.
bool ArchiveInsideFolder(const std::string& archive, const std::string& folder) {
  std::string real_folder = platform::RealPath(folder);
  std::string_view directory = DirectoryPart(archive);
  std::string real_directory = platform::RealPath(directory.empty() ? "." : std::string(directory));
  if (real_folder.empty() || real_directory.empty()) return false;
  std::string target = JoinPath(real_directory, archive.substr(directory.size()));
  if (target.size() <= real_folder.size() || !IsPathSeparator(target[real_folder.size()])) {
    return false;
  }
  std::string_view prefix(target.data(), real_folder.size());
  return platform::kFileNamesIgnoreCase ? AsciiLower(prefix) == AsciiLower(real_folder)
                                        : prefix == real_folder;
}

// Reads, compares and packs the entries on the workers and writes them in
// order; then the directory. False when the pack failed (its line printed).
bool WriteEntries(TPackWrite* pack, const std::vector<TPlanItem>& items) {
  const TPackRequest& request = *pack->request;
  bool deflate = pack->layout.vt7a && !request.store_only;
  TEntrySource source{request.folder, pack->files, pack->base, deflate, request.whole_data_limit};
  std::atomic<bool> stopped{false};
  std::vector<uint64_t> costs;
  for (const TPlanItem& item : items) costs.push_back(LoadCost(source, item));
  TPipelineWindow window{kWindowEntriesPerWorker * (request.workers + 1), kWindowBytes};
  RunOrdered<TPackedEntry>(
      items.size(), request.workers, window, [&costs](size_t i) { return costs[i]; },
      [&](size_t i) {
        // After a failure the files left are not read.
        if (stopped.load(std::memory_order_relaxed)) return TPackedEntry();
        return LoadPackEntry(source, items[i]);
      },
      [&](size_t i, TPackedEntry&& loaded) {
        // A stopped run writes no further entry, and no archive: the new
        // file is removed, the old archive left as it was.
        if (Interrupted()) {
          pack->failed = true;
          stopped.store(true, std::memory_order_relaxed);
          return false;
        }
        OutputEntry(pack, items[i], &loaded);
        if (pack->failed) stopped.store(true, std::memory_order_relaxed);
        return true;
      });
  if (!pack->failed && !pack->body_copied) CopyBody(pack);
  if (pack->failed) return false;
  if (!pack->sink->Flush()) {
    FailWrite(pack);
    return false;
  }
  return true;
}

// The least the new archive can take: its directory, the base's data and,
// when nothing is deflated, every added file as it is. A pack that needs
// more than the format holds is refused before anything is read.
uint64_t LeastArchiveSize(const std::vector<TPlanItem>& items, const std::vector<TPackFile>& files,
                          const TBaseArchive* base, bool vt7a, bool deflate) {
  uint64_t size = DirectoryEnd(vt7a, items.size());
  if (base) size += base->size - base->directory_end;
  if (deflate) return size;
  for (const TPlanItem& item : items) {
    if (item.file >= 0 && !item.in_base) size += files[item.file].size;
  }
  return size;
}

}  // namespace

bool NamesVSA(const std::string& archive) { return EndsWith(AsciiLower(archive), ".vsa"); }

void PackArchive(const TPackRequest& request) {
  WriteLine(ConsoleName(request.archive));
  if (!platform::IsDirectory(request.folder)) {
    Refuse("  not a folder: " + ConsoleName(request.folder));
    return;
  }
  if (ArchiveInsideFolder(request.archive, request.folder)) {
    Refuse("  archive inside the folder: " + ConsoleName(request.archive));
    return;
  }
  TFolderContent content;
  if (!ReadFolder(request.folder, &content)) return;
  bool vt7a = !NamesVSA(request.archive);
  std::unique_ptr<TBaseArchive> base;
  if (!request.base.empty()) {
    base = std::make_unique<TBaseArchive>();
    if (!OpenBase(request, vt7a, base.get())) return;
  }
  std::vector<TPlanItem> items = PlanEntries(content.files, base ? &base->entries : nullptr);
  bool deflate = vt7a && !request.store_only;
  if (LeastArchiveSize(items, content.files, base.get(), vt7a, deflate) > kLargestArchive) {
    Refuse(kTooLargeLine);
    return;
  }
  TArchiveWriter writer;
  std::string reason;
  if (!writer.Create(request.archive, &reason)) {
    Refuse("  cannot create " + ConsoleName(request.archive + ".part") + ": " + reason);
    return;
  }
  uint64_t directory_end = DirectoryEnd(vt7a, items.size());
  TArchiveSink sink(writer.file(), directory_end);
  TPackWrite pack{&request, &content.files, base.get(), {}, &sink};
  pack.layout.vt7a = vt7a;
  if (base) {
    pack.layout.words[0] = base->words[0];
    pack.layout.words[1] = base->words[1];
    pack.shift = directory_end - base->directory_end;
  }
  if (!writer.file()->Seek(directory_end)) {
    Refuse("  write error: " + platform::LastErrorText());
    return;
  }
  if (!WriteEntries(&pack, items)) return;
  std::vector<uint8_t> directory = EncodeDirectory(pack.layout);
  if (!writer.file()->Seek(0) || !writer.file()->Write(directory.data(), directory.size())) {
    Refuse("  write error: " + platform::LastErrorText());
    return;
  }
  // The base may be the archive itself, which Windows renames over only
  // once no handle holds it.
  if (base) base->file.Close();
  if (!writer.Commit(&reason)) {
    Refuse("  cannot replace " + ConsoleName(request.archive) + ": " + reason);
  }
}

}  // namespace packrift
