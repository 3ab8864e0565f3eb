// write_behind.cc: WriteBehind's writers and its lines held back.
#include "extractor/write_behind.h"

#include <utility>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/run_tally.h"

namespace packrift {

bool WriteAndClose(platform::File* file, const TBuffer& data, std::string* reason) {
  platform::ClearLastError();
  bool written = data.size() == 0 || file->Write(data.data(), data.size());
  if (!written) *reason = platform::LastErrorText();
  // A close that fails can lose what the write handed over.
  bool closed = file->Close();
  if (!closed && written) *reason = platform::LastErrorText();
  return written && closed;
}

WriteBehind::WriteBehind(unsigned threads, int max_writes, uint64_t max_bytes)
    : max_writes_(max_writes), max_bytes_(max_bytes) {
  entries_.push_back(std::make_unique<Entry>());
  threads_.Start(threads, [this] { Work(); });
}

WriteBehind::~WriteBehind() {
  Drain();
  {
    MutexLock lock(&mutex_);
    ending_ = true;
  }
  work_.SignalAll();
  threads_.Join();
  EndEntry();
}

void WriteBehind::Print(const std::pair<std::string, LineKind>& line) {
  switch (line.second) {
    case LineKind::kFailure:
      WriteFailureLine(line.first);
      break;
    case LineKind::kWarning:
      WriteWarningLine(line.first);
      break;
    case LineKind::kPlain:
      WriteLine(line.first);
      break;
  }
}

void WriteBehind::Line(std::string text, bool failure) {
  Hold(std::move(text), failure ? LineKind::kFailure : LineKind::kPlain);
}

void WriteBehind::WarningLine(std::string text) { Hold(std::move(text), LineKind::kWarning); }

void WriteBehind::Hold(std::string text, LineKind kind) {
  // With nothing before it waiting, and no write of its own entry under
  // way, the line goes out at once: that is every line of a run without
  // writers.
  Entry* entry = entries_.back().get();
  entry->lines.emplace_back(std::move(text), kind);
  if (entries_.size() == 1 && entry->handed == 0) {
    // Those held while the entries before were in flight come first.
    for (const auto& line : entry->lines) Print(line);
    entry->lines.clear();
  }
}

void WriteBehind::Write(std::unique_ptr<platform::File> file, TBuffer data, std::string path) {
  uint64_t size = data.size();
  if (threads_.empty()) {
    // The reason is taken before the line is printed, so that it is the
    // write's.
    std::string reason;
    if (!WriteAndClose(file.get(), data, &reason)) {
      Line("    write error", true);
      SayFailureReason(kNotWrittenCause, path, reason);
    } else {
      TallyWritten(size);
    }
    return;
  }
  Entry* entry = entries_.back().get();
  ++entry->handed;
  entry->handed_bytes += size;
  {
    MutexLock lock(&mutex_);
    while (pending_writes_ > 0 &&
           (pending_writes_ >= max_writes_ || pending_bytes_ + size > max_bytes_)) {
      done_.Wait(&mutex_);
      PrintDone();
    }
    ++entry->writes_left;
    ++pending_writes_;
    pending_bytes_ += size;
    tasks_.push_back(Task{entry, std::move(file), std::move(data), std::move(path)});
  }
  work_.Signal();
}

void WriteBehind::Done(bool written, uint64_t size, std::string path, std::string reason) {
  Entry* entry = entries_.back().get();
  // With nothing held back the write is said at once, as a write done here.
  if (entries_.size() == 1 && entry->handed == 0) {
    if (written) {
      TallyWritten(size);
    } else {
      Line("    write error", true);
      SayFailureReason(kNotWrittenCause, path, reason);
    }
    return;
  }
  if (written) {
    ++entry->handed;
    entry->handed_bytes += size;
    return;
  }
  entry->lines.emplace_back("    write error", LineKind::kFailure);
  entry->done_failed = true;
  entry->done_path = std::move(path);
  entry->done_reason = std::move(reason);
}

void WriteBehind::Drain() {
  MutexLock lock(&mutex_);
  while (pending_writes_ > 0) done_.Wait(&mutex_);
  PrintDone();
}

void WriteBehind::EndEntry() {
  Entry* entry = entries_.back().get();
  // An entry with nothing before it and no write of its own is done.
  if (entries_.size() == 1 && entry->handed == 0) {
    for (const auto& line : entry->lines) Print(line);
    entry->lines.clear();
    return;
  }
  entry->ended = true;
  entries_.push_back(std::make_unique<Entry>());
  MutexLock lock(&mutex_);
  PrintDone();
}

void WriteBehind::PrintDone() {
  while (entries_.front()->ended && entries_.front()->writes_left == 0) {
    std::unique_ptr<Entry> entry = std::move(entries_.front());
    entries_.pop_front();
    if (entry->write_failed) entry->lines.emplace_back("    write error", LineKind::kFailure);
    // The console is the calling thread's alone; the writers do not wait
    // for it.
    mutex_.Unlock();
    for (const auto& line : entry->lines) Print(line);
    if (entry->done_failed) {
      SayFailureReason(kNotWrittenCause, entry->done_path, entry->done_reason);
    } else if (entry->write_failed) {
      SayFailureReason(kNotWrittenCause, entry->failed_path, entry->failure_reason);
    } else if (entry->handed > 0) {
      TallyWritten(entry->handed_bytes);
    }
    mutex_.Lock();
  }
}

void WriteBehind::Work() {
  MutexLock lock(&mutex_);
  while (true) {
    while (tasks_.empty() && !ending_) work_.Wait(&mutex_);
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    mutex_.Unlock();
    std::string reason;
    bool written = WriteAndClose(task.file.get(), task.data, &reason);
    uint64_t size = task.data.size();
    task.data = TBuffer();
    task.file.reset();
    mutex_.Lock();
    if (!written) {
      task.entry->write_failed = true;
      task.entry->failed_path = std::move(task.path);
      task.entry->failure_reason = std::move(reason);
    }
    --task.entry->writes_left;
    --pending_writes_;
    pending_bytes_ -= size;
    done_.SignalAll();
  }
}

}  // namespace packrift
