// Splitting and joining paths, as pure functions of the text of a path (bytes, usually UTF-8).
// Nothing is made absolute or normalised. Both conventions are here so that each can be tested
// on any system; the program uses the one of the system it runs on.
#ifndef KARVELIN_PLATFORM_PATHS_H_
#define KARVELIN_PLATFORM_PATHS_H_

#include <optional>
#include <string>
#include <string_view>

namespace karvelin {

enum class PathStyle {
  kWindows,  // '\' and '/' separate; drive prefixes ("C:") and shares ("\\server\share"); joins
             // with '\'
  kPosix,    // '/' alone separates and joins
};

// The convention of the system the program runs on.
PathStyle native_path_style();

// What follows the last separator (or, on Windows, a drive prefix).
std::string file_name(std::string_view path, PathStyle style);

// Everything before the file name, with trailing separators removed except one that forms the
// root. Empty for a bare file name; the bare drive prefix for "C:a.txt".
std::string folder_part(std::string_view path, PathStyle style);

// A file name without its last extension: "a.b.txt" gives "a.b", "a.TXT" gives "a", and ".txt"
// (whose only dot stands first) is its own base name.
std::string base_name(std::string_view file_name);

// `name` alone when `folder` is empty; `folder` + `name` when `folder` ends in a separator (or
// is a bare drive prefix on Windows); otherwise `folder`, the style's separator, `name`.
std::string join(std::string_view folder, std::string_view name, PathStyle style);

// `text` read as one word of a POSIX shell's command line, the way terminals there write a file
// dropped into them ('/home/u/my novel.txt' or /home/u/my\ novel.txt). Only quoting is undone:
// '...' keeps every byte up to the next single quote; "..." keeps every byte except a backslash
// before $ ` " \ (which stands for that character); outside quotes a backslash keeps the byte
// after it, and a backslash before a line feed removes both. Nothing is expanded: $, ~, globs and
// commands stay as written. Unquoted blanks (space, tab, line feed) separate words. Empty when the
// text is not exactly one word: no word at all, several, a quote left open or a backslash with
// nothing after it.
std::optional<std::string> posix_shell_word(std::string_view text);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_PATHS_H_
