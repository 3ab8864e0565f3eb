// shared_folder.h: TSharedFolder, the run's output folder used by the
// calling thread and the workers alike.
#ifndef CONVERTER_SHARED_FOLDER_H_
#define CONVERTER_SHARED_FOLDER_H_

#include <string_view>

#include "common/files.h"
#include "common/mutex.h"
#include "common/thread_annotations.h"

namespace glazemill {

// A ConfinedFolder shared by several threads, one call at a time: it keeps
// the directories it made by name, and opens itself at its first use, in
// members of its own. The calls are one status query or a few directory
// creations each, the rare made directory apart none at all, so holding the
// lock over them costs little.
class TSharedFolder {
 public:
  // |folder| may be null: the run has none, and mirrored outputs are
  // refused.
  explicit TSharedFolder(ConfinedFolder* folder) : present_(folder != nullptr), folder_(folder) {}

  bool present() const { return present_; }

  // ConfinedFolder::Look and MakeDirectories; present() must hold.
  ConfinedFolder::Outcome Look(std::string_view name, bool keep_existing) EXCLUDES(mutex_);
  ConfinedFolder::Outcome MakeDirectories(std::string_view directory) EXCLUDES(mutex_);

 private:
  const bool present_;
  Mutex mutex_;
  ConfinedFolder* const folder_ PT_GUARDED_BY(mutex_);
};

}  // namespace glazemill

#endif  // CONVERTER_SHARED_FOLDER_H_
