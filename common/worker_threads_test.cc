/*
 * Checks that RunEach makes every call exactly once, with fewer or more threads than parts, and
 * that WorkerThreads starts and joins what it is asked for.
 */
#include "common/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(RunEach, EveryPartOnceWithAnyThreadCount) {
  for (unsigned threads : {0u, 1u, 2u, 8u}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{200}}) {
      std::vector<std::atomic<int>> calls(count);
      // The counters are atomic because a part handed out twice could be counted by two threads at
      // once.
      RunEach(count, threads, [&calls](size_t k) { ++calls[k]; });
      for (size_t k = 0; k < count; ++k) {
        EXPECT_EQ(1, calls[k].load()) << threads << " threads, part " << k;
      }
    }
  }
}

TEST(WorkerThreads, StartsThemAllAndJoinsThemAll) {
  std::mutex mutex;
  std::set<std::thread::id> ids;
  WorkerThreads threads;
  EXPECT_EQ(5u, threads.Start(5, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ids.insert(std::this_thread::get_id());
  }));
  // Once joined, no thread can still insert, so ids is read below without the lock.
  threads.Join();
  EXPECT_TRUE(threads.empty());
  EXPECT_EQ(5u, ids.size());
  EXPECT_EQ(0u, ids.count(std::this_thread::get_id()));
}

}  // namespace
