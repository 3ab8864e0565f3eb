// file_pieces.h: open files as the source or the sink of the streamed
// routines of inflate_stream.h.
#ifndef COMMON_FILE_PIECES_H_
#define COMMON_FILE_PIECES_H_

#include <cstddef>
#include <cstdint>

#include "common/inflate_stream.h"
#include "common/platform.h"

// Reads |file| piece after piece from |offset| on. Each piece is read at its
// offset, so the file's position does not matter and is left as it falls.
class TFileRangeSource : public TByteSource {
 public:
  TFileRangeSource(platform::File* file, uint64_t offset) : file_(file), offset_(offset) {}
  bool Read(uint8_t* out, size_t size) override {
    if (!file_->ReadAt(offset_, out, size)) return false;
    offset_ += size;
    return true;
  }

 private:
  platform::File* file_;
  uint64_t offset_;
};

// Writes every piece at the current position of |file|.
class TFileSink : public TByteSink {
 public:
  explicit TFileSink(platform::File* file) : file_(file) {}
  bool Write(uint8_t* data, size_t size) override { return file_->Write(data, size); }

 private:
  platform::File* file_;
};

#endif  // COMMON_FILE_PIECES_H_
