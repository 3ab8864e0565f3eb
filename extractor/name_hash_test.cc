#include "extractor/name_hash.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace packrift {

TEST(NameHash, WorkedValues) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"", "00000000"},        {"a", "00000061"},    {"abc", "001998F2"},
      {"gallery", "77599FCE"}, {"\xE9", "FFFFFFE9"}, {"a\xE9", "0000318C"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, HexKey(HashName(c.text))) << c.text;
}

TEST(NameHash, SpeechPrefixHashesTheBareName) {
  struct Case {
    const char* line;
    const char* hashed;
  } cases[] = {
      {"audio/speech/abc.ogg", "abc"},
      {"Audio/Speech/abc.ogg", "Audio/Speech/abc.ogg"},  // The prefix is case-sensitive.
      {"audio/speech/", ""},
      {"audio/speech/.ogg", ""},
      {"audio/speech/a.b/c", "a"},        // A forward slash does not end the search.
      {"audio/speech/x.y\\z", "x.y\\z"},  // A backslash after the full stop: no extension.
      {"audio/speech/x:y.z", "x:y"},
      {"audio/speech/x.y:z", "x.y:z"},
      {"audio/speech/noext", "noext"},
      {"sound/abc.ogg", "sound/abc.ogg"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hashed, HashedText(c.line)) << c.line;
}

}  // namespace packrift
