// safe_name.cc: IsSafeOutputName.
#include "common/safe_name.h"

#include "common/path_text.h"
#include "common/platform.h"

bool IsSafeOutputName(std::string_view name) {
  // The system reads a name up to its first NUL: that is the name judged.
  name = name.substr(0, name.find('\0'));
  if (IsAbsolutePath(name) || HasParentSegment(name)) return false;
  return !platform::kDeviceNamesReserved || !HasDeviceNameSegment(name);
}
