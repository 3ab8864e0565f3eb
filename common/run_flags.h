// run_flags.h: what a program's command line asks it to do, the parts of the
// command line that both programs share, and how both act on it.
#ifndef COMMON_RUN_FLAGS_H_
#define COMMON_RUN_FLAGS_H_

#include <cstddef>
#include <functional>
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

// The parameters that both programs' command lines hold; each program's
// parameter record derives from it and adds its own options.
struct CommonParams {
  std::vector<std::string> Files;  // The patterns, as typed, in order.
  std::string OutputDirectory;     // After "/outdir="; empty: the current directory.
  bool ShowInfo = false;
  bool KeepExisting = false;  // "/keep": leave existing output files alone.
};

// Takes one argument |arg|, lower-cased as |lower|, when it is one of the
// program's own option words, adding kUsageError to |*flags| for a mistake in
// it; false when it is none.
using OwnOptionTaker =
    std::function<bool(const std::string& arg, const std::string& lower, unsigned* flags)>;

// Walks |args| in order: the option words both programs share go into
// |params|, then |take_own| is asked, and every other argument except an
// empty one is a pattern. "/outdir=" given twice or with no path is a usage
// error. Returns the flags gathered so far: kHelpFlag for a help word (see
// IsHelpWord) and kUsageError for a mistake; complete them with FinishFlags.
unsigned TakeArguments(const std::vector<std::string>& args, CommonParams* params,
                       const OwnOptionTaker& take_own);

// The run flags for a command line that TakeArguments and the program's own
// checks turned into |params| and |flags|. A help word asks for the help and
// nothing else but the banner; "/keep" or "/outdir=" without a pattern is a
// usage error; a command line with patterns and no usage error runs.
unsigned FinishFlags(const CommonParams& params, unsigned flags);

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

// Acts on |flags| in their order: prints the version banner for
// kBannerFlag; prints |usage_line| for kUsageFlag, with kHelpFlag followed
// by one line per option of |options| (two spaces, the option, padded so
// that the meanings line up, and its meaning); calls |run| for kRunFlag.
// Then flushes the console and returns the exit code: kFatalExitCode after a
// usage error, otherwise the one the printed lines call for.
int ActOnFlags(unsigned flags, std::string_view usage_line, const std::vector<OptionHelp>& options,
               const std::function<void()>& run);

#endif  // COMMON_RUN_FLAGS_H_
