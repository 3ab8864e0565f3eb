// run_flags.cc: the command line frame, the help words and the help lines of
// both programs.
#include "common/run_flags.h"

#include <string>

#include "common/console.h"
#include "common/mod_info.h"
#include "common/text.h"

const OptionHelp kOutputDirectoryHelp = {"/outdir=<Dir>",
                                         "write the output files under Dir, made if missing"};
const OptionHelp kKeepHelp = {"/keep", "leave an existing file at an output name as it is"};
const OptionHelp kInfoHelp = {"/info", "print the version banner"};
const OptionHelp kHelpHelp = {"/help, /?, -h, --help", "print this help"};

bool IsHelpWord(std::string_view lower) {
  return lower == "/help" || lower == "/?" || lower == "-h" || lower == "--help";
}

namespace {

// Takes one argument into |params| when it is an option word both programs
// share; false when it is none.
bool TakeCommonOption(const std::string& arg, const std::string& lower, CommonParams* params,
                      unsigned* flags) {
  if (lower == kInfoWord) {
    params->ShowInfo = true;
  } else if (lower == kKeepWord) {
    params->KeepExisting = true;
  } else if (StartsWith(lower, kOutputDirectoryOption)) {
    if (!params->OutputDirectory.empty()) *flags |= kUsageError;
    params->OutputDirectory = arg.substr(kOutputDirectoryOption.size());
    if (params->OutputDirectory.empty()) *flags |= kUsageError;
  } else if (IsHelpWord(lower)) {
    *flags |= kHelpFlag;
  } else {
    return false;
  }
  return true;
}

// Prints the usage line for kUsageFlag, and the option lines after it for
// kHelpFlag.
void PrintUsage(unsigned flags, std::string_view usage_line,
                const std::vector<OptionHelp>& options) {
  // The meanings start in one column; an option too long for it is followed
  // by two spaces, so that no line grows far beyond 80 characters.
  constexpr size_t kMeaningColumn = 25;
  if ((flags & kUsageFlag) == 0) return;
  WriteLine(usage_line);
  if ((flags & kHelpFlag) == 0) return;
  for (const OptionHelp& option : options) {
    std::string line = "  ";
    line += option.option;
    line.append(line.size() + 2 <= kMeaningColumn ? kMeaningColumn - line.size() : 2, ' ');
    line += option.meaning;
    WriteLine(line);
  }
}

}  // namespace

unsigned TakeArguments(const std::vector<std::string>& args, CommonParams* params,
                       const OwnOptionTaker& take_own) {
  unsigned flags = 0;
  for (const std::string& arg : args) {
    std::string lower = AsciiLower(arg);
    if (TakeCommonOption(arg, lower, params, &flags) || take_own(arg, lower, &flags)) continue;
    // An empty argument names nothing; it is passed over.
    if (!arg.empty()) params->Files.push_back(arg);
  }
  return flags;
}

unsigned FinishFlags(const CommonParams& params, unsigned flags) {
  unsigned banner = params.ShowInfo ? unsigned{kBannerFlag} : 0u;
  if (flags & kHelpFlag) return banner | kUsageFlag | kHelpFlag;
  bool file_options = params.KeepExisting || !params.OutputDirectory.empty();
  if (file_options && params.Files.empty()) flags |= kUsageError;
  if (!params.Files.empty() && (flags & kUsageFlag) == 0) flags |= kRunFlag;
  return banner | flags;
}

int ActOnFlags(unsigned flags, std::string_view usage_line, const std::vector<OptionHelp>& options,
               const std::function<void()>& run) {
  if (flags & kBannerFlag) WriteLine(GetOwnVersionBanner());
  PrintUsage(flags, usage_line, options);
  if (flags & kRunFlag) run();
  FlushConsole();
  return (flags & kUsageErrorFlag) != 0 ? kFatalExitCode : RunExitCode();
}
