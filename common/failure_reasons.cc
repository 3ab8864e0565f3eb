// failure_reasons.cc: the reason lines and their counts.
#include "common/failure_reasons.h"

#include <string>
#include <vector>

#include "common/console.h"

namespace {

struct Reason {
  std::string cause;
  std::string reason;
  uint64_t more = 0;  // Failures after the one that was said.
};

// In the order first met; a group meets few distinct reasons.
std::vector<Reason> g_reasons;

}  // namespace

void SayFailureReason(std::string_view cause, std::string_view path, const std::string& reason) {
  if (reason.empty()) return;
  for (Reason& known : g_reasons) {
    if (known.cause == cause && known.reason == reason) {
      ++known.more;
      return;
    }
  }
  g_reasons.push_back({std::string(cause), reason});
  WriteErrorLine(std::string(path) + ": " + reason);
}

void SayFileReason(std::string_view path, const std::string& reason) {
  if (!reason.empty()) WriteErrorLine(std::string(path) + ": " + reason);
}

void EndReasonGroup() {
  for (const Reason& known : g_reasons) {
    if (known.more == 0) continue;
    WriteErrorLine(GroupedDigits(known.more) + (known.more == 1 ? " more file " : " more files ") +
                   known.cause + ": " + known.reason);
  }
  g_reasons.clear();
}

std::string GroupedDigits(uint64_t count) {
  std::string digits = std::to_string(count);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma before each group of three that the digits left end with.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}
