// command_line.cc: ParseCommandLine for the converter.
#include "converter/command_line.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

namespace {

constexpr std::string_view kPNGWord = "/png";
constexpr std::string_view kToTEXWord = "/totex";
constexpr std::string_view kStoreWord = "/store";

bool TakeOwnOption(const std::string& lower, TParamRec* params) {
  if (lower == kPNGWord) {
    params->WritePNG = true;
  } else if (lower == kToTEXWord) {
    params->ToTEX = true;
  } else if (lower == kStoreWord) {
    params->StoreTEX = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  auto take_own = [params](const std::string&, const std::string& lower, unsigned*) {
    return TakeOwnOption(lower, params);
  };
  unsigned flags = TakeArguments(args, params, take_own);
  bool own_options = params->WritePNG || params->ToTEX || params->StoreTEX;
  if (own_options && params->Files.empty()) flags |= kUsageError;
  if (params->WritePNG && params->ToTEX) flags |= kUsageError;
  if (params->StoreTEX && !params->ToTEX) flags |= kUsageError;
  return FinishFlags(*params, flags);
}

std::vector<OptionHelp> HelpLines() {
  return {
      {"<TEXFiles>", "the textures: patterns (* and ? in the last part) or folders"},
      {"/png", "write PNG images instead of TGA"},
      {"/totex", "turn TGA and PNG images back into TEX textures"},
      {"/store", "with /totex: store the pixels unpacked"},
      kOutputDirectoryHelp,
      kKeepHelp,
      kInfoHelp,
      kHelpHelp,
  };
}

}  // namespace glazemill
