/*
 * Checks banner formatting on literal value pairs, then the lookup that reads a version record, by
 * path and for the running executable.
 */
#include "common/mod_info.h"

#include <gtest/gtest.h>

#include "common/platform.h"

TEST(ModInfo, BannerJoinsAndTrims) {
  struct Case {
    const char* internal_name;
    const char* file_version;
    const char* banner;
  } cases[] = {
      {"Packrift", "1.0.5111.0 (x)", "Packrift 1.0.5111.0 (x)"},
      {"Packrift", "", "Packrift"},  // No trailing space.
      {"", "1.0", "1.0"},
      {"", "", ""},
      {" \tName", "1.0\r\n", "Name 1.0"},
  };
  for (const Case& c : cases) {
    // An empty value leaves the joining space at an edge, where it is trimmed: "Packrift" and ""
    // join to 9 characters and return 8.
    EXPECT_EQ(c.banner, FormatVersionBanner(c.internal_name, c.file_version));
  }
}

TEST(ModInfo, FileWithoutRecordGivesEmptyBanner) {
  // A failed read clears both values, so only the joining space remains and is trimmed.
  EXPECT_EQ("", GetVersionBanner("no such file.exe"));
}

TEST(ModInfo, OwnBannerComesFromTheProgramsRecord) {
  // The unit tests carry the extractor's record.
  EXPECT_EQ("Packrift 1.0.5111.0 (marrowick-packrift_main.131229-2225)", GetOwnVersionBanner());
}
