// xml_harvest_test.cc: the directory prefix, the graphics location lookup
// and each element rule, on files written into a fresh current directory.
#include "extractor/xml_harvest.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "gtest/gtest.h"
#include "tests/test_util.h"

namespace packrift {

namespace {

using Names = std::vector<std::string>;

// ---- Directory prefix ------------------------------------------------------

// Runs in <temp>/work/here, so that paths can climb two levels.
class DirectoryPrefix : public ::testing::Test {
 protected:
  // Members are built before this body runs, so dir_ already exists and the relative paths below
  // resolve inside the temporary directory.
  DirectoryPrefix() {
    // Both levels have to exist before the change of directory. The names "work" and "here" matter
    // as well, because several cases climb out with ".." and come back in through them.
    std::filesystem::create_directories("work/here");
    std::filesystem::current_path("work/here");
  }
  // Must stay a member rather than a local of the constructor, so that the temporary directory
  // lasts for the whole test body.
  test::ScopedTempDir dir_;
};

// Empty and "." segments vanish and ".." cancels the name before it, so "./a/./b/../c/" gives
// "a/c/". A path that climbs out and returns through the current directory's own names is relative
// again: "../../work/here/sub/" goes up two levels, down through work and here, and leaves "sub/".
TEST_F(DirectoryPrefix, RelativeToTheCurrentDirectory) {
  const struct {
    const char* path;
    const char* prefix;
  } kCases[] = {
      {"objects.xml", ""},
      {"location/harbour/objects.xml", "location/harbour/"},
      {"a\\b\\objects.xml", "a/b/"},
      {"a//b/objects.xml", "a/b/"},
      {"./a/./b/../c/objects.xml", "a/c/"},
      {"../x/objects.xml", "../x/"},
      {"../../objects.xml", "../../"},
      {"../../work/here/sub/objects.xml", "sub/"},
      {"../here/objects.xml", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetDirectoryPrefix(c.path), c.prefix) << c.path;
  }
}

TEST_F(DirectoryPrefix, AbsolutePathBelowTheCurrentDirectory) {
  // Built in the platform's own path form, which on Windows has a drive letter and backslashes.
  // The expected prefix is the same on every platform.
  std::string inside = (std::filesystem::current_path() / "sub" / "objects.xml").string();
  EXPECT_EQ(GetDirectoryPrefix(inside), "sub/");
}

TEST_F(DirectoryPrefix, DirectoryNamesCompareAsTheFileSystemDoes) {
  // "../HERE" is the current directory only where file names ignore case.
  EXPECT_EQ(GetDirectoryPrefix("../HERE/objects.xml"),
            platform::kFileNamesIgnoreCase ? "" : "../HERE/");
}

TEST_F(DirectoryPrefix, AnotherDriveStaysAbsolute) {
  // Where colons end drive names this path is on another drive; elsewhere it
  // is a relative path whose first directory is "Q:". Both give one prefix.
  char drive = std::filesystem::current_path().string()[0] == 'Q' ? 'R' : 'Q';
  // Takes a letter that differs from the first character of the current path. On a POSIX system
  // that character is "/", so the letter is Q and the expected prefix is "Q:/x/".
  std::string path = std::string(1, drive) + ":\\x\\objects.xml";
  EXPECT_EQ(GetDirectoryPrefix(path), std::string(1, drive) + ":/x/");
}

// A relative base is itself taken from the current directory, with or without a trailing slash. A
// path beside the base climbs out of it first: "a/objects.xml" seen from "out" is "../a/".
TEST_F(DirectoryPrefix, RelativeToAnotherBase) {
  const struct {
    const char* path;
    const char* base;
    const char* prefix;
  } kCases[] = {
      {"out/location/harbour/objects.xml", "out", "location/harbour/"},
      {"out/objects.xml", "out/", ""},
      {"out\\a\\objects.xml", "out", "a/"},
      {"a/objects.xml", "out", "../a/"},
      {"../../work/here/out/a/objects.xml", "out", "a/"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetDirectoryPrefix(c.path, c.base), c.prefix) << c.path << " from " << c.base;
  }
  // Mixes an absolute base with a relative path, so both must be brought to one form before they
  // are compared. The directory deep/out is not created here, so the result cannot depend on its
  // existence.
  std::string base = (std::filesystem::current_path() / "deep" / "out").string();
  EXPECT_EQ(GetDirectoryPrefix("deep/out/a/b.xml", base), "a/");
}

// ---- Harvest ---------------------------------------------------------------

const char kHarvested[] = "loc/harbour/objects.xml";
// The folder's name appears twice, as directory and as file name. That is how the graphic rule
// finds the location file of anything in loc/harbour/, kHarvested included.
const char kLocationFile[] = "loc/harbour/harbour.xml";

// Takes the list by value so that the result of a harvest call can be passed straight in.
Names Entries(CandidateList list) { return list.Entries(); }

// Writes relative to the current directory, so the caller must hold a ScopedTempDir. Each call
// replaces kHarvested but leaves kLocationFile alone, so a location file written beforehand serves
// a whole table of cases.
Names HarvestDocument(const std::string& document) {
  test::WriteFile(kHarvested, document);
  return Entries(HarvestXmlNames(kHarvested));
}

struct RuleCase {
  const char* what;
  const char* document;
  // Compared as a whole, order included, so the names must be given in the list's sorted order. An
  // empty vector means that the document yields nothing.
  Names names;
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide those after it; |what| tells
// which one failed.
void ExpectHarvests(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) {
    EXPECT_EQ(HarvestDocument(c.document), c.names) << c.what;
  }
}

// A polygon's name gets the file's directory in front and ".xml" behind, while a router's grid
// gets the directory alone. A missing attribute does not suppress the entry: it counts as empty
// text, which leaves "loc/harbour/.xml" and "loc/harbour/". Element names must match in case,
// attribute names need not.
TEST(XmlHarvest, PolygonsAndRouter) {
  test::ScopedTempDir dir;
  ExpectHarvests({
      {"hotspot-poly", "<r><hotspot-poly name=\"door\"/></r>", {"loc/harbour/door.xml"}},
      {"poly-walk-area", "<r><poly-walk-area name='walk'/></r>", {"loc/harbour/walk.xml"}},
      {"attribute name in any case",
       "<r><hotspot-poly NAME=\"Door\"/></r>",
       {"loc/harbour/Door.xml"}},
      {"first of two attributes",
       "<r><hotspot-poly name=\"a\" Name=\"b\"/></r>",
       {"loc/harbour/a.xml"}},
      {"missing name is empty text", "<r><hotspot-poly id=\"x\"/></r>", {"loc/harbour/.xml"}},
      {"router grid as it is", "<r><router grid=\"main.grd\"/></r>", {"loc/harbour/main.grd"}},
      {"router without grid", "<r><router/></r>", {"loc/harbour/"}},
      {"element names with case", "<r><Hotspot-poly name=\"x\"/><ROUTER grid=\"g\"/></r>", {}},
      {"the root takes the rules", "<hotspot-poly name=\"root\"/>", {"loc/harbour/root.xml"}},
      {"any depth, below unknown and mis-cased elements",
       "<r><Object><a><b><hotspot-poly name=\"deep\"/></b></a></Object></r>",
       {"loc/harbour/deep.xml"}},
      {"not inside comments or CDATA",
       "<r><!-- <hotspot-poly name=\"c\"/> --><![CDATA[<router grid=\"d\"/>]]></r>",
       {}},
      {"nor inside a DOCTYPE's quoted literal",
       "<!DOCTYPE r SYSTEM \"a><hotspot-poly name='q'/>\"><r><hotspot-poly name=\"d\"/></r>",
       {"loc/harbour/d.xml"}},
  });
}

// Attributes, text, comments, child elements and whitespace nodes all count as inner nodes, and
// the rule applies when there is exactly one. So id="a" with the text b makes two and yields
// nothing, and so does the second space in the start tag next to an attribute. The single node's
// value is used whatever its kind, which is why a comment can name a file.
TEST(XmlHarvest, ExactlyOneInnerNode) {
  test::ScopedTempDir dir;
  ExpectHarvests({
      {"object with its text only", "<r><object>chair</object></r>", {"loc/harbour/chair.xml"}},
      {"object with one attribute only", "<r><object id=\"lamp\"/></r>", {"loc/harbour/lamp.xml"}},
      {"object with one child element", "<r><object><n>x</n></object></r>", {"loc/harbour/x.xml"}},
      {"object with one comment", "<r><object><!--c--></object></r>", {"loc/harbour/c.xml"}},
      {"object with attribute and text", "<r><object id=\"a\">b</object></r>", {}},
      {"object with its text on a line of its own", "<r><object>\n  chair\n</object></r>", {}},
      {"object with a start-tag whitespace node", "<r><object  id=\"a\"/></r>", {}},
      {"empty object", "<r><object/></r>", {}},
      {"sfx-group-item has no prefix",
       "<r><sfx-group-item>bang</sfx-group-item></r>",
       {"audio/sfx/bang.ogg"}},
      {"sfx-group-item with whitespace", "<r><sfx-group-item> bang</sfx-group-item></r>", {}},
  });
}

// Both sorting and the test for equal names ignore case: "apple" comes before "Door", which a byte
// comparison would reverse. Of "Door" and "door" the spelling met first stays, so the order in
// which elements are visited, parents before children, shows in the result.
TEST(XmlHarvest, ListIsSortedAndKeepsTheFirstOfEqualNames) {
  test::ScopedTempDir dir;
  ExpectHarvests({
      {"sorted, first spelling kept",
       "<r><hotspot-poly name=\"Zed\"/><hotspot-poly name=\"Door\"/>"
       "<hotspot-poly name=\"door\"/><object>apple</object></r>",
       {"loc/harbour/apple.xml", "loc/harbour/Door.xml", "loc/harbour/Zed.xml"}},
      {"a parent before its children",
       "<r><router grid=\"X.xml\"><poly-walk-area name=\"x\"/></router></r>",
       {"loc/harbour/X.xml"}},
      {"an earlier element before a later one",
       "<r><hotspot-poly name=\"X\"/><poly-walk-area name=\"x\"/></r>",
       {"loc/harbour/X.xml"}},
  });
}

TEST(XmlHarvest, LocationRule) {
  test::ScopedTempDir dir;
  // These names start from the graphics folder, not from the loc/harbour/ prefix of the harvested
  // file.
  const std::string g = "graphics/1280x720/location/harbour_gfx/";
  // The four names that a location with a non-empty graphics location yields even when it has no
  // layers.
  const Names kMasks = {g + "lightmask.tex", g + "lightmask2.tex", g + "shadowmap.sdw",
                        g + "shadowmap2.sdw"};
  // The graphics location is settled before any layer is named, so a background that precedes it
  // still gets the right folder. A layer's text is the value of its first inner node: name="sky"
  // wins over the text x, and " pier" gives just its leading space, hence " .tex". An attribute
  // called background matches as a layer but has no inner node, hence ".tex".
  ExpectHarvests({
      {"layers before and after the graphics location",
       "<location><background>sky</background><graphics-location>harbour_gfx"
       "</graphics-location><foreground>pier</foreground></location>",
       {g + "lightmask.tex", g + "lightmask2.tex", g + "pier.tex", g + "pier.xml",
        g + "shadowmap.sdw", g + "shadowmap2.sdw", g + "sky.tex", g + "sky.xml"}},
      {"graphics location only",
       "<location><graphics-location>harbour_gfx</graphics-location>"
       "</location>",
       kMasks},
      {"the last graphics location wins",
       "<location><graphics-location>other</graphics-location>"
       "<graphics-location>harbour_gfx</graphics-location></location>",
       kMasks},
      {"no graphics location", "<location><background>sky</background></location>", {}},
      {"an empty last graphics location",
       "<location><graphics-location>harbour_gfx</graphics-location><graphics-location/>"
       "<background>sky</background></location>",
       {}},
      {"a graphics-location attribute has no inner node",
       "<location graphics-location=\"harbour_gfx\"><background>sky</background></location>",
       {}},
      {"a background attribute is the empty text",
       "<location background=\"sky\"><graphics-location>harbour_gfx</graphics-location>"
       "</location>",
       {g + ".tex", g + ".xml", g + "lightmask.tex", g + "lightmask2.tex", g + "shadowmap.sdw",
        g + "shadowmap2.sdw"}},
      {"a child's first attribute, or its leading whitespace node",
       "<location><background name=\"sky\">x</background><foreground> pier</foreground>"
       "<graphics-location>harbour_gfx</graphics-location></location>",
       {g + " .tex", g + " .xml", g + "lightmask.tex", g + "lightmask2.tex", g + "shadowmap.sdw",
        g + "shadowmap2.sdw", g + "sky.tex", g + "sky.xml"}},
      {"child names with case",
       "<location><Background>sky</Background><graphics-location>"
       "harbour_gfx</graphics-location></location>",
       kMasks},
      {"a nested location",
       "<r><location><graphics-location>harbour_gfx</graphics-location>"
       "</location></r>",
       kMasks},
      {"LOCATION takes no rule",
       "<LOCATION><graphics-location>harbour_gfx</graphics-location>"
       "</LOCATION>",
       {}},
  });
}

// Here the first graphics-location counts, whereas the location rule takes the last one.
TEST(XmlHarvest, GraphicRuleReadsTheLocationFile) {
  test::ScopedTempDir dir;
  const std::string a = "graphics/1280x720/location/harbour_gfx/animation/";
  // The value stands on a line of its own and must come back trimmed, or the line breaks and
  // spaces would end up in the expected paths. The second element must be ignored.
  test::WriteFile(kLocationFile,
                  "<location>\n  <graphics-location>\n    harbour_gfx\n  </graphics-location>\n"
                  "  <graphics-location>second</graphics-location>\n</location>");
  ExpectHarvests({
      {"three names per graphic",
       "<r><graphic name=\"gull\"/><graphic Name=\"wave\"/></r>",
       {a + "gull.stream", a + "gull.tex", a + "gull.xml", a + "wave.stream", a + "wave.tex",
        a + "wave.xml"}},
      {"a graphic without a name", "<r><graphic/></r>", {a + ".stream", a + ".tex", a + ".xml"}},
  });
}

TEST(XmlHarvest, GraphicRuleFindsNothing) {
  const struct {
    const char* what;
    const char* location_file;  // Written to kLocationFile unless null.
  } kCases[] = {
      {"no location file", nullptr},
      {"another root", "<place><graphics-location>harbour_gfx</graphics-location></place>"},
      {"no graphics location", "<location><background>sky</background></location>"},
      {"an empty graphics location", "<location><graphics-location/></location>"},
      {"a location file without element", "harbour_gfx"},
  };
  for (const auto& c : kCases) {
    // A fresh directory for each case, since a location file left by an earlier one would be found
    // by the next.
    test::ScopedTempDir dir;
    // Null writes no file at all, which differs from a file that exists but has no usable content.
    if (c.location_file != nullptr) test::WriteFile(kLocationFile, c.location_file);
    EXPECT_EQ(HarvestDocument("<r><graphic name=\"gull\"/></r>"), Names()) << c.what;
  }
}

TEST(XmlHarvest, GraphicInAFileWithOneSlash) {
  test::ScopedTempDir dir;
  // harbour/harbour.xml would be the location file of a deeper path; a path
  // with one "/" has none, so this file must not be read.
  test::WriteFile("harbour/harbour.xml",
                  "<location><graphics-location>harbour_gfx</graphics-location></location>");
  // The object element shows that the file was read and harvested, so the absence of the gull
  // names comes from the graphic rule alone.
  test::WriteFile("harbour/objects.xml", "<r><graphic name=\"gull\"/><object>x</object></r>");
  EXPECT_EQ(Entries(HarvestXmlNames("harbour/objects.xml")), Names({"harbour/x.xml"}));
}

// One file serves as both harvested document and location file, so the location rule and the
// graphic rule both apply to it and must agree on harbour_gfx. The names of both come back in one
// sorted list, "animation/" ahead of "lightmask.tex".
TEST(XmlHarvest, TheLocationFileItself) {
  test::ScopedTempDir dir;
  const std::string g = "graphics/1280x720/location/harbour_gfx/";
  const std::string a = g + "animation/";
  test::WriteFile(kLocationFile,
                  "<location><graphics-location>harbour_gfx</graphics-location>"
                  "<background>sky</background><graphic name=\"gull\"/></location>");
  EXPECT_EQ(Entries(HarvestXmlNames(kLocationFile)),
            Names({a + "gull.stream", a + "gull.tex", a + "gull.xml", g + "lightmask.tex",
                   g + "lightmask2.tex", g + "shadowmap.sdw", g + "shadowmap2.sdw", g + "sky.tex",
                   g + "sky.xml"}));
}

// With no directory in the path the prefix is empty. The router without a grid then adds an empty
// name, which is kept and sorts first, and the graphic adds nothing because such a path has no
// location file.
TEST(XmlHarvest, FileInTheCurrentDirectory) {
  test::ScopedTempDir dir;
  test::WriteFile("objects.xml",
                  "<r><hotspot-poly name=\"door\"/><router/><sfx-group-item>bang"
                  "</sfx-group-item><graphic name=\"gull\"/></r>");
  EXPECT_EQ(Entries(HarvestXmlNames("objects.xml")), Names({"", "audio/sfx/bang.ogg", "door.xml"}));
}

// A missing file, text without any element and an empty file all give the same empty list, so a
// caller cannot tell them apart by the result.
TEST(XmlHarvest, NothingToRead) {
  test::ScopedTempDir dir;
  EXPECT_EQ(Entries(HarvestXmlNames("loc/harbour/missing.xml")), Names());
  EXPECT_EQ(HarvestDocument("hotspot-poly name=\"door\""), Names());
  EXPECT_EQ(HarvestDocument(""), Names());
}

TEST(XmlHarvest, FindGraphicsLocation) {
  test::ScopedTempDir dir;
  // The attribute comes before the child element in document order, so its value is the one
  // returned.
  test::WriteFile("a/b/b.xml",
                  "<location graphics-location=\"from-attribute\">"
                  "<graphics-location>from-element</graphics-location></location>");
  // This file exists so that the "b/x.xml" case fails if a path with one "/" is ever given a
  // location file.
  test::WriteFile("b/b.xml", "<location><graphics-location> g </graphics-location></location>");
  const struct {
    const char* path;
    const char* location;
  } kCases[] = {
      {"a/b/c/d.xml", "from-attribute"},  // The first node of that name, of any kind.
      {"a/b/objects.xml", "from-attribute"},
      {"a/b/", "from-attribute"},
      {"b/x.xml", ""},      // One "/": no location file.
      {"a\\b\\x.xml", ""},  // A backslash separates nothing here.
      {"x/b/b.xml", ""},    // x/b/b.xml does not exist.
  };
  // The first two directory names decide and anything after the second "/" is ignored:
  // "a/b/c/d.xml" and the bare "a/b/" both lead to a/b/b.xml. An empty result stands for no
  // location found.
  for (const auto& c : kCases) {
    EXPECT_EQ(FindGraphicsLocation(c.path), c.location) << c.path;
  }
  test::WriteFile("c/b/b.xml", "<location>\n<graphics-location> g </graphics-location></location>");
  EXPECT_EQ(FindGraphicsLocation("c/b/x.xml"), "g");  // An element's value is its trimmed text.
}

TEST(XmlHarvest, BelowAnOutputRoot) {
  // Written below out/, the file names what lies below out/, and its
  // location file is the one below out/ too.
  test::ScopedTempDir dir;
  const std::string a = "graphics/1280x720/location/harbour_gfx/animation/";
  test::WriteFile("out/loc/harbour/harbour.xml",
                  "<location><graphics-location>harbour_gfx</graphics-location></location>");
  // A decoy at the same relative path outside out/. If the root were ignored when looking up the
  // location file, the graphic names would contain "elsewhere".
  test::WriteFile("loc/harbour/harbour.xml",
                  "<location><graphics-location>elsewhere</graphics-location></location>");
  test::WriteFile("out/loc/harbour/objects.xml",
                  "<r><graphic name=\"gull\"/><object>x</object></r>");
  // The name is given relative to the root, and the results carry no "out/" either.
  EXPECT_EQ(Entries(HarvestXmlNames("loc/harbour/objects.xml", "out")),
            Names({a + "gull.stream", a + "gull.tex", a + "gull.xml", "loc/harbour/x.xml"}));
  EXPECT_EQ(FindGraphicsLocation("loc/harbour/objects.xml", "out"), "harbour_gfx");
  // The same path without a root reads the other file, so the two lookups show that the root alone
  // decides which one is used.
  EXPECT_EQ(FindGraphicsLocation("loc/harbour/objects.xml"), "elsewhere");
}

}  // namespace

}  // namespace packrift
