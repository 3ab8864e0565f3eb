#include "extractor/pack_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packrift {
namespace {

// The plan as text: "name" for a file, "=name" for a base entry with its
// file, "#hash" for a base entry alone.
std::vector<std::string> Plan(const std::vector<TPackFile>& files, const TDirEntries* base) {
  std::vector<std::string> text;
  for (const TPlanItem& item : PlanEntries(files, base)) {
    std::string prefix = item.in_base ? "=" : "";
    text.push_back(item.file >= 0 ? prefix + files[item.file].name
                                  : "#" + std::to_string(item.entry.Hash));
  }
  return text;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(PackPlan, EntriesInTheirOrder) {
  // In hash order, as ListFolder delivers them.
  const std::vector<TPackFile> files = {{"b", 10, 1}, {"z", 20, 1}, {"a", 35, 1}, {"c", 50, 1}};
  EXPECT_EQ((Strings{"b", "z", "a", "c"}), Plan(files, nullptr));
  // A base in hash order: the added files go between.
  TDirEntries sorted = {{20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}};
  EXPECT_EQ((Strings{"b", "=z", "#30", "a", "#40", "c"}), Plan(files, &sorted));
  // Any other base: they follow it, in name order.
  TDirEntries unsorted = {{40, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}};
  EXPECT_EQ((Strings{"#40", "=z", "#30", "a", "b", "c"}), Plan(files, &unsorted));
  // A hash twice in the base: both entries meet the file.
  TDirEntries twice = {{20, 0, 0, 0}, {20, 0, 0, 0}};
  EXPECT_EQ((Strings{"b", "=z", "=z", "a", "c"}), Plan(files, &twice));
  TDirEntries empty;
  EXPECT_EQ((Strings{"b", "z", "a", "c"}), Plan(files, &empty));
}

}  // namespace packrift
