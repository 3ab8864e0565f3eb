// console.cc: the buffered standard output and the fatal exit.
#include "common/console.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/run_tally.h"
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
// The same for standard error.
bool g_errors_to_terminal = false;
bool g_failed = false;
uint64_t g_failure_lines = 0;
bool g_quiet = false;

// The quiet mode's held lines, each with its indentation: a file's line,
// then an entry's line below it.
struct HeldLine {
  size_t depth;
  std::string text;
};
std::vector<HeldLine> g_held;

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

size_t Indentation(std::string_view text) {
  size_t depth = text.find_first_not_of(' ');
  return depth == std::string_view::npos ? text.size() : depth;
}

void PrintLine(std::string_view text) {
  Append(text.data(), text.size());
  Append(platform::kLineEnd.data(), platform::kLineEnd.size());
  if (g_to_terminal) FlushConsole();
}

// Drops the held lines that |depth| takes the place of.
void DropHeldFrom(size_t depth) {
  while (!g_held.empty() && g_held.back().depth >= depth) g_held.pop_back();
}

// A failure or warning line: in the quiet mode, the held lines above it
// first.
void PrintReportLine(std::string_view text) {
  if (g_quiet) {
    DropHeldFrom(Indentation(text));
    for (const HeldLine& line : g_held) PrintLine(line.text);
    g_held.clear();
  }
  PrintLine(text);
}

}  // namespace

void WriteLine(std::string_view text) {
  if (!g_quiet) {
    PrintLine(text);
    return;
  }
  size_t depth = Indentation(text);
  DropHeldFrom(depth);
  g_held.push_back({depth, std::string(text)});
}

void WriteWarningLine(std::string_view text) { PrintReportLine(text); }

void WriteDataLine(std::string_view text) { PrintLine(text); }

void SetQuietConsole(bool quiet) {
  g_quiet = quiet;
  g_held.clear();
}

std::string ConsoleName(std::string_view name) {
  return g_to_terminal ? MaskControlBytes(name) : std::string(name);
}

void WriteFailureLine(std::string_view text) {
  g_failed = true;
  ++g_failure_lines;
  PrintReportLine(text);
}

int RunExitCode() { return g_failed ? kFailureExitCode : kSuccessExitCode; }

uint64_t FailureLineCount() { return g_failure_lines; }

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
  g_errors_to_terminal = platform::StandardErrorIsTerminal();
  InitTally();
}
