// fuzz_inflate.cc: InflateToSize, once per backend (fuzz_inflate_libdeflate,
// fuzz_inflate_zlib), against zlib's own inflate.
//
// Input: a 32-bit little-endian expected length, one byte of offsets, then
// the stream. The result must be what zlib says (success exactly when the
// stream ends properly after exactly the expected length, trailing bytes
// ignored), the inflated bytes must be zlib's, and a failure must leave the
// output buffer untouched, at offset 0 and at another offset alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/buffer.h"
#include "common/inflate.h"
#include "tests/fuzz/reference.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "\n*** fuzz invariant broken (%s backend): %s\n", InflateBackendName(),
               message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t expected = reference::LoadU32(data);
  size_t input_offset = data[4] & 7;
  size_t output_offset = (data[4] >> 3) & 7;
  const uint8_t* input = data + 5;
  size_t input_size = size - 5;
  if (input_offset > input_size) input_offset = input_size;

  std::string want;
  bool ok = reference::Inflate(input + input_offset, input_size - input_offset, expected, &want);

  // A prefilled output buffer: at offset 0 it may be shorter than expected,
  // at another offset it must hold the whole result (the callers' contract).
  TBuffer output;
  size_t output_size = output_offset == 0 ? 3 : output_offset + expected + 2;
  if (output_offset != 0 && expected > (1u << 20)) return 0;
  if (!output.Resize(output_size)) return 0;
  for (size_t i = 0; i < output_size; ++i) output.data()[i] = static_cast<uint8_t>(0xA5 ^ i);
  bool got = InflateToSize(input, input_offset, input_size - input_offset, &output, output_offset,
                           expected);
  if (got != ok) {
    Fail(std::string("InflateToSize says ") + (got ? "success" : "failure") + ", zlib " +
         (ok ? "success" : "failure") + " for " + std::to_string(expected) + " bytes");
  }
  if (!got) {
    if (output.size() != output_size) Fail("a failure changed the output's size");
    for (size_t i = 0; i < output_size; ++i) {
      if (output.data()[i] != static_cast<uint8_t>(0xA5 ^ i)) Fail("a failure touched the output");
    }
    return 0;
  }
  // The result lands at the offset; a buffer too short for it at offset 0
  // becomes exactly as long as the result, a longer one keeps its length.
  size_t want_size = output_size < expected ? expected : output_size;
  if (output.size() != want_size) Fail("the output has the wrong size");
  if (std::memcmp(output.data() + output_offset, want.data(), expected) != 0) {
    Fail("inflated bytes differ from zlib's");
  }
  if (output_size < expected) return 0;
  for (size_t i = 0; i < output_size; ++i) {
    bool inside = i >= output_offset && i < output_offset + expected;
    if (!inside && output.data()[i] != static_cast<uint8_t>(0xA5 ^ i)) {
      Fail("bytes outside the inflated range were touched");
    }
  }
  return 0;
}
