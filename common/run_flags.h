// run_flags.h: what a program's command line asks it to do, the table of
// option words that both programs' parsers, usage error lines and help read,
// and how both programs act on a parsed command line.
#ifndef COMMON_RUN_FLAGS_H_
#define COMMON_RUN_FLAGS_H_

#include <array>
#include <cstddef>
#include <functional>
#include <map>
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

// What the parser checks of an option by itself, beside the rules between
// options (TOptionRule).
enum OptionChecks : unsigned {
  kGivenOnce = 1,     // Given again after an occurrence with a value: a usage error.
  kNeedsValue = 2,    // Nothing after its "=": a usage error.
  kNeedsPattern = 4,  // Given without a pattern: a usage error.
};

// One option of a program: its words as the parser matches them, as the
// usage error lines name it and as the help shows it. Each program holds its
// own options, and both hold the shared ones below, as named rows, so that
// its rules can point at them; adding an option is one more row.
struct TOption {
  // The words, lower case, matched on the lower-cased argument; the first is
  // the option's name, any others mean the same ("/?" for "/help"). A word
  // that ends in "=" is matched as the start of an argument, and the rest of
  // that argument, as typed, is the option's value.
  std::array<std::string_view, 4> words;
  // How the help names the value ("<NameFile>"); empty for a switch.
  std::string_view value;
  // The help's line for the option.
  std::string_view meaning;
  unsigned checks = 0;  // OptionChecks.
};

// A rule between two options of a command line.
struct TOptionRule {
  enum Kind {
    kNeeds,     // |option| given without |other|: "/skipunknown needs /names=".
    kExcludes,  // Both given: "/list and /test exclude each other".
  };
  Kind kind;
  const TOption* option;
  const TOption* other;
};

// A program's command line: its patterns, options and rules.
struct TCommandGrammar {
  std::string_view program;             // "Packrift", as the usage error lines name it.
  std::string_view pattern_name;        // The help's name for the patterns.
  std::string_view pattern_meaning;     // The help's line for them.
  std::string_view pattern_noun;        // "an archive", for "/keep given without an archive".
  std::vector<const TOption*> options;  // In the order of the help.
  std::vector<TOptionRule> rules;       // Checked in this order.
};

// The options that both programs take.
extern const TOption kOutputDirectoryOption;  // "/outdir=<Dir>"
extern const TOption kKeepOption;             // "/keep"
extern const TOption kQuietOption;            // "/quiet"
extern const TOption kInfoOption;             // "/info"
extern const TOption kHelpOption;             // "/help", "/?", "-h", "--help"

// True for an argument that has the form of an option word: it begins with
// "-", or with "/" and the part before any "=" holds no other "/" or "\".
// Such an argument that is no option of the program is a usage error unless
// it names or matches a file.
bool LooksLikeOption(std::string_view arg);

// Whether |path| names an existing file or directory, or, as a pattern,
// matches a file. The parser asks it of arguments that look like options and
// are none; tests give their own.
using FileTest = std::function<bool(const std::string& path)>;

// The file test of a run: asks the file system.
bool NamesOrMatchesFile(const std::string& path);

// What one command line gave, as ParseOptions found it.
class TGivenOptions {
 public:
  // Whether |option| was given.
  bool Has(const TOption& option) const;
  // The values of |option| in the order given, one per occurrence (empty
  // texts for a switch).
  const std::vector<std::string>& Values(const TOption& option) const;
  // The last value of |option|; empty when it was not given.
  std::string LastValue(const TOption& option) const;

  std::vector<std::string> patterns;  // Every other argument except an empty one, in order.
  bool help = false;                  // A word of kHelpOption was given.
  // The first usage error found, as its line says it (without the program's
  // name); empty when there is none.
  std::string problem;

 private:
  friend void ParseOptions(const std::vector<std::string>& args, const TCommandGrammar& grammar,
                           const FileTest& names_file, TGivenOptions* given);
  std::map<const TOption*, std::vector<std::string>> values_;
};

// Sorts |args| into |given| against |grammar|, option words matched after
// ASCII lower-casing, values kept as typed. Finds the first usage error, in
// this order: an argument that looks like an option, is none and for which
// |names_file| is false ("unknown option "-l" (see Packrift /help)"); an
// option's own checks, in argument order ("/outdir= given twice", "/outdir=
// needs a value"); an option that needs a pattern without one ("/keep given
// without an archive"); then the grammar's rules in their order.
void ParseOptions(const std::vector<std::string>& args, const TCommandGrammar& grammar,
                  const FileTest& names_file, TGivenOptions* given);

// The parameters that both programs' command lines hold; each program's
// parameter record derives from it and adds its own options.
struct CommonParams {
  std::vector<std::string> Files;  // The patterns, as typed, in order.
  std::string OutputDirectory;     // After "/outdir="; empty: the current directory.
  bool ShowInfo = false;
  bool KeepExisting = false;  // "/keep": leave existing output files alone.
  bool Quiet = false;         // "/quiet": print only what has a failure or warning.
  // The line that says which rule a usage error broke; empty without one.
  std::string UsageProblem;
};

// Fills the shared part of a program's parameters from |given| and returns
// the run flags: a help word asks for the help and nothing else but the
// banner; a usage problem makes a usage error; a command line with patterns
// and no usage error runs.
unsigned TakeCommonOptions(const TGivenOptions& given, CommonParams* params);

// One line of a program's help: an option as it is typed, and its meaning.
struct OptionHelp {
  std::string option;
  std::string meaning;
};

// The option lines of |grammar|'s help: the patterns, then every option in
// the table's order.
std::vector<OptionHelp> HelpLinesOf(const TCommandGrammar& grammar);

// The line that keeps a console window open.
constexpr char kPressAKeyLine[] = "Press a key to close this window.";

// When the program's console window was opened for it alone (a program
// started from Explorer, or with a file dropped on it), which closes as
// soon as the program ends: prints kPressAKeyLine on standard error and
// waits for a key, so that the lines can be read. Nothing otherwise.
void HoldOwnConsoleWindow();

// Acts on |flags| in their order: prints the version banner for
// kBannerFlag; for a usage error, |problem| (when not empty) as a line
// "<program>: <problem>" on standard error; prints |usage_line| for
// kUsageFlag, with kHelpFlag followed by one line per option of |options|
// (two spaces, the option, padded so that the meanings line up, and its
// meaning); calls |run| for kRunFlag. Then flushes the console, holds a
// console window of the program's own (HoldOwnConsoleWindow) and returns
// the exit code: kFatalExitCode after a usage error, otherwise the one the
// printed lines call for.
int ActOnFlags(unsigned flags, std::string_view problem, std::string_view usage_line,
               const std::vector<OptionHelp>& options, const std::function<void()>& run);

#endif  // COMMON_RUN_FLAGS_H_
