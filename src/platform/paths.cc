#include "platform/paths.h"

#include <cstddef>

namespace karvelin {

PathStyle native_path_style() {
#ifdef _WIN32
  return PathStyle::kWindows;
#else
  return PathStyle::kPosix;
#endif
}

namespace {

bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

// Bytes taken by the character at the start of `path`: a whole UTF-8 sequence when the lead
// byte announces one that is there, otherwise a single byte.
size_t first_char_length(std::string_view path) {
  if (path.empty()) return 0;
  auto lead = static_cast<unsigned char>(path[0]);
  size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (len > path.size()) return 1;
  for (size_t i = 1; i < len; ++i) {
    if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

// Length of a drive prefix ("C:") at the start of `path`, or 0. Only Windows has them.
size_t drive_length(std::string_view path, PathStyle style) {
  if (style != PathStyle::kWindows || path.empty() || is_separator(path[0], style)) return 0;
  size_t len = first_char_length(path);
  return len < path.size() && path[len] == ':' ? len + 1 : 0;
}

// Length of the part of `head` that no stripping may shorten: the drive prefix and the separator
// right after it, a network share "\\server\share\", or a run of leading separators (a single
// one, or a longer one that cannot be cut without changing what it names).
size_t root_length(std::string_view head, PathStyle style) {
  auto sep = [&](size_t i) { return i < head.size() && is_separator(head[i], style); };
  size_t drive = drive_length(head, style);
  if (drive > 0) return sep(drive) ? drive + 1 : drive;
  size_t lead = 0;
  while (sep(lead)) ++lead;
  if (style == PathStyle::kWindows && lead == 2) {
    // "\\server\share\": both names must be there, each ended by a separator.
    size_t i = lead;
    while (i < head.size() && !sep(i)) ++i;
    if (i > lead && sep(i)) {
      size_t share = ++i;
      while (i < head.size() && !sep(i)) ++i;
      if (i > share && sep(i)) return i + 1;
    }
  }
  return lead;
}

// Where the file name begins.
size_t name_start(std::string_view path, PathStyle style) {
  for (size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1], style)) return i;
  }
  return drive_length(path, style);
}

}  // namespace

std::string file_name(std::string_view path, PathStyle style) {
  return std::string(path.substr(name_start(path, style)));
}

std::string folder_part(std::string_view path, PathStyle style) {
  std::string_view head = path.substr(0, name_start(path, style));
  size_t root = root_length(head, style);
  size_t end = head.size();
  while (end > root && is_separator(head[end - 1], style)) --end;
  return std::string(head.substr(0, end));
}

std::string base_name(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::string(file_name);
  // A name made of dots up to its last one (".txt", "..", "...") has no extension.
  if (file_name.find_first_not_of('.') >= dot) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

std::string join(std::string_view folder, std::string_view name, PathStyle style) {
  std::string out(folder);
  if (!folder.empty() && !is_separator(folder.back(), style) &&
      drive_length(folder, style) != folder.size()) {
    out += style == PathStyle::kWindows ? '\\' : '/';
  }
  out += name;
  return out;
}

std::optional<std::string> posix_shell_word(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  std::string word;
  bool started = false;  // a word has begun (an empty quoted word counts)
  bool ended = false;    // and a blank has ended it
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {  // a continued line
      i += 2;
      continue;
    }
    if (blank(c)) {
      ended = started;
      ++i;
      continue;
    }
    if (ended) return std::nullopt;  // a second word
    started = true;
    if (c == '\'') {
      size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == text.size()) return std::nullopt;
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size()) {
          char next = text[i + 1];
          if (next == '\n') {  // a continued line
            ++i;
            continue;
          }
          if (next == '$' || next == '`' || next == '"' || next == '\\') ++i;
        }
        word += text[i];
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return std::nullopt;
      word += text[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  if (!started) return std::nullopt;
  return word;
}

}  // namespace karvelin
