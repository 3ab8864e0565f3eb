// run_flags.h: what a program's command line asks it to do, and the parts of
// the command line that both programs share.
#ifndef COMMON_RUN_FLAGS_H_
#define COMMON_RUN_FLAGS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

// Independent flags, the result of each program's ParseCommandLine, acted on
// in the order banner, usage, run. kUsageFlag prints the usage line: alone
// for an empty command line, with kUsageErrorFlag for a mistake on it, with
// kHelpFlag followed by one line per option. A usage error or a help request
// never comes with kRunFlag.
enum RunFlags : unsigned {
  kUsageFlag = 1,
  kBannerFlag = 2,
  kRunFlag = 4,
  kUsageErrorFlag = 8,
  kHelpFlag = 16,
};

// The flags of a usage error.
constexpr unsigned kUsageError = kUsageFlag | kUsageErrorFlag;

// The exit code of a run that has acted on |flags|: kFatalExitCode after a
// usage error, otherwise the one its printed lines call for.
inline int ExitCodeAfter(unsigned flags) {
  return (flags & kUsageErrorFlag) != 0 ? kFatalExitCode : RunExitCode();
}

// The arguments of main() without the program's own name. A process may be
// started with no arguments at all, not even its name (argc 0).
inline std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

// True for the lower-cased argument |lower| when it asks for help: "/help",
// "/?", "-h" or "--help", the words of Windows and of POSIX programs.
bool IsHelpWord(std::string_view lower);

// The option words that both programs take, matched on the lower-cased
// argument.
constexpr std::string_view kInfoWord = "/info";
constexpr std::string_view kKeepWord = "/keep";
constexpr std::string_view kOutputDirectoryOption = "/outdir=";

// One line of a program's help: an option as it is typed, and its meaning.
struct OptionHelp {
  const char* option;
  const char* meaning;
};

// The help lines both programs end their option lists with.
extern const OptionHelp kOutputDirectoryHelp;
extern const OptionHelp kKeepHelp;
extern const OptionHelp kInfoHelp;
extern const OptionHelp kHelpHelp;

// Prints |usage_line| when |flags| hold kUsageFlag; with kHelpFlag, follows
// it by one line per option of |options|: two spaces, the option, padded so
// that the meanings line up, and its meaning.
void PrintUsage(unsigned flags, std::string_view usage_line,
                const std::vector<OptionHelp>& options);

#endif  // COMMON_RUN_FLAGS_H_
