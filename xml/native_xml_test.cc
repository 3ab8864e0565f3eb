// native_xml_test.cc: the inner-node model, shown as a compact dump of the
// root element for each document in a table.
#include "xml/native_xml.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_util.h"

namespace {

// Checks the reader by turning a parsed document into one line of text and comparing it with an
// expected line, so that kind, name, value and order of the inner nodes are tested together.
// ExpectDumps takes a table of cases and passes each document to DumpDocument, which loads it and
// hands the root to Dump; Dump calls itself for inner nodes and relies on KindLetter and Visible
// for the parts of a node. Tests about depth, size, reloading and files load a TNativeXml
// themselves and examine it through Root, Nodes and Value. No document is shared between tests.
char KindLetter(TXmlNodeKind kind) {
  switch (kind) {
    case TXmlNodeKind::kElement:
      return 'E';
    case TXmlNodeKind::kAttribute:
      return 'A';
    case TXmlNodeKind::kCharData:
      return 'T';
    case TXmlNodeKind::kWhiteSpace:
      return 'W';
    case TXmlNodeKind::kComment:
      return 'C';
    case TXmlNodeKind::kCData:
      return 'D';
    case TXmlNodeKind::kPI:
      return 'P';
  }
  // Reached only by a value outside the enumerators above. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point here when a kind is added.
  return '?';
}

// CR and LF written as \r and \n, so that expected texts show them.
std::string Visible(std::string_view text) {
  // Only CR and LF are rewritten. A tab stays a raw tab, which is why some expected dumps below
  // contain a literal one, and the raw strings there spell a line break as backslash letters.
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Kind letter, name and value of a node, then its inner nodes in brackets:
// E:a="x"[A:b="1" T:CharData="x"].
std::string Dump(const TXmlNode& node) {
  std::string out(1, KindLetter(node.Kind()));
  out += ':';
  out += Visible(node.Name());
  out += "=\"";
  out += Visible(node.Value());
  out += '"';
  // A node without inner nodes gets no brackets, so an empty element dumps as E:a="" and leaves
  // end after their value.
  if (!node.Nodes().empty()) {
    out += "[";
    // Empty for the first inner node and a space afterwards, so that no blank follows the opening
    // bracket.
    const char* separator = "";
    for (const TXmlNode* inner : node.Nodes()) {
      out += separator;
      // Recurses once per nesting level, so this suits shallow trees only; the deep nesting test
      // walks its document with a loop instead.
      out += Dump(*inner);
      separator = " ";
    }
    out += "]";
  }
  return out;
}

std::string DumpDocument(const std::string& bytes) {
  // The document is local and names and values are views into it, so the result has to be a string
  // that owns its text.
  TNativeXml document;
  document.LoadFromBuffer(bytes.data(), bytes.size());
  return document.Root() == nullptr ? "(no root)" : Dump(*document.Root());
}

// The document is a std::string because UTF-16 input contains zero bytes, which a plain C string
// would cut off. The dump is a C string, so an expected text cannot contain one.
struct ModelCase {
  const char* what;
  std::string document;
  const char* dump;
};

void ExpectDumps(const std::vector<ModelCase>& cases) {
  for (const ModelCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // label tells which row failed.
    EXPECT_EQ(DumpDocument(c.document), c.dump) << c.what;
  }
}

TEST(NativeXml, StartTagWhitespace) {
  ExpectDumps({
      {"single spaces make no nodes", "<a b=\"1\" c='2'/>", R"(E:a=""[A:b="1" A:c="2"])"},
      {"other runs are nodes in place", "<a  b=\"1\"\tc=\"2\" >",
       R"(E:a=""[W:WhiteSpace="  " A:b="1" W:WhiteSpace="	" A:c="2"])"},
      {"a line break is delivered as CR LF", "<a\r\nb=\"1\"/>",
       R"(E:a=""[W:WhiteSpace="\r\n" A:b="1"])"},
      {"a run before the tag's end", "<a b=\"1\"  />", R"(E:a=""[A:b="1" W:WhiteSpace="  "])"},
      {"space around = is no node", "<a b = \"1\"/>", R"(E:a=""[A:b="1"])"},
      {"names keep their prefix", "<x:a x:b=\"1\"/>", R"(E:x:a=""[A:x:b="1"])"},
  });
}

// Trimming looks at the bytes as written, before references are resolved: in "&#32;x" the run
// starts with "&", so the resolved space stays part of the text node.
TEST(NativeXml, CharacterData) {
  ExpectDumps({
      {"text alone", "<a>x</a>", R"(E:a="x"[T:CharData="x"])"},
      {"text with whitespace around it", "<a> x y\t</a>",
       R"(E:a="x y"[W:WhiteSpace=" " T:CharData="x y" W:WhiteSpace="	"])"},
      {"whitespace only is one node", "<a>  </a>", R"(E:a=""[W:WhiteSpace="  "])"},
      {"runs between children", "<a>\n  <b>y</b>\n</a>",
       R"(E:a=""[W:WhiteSpace="\r\n  " E:b="y"[T:CharData="y"] W:WhiteSpace="\r\n"])"},
      {"attributes before content", "<a n=\"v\">t</a>", R"(E:a="t"[A:n="v" T:CharData="t"])"},
      {"a < that starts no markup is text", "<a>1 < 2</a>", R"(E:a="1 < 2"[T:CharData="1 < 2"])"},
      {"a referenced space is text, not whitespace", "<a>&#32;x</a>",
       R"(E:a=" x"[T:CharData=" x"])"},
  });
}

// The DOCTYPE rows hide ">" and "]" in places that must not end the declaration. If one did, the
// root would be missing, or would be the hotspot-poly inside the literal instead of r.
TEST(NativeXml, CommentsCDataAndInstructions) {
  ExpectDumps({
      {"comment hides its elements", "<a><!-- <b/> &lt; --></a>",
       R"(E:a=""[C:Comment=" <b/> < "])"},
      {"CDATA as written", "<a><![CDATA[<b>&amp;\r\n]]></a>",
       R"(E:a="<b>&amp;\n"[D:CData="<b>&amp;\n"])"},
      {"processing instruction", "<a><?go x&amp;y\r?></a>", R"(E:a=""[P:PI="go x&y\r\n"])"},
      {"element value is the first text", "<a><b/>t<![CDATA[c]]></a>",
       R"(E:a="t"[E:b="" T:CharData="t" D:CData="c"])"},
      {"or the first CDATA section, even empty", "<a><![CDATA[]]>t</a>",
       R"(E:a=""[D:CData="" T:CharData="t"])"},
      {"top-level markup makes no nodes",
       "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"<>\">]>"
       "<!--c--><a/>",
       R"(E:a="")"},
      {"other <! markup inside an element", "<a><!ELEMENT x>y</a>", R"(E:a="y"[T:CharData="y"])"},
      {"a > in a quoted literal does not end the DOCTYPE",
       "<!DOCTYPE r SYSTEM \"a><hotspot-poly name='q'/>\"><r><hotspot-poly name=\"d\"/></r>",
       R"(E:r=""[E:hotspot-poly=""[A:name="d"]])"},
      {"nor a ] or > in the internal subset's literals, comments and instructions",
       "<!DOCTYPE r PUBLIC 'p>' [<!ENTITY e ']>'><!-- ']> --><?pi ]>?>]><r><b/></r>",
       R"(E:r=""[E:b=""])"},
  });
}

// The number decides whether a reference is resolved, not its digit count: nine digits ending in
// 65 give "A", while x110000 is above the last code point and stays as written. 128512 is U+1F600,
// four bytes in UTF-8.
TEST(NativeXml, References) {
  ExpectDumps({
      {"predefined entities", "<a b=\"&lt;&gt;&amp;&apos;&quot;\"/>", R"(E:a=""[A:b="<>&'""])"},
      {"character references to UTF-8", "<a>&#65;&#x42;&#xe9;&#x20AC;&#128512;</a>",
       "E:a=\"AB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"[T:CharData=\"AB\xC3\xA9\xE2\x82\xAC"
       "\xF0\x9F\x98\x80\"]"},
      {"unknown or invalid references stay", "<a>&nbsp;&#0;&#xD800;&#x110000;&#X41;& &#12</a>",
       R"(E:a="&nbsp;&#0;&#xD800;&#x110000;&#X41;& &#12"[T:CharData="&nbsp;&#0;&#xD800;&#x110000;&#X41;& &#12"])"},
      {"character references of any length", "<a>&#000000065;&#x0000000041;&#0000000000066;</a>",
       R"(E:a="AAB"[T:CharData="AAB"])"},
      {"a long reference that is no character stays", "<a>&#x0000000000110000;&#00000000006a;</a>",
       R"(E:a="&#x0000000000110000;&#00000000006a;"[T:CharData="&#x0000000000110000;&#00000000006a;"])"},
      {"a referenced LF in text becomes CR LF", "<a>x&#10;y</a>",
       R"(E:a="x\r\ny"[T:CharData="x\r\ny"])"},
      {"a referenced LF in an attribute stays", "<a b=\"x&#10;y\"/>", R"(E:a=""[A:b="x\ny"])"},
  });
}

TEST(NativeXml, LineBreaks) {
  ExpectDumps({
      {"CR LF, CR and LF in text", "<a>x\r\ny\rz\nw</a>",
       R"(E:a="x\r\ny\r\nz\r\nw"[T:CharData="x\r\ny\r\nz\r\nw"])"},
      {"attribute values keep one LF", "<a b=\"1\r\n2\r3\n4\"/>", R"(E:a=""[A:b="1\n2\n3\n4"])"},
      {"comments", "<a><!--1\r\n2\r--></a>", R"(E:a=""[C:Comment="1\r\n2\r\n"])"},
      {"CR CR LF is two breaks", "<a>\r\r\n</a>", R"(E:a=""[W:WhiteSpace="\r\n\r\n"])"},
  });
}

// These rows pin down how recovery proceeds. In "<a = "1" / b='2'>" the "=", the quotes and the
// "/" are skipped where a name is expected, so 1 becomes an attribute with an empty value and b is
// still read.
TEST(NativeXml, MalformedDocumentsRecover) {
  ExpectDumps({
      {"an end tag closes the open element", "<a><b></c><d/></a>", R"(E:a=""[E:b="" E:d=""])"},
      {"a wrong end tag closes the inner element first", "<a><b></a>x",
       R"(E:a="x"[E:b="" T:CharData="x"])"},
      {"open elements close at the end", "<a><b>t", R"(E:a=""[E:b="t"[T:CharData="t"]])"},
      {"unterminated comment runs to the end", "<a>x<!-- y <b/>",
       R"(E:a="x"[T:CharData="x" C:Comment=" y <b/>"])"},
      {"unterminated CDATA runs to the end", "<a><![CDATA[x", R"(E:a="x"[D:CData="x"])"},
      {"unterminated attribute value", "<a b=\"x/>", R"(E:a=""[A:b="x/>"])"},
      {"attribute without value, unquoted value", "<a b c=d>", R"(E:a=""[A:b="" A:c="d"])"},
      {"start tag cut short by <", "<a b=\"1\"<c/>", R"(E:a=""[A:b="1" E:c=""])"},
      {"stray characters in a tag", "<a = \"1\" / b='2'>", R"(E:a=""[A:1="" A:b="2"])"},
      {"stray end tag before the root", "</x><a/>", R"(E:a="")"},
      {"only the first top-level element is read", "<a/><b>x</b>", R"(E:a="")"},
      {"end tag cut short by <", "<a><b></b<c/></a>", R"(E:a=""[E:b="" E:c=""])"},
  });
}

TEST(NativeXml, DocumentsWithoutElement) {
  ExpectDumps({
      {"empty", "", "(no root)"},
      {"text", "just text", "(no root)"},
      {"comment and declaration", "<?xml version=\"1.0\"?><!-- <a/> -->", "(no root)"},
      {"a lone <", "<", "(no root)"},
      {"a < before a digit", "<1a>", "(no root)"},
  });
}

// The UTF-16 rows pass an explicit length because their bytes include zeros. The pair D83D DE00 in
// the first combines to U+1F600; a lone surrogate or a half unit at the end becomes U+FFFD, the
// bytes EF BF BD. Byte 80 is the euro sign in windows-1252 but U+0080 in ISO-8859-1.
TEST(NativeXml, Encodings) {
  ExpectDumps({
      {"UTF-8 byte order mark skipped", "\xEF\xBB\xBF<a>\xC3\xA9</a>",
       "E:a=\"\xC3\xA9\"[T:CharData=\"\xC3\xA9\"]"},
      {"UTF-16 LE", std::string("\xFF\xFE<\0a\0>\0\xE9\0=\xD8\0\xDE<\0/\0a\0>\0", 22),
       "E:a=\"\xC3\xA9\xF0\x9F\x98\x80\"[T:CharData=\"\xC3\xA9\xF0\x9F\x98\x80\"]"},
      {"UTF-16 BE with a lone surrogate", std::string("\xFE\xFF\0<\0a\0>\xDC\0\0x", 12),
       "E:a=\"\xEF\xBF\xBDx\"[T:CharData=\"\xEF\xBF\xBDx\"]"},
      {"UTF-16 LE with an odd final byte", std::string("\xFF\xFE<\0a\0>\0x\0y", 11),
       "E:a=\"x\xEF\xBF\xBD\"[T:CharData=\"x\xEF\xBF\xBD\"]"},
      {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x80</a>",
       "E:a=\"\xC3\xA9\xC2\x80\"[T:CharData=\"\xC3\xA9\xC2\x80\"]"},
      {"windows-1252 declared, any case",
       "<?xml version='1.0' encoding = 'Windows-1252'?><a>\x80\x81</a>",
       "E:a=\"\xE2\x82\xAC\xC2\x81\"[T:CharData=\"\xE2\x82\xAC\xC2\x81\"]"},
      {"other encodings pass bytes through",
       "<?xml version=\"1.0\" encoding=\"x-other\"?><a>\xE9</a>",
       "E:a=\"\xE9\"[T:CharData=\"\xE9\"]"},
  });
}

// Nesting is limited by memory only: neither parsing nor destruction recurses.
TEST(NativeXml, DeepNestingNeedsNoStack) {
  const size_t kDepth = 200000;
  std::string document;
  // The elements are never closed, so the end of the document has to close all of them at once.
  for (size_t i = 0; i < kDepth; ++i) document += "<a>";
  document += "x";
  // Declared outside the block so that it is checked after the document has been destroyed, which
  // puts destruction under test as well.
  size_t depth = 0;
  {
    TNativeXml xml;
    xml.LoadFromBuffer(document.data(), document.size());
    const TXmlNode* node = xml.Root();
    while (node != nullptr && node->Kind() == TXmlNodeKind::kElement) {
      ++depth;
      // An element without inner nodes gives nullptr, which ends the loop and fails the assertion
      // below; index 0 needs no stepping over siblings.
      node = node->Nodes().empty() ? nullptr : node->Nodes()[0];
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Value(), "x");
  }
  EXPECT_EQ(depth, kDepth);
}

// Nodes lie in chunks and elements step over their subtrees: a wide and
// deep tree across many chunks reads back node for node. A node's size is
// what the memory of a large document is made of.
TEST(NativeXml, WideTreesAcrossChunks) {
  static_assert(sizeof(TXmlNode) <= 32);
  // Each child adds four nodes: c, its attribute, its text and d. With the root and the tail that
  // makes 20002 nodes, or 20 chunks of 1024.
  const size_t kChildren = 5000;
  std::string document = "<r>";
  for (size_t i = 0; i < kChildren; ++i) {
    // The text is "&lt;" plus zero to two bare "<" characters, which start no markup because
    // another "<" follows. For i = 2 the source "&lt;<<<d/>" reads as the text "<<<" and the
    // element d. The reference makes the value differ from its source, so it is stored apart from
    // the document text.
    document += "<c n='" + std::to_string(i) + "'>&lt;" + std::string(i % 3, '<') + "<d/></c>";
  }
  document += "tail</r>";
  TNativeXml xml;
  xml.LoadFromBuffer(document.data(), document.size());
  ASSERT_NE(xml.Root(), nullptr);
  ASSERT_EQ(xml.Root()->Nodes().size(), kChildren + 1);
  size_t i = 0;
  for (const TXmlNode* child : xml.Root()->Nodes()) {
    if (i == kChildren) {
      EXPECT_EQ(Dump(*child), R"(T:CharData="tail")");
    } else {
      // One "<" from the reference plus the i % 3 literal ones.
      std::string text(i % 3 + 1, '<');
      EXPECT_EQ(Dump(*child), "E:c=\"" + text + "\"[A:n=\"" + std::to_string(i) +
                                  "\" T:CharData=\"" + text + "\" E:d=\"\"]")
          << i;
    }
    ++i;
  }
  // Iteration must visit as many nodes as size() reports, since the two come from separate
  // numbers: the range's end index and the count.
  EXPECT_EQ(i, kChildren + 1);
  // The children's own texts do not count towards the root's value; it comes from the root's
  // direct text, even behind 5000 elements.
  EXPECT_EQ(xml.Root()->Value(), "tail");
}

TEST(NativeXml, LoadReplacesTheDocument) {
  TNativeXml xml;
  xml.LoadFromBuffer("<a/>", 4);
  ASSERT_NE(xml.Root(), nullptr);
  // The second text has no element, so a root that is still there could only be left over from the
  // first load.
  xml.LoadFromBuffer("text", 4);
  EXPECT_EQ(xml.Root(), nullptr);
}

TEST(NativeXmlFile, ReadsTheWholeFile) {
  test::ScopedTempDir dir;
  // The spaces form a single whitespace node and push the element b beyond the first 200000 bytes,
  // so a file read only in part would lose it.
  std::string big(200000, ' ');
  test::WriteFile("doc.xml", "<a>" + big + "<b n=\"1\"/></a>");
  TNativeXml xml;
  ASSERT_TRUE(xml.LoadFromFile("doc.xml"));
  ASSERT_NE(xml.Root(), nullptr);
  ASSERT_EQ(xml.Root()->Nodes().size(), 2u);
  EXPECT_EQ(Dump(*xml.Root()->Nodes()[1]), R"(E:b=""[A:n="1"])");
}

TEST(NativeXmlFile, EmptyFileHasNoRoot) {
  test::ScopedTempDir dir;
  test::WriteFile("empty.xml", "");
  TNativeXml xml;
  // An empty file can be opened, so loading succeeds; only the null root shows that there was
  // nothing to read.
  EXPECT_TRUE(xml.LoadFromFile("empty.xml"));
  EXPECT_EQ(xml.Root(), nullptr);
}

TEST(NativeXmlFile, MissingFileIsRefusedAndClearsTheDocument) {
  test::ScopedTempDir dir;
  std::filesystem::create_directory("folder.xml");
  TNativeXml xml;
  // Loaded first so that the null root after the failed load shows the old content was dropped,
  // rather than never present.
  xml.LoadFromBuffer("<a/>", 4);
  EXPECT_FALSE(xml.LoadFromFile("missing.xml"));
  EXPECT_EQ(xml.Root(), nullptr);
  EXPECT_FALSE(xml.LoadFromFile("folder.xml"));  // A directory is no file.
}

}  // namespace
