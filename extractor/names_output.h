// names_output.h: the names output file, where harvested candidates go.
#ifndef EXTRACTOR_NAMES_OUTPUT_H_
#define EXTRACTOR_NAMES_OUTPUT_H_

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/mutex.h"
#include "common/platform.h"
#include "common/thread_annotations.h"
#include "common/worker_threads.h"
#include "extractor/candidate_list.h"

namespace packrift {

// One candidate per line, each ended by the platform's line end, buffered.
// An empty path means standard output, where the lines mix with the progress
// lines in order. Made and used by the thread that prints the entries; its
// one background writer owns the file while it runs and shares with that
// thread only the members guarded by mutex_.
class NamesOutput {
 public:
  NamesOutput() = default;
  NamesOutput(const NamesOutput&) = delete;
  NamesOutput& operator=(const NamesOutput&) = delete;
  ~NamesOutput();

  // Creates |path|, replacing an existing file; a link at |path| is
  // followed. False when it cannot be created, when it is a pipe that no
  // process reads, or when it leads to one of |keep| (the run's name files
  // and archives, by identity), which is then left untouched; the caller
  // reports it. A |path| that leads to standard output (by identity) is
  // written through standard output, as an empty one is.
  bool Create(const std::string& path, std::span<const platform::FileIdentity> keep = {});

  // Stores the identity of the open names output file; false when the
  // names go to standard output or no file is open.
  bool Identity(platform::FileIdentity* identity);

  // Appends |name| as one line; a name that a name-file line cannot hold
  // (IsNameFileLine false) is left out. Written nowhere once the file failed.
  void WriteName(std::string_view name);

  // Appends every name of |list|, in its order, as WriteName does; on the
  // thread of WriteInBackground when that runs.
  void WriteList(CandidateList list);

  // Whether WriteInBackground would take a thread: only for a regular file
  // that standard output does not also write to, where the lines then land
  // where they would have landed in turn, and no other writer can tell when
  // they came.
  bool MayWriteInBackground();

  // Lets WriteList settle and write its lists on a thread of its own, in
  // the order they come, while the caller goes on, when
  // MayWriteInBackground. What reads the file during the run calls Sync
  // first.
  void WriteInBackground();

  // True while the lists are written on a thread of their own.
  bool WritesInBackground() const { return !worker_.empty(); }

  // Returns when every list handed to WriteList is written: the file then
  // holds what writing the lists in turn would have left in it.
  void Sync();

  // Writes out what is buffered and closes the file. When any write failed,
  // prints "error writing to %s" once.
  void Close();

 private:
  static constexpr size_t kMaxQueuedLists = 8;
  static constexpr size_t kWakeBatch = 4;

  void Flush();
  void WriteNames(const CandidateList& list);
  void WriteQueued() EXCLUDES(mutex_);  // The background thread.
  void StopBackground() EXCLUDES(mutex_);

  // The file and its buffer: the background writer's while it runs (from
  // WriteInBackground to StopBackground), the calling thread's otherwise.
  std::string path_;
  bool to_console_ = false;
  bool failed_ = false;
  platform::File file_;
  std::string buffer_;

  // The background writer: lists wait in queue_, written ones in spent_
  // until the caller frees them; unwritten_ counts those not yet written,
  // queued or in hand; draining_ asks for the queue to be written out.
  Mutex mutex_;
  CondVar queued_;   // Lists were queued, or draining_ or stopping_ set.
  CondVar room_;     // The queue has room.
  CondVar written_;  // unwritten_ went to 0.
  std::deque<CandidateList> queue_ GUARDED_BY(mutex_);
  std::vector<CandidateList> spent_ GUARDED_BY(mutex_);
  size_t unwritten_ GUARDED_BY(mutex_) = 0;
  bool draining_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  WorkerThreads worker_;  // Last: joined before the members it uses go.
};

}  // namespace packrift

#endif  // EXTRACTOR_NAMES_OUTPUT_H_
