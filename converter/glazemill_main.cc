// glazemill_main.cc: Glazemill, which converts TEX textures into TGA images.
//
// The run: parse the command line; print the banner, then the usage line, as
// the flags ask; walk the pattern, converting every TEX file that matches
// into a TGA file in the current directory. The exit code is 0 on every path
// that the program reports on standard output.
#include <string>
#include <vector>

#include "common/console.h"
#include "common/mod_info.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_flags.h"
#include "converter/command_line.h"
#include "converter/tex_format.h"

namespace glazemill {
namespace {

void Run(const TParamRec& params) {
  WalkPattern(params.Files, kNotValidTEXLine, [](platform::File* file, const std::string& name) {
    TTEXHeader header;
    if (!ReadTEXHeader(file, &header)) return false;
    ConvertTEX(file, name, header);
    return true;
  });
}

}  // namespace
}  // namespace glazemill

int main(int argc, char** argv) {
  platform::PrepareProcess();
  InitConsole("Glazemill");
  glazemill::TParamRec params;
  unsigned flags = glazemill::ParseCommandLine(ProgramArguments(argc, argv), &params);
  if (flags & kBannerFlag) WriteLine(GetOwnVersionBanner());
  if (flags & kUsageFlag) WriteLine(glazemill::kUsageLine);
  if (flags & kRunFlag) glazemill::Run(params);
  FlushConsole();
  return 0;
}
