// write_behind.cc: WriteBehind's writers and its lines held back.
#include "extractor/write_behind.h"

#include <utility>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/run_tally.h"

namespace packrift {

namespace {

// Writes |data| into |file| and closes it; false when either failed (a close
// that fails can lose what the write handed over).
bool WriteAndClose(platform::File* file, const TBuffer& data) {
  bool written = data.size() == 0 || file->Write(data.data(), data.size());
  return file->Close() && written;
}

}  // namespace

WriteBehind::WriteBehind(unsigned threads, int max_writes, uint64_t max_bytes)
    : max_writes_(max_writes), max_bytes_(max_bytes) {
  entries_.push_back(std::make_unique<Entry>());
  // A thread the system refuses is done without; with none at all every
  // write is done on the calling thread.
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {
  }
}

WriteBehind::~WriteBehind() {
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  EndEntry();
}

void WriteBehind::Line(std::string text, bool failure) {
  entries_.back()->lines.emplace_back(std::move(text), failure);
}

void WriteBehind::Write(std::unique_ptr<platform::File> file, TBuffer data, std::string path) {
  Entry* entry = entries_.back().get();
  uint64_t size = data.size();
  // The writers are made once, in the constructor.
  if (threads_.empty()) {
    platform::ClearLastError();
    if (!WriteAndClose(file.get(), data)) {
      Line("    write error", true);
      SayFailureReason(kNotWrittenCause, path, platform::LastErrorText());
    } else {
      TallyWritten(size);
    }
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (pending_writes_ > 0 &&
         (pending_writes_ >= max_writes_ || pending_bytes_ + size > max_bytes_)) {
    done_.wait(lock);
    PrintDone(lock);
  }
  entry->handed = true;
  entry->handed_bytes += size;
  ++entry->writes_left;
  ++pending_writes_;
  pending_bytes_ += size;
  tasks_.push_back(Task{entry, std::move(file), std::move(data), std::move(path)});
  lock.unlock();
  work_.notify_one();
}

void WriteBehind::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (pending_writes_ > 0) done_.wait(lock);
  PrintDone(lock);
}

void WriteBehind::EndEntry() {
  entries_.back()->ended = true;
  entries_.push_back(std::make_unique<Entry>());
  std::unique_lock<std::mutex> lock(mutex_);
  PrintDone(lock);
}

void WriteBehind::PrintDone(std::unique_lock<std::mutex>& lock) {
  while (entries_.front()->ended && entries_.front()->writes_left == 0) {
    std::unique_ptr<Entry> entry = std::move(entries_.front());
    entries_.pop_front();
    if (entry->write_failed) entry->lines.emplace_back("    write error", true);
    // The console is the calling thread's alone; the writers do not wait
    // for it.
    lock.unlock();
    for (const auto& [text, failure] : entry->lines) {
      if (failure) {
        WriteFailureLine(text);
      } else {
        WriteLine(text);
      }
    }
    if (entry->write_failed) {
      SayFailureReason(kNotWrittenCause, entry->failed_path, entry->failure_reason);
    } else if (entry->handed) {
      TallyWritten(entry->handed_bytes);
    }
    lock.lock();
  }
}

void WriteBehind::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    while (tasks_.empty() && !ending_) work_.wait(lock);
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    platform::ClearLastError();
    bool written = WriteAndClose(task.file.get(), task.data);
    std::string reason = written ? std::string() : platform::LastErrorText();
    uint64_t size = task.data.size();
    task.data = TBuffer();
    task.file.reset();
    lock.lock();
    if (!written) {
      task.entry->write_failed = true;
      task.entry->failed_path = std::move(task.path);
      task.entry->failure_reason = std::move(reason);
    }
    --task.entry->writes_left;
    --pending_writes_;
    pending_bytes_ -= size;
    done_.notify_all();
  }
}

}  // namespace packrift
