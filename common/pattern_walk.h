// pattern_walk.h: the walk over the files that one command-line pattern
// matches, in the platform's order: each match's path line, its open, the
// check that it is of the program's format, and the program's work on it.
// WalkPatternInOrder reads the files ahead on worker threads and does all
// that is seen on the calling thread in the walk's order; WalkPattern is its
// case with no workers, each file read and handled in turn.
#ifndef COMMON_PATTERN_WALK_H_
#define COMMON_PATTERN_WALK_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/files.h"
#include "common/interrupt.h"
#include "common/ordered_pipeline.h"
#include "common/platform.h"
#include "common/run_tally.h"

// Works on one matched file, open and standing at 0; |name| is the match's
// name without any directory. Returns false when the file is not of the
// program's format (and has printed nothing about it), true when it was
// handled. Each program binds its header reader and its per-file handler
// into one of these.
using ProcessFile = std::function<bool(platform::File* file, const std::string& name)>;

// The lines the walk prints itself, the same in both programs.
std::string NoMatchesLine(const std::string& pattern);
extern const char kNotAccessibleLine[];

// Finds the files that match |pattern| and, for each, forms and prints its
// path, opens it (the entry that the search found in the pattern's
// directory, whatever its name holds: on POSIX a name may hold a
// backslash, which separates nothing there) and calls |process_file|, printing |invalid_file_line| when
// that refuses the file; then closes it. Prints the no-match line when
// nothing matches, and "  not accessible" for a match that cannot be opened.
// The ordered walk below with no workers and every match read in turn.
void WalkPattern(const std::string& pattern, const char* invalid_file_line,
                 const ProcessFile& process_file);

// The first step of a walk: the names (without directory) of the files that
// match |pattern|, in the platform's order, and the pattern's directory part.
// Prints the no-match line and returns false when nothing matches.
bool FindMatches(const std::string& pattern, std::vector<std::string>* names,
                 std::string* directory);

// Appends to |identities| the identity of every file that |patterns| match,
// as a walk would open them, printing nothing.
void MatchIdentities(const std::vector<std::string>& patterns,
                     std::vector<platform::FileIdentity>* identities);

// Prints the line that a walk prints for the match at |path|.
void WriteMatchLine(const std::string& path);

// Prints "  not accessible" for the match at |path| that could not be
// opened, and on standard error the path and the system's reason; asked for
// right after the open that failed.
void SayNotAccessible(const std::string& path);

// The per-file work of a walk split in two, so that files can be read on
// worker threads ahead of the one in use while all that is seen, lines and
// written files, happens on the calling thread in the walk's order.
template <typename Loaded>
struct TWalkStages {
  // Whether the matches are the items that the progress line and the
  // summary count (TallyGroup, TallyItem): Glazemill's textures are, while
  // Packrift counts the entries of each archive.
  bool tally = true;
  // On any thread: reads |file|, open and standing at 0, into |loaded|.
  // False when the file is not of the program's format. Prints nothing.
  std::function<bool(platform::File* file, Loaded* loaded)> load;
  // On the calling thread, in the walk's order: prints and writes. False
  // when the file proves not to be of the program's format after all (and
  // nothing was printed about it).
  std::function<bool(platform::File* file, const std::string& name, Loaded* loaded)> use;
  // For each match, whether it must not be read before the uses of the
  // matches before it, as one of them may write it.
  std::function<std::vector<bool>(const std::vector<std::string>& names)> in_turn;
};

// WalkPattern with the work of each file done by |stages| on up to
// |workers| threads besides the calling one: its lines, in the same order,
// and what the uses write are exactly those of a walk on one thread. A match
// that must be read in turn, or that could not be opened ahead (one of the
// uses before it may make it), is opened and loaded on the calling thread
// just before its use. At most |workers| + 2 files are loaded at a time.
// Once Interrupted, no further match is begun.
template <typename Loaded>
void WalkPatternInOrder(const std::string& pattern, const char* invalid_file_line, unsigned workers,
                        const TWalkStages<Loaded>& stages);

// Implementation details of the template.
namespace pattern_walk_internal {

template <typename Loaded>
struct Slot {
  std::unique_ptr<platform::File> file;
  bool opened = false;
  bool recognised = false;
  Loaded loaded{};
};

// Opens the match |name| of |folder| as the walk does, and loads it.
template <typename Loaded>
void OpenAndLoad(const platform::Directory& folder, const std::string& name,
                 const TWalkStages<Loaded>& stages, Slot<Loaded>* slot) {
  slot->file = std::make_unique<platform::File>();
  platform::ClearLastError();
  slot->opened = slot->file->OpenEntryForReading(folder, name);
  if (slot->opened) slot->recognised = stages.load(slot->file.get(), &slot->loaded);
}

}  // namespace pattern_walk_internal

template <typename Loaded>
void WalkPatternInOrder(const std::string& pattern, const char* invalid_file_line, unsigned workers,
                        const TWalkStages<Loaded>& stages) {
  using pattern_walk_internal::Slot;
  std::vector<std::string> names;
  std::string directory;
  if (!FindMatches(pattern, &names, &directory)) return;
  std::vector<bool> in_turn = stages.in_turn(names);
  if (stages.tally) TallyGroup(pattern, names.size());
  // Read by every worker; opened here, once.
  platform::Directory folder;
  folder.Open(directory);
  RunOrdered<Slot<Loaded>>(
      names.size(), workers, TPipelineWindow{workers + 2, 0}, [](size_t) { return uint64_t{0}; },
      [&](size_t i) {
        Slot<Loaded> slot;
        if (!in_turn[i]) pattern_walk_internal::OpenAndLoad(folder, names[i], stages, &slot);
        return slot;
      },
      [&](size_t i, Slot<Loaded>&& slot) {
        // An interrupted walk begins no further file.
        if (Interrupted()) return false;
        std::string path = directory + names[i];
        WriteMatchLine(path);
        if (!slot.opened) {
          slot = Slot<Loaded>();
          pattern_walk_internal::OpenAndLoad(folder, names[i], stages, &slot);
        }
        if (!slot.opened) {
          SayNotAccessible(path);
        } else if (!slot.recognised) {
          WriteFailureLine(invalid_file_line);
        } else if (!stages.use(slot.file.get(), names[i], &slot.loaded)) {
          WriteFailureLine(invalid_file_line);
        }
        if (stages.tally) TallyItem();
        return true;
      });
}

#endif  // COMMON_PATTERN_WALK_H_
