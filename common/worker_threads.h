// worker_threads.h: WorkerThreads, the one way both programs start, stop and
// do without threads, and RunEach, a job split into parts.
//
// A thread that the system refuses (no resources, no memory) is done
// without, wherever a thread is asked for: every user of WorkerThreads
// does the work of a thread it did not get on the calling thread, in turn,
// so that a run with no threads at all still does everything. A thread that
// fails ends the run through Fatal (common/console.h), which any thread may
// call.
#ifndef COMMON_WORKER_THREADS_H_
#define COMMON_WORKER_THREADS_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// The threads one piece of work started. Owned and joined by the thread
// that made it; the threads touch only what their |body| hands them.
class WorkerThreads {
 public:
  WorkerThreads() = default;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  // Waits for every thread started to end.
  ~WorkerThreads() { Join(); }

  // Starts up to |count| threads, each running |body|; returns how many
  // run, which may be fewer, or none.
  unsigned Start(unsigned count, const std::function<void()>& body) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back(body);
      } catch (...) {
        break;
      }
    }
    return static_cast<unsigned>(threads_.size());
  }

  size_t size() const { return threads_.size(); }
  bool empty() const { return threads_.empty(); }

  // Waits for every thread started to end.
  void Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

// Calls |work|(k) once for every k below |count|, on up to |threads|
// threads, the calling one among them: each takes the next k not yet taken
// until none is left. Returns when every call has returned. |work| must be
// safe to call from several threads at once.
template <typename Work>
void RunEach(size_t count, unsigned threads, const Work& work) {
  std::atomic<size_t> next{0};
  auto take = [&next, count, &work] {
    for (size_t k = next++; k < count; k = next++) work(k);
  };
  WorkerThreads helpers;
  if (threads > 1 && count > 1) {
    helpers.Start(static_cast<unsigned>(std::min<size_t>(threads - 1, count - 1)), take);
  }
  take();
}

#endif  // COMMON_WORKER_THREADS_H_
