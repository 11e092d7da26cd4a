// Paths: short strings over a, '.', '/', '\', ':', C, space, a Chinese character and a cut-short
// UTF-8 sequence, one piece per input byte, split and joined under both conventions.
//
// Checked:
// - the folder part is a prefix and the file name a suffix of the path, and they do not overlap;
// - the file name and its base name hold no separator;
// - the base name is the name, or the name without a last extension that has no '.' and
//   follows something other than dots;
// - joining the folder part and the file name gives back the path, up to what names the same
//   file: '/' for '\' on Windows and runs of separators after the leading ones taken as one;
// - joining a name to a folder part gives a path whose file name is that name and whose folder
//   part is that folder again.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/paths.h"

namespace karvelin::fuzz {
namespace {

constexpr std::string_view kPieces[] = {"a", ".", "/", "\\", ":", "C", " ", "中", "\xE4\xB8"};

bool is_sep(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

bool has_sep(std::string_view s, PathStyle style) {
  for (char c : s) {
    if (is_sep(c, style)) return true;
  }
  return false;
}

// The path as the system reads it: one separator character, and every run of separators after
// the leading run read as one.
std::string same_file_form(std::string_view p, PathStyle style) {
  std::string out;
  size_t i = 0;
  while (i < p.size() && is_sep(p[i], style)) {
    out += style == PathStyle::kWindows ? '\\' : '/';
    ++i;
  }
  bool in_run = false;
  for (; i < p.size(); ++i) {
    if (is_sep(p[i], style)) {
      if (!in_run) out += style == PathStyle::kWindows ? '\\' : '/';
      in_run = true;
    } else {
      out += p[i];
      in_run = false;
    }
  }
  return out;
}

void check(std::string_view path, PathStyle style) {
  const char* style_name = style == PathStyle::kWindows ? "windows" : "posix";
  std::string what = std::string(style_name) + " path \"" + escaped(path) + "\"";
  std::string folder = folder_part(path, style);
  std::string name = file_name(path, style);
  std::string base = base_name(name);
  what += ": folder \"" + escaped(folder) + "\", name \"" + escaped(name) + "\", base \"" +
          escaped(base) + "\"";

  FUZZ_CHECK(path.starts_with(folder), what + ": folder is not a prefix");
  FUZZ_CHECK(path.ends_with(name), what + ": name is not a suffix");
  FUZZ_CHECK(folder.size() + name.size() <= path.size(), what + ": folder and name overlap");
  FUZZ_CHECK(!has_sep(name, style), what + ": separator in the name");
  FUZZ_CHECK(!has_sep(base, style), what + ": separator in the base name");

  // The base name.
  size_t dot = name.rfind('.');
  bool has_extension = dot != std::string::npos && name.find_first_not_of('.') < dot;
  std::string want_base = has_extension ? name.substr(0, dot) : name;
  FUZZ_CHECK(base == want_base, what + ": base name should be \"" + escaped(want_base) + "\"");

  // Folder part and name joined name the same file again.
  std::string joined = join(folder, name, style);
  FUZZ_CHECK(same_file_form(joined, style) == same_file_form(path, style),
             what + ": joined back as \"" + escaped(joined) + "\"");

  // A plain name joined to the folder part is found there again.
  std::string child = join(folder, "a", style);
  FUZZ_CHECK(file_name(child, style) == "a" && folder_part(child, style) == folder,
             what + ": \"a\" joined gives \"" + escaped(child) + "\" with folder \"" +
                 escaped(folder_part(child, style)) + "\"");
}

}  // namespace
}  // namespace karvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using karvelin::fuzz::kPieces;
  if (size > 64) return 0;  // short paths reach every case
  std::string path;
  for (size_t i = 0; i < size; ++i) path += kPieces[data[i] % std::size(kPieces)];
  karvelin::fuzz::check(path, karvelin::PathStyle::kWindows);
  karvelin::fuzz::check(path, karvelin::PathStyle::kPosix);
  return 0;
}
