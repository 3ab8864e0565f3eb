// output_name.cc: fallback names and the confinement check.
#include "extractor/output_name.h"

#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"

namespace packrift {

const char kUnsafeOutputNameLine[] = "    unsafe output name";

std::string FallbackName(const std::string& archive_name, uint32_t hash) {
  return archive_name + "_" + HexKey(hash) + ".dat";
}

bool IsSafeOutputName(std::string_view name) {
  // A parent segment is refused wherever it stands, so "a/.." fails although it never climbs above
  // its starting directory.
  if (IsAbsolutePath(name) || HasParentSegment(name)) return false;
  // Without reserved device names, "nul.xml" passes like any other relative name.
  return !platform::kDeviceNamesReserved || !HasDeviceNameSegment(name);
}

}  // namespace packrift
