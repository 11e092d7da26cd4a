// Splitting and joining paths, as pure functions of the text of a path (bytes, usually UTF-8).
// Nothing is made absolute or normalised. Both conventions are here so that each can be tested
// on any system; the program uses the one of the system it runs on.
#ifndef KARVELIN_PLATFORM_PATHS_H_
#define KARVELIN_PLATFORM_PATHS_H_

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

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_PATHS_H_
