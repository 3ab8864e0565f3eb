// command_line.cc: ParseCommandLine for the converter, and its option table.
#include "converter/command_line.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

namespace {

const TCommandGrammar& Grammar() {
  static const TCommandGrammar grammar = {
      "Glazemill",
      "<TEXFiles>",
      "the textures: one or more patterns, * and ? in the last part",
      "a texture",
      {&kOutputDirectoryOption, &kKeepOption, &kQuietOption, &kInfoOption, &kHelpOption},
      {},
  };
  return grammar;
}

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params,
                          const FileTest& names_file) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  TGivenOptions given;
  ParseOptions(args, Grammar(), names_file, &given);
  return TakeCommonOptions(given, params);
}

std::vector<OptionHelp> HelpLines() { return HelpLinesOf(Grammar()); }

}  // namespace glazemill
