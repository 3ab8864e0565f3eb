// command_line.cc: ParseCommandLine for the converter.
#include "converter/command_line.h"

#include "common/text.h"

namespace glazemill {

const char kUsageLine[] = "Usage: Glazemilld <TEXFiles> [/info]";

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  unsigned flags = 0;
  for (const std::string& arg : args) {
    if (AsciiLower(arg) == "/info") {
      params->ShowInfo = true;
    } else if (params->Files.empty()) {
      params->Files = arg;
    } else {
      flags |= kUsageFlag;
    }
  }
  if (params->ShowInfo) flags |= kBannerFlag;
  if (!params->Files.empty() && (flags & kUsageFlag) == 0) flags |= kRunFlag;
  return flags;
}

}  // namespace glazemill
