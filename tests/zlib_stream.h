// zlib_stream.h: real zlib streams for the tests' fixtures.
//
// Header-only, so that the inflate backend tests, which link no test
// library, can use it as well.
#ifndef TESTS_ZLIB_STREAM_H_
#define TESTS_ZLIB_STREAM_H_

#include <zlib.h>

#include <string>
#include <string_view>

namespace test {

// zlib-format stream of |data| (real zlib, default level).
inline std::string Compress(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

}  // namespace test

#endif  // TESTS_ZLIB_STREAM_H_
