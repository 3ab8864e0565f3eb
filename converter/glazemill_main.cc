// glazemill_main.cc: Glazemill, which converts TEX textures into TGA images.
//
// The run: parse the command line; print the banner, then the usage line (and
// the help), as the flags ask; walk the patterns, converting every TEX file
// that matches into a TGA file in the output directory. Files are read,
// inflated and swapped on worker threads ahead of the one being written;
// lines and TGA files come out in the walk's order. The exit code is 0 when
// every file was converted, 1 when a failure line was printed, 2 after a
// usage error or a fatal end.
#include <string>
#include <unordered_set>
#include <vector>

#include "common/console.h"
#include "common/files.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_flags.h"
#include "common/text.h"
#include "common/thread_count.h"
#include "converter/command_line.h"
#include "converter/tex_format.h"

namespace glazemill {
namespace {

// The environment variable that sets the number of threads.
const char kThreadCountVariable[] = "GLAZEMILL_THREADS";

struct TLoadedTEX {
  TTEXHeader header{};
  TTEXData data;
};

// A match that may be a TGA file that an earlier match of the walk writes
// is read only after that one is written, as a run on one thread reads it.
// Compared with A-Z folded and every other non-ASCII byte taken as equal,
// so that no case rule of a file system can make two names one unseen.
std::string LooseName(const std::string& name) {
  std::string loose = AsciiLower(name);
  for (char& c : loose) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '\x80';
  }
  return loose;
}

std::vector<bool> ReadInTurn(const std::vector<std::string>& names) {
  std::vector<bool> in_turn(names.size());
  std::unordered_set<std::string> outputs;
  for (size_t i = 0; i < names.size(); ++i) {
    in_turn[i] = outputs.count(LooseName(names[i])) != 0;
    outputs.insert(LooseName(names[i] + ".tga"));
  }
  return in_turn;
}

// Makes the output directory, when one is given, and walks the patterns in
// order. A directory that cannot be made shows as a failure to write each
// TGA file.
void Run(const TParamRec& params) {
  std::unordered_set<std::string> written;
  TConversionRun run;
  run.OutputRoot = params.OutputDirectory;
  run.KeepExisting = params.KeepExisting;
  run.Written = &written;
  if (!run.OutputRoot.empty()) {
    DirectoryCache directories;
    directories.MakeDirectories(JoinPath(run.OutputRoot, ""));
  }
  TWalkStages<TLoadedTEX> stages;
  stages.load = [](platform::File* file, TLoadedTEX* loaded) {
    if (!ReadTEXHeader(file, &loaded->header)) return false;
    LoadTEXData(file, loaded->header, &loaded->data);
    return true;
  };
  stages.use = [&run](platform::File* file, const std::string& name, TLoadedTEX* loaded) {
    SaveTEX(file, name, loaded->header, &loaded->data, run);
  };
  stages.in_turn = ReadInTurn;
  unsigned workers = ThreadCount(kThreadCountVariable) - 1;
  for (const std::string& pattern : params.Files) {
    WalkPatternInOrder(pattern, kNotValidTEXLine, workers, stages);
  }
}

}  // namespace
}  // namespace glazemill

int main(int argc, char** argv) {
  platform::PrepareProcess();
  InitConsole("Glazemill");
  glazemill::TParamRec params;
  unsigned flags = glazemill::ParseCommandLine(ProgramArguments(argc, argv), &params);
  return ActOnFlags(flags, glazemill::kUsageLine, glazemill::HelpLines(),
                    [&params] { glazemill::Run(params); });
}
