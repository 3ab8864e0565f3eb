// command_line_test.cc: the converter's argument rules and run flags.
#include "converter/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glazemill {
namespace {

using Strings = std::vector<std::string>;

// The file test of the cases: only "/wall.tex" stands on disk.
bool TestFiles(const std::string& path) { return path == "/wall.tex"; }

// One command line and what must come of it. The files are compared in order, duplicates included.
struct Case {
  Strings args;
  unsigned flags;
  Strings files;
  bool show_info;
};

// The cases also fix what the record holds beside an error: "/infos" is refused yet stays in
// Files, and "/foo" with "/info" still sets the banner flag. An empty argument is dropped, while
// "a.tex" given twice is kept twice.
TEST(GlazemillCommandLine, FlagsAndPatterns) {
  // Help comes with kUsageFlag and without kRunFlag, so a pattern beside a help word is recorded
  // but not run.
  const unsigned E = kUsageError, H = kUsageFlag | kHelpFlag;
  const Case kCases[] = {
      {{}, kUsageFlag, {}, false},
      {{"/info"}, kBannerFlag, {}, true},
      {{"/INFO"}, kBannerFlag, {}, true},
      {{"/Info", "/iNfO"}, kBannerFlag, {}, true},
      {{"*.tex"}, kRunFlag, {"*.tex"}, false},
      {{"Data\\Wall?.TEX", "/info"}, kBannerFlag | kRunFlag, {"Data\\Wall?.TEX"}, true},
      {{"/info", "C:\\tex\\*"}, kBannerFlag | kRunFlag, {"C:\\tex\\*"}, true},
      {{"a.tex", "b.tex"}, kRunFlag, {"a.tex", "b.tex"}, false},
      {{"/info", "b.tex", "a.tex"}, kBannerFlag | kRunFlag, {"b.tex", "a.tex"}, true},
      {{"a.tex", "", "a.tex"}, kRunFlag, {"a.tex", "a.tex"}, false},
      // Unknown switches and near misses are usage errors, unless they name
      // a file.
      {{"/infos"}, E, {"/infos"}, false},
      {{"/info "}, E, {"/info "}, false},
      {{"-help"}, E, {"-help"}, false},
      {{"/foo", "/info"}, kBannerFlag | E, {"/foo"}, true},
      {{"/wall.tex"}, kRunFlag, {"/wall.tex"}, false},
      {{"/tex/*.tex"}, kRunFlag, {"/tex/*.tex"}, false},
      {{"a.tex", "/QUIET"}, kRunFlag, {"a.tex"}, false},
      {{"/quiet"}, E, {}, false},
      // Help, in any of its words, is all that is done beside the banner.
      {{"/help"}, H, {}, false},
      {{"/HELP", "a.tex"}, H, {"a.tex"}, false},
      {{"a.tex", "/?"}, H, {"a.tex"}, false},
      {{"-h", "/info"}, kBannerFlag | H, {}, true},
      {{"--help", "/outdir="}, H, {}, false},
      {{"/keep"}, E, {}, false},
      {{"/outdir=img"}, E, {}, false},
      {{"a.tex", "/outdir="}, E, {"a.tex"}, false},
      {{"a.tex", "/outdir=x", "/outdir=y"}, E, {"a.tex"}, false},
      {{"a.tex", "/OUTDIR=Img", "/Keep"}, kRunFlag, {"a.tex"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A new record for each case, so that no case can pass on values left by the one before.
    TParamRec params;
    // The flags are compared whole, so a stray extra flag fails the case too. TestFiles stands in
    // for the disk, so the result does not hang on what files the machine has.
    EXPECT_EQ(ParseCommandLine(c.args, &params, TestFiles), c.flags);
    EXPECT_EQ(params.Files, c.files);
    EXPECT_EQ(params.ShowInfo, c.show_info);
  }
}

// The whole message is compared, so a change of wording in the option parser shows up here. The
// commands with "a.tex" expect kUsageError alone: a valid pattern does not bring kRunFlag back
// once a rule is broken.
TEST(GlazemillCommandLine, UsageProblemNamesTheRule) {
  const std::pair<Strings, std::string> kCases[] = {
      {{"a.tex", "-v"}, "unknown option \"-v\" (see Glazemill /help)"},
      {{"/keep"}, "/keep given without a texture"},
      {{"a.tex", "/outdir="}, "/outdir= needs a value"},
      {{"a.tex", "/outdir=x", "/outdir=y"}, "/outdir= given twice"},
  };
  for (const auto& [args, problem] : kCases) {
    SCOPED_TRACE(testing::PrintToString(args));
    TParamRec params;
    EXPECT_EQ(ParseCommandLine(args, &params, TestFiles), kUsageError);
    EXPECT_EQ(params.UsageProblem, problem);
  }
}

TEST(GlazemillCommandLine, OptionPathsKeepTheirCase) {
  TParamRec params;
  // Mixed case in the option word must not matter, while the path after "=" has to come through
  // unchanged, its capitals and its space included.
  EXPECT_EQ(ParseCommandLine({"/OutDir=My Images", "x.tex", "/KEEP"}, &params), kRunFlag);
  EXPECT_EQ(params.OutputDirectory, "My Images");
  EXPECT_TRUE(params.KeepExisting);
}

TEST(GlazemillCommandLine, StartsFromAnEmptyRecord) {
  TParamRec params;
  // Values that the new command line does not ask for. Were they kept, Files would hold two names
  // and both switches would stay on.
  params.Files = {"old.tex"};
  params.ShowInfo = true;
  params.KeepExisting = true;
  EXPECT_EQ(ParseCommandLine({"new.tex"}, &params), kRunFlag);
  EXPECT_EQ(params.Files, Strings{"new.tex"});
  EXPECT_FALSE(params.ShowInfo);
  EXPECT_FALSE(params.KeepExisting);
}

}  // namespace
}  // namespace glazemill
