// output_name.cc: fallback names.
#include "extractor/output_name.h"

#include "common/text.h"

namespace packrift {

const char kUnsafeOutputNameLine[] = "    unsafe output name";

std::string FallbackName(const std::string& archive_name, uint32_t hash) {
  // The archive's own extension stays in: "x.vt7a" with key 0xFFFFFFFF gives
  // "x.vt7a_FFFFFFFF.dat".
  return archive_name + "_" + HexKey(hash) + ".dat";
}

}  // namespace packrift
