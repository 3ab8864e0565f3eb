/*
 * Runs InflateStreamed and CopyStreamed between an in-memory source and sink that can each be told
 * to fail at a chosen piece, and checks the parsing of the limit's text. The sample data span
 * several pieces, so the loops go round more than once. Status, delivered bytes and source
 * position are compared separately, because a bad stream still has to be read to its end.
 */
#include "common/inflate_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zlib_stream.h"

namespace {

using test::Compress;

// Delivers |data| piece by piece; the read of piece |fail_at| fails.
class StringSource : public TByteSource {
 public:
  // Reads are counted from 0, so the default of -1 matches none of them.
  explicit StringSource(std::string data, int fail_at = -1)
      : data_(std::move(data)), fail_at_(fail_at) {}
  bool Read(uint8_t* out, size_t size) override {
    // The count goes up on each call, failed ones included. Asking for more than is left fails
    // instead of giving a short read, as TByteSource demands.
    if (reads_++ == fail_at_ || size > data_.size() - position_) return false;
    std::memcpy(out, data_.data() + position_, size);
    position_ += size;
    return true;
  }
  size_t position() const { return position_; }

 private:
  std::string data_;
  int fail_at_;
  int reads_ = 0;
  size_t position_ = 0;
};

// Keeps what it is handed and the size of every piece; piece |fail_at| is
// refused.
class StringSink : public TByteSink {
 public:
  explicit StringSink(int fail_at = -1) : fail_at_(fail_at) {}
  bool Write(uint8_t* data, size_t size) override {
    // The number of pieces kept is the index of the one offered. A refused piece is not added, so
    // the index stays put and later pieces would be refused too.
    if (static_cast<int>(pieces.size()) == fail_at_) return false;
    pieces.push_back(size);
    text.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string text;
  std::vector<size_t> pieces;

 private:
  int fail_at_;
};

// Some 3.5 pieces of data that deflate does not shrink to nothing.
std::string SampleData() {
  std::string data(kStreamPieceSize * 7 / 2, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245 + 12345;
    // The top 4 bits choose one of 16 letters, 'a' to 'p'. Each byte thus carries about 4 bits,
    // and the stream comes to roughly half the data, more than one input piece. The fixed seed
    // gives the same data on each call.
    c = static_cast<char>('a' + (x >> 28));
  }
  return data;
}

TEST(InflateStreamed, InflatesInWholePiecesToTheExactLength) {
  std::string data = SampleData();
  std::string stream = Compress(data);
  StringSource source(stream + "trailing bytes");
  StringSink sink;
  // The 14 is the length of "trailing bytes", counted as input though it lies beyond the stream.
  EXPECT_EQ(TStreamStatus::kDone, InflateStreamed(&source, stream.size() + 14, &sink, data.size()));
  EXPECT_TRUE(sink.text == data);
  // 3.5 pieces arrive as three full ones and a last one of 524288 bytes.
  ASSERT_EQ(4u, sink.pieces.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(kStreamPieceSize, sink.pieces[i]);
  // Every input byte is read, those after the stream's end included.
  EXPECT_EQ(stream.size() + 14, source.position());
}

TEST(InflateStreamed, BadStreamsFailHavingHandedOnNoMoreThanExpected) {
  std::string data = SampleData();
  std::string stream = Compress(data);
  std::string bad_check = stream;
  // A zlib stream ends with its Adler-32 value, so flipping a bit of the last byte spoils the
  // check and leaves the compressed data intact.
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  std::string bad_header = stream;
  // The low 4 bits of the first byte name the method and must be 8 for deflate.
  bad_header[0] = 0x00;
  std::string damaged_middle = stream;
  for (size_t i = stream.size() / 2; i < stream.size() / 2 + 64; ++i) damaged_middle[i] = 'Z';
  // "beyond reach" is refused by the ratio before any inflation: a stream of 12 bytes could give
  // at most 12 * 1032 + 1032 = 13416 bytes, far below 1 << 30.
  struct Case {
    const char* what;
    std::string stream;
    size_t expected;
  } cases[] = {
      {"right", stream, data.size()},  // The control: the same stream succeeds.
      {"check value", bad_check, data.size()},
      {"header", bad_header, data.size()},
      {"middle", damaged_middle, data.size()},
      {"cut off", stream.substr(0, stream.size() - 5), data.size()},
      {"cut in half", stream.substr(0, stream.size() / 2), data.size()},
      {"empty", std::string(), data.size()},
      {"one byte short", stream, data.size() - 1},
      {"one byte long", stream, data.size() + 1},
      {"a piece long", stream, data.size() + kStreamPieceSize},
      {"beyond reach", Compress("tiny"), size_t{1} << 30},
  };
  for (const Case& c : cases) {
    StringSource source(c.stream);
    StringSink sink;
    TStreamStatus status = InflateStreamed(&source, c.stream.size(), &sink, c.expected);
    bool right = c.stream == stream && c.expected == data.size();
    EXPECT_EQ(right ? TStreamStatus::kDone : TStreamStatus::kBadStream, status) << c.what;
    // For "one byte short" the first three pieces are handed on; the fourth would bring the total
    // to one more than expected and is held back.
    EXPECT_LE(sink.text.size(), c.expected) << c.what;
    EXPECT_EQ(c.stream.size(), source.position()) << c.what;
  }
}

TEST(InflateStreamed, EmptyStreamInflatesToNothing) {
  std::string stream = Compress("");
  StringSource source(stream);
  StringSink sink;
  EXPECT_EQ(TStreamStatus::kDone, InflateStreamed(&source, stream.size(), &sink, 0));
  // The stream ends with nothing in the output piece, and an empty piece must not reach the sink.
  EXPECT_TRUE(sink.pieces.empty());
}

TEST(InflateStreamed, AFailedReadCountsBeforeABadStream) {
  std::string data = SampleData();
  std::string stream = Compress(data);
  std::string bad_check = stream;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  for (const std::string& input : {stream, bad_check}) {
    // The padding makes the input long enough for a fourth read, the one that fails. By then the
    // stream itself should be over, so the failure is met only if reading goes on after the end or
    // the bad check value.
    StringSource source(input + std::string(3 * kStreamPieceSize, 'x'), /*fail_at=*/3);
    StringSink sink;
    EXPECT_EQ(TStreamStatus::kReadFailed,
              InflateStreamed(&source, input.size() + 3 * kStreamPieceSize, &sink, data.size()));
  }
}

TEST(InflateStreamed, ARefusedPieceStopsTheInflation) {
  std::string data = SampleData();
  std::string stream = Compress(data);
  StringSource source(stream);
  StringSink sink(/*fail_at=*/1);
  EXPECT_EQ(TStreamStatus::kWriteFailed,
            InflateStreamed(&source, stream.size(), &sink, data.size()));
  EXPECT_EQ(1u, sink.pieces.size());
}

TEST(CopyStreamed, CopiesInPiecesAndReportsFailures) {
  std::string data = SampleData();
  StringSource source(data);
  StringSink sink;
  EXPECT_EQ(TStreamStatus::kDone, CopyStreamed(&source, data.size(), &sink));
  EXPECT_TRUE(sink.text == data);
  EXPECT_EQ(4u, sink.pieces.size());
  StringSource failing(data, /*fail_at=*/2);
  StringSink second;
  EXPECT_EQ(TStreamStatus::kReadFailed, CopyStreamed(&failing, data.size(), &second));
  // Reads 0 and 1 succeed and are handed on before read 2 fails.
  EXPECT_EQ(2 * kStreamPieceSize, second.text.size());
  StringSource third_source(data);
  StringSink refusing(/*fail_at=*/0);
  EXPECT_EQ(TStreamStatus::kWriteFailed, CopyStreamed(&third_source, data.size(), &refusing));
}

TEST(WholeDataLimit, TheVariableSetsAByteCountOrIsIgnored) {
  // In 18446744073709551609 the first 19 digits equal the bound (UINT64_MAX - 9) / 10, so the last
  // digit is still taken. The longer number passes that bound after 19 digits. A sign or a blank
  // is no digit and gives the default, where strtoull would accept both.
  struct Case {
    const char* value;
    uint64_t limit;
  } cases[] = {
      {nullptr, kWholeDataLimit},
      {"", kWholeDataLimit},
      {"0", 0},
      {"65536", 65536},
      {"18446744073709551609", 18446744073709551609u},
      {"184467440737095516160", kWholeDataLimit},  // beyond 64 bits
      {"64k", kWholeDataLimit},
      {"-1", kWholeDataLimit},
      {" 1", kWholeDataLimit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.limit, ParseWholeDataLimit(c.value)) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
