// archive_header.cc: the two archive headers and their directories.
#include "extractor/archive_header.h"

#include <cstdint>
#include <cstring>

#include "common/buffer.h"
#include "common/bytes.h"

namespace packrift {

const char kNotValidArchiveLine[] = "  not a valid VT7A or VSA file";

namespace {

// A read that succeeds but delivers fewer than |size| bytes counts as a failure here.
bool ReadExactly(platform::File* file, void* out, size_t size) {
  size_t done = 0;
  return file->Read(out, size, &done) && done == size;
}

}  // namespace

bool IsVT7A(const TArchiveHeader& header) { return std::memcmp(header.Magic, "VT7A", 4) == 0; }

// The magic is read first because it decides the header's length; the file then goes back to 0 and
// the header is read whole. |header| is filled only after that, so a refused file leaves it
// unchanged.
bool ReadArchiveHeader(platform::File* file, TArchiveHeader* header) {
  // Sized for the longer of the two headers, so either fits.
  uint8_t bytes[kVT7AHeaderSize];
  if (!ReadExactly(file, bytes, 4) || !file->Seek(0)) return false;
  uint32_t header_size;
  uint32_t count_offset;
  if (std::memcmp(bytes, "VT7A", 4) == 0) {
    header_size = kVT7AHeaderSize;
    count_offset = 12;
  } else if (std::memcmp(bytes, "AUFS", 4) == 0) {
    header_size = kVSAHeaderSize;
    count_offset = 4;
  } else {
    return false;
  }
  if (!ReadExactly(file, bytes, header_size)) return false;
  std::memcpy(header->Magic, bytes, 4);
  header->EntryCount = LoadU32(bytes + count_offset);
  return true;
}

bool ReadDirectory(platform::File* file, const TArchiveHeader& header, TDirEntries* entries) {
  bool vt7a = IsVT7A(header);
  uint64_t entry_size = vt7a ? kVT7AEntrySize : kVSAEntrySize;
  uint64_t header_size = vt7a ? kVT7AHeaderSize : kVSAHeaderSize;
  // Taken in 64 bits: sixteen bytes times a count of 0xFFFFFFFF would wrap in 32 bits and could
  // pass the check below.
  uint64_t directory_size = entry_size * header.EntryCount;
  // The file size is compared with the header size before the subtraction, which would wrap for a
  // shorter file. The SIZE_MAX test matters where size_t has 32 bits.
  uint64_t file_size = 0;
  // The count comes from the file: check it against the file before
  // allocating, so that a damaged count costs nothing.
  if (!file->Size(&file_size) || file_size < header_size ||
      file_size - header_size < directory_size || directory_size > SIZE_MAX) {
    return false;
  }
  TBuffer raw;
  if (!raw.ResizeDiscarding(static_cast<size_t>(directory_size)) ||
      !ReadExactly(file, raw.data(), raw.size())) {
    return false;
  }
  // Resized only after the whole read succeeded, so on failure the caller's entries stay as they
  // were.
  entries->resize(header.EntryCount);
  const uint8_t* p = raw.data();
  for (TDirEntry& entry : *entries) {
    entry.Hash = LoadU32(p);
    entry.Offset = LoadU32(p + 4);
    entry.Size = LoadU32(p + 8);
    // At 12 a VSA entry has ended already: those bytes belong to the next entry or, for the last,
    // lie past the buffer.
    entry.PackedSize = vt7a ? LoadU32(p + 12) : 0;
    p += entry_size;
  }
  return true;
}

}  // namespace packrift
