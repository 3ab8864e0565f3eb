#include "common/failure_reasons.h"

#include <gtest/gtest.h>

TEST(FailureReasons, GroupedDigits) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {19904, "19,904"},
      {1234567, "1,234,567"},
      {100000, "100,000"},
      {4294967296u, "4,294,967,296"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(text, GroupedDigits(count));
}
