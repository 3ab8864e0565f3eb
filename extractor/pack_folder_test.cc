/*
 * Checks how names turn into hashes, how a folder is walked and how a shared hash is found. The
 * name and shared-hash tests work on literal values alone, while the walk test builds a small tree
 * on disk and lists it. PackHash ties these together: its results are checked directly first, then
 * compared with the hashes that ListFolder stores.
 */
#include "extractor/pack_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extractor/name_hash.h"
#include "tests/test_util.h"

namespace packrift {

TEST(PackFolder, FallbackNames) {
  struct Case {
    const char* name;
    bool fallback;
    uint32_t hash;
  };
  const Case cases[] = {
      {"harbour.vt7a_0BADF00D.dat", true, 0x0BADF00D},
      {"a_deadbeef.dat", true, 0xDEADBEEF},
      {"x_00000000.dat", true, 0},
      {"_0BADF00D.dat", false, 0},    // No archive name.
      {"a_0BADF00.dat", false, 0},    // Seven digits.
      {"a_0BADF00DD.dat", false, 0},  // Nine: the "_" is not where it goes.
      {"a_0BADF00G.dat", false, 0},   // Not a hexadecimal digit.
      {"a_0BADF00D.DAT", false, 0},   // The extension as extractions write it.
      {"a-0BADF00D.dat", false, 0},
      {"a_0BADF00D.dat.xml", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t hash = 0;
    EXPECT_EQ(c.fallback, ParseFallbackName(c.name, &hash));
    // The value is compared only for accepted names, since a rejected one leaves |hash| unset by
    // the parser.
    if (c.fallback) {
      EXPECT_EQ(c.hash, hash);
    }
  }
}

TEST(PackFolder, HashOfAFile) {
  EXPECT_EQ(0x0BADF00Du, PackHash("harbour.vt7a_0BADF00D.dat"));
  // Below the top a fallback name is a name like any other.
  EXPECT_EQ(HashName("sub/a_0BADF00D.dat"), PackHash("sub/a_0BADF00D.dat"));
  // A literal value, where the checks beside it compare with HashName, so a changed result for a
  // speech name shows here.
  EXPECT_EQ(0x001998F2u, PackHash("audio/speech/abc.ogg"));
  EXPECT_EQ(HashName("location/harbour.xml"), PackHash("location/harbour.xml"));
}

TEST(PackFolder, ListsEveryFileInHashOrder) {
  test::ScopedTempDir dir;
  std::filesystem::create_directories("f/sub/deeper");
  // A folder without files must add nothing to the list, while the zero-length file below must
  // still appear in it.
  std::filesystem::create_directories("f/empty");
  test::WriteFile("f/top.xml", "12345");
  test::WriteFile("f/sub/deeper/x.joey", "");
  test::WriteFile("f/audio_00000001.dat", "1");
  TFolderContent content;
  ASSERT_TRUE(ListFolder("f", &content));
  std::vector<std::string> names;
  for (size_t i = 0; i < content.files.size(); ++i) {
    names.push_back(content.files[i].name);
    EXPECT_EQ(PackHash(content.files[i].name), content.files[i].hash);
    if (i > 0) {
      // Strictly less, so this also requires that the three files have different hashes.
      EXPECT_LT(content.files[i - 1].hash, content.files[i].hash);
    }
  }
  // Sorted by name so that the expected list need not know the hash order, which the loop has
  // already checked.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"audio_00000001.dat", "sub/deeper/x.joey", "top.xml"}),
            names);
  EXPECT_TRUE(content.links.empty());
  EXPECT_TRUE(content.others.empty());
}

TEST(PackFolder, FirstSharedHash) {
  std::vector<TPackFile> files = {{"a", 1, 0}, {"b", 2, 0}, {"c", 2, 0}, {"d", 3, 0}};
  EXPECT_EQ(1u, FirstSharedHash(files));
  // The hashes go from 1, 2, 2, 3 to 1, 2, 3, 4, so no neighbours are equal.
  files[2].hash = 3;
  files[3].hash = 4;
  EXPECT_EQ(files.size(), FirstSharedHash(files));
  EXPECT_EQ(0u, FirstSharedHash({}));
}

}  // namespace packrift
