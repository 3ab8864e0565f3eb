// run_tally.h: what a run has done so far, shown on standard error when it
// is a terminal: a progress line rewritten in place while standard output
// goes elsewhere, and one summary line at the end.
//
// Nothing of it is printed when standard error is not a terminal, so that
// scripts see exactly what they saw before. The calling thread's alone, as
// the console is.
#ifndef COMMON_RUN_TALLY_H_
#define COMMON_RUN_TALLY_H_

#include <cstdint>
#include <string>
#include <string_view>

// Decides once whether the progress line and the summary are shown:
// the summary when standard error is a terminal, the progress line when it
// is and standard output is not (a terminal shows the lines themselves).
void InitTally();

// Starts a group of |items| items called |name| (an archive and its
// entries); the progress line names it.
void TallyGroup(std::string_view name, uint64_t items);

// One more item done, written or not.
void TallyItem();

// One more file written in full, of |bytes| bytes.
void TallyWritten(uint64_t bytes);

// Clears the progress line, so that another line on standard error starts
// at the left; nothing when none is shown.
void ClearProgressLine();

// Prints the summary line: "20,000 files written, 1.04 GB, 2 failures" for
// |done| "written" (the files written in full), "20,000 files tested, no
// errors" for "tested" (the items done);
// |noun| names an item ("file", "image"), |failures| counts the
// failure lines of the run.
void PrintTallySummary(std::string_view noun, std::string_view done, uint64_t failures);

// |bytes| in the decimal units of a disk's size, three digits at most:
// "512 B", "1.04 GB", "38.2 MB".
std::string ShortSize(uint64_t bytes);

#endif  // COMMON_RUN_TALLY_H_
