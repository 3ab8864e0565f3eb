// input_list.h: the files one command-line argument asks the converter to
// convert, a folder's tree or a pattern's matches, and the names of their
// outputs.
#ifndef CONVERTER_INPUT_LIST_H_
#define CONVERTER_INPUT_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace glazemill {

// What a run makes: TGA or PNG images of TEX textures, or TEX textures of
// TGA and PNG images.
enum class TOutputFormat { kTGA, kPNG, kTEX };

// The output name of the input |name| (no directory): "NAME.tga" or
// "NAME.png" for an image; for a texture, |name| without its ".tga" or
// ".png" and with ".tex" appended unless what is left ends in ".tex"
// already (extensions compared without regard to ASCII case).
std::string OutputNameFor(const std::string& name, TOutputFormat format);

// Whether a file named |name| found in a folder's tree is converted: a
// ".tex" file for an image, a ".tga" or ".png" file for a texture, the
// extension compared without regard to ASCII case.
bool IsTreeInput(const std::string& name, TOutputFormat format);

// One line of the walk, with what the converter does for it.
struct TInput {
  enum Kind {
    kFile,          // Converted.
    kLinkOut,       // A link to a folder outside the tree: refused.
    kUnreadable,    // A folder of the tree that cannot be read.
  };
  Kind kind = kFile;
  std::string path;    // As printed and opened.
  std::string output;  // The output's path below the output folder.
  bool mirrored = false;  // |output| comes from a tree, with its folders.
  bool in_turn = false;   // Read only once the inputs before it are done.
  // A pattern's match: its name in the folder that |path| ends in, opened
  // as that folder's entry (on POSIX a name may hold a backslash, which
  // separates nothing there). Empty for a tree's file.
  std::string entry_name;
};

// Whether the real paths |a| and |b| (as platform::RealPath gives them)
// are one: separators alike, letters without regard to case where the file
// system ignores it. False for an empty |a|.
bool SameRealPath(std::string_view a, std::string_view b);

// The line below a link that leads out of the tree.
extern const char kLinkLeadsOutLine[];

// Appends the inputs of |argument| to |inputs|. A folder (a path that is a
// directory, with or without a trailing separator) gives every file below
// it that IsTreeInput takes, folder by folder: a folder's own files in byte
// order of their names, then each of its folders in that order, with the
// relative path mirrored in |output|. A link to a folder is not followed:
// the folder it leads to is converted under its own path when it lies
// inside the tree, and the link is refused when it leads out. Anything
// else is a pattern, whose matches keep their bare names as outputs. False,
// with the no-match line printed, when the argument gives no input.
bool CollectInputs(const std::string& argument, TOutputFormat format, std::vector<TInput>* inputs);

// For each of a pattern's match names (without directory), whether it must
// be read only after the matches before it are converted: its name may be
// the output that one of them writes. Names are compared with A-Z folded
// and every other non-ASCII byte taken as equal, so that no case rule of a
// file system can make two names one unseen. Exposed for tests.
std::vector<bool> ReadInTurn(const std::vector<std::string>& names,
                             TOutputFormat format = TOutputFormat::kTGA);

}  // namespace glazemill

#endif  // CONVERTER_INPUT_LIST_H_
