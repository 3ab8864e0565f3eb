// extract_archive.cc: the extraction loop, one entry at a time.
#include "extractor/extract_archive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffer.h"
#include "common/console.h"
#include "common/files.h"
#include "common/inflate.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "extractor/candidate_list.h"
#include "extractor/output_name.h"
#include "extractor/script_harvest.h"
#include "extractor/xml_harvest.h"

namespace packrift {

namespace {

// How much more than an entry needs its read buffer may keep.
constexpr uint64_t kSpareCapacity = 1 << 20;

// The two buffers of one archive, reused from entry to entry.
struct EntryBuffers {
  TBuffer stored;
  TBuffer inflated;
};

// Reads the stored bytes of |entry| into |stored|. The range is checked
// against the file's size first, so a damaged entry allocates nothing.
bool ReadStored(platform::File* file, uint64_t file_size, const TDirEntry& entry, TBuffer* stored) {
  uint64_t length = entry.PackedSize != 0 ? entry.PackedSize : entry.Size;
  if (entry.Offset > file_size || length > file_size - entry.Offset) return false;
  // A buffer kept from a much larger entry is given back, so that an entry
  // costs its own stored and inflated bytes, not the largest ones seen.
  if (stored->capacity() > length + kSpareCapacity) stored->Release();
  if (!stored->ResizeDiscarding(static_cast<size_t>(length))) return false;
  return length == 0 || file->ReadAt(entry.Offset, stored->data(), stored->size());
}

// What one archive's entries must not be written over: the run's own files
// and the archive itself.
struct ArchiveRun {
  const TExtractionRun& run;
  std::vector<platform::FileIdentity> keep;
};

// Writes |data| as the file |path|; prints the entry's failure line. True
// when the file was created, whether or not the write went through.
bool WriteOutput(const std::string& path, const TBuffer& data, const ArchiveRun& archive) {
  platform::File out;
  if (!CreateForWriting(&out, path, archive.run.Directories, archive.keep)) {
    WriteFailureLine("    error opening output file");
    return false;
  }
  bool written = data.size() == 0 || out.Write(data.data(), data.size());
  // A close that fails can lose what the write handed over.
  if (!out.Close()) written = false;
  if (!written) WriteFailureLine("    write error");
  return true;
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
  candidates.ForEach([output](std::string_view candidate) { output->WriteName(candidate); });
}

// The line of |entry| in a list: two spaces, the hash key, the unpacked
// size, the stored size ("-" for data stored as it is) and the name, last so
// that a name with spaces stays whole.
std::string ListLine(const TDirEntry& entry, const std::string& name) {
  std::string stored = entry.PackedSize != 0 ? std::to_string(entry.PackedSize) : "-";
  return "  " + HexKey(entry.Hash) + " " + std::to_string(entry.Size) + " " + stored + " " +
         ConsoleName(name);
}

// Reads the stored bytes of |entry| and inflates them when they are packed,
// printing the entry's failure line. Null after a read error; otherwise the
// bytes an extraction writes: the packed ones after a decompression error.
const TBuffer* LoadEntry(platform::File* file, uint64_t file_size, const TDirEntry& entry,
                         EntryBuffers* buffers) {
  if (!ReadStored(file, file_size, entry, &buffers->stored)) {
    WriteFailureLine("    read error");
    return nullptr;
  }
  if (entry.PackedSize == 0) return &buffers->stored;
  if (InflateToSize(buffers->stored.data(), 0, buffers->stored.size(), &buffers->inflated, 0,
                    entry.Size)) {
    return &buffers->inflated;
  }
  WriteFailureLine("    decompression error");
  return &buffers->stored;
}

void ExtractEntry(platform::File* file, uint64_t file_size, const std::string& archive_name,
                  const TDirEntry& entry, const ArchiveRun& archive, EntryBuffers* buffers) {
  const TExtractionRun& run = archive.run;
  std::string name(LookupName(run.Names, entry.Hash));
  if (name.empty()) {
    if (run.SkipUnknown) return;
    name = FallbackName(archive_name, entry.Hash);
  }
  if (run.Action == TEntryAction::kList) {
    WriteLine(ListLine(entry, name));
    return;
  }
  WriteLine("  " + HexKey(entry.Hash) + " " + ConsoleName(name));
  std::string path = JoinPath(run.OutputRoot, name);
  if (!IsSafeOutputName(name) || !run.Directories->Confines(path)) {
    WriteFailureLine(kUnsafeOutputNameLine);
    return;
  }
  bool extract = run.Action == TEntryAction::kExtract;
  // A kept file is not read either: nothing of the entry would be used.
  if (extract && run.KeepExisting && platform::IsFileAt(path)) {
    WriteLine("    file exists, kept");
    return;
  }
  const TBuffer* data = LoadEntry(file, file_size, entry, buffers);
  if (data != nullptr && extract) {
    // A location file that this entry replaces must be read again.
    if (run.Locations != nullptr) run.Locations->Forget(path);
    if (WriteOutput(path, *data, archive)) Harvest(name, run);
  }
  // Not kept for the next entry, which may be stored as it is and need only
  // its read buffer.
  buffers->inflated.Release();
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
  ArchiveRun archive{run, run.OwnFiles};
  platform::FileStatus status;
  if (file->Status(&status)) archive.keep.push_back(status.identity);
  EntryBuffers buffers;
  for (const TDirEntry& entry : entries) {
    ExtractEntry(file, file_size, archive_name, entry, archive, &buffers);
  }
}

}  // namespace packrift
