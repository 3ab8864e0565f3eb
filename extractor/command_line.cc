// command_line.cc: ParseCommandLine for the extractor.
#include "extractor/command_line.h"

#include "common/text.h"

namespace packrift {

const char kUsageLine[] =
    "Usage: Packrift <VT7AFiles/VSAFiles> [/names=<NameFile> "
    "[/generatenames=<AdditionalNameFile>] [/skipunknown]] [/info]";

namespace {

constexpr std::string_view kNamesOption = "/names=";
constexpr std::string_view kGenerateNamesOption = "/generatenames=";

// Sets a path option; a second occurrence after a non-empty path is a usage
// error, and the later path replaces the earlier one either way.
void SetPathOption(const std::string& arg, size_t word_length, std::string* path, unsigned* flags) {
  if (!path->empty()) *flags |= kUsageFlag;
  *path = arg.substr(word_length);
}

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  unsigned flags = 0;
  for (const std::string& arg : args) {
    std::string lower = AsciiLower(arg);
    if (StartsWith(lower, kNamesOption)) {
      params->UseNames = true;
      SetPathOption(arg, kNamesOption.size(), &params->NameFile, &flags);
    } else if (StartsWith(lower, kGenerateNamesOption)) {
      params->GenerateNames = true;
      SetPathOption(arg, kGenerateNamesOption.size(), &params->AdditionalNameFile, &flags);
    } else if (lower == "/skipunknown") {
      params->SkipUnknown = true;
    } else if (lower == "/info") {
      params->ShowInfo = true;
    } else if (params->Files.empty()) {
      params->Files = arg;
    } else {
      flags |= kUsageFlag;
    }
  }
  if (params->ShowInfo) flags |= kBannerFlag;
  if (params->GenerateNames && !params->UseNames) flags |= kUsageFlag;
  if (params->SkipUnknown && !params->UseNames) flags |= kUsageFlag;
  if (params->UseNames && params->Files.empty()) flags |= kUsageFlag;
  if (!params->Files.empty() && (flags & kUsageFlag) == 0) flags |= kRunFlag;
  return flags;
}

}  // namespace packrift
