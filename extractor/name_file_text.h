// name_file_text.h: the bytes of name files turned into the one text that
// the name list is parsed from.
#ifndef EXTRACTOR_NAME_FILE_TEXT_H_
#define EXTRACTOR_NAME_FILE_TEXT_H_

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"

namespace packrift {

// Turns the bytes of one name file, in place, into its text as the name list
// reads it: a UTF-8 byte order mark at the start is dropped; a file that
// starts with a UTF-16 byte order mark (little- or big-endian, as Windows
// editors and PowerShell write them) is converted to UTF-8, an unpaired
// surrogate and an odd last byte each becoming U+FFFD; the text ends
// before its first byte 0x1A. Other bytes are kept as they are.
void DecodeNameFileText(TBuffer* bytes);

// The length of the UTF-8 byte order mark that |size| bytes at |bytes| start
// with: 3, or 0 when they start otherwise.
size_t Utf8MarkLength(const uint8_t* bytes, size_t size);

// True when |size| bytes at |bytes| start with a UTF-16 byte order mark of
// either byte order: the text they hold must be converted before it is read.
bool StartsWithUtf16Mark(const uint8_t* bytes, size_t size);

// Appends the text of a further name file to the text of the files before
// it. When |text| ends in a line without a line end, an LF ends that line
// first, so that the two files never join their lines.
void AppendNameFileText(TBuffer* text, const TBuffer& more);

}  // namespace packrift

#endif  // EXTRACTOR_NAME_FILE_TEXT_H_
