#include "common/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace {

// Counts the items between the start of their load and the end of their use,
// the most of them at any one time, and their cost at that time.
struct InFlight {
  std::mutex mutex;
  size_t items = 0;
  uint64_t cost = 0;
  size_t most_items = 0;
  uint64_t most_cost = 0;

  void Begin(uint64_t item_cost) {
    std::lock_guard<std::mutex> lock(mutex);
    ++items;
    cost += item_cost;
    if (items > most_items) most_items = items;
    if (cost > most_cost) most_cost = cost;
  }
  void End(uint64_t item_cost) {
    std::lock_guard<std::mutex> lock(mutex);
    --items;
    cost -= item_cost;
  }
};

TEST(OrderedPipeline, UsesEveryResultInOrderWithAnyWorkerCount) {
  for (unsigned workers : {0u, 1u, 3u, 8u}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{500}}) {
      std::vector<size_t> used;
      RunOrdered<size_t>(
          count, workers, TPipelineWindow{4, 1000}, [](size_t) { return uint64_t{1}; },
          [](size_t i) { return i * 7 + 1; },
          [&used](size_t i, size_t result) {
            EXPECT_EQ(i * 7 + 1, result);
            used.push_back(i);
          });
      ASSERT_EQ(count, used.size()) << workers << " workers";
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(i, used[i]);
    }
  }
}

TEST(OrderedPipeline, StaysWithinTheWindow) {
  struct Case {
    TPipelineWindow window;
    uint64_t item_cost;
    size_t most_items;  // The bound the window sets.
  } cases[] = {
      {{3, 1000}, 1, 3},  // Bounded by the item count.
      {{16, 10}, 4, 2},   // Bounded by the cost: two items of 4 within 10.
      {{16, 10}, 50, 1},  // An item above the whole cost still goes, alone.
  };
  for (const Case& c : cases) {
    InFlight flight;
    RunOrdered<int>(
        200, 6, c.window, [&c](size_t) { return c.item_cost; },
        [&](size_t) {
          flight.Begin(c.item_cost);
          return 0;
        },
        [&](size_t, int) { flight.End(c.item_cost); });
    EXPECT_LE(flight.most_items, c.most_items);
    if (c.most_items > 1) {
      EXPECT_LE(flight.most_cost, c.window.cost);
    }
  }
}

TEST(OrderedPipeline, LoadsRunAheadOnSeveralThreads) {
  // The load of item 0 finishes only once item 2's load has begun, which a
  // pipeline that loads one item at a time could never do.
  std::mutex mutex;
  std::condition_variable started;
  bool third_started = false;
  bool overlapped = false;
  RunOrdered<int>(
      4, 3, TPipelineWindow{4, 100}, [](size_t) { return uint64_t{1}; },
      [&](size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        if (i == 2) {
          third_started = true;
          started.notify_all();
        }
        if (i == 0) {
          overlapped =
              started.wait_for(lock, std::chrono::seconds(30), [&] { return third_started; });
        }
        return static_cast<int>(i);
      },
      [](size_t, int) {});
  EXPECT_TRUE(overlapped);
}

// A use that gives false ends the run after it: no later item is used,
// and RunOrdered returns with every worker ended.
TEST(OrderedPipeline, AUseThatGivesFalseEndsTheRun) {
  for (unsigned workers : {0u, 1u, 3u}) {
    for (size_t last : {size_t{0}, size_t{5}, size_t{99}}) {
      std::vector<size_t> used;
      std::atomic<size_t> loads{0};
      RunOrdered<size_t>(
          100, workers, TPipelineWindow{4, 1000}, [](size_t) { return uint64_t{1}; },
          [&loads](size_t i) {
            ++loads;
            return i;
          },
          [&used, last](size_t i, size_t result) {
            used.push_back(result);
            return i != last;
          });
      ASSERT_EQ(last + 1, used.size()) << workers << " workers";
      for (size_t i = 0; i <= last; ++i) EXPECT_EQ(i, used[i]);
      // The workers load no more than the window ahead of the last use.
      EXPECT_LE(loads.load(), last + 1 + 4) << workers << " workers";
    }
  }
}

}  // namespace
