// safe_name.cc: IsSafeOutputName.
#include "common/safe_name.h"

#include "common/path_text.h"
#include "common/platform.h"

bool IsSafeOutputName(std::string_view name) {
  if (IsAbsolutePath(name) || HasParentSegment(name)) return false;
  return !platform::kDeviceNamesReserved || !HasDeviceNameSegment(name);
}
