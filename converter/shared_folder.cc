// shared_folder.cc: TSharedFolder, ConfinedFolder's calls under one lock.
#include "converter/shared_folder.h"

namespace glazemill {

ConfinedFolder::Outcome TSharedFolder::Look(std::string_view name, bool keep_existing) {
  MutexLock lock(&mutex_);
  return folder_->Look(name, keep_existing);
}

ConfinedFolder::Outcome TSharedFolder::MakeDirectories(std::string_view directory) {
  MutexLock lock(&mutex_);
  return folder_->MakeDirectories(directory);
}

}  // namespace glazemill
