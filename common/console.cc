// console.cc: the buffered standard output and the fatal exit.
#include "common/console.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/mutex.h"
#include "common/platform.h"
#include "common/run_tally.h"
#include "common/text.h"
#include "common/thread_annotations.h"

namespace {

constexpr size_t kFlushThreshold = 64 * 1024;

// The lines are printed by one thread at a time, the one that prints in
// order; the mutex is there for Fatal, which any thread may call while that
// thread prints.
Mutex g_mutex;
// A fixed block, so that buffering a line never allocates and an
// out-of-memory report can still be written.
char g_buffer[kFlushThreshold] GUARDED_BY(g_mutex);
size_t g_used GUARDED_BY(g_mutex) = 0;
std::string* g_sink GUARDED_BY(g_mutex) = nullptr;
bool g_failed GUARDED_BY(g_mutex) = false;
uint64_t g_failure_lines GUARDED_BY(g_mutex) = 0;
bool g_quiet GUARDED_BY(g_mutex) = false;

// The quiet mode's held lines, each with its indentation: a file's line,
// then an entry's line below it.
struct HeldLine {
  size_t depth;
  std::string text;
};
std::vector<HeldLine> g_held GUARDED_BY(g_mutex);
// Set by InitConsole before any other thread runs, constant after.
const char* g_program_name = "error";
// Set when standard output is a terminal: every line is written when it is
// printed, and names show their control bytes as "?".
bool g_to_terminal = false;
// The same for standard error.
bool g_errors_to_terminal = false;
// Whether this thread holds g_mutex: Fatal may be reached from inside a
// flush (standard output refused the lines), and must not wait for itself.
thread_local bool t_holds_mutex = false;
// Set by the first Fatal; a second, on another thread, waits for the first
// to end the process.
std::atomic<bool> g_ending{false};

// g_mutex held, with t_holds_mutex telling so.
class SCOPED_CAPABILITY ConsoleLock {
 public:
  ConsoleLock() ACQUIRE(g_mutex) {
    g_mutex.Lock();
    t_holds_mutex = true;
  }
  ~ConsoleLock() RELEASE() {
    t_holds_mutex = false;
    g_mutex.Unlock();
  }
};

// Hands the buffered lines to the sink or to standard output and empties the
// buffer; false when standard output refuses them.
bool WriteOutBuffer() REQUIRES(g_mutex) {
  size_t used = g_used;
  g_used = 0;
  if (used == 0) return true;
  if (g_sink != nullptr) {
    g_sink->append(g_buffer, used);
    return true;
  }
  return platform::WriteStandardOutput(g_buffer, used);
}

void FlushLocked() REQUIRES(g_mutex) {
  if (!WriteOutBuffer()) Fatal("cannot write to standard output");
}

void Append(const char* data, size_t size) REQUIRES(g_mutex) {
  while (size > 0) {
    if (g_used == sizeof(g_buffer)) FlushLocked();
    size_t room = sizeof(g_buffer) - g_used;
    size_t n = size < room ? size : room;
    for (size_t i = 0; i < n; ++i) g_buffer[g_used + i] = data[i];
    g_used += n;
    data += n;
    size -= n;
  }
}

void OnOutOfMemory() { Fatal("out of memory"); }

void PrintLine(std::string_view text) REQUIRES(g_mutex) {
  Append(text.data(), text.size());
  Append(platform::kLineEnd.data(), platform::kLineEnd.size());
  if (g_to_terminal) FlushLocked();
}

size_t Indentation(std::string_view text) {
  size_t depth = text.find_first_not_of(' ');
  return depth == std::string_view::npos ? text.size() : depth;
}

// Drops the held lines that |depth| takes the place of.
void DropHeldFrom(size_t depth) REQUIRES(g_mutex) {
  while (!g_held.empty() && g_held.back().depth >= depth) g_held.pop_back();
}

// A failure or warning line: in the quiet mode, the held lines above it
// first.
void PrintReportLine(std::string_view text) REQUIRES(g_mutex) {
  if (g_quiet) {
    DropHeldFrom(Indentation(text));
    for (const HeldLine& line : g_held) PrintLine(line.text);
    g_held.clear();
  }
  PrintLine(text);
}

}  // namespace

void WriteLine(std::string_view text) {
  ConsoleLock lock;
  if (!g_quiet) {
    PrintLine(text);
    return;
  }
  size_t depth = Indentation(text);
  DropHeldFrom(depth);
  g_held.push_back({depth, std::string(text)});
}

void WriteWarningLine(std::string_view text) {
  ConsoleLock lock;
  PrintReportLine(text);
}

void WriteDataLine(std::string_view text) {
  ConsoleLock lock;
  PrintLine(text);
}

void SetQuietConsole(bool quiet) {
  ConsoleLock lock;
  g_quiet = quiet;
  g_held.clear();
}

std::string ConsoleName(std::string_view name) {
  return g_to_terminal ? MaskControlBytes(name) : std::string(name);
}

void WriteFailureLine(std::string_view text) {
  ConsoleLock lock;
  g_failed = true;
  ++g_failure_lines;
  PrintReportLine(text);
}

int RunExitCode() {
  ConsoleLock lock;
  return g_failed ? kFailureExitCode : kSuccessExitCode;
}

uint64_t FailureLineCount() {
  ConsoleLock lock;
  return g_failure_lines;
}

void WriteErrorLine(std::string_view text) {
  std::string line(g_program_name);
  line += ": ";
  // A name in the line must not drive the terminal, as on standard output.
  line += g_errors_to_terminal ? MaskControlBytes(text) : std::string(text);
  line += platform::kLineEnd;
  ClearProgressLine();
  platform::WriteStandardError(line.data(), line.size());
}

void FlushConsole() {
  ConsoleLock lock;
  FlushLocked();
}

// Whether this thread holds the mutex is known only at run time, which the
// analysis cannot follow.
void Fatal(std::string_view message) NO_THREAD_SAFETY_ANALYSIS {
  // One thread ends the process; any other that fails meanwhile waits for
  // it, printing nothing.
  if (g_ending.exchange(true)) {
    while (true) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // Taken and never given back: no line is printed after the ones kept.
  if (!t_holds_mutex) g_mutex.Lock();
  // What was printed before the failure is kept. When standard output
  // refuses it (that may be the very failure) it is dropped: the line on
  // standard error still goes out.
  WriteOutBuffer();
  // Written in pieces: this path may run when no memory is left.
  std::string_view name(g_program_name);
  platform::WriteStandardError(name.data(), name.size());
  platform::WriteStandardError(": ", 2);
  platform::WriteStandardError(message.data(), message.size());
  platform::WriteStandardError("\n", 1);
  platform::ExitProcess(kFatalExitCode);
}

void SetConsoleSink(std::string* sink) {
  ConsoleLock lock;
  FlushLocked();
  g_sink = sink;
}

void InitConsole(const char* program_name) {
  g_program_name = program_name;
  std::set_new_handler(OnOutOfMemory);
  g_to_terminal = platform::StandardOutputIsTerminal();
  g_errors_to_terminal = platform::StandardErrorIsTerminal();
  InitTally();
}
