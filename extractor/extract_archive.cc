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
#include "extractor/script_harvest.h"
#include "extractor/write_behind.h"
#include "extractor/xml_harvest.h"

namespace packrift {

namespace {

// How far the workers read and inflate ahead of the entry being written:
// a few entries per worker, and at most this many bytes of stored and
// inflated data held together. Entries larger than the run's WholeDataLimit
// are not held but streamed, so they count as their pieces.
constexpr size_t kWindowEntriesPerWorker = 4;
constexpr uint64_t kWindowBytes = 48 << 20;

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

// What the loaders read: the archive and the run's settings, constant while
// the archive is extracted. A loader gets nothing else.
struct TEntrySource {
  platform::File* file;  // Read at offsets only, which any thread may do.
  uint64_t file_size;
  const std::string& archive_name;
  const TExtractionSettings& settings;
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

// The load stage: names the entry, reads and inflates it. Runs on any
// thread and prints nothing; reads only the archive.
TLoadedEntry LoadEntry(const TEntrySource& archive, const TDirEntry& entry) {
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
  if (TooLargeToHold(entry, archive.settings)) {
    CheckStreamed(archive, entry, &loaded);
    return loaded;
  }
  if (!ReadStored(archive, entry, &loaded.data)) {
    loaded.status = TLoadedEntry::Status::kReadError;
    return loaded;
  }
  loaded.status = TLoadedEntry::Status::kReady;
  if (entry.PackedSize != 0 && !InflateInPlace(&loaded.data, entry.Size)) {
    loaded.status = TLoadedEntry::Status::kInflateFailed;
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

// Harvests the file just written as |name| below the run's output root.
void Harvest(const std::string& name, const std::string& root, TEntryOutput* output) {
  if (output->names == nullptr) return;
  CandidateList candidates;
  std::string warning;
  if (EndsWith(name, ".xml")) {
    candidates = HarvestXmlNames(name, root, output->locations);
  } else if (EndsWith(name, ".joey")) {
    candidates = HarvestScriptNames(name, root, output->locations, &warning);
  } else {
    return;
  }
  if (!warning.empty()) output->behind->WarningLine(std::move(warning));
  output->names->WriteList(std::move(candidates));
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
  TEntrySource source{file, file_size, archive_name, run};
  WriteBehind behind(run.Threads.writers, kWriteBehindFiles, kWriteBehindBytes);
  TEntryOutput output{run.Directories, run.Output, run.Locations, run.OwnFiles, &behind};
  platform::FileStatus status;
  if (file->Status(&status)) output.keep.push_back(status.identity);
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
  unsigned loaders = run.Threads.loaders;
  TPipelineWindow window{kWindowEntriesPerWorker * (loaders + 1), kWindowBytes};
  RunOrdered<TLoadedEntry>(
      entries.size(), loaders, window,
      [&entries, &run](size_t i) { return HeldBytes(entries[i], run); },
      [&source, &entries](size_t i) { return LoadEntry(source, entries[i]); },
      [&](size_t i, TLoadedEntry&& loaded) {
        // Stopped before the next entry: what the loaders read ahead is
        // dropped, and the writes in flight end with the write-behind.
        if (Interrupted()) return false;
        OutputEntry(source, &output, entries[i], &loaded);
        TallyItem();
        behind.EndEntry();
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
  if (action == TEntryAction::kExtract && others >= 2) shares.writers = std::max(1u, others / 4);
  shares.loaders = others - shares.writers;
  return shares;
}

}  // namespace packrift
