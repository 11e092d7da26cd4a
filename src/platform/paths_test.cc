/*
 * Tests the path functions in both styles. The style is passed explicitly, so the Windows rules
 * are checked on any system. Splitting, joining and base names each have their own table.
 * OutputFolderRoundTrip chains all four functions the way the output folder is built from the
 * input path. posix_shell_word is checked for quoting, for what it leaves unexpanded, and for text
 * that is not exactly one word.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace karvelin {
namespace {

// One path and the folder_part and file_name expected from it.
struct SplitCase {
  std::string path;
  std::string folder;
  std::string name;
};

// Both halves are checked for every path, under a trace naming that path.
void expect_splits(PathStyle style, const std::vector<SplitCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    EXPECT_EQ(folder_part(c.path, style), c.folder);
    EXPECT_EQ(file_name(c.path, style), c.name);
  }
}

// "C:\\\\a.txt" keeps only "C:\\": root_length stops stripping at the separator right after the
// drive. A share keeps "\\\\server\\share\\" whole. "书:小说.txt" has a drive because one character,
// three bytes long, stands before the colon. "ab:c.txt" has two characters there, so it has none.
TEST(PathsTest, WindowsSplit) {
  expect_splits(PathStyle::kWindows,
                {
                    {"book.txt", "", "book.txt"},
                    {"C:/books/a.txt", "C:/books", "a.txt"},
                    {"C:\\books\\a.txt", "C:\\books", "a.txt"},
                    {"C:\\books/\\a.txt", "C:\\books", "a.txt"},  // a run of separators
                    {"..\\a.txt", "..", "a.txt"},
                    {"C:a.txt", "C:", "a.txt"},
                    {"C:\\a.txt", "C:\\", "a.txt"},
                    {"C:/a.txt", "C:/", "a.txt"},
                    {"C:\\\\a.txt", "C:\\", "a.txt"},
                    {"C:a\\b.txt", "C:a", "b.txt"},
                    {"C:", "C:", ""},
                    {"C:\\", "C:\\", ""},
                    {"\\a.txt", "\\", "a.txt"},
                    {"/a.txt", "/", "a.txt"},
                    {"/", "/", ""},
                    {"\\\\server\\share\\a.txt", "\\\\server\\share\\", "a.txt"},
                    {"//server/share/a.txt", "//server/share/", "a.txt"},
                    {"\\\\server\\share\\\\a.txt", "\\\\server\\share\\", "a.txt"},
                    {"\\\\server\\share\\dir\\a.txt", "\\\\server\\share\\dir", "a.txt"},
                    {"书:小说.txt", "书:", "小说.txt"},  // a drive prefix is one character
                    {"ab:c.txt", "", "ab:c.txt"},
                    {"小说/第一卷\\故事.txt", "小说/第一卷", "故事.txt"},
                    {"", "", ""},
                });
}

// "//a.txt" keeps both slashes as its folder, since a run of leading separators is never
// shortened.
TEST(PathsTest, PosixSplit) {
  expect_splits(PathStyle::kPosix,
                {
                    {"book.txt", "", "book.txt"},
                    {"/a.txt", "/", "a.txt"},
                    {"x//a.txt", "x", "a.txt"},
                    {"//a.txt", "//", "a.txt"},
                    {"/home/u/书/a.txt", "/home/u/书", "a.txt"},
                    {"C:/books/a.txt", "C:/books", "a.txt"},
                    {"..\\a.txt", "", "..\\a.txt"},  // a backslash is an ordinary character
                    {"C:a.txt", "", "C:a.txt"},      // and so is a colon
                    {"C:", "", "C:"},
                    {"C:\\", "", "C:\\"},
                    {"/", "/", ""},
                    {"\\\\server\\share\\a.txt", "", "\\\\server\\share\\a.txt"},
                    {"", "", ""},
                });
}

// A separator is added only when the folder is not empty, does not already end in one, and is not
// a bare drive. "C:x" is more than a drive, so it gets '\\'. Under POSIX, "x\\" gets '/' because a
// backslash separates nothing there.
TEST(PathsTest, Join) {
  struct Case {
    PathStyle style;
    std::string folder, name, joined;
  } cases[] = {
      {PathStyle::kWindows, "", "book_分割", "book_分割"},
      {PathStyle::kWindows, "C:/books", "a_分割", "C:/books\\a_分割"},
      {PathStyle::kWindows, "..", "a_分割", "..\\a_分割"},
      {PathStyle::kWindows, "C:", "a_分割", "C:a_分割"},
      {PathStyle::kWindows, "C:\\", "a_分割", "C:\\a_分割"},
      {PathStyle::kWindows, "C:/", "a_分割", "C:/a_分割"},
      {PathStyle::kWindows, "/", "a_分割", "/a_分割"},
      {PathStyle::kWindows, "\\\\server\\share\\", "a", "\\\\server\\share\\a"},
      {PathStyle::kWindows, "C:x", "a", "C:x\\a"},
      {PathStyle::kPosix, "", "book_分割", "book_分割"},
      {PathStyle::kPosix, "/home/u", "a_分割", "/home/u/a_分割"},
      {PathStyle::kPosix, "/", "a_分割", "/a_分割"},
      {PathStyle::kPosix, "C:", "a", "C:/a"},
      {PathStyle::kPosix, "x\\", "a", "x\\/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.style == PathStyle::kWindows ? "windows: \"" : "posix: \"") + c.folder +
                 "\" + \"" + c.name + "\"");
    EXPECT_EQ(join(c.folder, c.name, c.style), c.joined);
  }
}

// The output folder is the input's folder joined with its base name; splitting that again
// gives the folder back, which is what the closing message shows.
TEST(PathsTest, OutputFolderRoundTrip) {
  // An input path and the folder that base name plus suffix should give.
  struct Case {
    PathStyle style;
    std::string input, out_dir;
  } cases[] = {
      {PathStyle::kWindows, "C:/books/a.txt", "C:/books\\a_分割"},
      {PathStyle::kWindows, "..\\a.txt", "..\\a_分割"},
      {PathStyle::kWindows, "book.txt", "book_分割"},
      {PathStyle::kWindows, "C:a.b.txt", "C:a.b_分割"},
      {PathStyle::kPosix, "/tmp/BOOK.TXT", "/tmp/BOOK_分割"},
      {PathStyle::kPosix, "..\\a.txt", "..\\a_分割"},
      {PathStyle::kPosix, ".txt", ".txt_分割"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string folder = folder_part(c.input, c.style);
    // The last extension is cut from the input's file name before the suffix is added. ".txt" has
    // no extension, so its folder becomes ".txt_分割".
    std::string dir = join(folder, base_name(file_name(c.input, c.style)) + "_分割", c.style);
    EXPECT_EQ(dir, c.out_dir);
    EXPECT_EQ(folder_part(join(dir, "a_第1部分_x_到_y.txt", c.style), c.style), dir);
  }
}

// "a..txt" loses only its last dot and what follows, giving "a.". "..txt" is dots up to its last
// dot, so it stays whole. ".a.txt" gives ".a".
TEST(PathsTest, BaseName) {
  struct Case {
    std::string name, base;
  } cases[] = {
      {"book.txt", "book"}, {"a.b.txt", "a.b"}, {"BOOK.TXT", "BOOK"},
      {".txt", ".txt"},     {"..txt", "..txt"}, {"a.", "a"},
      {"...", "..."},       {".", "."},         {"", ""},
      {"book", "book"},     {".a.txt", ".a"},   {"小说.txt", "小说"},
      {"a..txt", "a."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base_name(c.name), c.base);
  }
}

TEST(PathsTest, PosixShellWord) {
  // The expected result for every row that is not exactly one word.
  const std::optional<std::string> none;
  struct Case {
    std::string text;
    std::optional<std::string> word;
  } cases[] = {
      {"/home/u/a.txt", "/home/u/a.txt"},
      // As terminals drop a file: one quoted word, a blank after it.
      {"'/home/u/下载/我的 小说.txt' ", "/home/u/下载/我的 小说.txt"},
      {"'/tmp/it'\\''s.txt'", "/tmp/it's.txt"},
      {"/home/u/my\\ novel\\ \\(1\\).txt", "/home/u/my novel (1).txt"},
      {"/tmp/it\\'s\\\\x.txt", "/tmp/it's\\x.txt"},
      {"\\我.txt", "我.txt"},  // a backslash before a character of several bytes
      // Double quotes: only \", \\, \$ and \` lose their backslash.
      {"\"/tmp/say \\\"hi\\\".txt\"", "/tmp/say \"hi\".txt"},
      {"\"a\\\\b\\n\\'c\"", "a\\b\\n\\'c"},
      {"\"\\$HOME\\`x\\`\"", "$HOME`x`"},
      {"\"it's\"", "it's"},
      {"'say \"hi\"'", "say \"hi\""},
      {"'a\\b'", "a\\b"},  // nothing is special between single quotes
      // Pieces joined into one word.
      {"/tmp/'my book'\"s\".txt", "/tmp/my books.txt"},
      {"''", ""},
      {"  \ta.txt\t ", "a.txt"},
      {"a\\\nb", "ab"},  // a continued line
      // Nothing is expanded.
      {"$HOME/a.txt", "$HOME/a.txt"},
      {"~/a.txt", "~/a.txt"},
      {"*.txt", "*.txt"},
      {"$(date)`id`.txt", "$(date)`id`.txt"},
      {"a;b&c|d.txt", "a;b&c|d.txt"},
      {"\xff\xfe.txt", "\xff\xfe.txt"},  // bytes as given
      {"a\u3000b", "a\u3000b"},          // a blank only in Unicode's sense is part of the word
      // Not exactly one word.
      {"", none},
      {"   ", none},
      {"a b", none},
      {"'a.txt' 'b.txt'", none},
      {"'a.txt' x", none},
      {"'a.txt", none},
      {"\"a.txt", none},
      {"a.txt'", none},
      {"\"a\\\"", none},
      {"'it\\'s.txt'", none},  // a backslash cannot put a single quote inside single quotes
      {"a.txt\\", none},
  };
  // The optional is compared whole, so a failure and the empty word from "''" are told apart. In
  // "'it\\'s.txt'" the quoted part ends after the backslash, which leaves the last quote open, so
  // that row gives none.
  for (const Case& c : cases) {
    SCOPED_TRACE("text [" + c.text + "]");
    EXPECT_EQ(posix_shell_word(c.text), c.word);
  }
}

}  // namespace
}  // namespace karvelin
