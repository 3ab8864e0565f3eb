// inflate_stream.cc: InflateStreamed and CopyStreamed on zlib's stream.
#include "common/inflate_stream.h"

#include <zlib.h>

#include "common/buffer.h"
#include "common/inflate_common.h"

namespace {

// One zlib stream, ended whatever way its inflation ends.
class Inflater {
 public:
  bool Init() { return inflateInit(&stream_) == Z_OK && (initialised_ = true); }
  ~Inflater() {
    if (initialised_) inflateEnd(&stream_);
  }
  z_stream* stream() { return &stream_; }

 private:
  z_stream stream_ = {};
  bool initialised_ = false;
};

// The state of one InflateStreamed call: the pieces, the counts and where
// the output goes.
class StreamedInflation {
 public:
  StreamedInflation(TByteSource* source, uint64_t input_size, TByteSink* sink, uint64_t expected)
      : source_(source), left_(input_size), sink_(sink), expected_(expected) {}

  TStreamStatus Run() {
    if (!input_.ResizeDiscarding(kStreamPieceSize) || !output_.ResizeDiscarding(kStreamPieceSize) ||
        !inflater_.Init()) {
      return TStreamStatus::kBadStream;
    }
    bool inflating = !inflate_internal::CannotReach(left_, expected_);
    bool ended = false;
    z_stream* stream = inflater_.stream();
    ResetOutput();
    while (left_ > 0 || (inflating && !ended)) {
      if (stream->avail_in == 0 && left_ > 0 && !ReadPiece()) return TStreamStatus::kReadFailed;
      if (!inflating) {
        stream->avail_in = 0;
        continue;
      }
      int status = inflate(stream, Z_NO_FLUSH);
      bool full = stream->avail_out == 0;
      ended = status == Z_STREAM_END;
      // Z_BUF_ERROR: no progress, with all input in and room for output.
      if (status != Z_OK && !ended) inflating = false;
      if (full || ended) {
        if (!HandOn()) return TStreamStatus::kWriteFailed;
      }
      if (produced_ > expected_) inflating = false;
      if (ended) inflating = false;
      // Out of input with room left for output: the stream is cut off.
      if (inflating && !full && stream->avail_in == 0 && left_ == 0) inflating = false;
    }
    return ended && produced_ == expected_ ? TStreamStatus::kDone : TStreamStatus::kBadStream;
  }

 private:
  bool ReadPiece() {
    size_t n = left_ < kStreamPieceSize ? static_cast<size_t>(left_) : kStreamPieceSize;
    if (!source_->Read(input_.data(), n)) return false;
    left_ -= n;
    inflater_.stream()->next_in = input_.data();
    inflater_.stream()->avail_in = static_cast<uInt>(n);
    return true;
  }

  void ResetOutput() {
    inflater_.stream()->next_out = output_.data();
    inflater_.stream()->avail_out = static_cast<uInt>(kStreamPieceSize);
  }

  // Hands the filled part of the output piece on, unless it would take the
  // output past the expected size (the stream is bad then, and counted so).
  bool HandOn() {
    size_t n = kStreamPieceSize - inflater_.stream()->avail_out;
    ResetOutput();
    produced_ += n;
    if (produced_ > expected_ || n == 0) return true;
    return sink_->Write(output_.data(), n);
  }

  TByteSource* source_;
  uint64_t left_;  // Input bytes not read yet.
  TByteSink* sink_;
  const uint64_t expected_;
  uint64_t produced_ = 0;
  TBuffer input_;
  TBuffer output_;
  Inflater inflater_;
};

}  // namespace

uint64_t ParseWholeDataLimit(const char* value) {
  if (value == nullptr || *value == '\0') return kWholeDataLimit;
  uint64_t limit = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || limit > (UINT64_MAX - 9) / 10) return kWholeDataLimit;
    limit = limit * 10 + static_cast<uint64_t>(*c - '0');
  }
  return limit;
}

TStreamStatus InflateStreamed(TByteSource* source, uint64_t input_size, TByteSink* sink,
                              uint64_t expected_size) {
  return StreamedInflation(source, input_size, sink, expected_size).Run();
}

TStreamStatus CopyStreamed(TByteSource* source, uint64_t size, TByteSink* sink) {
  TBuffer piece;
  if (!piece.ResizeDiscarding(kStreamPieceSize)) return TStreamStatus::kBadStream;
  while (size > 0) {
    size_t n = size < kStreamPieceSize ? static_cast<size_t>(size) : kStreamPieceSize;
    if (!source->Read(piece.data(), n)) return TStreamStatus::kReadFailed;
    if (!sink->Write(piece.data(), n)) return TStreamStatus::kWriteFailed;
    size -= n;
  }
  return TStreamStatus::kDone;
}
