/*
 * Checks the text ShortSize makes on both sides of its rounding limits, such as 999499 and 999500
 * bytes, and at zero and the largest 64-bit count.
 */
#include "common/run_tally.h"

#include <gtest/gtest.h>

TEST(RunTally, ShortSize) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.00 kB"},
      {1040000000, "1.04 GB"},
      {38200000, "38.2 MB"},
      {999499, "999 kB"},
      {999500, "1.00 MB"},
      {9994999, "9.99 MB"},
      {9995000, "10.0 MB"},
      {123456789012, "123 GB"},
      {UINT64_MAX, "18.4 EB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(text, ShortSize(bytes)) << bytes;
}
