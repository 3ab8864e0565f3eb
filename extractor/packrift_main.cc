// packrift_main.cc: the run driver of Packrift.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/files.h"
#include "common/inflate_stream.h"
#include "common/interrupt.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_flags.h"
#include "common/run_tally.h"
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

// What the summary says was done with the entries.
const char* DoneWord(const TParamRec& params) {
  if (params.ListEntries) return "listed";
  if (params.TestEntries) return "tested";
  return "written";
}

// The environment variable that sets the number of threads.
const char kThreadCountVariable[] = "PACKRIFT_THREADS";

// Packs the folder when "/pack=" asks for it. Otherwise makes the output
// folder, loads the name list and creates the names output file as the
// parameters ask, then walks the patterns in order. Returns early,
// extracting nothing, when the output folder cannot be made (before
// anything is read), a name file cannot be read or the names output file
// cannot be created.
void Run(const TParamRec& params) {
  SetQuietConsole(params.Quiet);
  unsigned threads = ThreadCount(kThreadCountVariable);
  if (params.Pack) {
    PackArchive({params.PackArchive, params.Files.front(), params.BaseArchive, params.StoreEntries,
                 threads - 1, ParseWholeDataLimit(std::getenv(kWholeDataLimitVariable))});
    return;
  }
  // Rooted where the run writes, which is what its output is confined to.
  ConfinedFolder directories(params.OutputDirectory);
  if (ActionOf(params) == TEntryAction::kExtract && !params.OutputDirectory.empty() &&
      !directories.MakeFolder()) {
    WriteFailureLine("error: cannot make output folder " + ConsoleName(params.OutputDirectory));
    return;
  }
  std::unique_ptr<TNameList> names;
  TExtractionRun run;
  if (params.UseNames && !LoadNameList(params.NameFiles, &names, &run.OwnFiles, threads)) return;
  NamesOutput output;
  // Refused before anything is written when it is one of the name files or
  // one of the archives to be read.
  std::vector<platform::FileIdentity> inputs = run.OwnFiles;
  if (params.GenerateNames && !params.AdditionalNameFile.empty()) {
    MatchIdentities(params.Files, &inputs);
  }
  if (params.GenerateNames && !output.Create(params.AdditionalNameFile, inputs)) {
    WriteFailureLine("error writing to " + params.AdditionalNameFile);
    return;
  }
  platform::FileIdentity identity;
  if (output.Identity(&identity)) run.OwnFiles.push_back(identity);
  run.Action = ActionOf(params);
  // Every thread of the run counted here, the name list's parse aside,
  // which ends before any of these starts.
  run.Threads = ShareThreads(threads, run.Action, params.GenerateNames,
                             params.GenerateNames && output.MayWriteInBackground());
  // The candidate lists are settled and written beside the extraction; what
  // reads files during the run waits for them first, so that it finds the
  // names output as it would be had they been written in turn.
  if (run.Threads.names_thread) output.WriteInBackground();
  GraphicsLocations locations(params.AdditionalNameFile, params.OutputDirectory);
  locations.SetBeforeRead([&output] { output.Sync(); });
  run.SkipUnknown = params.SkipUnknown;
  TEntryFilter only(params.OnlyNames);
  if (!params.OnlyNames.empty()) run.Only = &only;
  run.KeepExisting = params.KeepExisting;
  run.OutputRoot = params.OutputDirectory;
  run.Names = names.get();
  run.Output = params.GenerateNames ? &output : nullptr;
  run.Directories = &directories;
  run.Locations = params.GenerateNames ? &locations : nullptr;
  run.WholeDataLimit = ParseWholeDataLimit(std::getenv(kWholeDataLimitVariable));
  for (const std::string& pattern : params.Files) {
    if (Interrupted()) break;
    WalkPattern(pattern, kNotValidArchiveLine,
                [&run, &output](platform::File* file, const std::string& name) {
                  output.Sync();  // The archive may be the names output.
                  TArchiveHeader header;
                  if (!ReadArchiveHeader(file, &header)) return false;
                  ExtractArchive(file, name, header, run);
                  EndReasonGroup();
                  return true;
                });
  }
  output.Close();
}

}  // namespace
}  // namespace packrift

int main(int argc, char** argv) {
  platform::PrepareProcess();
  CatchInterrupts();
  InitConsole("Packrift");
  packrift::TParamRec params;
  unsigned flags = packrift::ParseCommandLine(ProgramArguments(argc, argv), &params);
  return InterruptedExitCode(ActOnFlags(
      flags, params.UsageProblem, packrift::kUsageLine, packrift::HelpLines(), [&params] {
        packrift::Run(params);
        PrintTallySummary("file", packrift::DoneWord(params), FailureLineCount());
      }));
}
