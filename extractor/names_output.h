// names_output.h: the names output file, where harvested candidates go.
#ifndef EXTRACTOR_NAMES_OUTPUT_H_
#define EXTRACTOR_NAMES_OUTPUT_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "extractor/candidate_list.h"

namespace packrift {

// One candidate per line, each ended by the platform's line end, buffered.
// An empty path means standard output, where the lines mix with the progress
// lines in order.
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

  // Lets WriteList settle and write its lists on a thread of its own, in
  // the order they come, while the caller goes on. Taken only for a regular
  // file that standard output does not also write to: the lines then land
  // where they would have landed in turn, and no other writer can tell when
  // they came. What reads the file during the run calls Sync first.
  void WriteInBackground();

  // True while the lists are written on a thread of their own.
  bool WritesInBackground() const { return worker_.joinable(); }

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
  void WriteQueued();  // The background thread.
  void StopBackground();

  std::string path_;
  bool to_console_ = false;
  bool failed_ = false;
  platform::File file_;
  std::string buffer_;

  // The background writer: lists wait in queue_, written ones in spent_
  // until the caller frees them; unwritten_ counts those not yet written,
  // queued or in hand; draining_ asks for the queue to be written out.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable queued_;   // Lists were queued, or draining_ or stopping_ set.
  std::condition_variable room_;     // The queue has room.
  std::condition_variable written_;  // unwritten_ went to 0.
  std::deque<CandidateList> queue_;
  std::vector<CandidateList> spent_;
  size_t unwritten_ = 0;
  bool draining_ = false;
  bool stopping_ = false;
};

}  // namespace packrift

#endif  // EXTRACTOR_NAMES_OUTPUT_H_
