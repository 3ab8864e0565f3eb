// pack_entry.cc: reading, comparing and deflating one file of a pack.
#include "extractor/pack_entry.h"

#include <algorithm>
#include <cstring>

#include "common/file_pieces.h"
#include "common/files.h"
#include "common/inflate.h"
#include "common/inflate_stream.h"
#include "common/path_text.h"
#include "extractor/archive_writer.h"
#include "extractor/pack_deflate.h"

namespace packrift {
namespace {

const char kTooLargeReason[] = "too large for the format";

// Whether a file of |size| bytes may have |entry|'s content: its length is
// the entry's Size, or, for an entry that does not inflate, its stored
// length.
bool MayEqual(uint64_t size, const TDirEntry& entry) {
  return size == entry.Size || (entry.PackedSize != 0 && size == entry.PackedSize);
}

// The bytes held to compare a file of |size| bytes with |entry|.
uint64_t CompareCost(uint64_t size, const TPlanItem& item) {
  if (!item.in_base || !MayEqual(size, item.entry)) return 0;
  return StoredLength(item.entry) + (item.entry.PackedSize != 0 ? item.entry.Size : 0);
}

bool Held(const TEntrySource& source, const TPlanItem& item, uint64_t size) {
  return size + CompareCost(size, item) <= source.whole_limit;
}

bool SameBytes(const TBuffer& a, const TBuffer& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// True when |data| equal |entry|'s content: its bytes inflated, or, for an
// entry stored as it is or one that does not inflate, its stored bytes.
bool EqualsEntryHeld(TBaseArchive* base, const TDirEntry& entry, const TBuffer& data) {
  TBuffer stored;
  if (!stored.ResizeDiscarding(StoredLength(entry)) ||
      (stored.size() > 0 && !base->file.ReadAt(entry.Offset, stored.data(), stored.size()))) {
    return false;
  }
  if (entry.PackedSize == 0) return SameBytes(stored, data);
  TBuffer inflated;
  if (InflateToSize(stored.data(), 0, stored.size(), &inflated, 0, entry.Size)) {
    return SameBytes(inflated, data);
  }
  return SameBytes(stored, data);
}

// A sink that compares each piece with the next bytes of a file, refusing
// the first piece that differs or cannot be read.
class TComparingSink : public TByteSink {
 public:
  explicit TComparingSink(platform::File* file) : source_(file, 0) {}
  bool Write(uint8_t* data, size_t size) override {
    if (!piece_.ResizeDiscarding(size) || !source_.Read(piece_.data(), size)) return false;
    return std::memcmp(piece_.data(), data, size) == 0;
  }

 private:
  TFileRangeSource source_;
  TBuffer piece_;
};

// Whether the |size| bytes of |file| equal the |length| bytes of |base| at
// |offset|.
bool EqualsStoredStreamed(TBaseArchive* base, uint64_t offset, uint64_t length,
                          platform::File* file, uint64_t size) {
  if (size != length) return false;
  TFileRangeSource stored(&base->file, offset);
  TComparingSink sink(file);
  return CopyStreamed(&stored, length, &sink) == TStreamStatus::kDone;
}

// EqualsEntryHeld for data too large to hold, compared piece by piece.
bool EqualsEntryStreamed(TBaseArchive* base, const TDirEntry& entry, platform::File* file,
                         uint64_t size) {
  if (entry.PackedSize == 0)
    return EqualsStoredStreamed(base, entry.Offset, entry.Size, file, size);
  TFileRangeSource stored(&base->file, entry.Offset);
  TComparingSink compare(file);
  TDiscardingSink discard;
  TByteSink* sink = size == entry.Size ? static_cast<TByteSink*>(&compare) : &discard;
  TStreamStatus status = InflateStreamed(&stored, entry.PackedSize, sink, entry.Size);
  if (status == TStreamStatus::kDone) return sink == &compare;
  if (status == TStreamStatus::kWriteFailed) {
    // The bytes differ from the inflated ones; they may still equal the
    // stored bytes of a stream that does not inflate.
    TFileRangeSource again(&base->file, entry.Offset);
    if (InflateStreamed(&again, entry.PackedSize, &discard, entry.Size) == TStreamStatus::kDone) {
      return false;
    }
  }
  return EqualsStoredStreamed(base, entry.Offset, entry.PackedSize, file, size);
}

TPackedEntry Unreadable(std::string reason) {
  TPackedEntry result;
  result.kind = TPackedKind::kUnreadable;
  result.reason = reason.empty() ? "read error" : std::move(reason);
  return result;
}

TPackedEntry LoadHeld(const TEntrySource& source, const TPlanItem& item, platform::File* file) {
  TPackedEntry result;
  if (!ReadWholeFile(file, &result.bytes)) return Unreadable(platform::LastErrorText());
  result.size = result.bytes.size();
  if (result.size > kLargestArchive) return Unreadable(kTooLargeReason);
  if (item.in_base && MayEqual(result.size, item.entry) &&
      EqualsEntryHeld(source.base, item.entry, result.bytes)) {
    result.kind = TPackedKind::kKept;
    result.bytes.Release();
    return result;
  }
  result.kind = TPackedKind::kStored;
  result.stored = result.size;
  TBuffer packed;
  if (source.deflate && result.size > 0 &&
      DeflateWhole(result.bytes.data(), result.bytes.size(), &packed) &&
      packed.size() < result.size) {
    result.kind = TPackedKind::kPacked;
    result.stored = packed.size();
    result.bytes.Swap(packed);
  }
  return result;
}

TPackedEntry LoadStreamed(const TEntrySource& source, const TPlanItem& item,
                          std::unique_ptr<platform::File> file, uint64_t size) {
  TPackedEntry result;
  result.size = size;
  if (size > kLargestArchive) return Unreadable(kTooLargeReason);
  if (item.in_base && MayEqual(size, item.entry) &&
      EqualsEntryStreamed(source.base, item.entry, file.get(), size)) {
    result.kind = TPackedKind::kKept;
    return result;
  }
  result.kind = TPackedKind::kStored;
  result.stored = size;
  if (source.deflate && size > 0) {
    TFileRangeSource bytes(file.get(), 0);
    TDiscardingSink discard;
    uint64_t packed = 0;
    TStreamStatus status = DeflateStreamed(&bytes, size, &discard, &packed);
    if (status == TStreamStatus::kReadFailed) return Unreadable(platform::LastErrorText());
    if (status == TStreamStatus::kDone && packed < size) {
      result.kind = TPackedKind::kPacked;
      result.stored = packed;
    }
  }
  result.streamed = std::move(file);
  return result;
}

}  // namespace

uint64_t LoadCost(const TEntrySource& source, const TPlanItem& item) {
  if (item.file < 0) return 0;
  uint64_t size = (*source.files)[item.file].size;
  // Held: the file, its stream and what it is compared with.
  if (Held(source, item, size)) return 2 * size + CompareCost(size, item);
  return 4 * uint64_t{kStreamPieceSize};
}

TPackedEntry LoadPackEntry(const TEntrySource& source, const TPlanItem& item) {
  if (item.file < 0) return TPackedEntry();
  const TPackFile& listed = (*source.files)[item.file];
  auto file = std::make_unique<platform::File>();
  uint64_t size = 0;
  if (!OpenForReading(file.get(), JoinPath(source.folder, listed.name)) || !file->Size(&size)) {
    return Unreadable(platform::LastErrorText());
  }
  if (Held(source, item, size)) return LoadHeld(source, item, file.get());
  return LoadStreamed(source, item, std::move(file), size);
}

}  // namespace packrift
