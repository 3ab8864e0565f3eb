// script_harvest.h: harvesting path names from the strings of extracted
// script files.
#ifndef EXTRACTOR_SCRIPT_HARVEST_H_
#define EXTRACTOR_SCRIPT_HARVEST_H_

#include <string>

#include "extractor/candidate_list.h"

// The candidate path names built from every string record of the script
// file at |path|. Prints a warning line and returns an empty list when the
// file cannot be opened or read.
CandidateList HarvestScriptNames(const std::string& path);

#endif  // EXTRACTOR_SCRIPT_HARVEST_H_
