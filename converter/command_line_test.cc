// command_line_test.cc: the converter's argument rules and run flags.
#include "converter/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glazemill {
namespace {

struct Case {
  std::vector<std::string> args;
  unsigned flags;
  std::string files;
  bool show_info;
};

TEST(GlazemillCommandLine, FlagsAndPattern) {
  const Case kCases[] = {
      {{}, kUsageFlag, "", false},
      {{"/info"}, kBannerFlag, "", true},
      {{"/INFO"}, kBannerFlag, "", true},
      {{"/Info", "/iNfO"}, kBannerFlag, "", true},
      {{"*.tex"}, kRunFlag, "*.tex", false},
      {{"Data\\Wall?.TEX", "/info"}, kBannerFlag | kRunFlag, "Data\\Wall?.TEX", true},
      {{"/info", "C:\\tex\\*"}, kBannerFlag | kRunFlag, "C:\\tex\\*", true},
      {{"a.tex", "b.tex"}, kUsageFlag, "a.tex", false},
      {{"/info", "a.tex", "b.tex"}, kBannerFlag | kUsageFlag, "a.tex", true},
      {{"a.tex", "/info", "b.tex", "c.tex"}, kBannerFlag | kUsageFlag, "a.tex", true},
      // Unknown switches and near misses are patterns like any other text.
      {{"/help"}, kRunFlag, "/help", false},
      {{"/infos"}, kRunFlag, "/infos", false},
      {{"/info "}, kRunFlag, "/info ", false},
      {{"/help", "/info"}, kBannerFlag | kRunFlag, "/help", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TParamRec params;
    EXPECT_EQ(ParseCommandLine(c.args, &params), c.flags);
    EXPECT_EQ(params.Files, c.files);
    EXPECT_EQ(params.ShowInfo, c.show_info);
  }
}

TEST(GlazemillCommandLine, StartsFromAnEmptyRecord) {
  TParamRec params;
  params.Files = "old.tex";
  params.ShowInfo = true;
  EXPECT_EQ(ParseCommandLine({"new.tex"}, &params), kRunFlag);
  EXPECT_EQ(params.Files, "new.tex");
  EXPECT_FALSE(params.ShowInfo);
}

}  // namespace
}  // namespace glazemill
