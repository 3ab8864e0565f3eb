/*
 * Checks which candidate file names a script gives, first for single strings passed to
 * AddScriptCandidates, then for whole files read by HarvestScriptNames. Extras takes a string's
 * seven fixed names off the result, so that most cases state just the names that depend on
 * markers, directory prefix or graphics location. Expected animation names come from Animations
 * and TableAnimations, and SortedLikeTheList orders them where needed. The file cases lay out
 * their strings as records with ScriptOf.
 */
#include "extractor/script_harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "tests/test_util.h"

namespace packrift {

namespace {

using Strings = std::vector<std::string>;

// The candidates of |list| other than the seven asset names that every
// string |text| gives.
Strings Extras(CandidateList& list, const std::string& text) {
  const Strings fixed = {
      "audio/speech/" + text + ".ogg",
      "audio/sfx/" + text + ".ogg",
      "audio/music/" + text + ".ogg",
      "graphics/1280x720/icons/" + text + ".tex",
      "graphics/1280x720/icons/" + text + ".xml",
      "graphics/1280x720/mega/george_" + text + ".mega",
      "graphics/1280x720/mega/nico_" + text + ".mega",
  };
  Strings extras;
  size_t fixed_seen = 0;
  for (const std::string& entry : list.Entries()) {
    if (std::find(fixed.begin(), fixed.end(), entry) != fixed.end()) {
      ++fixed_seen;
    } else {
      extras.push_back(entry);
    }
  }
  // The count stands for all seven being present, given that the list holds no name twice.
  EXPECT_EQ(fixed.size(), fixed_seen) << text;
  return extras;
}

// Ignores ASCII case as the list does; a plain sort would put capitals before small letters.
Strings SortedLikeTheList(Strings names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareIgnoringAsciiCase(a, b) < 0;
  });
  return names;
}

// The extensions are in alphabetical order, which is also the list's, so the names of one location
// can be compared with Extras unsorted.
Strings Animations(const std::string& location, const std::string& text) {
  std::string base = "graphics/1280x720/location/" + location + "/animation/" + text;
  return {base + ".stream", base + ".tex", base + ".xml"};
}

Strings TableAnimations(const std::string& text) {
  Strings all;
  for (const char* location : kLocationTable) {
    for (std::string& name : Animations(location, text)) all.push_back(std::move(name));
  }
  return all;
}

TEST(ScriptCandidates, AssetNamesForEveryString) {
  CandidateList list;
  AddScriptCandidates("a", "", "", &list);
  const Strings expected = {
      "audio/music/a.ogg",
      "audio/sfx/a.ogg",
      "audio/speech/a.ogg",
      "graphics/1280x720/icons/a.tex",
      "graphics/1280x720/icons/a.xml",
      "graphics/1280x720/mega/george_a.mega",
      "graphics/1280x720/mega/nico_a.mega",
  };
  EXPECT_EQ(expected, list.Entries());
}

TEST(ScriptCandidates, MarkerRows) {
  struct Case {
    std::string text;
    std::string prefix;
    Strings extras;
  };
  // A marker counts with its dash or underscore, at the start or the end, and in small letters;
  // cutting both off leaves the name. The two ends are tried separately: look-door-look gives
  // door-look without its first marker and look-door without its last. A bare marker with its
  // separator leaves an empty name, so look- gives p/.xml, while look alone gives nothing.
  const Case cases[] = {
      {"look-door", "", {"door.xml"}},
      {"look-door", "loc/x/", {"loc/x/door.xml"}},
      {"door-look", "p/", {"p/door.xml"}},
      {"look_door", "p/", {"p/door.xml"}},
      {"door_look", "p/", {"p/door.xml"}},
      {"interact-door", "p/", {"p/door.xml"}},
      {"door-interact", "p/", {"p/door.xml"}},
      {"interact_door", "p/", {"p/door.xml"}},
      {"door_interact", "p/", {"p/door.xml"}},
      {"logic-door", "p/", {"p/door.xml"}},
      {"door-logic", "p/", {"p/door.xml"}},
      {"logic_door", "p/", {"p/door.xml"}},
      {"door_logic", "p/", {"p/door.xml"}},
      {"look-door-look", "p/", {"p/door-look.xml", "p/look-door.xml"}},
      {"interact-logic", "p/", {"p/interact.xml", "p/logic.xml"}},
      {"look_x_logic", "p/", {"p/look_x.xml", "p/x_logic.xml"}},
      {"look-", "p/", {"p/.xml"}},
      {"_interact", "", {".xml"}},
      {"Look-door", "p/", {}},
      {"door-LOOK", "p/", {}},
      {"look", "p/", {}},
      {"looking-door", "p/", {}},
  };
  for (const Case& c : cases) {
    CandidateList list;
    AddScriptCandidates(c.text, c.prefix, "", &list);
    EXPECT_EQ(SortedLikeTheList(c.extras), Extras(list, c.text)) << c.text << " in " << c.prefix;
  }
}

TEST(ScriptCandidates, AnimationRowsNeedAGraphicsLocation) {
  CandidateList with;
  AddScriptCandidates("door", "a/b/", "harbour", &with);
  EXPECT_EQ(Animations("harbour", "door"), Extras(with, "door"));

  CandidateList without;
  AddScriptCandidates("door", "a/b/", "", &without);
  EXPECT_EQ(Strings(), Extras(without, "door"));

  // The string is inserted as it is, a percent sign included.
  CandidateList percent;
  AddScriptCandidates("%s%d", "", "h%s", &percent);
  EXPECT_EQ(Animations("h%s", "%s%d"), Extras(percent, "%s%d"));
}

TEST(ScriptCandidates, GlobalsDirectoryAddsEveryLocation) {
  // The prefix is matched by its ending, so a/myglobals/ counts although the directory's name is
  // longer.
  for (const char* prefix : {"a/globals/", "a/myglobals/", "globals/", "../globals/"}) {
    CandidateList list;
    AddScriptCandidates("s", prefix, "", &list);
    Strings extras = Extras(list, "s");
    EXPECT_EQ(SortedLikeTheList(TableAnimations("s")), extras) << prefix;
    // 70 locations with three extensions each make 210. Another count ends the test here, before
    // front and back could meet an empty vector.
    ASSERT_EQ(210u, extras.size()) << prefix;
    EXPECT_EQ("graphics/1280x720/location/bijou_apt/animation/s.stream", extras.front());
    EXPECT_EQ("graphics/1280x720/location/vera_shutter_closeup/animation/s.xml", extras.back());
  }
  for (const char* prefix : {"", "a/Globals/", "a/globals/b/", "a/globals_/", "a/global/"}) {
    CandidateList list;
    AddScriptCandidates("s", prefix, "", &list);
    EXPECT_EQ(Strings(), Extras(list, "s")) << prefix;
  }
}

// The graphics location's rows come before the table's, so where the two
// differ only in case the spelling of the location file stays.
TEST(ScriptCandidates, FirstAddedSpellingStays) {
  CandidateList list;
  AddScriptCandidates("s", "g/globals/", "Bijou_Apt", &list);
  Strings extras = Extras(list, "s");
  // The location's three rows and the table's 210 would make 213, but three of the table's differ
  // from them only in case and are not added again.
  EXPECT_EQ(210u, extras.size());
  EXPECT_EQ("graphics/1280x720/location/Bijou_Apt/animation/s.stream", extras.front());
  EXPECT_EQ(0, std::count(extras.begin(), extras.end(),
                          "graphics/1280x720/location/bijou_apt/animation/s.stream"));
}

// Guards the table against an edit: a changed, missing, added or moved name
// changes the count, the order or the digest. The digest is the 64-bit
// FNV-1a of the names joined by line feeds, taken from the published list.
TEST(ScriptCandidates, LocationTableIsThePublishedList) {
  static_assert(kLocationTableSize == 70);
  for (size_t i = 1; i < kLocationTableSize; ++i) {
    EXPECT_LT(std::strcmp(kLocationTable[i - 1], kLocationTable[i]), 0) << kLocationTable[i];
  }
  uint64_t digest = 0xCBF29CE484222325u;
  auto hash = [&digest](unsigned char c) { digest = (digest ^ c) * 0x100000001B3u; };
  for (size_t i = 0; i < kLocationTableSize; ++i) {
    // The line feed goes between names, not after the last. Without it, moving a letter from the
    // end of one name to the start of the next would keep the digest.
    if (i > 0) hash('\n');
    for (unsigned char c : std::string_view(kLocationTable[i])) hash(c);
  }
  EXPECT_EQ(0x9A4940508E55B082u, digest);
}

// A script with the strings |strings| laid out as records among filler.
std::string ScriptOf(const Strings& strings) {
  // The filler must not pass for a record. Read as little-endian lengths, these bytes start with
  // 0x0201 and 0x0302, and the pair after each record gives 0x10FF, all far more than the bytes
  // these short scripts hold.
  std::string bytes = "\x01\x02\x03";
  for (const std::string& s : strings) {
    // Two bytes for the length itself and one for the zero: look-door has 9 characters, so L is
    // 12.
    size_t length = s.size() + 3;
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    bytes += s;
    bytes += '\0';
    bytes += "\xFF\x10";
  }
  return bytes;
}

TEST(HarvestScriptNames, ScriptInTheCurrentDirectory) {
  test::ScopedTempDir dir;
  test::WriteFile("s.joey", ScriptOf({"look-door", "a", "look-door"}));
  test::CapturedConsole console;
  CandidateList list = HarvestScriptNames("s.joey");
  const Strings expected = {
      "audio/music/a.ogg",
      "audio/music/look-door.ogg",
      "audio/sfx/a.ogg",
      "audio/sfx/look-door.ogg",
      "audio/speech/a.ogg",
      "audio/speech/look-door.ogg",
      "door.xml",
      "graphics/1280x720/icons/a.tex",
      "graphics/1280x720/icons/a.xml",
      "graphics/1280x720/icons/look-door.tex",
      "graphics/1280x720/icons/look-door.xml",
      "graphics/1280x720/mega/george_a.mega",
      "graphics/1280x720/mega/george_look-door.mega",
      "graphics/1280x720/mega/nico_a.mega",
      "graphics/1280x720/mega/nico_look-door.mega",
  };
  EXPECT_EQ(expected, list.Entries());
  EXPECT_EQ("", console.Text());
}

TEST(HarvestScriptNames, EmptyAndStringlessFilesGiveNothing) {
  test::ScopedTempDir dir;
  test::WriteFile("empty.joey", "");
  test::WriteFile("one.joey", "\x04");
  // The size is passed because the literal holds zeros that would otherwise end it. At the first
  // byte L is 5, but the slash refuses that record; the later 3 is below the smallest length, 4,
  // and the other offsets read as lengths that run past the end.
  test::WriteFile("junk.joey", std::string("\x05\x00\x61\x2F\x62\x00\x03\x00\x61", 9));
  for (const char* path : {"empty.joey", "one.joey", "junk.joey"}) {
    test::CapturedConsole console;
    EXPECT_EQ(0u, HarvestScriptNames(path).size()) << path;
    EXPECT_EQ("", console.Text()) << path;
  }
}

TEST(HarvestScriptNames, LocationFileGivesTheAnimationRows) {
  test::ScopedTempDir dir;
  // The text is harbour_day while the directory is harbour, which shows that the animation rows
  // take the location from this file and not from the path. The pier directory gets no such file
  // and so no animation rows.
  test::WriteFile("location/harbour/harbour.xml",
                  "<location><graphics-location>harbour_day</graphics-location></location>");
  test::WriteFile("location/harbour/talk.joey", ScriptOf({"look_crate"}));
  test::WriteFile("location/pier/talk.joey", ScriptOf({"look_crate"}));

  CandidateList with = HarvestScriptNames("location/harbour/talk.joey");
  Strings expected = Animations("harbour_day", "look_crate");
  expected.push_back("location/harbour/crate.xml");
  EXPECT_EQ(SortedLikeTheList(expected), Extras(with, "look_crate"));

  CandidateList without = HarvestScriptNames("location/pier/talk.joey");
  EXPECT_EQ(Strings{"location/pier/crate.xml"}, Extras(without, "look_crate"));
}

TEST(HarvestScriptNames, ScriptInAGlobalsDirectory) {
  test::ScopedTempDir dir;
  test::WriteFile("scripts/globals/g.joey", ScriptOf({"wave"}));
  CandidateList list = HarvestScriptNames("scripts/globals/g.joey");
  EXPECT_EQ(SortedLikeTheList(TableAnimations("wave")), Extras(list, "wave"));
}

TEST(HarvestScriptNames, UnopenableScriptWarns) {
  test::ScopedTempDir dir;
  // A directory exists under its name but cannot be read as a script, so it warns like a missing
  // file.
  std::filesystem::create_directory("folder.joey");
  for (const char* path : {"missing.joey", "a/b/missing.joey", "folder.joey"}) {
    test::CapturedConsole console;
    EXPECT_EQ(0u, HarvestScriptNames(path).size()) << path;
    EXPECT_EQ(std::string("    warning: cannot open ") + path + " to generate names\n",
              console.Text());
  }
}

}  // namespace

}  // namespace packrift
