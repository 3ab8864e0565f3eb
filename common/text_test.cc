#include "common/text.h"

#include <gtest/gtest.h>

TEST(Text, AsciiLowerFoldsOnlyAsciiLetters) {
  EXPECT_EQ("/info", AsciiLower("/INFO"));
  EXPECT_EQ("/names=path", AsciiLower("/Names=Path"));
  // Bytes above 0x7F stay: no locale decides what they mean.
  EXPECT_EQ("\xC9\xE9", AsciiLower("\xC9\xE9"));
}

TEST(Text, CompareIgnoringAsciiCase) {
  EXPECT_TRUE(SameNameIgnoringCase("NAME", "name"));
  EXPECT_FALSE(SameNameIgnoringCase("name", "name2"));
  EXPECT_EQ(0, CompareIgnoringAsciiCase("Door.XML", "door.xml"));
  EXPECT_LT(CompareIgnoringAsciiCase("door", "door.xml"), 0);  // A prefix comes first.
  EXPECT_GT(CompareIgnoringAsciiCase("b", "A"), 0);
  // Letters compare as lower case, so "_" (0x5F) comes before "A" too.
  EXPECT_LT(CompareIgnoringAsciiCase("_", "A"), 0);
  EXPECT_LT(CompareIgnoringAsciiCase("z", "\xE9"), 0);  // Unsigned byte values.
  EXPECT_NE(0, CompareIgnoringAsciiCase("\xC9", "\xE9"));
}

TEST(Text, HexKeyIsEightUpperCaseDigits) {
  EXPECT_EQ("00000000", HexKey(0));
  EXPECT_EQ("001998F2", HexKey(0x1998F2));
  EXPECT_EQ("FFFFFFE9", HexKey(0xFFFFFFE9u));
}

TEST(Text, MaskControlBytesLeavesOtherBytes) {
  EXPECT_EQ("a?]0;title?b", MaskControlBytes("a\x1B]0;title\x07" "b"));
  EXPECT_EQ("????", MaskControlBytes(std::string("\0\x1F\x7F\r", 4)));
  // Space, printable ASCII and bytes above 0x7F are text.
  EXPECT_EQ(" ~\x80\xE9\xFF", MaskControlBytes(" ~\x80\xE9\xFF"));
  EXPECT_EQ("", MaskControlBytes(""));
}
