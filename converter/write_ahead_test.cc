/*
 * Runs WritableAhead on hand-made input lists and compares the whole vector of flags, one per
 * input in list order. Pattern matches carry an entry name, which joins the names no output may
 * meet. Tree files are mirrored instead, so the folders leading to their outputs are looked up on
 * disk, and the last test builds real folders, a link and a file for that.
 */
#include "converter/write_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/platform.h"
#include "tests/test_util.h"

namespace glazemill {
namespace {

// A pattern's matches, each a bare name with its output.
std::vector<TInput> Matches(const std::vector<std::string>& names, TOutputFormat format) {
  std::vector<TInput> inputs;
  // The whole list is passed at once; a true flag is enough by itself to keep that input from
  // being written ahead.
  std::vector<bool> in_turn = ReadInTurn(names, format);
  for (size_t i = 0; i < names.size(); ++i) {
    inputs.push_back({TInput::kFile, "in/" + names[i], OutputNameFor(names[i], format), false,
                      in_turn[i], names[i]});
  }
  return inputs;
}

// A tree's files, by their path below the tree, with mirrored outputs.
std::vector<TInput> TreeFiles(const std::vector<std::string>& relative) {
  std::vector<TInput> inputs;
  for (const std::string& name : relative) {
    // With an empty entry name nothing joins the match names, so only outputs earlier in the list
    // can clash.
    inputs.push_back({TInput::kFile, "t/" + name, OutputNameFor(name, TOutputFormat::kTGA), true,
                      false, std::string()});
  }
  return inputs;
}

TEST(WritableAhead, AnOutputThatMeetsAnEarlierOneWaitsForItsTurn) {
  test::ScopedTempDir dir;
  // Where names ignore case, a "~" meets every name. Match names are gathered before any output is
  // judged, so one such match turns every flag false, while in a tree it affects only itself and
  // the outputs after it.
  bool windows = platform::kFileNamesIgnoreCase;
  struct Case {
    const char* what;
    std::vector<TInput> inputs;
    std::vector<bool> ahead;
  } cases[] = {
      {"unrelated matches", Matches({"a.tex", "b.tex", "c.tex"}, TOutputFormat::kTGA),
       {true, true, true}},
      {"a match that is an earlier match's output, and that output",
       Matches({"a.tex", "a.tex.tga", "b.tex"}, TOutputFormat::kTGA), {false, false, true}},
      {"a match that is a later match's output",
       Matches({"B.tga", "b"}, TOutputFormat::kTGA), {true, false}},
      {"an output that is its own input", Matches({"x.tex", "y.png"}, TOutputFormat::kTEX),
       {false, true}},
      {"two outputs alike in another letter case", Matches({"A.tex", "a.tex"}, TOutputFormat::kTGA),
       {true, false}},
      {"non-ASCII names of one length", Matches({"\xC3\xA9.tex", "\xC3\x89.tex"},
       TOutputFormat::kTGA), {true, false}},
      {"a non-ASCII name and an ASCII one of the same punctuation",
       Matches({"i1.tex", "\xC4\xB1" "1.tex", "i2.tex"}, TOutputFormat::kTGA),
       {true, false, true}},
      {"a segment ending in a dot", TreeFiles({"d/x.tex", "d./x.tex"}), {true, false}},
      {"the same output twice", TreeFiles({"a.tex", "a.tex"}), {true, false}},
      {"an output that is a later output's folder",
       TreeFiles({"x.tex", "x.tex.tga/y.tex", "z.tex"}), {true, false, true}},
      {"an output below a later output", TreeFiles({"x.tex.tga/y.tex", "x.tex"}), {true, false}},
      {"outputs sharing a folder", TreeFiles({"d/a.tex", "d/b.tex", "D/c.tex"}),
       {true, true, true}},
      // A match that may be a short name may be any output's file.
      {"a short name on Windows", Matches({"a.tex", "TEXTUR~1.tex", "b.tex"},
       TOutputFormat::kTGA), {!windows, !windows, !windows}},
      {"a short name in a tree on Windows", TreeFiles({"a.tex", "PROGRA~1.tex", "b.tex"}),
       {true, !windows, !windows}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ahead, WritableAhead(c.inputs, "", nullptr)) << c.what;
  }
}

TEST(WritableAhead, WhatIsNoFileOrIsReadInTurnOrWasWrittenIsNotWrittenAhead) {
  test::ScopedTempDir dir;
  std::vector<TInput> inputs = TreeFiles({"a.tex", "b.tex", "c.tex"});
  inputs[1].kind = TInput::kUnreadable;
  // The output of an input read in its turn is still recorded for later comparisons; the
  // unreadable one is skipped altogether.
  inputs[2].in_turn = true;
  EXPECT_EQ((std::vector<bool>{true, false, false}), WritableAhead(inputs, "", nullptr));
  // Only the first flag changes: a.tex yields a.tex.tga, which is now among the written keys.
  std::unordered_set<std::string> written{WrittenKey("a.tex.tga")};
  EXPECT_EQ((std::vector<bool>{false, false, false}), WritableAhead(inputs, "", &written));
}

TEST(WritableAhead, ALinkOnTheWayToAMirroredOutputMakesEveryOutputWait) {
  test::ScopedTempDir dir;
  std::filesystem::create_directories("out/real/deep");
  std::vector<TInput> inputs = TreeFiles({"real/deep/a.tex", "new/b.tex", "c.tex"});
  // The folder "new" is missing, so its real path is empty and it counts as plain.
  EXPECT_EQ((std::vector<bool>{true, true, true}), WritableAhead(inputs, "out", nullptr));
  std::error_code error;
  std::filesystem::create_directory_symlink("real", "out/link", error);
  if (error) GTEST_SKIP() << "no links here";
  // out/link resolves to out/real rather than to its own name, which fails the whole list; c.tex
  // waits too, though no folder lies on its way.
  inputs = TreeFiles({"real/a.tex", "link/deep/b.tex", "c.tex"});
  EXPECT_EQ((std::vector<bool>{false, false, false}), WritableAhead(inputs, "out", nullptr));
  // A file where a folder of the way would be.
  test::WriteFile("out/file", "x");
  // out/file lies where its name says but is no directory.
  inputs = TreeFiles({"c.tex", "file/b.tex"});
  EXPECT_EQ((std::vector<bool>{false, false}), WritableAhead(inputs, "out", nullptr));
}

}  // namespace
}  // namespace glazemill
