// inflate.cc: InflateToSize on zlib's inflate stream.
#include "common/inflate.h"

#include <zlib.h>

#include <climits>

#include "common/inflate_common.h"

bool InflateToSize(const uint8_t* input, size_t input_offset, size_t input_size, TBuffer* output,
                   size_t output_offset, size_t expected_size) {
  if (inflate_internal::CannotReach(input_size, expected_size)) return false;
  // zlib counts in 32-bit units; larger buffers cannot be inflated at once.
  if (input_size > UINT_MAX || expected_size >= UINT_MAX) return false;
  TBuffer work;
  // One spare byte tells a stream that would run past the expected length.
  if (!work.ResizeDiscarding(expected_size + 1)) return false;
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(input + input_offset);
  stream.avail_in = static_cast<uInt>(input_size);
  stream.next_out = work.data();
  stream.avail_out = static_cast<uInt>(expected_size + 1);
  int status = inflate(&stream, Z_FINISH);
  bool ok = status == Z_STREAM_END && stream.total_out == expected_size;
  inflateEnd(&stream);
  if (!ok) return false;
  work.Shorten(expected_size);
  inflate_internal::Deliver(&work, output, output_offset);
  return true;
}
