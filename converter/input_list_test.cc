// input_list_test.cc: output names, tree inputs and the tree walk's order.
#include "converter/input_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace glazemill {
namespace {

// Pins the naming rules, the choice of tree files, the read order and the tree walk. The first
// three tests pass literal names to pure functions and touch no files. The CollectInputs tests
// build small trees under relative paths inside a ScopedTempDir and compare the whole result list,
// so both the order and the output names count.
TEST(OutputNameFor, EachFormat) {
  struct Case {
    std::string name;
    TOutputFormat format;
    std::string output;
  } cases[] = {
      {"wall.tex", TOutputFormat::kTGA, "wall.tex.tga"},
      {"wall.tex", TOutputFormat::kPNG, "wall.tex.png"},
      {"wall.tex.tga", TOutputFormat::kTEX, "wall.tex"},
      {"wall.tex.png", TOutputFormat::kTEX, "wall.tex"},
      {"wall.png", TOutputFormat::kTEX, "wall.tex"},
      {"Wall.TEX.TGA", TOutputFormat::kTEX, "Wall.TEX"},
      {"a/b/wall.PNG", TOutputFormat::kTEX, "a/b/wall.tex"},
      {"wall", TOutputFormat::kTEX, "wall.tex"},
      {"wall.bmp", TOutputFormat::kTEX, "wall.bmp.tex"},
      {".png", TOutputFormat::kTEX, ".png.tex"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputNameFor(c.name, c.format), c.output) << c.name;
}

TEST(IsTreeInput, ExtensionsWithoutRegardToCase) {
  EXPECT_TRUE(IsTreeInput("a.tex", TOutputFormat::kTGA));
  EXPECT_TRUE(IsTreeInput("a.TeX", TOutputFormat::kPNG));
  EXPECT_FALSE(IsTreeInput("a.tex.tga", TOutputFormat::kTGA));
  // A bare ".tex" has no stem, and HasExtension asks for a name longer than the extension.
  EXPECT_FALSE(IsTreeInput(".tex", TOutputFormat::kTGA));
  EXPECT_TRUE(IsTreeInput("a.tex.TGA", TOutputFormat::kTEX));
  EXPECT_TRUE(IsTreeInput("a.png", TOutputFormat::kTEX));
  EXPECT_FALSE(IsTreeInput("a.tex", TOutputFormat::kTEX));
}

TEST(ReadInTurn, TheTextureOfAnEarlierImageWaits) {
  // "wall.png" will write "wall.tex", so the second match must wait; nothing before "x.tex" writes
  // that name.
  EXPECT_EQ(ReadInTurn({"wall.png", "wall.tex", "x.tex"}, TOutputFormat::kTEX),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ(ReadInTurn({"a.tex", "a.tex.png"}, TOutputFormat::kPNG),
            (std::vector<bool>{false, true}));
}

// Flattens each input to one string so that a mismatch prints readably. Links leading out and
// unreadable folders both show as "refused".
std::vector<std::string> Paths(const std::vector<TInput>& inputs) {
  std::vector<std::string> paths;
  for (const TInput& input : inputs) {
    paths.push_back(input.path + " -> " + (input.kind == TInput::kFile ? input.output : "refused"));
  }
  return paths;
}

TEST(CollectInputs, FolderByFolderInByteOrder) {
  test::ScopedTempDir dir;
  for (const char* folder : {"t/b", "t/a/z", "t/C"}) std::filesystem::create_directories(folder);
  // "y.tex" is created before "x.TEX", and folder b before a, so creation order differs from the
  // expected order.
  for (const char* file : {"t/b/y.tex", "t/b/x.TEX", "t/a/z/w.tex", "t/a/v.tex", "t/u.tex",
                           "t/u.tex.tga", "t/C/q.tex", "t/a/notes.txt"}) {
    test::WriteFile(file, "x");
  }
  std::vector<TInput> inputs;
  ASSERT_TRUE(CollectInputs("t/", TOutputFormat::kTGA, &inputs));
  // The root's own file comes before its folders, and 'C' (0x43) sorts before 'a' (0x61). The
  // slash typed in "t/" is not doubled in the paths.
  EXPECT_EQ(Paths(inputs), (std::vector<std::string>{
                               "t/u.tex -> u.tex.tga",
                               "t/C/q.tex -> C/q.tex.tga",
                               "t/a/v.tex -> a/v.tex.tga",
                               "t/a/z/w.tex -> a/z/w.tex.tga",
                               "t/b/x.TEX -> b/x.TEX.tga",
                               "t/b/y.tex -> b/y.tex.tga",
                           }));
  // CollectInputs appends, so the results of the first call must go first.
  inputs.clear();
  ASSERT_TRUE(CollectInputs("t", TOutputFormat::kTEX, &inputs));
  EXPECT_EQ(Paths(inputs), (std::vector<std::string>{"t/u.tex.tga -> u.tex"}));
  for (const TInput& input : inputs) EXPECT_TRUE(input.mirrored);
}

TEST(CollectInputs, AFolderWithoutInputsMatchesNothing) {
  test::ScopedTempDir dir;
  std::filesystem::create_directories("empty/sub");
  test::CapturedConsole console;
  std::vector<TInput> inputs;
  // The walk lists both folders but adds no input, so the unchanged list size is what turns into
  // the no-match line.
  EXPECT_FALSE(CollectInputs("empty", TOutputFormat::kTGA, &inputs));
  EXPECT_TRUE(inputs.empty());
  EXPECT_EQ(console.Text(), "No matches for \"empty\"\n");
}

}  // namespace
}  // namespace glazemill
