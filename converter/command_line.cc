// command_line.cc: ParseCommandLine for the converter.
#include "converter/command_line.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  // The converter has no option words of its own.
  auto no_own_options = [](const std::string&, const std::string&, unsigned*) { return false; };
  return FinishFlags(*params, TakeArguments(args, params, no_own_options));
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
