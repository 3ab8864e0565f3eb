// command_line.cc: ParseCommandLine for the converter, and its option table.
#include "converter/command_line.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

namespace {

const TOption kPNGOption = {{"/png"}, "", "write PNG images instead of TGA", kNeedsPattern};
const TOption kToTEXOption = {
    {"/totex"}, "", "turn TGA and PNG images back into TEX textures", kNeedsPattern};
const TOption kStoreOption = {
    {"/store"}, "", "with /totex: store the pixels unpacked", kNeedsPattern};

const TCommandGrammar& Grammar() {
  // Built on the first call and then shared by ParseCommandLine and HelpLines, so that parsing and
  // the help draw on one table. An option left out of this list is unknown to both.
  static const TCommandGrammar grammar = {
      "Glazemill",
      "<TEXFiles>",
      "the textures: patterns (* and ? in the last part) or folders",
      "a texture",
      {&kPNGOption, &kToTEXOption, &kStoreOption, &kOutputDirectoryOption, &kKeepOption,
       &kQuietOption, &kInfoOption, &kHelpOption},
      {
          {TOptionRule::kExcludes, &kPNGOption, &kToTEXOption},
          {TOptionRule::kNeeds, &kStoreOption, &kToTEXOption},
      },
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
  // There is no early return on a usage error: the fields are filled from what was given, and the
  // error is told in the flags.
  unsigned flags = TakeCommonOptions(given, params);
  params->WritePNG = given.Has(kPNGOption);
  params->ToTEX = given.Has(kToTEXOption);
  params->StoreTEX = given.Has(kStoreOption);
  return flags;
}

std::vector<OptionHelp> HelpLines() { return HelpLinesOf(Grammar()); }

}  // namespace glazemill
