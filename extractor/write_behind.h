// write_behind.h: WriteBehind, which writes the files of Packrift's entries
// on threads of its own while the entries after them are made, holding back
// each entry's lines until its write is done.
//
// Writing the bytes of the files costs the thread that prints and creates
// them as much as creating them. Only files that were just made anew are
// handed over: no other entry can be writing to such a file, and no other
// file is touched by the write. The lines of every entry wait until the
// writes of that entry and of every entry before it are done, so that the
// console shows the lines of a run on one thread, "    write error" in its
// place included.
#ifndef EXTRACTOR_WRITE_BEHIND_H_
#define EXTRACTOR_WRITE_BEHIND_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/buffer.h"
#include "common/platform.h"

namespace packrift {

class WriteBehind {
 public:
  // |threads| writers, which hold at most |max_writes| files and
  // |max_bytes| of data not written yet (a single file may exceed the
  // bytes). With no threads every write is done at once.
  WriteBehind(unsigned threads, int max_writes, uint64_t max_bytes);
  // Waits for every write and prints every line held back.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // A line of the current entry, printed with WriteLine or, when |failure|,
  // WriteFailureLine, once everything before it has been printed.
  void Line(std::string text, bool failure = false);

  // Hands the write of |data| into |file|, just made anew and empty at
  // |path|, and its close to a writer; a failure adds "    write error" to
  // the current entry's lines and, when they are printed, says the path and
  // the system's reason (SayFailureReason). A write that went through is
  // counted then (TallyWritten).
  void Write(std::unique_ptr<platform::File> file, TBuffer data, std::string path);

  // Waits until every write handed over so far is done, so that the
  // calling thread may open any file again.
  void Drain();

  // Ends the current entry: its lines are printed as soon as they may be.
  void EndEntry();

 private:
  struct Entry {
    std::vector<std::pair<std::string, bool>> lines;
    bool ended = false;
    int writes_left = 0;        // Guarded by mutex_.
    bool write_failed = false;  // Guarded by mutex_.
    // The file that failed and why; guarded by mutex_.
    std::string failed_path;
    std::string failure_reason;
    // The bytes handed to a writer, when one was; calling thread only.
    bool handed = false;
    uint64_t handed_bytes = 0;
  };
  struct Task {
    Entry* entry;
    std::unique_ptr<platform::File> file;
    TBuffer data;
    std::string path;
  };

  void Work();
  // Prints the lines of the entries at the front that are done. Calling
  // thread only; |lock| holds mutex_.
  void PrintDone(std::unique_lock<std::mutex>& lock);

  const int max_writes_;
  const uint64_t max_bytes_;
  std::deque<std::unique_ptr<Entry>> entries_;  // Calling thread only; not yet printed.
  std::mutex mutex_;
  std::condition_variable work_;  // A task was queued, or the end came.
  std::condition_variable done_;  // A write is done.
  std::deque<Task> tasks_;
  uint64_t pending_bytes_ = 0;  // Of the writes handed over and not done.
  int pending_writes_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace packrift

#endif  // EXTRACTOR_WRITE_BEHIND_H_
