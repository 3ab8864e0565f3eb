#include "extractor/name_list.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "extractor/name_hash.h"
#include "tests/test_util.h"

namespace packrift {

namespace {

TNameList Parse(const std::string& text) {
  TNameList list;
  list.Parse(text);
  return list;
}

std::string Entries(const TNameList& list) {
  std::string all;
  for (const auto& entry : list.entries()) {
    all += HexKey(entry.hash) + "=" + std::string(list.PathName(entry)) + "|";
  }
  return all;
}

}  // namespace

TEST(NameList, LineRules) {
  struct Case {
    std::string text;
    std::string entries;
  } cases[] = {
      {"abc\r\nx", "001998F2=abc|00000078=x|"},
      {"abc\nx\n", "001998F2=abc|00000078=x|"},
      {"a\rbc\n", "001998F2=abc|"},                        // A lone CR is dropped.
      {"abc\n\nx", "001998F2=abc|00000000=|00000078=x|"},  // Empty lines count.
      {"abc\x1A"
       "def\n",
       "001998F2=abc|"},  // 0x1A ends the text.
      {"\x1A"
       "abc",
       ""},
      {"", ""},
      {"audio/speech/abc.ogg\n", "001998F2=audio/speech/abc.ogg|"},
      {"a=b.xml", HexKey(HashName("a=b.xml")) + "=a=b.xml|"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entries, Entries(Parse(c.text))) << c.text;
}

TEST(NameList, LastLineWinsIncludingAnEmptyOne) {
  TNameList list = Parse("first\nabc\naudio/speech/abc.wav\n");
  EXPECT_EQ("audio/speech/abc.wav", list.Lookup(0x1998F2));
  EXPECT_EQ("first", list.Lookup(HashName("first")));
  EXPECT_EQ("", list.Lookup(0x12345678));
  TNameList emptied = Parse("audio/speech/.ogg\n\n");
  EXPECT_EQ("", emptied.Lookup(0));
  TNameList named = Parse("\naudio/speech/.ogg\n");
  EXPECT_EQ("audio/speech/.ogg", named.Lookup(0));
}

TEST(NameList, ManyLinesAllFound) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "dir/file_" + std::to_string(i) + ".xml\r\n";
  TNameList list = Parse(text);
  ASSERT_EQ(20000u, list.size());
  for (int i = 0; i < 20000; i += 997) {
    std::string name = "dir/file_" + std::to_string(i) + ".xml";
    EXPECT_EQ(name, list.Lookup(HashName(name)));
  }
}

// The text is cut into parts at line ends: whatever the number of threads
// and the size of a part, the list is the one that one thread makes.
TEST(NameList, AnyNumberOfThreadsMakesTheSameList) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "dir/f" + std::to_string(i % 700) + (i % 5 == 0 ? "\r\n" : "\n");
    if (i % 97 == 0) text += "\n";              // Empty lines.
    if (i % 89 == 0) text += "lone\rcr\r\r\n";  // CRs dropped in place.
    if (i % 83 == 0) text += "audio/speech/f" + std::to_string(i % 700) + ".ogg\n";
  }
  for (const std::string& whole : {text, text + "last", text + "x\x1A" + "after\n", text + "\r"}) {
    const std::string expected = Entries(Parse(whole));
    TNameList one = Parse(whole);
    for (unsigned threads : {2u, 3u, 8u}) {
      for (size_t part : {size_t{1}, size_t{7}, size_t{4096}}) {
        TNameList list;
        list.SetThreads(threads, part);
        list.Parse(whole);
        EXPECT_EQ(expected, Entries(list)) << threads << " threads, parts of " << part;
        for (const auto& entry : one.entries()) {
          ASSERT_EQ(one.Lookup(entry.hash), list.Lookup(entry.hash));
        }
      }
    }
  }
}

// A single name file is read through a view of it, several files or a
// UTF-16 one through a copy: the list is the same either way, and the lone
// CRs dropped in place never reach the file.
TEST(NameList, LoadedFilesGiveTheListOfTheirText) {
  test::ScopedTempDir dir;
  struct Case {
    std::string bytes;
    std::string text;  // What the list is parsed from.
  } cases[] = {
      {"abc\r\nx\ry\n", "abc\nxy\n"},
      {"\xEF\xBB\xBF"
       "abc\r\n\x1A"
       "def",
       "abc\n"},
      {std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       "a\nb"},
      {std::string("\xFE\xFF\0a\0\n", 6), "a\n"},
      {"", ""},
      {"\x1A", ""},
  };
  for (const Case& c : cases) {
    test::WriteFile("names.txt", c.bytes);
    for (unsigned threads : {1u, 4u}) {
      std::unique_ptr<TNameList> list;
      ASSERT_TRUE(LoadNameList({"names.txt"}, &list, nullptr, threads));
      EXPECT_EQ(Entries(Parse(c.text)), Entries(*list)) << c.text;
      EXPECT_EQ(c.bytes, test::ReadFile("names.txt"));
    }
  }
  // Several files are one list, each file's last line ended: the later wins.
  test::WriteFile("a.txt",
                  "\xEF\xBB\xBF"
                  "abc\nq");
  test::WriteFile("b.txt", "r\r\naudio/speech/abc.wav");
  std::unique_ptr<TNameList> list;
  ASSERT_TRUE(LoadNameList({"a.txt", "b.txt"}, &list));
  EXPECT_EQ(Entries(Parse("abc\nq\nr\naudio/speech/abc.wav")), Entries(*list));
  EXPECT_EQ("audio/speech/abc.wav", list->Lookup(0x1998F2));
}

TEST(NameList, LoadFromFile) {
  test::ScopedTempDir dir;
  test::WriteFile("names.txt", "abc\r\n");
  std::unique_ptr<TNameList> list;
  {
    test::CapturedConsole console;
    ASSERT_TRUE(LoadNameList({"names.txt"}, &list));
    EXPECT_EQ("", console.Text());
  }
  EXPECT_EQ("abc", LookupName(list.get(), 0x1998F2));
  EXPECT_EQ("", LookupName(nullptr, 0x1998F2));
  std::filesystem::create_directory("dir");
  for (const char* unreadable : {"missing.txt", "dir", ""}) {
    test::CapturedConsole console;
    EXPECT_FALSE(LoadNameList({"names.txt", unreadable}, &list));
    EXPECT_EQ("error: cannot read name file\n", console.Text()) << unreadable;
    ASSERT_NE(nullptr, list);  // Created even when the file cannot be read.
    EXPECT_EQ(0u, list->size());
  }
}

TEST(NameList, NameFileLinesHoldNoLineEndOrEndOfFileByte) {
  EXPECT_TRUE(IsNameFileLine("graphics/a b/\xE9\x1B[2J.tex"));
  EXPECT_TRUE(IsNameFileLine(""));
  for (const char* text : {"a\nb", "a\rb",
                           "a\x1A"
                           "b",
                           "\n", "end\r"}) {
    EXPECT_FALSE(IsNameFileLine(text)) << text;
  }
  // Long texts are tested eight bytes at a time: every place of the byte,
  // beside other control bytes that are allowed.
  for (char bad : {'\n', '\r', '\x1A'}) {
    const std::string name = "graphics/\x1B\x01icons/x.tex";
    for (size_t at = 0; at < name.size(); ++at) {
      std::string text = name;
      EXPECT_TRUE(IsNameFileLine(text));
      text[at] = bad;
      EXPECT_FALSE(IsNameFileLine(text)) << at;
    }
  }
}

}  // namespace packrift
