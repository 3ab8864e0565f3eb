// InflateToSize, and beside it, on the streams where decoders part ways,
// InflateStreamed: data held whole and data streamed in pieces get the one
// verdict, zlib's.
#include "common/inflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/inflate_stream.h"
#include "tests/deflate_writer.h"
#include "tests/zlib_stream.h"

namespace {

using test::Compress;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Inflates |stream| expecting |expected| bytes into a buffer pre-filled with
// '#'; returns the result and the buffer's content.
bool Inflate(const std::string& stream, size_t expected, std::string* out) {
  TBuffer buffer;
  buffer.Resize(expected);
  if (expected > 0) std::memset(buffer.data(), '#', expected);
  bool ok = InflateToSize(Bytes(stream), 0, stream.size(), &buffer, 0, expected);
  out->clear();
  if (buffer.size() > 0) out->assign(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return ok;
}

// Hands out |data| in the pieces asked for.
class StringSource : public TByteSource {
 public:
  explicit StringSource(const std::string& data) : data_(data) {}
  bool Read(uint8_t* out, size_t size) override {
    if (size > data_.size() - position_) return false;
    std::memcpy(out, data_.data() + position_, size);
    position_ += size;
    return true;
  }

 private:
  const std::string& data_;
  size_t position_ = 0;
};

// Keeps what it is handed.
class StringSink : public TByteSink {
 public:
  bool Write(uint8_t* data, size_t size) override {
    text.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string text;
};

// Inflates |stream| in pieces, as data too large to hold are; true when it
// gives exactly |expected| bytes, which are then in |*out|.
bool InflateInPieces(const std::string& stream, size_t expected, std::string* out) {
  StringSource source(stream);
  StringSink sink;
  bool ok = InflateStreamed(&source, stream.size(), &sink, expected) == TStreamStatus::kDone;
  *out = ok ? sink.text : std::string();
  return ok;
}

// What a hand-written block holds: |text| as literals, then, where
// |length_symbol| is not 0, a match of that length symbol (no extra bits)
// whose distance codeword is the |distance_bits| low bits of
// |distance_code|, then the end of the block.
struct Body {
  std::string_view text;
  int length_symbol;
  uint32_t distance_code;
  int distance_bits;
};

void WriteBody(const Body& body, const test::HuffmanCode& litlen, test::BitWriter* out) {
  for (char c : body.text) litlen.Write(out, static_cast<unsigned char>(c));
  if (body.length_symbol != 0) {
    litlen.Write(out, body.length_symbol);
    out->Code(body.distance_code, body.distance_bits);
  }
  litlen.Write(out, 256);
}

// The deflate data of one block with the fixed codes.
std::string FixedBlock(const Body& body) {
  test::BitWriter out;
  out.Field(1, 1);  // The last block.
  out.Field(1, 2);  // Fixed codes.
  WriteBody(body, test::FixedLiteralCode(), &out);
  return out.Bytes();
}

// A dynamic block whose literal/length code has two-bit codewords for "a",
// "b", the end of the block and length 3 (symbol 257), and whose distance
// code has the code lengths |distance|.
struct DynamicCodes {
  int litlen_count;           // HLIT + 257, the literal/length code lengths declared.
  std::vector<int> distance;  // HDIST + 1 of them.
  int repeat = 0;             // Not 0: the last code lengths, zeros, written as one
                              // repeat (symbol 17) of this many zeros,
  int past = 0;               // of which this many lie past the declared count.
};

// |count| distance code lengths: one bit for distances 1 and 2, no
// codeword for the rest.
std::vector<int> TwoDistances(size_t count) {
  std::vector<int> lengths(count, 0);
  lengths[0] = lengths[1] = 1;
  return lengths;
}

// The deflate data of one such block.
std::string DynamicBlock(const DynamicCodes& block, const Body& body) {
  std::vector<int> litlen(block.litlen_count, 0);
  for (int symbol : {int{'a'}, int{'b'}, 256, 257}) litlen[symbol] = 2;
  std::vector<int> lengths = litlen;
  lengths.insert(lengths.end(), block.distance.begin(), block.distance.end());
  std::vector<test::LengthSymbol> symbols = test::EachLength(lengths);
  if (block.repeat > 0) {
    symbols.resize(symbols.size() - (block.repeat - block.past));
    symbols.push_back({17, static_cast<uint32_t>(block.repeat - 3)});
  }
  test::BitWriter out;
  test::DynamicHeader(&out, block.litlen_count, static_cast<int>(block.distance.size()), symbols);
  WriteBody(body, test::HuffmanCode(litlen), &out);
  return out.Bytes();
}

}  // namespace

TEST(InflateToSize, ExactLengthSucceeds) {
  std::string data(100000, 'a');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>(i);
  std::string out;
  EXPECT_TRUE(Inflate(Compress(data), data.size(), &out));
  EXPECT_EQ(data, out);
}

TEST(InflateToSize, WrongLengthFailsAndLeavesOutputUntouched) {
  std::string data = "0123456789";
  std::string stream = Compress(data);
  for (size_t expected : {9u, 11u, 0u, 1000u}) {
    std::string out;
    EXPECT_FALSE(Inflate(stream, expected, &out)) << expected;
    EXPECT_EQ(std::string(expected, '#'), out) << expected;
  }
}

TEST(InflateToSize, DamagedStreamsFail) {
  std::string data(5000, 'x');
  std::string stream = Compress(data);
  std::string bad_check = stream;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  std::string bad_header = stream;
  bad_header[0] = 0x00;
  std::string cut = stream.substr(0, stream.size() - 5);
  std::string out;
  for (const std::string& damaged : {bad_check, bad_header, cut, std::string()}) {
    EXPECT_FALSE(Inflate(damaged, data.size(), &out));
    EXPECT_EQ(std::string(data.size(), '#'), out);
  }
}

TEST(InflateToSize, TrailingBytesAfterTheStreamAreIgnored) {
  std::string data = "payload";
  std::string out;
  EXPECT_TRUE(Inflate(Compress(data) + "garbage after the end", data.size(), &out));
  EXPECT_EQ(data, out);
}

TEST(InflateToSize, EmptyStreamInflatesToNothing) {
  std::string out;
  EXPECT_TRUE(Inflate(Compress(""), 0, &out));
  EXPECT_EQ("", out);
}

TEST(InflateToSize, OffsetsAndAShorterOutput) {
  std::string data = "abcdef";
  std::string input = "XY" + Compress(data);
  TBuffer buffer;
  buffer.Resize(10);
  std::memset(buffer.data(), '-', 10);
  ASSERT_TRUE(InflateToSize(Bytes(input), 2, input.size() - 2, &buffer, 3, data.size()));
  EXPECT_EQ("---abcdef-", std::string(reinterpret_cast<char*>(buffer.data()), 10));
  TBuffer empty;
  ASSERT_TRUE(InflateToSize(Bytes(input), 2, input.size() - 2, &empty, 0, data.size()));
  EXPECT_EQ(data, std::string(reinterpret_cast<char*>(empty.data()), empty.size()));
}

TEST(InflateToSize, ImpossibleSizeFailsWithoutAllocating) {
  std::string stream = Compress("tiny");
  TBuffer empty;
  // Far beyond what a stream of this length can yield.
  EXPECT_FALSE(InflateToSize(Bytes(stream), 0, stream.size(), &empty, 0, size_t{1} << 30));
  EXPECT_EQ(0u, empty.size());
}

// The streams that a lenient decoder reads and zlib refuses, each beside a
// twin that zlib reads, so that the one difference is the row's point.
// Every stream carries the Adler-32 of |data|, so a decoder that reads the
// damaged code as the comment says gets data that the check value vouches
// for; the programs still refuse them, as zlib does, held whole or streamed.
TEST(InflateToSize, OneVerdictWhereDecodersDiffer) {
  // "ab", then length 3 at distance 2 (distance symbol 1, codeword "1").
  const Body kAbab = {"ab", 257, 1, 1};
  const std::string kA259 = std::string(259, 'a');
  struct Row {
    const char* what;
    std::string deflate;
    std::string data;
    bool accepted;
  } rows[] = {
      // Symbols 286 and 287 have a fixed codeword but stand for no length
      // ("invalid literal/length code"); a lenient decoder takes them for
      // 258, as symbol 285.
      {"length symbol 285", FixedBlock({"a", 285, 0, 5}), kA259, true},
      {"length symbol 286", FixedBlock({"a", 286, 0, 5}), kA259, false},
      {"length symbol 287", FixedBlock({"a", 287, 0, 5}), kA259, false},
      // HLIT and HDIST can declare 288 and 32 code lengths; zlib takes at
      // most 286 and 30, the symbols that have a meaning ("too many length
      // or distance symbols").
      {"HLIT of 286 codes", DynamicBlock({286, {1, 1}}, kAbab), "ababa", true},
      {"HLIT of 288 codes", DynamicBlock({288, {1, 1}}, kAbab), "ababa", false},
      {"HDIST of 30 codes", DynamicBlock({258, TwoDistances(30)}, kAbab), "ababa", true},
      {"HDIST of 32 codes", DynamicBlock({258, TwoDistances(32)}, kAbab), "ababa", false},
      // A repeat may not run past the code lengths that HLIT and HDIST
      // declare ("invalid bit length repeat"); a lenient decoder drops the
      // surplus.
      {"zero repeat up to the declared count", DynamicBlock({258, {1, 1, 0, 0, 0}, 3, 0}, kAbab),
       "ababa", true},
      {"zero repeat past the declared count", DynamicBlock({258, {1, 1, 0, 0}, 3, 1}, kAbab),
       "ababa", false},
      // A distance code without codewords ("invalid distance code" at the
      // first match); a lenient decoder reads any one bit as distance
      // symbol 0, distance 1.
      {"no distance codes, no match", DynamicBlock({258, {0}}, {"aaa", 0, 0, 0}), "aaa", true},
      {"match against no distance codes", DynamicBlock({258, {0}}, {"a", 257, 0, 1}), "aaaa",
       false},
      // A distance code of one codeword, "0" ("invalid distance code" for
      // "1"); a lenient decoder reads "1" as the same symbol.
      {"match with the one distance codeword", DynamicBlock({258, {1}}, {"a", 257, 0, 1}), "aaaa",
       true},
      {"match with the missing second codeword", DynamicBlock({258, {1}}, {"a", 257, 1, 1}), "aaaa",
       false},
  };
  for (const Row& row : rows) {
    const std::string stream = test::ZlibStreamOf(row.deflate, row.data);
    std::string out;
    EXPECT_EQ(row.accepted, Inflate(stream, row.data.size(), &out)) << row.what;
    EXPECT_EQ(row.accepted ? row.data : std::string(row.data.size(), '#'), out) << row.what;
    EXPECT_EQ(row.accepted, InflateInPieces(stream, row.data.size(), &out)) << row.what;
    EXPECT_EQ(row.accepted ? row.data : std::string(), out) << row.what << ", streamed";
    std::string bad_check = stream;
    bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
    for (size_t wrong : {row.data.size() - 1, row.data.size() + 1}) {
      EXPECT_FALSE(Inflate(stream, wrong, &out)) << row.what << ", length " << wrong;
      EXPECT_FALSE(InflateInPieces(stream, wrong, &out)) << row.what << ", streamed " << wrong;
    }
    EXPECT_FALSE(Inflate(bad_check, row.data.size(), &out)) << row.what << ", check value";
    EXPECT_FALSE(InflateInPieces(bad_check, row.data.size(), &out)) << row.what << ", streamed";
  }
}

// What the archive fuzz target found: zlib's own stream of "packed " x 40
// with one byte changed, so that a length symbol 285 became 286. The check
// value still matches, because a decoder that takes 286 for 258 rebuilds
// the data; refused all the same, held and streamed.
TEST(InflateToSize, MutatedStreamFromTheArchiveTarget) {
  const std::string stream(
      "\x78\x9c\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x18\xa3\x50\x29\x00\xba\x31\x65\x41", 19);
  std::string out;
  EXPECT_FALSE(Inflate(stream, 280, &out));
  EXPECT_EQ(std::string(280, '#'), out);
  EXPECT_FALSE(InflateInPieces(stream, 280, &out));
  // The control: an unchanged stream of the same data is read.
  std::string packed;
  for (int i = 0; i < 40; ++i) packed += "packed ";
  EXPECT_TRUE(Inflate(Compress(packed), 280, &out));
  EXPECT_EQ(packed, out);
}
