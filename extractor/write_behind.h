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

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/buffer.h"
#include "common/mutex.h"
#include "common/platform.h"
#include "common/thread_annotations.h"
#include "common/worker_threads.h"

namespace packrift {

// Writes |data| into |file| and closes it, on any thread; false when either
// failed, with the system's reason (of the write, else of the close) in
// |*reason|.
bool WriteAndClose(platform::File* file, const TBuffer& data, std::string* reason);

// Made and used by the thread that prints the entries; its writers touch
// only the tasks handed to them and the members guarded by mutex_.
class WriteBehind {
 public:
  // |threads| writers, which hold at most |max_writes| files and
  // |max_bytes| of data not written yet (a single file may exceed the
  // bytes). With no threads every write is done at once, and every line
  // printed at once.
  WriteBehind(unsigned threads, int max_writes, uint64_t max_bytes);
  // Waits for every write and prints every line held back.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // A line of the current entry, printed with WriteLine or, when |failure|,
  // WriteFailureLine: at once when no line before it waits, else once
  // everything before it has been printed.
  void Line(std::string text, bool failure = false);

  // A line of the current entry that warns (WriteWarningLine), held back
  // as Line holds its lines.
  void WarningLine(std::string text);

  // Hands the write of |data| into |file|, just made anew and empty at
  // |path|, and its close to a writer; a failure adds "    write error" to
  // the current entry's lines and, when they are printed, says the path and
  // the system's reason (SayFailureReason). A write that went through is
  // counted then (TallyWritten).
  void Write(std::unique_ptr<platform::File> file, TBuffer data, std::string path);

  // A write of the current entry's file that another thread has done
  // already: counted, or said as a failed write ("    write error", then
  // the path and the system's |reason|), in its place among the lines, as
  // a write handed over would be.
  void Done(bool written, uint64_t size, std::string path, std::string reason);

  // Waits until every write handed over so far is done, so that the
  // calling thread may open any file again.
  void Drain();

  // Ends the current entry: its lines are printed as soon as they may be.
  void EndEntry();

 private:
  enum class LineKind { kPlain, kFailure, kWarning };
  struct Entry {
    // The calling thread's: the lines held back, whether the entry ended,
    // and how many writes it handed over.
    std::vector<std::pair<std::string, LineKind>> lines;
    bool ended = false;
    int handed = 0;
    uint64_t handed_bytes = 0;
    // A write done elsewhere that failed (Done): said when the lines are.
    bool done_failed = false;
    std::string done_path;
    std::string done_reason;
    // Guarded by the WriteBehind's mutex_, which the analysis cannot name
    // from here: counted down and set by the writers, with the file that
    // failed and why.
    int writes_left = 0;
    bool write_failed = false;
    std::string failed_path;
    std::string failure_reason;
  };
  struct Task {
    Entry* entry;
    std::unique_ptr<platform::File> file;
    TBuffer data;
    std::string path;
  };

  void Work() EXCLUDES(mutex_);
  // Prints the lines of the entries at the front that are done; releases
  // mutex_ while it prints. Calling thread only.
  void PrintDone() REQUIRES(mutex_);
  static void Print(const std::pair<std::string, LineKind>& line);
  void Hold(std::string text, LineKind kind);

  const int max_writes_;
  const uint64_t max_bytes_;
  std::deque<std::unique_ptr<Entry>> entries_;  // Calling thread only; not yet printed.
  Mutex mutex_;
  CondVar work_;  // A task was queued, or the end came.
  CondVar done_;  // A write is done.
  std::deque<Task> tasks_ GUARDED_BY(mutex_);
  uint64_t pending_bytes_ GUARDED_BY(mutex_) = 0;  // Of the writes handed over and not done.
  int pending_writes_ GUARDED_BY(mutex_) = 0;
  bool ending_ GUARDED_BY(mutex_) = false;
  WorkerThreads threads_;  // Last: joined before the members they use go.
};

}  // namespace packrift

#endif  // EXTRACTOR_WRITE_BEHIND_H_
