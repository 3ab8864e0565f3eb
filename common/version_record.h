// version_record.h: the version record that a program carries.
//
// On Windows the record is the program's VERSIONINFO resource; elsewhere each
// program compiles in this structure, generated from the same version data by
// cmake/program_version.cmake, so that both builds form the same banner.
#ifndef COMMON_VERSION_RECORD_H_
#define COMMON_VERSION_RECORD_H_

namespace platform {

struct VersionRecord {
  const char* internal_name;
  const char* file_version;
};

// Defined once in every executable, by its generated version source.
extern const VersionRecord kProgramVersionRecord;

}  // namespace platform

#endif  // COMMON_VERSION_RECORD_H_
