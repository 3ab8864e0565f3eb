// packrift_main.cc: the run driver of Packrift.
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/mod_info.h"
#include "common/pattern_walk.h"
#include "extractor/archive_header.h"
#include "extractor/command_line.h"
#include "extractor/extract_archive.h"
#include "extractor/name_list.h"
#include "extractor/names_output.h"

namespace {

// Loads the name list and creates the names output file as the parameters
// ask, then walks the pattern. Returns early, extracting nothing, when the
// name file cannot be read or the names output file cannot be created.
void Run(const TParamRec& params) {
  std::unique_ptr<TNameList> names;
  if (params.UseNames && !LoadNameList(params.NameFile, &names)) return;
  NamesOutput output;
  if (params.GenerateNames && !output.Create(params.AdditionalNameFile)) {
    WriteLine("error writing to " + params.AdditionalNameFile);
    return;
  }
  TExtractionRun run;
  run.SkipUnknown = params.SkipUnknown;
  run.Names = names.get();
  run.Output = params.GenerateNames ? &output : nullptr;
  SetExtractionRun(&run);
  WalkPattern<TArchiveHeader>(params.Files, ReadArchiveHeader, ExtractArchive,
                              "  not a valid VT7A or VSA file");
  SetExtractionRun(nullptr);
  output.Close();
}

}  // namespace

int main(int argc, char** argv) {
  InitConsole("Packrift");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  TParamRec params;
  unsigned flags = ParseCommandLine(args, &params);
  if (flags & kBannerFlag) WriteLine(GetOwnVersionBanner());
  if (flags & kUsageFlag) WriteLine(kUsageLine);
  if (flags & kRunFlag) Run(params);
  FlushConsole();
  return 0;
}
