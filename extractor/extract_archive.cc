// extract_archive.cc: the extraction of one archive, its entries loaded
// ahead on workers and written in order.
#include "extractor/extract_archive.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/buffer.h"
#include "common/console.h"
#include "common/file_pieces.h"
#include "common/files.h"
#include "common/inflate.h"
#include "common/inflate_stream.h"
#include "common/ordered_pipeline.h"
#include "common/path_text.h"
#include "common/platform.h"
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
// inflated data held together. Entries larger than WholeDataLimit() are not
// held but streamed, so they count as their pieces.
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
    kReadError,      // Nothing written.
    kReady,          // |data| (or, streamed, the archive's bytes) is the file.
    kInflateFailed,  // The packed bytes are written instead.
  };
  Status status = Status::kReady;
  std::string name;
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

bool TooLargeToHold(const TDirEntry& entry) { return WholeBytes(entry) > WholeDataLimit(); }

// The bytes an entry holds while it is in the window.
uint64_t HeldBytes(const TDirEntry& entry) {
  return TooLargeToHold(entry) ? 2 * kStreamPieceSize : WholeBytes(entry);
}

// The archive of the entries being extracted, shared by every stage.
struct TArchiveRead {
  platform::File* file;
  uint64_t file_size;
  const std::string& archive_name;
  const TExtractionRun& run;
  // What the entries must not be written over: the run's own files and the
  // archive itself.
  std::vector<platform::FileIdentity> keep;
  // Where new files are written and the lines wait for them; null when
  // everything is done in turn.
  WriteBehind* behind = nullptr;
};

// An entry's line, printed at once or held back behind the writes before.
void Say(const TArchiveRead& archive, std::string text) {
  if (archive.behind != nullptr) {
    archive.behind->Line(std::move(text));
  } else {
    WriteLine(text);
  }
}

void SayFailure(const TArchiveRead& archive, std::string text) {
  if (archive.behind != nullptr) {
    archive.behind->Line(std::move(text), /*failure=*/true);
  } else {
    WriteFailureLine(text);
  }
}

// Whether the stored bytes of |entry| lie inside the file. Checked before
// anything is allocated or read, so a damaged entry costs nothing.
bool StoredRangeFits(const TArchiveRead& archive, const TDirEntry& entry) {
  return entry.Offset <= archive.file_size &&
         StoredLength(entry) <= archive.file_size - entry.Offset;
}

// Reads the stored bytes of |entry| into |stored|.
bool ReadStored(const TArchiveRead& archive, const TDirEntry& entry, TBuffer* stored) {
  uint64_t length = StoredLength(entry);
  if (!stored->ResizeDiscarding(static_cast<size_t>(length))) return false;
  return length == 0 || archive.file->ReadAt(entry.Offset, stored->data(), stored->size());
}

// Streams the entry's bytes, inflated when |inflate| is set, into |sink|.
TStreamStatus StreamEntry(const TArchiveRead& archive, const TDirEntry& entry, bool inflate,
                          TByteSink* sink) {
  TFileRangeSource source(archive.file, entry.Offset);
  if (inflate) return InflateStreamed(&source, entry.PackedSize, sink, entry.Size);
  return CopyStreamed(&source, StoredLength(entry), sink);
}

// The load stage of an entry too large to hold: one pass that keeps nothing.
void CheckStreamed(const TArchiveRead& archive, const TDirEntry& entry, TLoadedEntry* loaded) {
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

// The output name of |entry|: from the name list, else the fallback name.
// (Under /skipunknown the entries without a name never reach the load.)
std::string NameEntry(const TArchiveRead& archive, const TDirEntry& entry) {
  std::string_view name = LookupName(archive.run.Names, entry.Hash);
  return name.empty() ? FallbackName(archive.archive_name, entry.Hash) : std::string(name);
}

// The load stage: names the entry, reads and inflates it. Runs on any
// thread and prints nothing; reads only the archive.
TLoadedEntry LoadEntry(const TArchiveRead& archive, const TDirEntry& entry) {
  TLoadedEntry loaded;
  loaded.name = NameEntry(archive, entry);
  if (archive.run.Action == TEntryAction::kList) {
    loaded.status = TLoadedEntry::Status::kUnread;
    return loaded;
  }
  if (!IsSafeOutputName(loaded.name)) {
    loaded.status = TLoadedEntry::Status::kUnsafeName;
    return loaded;
  }
  if (!StoredRangeFits(archive, entry)) {
    loaded.status = TLoadedEntry::Status::kReadError;
    return loaded;
  }
  if (TooLargeToHold(entry)) {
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
// from the archive again (inflated unless that failed the first time).
bool WriteData(const TArchiveRead& archive, const TDirEntry& entry, const TLoadedEntry& loaded,
               platform::File* out) {
  if (loaded.streamed) {
    TFileSink sink(out);
    bool inflate = entry.PackedSize != 0 && loaded.status == TLoadedEntry::Status::kReady;
    return StreamEntry(archive, entry, inflate, &sink) == TStreamStatus::kDone;
  }
  return loaded.data.size() == 0 || out->Write(loaded.data.data(), loaded.data.size());
}

// Creates the file of the entry named |name|. With writes behind, a name
// that nothing stands at is made at once; any other waits until every write
// handed over is done, as it may be one of their files.
ConfinedFolder::Outcome CreateOutput(const TArchiveRead& archive, const std::string& name,
                                     platform::File* out) {
  ConfinedFolder* folder = archive.run.Directories;
  if (archive.behind != nullptr) {
    ConfinedFolder::Outcome made = folder->CreateNew(out, name);
    if (made != ConfinedFolder::Outcome::kFailed) return made;
    archive.behind->Drain();
  }
  return folder->Create(out, name, archive.run.KeepExisting, archive.keep);
}

// Writes the entry's bytes into |out|, just made; prints "    write error"
// when they do not all arrive. With writes behind, held data are written
// there.
void WriteOutput(const TArchiveRead& archive, const TDirEntry& entry, TLoadedEntry* loaded,
                 std::unique_ptr<platform::File> out) {
  if (archive.behind != nullptr && !loaded->streamed) {
    archive.behind->Write(std::move(out), std::move(loaded->data));
    return;
  }
  bool written = WriteData(archive, entry, *loaded, out.get());
  // A close that fails can lose what the write handed over.
  if (!out->Close()) written = false;
  if (!written) SayFailure(archive, "    write error");
}

// Harvests the file just written as |name| below the run's output root.
void Harvest(const std::string& name, const TExtractionRun& run) {
  NamesOutput* output = run.Output;
  if (output == nullptr) return;
  CandidateList candidates;
  if (EndsWith(name, ".xml")) {
    candidates = HarvestXmlNames(name, run.OutputRoot, run.Locations);
  } else if (EndsWith(name, ".joey")) {
    candidates = HarvestScriptNames(name, run.OutputRoot, run.Locations);
  } else {
    return;
  }
  output->WriteList(std::move(candidates));
}

// The line of |entry| in a list: two spaces, the hash key, the unpacked
// size, the stored size ("-" for data stored as it is) and the name, last so
// that a name with spaces stays whole.
std::string ListLine(const TDirEntry& entry, const std::string& name) {
  std::string stored = entry.PackedSize != 0 ? std::to_string(entry.PackedSize) : "-";
  return "  " + HexKey(entry.Hash) + " " + std::to_string(entry.Size) + " " + stored + " " +
         ConsoleName(name);
}

// The output stage, on the calling thread in directory order: the lines,
// the file and the harvest.
void OutputEntry(const TArchiveRead& archive, const TDirEntry& entry, TLoadedEntry* loaded) {
  using Status = TLoadedEntry::Status;
  const TExtractionRun& run = archive.run;
  if (loaded->status == Status::kUnread) {
    Say(archive, ListLine(entry, loaded->name));
    return;
  }
  Say(archive, "  " + HexKey(entry.Hash) + " " + ConsoleName(loaded->name));
  if (loaded->status == Status::kUnsafeName) {
    SayFailure(archive, kUnsafeOutputNameLine);
    return;
  }
  // Where the name leads and what stands there depend on the entries
  // before, so they are asked here, in order, as the file is created; only
  // an entry with bytes to write gets a file, the others are looked at.
  using Outcome = ConfinedFolder::Outcome;
  bool extract = run.Action == TEntryAction::kExtract;
  auto out = std::make_unique<platform::File>();
  Outcome outcome = extract && loaded->status != Status::kReadError
                        ? CreateOutput(archive, loaded->name, out.get())
                        : run.Directories->Look(loaded->name, extract && run.KeepExisting);
  if (outcome == Outcome::kOutside) {
    SayFailure(archive, kUnsafeOutputNameLine);
    return;
  }
  // What the load read ahead for a kept name is dropped.
  if (outcome == Outcome::kKept) {
    Say(archive, "    file exists, kept");
    return;
  }
  if (loaded->status == Status::kReadError) {
    SayFailure(archive, "    read error");
    return;
  }
  if (loaded->status == Status::kInflateFailed) SayFailure(archive, "    decompression error");
  if (!extract) return;
  if (outcome != Outcome::kCreated) {
    SayFailure(archive, "    error opening output file");
    return;
  }
  // A location file that this entry replaces must be read again.
  if (run.Locations != nullptr) run.Locations->Forget(JoinPath(run.OutputRoot, loaded->name));
  WriteOutput(archive, entry, loaded, std::move(out));
  // Harvesting runs without writes behind, as it reads back what was written.
  Harvest(loaded->name, run);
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
  TArchiveRead archive{file, file_size, archive_name, run, run.OwnFiles};
  platform::FileStatus status;
  if (file->Status(&status)) archive.keep.push_back(status.identity);
  // Under /skipunknown an entry that the name list lacks prints nothing and
  // reads nothing: it is dropped here, not handed between threads.
  if (run.SkipUnknown) {
    std::erase_if(entries, [&run](const TDirEntry& entry) {
      return LookupName(run.Names, entry.Hash).empty();
    });
  }
  // A list reads nothing beyond the directory, so it needs no workers. An
  // extraction that harvests nothing gives a quarter of them to writing
  // (harvesting reads back each file as it is written).
  unsigned workers = run.Action == TEntryAction::kList ? 0 : run.Workers;
  unsigned writers = 0;
  if (run.Action == TEntryAction::kExtract && run.Output == nullptr && workers >= 2) {
    writers = std::max(1u, workers / 4);
  }
  std::optional<WriteBehind> behind;
  if (writers > 0) {
    behind.emplace(writers, kWriteBehindFiles, kWriteBehindBytes);
    archive.behind = &*behind;
  }
  unsigned loaders = workers - writers;
  TPipelineWindow window{kWindowEntriesPerWorker * (loaders + 1), kWindowBytes};
  RunOrdered<TLoadedEntry>(
      entries.size(), loaders, window, [&entries](size_t i) { return HeldBytes(entries[i]); },
      [&](size_t i) { return LoadEntry(archive, entries[i]); },
      [&](size_t i, TLoadedEntry&& loaded) {
        OutputEntry(archive, entries[i], &loaded);
        if (behind) behind->EndEntry();
      });
}

}  // namespace packrift
