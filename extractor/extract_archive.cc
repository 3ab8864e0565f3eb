// extract_archive.cc: the extraction loop, one entry at a time.
#include "extractor/extract_archive.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/buffer.h"
#include "common/console.h"
#include "common/files.h"
#include "common/inflate.h"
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

// Writes |data| as the file |name|; prints the entry's failure line. True
// when the file was created, whether or not the write went through.
bool WriteOutput(const std::string& name, const TBuffer& data, DirectoryCache* directories) {
  platform::File out;
  if (!CreateForWriting(&out, name, directories)) {
    WriteLine("    error opening output file");
    return false;
  }
  bool written = data.size() == 0 || out.Write(data.data(), data.size());
  // A close that fails can lose what the write handed over.
  if (!out.Close()) written = false;
  if (!written) WriteLine("    write error");
  return true;
}

void Harvest(const std::string& name, const TExtractionRun& run) {
  NamesOutput* output = run.Output;
  if (output == nullptr) return;
  CandidateList candidates;
  if (EndsWith(name, ".xml")) {
    candidates = HarvestXmlNames(name, run.Locations);
  } else if (EndsWith(name, ".joey")) {
    candidates = HarvestScriptNames(name, run.Locations);
  } else {
    return;
  }
  candidates.ForEach([output](std::string_view candidate) { output->WriteName(candidate); });
}

void ExtractEntry(platform::File* file, uint64_t file_size, const std::string& archive_name,
                  const TDirEntry& entry, const TExtractionRun& run, EntryBuffers* buffers) {
  std::string name(LookupName(run.Names, entry.Hash));
  if (name.empty()) {
    if (run.SkipUnknown) return;
    name = FallbackName(archive_name, entry.Hash);
  }
  WriteLine("  " + HexKey(entry.Hash) + " " + ConsoleName(name));
  if (!IsSafeOutputName(name)) {
    WriteLine(kUnsafeOutputNameLine);
    return;
  }
  if (!ReadStored(file, file_size, entry, &buffers->stored)) {
    WriteLine("    read error");
    return;
  }
  const TBuffer* data = &buffers->stored;
  if (entry.PackedSize != 0) {
    if (InflateToSize(buffers->stored.data(), 0, buffers->stored.size(), &buffers->inflated, 0,
                      entry.Size)) {
      data = &buffers->inflated;
    } else {
      WriteLine("    decompression error");
    }
  }
  // A location file that this entry replaces must be read again.
  if (run.Locations != nullptr) run.Locations->Forget(name);
  if (WriteOutput(name, *data, run.Directories)) Harvest(name, run);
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
    WriteLine("  error reading structures");
    return;
  }
  EntryBuffers buffers;
  for (const TDirEntry& entry : entries) {
    ExtractEntry(file, file_size, archive_name, entry, run, &buffers);
  }
}

}  // namespace packrift
