// pack_deflate.cc: whole and streamed deflation through zlib.
#include "extractor/pack_deflate.h"

#include <zlib.h>

#include <algorithm>

namespace packrift {
namespace {

// A deflate stream that ends itself.
class Deflater {
 public:
  bool Init() {
    ready_ = deflateInit(&stream_, kPackLevel) == Z_OK;
    return ready_;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  z_stream* stream() { return &stream_; }

 private:
  z_stream stream_{};
  // True only after deflateInit succeeds, so the destructor never ends a stream that was not set
  // up.
  bool ready_ = false;
};

}  // namespace

bool DeflateWhole(const uint8_t* data, size_t size, TBuffer* packed) {
  Deflater deflater;
  if (!deflater.Init()) return false;
  z_stream* stream = deflater.stream();
  // The bound depends on the stream's settings, so it is asked for only after Init.
  if (!packed->ResizeDiscarding(deflateBound(stream, static_cast<uLong>(size)))) return false;
  stream->next_in = const_cast<uint8_t*>(data);
  stream->avail_in = static_cast<uInt>(size);
  stream->next_out = packed->data();
  stream->avail_out = static_cast<uInt>(packed->size());
  // deflateBound leaves room enough for the whole stream in one call.
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return false;
  packed->Shorten(stream->total_out);
  return true;
}

TStreamStatus DeflateStreamed(TByteSource* source, uint64_t size, TByteSink* sink,
                              uint64_t* packed_size) {
  Deflater deflater;
  TBuffer in;
  TBuffer out;
  if (!deflater.Init() || !in.ResizeDiscarding(kStreamPieceSize) ||
      !out.ResizeDiscarding(kStreamPieceSize)) {
    return TStreamStatus::kBadStream;
  }
  z_stream* stream = deflater.stream();
  uint64_t left = size;
  *packed_size = 0;
  for (;;) {
    // For a size of 0 the piece is empty and nothing is read, yet the round below still runs with
    // Z_FINISH, which makes a valid empty stream.
    size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kStreamPieceSize));
    if (piece > 0 && !source->Read(in.data(), piece)) return TStreamStatus::kReadFailed;
    left -= piece;
    stream->next_in = in.data();
    stream->avail_in = static_cast<uInt>(piece);
    // Z_FINISH goes with the piece that brings left to 0: a size of two pieces finishes on the
    // second read, one byte more needs a third.
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    // A full output buffer may hide more pending bytes, so deflate is called again until it leaves
    // room; the next piece may replace the input only then. When finishing, only Z_STREAM_END
    // shows that the trailer is out. If the last call had just filled the buffer, the extra one
    // may return Z_BUF_ERROR, which is harmless and not treated as a failure.
    do {
      stream->next_out = out.data();
      stream->avail_out = static_cast<uInt>(out.size());
      result = deflate(stream, flush);
      if (result == Z_STREAM_ERROR) return TStreamStatus::kBadStream;
      size_t made = out.size() - stream->avail_out;
      if (made > 0 && !sink->Write(out.data(), made)) return TStreamStatus::kWriteFailed;
      *packed_size += made;
    } while (stream->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (flush == Z_FINISH) return TStreamStatus::kDone;
  }
}

}  // namespace packrift
