// inflate_stream.h: data too large to hold whole, inflated or copied in
// pieces through fixed buffers.
//
// Whole-buffer inflation needs the stored and the inflated bytes in memory
// at once, which a 32-bit process cannot have for an entry of some hundred
// MiB. These routines hold two pieces of kStreamPieceSize bytes instead,
// whatever the size. They always inflate with zlib's stream, and accept
// exactly the streams that InflateToSize's zlib backend accepts.
#ifndef COMMON_INFLATE_STREAM_H_
#define COMMON_INFLATE_STREAM_H_

#include <cstddef>
#include <cstdint>

// Data whose stored and inflated bytes together come to more than the
// limit are not held whole but streamed through the routines below.
constexpr uint64_t kWholeDataLimit = 16 << 20;

// The environment variable that lowers (or raises) the limit: a decimal
// number of bytes, 0 streaming everything. A test knob, so that the
// streamed paths can be run on small inputs. Each program's driver reads it
// once and hands the limit to what it runs.
constexpr char kWholeDataLimitVariable[] = "PG_STREAM_THRESHOLD";

// The limit that the text |value| of the variable asks for (null when it is
// not set), or kWholeDataLimit when it is no decimal number (or one beyond
// 64 bits).
uint64_t ParseWholeDataLimit(const char* value);

// Bytes per piece read and per piece handed on; a multiple of 4, so that
// 4-byte pixels never straddle two pieces.
constexpr size_t kStreamPieceSize = 1 << 20;

// Where the pieces come from: each Read fills all |size| bytes with the next
// bytes of the data, or returns false.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual bool Read(uint8_t* out, size_t size) = 0;
};

// Where the pieces go: each Write takes all |size| bytes or returns false.
// The bytes are not used again, so a sink may change them in place.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual bool Write(uint8_t* data, size_t size) = 0;
};

// A sink that takes everything and keeps nothing, for a pass that only
// checks a stream.
class TDiscardingSink : public TByteSink {
 public:
  bool Write(uint8_t*, size_t) override { return true; }
};

enum class TStreamStatus {
  kDone,
  kReadFailed,   // The source failed; nothing more was read or handed on.
  kBadStream,    // The data do not inflate to the expected size (see below).
  kWriteFailed,  // The sink refused a piece; nothing more was handed on.
};

// Reads the |input_size| bytes of |source| in pieces, all of them, and
// inflates them as one zlib stream (RFC 1950), handing the output to |sink|
// in pieces of kStreamPieceSize bytes, the last one shorter, empty pieces
// never. kDone when the stream ends properly, check value included, having
// produced exactly |expected_size| bytes; bytes after its end are read but
// ignored. kBadStream for a damaged or cut-off stream, a wrong check value,
// any other length, or no memory for the buffers; the sink has then been
// handed at most |expected_size| bytes, whatever they are worth. Stops at
// the first failed read (kReadFailed) or refused piece (kWriteFailed); a bad
// stream is reported once all the input has been read, so that a read
// failure anywhere in it counts first, as it would for a whole read.
TStreamStatus InflateStreamed(TByteSource* source, uint64_t input_size, TByteSink* sink,
                              uint64_t expected_size);

// Hands the |size| bytes of |source| to |sink| as they are, in pieces as
// above. kBadStream only when no memory for the buffer can be had.
TStreamStatus CopyStreamed(TByteSource* source, uint64_t size, TByteSink* sink);

#endif  // COMMON_INFLATE_STREAM_H_
