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
#include "converter/command_line.h"
#include "converter/tex_format.h"

int main(int argc, char** argv) {
  InitConsole("Glazemill");
  glazemill::TParamRec params;
  unsigned flags =
      glazemill::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &params);
  if (flags & kBannerFlag) WriteLine(GetOwnVersionBanner());
  if (flags & kUsageFlag) WriteLine(glazemill::kUsageLine);
  if (flags & kRunFlag) {
    WalkPattern<glazemill::TTEXHeader>(params.Files, glazemill::ReadTEXHeader,
                                       glazemill::ConvertTEX, glazemill::kNotValidTEXLine);
  }
  FlushConsole();
  return 0;
}
