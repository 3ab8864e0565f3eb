// inflate.h: InflateToSize, the one whole-buffer inflation routine of both
// programs.
//
// It inflates with zlib in every build, as the streamed inflation of
// inflate_stream.h does, so that the same bytes get the same verdict in
// every build, held whole or streamed: a faster decoder that reads a few
// damaged streams zlib refuses would let one build pass what another
// rejects.
#ifndef COMMON_INFLATE_H_
#define COMMON_INFLATE_H_

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"

// Inflates the |input_size| bytes at |input| + |input_offset| as one zlib
// stream (RFC 1950) and stores the result in |output| at |output_offset|.
// Succeeds only when the stream ends properly, check value included, having
// produced exactly |expected_size| bytes; bytes after the stream's end are
// ignored. On failure (a damaged or cut-off stream, a wrong check value, any
// other length, or no memory for the work) returns false and leaves |output|
// untouched. |output| must hold at least |output_offset| + |expected_size|
// bytes, or, with |output_offset| 0, may be shorter: it then becomes
// |expected_size| bytes long on success. Prints nothing.
bool InflateToSize(const uint8_t* input, size_t input_offset, size_t input_size, TBuffer* output,
                   size_t output_offset, size_t expected_size);

// Replaces the zlib stream that |data| holds by its |expected_size|
// inflated bytes, as InflateToSize checks them; on failure returns false and
// leaves |data| as it was. The inflated bytes are allocated once, and only
// when the stream reaches the size.
inline bool InflateInPlace(TBuffer* data, size_t expected_size) {
  TBuffer inflated;
  if (!InflateToSize(data->data(), 0, data->size(), &inflated, 0, expected_size)) return false;
  data->Swap(inflated);
  return true;
}

#endif  // COMMON_INFLATE_H_
