// failure_reasons.h: the lines on standard error that tell, beside a failure
// line on standard output, which file failed and the system's reason.
//
// The failure lines on standard output stay as they are and where they are;
// these lines add what they cannot say, so that a run whose output goes to a
// file still shows on the terminal what went wrong. A reason that comes back
// for file after file (a full disk) is said once per group (an archive) and
// counted. The calling thread's alone, as the console is.
#ifndef COMMON_FAILURE_REASONS_H_
#define COMMON_FAILURE_REASONS_H_

#include <cstdint>
#include <string>
#include <string_view>

// The cause of an output file that could not be made or written.
constexpr char kNotWrittenCause[] = "not written";

// Says why the file |path| failed: |cause| is what befell it, as the count
// line puts it ("not written"), |reason| the system's words. The first
// failure of a cause and reason in the group is said at once, as
// "<program>: <path>: <reason>"; the later ones are counted for
// EndReasonGroup. An empty |reason| (no system error behind the failure)
// says nothing.
void SayFailureReason(std::string_view cause, std::string_view path, const std::string& reason);

// Says "<program>: <path>: <reason>" at once, outside any count; nothing
// for an empty |reason|.
void SayFileReason(std::string_view path, const std::string& reason);

// Ends the group: for each cause and reason met more than once, one line
// "<program>: 19,904 more files not written: No space left on device".
void EndReasonGroup();

// |count| in decimal with a comma between groups of three digits: "19,904".
std::string GroupedDigits(uint64_t count);

#endif  // COMMON_FAILURE_REASONS_H_
