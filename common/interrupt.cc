// interrupt.cc: the request noted, and the end of an interrupted run.
#include "common/interrupt.h"

#include <atomic>
#include <string_view>

#include "common/platform.h"

namespace {

// Written by a signal handler (or the console's control thread), so a
// lock-free atomic: 0 until a request came, then its signal number.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void NoteInterrupt(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
}

bool Interrupted() { return g_signal.load(std::memory_order_relaxed) != 0; }

int InterruptedExitCode(int code) {
  int signal = g_signal.load();
  if (signal == 0) return code;
  std::string_view line = "interrupted\n";
  platform::WriteStandardError(line.data(), line.size());
  return 128 + signal;
}
