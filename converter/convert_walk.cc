// convert_walk.cc: ConvertPattern on the ordered pipeline of common/.
#include "converter/convert_walk.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/files.h"
#include "common/inflate_stream.h"
#include "common/interrupt.h"
#include "common/mutex.h"
#include "common/ordered_pipeline.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_tally.h"
#include "common/safe_name.h"
#include "common/text.h"
#include "common/thread_annotations.h"
#include "converter/image_read.h"
#include "converter/shared_folder.h"
#include "converter/tex_format.h"
#include "converter/tex_write.h"
#include "converter/write_ahead.h"

namespace glazemill {

const char kAlreadyWrittenLine[] = "  output file already written by this run, not overwritten";
const char kKeptLine[] = "  file exists, kept";
const char kUnsafeOutputLine[] = "  unsafe output name";

namespace {

const char kReadErrorLine[] = "  read error";
const char kNotAnImageLine[] = "  not a TGA or PNG image";
const char kDamagedImageLine[] = "  damaged image";
const char kTooLargeLine[] = "  image too large for a TEX file";
const char kTEXErrorLine[] = "  error writing TEX file";

// What the load of a TEX file hands to its use.
struct TLoadedTEX {
  bool valid = false;  // The file is a TEX file.
  TTEXHeader header{};
  TTEXData data;
  TImageWrite write;  // Once written.
};

// What the load of an image hands to its use.
struct TLoadedImage {
  bool read_failed = false;
  TImageStatus status = TImageStatus::kNotAnImage;
  TTEXFile tex;  // When decoded.
  bool written = false;  // The TEX file was written.
};

void Load(platform::File* file, const TConversionRun& run, TLoadedTEX* loaded) {
  loaded->valid = ReadTEXHeader(file, &loaded->header);
  if (loaded->valid) {
    LoadTEXData(file, loaded->header, run.Format, run.WholeDataLimit, &loaded->data);
  }
}

// A texture is written whenever it is a TEX file, on any thread.
bool WrittenInTurnOnly(const TLoadedTEX&) { return false; }

// Once written, nothing of the pixels is needed for the lines.
void Drop(TLoadedTEX* loaded) {
  loaded->data.pixels.Release();
  loaded->data.png.Release();
}

void Write(platform::File* file, const std::string& path, bool name_refused,
           const TConversionRun& run, TLoadedTEX* loaded) {
  if (!loaded->valid) return;
  loaded->write = WriteTEXImage(file, path, name_refused, loaded->header, &loaded->data, run.Format);
}

bool Report(const std::string& path, const TConversionRun& run, const TLoadedTEX& loaded) {
  if (!loaded.valid) {
    WriteFailureLine(kNotValidTEXLine);
    return false;
  }
  return ReportTEXImage(path, loaded.header, loaded.data, run.Format, loaded.write);
}

// Decodes the image of |file| from its start. Files of more bytes, and
// images of more pixel bytes, than |area_limit| are left unread and
// undecoded (kDeferred).
void LoadImage(platform::File* file, const TConversionRun& run, uint64_t area_limit,
               TLoadedImage* loaded) {
  // The decoder counts bytes in int; no sound image of a texture comes
  // near that.
  uint64_t size = 0;
  if (file->Size(&size) && size > static_cast<uint64_t>(INT_MAX)) {
    loaded->status = TImageStatus::kTooLarge;
    return;
  }
  if (size > area_limit) {
    loaded->status = TImageStatus::kDeferred;
    return;
  }
  TBuffer bytes;
  if (!ReadWholeFile(file, &bytes)) {
    loaded->read_failed = true;
    return;
  }
  TImage image;
  loaded->status = DecodeImage(bytes.data(), bytes.size(), &image, area_limit);
  bytes.Release();
  if (loaded->status == TImageStatus::kDecoded)
    MakeTEX(std::move(image), run.StoreTEX, &loaded->tex);
}

// Ahead of their use, images are read and decoded only up to the size that
// textures are held whole to, so that the window of images in flight stays
// small whatever their number; a larger one is read and decoded on the
// calling thread, alone, when its turn comes.
void Load(platform::File* file, const TConversionRun& run, TLoadedImage* loaded) {
  LoadImage(file, run, run.WholeDataLimit, loaded);
}

bool WrittenInTurnOnly(const TLoadedImage& loaded) {
  return loaded.status == TImageStatus::kDeferred;
}

void Drop(TLoadedImage* loaded) {
  loaded->tex.image.pixels.reset();
  loaded->tex.packed.Release();
}

void Write(platform::File* file, const std::string& path, bool name_refused,
           const TConversionRun& run, TLoadedImage* loaded) {
  if (loaded->status == TImageStatus::kDeferred) {
    *loaded = TLoadedImage();
    if (file->Seek(0)) {
      LoadImage(file, run, kMaxTEXDataSize, loaded);
    } else {
      loaded->read_failed = true;
    }
  }
  if (!loaded->read_failed && loaded->status == TImageStatus::kDecoded && !name_refused) {
    loaded->written = WriteTEX(path, loaded->tex);
  }
}

bool Report(const std::string&, const TConversionRun&, const TLoadedImage& loaded) {
  const char* failure = nullptr;
  if (loaded.read_failed) {
    failure = kReadErrorLine;
  } else if (loaded.status == TImageStatus::kNotAnImage) {
    failure = kNotAnImageLine;
  } else if (loaded.status == TImageStatus::kDamaged) {
    failure = kDamagedImageLine;
  } else if (loaded.status == TImageStatus::kTooLarge) {
    failure = kTooLargeLine;
  } else if (!loaded.written) {
    failure = kTEXErrorLine;
  }
  if (failure != nullptr) WriteFailureLine(failure);
  return failure == nullptr;
}

// What the checks made before an input is read found.
enum class TCheck {
  kGo,
  kAlreadyWritten,  // An earlier input of the run wrote the same output.
  kUnsafe,          // The output would leave the output folder.
  kKept,            // A file stands at the output, which is to be kept.
};

// One input on its way from its load to its use.
template <typename Loaded>
struct Slot {
  std::unique_ptr<platform::File> file;
  bool opened = false;
  bool loaded = false;
  // The checks, the load and the write are done (on a worker or in turn),
  // and what they found waits for its lines.
  bool settled = false;
  TCheck check = TCheck::kGo;
  std::string path;  // The output's path.
  std::string key;   // The output's key among the names written.
  Loaded content{};
};

template <typename Loaded>
void Open(const TInput& input, Slot<Loaded>* slot) {
  slot->file = std::make_unique<platform::File>();
  platform::ClearLastError();
  if (input.entry_name.empty()) {
    slot->opened = OpenForReading(slot->file.get(), input.path);
    return;
  }
  platform::Directory folder;
  slot->opened = folder.Open(input.path.substr(0, input.path.size() - input.entry_name.size())) &&
                 slot->file->OpenEntryForReading(folder, input.entry_name);
}

template <typename Loaded>
void LoadSlot(const TConversionRun& run, Slot<Loaded>* slot) {
  Load(slot->file.get(), run, &slot->content);
  slot->loaded = true;
}

// A bare name that holds a separator (a POSIX file may be called
// "..\\x.tex") would lead elsewhere: no file is made under it.
bool NameRefused(const TInput& input) {
  return !input.mirrored && !DirectoryPart(input.output).empty();
}

// The checks made before an input is read, in the order their lines take.
// Stores the output's path in |*path| and its key among the names written
// in |*key|. The names written are the calling thread's: a worker, whose
// input no earlier one shares its output with, leaves them alone.
TCheck CheckOutput(const TInput& input, const TConversionRun& run, TSharedFolder* folder,
                   bool in_turn, std::string* path, std::string* key) {
  *key = WrittenKey(input.output);
  if (in_turn && run.Written != nullptr && run.Written->count(*key) != 0) {
    return TCheck::kAlreadyWritten;
  }
  *path = JoinPath(run.OutputRoot, input.output);
  if (input.mirrored && (!folder->present() || !IsSafeOutputName(input.output) ||
                         folder->Look(input.output, false) == ConfinedFolder::Outcome::kOutside)) {
    return TCheck::kUnsafe;
  }
  if (run.KeepExisting && !NameRefused(input) && platform::IsFileAt(*path)) return TCheck::kKept;
  return TCheck::kGo;
}

// Lets the workers begin their writes until the walk is interrupted, and
// tells the calling thread, once it is, how far to go on: up to the last
// input whose write a worker began, so that every file the run leaves has
// its lines, and the lines are those of a walk cut after one input.
class TWriteGate {
 public:
  // A worker's question before it makes anything for input |index|.
  bool Begin(size_t index) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    if (stopped_ || Interrupted()) return false;
    if (index >= begun_end_) begun_end_ = index + 1;
    return true;
  }

  // The calling thread's, once the walk is interrupted: whether input
  // |index| is still used. No worker begins a write after the first call.
  bool GoesOn(size_t index) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    stopped_ = true;
    return index < begun_end_;
  }

 private:
  Mutex mutex_;
  bool stopped_ GUARDED_BY(mutex_) = false;
  size_t begun_end_ GUARDED_BY(mutex_) = 0;  // One past the last input begun on a worker.
};

// The checks, the load and the write of an opened input, printing nothing.
// On a worker (|gate| given) the write is left to the input's turn when an
// image must be read alone or the walk is interrupted.
template <typename Loaded>
void Settle(const TInput& input, const TConversionRun& run, TSharedFolder* folder,
            TWriteGate* gate, size_t index, Slot<Loaded>* slot) {
  slot->check = CheckOutput(input, run, folder, gate == nullptr, &slot->path, &slot->key);
  if (slot->check != TCheck::kGo) {
    slot->settled = true;
    return;
  }
  if (!slot->loaded) LoadSlot(run, slot);
  if (gate != nullptr && (WrittenInTurnOnly(slot->content) || !gate->Begin(index))) return;
  // Where a folder of the path leads is known for sure once it is made
  // (under wine a link shows as a plain folder until then).
  if (input.mirrored && folder->MakeDirectories(DirectoryPart(input.output)) ==
                            ConfinedFolder::Outcome::kOutside) {
    slot->check = TCheck::kUnsafe;
  } else {
    Write(slot->file.get(), slot->path, NameRefused(input), run, &slot->content);
  }
  // What waits for its lines holds no pixels and no open file, so that the
  // window of inputs written ahead can be wide.
  Drop(&slot->content);
  slot->file.reset();
  slot->settled = true;
}

template <typename Loaded>
void UseSlot(const TInput& input, const TConversionRun& run, TSharedFolder* folder, size_t index,
             Slot<Loaded>* slot) {
  WriteMatchLine(input.path);
  if (input.kind == TInput::kLinkOut) {
    WriteFailureLine(kLinkLeadsOutLine);
    return;
  }
  if (input.kind == TInput::kUnreadable) {
    WriteFailureLine(kNotAccessibleLine);
    return;
  }
  if (!slot->settled) {
    // Not opened ahead: it must be read in turn, or one of the uses before
    // it may have made it.
    if (!slot->opened) Open(input, slot);
    if (!slot->opened) {
      SayNotAccessible(input.path);
      return;
    }
    Settle(input, run, folder, nullptr, index, slot);
  }
  switch (slot->check) {
    case TCheck::kAlreadyWritten:
      WriteFailureLine(kAlreadyWrittenLine);
      return;
    case TCheck::kUnsafe:
      WriteFailureLine(kUnsafeOutputLine);
      return;
    case TCheck::kKept:
      WriteLine(kKeptLine);
      return;
    case TCheck::kGo:
      break;
  }
  bool written = Report(slot->path, run, slot->content);
  if (written && run.Written != nullptr) run.Written->insert(std::move(slot->key));
}

// How many times as many inputs are in flight as written in turn.
constexpr size_t kAheadWindowFactor = 8;

// Inputs that no other file of the run can meet (WritableAhead) are
// converted and written on the workers; the rest are written in turn, on
// the calling thread, which prints every input's lines in walk order.
template <typename Loaded>
void ConvertInputs(const std::vector<TInput>& inputs, const TConversionRun& run, unsigned workers) {
  std::vector<bool> ahead = WritableAhead(inputs, run.OutputRoot, run.Written);
  TSharedFolder folder(run.Directories);
  TWriteGate gate;
  // An input written in turn holds its converted pixels until then: no
  // more than |workers| + 2 of them are in flight. One written ahead holds
  // them only while a worker converts and writes it, so that many more may
  // be, and a slow one at the head of the walk keeps no worker waiting.
  TPipelineWindow window{(workers + 2) * kAheadWindowFactor, workers + 2};
  RunOrdered<Slot<Loaded>>(
      inputs.size(), workers, window, [&ahead](size_t i) { return uint64_t{ahead[i] ? 0u : 1u}; },
      [&](size_t i) {
        Slot<Loaded> slot;
        if (inputs[i].kind == TInput::kFile && !inputs[i].in_turn) {
          Open(inputs[i], &slot);
          if (slot.opened && ahead[i]) {
            Settle(inputs[i], run, &folder, &gate, i, &slot);
          } else if (slot.opened) {
            LoadSlot(run, &slot);
          }
        }
        return slot;
      },
      [&](size_t i, Slot<Loaded>&& slot) {
        // An interrupted walk begins no further file; the ones the workers
        // began are finished, and every input before them.
        if (Interrupted() && !gate.GoesOn(i)) return false;
        UseSlot(inputs[i], run, &folder, i, &slot);
        TallyItem();
        return true;
      });
}

}  // namespace

void ConvertPattern(const std::string& argument, const TConversionRun& run, unsigned workers) {
  std::vector<TInput> inputs;
  if (!CollectInputs(argument, run.Format, &inputs)) return;
  TallyGroup(argument, inputs.size());
  if (run.Format == TOutputFormat::kTEX) {
    ConvertInputs<TLoadedImage>(inputs, run, workers);
  } else {
    ConvertInputs<TLoadedTEX>(inputs, run, workers);
  }
}

}  // namespace glazemill
