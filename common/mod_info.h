// mod_info.h: the version banner (module ModInfo).
#ifndef COMMON_MOD_INFO_H_
#define COMMON_MOD_INFO_H_

#include <string>
#include <string_view>

// The banner of the version record of the file at |path|: InternalName, one
// space and FileVersion; the one value alone when the other is missing; the
// empty text when the file has no record.
std::string GetVersionBanner(const std::string& path);

// GetVersionBanner of the running program's own executable.
std::string GetOwnVersionBanner();

// The banner formed from the two values: "%s %s" filled with them, with
// every character below 33 removed from both ends.
std::string FormatVersionBanner(std::string_view internal_name, std::string_view file_version);

#endif  // COMMON_MOD_INFO_H_
