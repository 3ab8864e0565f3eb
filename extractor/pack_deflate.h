// pack_deflate.h: the zlib streams that a pack stores its entries as.
//
// Every entry is deflated with zlib at level 6, its default: the levels
// above it make streams about 1 % smaller for two to three times the time,
// and the game reads any level. One library and one level in both builds,
// so that the same files pack to the same bytes on Linux and Windows.
#ifndef EXTRACTOR_PACK_DEFLATE_H_
#define EXTRACTOR_PACK_DEFLATE_H_

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "common/inflate_stream.h"

namespace packrift {

constexpr int kPackLevel = 6;

// Deflates the |size| bytes at |data| into |*packed| as one zlib stream
// (RFC 1950). False when the memory for it cannot be had.
bool DeflateWhole(const uint8_t* data, size_t size, TBuffer* packed);

// Deflates the |size| bytes of |source|, read in pieces, into |sink| as one
// zlib stream, the same bytes DeflateWhole makes of them, and stores the
// stream's length in |*packed_size|. kReadFailed or kWriteFailed as the
// source or the sink fails; kBadStream when no memory can be had.
TStreamStatus DeflateStreamed(TByteSource* source, uint64_t size, TByteSink* sink,
                              uint64_t* packed_size);

}  // namespace packrift

#endif  // EXTRACTOR_PACK_DEFLATE_H_
