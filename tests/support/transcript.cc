/*
 * Builds the expected standard output of a whole run and the part files the program should write,
 * and compares both with what the program produced. Transcript accumulates the text and records
 * which zero-based line indices are to be compared only as prefixes. The free functions append the
 * blocks of a run in the order the program prints them: banner, loading, chapter analysis, chapter
 * list, warnings, preview and writing, or the size-only header and writing. Expected sizes come
 * from encoding the novel's text with encode_as and formatting it with the local helpers. The
 * size-only cuts come from the program's own count_parts and part_end.
 */
#include "support/transcript.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "console/size_split.h"
#include "platform/detector.h"
#include "platform/utext.h"
#include "support/novel.h"
#include "support/program.h"

namespace karvelin {

namespace {

// The detector is given only this many leading bytes of the file when it computes the expected
// detection line.
constexpr size_t kSampleBytes = 50000;

size_t count_line_ends(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

Transcript& Transcript::print(std::string_view message) {
  text_ += message;
  text_ += '\n';
  return *this;
}

Transcript& Transcript::print_prefix(std::string_view message) {
  print(message);
  // After print, text_ ends with a line end, so the count of line ends minus one is the index of
  // the message's last line; for "a\nb\n" that is 1, the same index lines() gives "b".
  prefix_lines_.insert(count_line_ends(text_) - 1);
  return *this;
}

Transcript& Transcript::ask(std::string_view prompt) {
  text_ += prompt;
  return *this;
}

Transcript& Transcript::banner() {
  print("=== Karvelin ===");
  // The trailing "\n" plus print's own line end leave the empty line after the banner.
  return print("支持自动识别编码格式，按章节分割文件\n");
}

Transcript& Transcript::loading(std::string_view file_bytes, size_t chars) {
  DetectionLines detected = detection_lines(file_bytes);
  print("\n正在加载文件...");
  print(detected.detection);
  print("使用编码: " + detected.encoding);
  return print("文件加载完成，总字符数: " + std::to_string(chars));
}

Transcript& Transcript::chapters_found(size_t count) {
  print("\n正在分析章节结构...");
  return print("使用模式 '^第[零〇一二三四五六七八九十百千万\\d]+章[^\\n]*' 找到 " +
               std::to_string(count) + " 个章节");
}

Transcript& Transcript::no_chapters() {
  print("\n正在分析章节结构...");
  return print("未找到标准章节格式，尝试其他方法...");
}

Transcript& Transcript::through_size_prompt(std::string_view bytes, size_t chars, size_t chapters) {
  // No input is echoed, so the leading "\n" of the loading block is what ends the path prompt's
  // line.
  ask(kPathPrompt).loading(bytes, chars);
  if (chapters > 0) {
    chapters_found(chapters);
  } else {
    no_chapters();
  }
  return ask(kSizePrompt);
}

Transcript& Transcript::error_report(std::string_view message, bool exact) {
  std::string line = "\n错误: " + std::string(message);
  return exact ? print(line) : print_prefix(line);
}

DetectionLines detection_lines(std::string_view file_bytes) {
  // With no encoding named, the detection line shows "None".
  Detection detection = make_icu_detector()->detect(file_bytes.substr(0, kSampleBytes));
  std::string name = detection.encoding.value_or("None");
  return {"检测到文件编码: " + name + " (置信度: " + fixed_decimals(detection.confidence, 2) + ")",
          name};
}

::testing::AssertionResult SameOutput(const std::string& actual, const Transcript& expected) {
  // Lines are compared first so the report names the first differing line. Line counts are
  // compared next, and the final line end is checked last, because lines() gives the same result
  // for "x" and "x\n".
  std::vector<std::string> got = lines(actual);
  std::vector<std::string> want = lines(expected.text());
  size_t common = std::min(got.size(), want.size());
  for (size_t i = 0; i < common; ++i) {
    bool same = expected.prefix_only(i) ? got[i].starts_with(want[i]) : got[i] == want[i];
    if (!same) {
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " differs\n  expected: [" << want[i] << "]"
             << (expected.prefix_only(i) ? " (as a prefix)" : "") << "\n  actual:   [" << got[i]
             << "]\nwhole output:\n"
             << actual;
    }
  }
  if (got.size() != want.size()) {
    std::ostringstream rest;
    // The surplus lines are listed from whichever side is longer: extra output or missing
    // expectation.
    const auto& longer = got.size() > want.size() ? got : want;
    for (size_t i = common; i < longer.size(); ++i) rest << "  [" << longer[i] << "]\n";
    return ::testing::AssertionFailure()
           << (got.size() > want.size() ? "unexpected lines at the end:\n" : "missing lines:\n")
           << rest.str() << "whole output:\n"
           << actual;
  }
  bool got_end = !actual.empty() && actual.back() == '\n';
  bool want_end = !expected.text().empty() && expected.text().back() == '\n';
  if (got_end != want_end) {
    return ::testing::AssertionFailure()
           << (want_end ? "the output should end with a line end"
                        : "the output should end with the prompt, without a line end")
           << "\nwhole output:\n"
           << actual;
  }
  return ::testing::AssertionSuccess();
}

namespace {

std::string megabytes(uint64_t bytes) {
  // Bytes over 1024 twice, to two decimals: 1048576 bytes give "1.00".
  return fixed_decimals(static_cast<double>(bytes) / 1024 / 1024, 2);
}

uint64_t group_bytes(const Novel& novel, const std::vector<size_t>& group, std::string_view codec) {
  uint64_t bytes = 0;
  // Each chapter is encoded on its own and the byte counts are summed.
  for (size_t i : group) bytes += encode_as(novel.chapter(i), codec).size();
  return bytes;
}

std::u32string_view group_text(const Novel& novel, const std::vector<size_t>& group) {
  // The first group starts at 0, so any text before the first heading belongs to it. A group ends
  // where the chapter after its last one starts, or at the end of the text. With starts {10, 50,
  // 90} and 120 characters, group {1, 2} covers [50, 120).
  size_t start = group.front() == 0 ? 0 : novel.starts[group.front()];
  size_t end =
      group.back() + 1 < novel.starts.size() ? novel.starts[group.back() + 1] : novel.text.size();
  return std::u32string_view(novel.text).substr(start, end - start);
}

// Our titles hold none of the characters a file name may not, so only the cut applies.
std::string name_title(std::u32string_view title) { return to_utf8(title.substr(0, 20)); }

}  // namespace

void add_chapter_list(Transcript& t, const Novel& novel) {
  const size_t count = novel.titles.size();
  t.print("\n=== 章节列表 ===");
  t.print("共找到 " + std::to_string(count) + " 个章节:");
  t.print(dashes(60));
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    // Sizes here are in characters, not encoded bytes: a chapter of 2048 characters shows as
    // "2.0KB", and the total printed as MB is a character count too.
    size_t chars = novel.chapter(i).size();
    total += chars;
    // Only the first 20 chapters are listed, but the total covers them all.
    if (i < 20) {
      t.print(number_field(i + 1, 3) + ". " + text_field(novel.titles[i], 50) + " (" +
              fixed_decimals(static_cast<double>(chars) / 1024, 1) + "KB)");
    }
  }
  if (count > 20) t.print("... 还有 " + std::to_string(count - 20) + " 个章节");
  t.print(dashes(60));
  t.print("总大小: " + megabytes(total) + "MB");
  t.print("平均章节大小: " +
          fixed_decimals(static_cast<double>(total) / static_cast<double>(count) / 1024, 1) + "KB");
}

void add_oversize_warnings(Transcript& t, const Novel& novel, std::string_view codec,
                           double target_mb, std::string_view shown) {
  for (size_t i = 0; i < novel.titles.size(); ++i) {
    uint64_t bytes = encode_as(novel.chapter(i), codec).size();
    // The encoded size is compared with target_mb in bytes; with a target of 5, a chapter of
    // exactly 5242880 bytes draws no warning.
    if (static_cast<double>(bytes) <= target_mb * 1024 * 1024) continue;
    t.print("警告: 第" + std::to_string(i + 1) + "章 '" +
            to_utf8(std::u32string_view(novel.titles[i]).substr(0, 30)) + "...' 大小为 " +
            megabytes(bytes) + "MB，超过目标大小 " + std::string(shown) + "MB");
  }
}

void add_preview(Transcript& t, const Novel& novel, const SplitPlan& plan, std::string_view codec,
                 std::string_view shown) {
  t.print("\n=== 分割预览 (目标大小: " + std::string(shown) + "MB) ===");
  t.print("将分割为 " + std::to_string(plan.size()) + " 个文件:");
  t.print(dashes(80));
  for (size_t g = 0; g < plan.size(); ++g) {
    const std::vector<size_t>& group = plan[g];
    t.print("文件 " + number_field(g + 1, 2) + ": " + text_field(novel.titles[group.front()], 30) +
            " 到 " + text_field(novel.titles[group.back()], 30) + " (" +
            number_field(group.size(), 3) + "章, " + megabytes(group_bytes(novel, group, codec)) +
            "MB)");
  }
}

PartFiles add_chapter_writing(Transcript& t, const Novel& novel, const SplitPlan& plan,
                              std::string_view codec, std::string_view base,
                              std::string_view split_dir) {
  PartFiles files;
  t.print("\n开始分割文件到目录: " + std::string(split_dir));
  t.print(dashes(60));
  for (size_t g = 0; g < plan.size(); ++g) {
    const std::vector<size_t>& group = plan[g];
    // The name is base, then _第, the part number from 1, 部分_, the first and last titles cut by
    // name_title joined by _到_, and .txt.
    std::string name = std::string(base) + "_第" + std::to_string(g + 1) + "部分_" +
                       name_title(novel.titles[group.front()]) + "_到_" +
                       name_title(novel.titles[group.back()]) + ".txt";
    // The file's bytes encode the whole span from group_text, so they include any text before the
    // first heading.
    std::string bytes = encode_as(group_text(novel, group), codec);
    t.print("已生成: " + name + " (" + std::to_string(group.size()) + "章, " +
            megabytes(bytes.size()) + "MB)");
    files.emplace_back(name, std::move(bytes));
  }
  t.print("\n分割完成！共生成 " + std::to_string(plan.size()) + " 个文件");
  t.print("\n分割完成！文件保存在: " + std::string(split_dir));
  return files;
}

Transcript until_size_prompt(std::string_view bytes, size_t chars, size_t chapters) {
  Transcript t;
  t.banner().through_size_prompt(bytes, chars, chapters);
  return t;
}

Transcript until_confirmation(const Novel& novel, std::string_view bytes, std::string_view codec,
                              const SplitPlan& plan, double target_mb, std::string_view shown) {
  // The character count is the novel's text length in code points, and the heading count is the
  // number of titles.
  Transcript t = until_size_prompt(bytes, novel.text.size(), novel.titles.size());
  add_chapter_list(t, novel);
  add_oversize_warnings(t, novel, codec, target_mb, shown);
  add_preview(t, novel, plan, codec, shown);
  t.ask(kConfirmPrompt);
  return t;
}

SizeSplit size_split(std::u32string_view text, std::string_view codec, double target_mb) {
  SizeSplit split;
  split.total_size = encode_as(text, codec).size();
  split.num_files = count_parts(split.total_size, target_mb * 1024 * 1024);
  size_t start = 0;
  // Each part starts where the previous one ended, so consecutive parts leave no gap and do not
  // overlap.
  for (uint64_t i = 0; i < split.num_files; ++i) {
    const size_t end = part_end(text, split.num_files, i);
    split.parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return split;
}

void add_size_only_header(Transcript& t, const SizeSplit& split, std::string_view shown) {
  t.print("\n未找到章节结构，将按文件大小进行分割");
  t.print("\n按文件大小分割 (目标大小: " + std::string(shown) + "MB)");
  t.print("文件总大小: " + megabytes(split.total_size) + "MB");
  t.print("将分割为 " + std::to_string(split.num_files) + " 个文件");
  t.ask(kSizeConfirmPrompt);
}

PartFiles add_size_only_writing(Transcript& t, const SizeSplit& split, std::string_view codec,
                                std::string_view base, std::string_view split_dir) {
  PartFiles files;
  t.print("\n开始分割文件到目录: " + std::string(split_dir));
  t.print(dashes(60));
  for (size_t i = 0; i < split.parts.size(); ++i) {
    std::string name = std::string(base) + "_第" + std::to_string(i + 1) + "部分_按大小分割.txt";
    // Each part is encoded on its own; the file bytes are those of that encoding.
    std::string bytes = encode_as(split.parts[i], codec);
    t.print("已生成: " + name + " (" + megabytes(bytes.size()) + "MB)");
    files.emplace_back(name, std::move(bytes));
  }
  t.print("\n按大小分割完成！共生成 " + std::to_string(split.num_files) + " 个文件");
  t.print("文件保存在: " + std::string(split_dir));
  return files;
}

std::string fixed_decimals(double value, int decimals) {
  // glibc rounds the exact binary value, an exact tie to the even digit.
  char buffer[512];
  // A tie is rounded to the even digit only when the double holds it exactly: 0.125 to two
  // decimals gives "0.12".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string text_field(std::u32string_view text, size_t width) {
  // Widths count code points, not display columns: "第一章" at width 5 becomes "第一章" and two blanks,
  // and a longer text is cut to 5.
  std::u32string field(text.substr(0, width));
  field.resize(width, U' ');
  return to_utf8(field);
}

std::string number_field(size_t n, size_t width) {
  std::string digits = std::to_string(n);
  // A number wider than the field is not cut: 1234 at width 3 stays "1234".
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

std::string dashes(size_t width) { return std::string(width, '-'); }

void expect_files(const TempDir& dir, const std::string& folder, const PartFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  // The expected names are sorted because they are compared with dir.list(folder) as a whole
  // vector, which requires the listing to be in sorted order too.
  std::sort(names.begin(), names.end());
  // ASSERT_TRUE leaves this function when the folder is missing, so the checks below are skipped.
  ASSERT_TRUE(dir.exists(folder)) << folder;
  EXPECT_EQ(dir.list(folder), names);
  for (const auto& [name, bytes] : files) {
    // Only the files that exist are read, so a missing file is reported once, by the listing
    // comparison.
    if (dir.exists(folder + "/" + name)) {
      EXPECT_TRUE(dir.read(folder + "/" + name) == bytes) << name << " differs";
    }
  }
}

}  // namespace karvelin
