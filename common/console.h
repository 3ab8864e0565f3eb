// console.h: line output on standard output, and the program's fatal exit.
//
// Every message of both programs is a line on standard output ended by the
// platform's line end (platform::kLineEnd). When standard output is a
// terminal each line is written as it is printed, so that a person sees the
// run as it goes; otherwise lines are buffered and written in large blocks.
// When standard output cannot take them the program ends through Fatal.
// The lines are printed by the thread that works in order; Fatal alone may
// come from any thread.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

// Appends |text| and the platform's line end to the standard output buffer;
// writes the line out at once when standard output is a terminal.
void WriteLine(std::string_view text);

// |name|, a name of a file or entry, as it goes inside a printed line: as it
// is when standard output is a file or pipe, so that scripts see the exact
// bytes, and with MaskControlBytes applied when it is a terminal.
std::string ConsoleName(std::string_view name);

// Prints |text| as WriteLine does, as a line that reports a failure: from
// then on RunExitCode gives kFailureExitCode. Every line that tells of
// something the run was asked to do and could not is printed this way;
// warnings and notes are not.
void WriteFailureLine(std::string_view text);

// Prints |text| as WriteLine does, as a line that warns: not a failure, but
// kept by the quiet mode like a failure line.
void WriteWarningLine(std::string_view text);

// Prints |text| as a line of data the run was asked to put on standard
// output (the harvested names, when they go there): as WriteLine does, and
// in the quiet mode too.
void WriteDataLine(std::string_view text);

// Sets the quiet mode ("/quiet"). In it a line is printed only when it
// reports a failure or warns, or when it is data; a plain line is held
// instead, until a failure or warning line indented deeper below it prints
// it first, or until a line indented as far or less takes its place. So what
// remains of a run is each file (and entry) with a failure or warning, and
// those lines.
void SetQuietConsole(bool quiet);

// Writes "<program>: <text>" and the platform's line end as one line on
// standard error, at once: the reasons and notes that stand beside the lines
// on standard output, so that a run whose output is redirected still shows
// them. A failure to write it is ignored.
void WriteErrorLine(std::string_view text);

// Writes out whatever is buffered. Ends the program through Fatal when
// standard output refuses it.
void FlushConsole();

// The exit codes of both programs.
constexpr int kSuccessExitCode = 0;  // The run did everything it was asked.
constexpr int kFailureExitCode = 1;  // It went to its end, with failure lines.
constexpr int kFatalExitCode = 2;    // A usage error, or Fatal ended the run.

// kFailureExitCode once WriteFailureLine has printed a line, else
// kSuccessExitCode.
int RunExitCode();

// The failure lines printed so far.
uint64_t FailureLineCount();

// Writes out the lines buffered so far (dropping them when standard output
// refuses them), prints "<program>: <message>" as one line on standard error
// and ends the process with kFatalExitCode. For failures that nothing else
// handles. Any thread may call it: every line printed before it is kept,
// none is printed after it, and when several threads fail at once one of
// them ends the process with its message while the others wait.
[[noreturn]] void Fatal(std::string_view message);

// Makes FlushConsole append to |*sink| instead of standard output, until it
// is called again with null. For tests that check what a routine printed.
void SetConsoleSink(std::string* sink);

// Sets the program name used by Fatal and makes a failed allocation through
// operator new end the program through Fatal. TBuffer does not allocate
// through operator new, so its failures stay its callers' to report. Asks
// the platform whether standard output is a terminal. The process itself is
// set up by platform::PrepareProcess, which each program calls first.
void InitConsole(const char* program_name);

#endif  // COMMON_CONSOLE_H_
