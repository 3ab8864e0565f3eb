/*
 * Checks the format of fallback names and which output names the confinement check accepts.
 * Expectations for drive colons and device names come from the platform's constants, so the same
 * tests hold on each system.
 */
#include "extractor/output_name.h"

#include <gtest/gtest.h>

#include "common/platform.h"

namespace packrift {

TEST(OutputName, FallbackName) {
  EXPECT_EQ("NAME_0012ABCD.dat", FallbackName("NAME", 0x0012ABCD));
  EXPECT_EQ("x.vt7a_FFFFFFFF.dat", FallbackName("x.vt7a", 0xFFFFFFFFu));
}

TEST(OutputName, NamesThatLeaveTheCurrentDirectoryAreUnsafe) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"graphics/1280x720/icons/x.tex", true},
      {"a..b/c", true},
      {"/etc/passwd", false},
      {"\\windows\\x", false},
      {"../x", false},
      {"a/../../x", false},
      {"a\\..\\x", false},
      {"a/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.safe, IsSafeOutputName(c.name)) << c.name;
  EXPECT_EQ(!platform::kColonIsDriveSeparator, IsSafeOutputName("C:x"));
  // A name is what the system reads of it, up to its first NUL.
  EXPECT_FALSE(IsSafeOutputName(std::string_view("a/..\0/b", 7)));
  EXPECT_FALSE(IsSafeOutputName(std::string_view("..\0x", 4)));
  // Only "a" stands before the NUL, so the ".." segments after it do not count.
  EXPECT_TRUE(IsSafeOutputName(std::string_view("a\0/../../x", 10)));
}

TEST(OutputName, DeviceNamesAreUnsafeWhereThePlatformReservesThem) {
  for (const char* name : {"nul.xml", "sub/nul.txt", "aux.tex", "com1.dat", "a\\CON"}) {
    EXPECT_EQ(!platform::kDeviceNamesReserved, IsSafeOutputName(name)) << name;
  }
  // The whole stem must match: "null" merely starts with the device name "nul", so it is accepted
  // everywhere.
  EXPECT_TRUE(IsSafeOutputName("sub/null.txt"));
}

}  // namespace packrift
