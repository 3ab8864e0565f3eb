// names_output.cc: the buffered names output file.
#include "extractor/names_output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/console.h"
#include "extractor/name_list.h"

namespace packrift {

namespace {

constexpr size_t kFlushThreshold = 64 * 1024;

}  // namespace

NamesOutput::~NamesOutput() { Close(); }

bool NamesOutput::MayWriteInBackground() {
  if (to_console_ || !file_.IsOpen()) return false;
  platform::FileStatus status;
  if (!file_.Status(&status) || !status.regular) return false;
  platform::FileIdentity standard_output;
  return !platform::StandardOutputIdentity(&standard_output) ||
         !(standard_output == status.identity);
}

void NamesOutput::WriteInBackground() {
  if (WritesInBackground() || !MayWriteInBackground()) return;
  // Without the thread the lists are written in turn.
  worker_.Start(1, [this] { WriteQueued(); });
}

void NamesOutput::WriteList(CandidateList list) {
  if (!WritesInBackground()) {
    WriteNames(list);
    return;
  }
  std::vector<CandidateList> spent;
  {
    MutexLock lock(&mutex_);
    while (queue_.size() >= kMaxQueuedLists) room_.Wait(&mutex_);
    queue_.push_back(std::move(list));
    ++unwritten_;
    // The writer is woken for a few lists at a time, not for each.
    if (queue_.size() >= kWakeBatch) queued_.Signal();
    spent.swap(spent_);
  }
  // Freed here, by the thread that made them: blocks freed by another
  // thread cost the allocator a lock that this thread takes as well.
  spent.clear();
}

void NamesOutput::WriteNames(const CandidateList& list) {
  list.ForEach([this](std::string_view name) { WriteName(name); });
}

void NamesOutput::WriteQueued() {
  MutexLock lock(&mutex_);
  while (true) {
    while (!stopping_ && (queue_.empty() || (queue_.size() < kWakeBatch && !draining_))) {
      queued_.Wait(&mutex_);
    }
    if (queue_.empty()) return;  // Stopping, with every list written.
    CandidateList list = std::move(queue_.front());
    queue_.pop_front();
    room_.Signal();
    mutex_.Unlock();
    WriteNames(list);
    mutex_.Lock();
    spent_.push_back(std::move(list));
    if (--unwritten_ == 0) written_.SignalAll();
  }
}

void NamesOutput::Sync() {
  if (!WritesInBackground()) return;
  MutexLock lock(&mutex_);
  draining_ = true;
  queued_.Signal();
  while (unwritten_ != 0) written_.Wait(&mutex_);
  draining_ = false;
}

void NamesOutput::StopBackground() {
  if (!WritesInBackground()) return;
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
  }
  queued_.Signal();
  worker_.Join();
}

bool NamesOutput::Create(const std::string& path, std::span<const platform::FileIdentity> keep) {
  path_ = path;
  to_console_ = path.empty();
  if (to_console_) return true;
  platform::FileIdentity existing;
  platform::FileIdentity standard_output;
  if (platform::PathIdentity(path, &existing)) {
    if (std::find(keep.begin(), keep.end(), existing) != keep.end()) return false;
    // Opened anew, standard output would be written from its start again,
    // over the lines: it is written through, as with an empty path.
    if (platform::StandardOutputIdentity(&standard_output) && standard_output == existing) {
      to_console_ = true;
      return true;
    }
  }
  // Unlike the file of an entry, made without directories and through a
  // link at its name: the user named it, a missing directory is an error to
  // report, and the name may be a device or a pipe (which must have a
  // reader: the run would wait for one for ever).
  return file_.CreateForStream(path);
}

bool NamesOutput::Identity(platform::FileIdentity* identity) {
  platform::FileStatus status;
  if (to_console_ || !file_.IsOpen() || !file_.Status(&status)) return false;
  *identity = status.identity;
  return true;
}

void NamesOutput::WriteName(std::string_view name) {
  // Such a line would be split, cut or end the list when read back.
  if (!IsNameFileLine(name)) return;
  if (to_console_) {
    WriteDataLine(ConsoleName(name));
    return;
  }
  if (!file_.IsOpen()) return;
  buffer_.append(name);
  buffer_.append(platform::kLineEnd);
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void NamesOutput::Flush() {
  if (!buffer_.empty() && !failed_ && !file_.Write(buffer_.data(), buffer_.size())) {
    failed_ = true;
  }
  buffer_.clear();
}

void NamesOutput::Close() {
  StopBackground();
  if (!file_.IsOpen()) return;
  Flush();
  if (!file_.Close()) failed_ = true;
  if (failed_) WriteFailureLine("error writing to " + path_);
}

}  // namespace packrift
