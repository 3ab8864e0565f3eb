// deflate_writer.h: deflate streams written bit by bit, for the tests that
// need what no compressor writes: header fields, codes and repeats that
// decoders read differently.
//
// Header-only, like zlib_stream.h, so that the inflate backend tests, which
// link no test library, can use it.
#ifndef TESTS_DEFLATE_WRITER_H_
#define TESTS_DEFLATE_WRITER_H_

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

// Bits in deflate's order: each byte is filled from its least significant
// bit up.
class BitWriter {
 public:
  // The |count| low bits of |value|, the least significant first: how
  // header fields and extra bits are stored.
  void Field(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }

  // A Huffman codeword of |length| bits, the most significant first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }

  // The bytes written so far, the last one padded with zero bits.
  const std::string& Bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_ += '\0';
    bytes_.back() = static_cast<char>(bytes_.back() | bit << used_);
    used_ = (used_ + 1) % 8;
  }

  std::string bytes_;
  int used_ = 0;
};

// The canonical Huffman code of the code lengths |lengths| (0: the symbol
// has no codeword), assigned as deflate assigns it: shorter codewords first,
// and within one length in the order of the symbols.
class HuffmanCode {
 public:
  explicit HuffmanCode(std::vector<int> lengths)
      : lengths_(std::move(lengths)), codes_(lengths_.size()) {
    int longest = *std::max_element(lengths_.begin(), lengths_.end());
    std::vector<uint32_t> count(longest + 1), next(longest + 1);
    for (int length : lengths_) count[length] += length > 0 ? 1 : 0;
    uint32_t code = 0;
    for (int bits = 1; bits <= longest; ++bits) {
      code = (code + count[bits - 1]) << 1;
      next[bits] = code;
    }
    for (size_t symbol = 0; symbol < lengths_.size(); ++symbol) {
      if (lengths_[symbol] > 0) codes_[symbol] = next[lengths_[symbol]]++;
    }
  }

  void Write(BitWriter* out, int symbol) const { out->Code(codes_[symbol], lengths_[symbol]); }
  const std::vector<int>& Lengths() const { return lengths_; }

 private:
  std::vector<int> lengths_;
  std::vector<uint32_t> codes_;
};

// The fixed literal/length code of deflate, all 288 symbols.
inline HuffmanCode FixedLiteralCode() {
  std::vector<int> lengths(288, 8);
  std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
  std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
  return HuffmanCode(lengths);
}

// One symbol of the code-length alphabet: 0 to 15 a code length, 16 to 18 a
// repeat, counted by its |extra| bits (2, 3 and 7 of them).
struct LengthSymbol {
  int symbol;
  uint32_t extra = 0;
};

// Each of |lengths| as a symbol of its own.
inline std::vector<LengthSymbol> EachLength(const std::vector<int>& lengths) {
  std::vector<LengthSymbol> symbols;
  for (int length : lengths) symbols.push_back({length});
  return symbols;
}

// Starts the last block of a stream, a dynamic one: HLIT and HDIST declare
// |litlen_count| (257 to 288) and |distance_count| (1 to 32) code lengths,
// and |symbols| give them, under a code-length code that holds all 19
// symbols (four bits for 0 to 12, five for 13 to 18).
inline void DynamicHeader(BitWriter* out, int litlen_count, int distance_count,
                          const std::vector<LengthSymbol>& symbols) {
  out->Field(1, 1);  // The last block.
  out->Field(2, 2);  // Dynamic codes.
  out->Field(litlen_count - 257, 5);
  out->Field(distance_count - 1, 5);
  out->Field(19 - 4, 4);
  std::vector<int> precode_lengths(19, 4);
  std::fill(precode_lengths.begin() + 13, precode_lengths.end(), 5);
  const HuffmanCode precode(precode_lengths);
  const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int symbol : kOrder) out->Field(precode.Lengths()[symbol], 3);
  const int kExtraBits[3] = {2, 3, 7};
  for (const LengthSymbol& length : symbols) {
    precode.Write(out, length.symbol);
    if (length.symbol >= 16) out->Field(length.extra, kExtraBits[length.symbol - 16]);
  }
}

// The zlib stream of the raw deflate data |deflate|, which inflates to
// |data|: the header 78 01 in front, |data|'s Adler-32 behind.
inline std::string ZlibStreamOf(const std::string& deflate, std::string_view data) {
  uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uInt>(data.size()));
  std::string stream = "\x78\x01" + deflate;
  for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>(adler >> shift);
  return stream;
}

}  // namespace test

#endif  // TESTS_DEFLATE_WRITER_H_
