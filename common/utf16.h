// utf16.h: UTF-16 text turned into UTF-8, as name files and XML documents
// that start with a UTF-16 byte order mark are read.
#ifndef COMMON_UTF16_H_
#define COMMON_UTF16_H_

#include <cstddef>
#include <cstdint>

// Writes |code_point| (at most 0x10FFFF) as UTF-8 at |out|, which has room
// for four bytes; returns the number of bytes written, one to four.
size_t PutUtf8(uint32_t code_point, uint8_t* out);

// The most bytes of UTF-8 that Utf16ToUtf8 makes of |size| bytes: three per
// code unit (a pair of units makes four), and three for an odd last byte.
constexpr size_t Utf8LimitOfUtf16(size_t size) { return (size / 2 + size % 2) * 3; }

// Converts the |size| bytes of UTF-16 code units at |in| (the byte order
// mark already passed) to UTF-8 at |out|, which has room for
// Utf8LimitOfUtf16(|size|) bytes; returns the number of bytes written. A
// surrogate that is not part of a pair becomes U+FFFD, and so does an odd
// last byte, half a code unit: text is never dropped without a trace.
size_t Utf16ToUtf8(const uint8_t* in, size_t size, bool big_endian, uint8_t* out);

#endif  // COMMON_UTF16_H_
