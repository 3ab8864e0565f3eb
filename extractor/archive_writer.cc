// archive_writer.cc: the new archive file and the bytes of its directory.
#include "extractor/archive_writer.h"

#include <string_view>

namespace packrift {
namespace {

void PutWord(uint32_t value, std::vector<uint8_t>* out) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Names tried for the new file before giving up: enough for the packs that
// one folder sees at once.
constexpr int kPartNames = 100;

}  // namespace

uint64_t DirectoryEnd(bool vt7a, uint64_t count) {
  return vt7a ? kVT7AHeaderSize + kVT7AEntrySize * count : kVSAHeaderSize + kVSAEntrySize * count;
}

std::vector<uint8_t> EncodeDirectory(const TArchiveLayout& layout) {
  std::vector<uint8_t> out;
  out.reserve(DirectoryEnd(layout.vt7a, layout.entries.size()));
  for (char c : std::string_view(layout.vt7a ? "VT7A" : "AUFS"))
    out.push_back(static_cast<uint8_t>(c));
  if (layout.vt7a) {
    PutWord(layout.words[0], &out);
    PutWord(layout.words[1], &out);
  }
  PutWord(static_cast<uint32_t>(layout.entries.size()), &out);
  for (const TDirEntry& entry : layout.entries) {
    PutWord(entry.Hash, &out);
    PutWord(entry.Offset, &out);
    PutWord(entry.Size, &out);
    if (layout.vt7a) PutWord(entry.PackedSize, &out);
  }
  return out;
}

bool TArchiveWriter::Create(const std::string& path, std::string* reason) {
  Abandon();
  for (int i = 0; i < kPartNames; ++i) {
    std::string part = path + ".part" + (i == 0 ? std::string() : std::to_string(i));
    if (file_.CreateNew(part, platform::OutputAccess::kReadWrite)) {
      path_ = path;
      part_ = part;
      return true;
    }
    *reason = platform::LastErrorText();
    // Anything but a taken name fails the same way for every name.
    if (!platform::IsFileAt(part) && !platform::IsDirectory(part)) return false;
  }
  return false;
}

bool TArchiveWriter::Commit(std::string* reason) {
  bool done = file_.Close() && platform::RenameOver(part_, path_);
  if (!done) {
    *reason = platform::LastErrorText();
    Abandon();
    return false;
  }
  part_.clear();
  return true;
}

void TArchiveWriter::Abandon() {
  file_.Close();
  if (!part_.empty()) platform::RemoveName(part_);
  part_.clear();
}

}  // namespace packrift
