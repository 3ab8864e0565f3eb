// console.cc: the buffered standard output and the fatal exit.
#include "common/console.h"

#include <cstddef>
#include <new>
#include <string>

#include "common/platform.h"
#include "common/text.h"

namespace {

constexpr size_t kFlushThreshold = 64 * 1024;

// A fixed block, so that buffering a line never allocates and an
// out-of-memory report can still be written.
char g_buffer[kFlushThreshold];
size_t g_used = 0;
const char* g_program_name = "error";
std::string* g_sink = nullptr;
// Set when standard output is a terminal: every line is written when it is
// printed, and names show their control bytes as "?".
bool g_to_terminal = false;
bool g_failed = false;

void Append(const char* data, size_t size) {
  while (size > 0) {
    if (g_used == sizeof(g_buffer)) FlushConsole();
    size_t room = sizeof(g_buffer) - g_used;
    size_t n = size < room ? size : room;
    for (size_t i = 0; i < n; ++i) g_buffer[g_used + i] = data[i];
    g_used += n;
    data += n;
    size -= n;
  }
}

void OnOutOfMemory() { Fatal("out of memory"); }

// Hands the buffered lines to the sink or to standard output and empties the
// buffer; false when standard output refuses them.
bool WriteOutBuffer() {
  size_t used = g_used;
  g_used = 0;
  if (used == 0) return true;
  if (g_sink != nullptr) {
    g_sink->append(g_buffer, used);
    return true;
  }
  return platform::WriteStandardOutput(g_buffer, used);
}

}  // namespace

void WriteLine(std::string_view text) {
  Append(text.data(), text.size());
  Append(platform::kLineEnd.data(), platform::kLineEnd.size());
  if (g_to_terminal) FlushConsole();
}

std::string ConsoleName(std::string_view name) {
  return g_to_terminal ? MaskControlBytes(name) : std::string(name);
}

void WriteFailureLine(std::string_view text) {
  g_failed = true;
  WriteLine(text);
}

int RunExitCode() { return g_failed ? kFailureExitCode : kSuccessExitCode; }

void WriteErrorLine(std::string_view text) {
  std::string line(g_program_name);
  line += ": ";
  line += text;
  line += platform::kLineEnd;
  platform::WriteStandardError(line.data(), line.size());
}

void FlushConsole() {
  if (!WriteOutBuffer()) Fatal("cannot write to standard output");
}

void Fatal(std::string_view message) {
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
  FlushConsole();
  g_sink = sink;
}

void InitConsole(const char* program_name) {
  g_program_name = program_name;
  std::set_new_handler(OnOutOfMemory);
  g_to_terminal = platform::StandardOutputIsTerminal();
}
