// inflate_libdeflate.cc: InflateToSize on libdeflate's whole-buffer inflater.
#include <libdeflate.h>

#include "common/inflate.h"
#include "common/inflate_common.h"

namespace {

// One decompressor per thread for the whole run: it holds no data between
// calls, only its tables, and allocating it per entry would cost more than
// small entries; but a call works in it, so threads cannot share one.
class ThreadDecompressor {
 public:
  ~ThreadDecompressor() {
    if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
  }
  libdeflate_decompressor* get() { return decompressor_; }

 private:
  libdeflate_decompressor* decompressor_ = libdeflate_alloc_decompressor();
};

libdeflate_decompressor* Decompressor() {
  thread_local ThreadDecompressor decompressor;
  return decompressor.get();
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
