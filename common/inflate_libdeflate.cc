// inflate_libdeflate.cc: InflateToSize on libdeflate's whole-buffer inflater.
#include <libdeflate.h>

#include "common/inflate.h"
#include "common/inflate_common.h"

namespace {

// One decompressor for the whole run: it holds no data between calls, only
// its tables, and allocating it per entry would cost more than small entries.
libdeflate_decompressor* Decompressor() {
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  return decompressor;
}

}  // namespace

bool InflateToSize(const uint8_t* input, size_t input_offset, size_t input_size, TBuffer* output,
                   size_t output_offset, size_t expected_size) {
  if (inflate_internal::CannotReach(input_size, expected_size)) return false;
  libdeflate_decompressor* decompressor = Decompressor();
  if (decompressor == nullptr) return false;
  TBuffer work;
  // One spare byte, so that a stream that would produce more than expected
  // is told apart from one that ends exactly there.
  if (!work.ResizeDiscarding(expected_size + 1)) return false;
  size_t consumed = 0;
  size_t produced = 0;
  libdeflate_result result =
      libdeflate_zlib_decompress_ex(decompressor, input + input_offset, input_size, work.data(),
                                    expected_size + 1, &consumed, &produced);
  if (result != LIBDEFLATE_SUCCESS || produced != expected_size) return false;
  work.Shorten(expected_size);
  inflate_internal::Deliver(&work, output, output_offset);
  return true;
}

const char* InflateBackendName() { return "libdeflate"; }
