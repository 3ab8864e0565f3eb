#include "extractor/pack_deflate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/inflate.h"

namespace packrift {
namespace {

class StringSource : public TByteSource {
 public:
  explicit StringSource(const std::string& data) : data_(data) {}
  bool Read(uint8_t* out, size_t size) override {
    // A read gives the full size or fails without moving on.
    if (data_.size() - at_ < size) return false;
    std::copy(data_.begin() + at_, data_.begin() + at_ + size, out);
    at_ += size;
    return true;
  }

 private:
  // Held by reference, so the string must outlive the source.
  const std::string& data_;
  size_t at_ = 0;
};

class StringSink : public TByteSink {
 public:
  bool Write(uint8_t* data, size_t size) override {
    text.append(reinterpret_cast<char*>(data), size);
    return true;
  }
  std::string text;
};

// Text that deflates to some half, several pieces long.
std::string Sample(size_t size) {
  // The fixed seed gives the same bytes on every run.
  std::mt19937 random(7);
  std::string data;
  while (data.size() < size) {
    data += "entry " + std::to_string(random() % 1000) + " ";
    data += static_cast<char>(random());
  }
  data.resize(size);
  return data;
}

}  // namespace

TEST(PackDeflate, StreamedMakesTheSameStreamAsWhole) {
  // No bytes, one byte, less than one piece, and three full pieces with a last one of 17 bytes.
  for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, 3 * kStreamPieceSize + 17}) {
    SCOPED_TRACE(size);
    std::string data = Sample(size);
    TBuffer whole;
    ASSERT_TRUE(DeflateWhole(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &whole));
    StringSource source(data);
    StringSink sink;
    uint64_t packed_size = 0;
    ASSERT_EQ(TStreamStatus::kDone, DeflateStreamed(&source, data.size(), &sink, &packed_size));
    EXPECT_EQ(whole.size(), packed_size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.data()), whole.size()), sink.text);
    TBuffer inflated;
    ASSERT_TRUE(InflateToSize(whole.data(), 0, whole.size(), &inflated, 0, data.size()));
    EXPECT_EQ(data, std::string(reinterpret_cast<char*>(inflated.data()), inflated.size()));
  }
}

TEST(PackDeflate, StreamedReportsTheFailingSide) {
  std::string data = Sample(2 * kStreamPieceSize);
  std::string short_data = data.substr(0, kStreamPieceSize);
  // Holds one piece where two are announced, so the first read succeeds and the second fails.
  StringSource cut(short_data);
  StringSink sink;
  uint64_t packed_size = 0;
  EXPECT_EQ(TStreamStatus::kReadFailed, DeflateStreamed(&cut, data.size(), &sink, &packed_size));
  class Refusing : public TByteSink {
   public:
    bool Write(uint8_t*, size_t) override { return false; }
  } refusing;
  // Holds all the announced bytes, so only the sink can fail.
  StringSource source(data);
  EXPECT_EQ(TStreamStatus::kWriteFailed,
            DeflateStreamed(&source, data.size(), &refusing, &packed_size));
}

}  // namespace packrift
