// glazemill_main.cc: Glazemill, which converts TEX textures into TGA images.
//
// The run: parse the command line; print the banner, then the usage line (and
// the help), as the flags ask; walk the patterns and folders, converting
// every TEX file into a TGA or PNG image in the output directory, or with
// "/totex" every image into a TEX file. Files are read and converted on
// worker threads ahead of the one being written; lines and files come out in
// the walk's order. The exit code is 0 when
// every file was converted, 1 when a failure line was printed, 2 after a
// usage error or a fatal end.
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/files.h"
#include "common/inflate_stream.h"
#include "common/interrupt.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/run_flags.h"
#include "common/run_tally.h"
#include "common/thread_count.h"
#include "converter/command_line.h"
#include "converter/convert_walk.h"

namespace glazemill {
namespace {

// The environment variable that sets the number of threads.
const char kThreadCountVariable[] = "GLAZEMILL_THREADS";

TOutputFormat FormatOf(const TParamRec& params) {
  if (params.ToTEX) return TOutputFormat::kTEX;
  return params.WritePNG ? TOutputFormat::kPNG : TOutputFormat::kTGA;
}

// Makes the output directory, when one is given, and walks the arguments in
// order. A directory that cannot be made is said once, and nothing is read.
void Run(const TParamRec& params) {
  SetQuietConsole(params.Quiet);
  std::unordered_set<std::string> written;
  ConfinedFolder directories(params.OutputDirectory);
  TConversionRun run;
  run.OutputRoot = params.OutputDirectory;
  run.Format = FormatOf(params);
  run.KeepExisting = params.KeepExisting;
  run.StoreTEX = params.StoreTEX;
  run.Written = &written;
  run.Directories = &directories;
  run.WholeDataLimit = ParseWholeDataLimit(std::getenv(kWholeDataLimitVariable));
  if (!run.OutputRoot.empty() && !directories.MakeFolder()) {
    WriteFailureLine("error: cannot make output folder " + ConsoleName(run.OutputRoot));
    return;
  }
  unsigned workers = ThreadCount(kThreadCountVariable) - 1;
  for (const std::string& argument : params.Files) {
    if (Interrupted()) break;
    ConvertPattern(argument, run, workers);
  }
  EndReasonGroup();
}

}  // namespace
}  // namespace glazemill

int main(int argc, char** argv) {
  platform::PrepareProcess();
  CatchInterrupts();
  InitConsole("Glazemill");
  glazemill::TParamRec params;
  unsigned flags = glazemill::ParseCommandLine(ProgramArguments(argc, argv), &params);
  return InterruptedExitCode(ActOnFlags(flags, params.UsageProblem, glazemill::kUsageLine,
                                        glazemill::HelpLines(), [&params] {
                                          glazemill::Run(params);
                                          PrintTallySummary("image", "written", FailureLineCount());
                                        }));
}
