// The expected standard output of a whole run, built the way the program writes it: a message
// is one line (a leading "\n" leaves an empty line first), a prompt has no line end, so the next
// text continues its line.
#ifndef KARVELIN_TESTS_SUPPORT_TRANSCRIPT_H_
#define KARVELIN_TESTS_SUPPORT_TRANSCRIPT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/chapter.h"
#include "support/novel.h"

namespace karvelin {

inline constexpr std::string_view kPathPrompt = "请输入TXT文件路径 (或拖拽文件到此处): ";
inline constexpr std::string_view kPathRejected = "文件不存在或不是TXT文件，请重新输入";
inline constexpr std::string_view kSizePrompt = "\n请输入每个文件的目标大小(MB，例如: 5): ";
inline constexpr std::string_view kNotANumber = "请输入有效的数字";
inline constexpr std::string_view kNotPositive = "请输入大于0的数字";
inline constexpr std::string_view kConfirmPrompt = "\n是否开始分割？(y/n): ";
inline constexpr std::string_view kSizeConfirmPrompt = "\n是否开始按大小分割？(y/n): ";
inline constexpr std::string_view kCancelled = "已取消分割";
inline constexpr std::string_view kExitPrompt = "\n按回车键退出...";
// The message of the error that an ended input raises, which the error report shows.
inline constexpr std::string_view kEndOfInput = "input ended while waiting for an answer";

class Transcript {
 public:
  // A printed message and its line end.
  Transcript& print(std::string_view message);
  // A printed message whose last line must only begin with `message` (for the wording of the
  // system's own error messages, which is not ours).
  Transcript& print_prefix(std::string_view message);
  // A prompt: no line end.
  Transcript& ask(std::string_view prompt);

  // The banner and its empty line.
  Transcript& banner();
  // "\n正在加载文件..." and the loading lines for a file of these bytes that decodes to `chars`
  // characters with the encoding the detector names.
  Transcript& loading(std::string_view file_bytes, size_t chars);
  // The analysis of a text whose headings are like 第一章 / 第12章.
  Transcript& chapters_found(size_t count);
  // The analysis of a text without headings or separators.
  Transcript& no_chapters();
  // The path prompt that accepts a file of `bytes` and everything up to the size prompt: the file
  // decodes to `chars` characters and holds `chapters` headings like 第一章 / 第12章 (none: no
  // separator lines either).
  Transcript& through_size_prompt(std::string_view bytes, size_t chars, size_t chapters);
  // The error report after the size, confirmation or loading step; `message` may be a prefix.
  Transcript& error_report(std::string_view message, bool exact = true);

  const std::string& text() const { return text_; }
  bool prefix_only(size_t line) const { return prefix_lines_.count(line) > 0; }

 private:
  std::string text_;
  std::set<size_t> prefix_lines_;
};

// The detector's verdict on a file, as the loading lines show it: the detection line, and the
// name that the choice line shows when the detector's guess decodes the file.
struct DetectionLines {
  std::string detection;
  std::string encoding;
};
DetectionLines detection_lines(std::string_view file_bytes);

// Whether `actual` is exactly the transcript's text (prefix lines aside); otherwise names the
// first line that differs and shows the whole output.
::testing::AssertionResult SameOutput(const std::string& actual, const Transcript& expected);

// Expected files: name and bytes, in part order.
using PartFiles = std::vector<std::pair<std::string, std::string>>;

// The chapter list of a novel whose headings were all found.
void add_chapter_list(Transcript& t, const Novel& novel);
// One warning for each chapter larger than the target, in chapter order; `shown` is the target
// as typed back (5 as 5.0).
void add_oversize_warnings(Transcript& t, const Novel& novel, std::string_view codec,
                           double target_mb, std::string_view shown);
// The preview of `plan`, without the warnings that precede it.
void add_preview(Transcript& t, const Novel& novel, const SplitPlan& plan, std::string_view codec,
                 std::string_view shown);
// The writer's lines after its warnings, and the dialogue's folder message; returns the files the
// parts must be, in part order.
PartFiles add_chapter_writing(Transcript& t, const Novel& novel, const SplitPlan& plan,
                              std::string_view codec, std::string_view base,
                              std::string_view split_dir);

// A run from the banner to the size prompt, for a file of `bytes` that decodes to `chars`
// characters and holds `chapters` headings like 第一章 / 第12章 (as through_size_prompt).
Transcript until_size_prompt(std::string_view bytes, size_t chars, size_t chapters);
// A novel's run from the banner to the chapter split's confirmation prompt, every heading found:
// the file holds `bytes` in `codec` and is split by `plan` at `target_mb`, typed back as `shown`.
Transcript until_confirmation(const Novel& novel, std::string_view bytes, std::string_view codec,
                              const SplitPlan& plan, double target_mb, std::string_view shown);

// The size-only split of `text`: the encoded total, the number of parts and each part's text. The
// count and the cuts come from the program's own count_parts and part_end, which size_split_test
// checks against literal tables: a copy of the rule here would repeat any mistake in it, and the
// whole-program tests would not see it.
struct SizeSplit {
  uint64_t total_size = 0;
  uint64_t num_files = 0;
  std::vector<std::u32string_view> parts = {};
};
SizeSplit size_split(std::u32string_view text, std::string_view codec, double target_mb);
// The dialogue's switch to the size-only split, its header, total and count lines and its prompt.
void add_size_only_header(Transcript& t, const SizeSplit& split, std::string_view shown);
// The size-only split's lines after a yes; returns the files.
PartFiles add_size_only_writing(Transcript& t, const SizeSplit& split, std::string_view codec,
                                std::string_view base, std::string_view split_dir);

// Checks that `folder` (relative to `dir`) holds exactly `files`, each with its bytes.
void expect_files(const TempDir& dir, const std::string& folder, const PartFiles& files);

// Formatting the values of expected lines, independently of the program's own helpers.
std::string fixed_decimals(double value, int decimals);
// The first `width` characters of `text`, padded with blanks on the right to `width`.
std::string text_field(std::u32string_view text, size_t width);
// `n` padded with blanks on the left to `width`.
std::string number_field(size_t n, size_t width);
std::string dashes(size_t width);

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_TRANSCRIPT_H_
