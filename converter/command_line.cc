// command_line.cc: ParseCommandLine for the converter.
#include "converter/command_line.h"

#include "common/text.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

namespace {

// Takes one argument into |params|; false when it is no option word.
bool TakeOption(const std::string& arg, TParamRec* params, unsigned* flags) {
  std::string lower = AsciiLower(arg);
  if (lower == kInfoWord) {
    params->ShowInfo = true;
  } else if (lower == kKeepWord) {
    params->KeepExisting = true;
  } else if (StartsWith(lower, kOutputDirectoryOption)) {
    // Given twice, or with no path, is a usage error.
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

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  unsigned flags = 0;
  for (const std::string& arg : args) {
    // An empty argument names nothing; it is passed over.
    if (!TakeOption(arg, params, &flags) && !arg.empty()) params->Files.push_back(arg);
  }
  unsigned banner = params->ShowInfo ? kBannerFlag : 0;
  if (flags & kHelpFlag) return banner | kUsageFlag | kHelpFlag;
  bool file_options = params->KeepExisting || !params->OutputDirectory.empty();
  if (file_options && params->Files.empty()) flags |= kUsageError;
  if (!params->Files.empty() && (flags & kUsageFlag) == 0) flags |= kRunFlag;
  return banner | flags;
}

std::vector<OptionHelp> HelpLines() {
  return {
      {"<TEXFiles>", "the textures: one or more patterns, * and ? in the last part"},
      kOutputDirectoryHelp,
      kKeepHelp,
      kInfoHelp,
      kHelpHelp,
  };
}

}  // namespace glazemill
