/*
 * Checks that a thread count is read strictly and capped, first from plain text, then through an
 * environment variable that is unset, valid and unusable in turn.
 */
#include "common/thread_count.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

TEST(ThreadCount, ParsesDecimalCountsFromOne) {
  struct Case {
    const char* value;
    unsigned count;
  } cases[] = {
      {"1", 1},
      {"4", 4},
      {"016", 16},
      {"17", kMaxThreads},
      {"99999999999999999999", kMaxThreads},
      {"0", 0},
      {"", 0},
      {"-2", 0},
      {"3 ", 0},
      {" 3", 0},
      {"2x", 0},
      {"0x4", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.count, ParseThreadCount(c.value)) << c.value;
}

TEST(ThreadCount, TakesTheVariableOrTheCores) {
  // putenv keeps the strings themselves, so they outlive the test.
  static char three[] = "PG_THREAD_COUNT_TEST=3";
  static char garbage[] = "PG_THREAD_COUNT_TEST=many";
  unsigned cores = std::thread::hardware_concurrency();
  // The same fallback as in ThreadCount: 0 cores give 1, 8 give 8, 32 give 16.
  unsigned expected = cores == 0 ? 1 : cores < kMaxThreads ? cores : kMaxThreads;
  EXPECT_EQ(expected, ThreadCount("PG_THREAD_COUNT_TEST"));
  ASSERT_EQ(0, putenv(three));
  EXPECT_EQ(3u, ThreadCount("PG_THREAD_COUNT_TEST"));
  // Replaces the 3, so the result has to return to the core count.
  ASSERT_EQ(0, putenv(garbage));
  EXPECT_EQ(expected, ThreadCount("PG_THREAD_COUNT_TEST"));
}
