/*
 * Checks ParseCommandLine by its results: the returned flags, the text of the usage problem and
 * the filled record. Two tables go through the same call with a file test that knows just two
 * paths, so their outcome does not depend on the disk. The remaining tests look at the record
 * itself: values keep their letter case and their order, and a second parse replaces the name
 * files of the first. A new option needs rows in both tables, for its flags and for its message.
 */
#include "extractor/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packrift {

namespace {

struct Case {
  std::vector<std::string> args;
  unsigned flags;
};

using Strings = std::vector<std::string>;

// The file test of the cases: only "/x.vt7a" and "-old" stand on disk.
bool TestFiles(const std::string& path) { return path == "/x.vt7a" || path == "-old"; }

}  // namespace

TEST(CommandLine, Flags) {
  // H holds the usage bit as well as the help bit, so a help request also sets the flag that an
  // empty command line returns.
  const unsigned U = kUsageFlag, B = kBannerFlag, R = kRunFlag, E = kUsageError,
                 H = kUsageFlag | kHelpFlag;
  // An empty list returns the usage flag, while a list holding one empty string returns 0: the
  // string is dropped, leaving neither a pattern nor an error. "/x.vt7a" and "-old" look like
  // options and run because TestFiles knows them; "/data/x.vt7a" runs though TestFiles denies it.
  // Help wins over errors, as in "-l" with "/help".
  Case cases[] = {
      {{}, U},
      {{"/info"}, B},
      {{"/INFO", "/info"}, B},
      {{"x.vt7a"}, R},
      {{"x.vt7a", "/Info"}, B | R},
      {{"x.vt7a", "y.vt7a"}, R},
      {{"/info", "x", "y"}, B | R},
      {{"x", "/skipunknown"}, E},
      {{"x", "/generatenames=o.txt"}, E},
      {{"/names=n.txt"}, E},
      {{"x", "/names=n.txt", "/skipunknown", "/generatenames=o"}, R},
      {{"x", "/names=a", "/names=b"}, R},
      {{"x", "/names=", "/names=b"}, R},
      {{"x", "/names=n", "/generatenames=a", "/generatenames=b"}, E},
      {{"/skipunknownx"}, E},
      {{"/foo", "x"}, E},
      {{"x", "-l"}, E},
      {{"x", "--list"}, E},
      {{"x", "-v"}, E},
      {{"x", "/name=n.txt"}, E},
      {{"/x.vt7a"}, R},
      {{"-old", "/info"}, B | R},
      {{"/data/x.vt7a"}, R},
      {{"/data\\*.vt7a"}, R},
      {{"x", "/only=*.tex", "/ONLY=a?"}, R},
      {{"x", "/only="}, E},
      {{"/only=*.tex"}, E},
      {{"x", "/quiet"}, R},
      {{"/quiet"}, E},
      {{"x", "/list"}, R},
      {{"x", "/TEST", "/names=n", "/skipunknown"}, R},
      {{"x", "/list", "/test"}, E},
      {{"x", "/list", "/names=n", "/generatenames=o"}, E},
      {{"x", "/test", "/names=n", "/generatenames="}, E},
      {{"/list"}, E},
      {{"/keep"}, E},
      {{"/outdir=out"}, E},
      {{"x", "/outdir=out", "/keep"}, R},
      {{"x", "/outdir="}, E},
      {{"x", "/outdir=a", "/outdir=b"}, E},
      {{"/help"}, H},
      {{"/?"}, H},
      {{"-h"}, H},
      {{"--HELP"}, H},
      {{"x", "y", "/help"}, H},
      {{"/skipunknown", "--help"}, H},
      {{"/info", "-h"}, B | H},
      {{"-help"}, E},
      {{"-l", "/help"}, H},
      {{""}, 0},
      {{"", "x"}, R},
      {{"/pack=a.vt7a", "dir"}, R},
      {{"/PACK=a.vt7a", "dir", "/Base=o.vt7a", "/STORE"}, R},
      {{"/pack=a.vt7a"}, E},
      {{"/pack=", "dir"}, E},
      {{"/pack=a", "/pack=b", "dir"}, E},
      {{"/pack=a", "dir", "other"}, E},
      {{"/pack=a", "dir", "/base="}, E},
      {{"/pack=a", "dir", "/base=o", "/base=p"}, E},
      {{"dir", "/base=o"}, E},
      {{"dir", "/store"}, E},
      {{"/pack=a", "dir", "/names=n"}, E},
      {{"/pack=a", "dir", "/list"}, E},
      {{"/pack=a", "dir", "/outdir=o"}, E},
      {{"/pack=a", "dir", "/keep"}, E},
      {{"/pack=a", "/help"}, H},
  };
  for (const Case& c : cases) {
    TParamRec params;
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(c.flags, ParseCommandLine(c.args, &params, TestFiles));
    // A message has to accompany the error flag and nothing else, so the help rows with a bad
    // option also prove that UsageProblem stays empty.
    EXPECT_EQ((c.flags & kUsageErrorFlag) != 0, !params.UsageProblem.empty());
  }
}

TEST(CommandLine, UsageProblemNamesTheRule) {
  struct ProblemCase {
    Strings args;
    std::string problem;
  };
  // An unknown word is quoted as typed, "/Name=n.txt", while a known one is said in the table's
  // spelling, so "/GENERATENAMES=b" is reported as "/generatenames=". For "/keep /outdir=o" the
  // message names /outdir=, which stands before /keep in the grammar's list though after it in the
  // arguments.
  const ProblemCase cases[] = {
      {{"x", "-l"}, "unknown option \"-l\" (see Packrift /help)"},
      {{"x", "/Name=n.txt"}, "unknown option \"/Name=n.txt\" (see Packrift /help)"},
      {{"--version"}, "unknown option \"--version\" (see Packrift /help)"},
      {{"x", "/skipunknown"}, "/skipunknown needs /names="},
      {{"x", "/generatenames=o"}, "/generatenames= needs /names="},
      {{"x", "/list", "/test"}, "/list and /test exclude each other"},
      {{"x", "/names=n", "/test", "/generatenames=o"},
       "/test and /generatenames= exclude each other"},
      {{"x", "/list", "/names=n", "/generatenames="},
       "/list and /generatenames= exclude each other"},
      {{"x", "/outdir=a", "/outdir=b"}, "/outdir= given twice"},
      {{"x", "/names=n", "/generatenames=a", "/GENERATENAMES=b"}, "/generatenames= given twice"},
      {{"x", "/outdir="}, "/outdir= needs a value"},
      {{"x", "/only="}, "/only= needs a value"},
      {{"/pack=a", "dir", "other"}, "/pack= takes one folder"},
      {{"dir", "/store"}, "/store needs /pack="},
      {{"/pack=a", "dir", "/names=n"}, "/pack= and /names= exclude each other"},
      {{"/list"}, "/list given without an archive"},
      {{"/keep", "/outdir=o"}, "/outdir= given without an archive"},
      // The first problem, in argument order, is the one said.
      {{"-a", "-b"}, "unknown option \"-a\" (see Packrift /help)"},
      {{"x", "/outdir=", "-b"}, "/outdir= needs a value"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TParamRec params;
    EXPECT_EQ(kUsageError, ParseCommandLine(c.args, &params, TestFiles));
    EXPECT_EQ(c.problem, params.UsageProblem);
  }
}

TEST(CommandLine, OnlyPatternsInTheirOrder) {
  TParamRec params;
  EXPECT_EQ(kRunFlag,
            ParseCommandLine({"x", "/only=graphics/*.TEX", "/Only=*.xml"}, &params, TestFiles));
  // Only the option word is lower-cased by the parser; folding the pattern is the work of
  // TEntryFilter.
  EXPECT_EQ((Strings{"graphics/*.TEX", "*.xml"}), params.OnlyNames);
}

TEST(CommandLine, PackKeepsItsPaths) {
  TParamRec params;
  // ASSERT ends the test here on a failed parse, as the fields below would then say nothing.
  ASSERT_EQ(unsigned{kRunFlag},
            ParseCommandLine({"/Pack=Out/New.VT7A", "Mod Dir", "/BASE=Orig.vt7a", "/store"},
                             &params, TestFiles));
  EXPECT_TRUE(params.Pack);
  EXPECT_EQ("Out/New.VT7A", params.PackArchive);
  EXPECT_EQ(Strings{"Mod Dir"}, params.Files);
  EXPECT_EQ("Orig.vt7a", params.BaseArchive);
  EXPECT_TRUE(params.StoreEntries);
}

TEST(CommandLine, PathsKeepTheirCase) {
  TParamRec params;
  ParseCommandLine({"/NAMES=My Names.TXT", "Data/*.VT7A", "/GenerateNames=", "/SKIPUNKNOWN",
                    "/OutDir=Out Dir", "/KEEP"},
                   &params);
  EXPECT_EQ(Strings{"Data/*.VT7A"}, params.Files);
  EXPECT_EQ(Strings{"My Names.TXT"}, params.NameFiles);
  // Empty yet asked for: GenerateNames below is what tells this from an absent option.
  EXPECT_EQ("", params.AdditionalNameFile);
  EXPECT_EQ("Out Dir", params.OutputDirectory);
  EXPECT_TRUE(params.UseNames);
  EXPECT_TRUE(params.GenerateNames);
  EXPECT_TRUE(params.SkipUnknown);
  EXPECT_TRUE(params.KeepExisting);
  // Options not given must stay false, which catches a field filled from the wrong option.
  EXPECT_FALSE(params.ShowInfo);
  EXPECT_FALSE(params.ListEntries);
  EXPECT_FALSE(params.TestEntries);
}

TEST(CommandLine, PatternsAndNameFilesInTheirOrder) {
  TParamRec params;
  ParseCommandLine({"b/*", "/names=2.txt", "a/*", "", "/names=", "/names=1.txt", "/LIST", "b/*"},
                   &params);
  EXPECT_EQ((Strings{"b/*", "a/*", "b/*"}), params.Files);
  // An empty "/names=" is replaced by the next one; as the last, it stays.
  EXPECT_EQ((Strings{"2.txt", "1.txt"}), params.NameFiles);
  EXPECT_TRUE(params.ListEntries);
  // The record is filled a second time, and its name files are replaced, not appended to.
  ParseCommandLine({"x", "/names=1.txt", "/names="}, &params);
  EXPECT_EQ((Strings{"1.txt", ""}), params.NameFiles);
}

}  // namespace packrift
