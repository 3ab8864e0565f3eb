#include "extractor/names_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform.h"
#include "extractor/candidate_list.h"
#include "tests/test_util.h"

namespace packrift {
namespace {

// A list of |count| names of about 40 bytes from |seed| on, given out of
// order, with a name that no name-file line can hold among them.
CandidateList ListOf(int seed, int count) {
  CandidateList list;
  for (int i = count - 1; i >= 0; --i) {
    list.Add("graphics/1280x720/icons/name_" + std::to_string(seed + i) + ".tex");
  }
  list.Add("broken\nline");
  return list;
}

// Lists written on the background thread leave the file as lists written
// in turn do: at every Sync the same bytes flushed so far (a flush comes
// every 64 KiB), and at the end the same whole file.
TEST(NamesOutput, BackgroundWritingLeavesTheBytesOfWritingInTurn) {
  test::ScopedTempDir dir;
  NamesOutput in_turn;
  NamesOutput background;
  ASSERT_TRUE(in_turn.Create("in_turn.txt"));
  ASSERT_TRUE(background.Create("background.txt"));
  background.WriteInBackground();
  ASSERT_TRUE(background.WritesInBackground());
  for (int round = 0; round < 40; ++round) {
    int count = round % 7 == 0 ? 3000 : 1 + round * 13;
    in_turn.WriteList(ListOf(round * 10000, count));
    background.WriteList(ListOf(round * 10000, count));
    if (round % 5 == 4) {
      background.Sync();
      ASSERT_EQ(test::ReadFile("in_turn.txt"), test::ReadFile("background.txt")) << round;
    }
  }
  in_turn.Close();
  background.Close();
  std::string whole = test::ReadFile("in_turn.txt");
  EXPECT_GT(whole.size(), size_t{64 * 1024 * 3});
  EXPECT_EQ(whole, test::ReadFile("background.txt"));
  EXPECT_EQ(whole.find("broken"), std::string::npos);
  const std::string first = "graphics/1280x720/icons/name_0.tex" + std::string(platform::kLineEnd);
  EXPECT_EQ(whole.substr(0, first.size()), first);
}

// Where another writer or a reader of the stream could tell when the lines
// came, they are written in turn: a device, and standard output's file.
TEST(NamesOutput, NoBackgroundForDevicesOrStandardOutput) {
  test::ScopedTempDir dir;
  for (const char* device : {"/dev/null"}) {
    if (!platform::IsFileAt(device)) continue;
    NamesOutput output;
    ASSERT_TRUE(output.Create(device));
    output.WriteInBackground();
    EXPECT_FALSE(output.WritesInBackground()) << device;
  }
  NamesOutput console;
  ASSERT_TRUE(console.Create(""));
  console.WriteInBackground();
  EXPECT_FALSE(console.WritesInBackground());
  platform::FileIdentity standard_output;
  if (platform::StandardOutputIdentity(&standard_output)) {
    // The test's own standard output, opened again by its name, where the
    // system has one.
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
      platform::FileIdentity named;
      if (!platform::PathIdentity(name, &named) || !(named == standard_output)) continue;
      NamesOutput output;
      if (!output.Create(name)) continue;
      output.WriteInBackground();
      EXPECT_FALSE(output.WritesInBackground()) << name;
    }
  }
}

}  // namespace
}  // namespace packrift
