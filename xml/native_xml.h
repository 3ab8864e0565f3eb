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
// in the size of the document. A document is read up to its first 2 GiB of
// decoded text (kMaxXmlText), which keeps every offset in 32 bits.
//
// Memory: a node is 32 bytes (28 in a 32-bit build). Names and values are
// views into the document's decoded text; only a value that differs from
// its text (a resolved reference, a line break delivered as CR LF) is stored
// apart. Nodes lie in document order, each element followed by everything
// inside it, so an element needs no list of its inner nodes: it knows their
// count and how many nodes its whole subtree spans.
#ifndef XML_NATIVE_XML_H_
#define XML_NATIVE_XML_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TXmlNodeKind : uint8_t {
  kElement,
  kAttribute,
  kCharData,    // Named "CharData".
  kWhiteSpace,  // Named "WhiteSpace".
  kComment,     // Named "Comment".
  kCData,       // Named "CData".
  kPI,          // Named "PI".
};

// The most decoded text of a document that is read.
inline constexpr size_t kMaxXmlText = 0x7FFFFFFF;

namespace native_xml_internal {
class Parser;
}  // namespace native_xml_internal

class TNativeXml;
class TXmlNode;

// The inner nodes of an element, in order, as a forward range of node
// pointers. Valid as long as the document.
class TXmlNodes {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = const TXmlNode*;
    using difference_type = std::ptrdiff_t;
    using pointer = const TXmlNode* const*;
    using reference = const TXmlNode*;

    Iterator() = default;
    const TXmlNode* operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    friend class TXmlNodes;
    Iterator(const TNativeXml* document, uint32_t index) : document_(document), index_(index) {}

    const TNativeXml* document_ = nullptr;
    uint32_t index_ = 0;
  };

  Iterator begin() const { return Iterator(document_, first_); }
  Iterator end() const { return Iterator(document_, end_); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const TXmlNode* front() const { return *begin(); }

  // The inner node at |i| < size(), found by stepping from the first: for
  // the first few nodes, not for walking them all.
  const TXmlNode* operator[](size_t i) const;

 private:
  friend class TXmlNode;
  TXmlNodes(const TNativeXml* document, uint32_t first, uint32_t end, uint32_t count)
      : document_(document), first_(first), end_(end), count_(count) {}

  const TNativeXml* document_;
  uint32_t first_;
  uint32_t end_;
  uint32_t count_;
};

// One node of a document. Only elements have inner nodes.
class TXmlNode {
 public:
  TXmlNode() = default;
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  TXmlNodeKind Kind() const { return kind_; }

  // An element's tag or an attribute's name as written, prefix included;
  // the fixed word of the kind for the other nodes.
  std::string_view Name() const;

  // An attribute's value without the quotes; the text of the other
  // non-element nodes; for an element, the value of its first text node or
  // CDATA section, whichever comes first, empty when it has neither.
  std::string_view Value() const;

  // The inner nodes in order, attributes first.
  TXmlNodes Nodes() const;

 private:
  friend class native_xml_internal::Parser;
  friend class TXmlNodes;

  // The number of nodes from this one to the end of its subtree.
  uint32_t Span() const { return kind_ == TXmlNodeKind::kElement ? span_or_length_ : 1; }

  const TNativeXml* document_;
  uint32_t index_;  // In the document's node order.
  uint32_t name_offset_;  // Elements and attributes: the name in the text.
  uint32_t name_length_;
  // Element: the number of inner nodes. Others: where the value starts, in
  // the text or, when value_stored_ is set, in the stored values.
  uint32_t count_or_offset_;
  // Element: the number of nodes its subtree spans, itself included.
  // Others: the value's length.
  uint32_t span_or_length_;
  TXmlNodeKind kind_;
  bool value_stored_;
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
  friend class TXmlNode;
  friend class TXmlNodes;

  // Nodes live in chunks that never move, so that the store grows without
  // copying and without a moment of holding it twice.
  static constexpr unsigned kChunkBits = 10;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;

  const TXmlNode& At(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
  }
  TXmlNode& At(uint32_t index) { return chunks_[index >> kChunkBits][index & (kChunkSize - 1)]; }

  void Clear();
  // Parses text_, the decoded document, into the nodes.
  void Parse();

  std::string text_;    // The decoded document, which names and values view.
  std::string stored_;  // The values that differ from their text.
  std::vector<std::unique_ptr<TXmlNode[]>> chunks_;
  uint32_t node_count_ = 0;
  const TXmlNode* root_ = nullptr;
};

#endif  // XML_NATIVE_XML_H_
