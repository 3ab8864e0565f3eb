// run_tally.cc: the progress line and the summary.
#include "common/run_tally.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "common/failure_reasons.h"
#include "common/platform.h"

namespace {

// The progress line is redrawn at most this often: a terminal is slow next
// to thousands of entries a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Both switches stay false until InitTally has run, so before that nothing is drawn and
// PrintTallySummary returns at once.
bool g_summary = false;
bool g_progress = false;
std::string g_group;
uint64_t g_group_items = 0;
uint64_t g_group_done = 0;
uint64_t g_items = 0;
uint64_t g_written = 0;
uint64_t g_bytes = 0;
size_t g_shown = 0;  // The length of the progress line on the terminal.
std::chrono::steady_clock::time_point g_drawn;

void WriteError(const std::string& text) { platform::WriteStandardError(text.data(), text.size()); }

void DrawProgress() {
  // The two counts belong to the current group, while g_bytes covers the whole run: TallyGroup
  // does not reset it.
  std::string line = g_group + ": " + GroupedDigits(g_group_done) + " of " +
                     GroupedDigits(g_group_items) + " files, " + ShortSize(g_bytes) + " written";
  size_t length = line.size();
  // Spaces cover what a longer line before left.
  if (length < g_shown) line.append(g_shown - length, ' ');
  WriteError("\r" + line);
  // The length without padding is kept. After a line of 60 characters, one of 50 goes out with 10
  // spaces and 50 is stored, since the rest is blank by then.
  g_shown = length;
  g_drawn = std::chrono::steady_clock::now();
}

}  // namespace

void InitTally() {
  g_summary = platform::StandardErrorIsTerminal();
  g_progress = g_summary && !platform::StandardOutputIsTerminal();
}

void TallyGroup(std::string_view name, uint64_t items) {
  g_group = name;
  g_group_items = items;
  g_group_done = 0;
  // Drawn whatever the time since the last redraw, so that a new group's name shows at once.
  if (g_progress) DrawProgress();
}

void TallyWritten(uint64_t bytes) {
  ++g_written;
  g_bytes += bytes;
}

void TallyItem() {
  ++g_items;
  ++g_group_done;
  if (g_progress && std::chrono::steady_clock::now() - g_drawn >= kRedrawInterval) DrawProgress();
}

void ClearProgressLine() {
  if (g_shown == 0) return;
  // Two more than the text, for a carriage return at each end: the first goes back to the left
  // edge, the second returns there after the spaces. With g_shown at 5 that makes 7 characters.
  std::string blank(g_shown + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  WriteError(blank);
  g_shown = 0;
}

void PrintTallySummary(std::string_view noun, std::string_view done, uint64_t failures) {
  if (!g_summary) return;
  ClearProgressLine();
  bool written = done == "written";
  uint64_t count = written ? g_written : g_items;
  std::string line = GroupedDigits(count) + " " + std::string(noun) + (count == 1 ? " " : "s ") +
                     std::string(done);
  bool tested = done == "tested";
  if (!tested) line += ", " + ShortSize(g_bytes);
  std::string_view kind = tested ? "error" : "failure";
  if (failures == 0) {
    line += ", no " + std::string(kind) + "s";
  } else {
    line += ", " + GroupedDigits(failures) + " " + std::string(kind) + (failures == 1 ? "" : "s");
  }
  line += platform::kLineEnd;
  WriteError(line);
}

std::string ShortSize(uint64_t bytes) {
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1000) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // From 999.5 on, "%.0f" would print 1000, so the value moves up a unit: 999500 bytes are 999.5
  // kB, then 0.9995 MB, which reads "1.00 MB".
  while (value >= 999.5 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // The limits sit where rounding would bring in a fourth digit: 9.996 under "%.2f" would read
  // 10.00, so it takes "%.1f" and reads 10.0.
  const char* format = value < 9.995 ? "%.2f %s" : value < 99.95 ? "%.1f %s" : "%.0f %s";
  std::snprintf(text, sizeof(text), format, value, kUnits[unit]);
  return text;
}
