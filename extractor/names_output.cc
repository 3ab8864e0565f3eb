// names_output.cc: the buffered names output file.
#include "extractor/names_output.h"

#include <algorithm>

#include "common/console.h"
#include "extractor/name_list.h"

namespace packrift {

namespace {

constexpr size_t kFlushThreshold = 64 * 1024;

}  // namespace

NamesOutput::~NamesOutput() { Close(); }

bool NamesOutput::Create(const std::string& path, std::span<const platform::FileIdentity> keep) {
  path_ = path;
  to_console_ = path.empty();
  if (to_console_) return true;
  platform::FileIdentity existing;
  if (platform::PathIdentity(path, &existing) &&
      std::find(keep.begin(), keep.end(), existing) != keep.end()) {
    return false;
  }
  // Unlike the file of an entry, made without directories and through a
  // link at its name: the user named it, a missing directory is an error to
  // report, and the name may be a device such as /dev/stdout.
  return file_.Create(path);
}

bool NamesOutput::Identity(platform::FileIdentity* identity) {
  platform::FileStatus status;
  if (to_console_ || !file_.IsOpen() || !file_.Status(&status)) return false;
  *identity = status.identity;
  return true;
}

void NamesOutput::WriteName(std::string_view name) {
  // Such a line would be split, cut or end the list when read back.
  if (!IsNameFileLine(name)) return;
  if (to_console_) {
    WriteLine(ConsoleName(name));
    return;
  }
  if (!file_.IsOpen()) return;
  buffer_.append(name);
  buffer_.append(platform::kLineEnd);
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void NamesOutput::Flush() {
  if (!buffer_.empty() && !failed_ && !file_.Write(buffer_.data(), buffer_.size())) {
    failed_ = true;
  }
  buffer_.clear();
}

void NamesOutput::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  if (!file_.Close()) failed_ = true;
  if (failed_) WriteFailureLine("error writing to " + path_);
}

}  // namespace packrift
