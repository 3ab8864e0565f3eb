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
#include "common/ordered_pipeline.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/run_tally.h"
#include "common/safe_name.h"
#include "common/text.h"
#include "converter/image_read.h"
#include "converter/tex_format.h"
#include "converter/tex_write.h"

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
};

// What the load of an image hands to its use.
struct TLoadedImage {
  bool read_failed = false;
  TImageStatus status = TImageStatus::kNotAnImage;
  TTEXFile tex;  // When decoded.
};

void Load(platform::File* file, const TConversionRun& run, TLoadedTEX* loaded) {
  loaded->valid = ReadTEXHeader(file, &loaded->header);
  if (loaded->valid) {
    LoadTEXData(file, loaded->header, run.Format, run.WholeDataLimit, &loaded->data);
  }
}

bool Use(platform::File* file, const std::string& path, bool name_refused,
         const TConversionRun& run, TLoadedTEX* loaded) {
  if (!loaded->valid) {
    WriteFailureLine(kNotValidTEXLine);
    return false;
  }
  return SaveTEX(file, path, name_refused, loaded->header, &loaded->data, run.Format);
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

bool Use(platform::File* file, const std::string& path, bool name_refused,
         const TConversionRun& run, TLoadedImage* loaded) {
  if (loaded->status == TImageStatus::kDeferred) {
    *loaded = TLoadedImage();
    if (file->Seek(0)) {
      LoadImage(file, run, kMaxTEXDataSize, loaded);
    } else {
      loaded->read_failed = true;
    }
  }
  const char* failure = nullptr;
  if (loaded->read_failed) {
    failure = kReadErrorLine;
  } else if (loaded->status == TImageStatus::kNotAnImage) {
    failure = kNotAnImageLine;
  } else if (loaded->status == TImageStatus::kDamaged) {
    failure = kDamagedImageLine;
  } else if (loaded->status == TImageStatus::kTooLarge) {
    failure = kTooLargeLine;
  } else if (name_refused || !WriteTEX(path, loaded->tex)) {
    failure = kTEXErrorLine;
  }
  if (failure != nullptr) WriteFailureLine(failure);
  return failure == nullptr;
}

// One input on its way from its load to its use.
template <typename Loaded>
struct Slot {
  std::unique_ptr<platform::File> file;
  bool opened = false;
  bool loaded = false;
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

// The checks made before an input is read, printing the line of the one
// that ends its work. Stores the output's path in |*path| and its
// key among the names written in |*key|.
bool OutputMayBeWritten(const TInput& input, const TConversionRun& run, std::string* path,
                        std::string* key) {
  *key = platform::kFileNamesIgnoreCase ? AsciiLower(input.output) : input.output;
  if (run.Written != nullptr && run.Written->count(*key) != 0) {
    WriteFailureLine(kAlreadyWrittenLine);
    return false;
  }
  *path = JoinPath(run.OutputRoot, input.output);
  if (input.mirrored &&
      (run.Directories == nullptr || !IsSafeOutputName(input.output) ||
       run.Directories->Look(input.output, false) == ConfinedFolder::Outcome::kOutside)) {
    WriteFailureLine(kUnsafeOutputLine);
    return false;
  }
  if (run.KeepExisting && !NameRefused(input) && platform::IsFileAt(*path)) {
    WriteLine(kKeptLine);
    return false;
  }
  return true;
}

template <typename Loaded>
void UseSlot(const TInput& input, const TConversionRun& run, Slot<Loaded>* slot) {
  WriteMatchLine(input.path);
  if (input.kind == TInput::kLinkOut) {
    WriteFailureLine(kLinkLeadsOutLine);
    return;
  }
  if (input.kind == TInput::kUnreadable) {
    WriteFailureLine(kNotAccessibleLine);
    return;
  }
  // Not opened ahead: it must be read in turn, or one of the uses before it
  // may have made it.
  if (!slot->opened) Open(input, slot);
  if (!slot->opened) {
    SayNotAccessible(input.path);
    return;
  }
  std::string path;
  std::string key;
  if (!OutputMayBeWritten(input, run, &path, &key)) return;
  if (!slot->loaded) LoadSlot(run, slot);
  // Where a folder of the path leads is known for sure once it is made
  // (under wine a link shows as a plain folder until then).
  if (input.mirrored && run.Directories->MakeDirectories(DirectoryPart(input.output)) ==
                            ConfinedFolder::Outcome::kOutside) {
    WriteFailureLine(kUnsafeOutputLine);
    return;
  }
  bool written = Use(slot->file.get(), path, NameRefused(input), run, &slot->content);
  if (written && run.Written != nullptr) run.Written->insert(std::move(key));
}

template <typename Loaded>
void ConvertInputs(const std::vector<TInput>& inputs, const TConversionRun& run, unsigned workers) {
  RunOrdered<Slot<Loaded>>(
      inputs.size(), workers, TPipelineWindow{workers + 2, 0}, [](size_t) { return uint64_t{0}; },
      [&](size_t i) {
        Slot<Loaded> slot;
        if (inputs[i].kind == TInput::kFile && !inputs[i].in_turn) {
          Open(inputs[i], &slot);
          if (slot.opened) LoadSlot(run, &slot);
        }
        return slot;
      },
      [&](size_t i, Slot<Loaded>&& slot) {
        // An interrupted walk begins no further file.
        if (Interrupted()) return false;
        UseSlot(inputs[i], run, &slot);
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
