// fuzz_inflate.cc: InflateToSize and InflateStreamed, data held whole and
// data streamed in pieces, against zlib's own inflate.
//
// Input: a 32-bit little-endian expected length, one byte of offsets and
// mode, then the stream. Both results must be what zlib says (success
// exactly when the stream ends properly after exactly the expected length,
// trailing bytes ignored), the inflated bytes must be zlib's, and a failure
// of InflateToSize must leave the output buffer untouched, at offset 0 and
// at another offset alike; a streamed failure hands on at most the expected
// length.
//
// Random bytes almost never carry a matching Adler-32, so two decoders that
// read the same deflate data differently would mostly both fail on it. In
// sealed mode (bit 6 of the mode byte) the rest of the input is raw deflate
// data, and the target seals it into a zlib stream itself: header, data,
// and the check value and length of what zlib makes of the data, or, where
// zlib refuses it and libdeflate is at hand, of what that lenient decoder
// makes of it: streams that both inflations must refuse all the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if PG_FUZZ_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include "common/buffer.h"
#include "common/inflate.h"
#include "common/inflate_stream.h"
#include "tests/fuzz/reference.h"

namespace {

constexpr size_t kSealLimit = 1 << 20;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "\n*** fuzz invariant broken: %s\n", message.c_str());
  std::abort();
}

// The input in pieces of the sizes asked for.
class InputSource : public TByteSource {
 public:
  InputSource(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool Read(uint8_t* out, size_t size) override {
    if (size > left_) Fail("the streamed inflation read past its input");
    std::memcpy(out, data_, size);
    data_ += size;
    left_ -= size;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t left_;
};

class StringSink : public TByteSink {
 public:
  bool Write(uint8_t* data, size_t size) override {
    if (size == 0) Fail("an empty piece was handed on");
    text.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string text;
};

// The streamed inflation of the same input gives zlib's verdict and bytes.
void CheckStreamed(const uint8_t* input, size_t size, uint32_t expected, bool ok,
                   const std::string& want) {
  InputSource source(input, size);
  StringSink sink;
  TStreamStatus status = InflateStreamed(&source, size, &sink, expected);
  if (status != TStreamStatus::kDone && status != TStreamStatus::kBadStream) {
    Fail("the streamed inflation failed to read or write");
  }
  bool got = status == TStreamStatus::kDone;
  if (got != ok) {
    Fail(std::string("InflateStreamed says ") + (got ? "success" : "failure") + ", zlib " +
         (ok ? "success" : "failure") + " for " + std::to_string(expected) + " bytes");
  }
  if (sink.text.size() > expected) Fail("the streamed inflation handed on too much");
  if (got && sink.text != want) Fail("streamed bytes differ from zlib's");
}

// What some decoder makes of the raw deflate |data|; empty when none can.
std::string DecodeForSeal(const uint8_t* data, size_t size) {
  std::string out;
  if (reference::InflateRaw(data, size, kSealLimit, &out)) return out;
  out.clear();
#if PG_FUZZ_HAVE_LIBDEFLATE
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  static uint8_t* space = new uint8_t[kSealLimit];
  size_t consumed = 0, produced = 0;
  if (libdeflate_deflate_decompress_ex(decompressor, data, size, space, kSealLimit, &consumed,
                                       &produced) == LIBDEFLATE_SUCCESS) {
    return std::string(reinterpret_cast<char*>(space), produced);
  }
#endif
  return std::string();
}

// The zlib stream of the raw deflate |data|, and its inflated length.
std::string Seal(const uint8_t* data, size_t size, uint32_t* expected) {
  std::string decoded = DecodeForSeal(data, size);
  uint32_t check = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0),
                                                 reinterpret_cast<const Bytef*>(decoded.data()),
                                                 static_cast<uInt>(decoded.size())));
  *expected = static_cast<uint32_t>(decoded.size());
  std::string stream("\x78\x01", 2);
  stream.append(reinterpret_cast<const char*>(data), size);
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(check >> shift));
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t expected = reference::LoadU32(data);
  size_t input_offset = data[4] & 7;
  size_t output_offset = (data[4] >> 3) & 7;
  const uint8_t* input = data + 5;
  size_t input_size = size - 5;
  std::string sealed;
  if (data[4] & 0x40) {
    sealed = Seal(input, input_size, &expected);
    input = reinterpret_cast<const uint8_t*>(sealed.data());
    input_size = sealed.size();
    input_offset = 0;
  }
  if (input_offset > input_size) input_offset = input_size;

  std::string want;
  bool ok = reference::Inflate(input + input_offset, input_size - input_offset, expected, &want);
  CheckStreamed(input + input_offset, input_size - input_offset, expected, ok, want);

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
