// native_xml.h: a small read-only XML reader that delivers each element as
// the ordered list of its inner nodes, whitespace preserved.
//
// What an element holds, in order:
//  1. its attributes, in document order, with a whitespace node for every
//     run of whitespace in the start tag (after the name, between attributes,
//     before the tag's end) that is not exactly one space;
//  2. its content, in document order: a run of character data becomes its
//     leading whitespace, its trimmed text and its trailing whitespace (each
//     only when present; a run of whitespace only is one whitespace node);
//     every child element, comment, CDATA section and processing
//     instruction is one node.
// Whitespace means bytes below 33. Names and values are UTF-8.
//
// Values: the five predefined entities and numeric character references are
// resolved in attribute, text, whitespace, comment and processing-instruction
// values (a reference that is not one of these stays as written). Every line
// break of the document (CR, LF or CR LF) is read as one LF; text,
// whitespace, comment and processing-instruction values deliver each LF as
// CR LF, attribute values and CDATA sections keep the single LF. A CDATA
// section is otherwise delivered as written.
//
// Input: UTF-8 (a byte order mark is skipped); UTF-16 with a byte order mark,
// converted to UTF-8; a document whose XML declaration names ISO-8859-1 or
// windows-1252, converted to UTF-8. Other bytes pass through unchanged.
//
// No input is an error. A document that is not well-formed gives the
// elements that could be read: a "<" that starts no markup is character
// data, an end tag closes the element that is open whatever its name, an
// unterminated comment, CDATA section or processing instruction runs to the
// end of the document, and what is still open at the end is closed. Nothing
// is printed. Parsing keeps its open elements on a heap stack and never
// recurses, so nesting depth is bounded only by memory; the cost is linear
// in the size of the document.
#ifndef XML_NATIVE_XML_H_
#define XML_NATIVE_XML_H_

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

enum class TXmlNodeKind {
  kElement,
  kAttribute,
  kCharData,    // Named "CharData".
  kWhiteSpace,  // Named "WhiteSpace".
  kComment,     // Named "Comment".
  kCData,       // Named "CData".
  kPI,          // Named "PI".
};

namespace native_xml_internal {
class Parser;
}  // namespace native_xml_internal

// One node of a document. Only elements have inner nodes.
class TXmlNode {
 public:
  TXmlNode(TXmlNodeKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  TXmlNodeKind Kind() const { return kind_; }

  // An element's tag or an attribute's name as written, prefix included;
  // the fixed word of the kind for the other nodes.
  const std::string& Name() const { return name_; }

  // An attribute's value without the quotes; the text of the other
  // non-element nodes; for an element, the value of its first text node or
  // CDATA section, whichever comes first, empty when it has neither.
  const std::string& Value() const { return value_; }

  // The inner nodes in order, attributes first. They live as long as the
  // document that holds them.
  const std::vector<const TXmlNode*>& Nodes() const { return nodes_; }

 private:
  friend class native_xml_internal::Parser;

  TXmlNodeKind kind_;
  bool has_value_ = false;  // An element has taken its value from a child.
  std::string name_;
  std::string value_;
  std::vector<const TXmlNode*> nodes_;
};

// A document read from a file or from memory.
class TNativeXml {
 public:
  TNativeXml() = default;
  TNativeXml(const TNativeXml&) = delete;
  TNativeXml& operator=(const TNativeXml&) = delete;

  // Reads the whole file |path| in one read and parses it, replacing what
  // the document held. False, leaving the document empty, when the file
  // cannot be opened. A read that fails once the file is open ends the
  // program through Fatal, as every such failure does.
  bool LoadFromFile(const std::string& path);

  // Parses |size| bytes at |data|, replacing what the document held.
  void LoadFromBuffer(const void* data, size_t size);

  // The first element at the top level; nullptr when the document holds no
  // element. Later top-level content is not read.
  const TXmlNode* Root() const { return root_; }

 private:
  friend class native_xml_internal::Parser;

  void Clear();

  // Every node of the document. A deque keeps nodes in place as it grows,
  // and its flat destruction cannot run out of stack however deep the tree.
  std::deque<TXmlNode> nodes_;
  const TXmlNode* root_ = nullptr;
};

#endif  // XML_NATIVE_XML_H_
