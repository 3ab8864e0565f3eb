// extract_archive.cc: the extraction of one archive, its entries loaded
// ahead on workers and written in order.
#include "extractor/extract_archive.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/buffer.h"
#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/file_pieces.h"
#include "common/files.h"
#include "common/inflate.h"
#include "common/inflate_stream.h"
#include "common/interrupt.h"
#include "common/ordered_pipeline.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/run_tally.h"
#include "common/text.h"
#include "extractor/candidate_list.h"
#include "extractor/output_name.h"
#include "extractor/output_plan.h"
#include "extractor/script_harvest.h"
#include "extractor/write_behind.h"
#include "extractor/xml_harvest.h"

namespace packrift {

namespace {

// The workers take the entries in batches of neighbours, so that a thread
// is woken, and the calling thread handed work, once per batch rather than
// once per entry: at most this many entries, or the first entry that brings
// the bytes it holds past kBatchBytes.
constexpr size_t kBatchEntries = 256;
constexpr uint64_t kBatchBytes = 512 << 10;

// How far the workers read and inflate ahead of the entry being written:
// a few batches per worker, and at most this many bytes of stored and
// inflated data held together. Entries larger than the run's WholeDataLimit
// are not held but streamed, so they count as their pieces.
constexpr size_t kWindowBatchesPerWorker = 3;
constexpr uint64_t kWindowBytes = 48 << 20;

// Entries whose stored bytes lie this close together are read with one
// read, up to kReadSpanBytes at a time.
constexpr uint64_t kReadGapBytes = 16 << 10;
constexpr uint64_t kReadSpanBytes = 1 << 20;

// How far the writes may lag behind the entry being made: files, and bytes
// not written yet.
constexpr int kWriteBehindFiles = 64;
constexpr uint64_t kWriteBehindBytes = 16 << 20;

// What the load stage of one entry hands to its output stage.
struct TLoadedEntry {
  enum class Status {
    kUnread,         // Not read (listing); the output stage does all.
    kUnsafeName,     // Nothing read.
    kNameTooLong,    // Longer than any path the platform takes; nothing read.
    kReadError,      // Nothing written.
    kReady,          // |data| (or, streamed, the archive's bytes) is the file.
    kInflateFailed,  // The packed bytes are written instead.
  };
  Status status = Status::kReady;
  // The output name: a view of the name list, which outlives the run, or
  // the fallback name, held here. A view, so that the window holds no copy
  // of a name, however long the name list's lines are.
  std::string_view listed_name;
  std::string fallback_name;
  std::string_view name() const { return fallback_name.empty() ? listed_name : fallback_name; }
  // Too large to hold: the entry was read (and inflated) only to learn its
  // status, and is read again, in pieces, when written.
  bool streamed = false;
  TBuffer data;
  // Whether a worker made, wrote and closed the file already (a lone
  // entry), and how that went: then |data| is gone, and the output stage
  // only says so.
  enum class Made { kNot, kWritten, kWriteFailed };
  Made made = Made::kNot;
  uint64_t made_size = 0;
  std::string failure_reason;
  // Harvested by the worker from the bytes it wrote.
  bool harvested = false;
  CandidateList candidates;
};

// The entries of one batch, in directory order. A batch that goes before
// all its entries were output (a run that stopped) removes the files that
// the workers made for the others, so that every file on disk belongs to
// an entry whose lines were printed.
class TLoadedBatch {
 public:
  explicit TLoadedBatch(ConfinedFolder* folder) : folder_(folder) {}
  ~TLoadedBatch() {
    for (size_t i = said_; i < entries.size(); ++i) {
      if (entries[i].made != TLoadedEntry::Made::kNot) folder_->RemoveNew(entries[i].name());
    }
  }
  TLoadedBatch(TLoadedBatch&&) noexcept = default;
  TLoadedBatch& operator=(TLoadedBatch&&) = delete;

  // Entry |i| was output: its file stays.
  void Said(size_t i) { said_ = i + 1; }

  std::vector<TLoadedEntry> entries;  // Emptied by a move.

 private:
  ConfinedFolder* folder_;
  size_t said_ = 0;
};

// A run of neighbouring entries [begin, end) of the directory.
struct TBatch {
  size_t begin;
  size_t end;
  uint64_t cost;  // The bytes its entries hold while in the window.
};

uint64_t StoredLength(const TDirEntry& entry) {
  return entry.PackedSize != 0 ? entry.PackedSize : entry.Size;
}

// The stored and the inflated bytes of an entry held whole.
uint64_t WholeBytes(const TDirEntry& entry) {
  return StoredLength(entry) + (entry.PackedSize != 0 ? entry.Size : 0);
}

bool TooLargeToHold(const TDirEntry& entry, const TExtractionSettings& run) {
  return WholeBytes(entry) > run.WholeDataLimit;
}

// The bytes an entry holds while it is in the window.
uint64_t HeldBytes(const TDirEntry& entry, const TExtractionSettings& run) {
  return TooLargeToHold(entry, run) ? 2 * kStreamPieceSize : WholeBytes(entry);
}

// What the loaders may make: the files of the lone entries (those that meet
// no other output of the run), each a new file at a free name, and their
// harvests. Any thread may use it; it reaches nothing but the folder's
// creation of new files and the plan, which stays as it is.
class TLoneOutputs {
 public:
  TLoneOutputs(ConfinedFolder* folder, const TOutputPlan* plan) : folder_(folder), plan_(plan) {}

  bool Lone(size_t entry) const { return plan_ != nullptr && plan_->lone[entry]; }
  bool LoneHarvest(size_t entry) const { return plan_ != nullptr && plan_->lone_harvest[entry]; }
  ConfinedFolder::Outcome CreateNew(platform::File* file, std::string_view name) const {
    return folder_->CreateNew(file, name);
  }
  // For the removal of what CreateNew made (TLoadedBatch).
  ConfinedFolder* folder() const { return folder_; }

 private:
  ConfinedFolder* folder_;
  const TOutputPlan* plan_;  // Null: no entry is lone.
};

// What the loaders read: the archive and the run's settings, constant while
// the archive is extracted, and the files they may make. A loader gets
// nothing else.
struct TEntrySource {
  platform::File* file;  // Read at offsets only, which any thread may do.
  uint64_t file_size;
  const std::string& archive_name;
  const TExtractionSettings& settings;
  const TDirEntries& entries;
  TLoneOutputs lone;
};

// What the calling thread alone touches while it outputs the entries.
struct TEntryOutput {
  ConfinedFolder* directories;
  NamesOutput* names;            // Null unless names are generated.
  GraphicsLocations* locations;  // Null unless names are generated.
  // What the entries must not be written over: the run's own files and the
  // archive itself.
  std::vector<platform::FileIdentity> keep;
  // Where the lines go and the files made anew are written.
  WriteBehind* behind;
};

// Whether the stored bytes of |entry| lie inside the file. Checked before
// anything is allocated or read, so a damaged entry costs nothing.
bool StoredRangeFits(const TEntrySource& archive, const TDirEntry& entry) {
  return entry.Offset <= archive.file_size &&
         StoredLength(entry) <= archive.file_size - entry.Offset;
}

// Reads the stored bytes of |entry| into |stored|.
bool ReadStored(const TEntrySource& archive, const TDirEntry& entry, TBuffer* stored) {
  uint64_t length = StoredLength(entry);
  if (!stored->ResizeDiscarding(static_cast<size_t>(length))) return false;
  return length == 0 || archive.file->ReadAt(entry.Offset, stored->data(), stored->size());
}

// Streams the entry's bytes, inflated when |inflate| is set, into |sink|.
TStreamStatus StreamEntry(const TEntrySource& archive, const TDirEntry& entry, bool inflate,
                          TByteSink* sink) {
  TFileRangeSource source(archive.file, entry.Offset);
  if (inflate) return InflateStreamed(&source, entry.PackedSize, sink, entry.Size);
  return CopyStreamed(&source, StoredLength(entry), sink);
}

// The load stage of an entry too large to hold: one pass that keeps nothing.
void CheckStreamed(const TEntrySource& archive, const TDirEntry& entry, TLoadedEntry* loaded) {
  loaded->streamed = true;
  TDiscardingSink nothing;
  TStreamStatus status = StreamEntry(archive, entry, entry.PackedSize != 0, &nothing);
  if (status == TStreamStatus::kReadFailed) {
    loaded->status = TLoadedEntry::Status::kReadError;
  } else if (status == TStreamStatus::kBadStream) {
    loaded->status = TLoadedEntry::Status::kInflateFailed;
  } else {
    loaded->status = TLoadedEntry::Status::kReady;
  }
}

// Names |entry| in |loaded|: from the name list, else the fallback name.
// (Under /skipunknown the entries without a name never reach the load.)
void NameEntry(const TEntrySource& archive, const TDirEntry& entry, TLoadedEntry* loaded) {
  loaded->listed_name = LookupName(archive.settings.Names, entry.Hash);
  if (loaded->listed_name.empty()) {
    loaded->fallback_name = FallbackName(archive.archive_name, entry.Hash);
  }
}

// The first part of the load stage: names the entry and judges what can
// be judged before its bytes are read (streamed entries are checked
// whole). kReady with |streamed| unset: its stored bytes are to be read.
TLoadedEntry PrepareEntry(const TEntrySource& archive, const TDirEntry& entry) {
  TLoadedEntry loaded;
  NameEntry(archive, entry, &loaded);
  TEntryAction action = archive.settings.Action;
  if (action == TEntryAction::kList) {
    loaded.status = TLoadedEntry::Status::kUnread;
    return loaded;
  }
  if (action == TEntryAction::kExtract && loaded.name().size() > platform::kMaxPathLength) {
    loaded.status = TLoadedEntry::Status::kNameTooLong;
    return loaded;
  }
  if (!IsSafeOutputName(loaded.name())) {
    loaded.status = TLoadedEntry::Status::kUnsafeName;
    return loaded;
  }
  if (!StoredRangeFits(archive, entry)) {
    loaded.status = TLoadedEntry::Status::kReadError;
    return loaded;
  }
  if (TooLargeToHold(entry, archive.settings)) CheckStreamed(archive, entry, &loaded);
  return loaded;
}

bool ToBeRead(const TLoadedEntry& loaded) {
  return loaded.status == TLoadedEntry::Status::kReady && !loaded.streamed;
}

// Gives |loaded| the bytes of |entry| from |stored|, its stored bytes:
// inflated when it is packed, else copied, or, when it is packed and does
// not inflate, the stored bytes with the status that says so.
void TakeStored(const TDirEntry& entry, const uint8_t* stored, TLoadedEntry* loaded) {
  size_t length = static_cast<size_t>(StoredLength(entry));
  if (entry.PackedSize != 0 &&
      InflateToSize(stored, 0, length, &loaded->data, 0, static_cast<size_t>(entry.Size))) {
    return;
  }
  if (entry.PackedSize != 0) loaded->status = TLoadedEntry::Status::kInflateFailed;
  if (!loaded->data.ResizeDiscarding(length)) {
    loaded->status = TLoadedEntry::Status::kReadError;
    return;
  }
  if (length > 0) std::copy(stored, stored + length, loaded->data.data());
}

// Reads and inflates one entry on its own, its bytes read straight into
// its buffer.
void LoadAlone(const TEntrySource& archive, const TDirEntry& entry, TLoadedEntry* loaded) {
  if (!ReadStored(archive, entry, &loaded->data)) {
    loaded->status = TLoadedEntry::Status::kReadError;
    return;
  }
  if (entry.PackedSize != 0 && !InflateInPlace(&loaded->data, entry.Size)) {
    loaded->status = TLoadedEntry::Status::kInflateFailed;
  }
}

// Reads the entries |order| (indices into |loaded|, batch entry |k| being
// directory entry |first| + k), sorted by where their bytes lie, with one
// read for each run of them that lies close together, and inflates them.
// A run that cannot be read at once is read entry by entry, so that each
// entry's own read decides its status.
void LoadTogether(const TEntrySource& archive, size_t first, std::vector<size_t> order,
                  std::vector<TLoadedEntry>* loaded) {
  auto entry_of = [&](size_t k) -> const TDirEntry& { return archive.entries[first + k]; };
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return entry_of(a).Offset < entry_of(b).Offset; });
  TBuffer span;
  for (size_t at = 0; at < order.size();) {
    uint64_t start = entry_of(order[at]).Offset;
    uint64_t end = start + StoredLength(entry_of(order[at]));
    size_t last = at + 1;
    while (last < order.size()) {
      const TDirEntry& next = entry_of(order[last]);
      uint64_t next_end = std::max(end, next.Offset + StoredLength(next));
      if (next.Offset > end + kReadGapBytes || next_end - start > kReadSpanBytes) break;
      end = next_end;
      ++last;
    }
    bool together = last - at > 1 && span.ResizeDiscarding(static_cast<size_t>(end - start)) &&
                    archive.file->ReadAt(start, span.data(), span.size());
    for (size_t i = at; i < last; ++i) {
      const TDirEntry& entry = entry_of(order[i]);
      TLoadedEntry* target = &(*loaded)[order[i]];
      if (together) {
        TakeStored(entry, span.data() + (entry.Offset - start), target);
      } else {
        LoadAlone(archive, entry, target);
      }
    }
    at = last;
  }
}

// Makes, writes and closes the file of a lone entry on the worker, and
// harvests it there when its plan says it may; an entry whose name is not
// free is left to the output stage, which makes it in order.
void MakeLone(const TEntrySource& archive, size_t index, TLoadedEntry* loaded) {
  platform::File out;
  if (archive.lone.CreateNew(&out, loaded->name()) != ConfinedFolder::Outcome::kCreated) return;
  bool written = WriteAndClose(&out, loaded->data, &loaded->failure_reason);
  loaded->made = written ? TLoadedEntry::Made::kWritten : TLoadedEntry::Made::kWriteFailed;
  loaded->made_size = loaded->data.size();
  if (loaded->made == TLoadedEntry::Made::kWritten && archive.lone.LoneHarvest(index)) {
    // Its location file is written by no entry: what the worker reads of it
    // is what the calling thread would read.
    const std::string& root = archive.settings.OutputRoot;
    GraphicsLocations locations(std::string(), root);
    std::string name(loaded->name());
    const uint8_t* bytes = loaded->data.data();
    size_t size = loaded->data.size();
    loaded->candidates = EndsWith(name, ".xml")
                             ? HarvestXmlBytes(name, bytes, size, root, &locations)
                             : HarvestScriptBytes(name, bytes, size, root, &locations);
    loaded->harvested = true;
  }
  loaded->data = TBuffer();
}

// The load stage of a batch: names its entries, reads and inflates them,
// and makes the files of the lone ones. Runs on any thread and prints
// nothing; reads only the archive.
TLoadedBatch LoadBatch(const TEntrySource& archive, const TBatch& batch) {
  TLoadedBatch loaded(archive.lone.folder());
  loaded.entries.reserve(batch.end - batch.begin);
  std::vector<size_t> to_read;
  for (size_t i = batch.begin; i < batch.end; ++i) {
    loaded.entries.push_back(PrepareEntry(archive, archive.entries[i]));
    if (ToBeRead(loaded.entries.back())) to_read.push_back(i - batch.begin);
  }
  LoadTogether(archive, batch.begin, std::move(to_read), &loaded.entries);
  if (archive.settings.Action != TEntryAction::kExtract) return loaded;
  for (size_t i = batch.begin; i < batch.end; ++i) {
    TLoadedEntry* entry = &loaded.entries[i - batch.begin];
    bool has_bytes = entry->status == TLoadedEntry::Status::kReady ||
                     entry->status == TLoadedEntry::Status::kInflateFailed;
    if (has_bytes && !entry->streamed && archive.lone.Lone(i)) MakeLone(archive, i, entry);
  }
  return loaded;
}

// Writes the file's bytes into |out|: the held data, or the entry streamed
// from the archive again (inflated unless that failed the first time), in
// which case the archive may fail to be read, or read otherwise, midway.
TStreamStatus WriteData(const TEntrySource& archive, const TDirEntry& entry,
                        const TLoadedEntry& loaded, platform::File* out) {
  if (loaded.streamed) {
    TFileSink sink(out);
    bool inflate = entry.PackedSize != 0 && loaded.status == TLoadedEntry::Status::kReady;
    return StreamEntry(archive, entry, inflate, &sink);
  }
  bool written = loaded.data.size() == 0 || out->Write(loaded.data.data(), loaded.data.size());
  return written ? TStreamStatus::kDone : TStreamStatus::kWriteFailed;
}

// The bytes that a streamed entry's file gets: the inflated size, or the
// stored bytes when the entry does not inflate.
uint64_t StreamedSize(const TDirEntry& entry, const TLoadedEntry& loaded) {
  return loaded.status == TLoadedEntry::Status::kReady ? entry.Size : StoredLength(entry);
}

// Why the output file |path| could not be made, asked right after the
// attempt: the system's reason, unless the path leads to one of the files
// the run must not write over.
std::string OpenFailureReason(const std::string& path,
                              const std::vector<platform::FileIdentity>& keep) {
  std::string reason = platform::LastErrorText();
  platform::FileIdentity identity;
  // The run's own refusal, which leaves no system error behind.
  if (platform::PathIdentity(path, &identity) &&
      std::find(keep.begin(), keep.end(), identity) != keep.end()) {
    return "is the archive being read, a name file or the names output file";
  }
  return reason;
}

// Creates the file of the entry named |name|. A name that nothing stands at
// is made at once; any other waits until every write handed over is done,
// as it may be one of their files.
ConfinedFolder::Outcome CreateOutput(const TEntrySource& archive, TEntryOutput* output,
                                     std::string_view name, platform::File* out) {
  ConfinedFolder* folder = output->directories;
  ConfinedFolder::Outcome made = folder->CreateNew(out, name);
  if (made != ConfinedFolder::Outcome::kFailed) return made;
  output->behind->Drain();
  platform::ClearLastError();
  return folder->Create(out, name, archive.settings.KeepExisting, output->keep);
}

// Writes the entry's bytes into |out|, just made at |path|; prints
// "    write error" when they do not all arrive (or "    read error" when the
// archive fails a streamed entry midway). Held data are written behind.
void WriteOutput(const TEntrySource& archive, TEntryOutput* output, const TDirEntry& entry,
                 TLoadedEntry* loaded, std::unique_ptr<platform::File> out,
                 const std::string& path) {
  WriteBehind* behind = output->behind;
  if (!loaded->streamed) {
    behind->Write(std::move(out), std::move(loaded->data), path);
    return;
  }
  platform::ClearLastError();
  TStreamStatus written = WriteData(archive, entry, *loaded, out.get());
  std::string reason = written == TStreamStatus::kDone ? std::string() : platform::LastErrorText();
  // A close that fails can lose what the write handed over.
  bool closed = out->Close();
  if (!closed && written == TStreamStatus::kDone) reason = platform::LastErrorText();
  // An archive that could be read for the check and no longer can be (cut
  // short or gone meanwhile) leaves the file short through no fault of the
  // output.
  if (written == TStreamStatus::kReadFailed) {
    behind->Line("    read error", /*failure=*/true);
  } else if (written != TStreamStatus::kDone || !closed) {
    behind->Line("    write error", /*failure=*/true);
    SayFailureReason(kNotWrittenCause, path, reason);
  } else {
    TallyWritten(StreamedSize(entry, *loaded));
  }
}

// Harvests the file just written as |name| below the run's output root,
// reading it back.
void Harvest(const std::string& name, const std::string& root, TEntryOutput* output) {
  if (output->names == nullptr || !IsHarvestedName(name)) return;
  CandidateList candidates;
  std::string warning;
  if (EndsWith(name, ".xml")) {
    candidates = HarvestXmlNames(name, root, output->locations);
  } else {
    candidates = HarvestScriptNames(name, root, output->locations, &warning);
  }
  if (!warning.empty()) output->behind->WarningLine(std::move(warning));
  output->names->WriteList(std::move(candidates));
}

// The output stage of an entry whose file a worker made: what the making
// of it in order would have said, and its harvest.
void OutputMade(const TEntrySource& archive, TEntryOutput* output, TLoadedEntry* loaded) {
  const TExtractionSettings& settings = archive.settings;
  if (loaded->status == TLoadedEntry::Status::kInflateFailed) {
    output->behind->Line("    decompression error", /*failure=*/true);
  }
  std::string path = JoinPath(settings.OutputRoot, loaded->name());
  if (output->locations != nullptr) output->locations->Forget(path);
  output->behind->Done(loaded->made == TLoadedEntry::Made::kWritten, loaded->made_size, path,
                       std::move(loaded->failure_reason));
  if (!loaded->harvested) {
    Harvest(std::string(loaded->name()), settings.OutputRoot, output);
  } else if (output->names != nullptr) {
    output->names->WriteList(std::move(loaded->candidates));
  }
}

// |name| as it is printed: cut after kPrintedNameBytes bytes (at the start
// of a UTF-8 character) and followed by "..." when it is longer, so that a
// name of any length prints a line of a few KiB.
constexpr size_t kPrintedNameBytes = 4096;

std::string PrintedName(std::string_view name) {
  if (name.size() <= kPrintedNameBytes) return ConsoleName(name);
  size_t cut = kPrintedNameBytes;
  for (int back = 0; back < 3 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80; ++back) --cut;
  return ConsoleName(name.substr(0, cut)) + "...";
}

// The line of |entry| in a list: two spaces, the hash key, the unpacked
// size, the stored size ("-" for data stored as it is) and the name, last so
// that a name with spaces stays whole.
std::string ListLine(const TDirEntry& entry, std::string_view name) {
  std::string stored = entry.PackedSize != 0 ? std::to_string(entry.PackedSize) : "-";
  return "  " + HexKey(entry.Hash) + " " + std::to_string(entry.Size) + " " + stored + " " +
         PrintedName(name);
}

// The output stage, on the calling thread in directory order: the lines,
// the file and the harvest.
void OutputEntry(const TEntrySource& archive, TEntryOutput* output, const TDirEntry& entry,
                 TLoadedEntry* loaded) {
  using Status = TLoadedEntry::Status;
  const TExtractionSettings& settings = archive.settings;
  WriteBehind* behind = output->behind;
  if (loaded->status == Status::kUnread) {
    behind->Line(ListLine(entry, loaded->name()));
    return;
  }
  behind->Line("  " + HexKey(entry.Hash) + " " + PrintedName(loaded->name()));
  if (loaded->made != TLoadedEntry::Made::kNot) {
    OutputMade(archive, output, loaded);
    return;
  }
  // No file can have such a name: refused before anything is asked of it.
  if (loaded->status == Status::kNameTooLong) {
    behind->Line("    error opening output file", /*failure=*/true);
    return;
  }
  if (loaded->status == Status::kUnsafeName) {
    behind->Line(kUnsafeOutputNameLine, /*failure=*/true);
    return;
  }
  // Where the name leads and what stands there depend on the entries
  // before, so they are asked here, in order, as the file is created; only
  // an entry with bytes to write gets a file, the others are looked at.
  using Outcome = ConfinedFolder::Outcome;
  bool extract = settings.Action == TEntryAction::kExtract;
  auto out = std::make_unique<platform::File>();
  Outcome outcome =
      extract && loaded->status != Status::kReadError
          ? CreateOutput(archive, output, loaded->name(), out.get())
          : output->directories->Look(loaded->name(), extract && settings.KeepExisting);
  if (outcome == Outcome::kOutside) {
    behind->Line(kUnsafeOutputNameLine, /*failure=*/true);
    return;
  }
  // What the load read ahead for a kept name is dropped.
  if (outcome == Outcome::kKept) {
    behind->Line("    file exists, kept");
    return;
  }
  if (loaded->status == Status::kReadError) {
    behind->Line("    read error", /*failure=*/true);
    return;
  }
  if (loaded->status == Status::kInflateFailed) {
    behind->Line("    decompression error", /*failure=*/true);
  }
  if (!extract) return;
  std::string path = JoinPath(settings.OutputRoot, loaded->name());
  if (outcome != Outcome::kCreated) {
    // Asked before anything else runs, so that the reason is the creation's.
    std::string reason = OpenFailureReason(path, output->keep);
    behind->Line("    error opening output file", /*failure=*/true);
    SayFailureReason(kNotWrittenCause, path, reason);
    return;
  }
  // A location file that this entry replaces must be read again.
  if (output->locations != nullptr) output->locations->Forget(path);
  WriteOutput(archive, output, entry, loaded, std::move(out), path);
  // A harvest has no writers, as it reads back what was written.
  Harvest(std::string(loaded->name()), settings.OutputRoot, output);
}

// The directory cut into batches of neighbouring entries.
std::vector<TBatch> Batches(const TDirEntries& entries, const TExtractionSettings& run) {
  std::vector<TBatch> batches;
  for (size_t i = 0; i < entries.size();) {
    TBatch batch{i, i, 0};
    while (batch.end < entries.size() && batch.end - batch.begin < kBatchEntries &&
           (batch.end == batch.begin || batch.cost < kBatchBytes)) {
      batch.cost += HeldBytes(entries[batch.end], run);
      ++batch.end;
    }
    batches.push_back(batch);
    i = batch.end;
  }
  return batches;
}

// Plans which entries' files the workers may make; false when none may: a
// link stands on the way of one of them (a link can lead two names to one
// file, which no comparison of names tells).
bool PlanLoneOutputs(const TDirEntries& entries, const std::string& archive_name,
                     const TExtractionRun& run, TOutputPlan* plan) {
  std::vector<std::string> fallback_names;
  std::vector<std::string_view> names(entries.size());
  std::vector<size_t> unnamed;
  for (size_t i = 0; i < entries.size(); ++i) {
    names[i] = LookupName(run.Names, entries[i].Hash);
    if (names[i].empty()) unnamed.push_back(i);
  }
  // Held apart, so that the views into them stay put.
  fallback_names.reserve(unnamed.size());
  for (size_t i : unnamed) {
    fallback_names.push_back(FallbackName(archive_name, entries[i].Hash));
    names[i] = fallback_names.back();
  }
  GraphicsLocations* locations = run.Locations;
  *plan = PlanOutputs(
      names, run.Output != nullptr,
      [locations](const std::string& name) {
        return locations != nullptr && locations->Rereads(name);
      },
      platform::kFileNamesIgnoreCase);
  return !run.Directories->LinkAmong(plan->directories);
}

}  // namespace

void ExtractArchive(platform::File* file, const std::string& archive_name,
                    const TArchiveHeader& header, const TExtractionRun& run) {
  if (header.EntryCount == 0) {
    WriteLine("  archive is empty");
    return;
  }
  TDirEntries entries;
  uint64_t file_size = 0;
  if (!ReadDirectory(file, header, &entries) || !file->Size(&file_size)) {
    WriteFailureLine("  error reading structures");
    return;
  }
  // Under /skipunknown an entry that the name list lacks prints nothing and
  // reads nothing: it is dropped here, not handed between threads.
  if (run.SkipUnknown) {
    std::erase_if(entries, [&run](const TDirEntry& entry) {
      return LookupName(run.Names, entry.Hash).empty();
    });
  }
  if (run.Only != nullptr) {
    std::erase_if(entries, [&archive_name, &run](const TDirEntry& entry) {
      std::string_view listed = LookupName(run.Names, entry.Hash);
      return !run.Only->Passes(listed.empty() ? FallbackName(archive_name, entry.Hash)
                                              : std::string(listed));
    });
  }
  TallyGroup(archive_name, entries.size());
  // Files are made on the workers only where there are workers to make
  // them, and only in an extraction.
  TOutputPlan plan;
  bool lone = run.Action == TEntryAction::kExtract && run.Threads.loaders > 0;
  if (lone) lone = PlanLoneOutputs(entries, archive_name, run, &plan);
  TEntrySource source{file, file_size, archive_name,
                      run,  entries,   TLoneOutputs(run.Directories, lone ? &plan : nullptr)};
  WriteBehind behind(run.Threads.writers, kWriteBehindFiles, kWriteBehindBytes);
  TEntryOutput output{run.Directories, run.Output, run.Locations, run.OwnFiles, &behind};
  platform::FileStatus status;
  if (file->Status(&status)) output.keep.push_back(status.identity);
  std::vector<TBatch> batches = Batches(entries, run);
  unsigned loaders = run.Threads.loaders;
  TPipelineWindow window{kWindowBatchesPerWorker * (loaders + 1), kWindowBytes};
  RunOrdered<TLoadedBatch>(
      batches.size(), loaders, window, [&batches](size_t b) { return batches[b].cost; },
      [&source, &batches](size_t b) { return LoadBatch(source, batches[b]); },
      [&](size_t b, TLoadedBatch&& loaded) {
        for (size_t i = batches[b].begin; i < batches[b].end; ++i) {
          // Stopped before the next entry: what the loaders read ahead is
          // dropped (the files they made are whole), and the writes in
          // flight end with the write-behind.
          if (Interrupted()) return false;
          OutputEntry(source, &output, entries[i], &loaded.entries[i - batches[b].begin]);
          loaded.Said(i - batches[b].begin);
          TallyItem();
          behind.EndEntry();
        }
        return true;
      });
}

TThreadShares ShareThreads(unsigned threads, TEntryAction action, bool harvest, bool names_behind) {
  TThreadShares shares;
  if (threads <= 1 || action == TEntryAction::kList) return shares;
  unsigned others = threads - 1;
  if (harvest) {
    shares.names_thread = names_behind && others >= 2;
    shares.loaders = others - (shares.names_thread ? 1 : 0);
    return shares;
  }
  // The loaders write the files of most entries themselves; the writers
  // serve those made in order.
  if (action == TEntryAction::kExtract && others >= 2) shares.writers = std::max(1u, others / 8);
  shares.loaders = others - shares.writers;
  return shares;
}

}  // namespace packrift
