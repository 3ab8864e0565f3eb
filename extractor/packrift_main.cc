// packrift_main.cc: the run driver of Packrift.
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/files.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_flags.h"
#include "common/thread_count.h"
#include "extractor/archive_header.h"
#include "extractor/command_line.h"
#include "extractor/extract_archive.h"
#include "extractor/graphics_locations.h"
#include "extractor/name_list.h"
#include "extractor/names_output.h"
#include "extractor/pack_archive.h"

namespace packrift {
namespace {

TEntryAction ActionOf(const TParamRec& params) {
  if (params.ListEntries) return TEntryAction::kList;
  if (params.TestEntries) return TEntryAction::kTest;
  return TEntryAction::kExtract;
}

// The environment variable that sets the number of threads.
const char kThreadCountVariable[] = "PACKRIFT_THREADS";

// Packs the folder when "/pack=" asks for it. Otherwise loads the name list
// and creates the names output file as the parameters ask, then walks the
// patterns in order. Returns early, extracting nothing,
// when a name file cannot be read or the names output file cannot be
// created.
void Run(const TParamRec& params) {
  unsigned threads = ThreadCount(kThreadCountVariable);
  if (params.Pack) {
    PackArchive({params.PackArchive, params.Files.front(), params.BaseArchive, params.StoreEntries,
                 threads - 1});
    return;
  }
  std::unique_ptr<TNameList> names;
  TExtractionRun run;
  if (params.UseNames && !LoadNameList(params.NameFiles, &names, &run.OwnFiles, threads)) return;
  NamesOutput output;
  // Refused before anything is written when it is one of the name files.
  if (params.GenerateNames && !output.Create(params.AdditionalNameFile, run.OwnFiles)) {
    WriteFailureLine("error writing to " + params.AdditionalNameFile);
    return;
  }
  platform::FileIdentity identity;
  if (output.Identity(&identity)) run.OwnFiles.push_back(identity);
  // The candidate lists are settled and written beside the extraction; what
  // reads files during the run waits for them first, so that it finds the
  // names output as it would be had they been written in turn.
  if (threads > 1) output.WriteInBackground();
  // Rooted where the run writes, which is what its output is confined to.
  DirectoryCache directories(JoinPath(params.OutputDirectory, ""));
  GraphicsLocations locations(params.AdditionalNameFile, params.OutputDirectory);
  locations.SetBeforeRead([&output] { output.Sync(); });
  run.Action = ActionOf(params);
  run.SkipUnknown = params.SkipUnknown;
  run.KeepExisting = params.KeepExisting;
  run.OutputRoot = params.OutputDirectory;
  run.Names = names.get();
  run.Output = params.GenerateNames ? &output : nullptr;
  run.Directories = &directories;
  run.Locations = params.GenerateNames ? &locations : nullptr;
  run.Workers = threads - 1;
  for (const std::string& pattern : params.Files) {
    WalkPattern(pattern, kNotValidArchiveLine,
                [&run, &output](platform::File* file, const std::string& name) {
                  output.Sync();  // The archive may be the names output.
                  TArchiveHeader header;
                  if (!ReadArchiveHeader(file, &header)) return false;
                  ExtractArchive(file, name, header, run);
                  return true;
                });
  }
  output.Close();
}

}  // namespace
}  // namespace packrift

int main(int argc, char** argv) {
  platform::PrepareProcess();
  InitConsole("Packrift");
  packrift::TParamRec params;
  unsigned flags = packrift::ParseCommandLine(ProgramArguments(argc, argv), &params);
  return ActOnFlags(flags, packrift::kUsageLine, packrift::HelpLines(),
                    [&params] { packrift::Run(params); });
}
