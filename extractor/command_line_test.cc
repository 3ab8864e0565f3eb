#include "extractor/command_line.h"

#include <gtest/gtest.h>

namespace packrift {

namespace {

struct Case {
  std::vector<std::string> args;
  unsigned flags;
};

}  // namespace

TEST(CommandLine, Flags) {
  const unsigned U = kUsageFlag, B = kBannerFlag, R = kRunFlag;
  Case cases[] = {
      {{}, U},
      {{"/info"}, B},
      {{"/INFO", "/info"}, B},
      {{"x.vt7a"}, R},
      {{"x.vt7a", "/Info"}, B | R},
      {{"x.vt7a", "y.vt7a"}, U},
      {{"/info", "x", "y"}, B | U},
      {{"x", "/skipunknown"}, U},
      {{"x", "/generatenames=o.txt"}, U},
      {{"/names=n.txt"}, U},
      {{"x", "/names=n.txt", "/skipunknown", "/generatenames=o"}, R},
      {{"x", "/names=a", "/names=b"}, U},
      {{"x", "/names=", "/names=b"}, R},
      {{"x", "/names=n", "/generatenames=a", "/generatenames=b"}, U},
      {{"/skipunknownx"}, R},
      {{"/foo", "x"}, U},
  };
  for (const Case& c : cases) {
    TParamRec params;
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(c.flags, ParseCommandLine(c.args, &params)) << joined;
  }
}

TEST(CommandLine, PathsKeepTheirCase) {
  TParamRec params;
  ParseCommandLine({"/NAMES=My Names.TXT", "Data/*.VT7A", "/GenerateNames=", "/SKIPUNKNOWN"},
                   &params);
  EXPECT_EQ("Data/*.VT7A", params.Files);
  EXPECT_EQ("My Names.TXT", params.NameFile);
  EXPECT_EQ("", params.AdditionalNameFile);
  EXPECT_TRUE(params.UseNames);
  EXPECT_TRUE(params.GenerateNames);
  EXPECT_TRUE(params.SkipUnknown);
  EXPECT_FALSE(params.ShowInfo);
}

}  // namespace packrift
