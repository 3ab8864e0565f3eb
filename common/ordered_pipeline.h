// ordered_pipeline.h: RunOrdered, which prepares numbered items on worker
// threads ahead of the one in use and hands them to the calling thread in
// their order.
//
// Both programs spend their time in two kinds of work per file: work that
// depends on nothing but the file's own bytes (reading, inflating) and work
// whose order is seen (printing lines, creating and writing files, reading
// back what was written). RunOrdered runs the first kind on workers and the
// second on the calling thread, one item at a time in index order, so that a
// run with any number of workers prints and writes exactly what a run with
// none does. How far the workers may run ahead is bounded both in items and
// in a cost (the bytes an item holds), so memory stays within the window
// whatever the input.
#ifndef COMMON_ORDERED_PIPELINE_H_
#define COMMON_ORDERED_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/mutex.h"
#include "common/thread_annotations.h"
#include "common/worker_threads.h"

// How far the workers may run ahead of the item in use, that item included.
struct TPipelineWindow {
  size_t items = 1;   // At least 1.
  uint64_t cost = 0;  // The items' costs together; an item alone may exceed it.
};

// Calls |load|(i), which returns a Result, for every i in [0, |count|), and
// |use|(i, Result&&) on the calling thread for i = 0, 1, ... in that order,
// each use after its own load. With |workers| 0 every load runs on the
// calling thread right before its use. Otherwise up to |workers| threads run
// the loads, in index order, never more than the window ahead: an item is
// taken up only while the items taken and not yet used number fewer than
// |window|.items and their |cost|(i) together, its own added, stays within
// |window|.cost, or when nothing else is taken. A |use| that returns bool
// and gives false ends the run there: no later item is used, and the loads
// under way are finished and dropped. Returns when every item has been used
// (or the run ended) and every worker has ended.
//
// |load| must be safe to call from several threads at once and alongside
// |use|; |cost| is called on any thread and must be pure. Neither may throw.
template <typename Result, typename Load, typename Cost, typename Use>
void RunOrdered(size_t count, unsigned workers, TPipelineWindow window, Cost cost, Load load,
                Use use);

// Implementation details of the template.
namespace ordered_pipeline_internal {

// The items between the workers and the calling thread. Shared by them all;
// every member below mutex_ is guarded by it, the rest constant.
template <typename Result, typename Cost>
class Window {
 public:
  Window(size_t count, TPipelineWindow limits, Cost* cost)
      : limits_(limits), cost_(cost), count_(count), slots_(limits.items) {}

  // Waits until an item may be taken up and returns its index, or nullopt
  // when none is left.
  std::optional<size_t> Take() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    while (next_ < count_ && !MayTake()) {
      ++waiting_;
      room_.Wait(&mutex_);
      --waiting_;
    }
    if (next_ >= count_) return std::nullopt;
    taken_cost_ += (*cost_)(next_);
    return next_++;
  }

  void Deliver(size_t index, Result&& result) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    slots_[index % slots_.size()].emplace(std::move(result));
    if (index == used_) ready_.Signal();
  }

  // Waits for the result of the next item in order and hands it over.
  Result Next() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    std::optional<Result>& slot = slots_[used_ % slots_.size()];
    while (!slot) ready_.Wait(&mutex_);
    Result result = std::move(*slot);
    slot.reset();
    return result;
  }

  // Marks the item handed over by Next as used, freeing its place. Waiting
  // workers are woken only once the window is half empty, so that each
  // wakes to several items rather than all of them to one: with small items
  // the wake-ups would otherwise cost more than the work.
  void Used() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    taken_cost_ -= (*cost_)(used_);
    ++used_;
    if (waiting_ == 0) return;
    // With every item taken, the waiting workers wake to end.
    bool half_empty = next_ - used_ <= limits_.items / 2 && taken_cost_ <= limits_.cost / 2;
    if (next_ == count_ || (half_empty && MayTake())) room_.SignalAll();
  }

  // Takes up no further item: the workers end once their loads are done.
  void Stop() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    count_ = next_;
    room_.SignalAll();
  }

 private:
  bool MayTake() const REQUIRES(mutex_) {
    size_t in_flight = next_ - used_;
    if (in_flight == 0) return true;
    return in_flight < limits_.items && taken_cost_ + (*cost_)(next_) <= limits_.cost;
  }

  const TPipelineWindow limits_;
  Cost* const cost_;
  Mutex mutex_;
  CondVar room_;   // Signalled when an item has been used.
  CondVar ready_;  // Signalled when the next item in order is loaded.
  size_t count_ GUARDED_BY(mutex_);
  // Results by index modulo the window.
  std::vector<std::optional<Result>> slots_ GUARDED_BY(mutex_);
  size_t next_ GUARDED_BY(mutex_) = 0;          // The next item to take up.
  size_t used_ GUARDED_BY(mutex_) = 0;          // The next item to use.
  uint64_t taken_cost_ GUARDED_BY(mutex_) = 0;  // Cost of the items taken and not used.
  unsigned waiting_ GUARDED_BY(mutex_) = 0;     // Workers waiting for room.
};

// Calls |use|(i, result); false when it asks the run to end.
template <typename Use, typename Result>
bool CallUse(Use& use, size_t i, Result&& result) {
  if constexpr (std::is_same_v<decltype(use(i, std::move(result))), bool>) {
    return use(i, std::move(result));
  } else {
    use(i, std::move(result));
    return true;
  }
}

}  // namespace ordered_pipeline_internal

template <typename Result, typename Load, typename Cost, typename Use>
void RunOrdered(size_t count, unsigned workers, TPipelineWindow window, Cost cost, Load load,
                Use use) {
  using ordered_pipeline_internal::CallUse;
  if (window.items == 0) window.items = 1;
  ordered_pipeline_internal::Window<Result, Cost> shared(count, window, &cost);
  WorkerThreads threads;
  if (workers > 0 && count > 1) {
    if (workers > count) workers = static_cast<unsigned>(count);
    threads.Start(workers, [&shared, &load] {
      while (std::optional<size_t> index = shared.Take()) shared.Deliver(*index, load(*index));
    });
  }
  // With no worker every item is loaded on the calling thread, in turn.
  if (threads.empty()) {
    for (size_t i = 0; i < count; ++i) {
      if (!CallUse(use, i, load(i))) return;
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    bool go_on = CallUse(use, i, shared.Next());
    shared.Used();
    if (!go_on) {
      shared.Stop();
      break;
    }
  }
  threads.Join();
}

#endif  // COMMON_ORDERED_PIPELINE_H_
