// Faults a user can bring to the program, tried through the built program: odd files, names the
// file system refuses, links and pipes under the parts' names, an input changed while the program
// waits, a disk that fills up, a limit on file size, odd answers and Ctrl+C. Every row states what
// is typed, what the user sees, the exit status and what is on disk afterwards: the program does
// its job or says what went wrong, never crashes, writes no file other than the one it names and
// keeps every part it has reported.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/utext.h"
#include "support/novel.h"
#include "support/program.h"
#include "support/transcript.h"

namespace karvelin {
namespace {

constexpr std::string_view kGbk = "gbk";
// How a trace on standard error begins: "karvelin: <kind>: <message>".
constexpr std::string_view kTrace = "karvelin: ";
constexpr std::string_view kInterrupted = "\nkarvelin: Interrupted: Ctrl+C ended the run\n";
constexpr std::string_view kPartLine = "已生成: ";
constexpr size_t kMegabyte = 1024 * 1024;

// A file the run must leave in the output folder.
struct ExpectedFile {
  std::string name = {};
  std::string bytes = {};
  // The part that was being written when the run stopped: a beginning of `bytes`.
  bool cut = false;
  // Such a part may also not have been begun.
  bool optional = false;
  // An empty folder that was there before the run and stays.
  bool folder = false;
  // A named pipe that was there before the run and stays.
  bool pipe = false;
};

struct Row {
  std::string input;                          // everything typed, line ends included
  std::optional<std::string> interrupt_when;  // Ctrl+C once standard output holds this
  Transcript out;                             // the whole of standard output
  // Interrupted while working: standard output is a beginning of `out` rather than all of it.
  bool out_may_stop_early = false;
  std::vector<std::string> report_names;  // what the "错误: " line names besides its prefix
  int status = 0;
  std::vector<std::string> err_has;  // in standard error; none: standard error stays empty
  std::vector<std::string> top;      // the scratch folder's entries afterwards
  std::string folder;                // the output folder, when the run makes one
  std::vector<ExpectedFile> files;   // exactly what it holds
  PartFiles unchanged = {};          // files outside it that must keep these bytes
  // The parts listed on screen are complete and the next one may be cut; none after it exists.
  bool parts_as_listed = false;
  std::chrono::seconds time_limit = RunOptions().time_limit;
  std::optional<Intervention> intervene = {};  // see RunOptions
  std::optional<uint64_t> file_size_limit = {};
};

using RowMaker = std::function<Row(const TempDir&)>;

struct Case {
  std::string name;
  RowMaker make;
};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<ExpectedFile> complete(const PartFiles& parts) {
  std::vector<ExpectedFile> files;
  for (const auto& [name, bytes] : parts) files.push_back({name, bytes});
  return files;
}

// `full`, a whole run's transcript, up to and including the `parts`-th part line of its writing:
// what is on screen when the writing stops after that part.
std::string shown_until_part(const std::string& full, size_t parts) {
  size_t pos = full.find("\n开始分割文件到目录: ");
  EXPECT_NE(pos, std::string::npos) << full;
  // The start line and the rule line, then one line per part.
  for (size_t i = 0; i < parts + 2 && pos != std::string::npos; ++i) pos = full.find('\n', pos + 1);
  return pos == std::string::npos ? full : full.substr(0, pos + 1);
}

// How many parts standard output reports as written.
size_t listed_parts(const std::string& out) {
  size_t n = 0;
  for (const std::string& line : lines(out)) n += line.starts_with(kPartLine) ? 1 : 0;
  return n;
}

void expect_no_crash(const RunResult& run) {
  EXPECT_FALSE(run.signaled) << "ended by signal " << run.status << "\n" << run.err;
  EXPECT_FALSE(run.timed_out);
  for (std::string_view alarm : {"Sanitizer", "runtime error:", "terminate called"}) {
    EXPECT_EQ(run.err.find(alarm), std::string::npos) << run.err;
  }
}

void expect_folder(const TempDir& dir, const std::string& folder,
                   const std::vector<ExpectedFile>& files) {
  ASSERT_TRUE(dir.exists(folder)) << folder;
  std::vector<std::string> required, allowed;
  for (const ExpectedFile& file : files) {
    allowed.push_back(file.name);
    if (!file.optional) required.push_back(file.name);
  }
  std::vector<std::string> present = dir.list(folder);
  for (const std::string& name : present) {
    EXPECT_TRUE(std::ranges::find(allowed, name) != allowed.end()) << "unexpected file " << name;
  }
  for (const std::string& name : required) {
    EXPECT_TRUE(std::ranges::find(present, name) != present.end()) << "missing file " << name;
  }
  for (const ExpectedFile& file : files) {
    const std::string path = folder + "/" + file.name;
    if (file.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file(path))) << file.name;
      EXPECT_TRUE(dir.list(path).empty()) << file.name;
      continue;
    }
    if (file.pipe) {
      EXPECT_TRUE(std::filesystem::is_fifo(dir.file(path))) << file.name;
      continue;
    }
    if (!dir.exists(path)) continue;
    const std::string got = dir.read(path);
    if (file.cut) {
      EXPECT_TRUE(got.size() <= file.bytes.size() && file.bytes.starts_with(got))
          << file.name << " (" << got.size() << " bytes) is not a beginning of its part";
    } else {
      EXPECT_TRUE(got == file.bytes) << file.name << " differs: " << got.size() << " bytes, "
                                     << file.bytes.size() << " expected";
    }
  }
}

void check(const TempDir& dir, const Row& row) {
  RunOptions options;
  options.cwd = dir.path();
  options.input = row.input;
  options.interrupt_when = row.interrupt_when;
  options.time_limit = row.time_limit;
  options.intervene = row.intervene;
  options.file_size_limit = row.file_size_limit;
  RunResult run = run_program(options);
  expect_no_crash(run);
  EXPECT_EQ(run.status, row.status) << run.err;

  if (row.out_may_stop_early) {
    EXPECT_TRUE(row.out.text().starts_with(run.out))
        << "what is on screen is not a beginning of the run:\n"
        << run.out;
  } else {
    EXPECT_TRUE(SameOutput(run.out, row.out));
  }
  if (!row.report_names.empty()) {
    std::vector<std::string> shown = lines(run.out);
    auto report = std::ranges::find_if(
        shown, [](const std::string& line) { return line.starts_with("错误: "); });
    ASSERT_TRUE(report != shown.end()) << "no error report:\n" << run.out;
    for (const std::string& name : row.report_names) {
      EXPECT_NE(report->find(name), std::string::npos)
          << "the report does not name [" << name << "]: " << *report;
    }
  }
  if (row.err_has.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    for (const std::string& text : row.err_has) {
      EXPECT_NE(run.err.find(text), std::string::npos) << "[" << text << "] not in:\n" << run.err;
    }
  }

  EXPECT_EQ(dir.list(), sorted(row.top));
  for (const auto& [name, bytes] : row.unchanged) {
    EXPECT_TRUE(dir.read(name) == bytes) << name << " was changed";
  }
  if (row.parts_as_listed) {
    const size_t listed = listed_parts(run.out);
    ASSERT_GE(listed, 1u) << run.out;
    ASSERT_LE(listed, row.files.size());
    std::vector<ExpectedFile> files(row.files.begin(), row.files.begin() + listed);
    if (listed < row.files.size()) {
      ExpectedFile next = row.files[listed];
      next.cut = next.optional = true;
      files.push_back(next);
    }
    expect_folder(dir, row.folder, files);
  } else if (!row.folder.empty()) {
    expect_folder(dir, row.folder, row.files);
  }
}

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    check(dir, c.make(dir));
  }
}

// ---- Texts and the transcripts of their runs ----

std::string write(const TempDir& dir, std::string_view name, std::string bytes) {
  dir.write(name, bytes);
  return bytes;
}

// A novel with exactly these chapters, each a heading line (its title) followed by one indented
// paragraph of that many characters; no preface.
Novel novel_with_chapters(const std::vector<std::pair<std::u32string, size_t>>& chapters,
                          uint32_t seed) {
  Novel novel;
  for (size_t i = 0; i < chapters.size(); ++i) {
    const auto& [heading, chars] = chapters[i];
    novel.starts.push_back(novel.text.size());
    novel.titles.push_back(heading);
    novel.text += heading + U"\n\u3000\u3000" +
                  chinese_prose(chars, seed + static_cast<uint32_t>(i)) + U"\n\n";
  }
  return novel;
}

// A novel with exactly these heading lines (each is its chapter's title), each followed by one
// indented paragraph of `chars` characters; no preface.
Novel novel_with_headings(const std::vector<std::u32string>& headings, size_t chars,
                          uint32_t seed) {
  std::vector<std::pair<std::u32string, size_t>> chapters;
  for (const std::u32string& heading : headings) chapters.emplace_back(heading, chars);
  return novel_with_chapters(chapters, seed);
}

// Every chapter a part of its own.
SplitPlan one_chapter_a_part(size_t chapters) {
  SplitPlan plan;
  for (size_t i = 0; i < chapters; ++i) plan.push_back({i});
  return plan;
}

// A whole chapter split that is answered yes: the transcript up to the exit prompt, and the parts.
struct ChapterRun {
  Transcript out;
  PartFiles parts;
};
ChapterRun chapter_run(const Novel& novel, std::string_view bytes, std::string_view codec,
                       const SplitPlan& plan, double target_mb, std::string_view shown,
                       std::string_view base) {
  ChapterRun run;
  run.out = until_confirmation(novel, bytes, codec, plan, target_mb, shown);
  add_oversize_warnings(run.out, novel, codec, target_mb, shown);
  run.parts = add_chapter_writing(run.out, novel, plan, codec, base, std::string(base) + "_分割");
  run.out.ask(kExitPrompt);
  return run;
}

// A whole size-only split that is answered yes.
struct SizeOnlyRun {
  Transcript out;
  PartFiles parts;
};
SizeOnlyRun size_only_run(std::u32string_view text, std::string_view bytes, std::string_view codec,
                          double target_mb, std::string_view shown, std::string_view base) {
  SizeOnlyRun run;
  run.out = until_size_prompt(bytes, text.size(), 0);
  const SizeSplit split = size_split(text, codec, target_mb);
  add_size_only_header(run.out, split, shown);
  run.parts = add_size_only_writing(run.out, split, codec, base, std::string(base) + "_按大小分割");
  return run;
}

// A run whose writing fails at part `failing` (counted from 1): the earlier part lines, the error
// report naming that part, the exit prompt.
Transcript failed_at_part(const Transcript& full, size_t failing) {
  Transcript t;
  t.ask(shown_until_part(full.text(), failing - 1));
  t.error_report("", /*exact=*/false).ask(kExitPrompt);
  return t;
}

// A run whose writing is refused with `message` when it comes to part `failing` (counted from 1;
// 1 also when the refusal comes before anything is written): the earlier part lines, the report,
// the exit prompt.
Transcript refused_at_part(const Transcript& full, size_t failing, const std::string& message) {
  Transcript t;
  t.ask(shown_until_part(full.text(), failing - 1));
  t.error_report(message).ask(kExitPrompt);
  return t;
}

// A run whose writing of part `failing` (counted from 1) fails with the system's `error` after its
// file was begun, typed as `input` in a folder holding `input_name`: the parts before it stay
// complete, that part holds a beginning of its bytes, and the report names it and the error.
Row write_failed_row(std::string input, const Transcript& full, const PartFiles& parts,
                     size_t failing, int error, const std::string& input_name,
                     const std::string& folder) {
  Row row;
  row.input = std::move(input);
  row.out = failed_at_part(full, failing);
  row.report_names = {parts[failing - 1].first, std::strerror(error)};
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {input_name, folder};
  row.folder = folder;
  row.files = complete(PartFiles(parts.begin(), parts.begin() + (failing - 1)));
  row.files.push_back(
      {.name = parts[failing - 1].first, .bytes = parts[failing - 1].second, .cut = true});
  return row;
}

// The text that the program reads from `bytes` with a codec that maps each byte to the character
// of the same number: CR LF and a lone CR become LF.
std::u32string bytes_as_latin1_text(std::string_view bytes) {
  std::u32string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char32_t c = static_cast<unsigned char>(bytes[i]);
    if (c == U'\r') {
      c = U'\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    text += c;
  }
  return text;
}

std::string random_bytes(size_t size, uint32_t seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(engine() & 0xFF);
  return bytes;
}

std::u32string repeat(std::u32string_view text, size_t times) {
  std::u32string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// ---- Input files ----

// Random bytes, NULs and line ends among them: nothing but the last candidate reads them, and the
// parts give the bytes back (line ends as LF).
Row random_bytes_row(const TempDir& dir) {
  const std::string bytes = write(dir, "noise.txt", random_bytes(64 * 1024, 7));
  const std::u32string text = bytes_as_latin1_text(bytes);
  Row row;
  row.input = "noise.txt\n0.02\ny\n";
  row.out.banner().ask(kPathPrompt).print("\n正在加载文件...");
  row.out.print(detection_lines(bytes).detection).print("使用编码: latin1");
  row.out.print("文件加载完成，总字符数: " + std::to_string(text.size())).no_chapters();
  row.out.ask(kSizePrompt);
  const SizeSplit split = size_split(text, "latin1", 0.02);
  EXPECT_EQ(split.num_files, 4u);
  add_size_only_header(row.out, split, "0.02");
  const PartFiles parts =
      add_size_only_writing(row.out, split, "latin1", "noise", "noise_按大小分割");
  std::string joined;
  for (const auto& [name, part] : parts) joined += part;
  EXPECT_TRUE(joined == encode_as(text, "latin1"));
  row.top = {"noise.txt", "noise_按大小分割"};
  row.folder = "noise_按大小分割";
  row.files = complete(parts);
  return row;
}

// Nothing but NUL bytes: read as UTF-32 NULs, written back unchanged.
Row nul_bytes_row(const TempDir& dir) {
  const std::string bytes = write(dir, "zeros.txt", std::string(4096, '\0'));
  const std::string codec = detection_lines(bytes).encoding;
  EXPECT_EQ(codec, "UTF-32BE");
  const std::u32string text(1024, U'\0');
  Row row;
  row.input = "zeros.txt\n5\ny\n";
  SizeOnlyRun run = size_only_run(text, bytes, codec, 5, "5.0", "zeros");
  row.out = run.out;
  EXPECT_EQ(run.parts.size(), 1u);
  EXPECT_TRUE(run.parts.front().second == bytes);
  row.top = {"zeros.txt", "zeros_按大小分割"};
  row.folder = "zeros_按大小分割";
  row.files = complete(run.parts);
  return row;
}

// One line of many megabytes: no heading, cut by size at sentence ends.
Row single_line_row(const TempDir& dir, size_t megabytes) {
  // Every character, the punctuation too, is two bytes in GBK.
  const std::u32string text = chinese_prose(megabytes * kMegabyte / 2, 31);
  const std::string bytes = write(dir, "line.txt", encode_as(text, kGbk));
  EXPECT_EQ(bytes.size(), megabytes * kMegabyte);
  const double target = static_cast<double>(megabytes) / 4;
  Row row;
  row.input = "line.txt\n" + std::to_string(megabytes / 4) + "\ny\n";
  SizeOnlyRun run =
      size_only_run(text, bytes, kGbk, target, std::to_string(megabytes / 4) + ".0", "line");
  row.out = run.out;
  EXPECT_EQ(run.parts.size(), 4u);
  row.top = {"line.txt", "line_按大小分割"};
  row.folder = "line_按大小分割";
  row.files = complete(run.parts);
  return row;
}

// Lines of whitespace only: no heading, no separator; the size-only parts hold it all.
Row whitespace_row(const TempDir& dir) {
  const std::u32string block = U"\u3000\u3000\n \t \n\n\u3000 \u00a0\u3000\n\t\t\n";
  const std::u32string text = repeat(block, 2500);
  const std::string bytes = write(dir, "blank.txt", encode_as(text, "utf-8"));
  const std::string codec = detection_lines(bytes).encoding;
  Row row;
  row.input = "blank.txt\n0.02\ny\n";
  SizeOnlyRun run = size_only_run(text, bytes, codec, 0.02, "0.02", "blank");
  row.out = run.out;
  EXPECT_GT(run.parts.size(), 1u);
  row.top = {"blank.txt", "blank_按大小分割"};
  row.folder = "blank_按大小分割";
  row.files = complete(run.parts);
  return row;
}

// Whitespace and separator lines only: too many '-' lines, then '=' lines often enough to be
// sections, each starting at its separator and holding only whitespace.
Row separators_row(const TempDir& dir) {
  Novel novel;
  novel.text = U"\u3000\n\n";
  for (size_t section = 1; section <= 30; ++section) {
    novel.text += U" \u3000";
    novel.starts.push_back(novel.text.size());
    std::u32string title = U"分段 ";
    for (char digit : std::to_string(section)) title += static_cast<char32_t>(digit);
    novel.titles.push_back(title);
    novel.text += U"======\t\n";
    for (size_t i = 0; i < 34; ++i) novel.text += i % 2 ? U"------\n" : U"\u3000 ------ \n\t\n";
  }
  const std::string bytes = write(dir, "seps.txt", encode_as(novel.text, "utf-8"));
  const std::string codec = detection_lines(bytes).encoding;
  SplitPlan all(1);
  for (size_t i = 0; i < 30; ++i) all[0].push_back(i);

  Row row;
  row.input = "seps.txt\ninf\ny\n\n";
  row.out.banner().ask(kPathPrompt).loading(bytes, novel.text.size());
  row.out.print("\n正在分析章节结构...").print("未找到标准章节格式，尝试其他方法...");
  row.out.print("使用分隔符模式找到 30 个分段").ask(kSizePrompt);
  add_chapter_list(row.out, novel);
  add_preview(row.out, novel, all, codec, "inf");
  row.out.ask(kConfirmPrompt);
  const PartFiles parts = add_chapter_writing(row.out, novel, all, codec, "seps", "seps_分割");
  row.out.ask(kExitPrompt);
  EXPECT_EQ(parts.front().first, "seps_第1部分_分段 1_到_分段 30.txt");
  row.top = {"seps.txt", "seps_分割"};
  row.folder = "seps_分割";
  row.files = complete(parts);
  return row;
}

// A file name that is not UTF-8 (书 in GBK, as unpacked from an old archive): the parts carry the
// same bytes in their names, and the screen shows the names they have.
Row non_utf8_name_row(const TempDir& dir) {
  const std::string base = "\xca\xe9";
  const Novel novel = novel_of(3, 400, 8);
  const std::string bytes = write(dir, base + ".txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, {{0, 1, 2}}, 5, "5.0", base);
  Row row;
  row.input = base + ".txt\n5\ny\n\n";
  row.out = run.out;
  row.top = {base + ".txt", base + "_分割"};
  row.folder = base + "_分割";
  row.files = complete(run.parts);
  return row;
}

bool heavy() {
  const char* value = std::getenv("KARVELIN_HEAVY");
  return value != nullptr && std::string_view(value) == "1";
}

// A path that passes the path prompt but names no regular file: loading refuses it at the first
// open, before any line of its own, and the run ends at the exit prompt as after any other error.
Row not_a_regular_file_row(const std::string& name, const std::string& kind) {
  Row row;
  row.input = name + "\n\n";
  row.out.banner().ask(kPathPrompt).print("\n正在加载文件...");
  row.out.error_report("", /*exact=*/false).ask(kExitPrompt);
  row.report_names = {"'" + name + "'", "not a regular file but " + kind};
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {name};
  // Nothing here takes a moment; a run that waits on a pipe or reads a device without end is
  // stopped long before it has filled the memory.
  row.time_limit = std::chrono::seconds(15);
  return row;
}

// A named pipe that nothing writes to: opening it must not wait for a writer.
Row named_pipe_row(const TempDir& dir) {
  EXPECT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0) << std::strerror(errno);
  return not_a_regular_file_row("pipe.txt", "a named pipe");
}

// A link to a device that never ends: it is refused, never read.
Row device_link_row(const TempDir& dir, const std::string& device) {
  std::filesystem::create_symlink(device, dir.file("device.txt"));
  return not_a_regular_file_row("device.txt", "a character device");
}

// A link to a text file is followed: the text is split, and the parts go next to the link.
Row link_to_text_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 400, 9);
  const std::string bytes = write(dir, "store/novel.txt", encode_as(novel.text, kGbk));
  std::filesystem::create_symlink("store/novel.txt", dir.file("book.txt"));
  ChapterRun run = chapter_run(novel, bytes, kGbk, {{0, 1, 2}}, 5, "5.0", "book");
  Row row;
  row.input = "book.txt\n5\ny\n\n";
  row.out = run.out;
  row.top = {"book.txt", "book_分割", "store"};
  row.folder = "book_分割";
  row.files = complete(run.parts);
  return row;
}

TEST(FaultTableTest, PathsThatAreNotRegularFiles) {
  check_table({
      {"a named pipe without a writer", named_pipe_row},
      {"a link to /dev/zero", [](const TempDir& dir) { return device_link_row(dir, "/dev/zero"); }},
      {"a link to /dev/urandom",
       [](const TempDir& dir) { return device_link_row(dir, "/dev/urandom"); }},
      {"a link to a text file", link_to_text_row},
  });
}

TEST(FaultTableTest, UnusualInputFiles) {
  const size_t line_megabytes = heavy() ? 200 : 20;
  check_table({
      {"random bytes named .txt", random_bytes_row},
      {"only NUL bytes", nul_bytes_row},
      {"a single line of " + std::to_string(line_megabytes) + " MB",
       [&](const TempDir& dir) { return single_line_row(dir, line_megabytes); }},
      {"only whitespace", whitespace_row},
      {"only whitespace and separators", separators_row},
      {"a file name that is not UTF-8", non_utf8_name_row},
  });
}

// ---- File names the file system refuses ----

// The first part's name fits the file system's limit of 255 bytes, the second's does not: the
// error names that file, the first part stays.
Row long_name_row(const TempDir& dir) {
  const std::u32string hanzi = common_hanzi();
  const std::string base = to_utf8(std::u32string_view(hanzi).substr(100, 66));  // 198 bytes
  const Novel novel =
      novel_with_headings({U"第一章", U"第二章 " + hanzi.substr(10, 10), U"第三章"}, 600, 12);
  const std::string bytes = write(dir, base + ".txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", base);
  EXPECT_LE(run.parts[0].first.size(), 255u);
  EXPECT_GT(run.parts[1].first.size(), 255u);
  Row row;
  row.input = base + ".txt\n0.001\ny\n\n";
  row.out = failed_at_part(run.out, 2);
  row.report_names = {run.parts[1].first, std::strerror(ENAMETOOLONG)};
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {base + ".txt", base + "_分割"};
  row.folder = base + "_分割";
  row.files = complete({run.parts[0]});
  return row;
}

// A title holding U+0000: a name with a NUL cannot be given to the system; it is reported, and no
// file named by the part before the NUL appears.
Row nul_title_row(const TempDir& dir) {
  const Novel novel = novel_with_headings(
      {U"第一章 开端", std::u32string(U"第二章 a\0b", 7), U"第三章 终局"}, 500, 13);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, "utf-8-sig"));
  const std::string codec = detection_lines(bytes).encoding;
  EXPECT_EQ(codec, "UTF-8-SIG");
  ChapterRun run = chapter_run(novel, bytes, codec, one_chapter_a_part(3), 0.001, "0.001", "book");
  Row row;
  row.input = "book.txt\n0.001\ny\n\n";
  row.out = failed_at_part(run.out, 2);
  row.report_names = {"book_第2部分_第二章 a\\x00b_到_第二章 a\\x00b.txt"};
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"book.txt", "book_分割"};
  row.folder = "book_分割";
  row.files = complete({run.parts[0]});
  return row;
}

// A folder already has the second part's name: the first part is written, the second is reported,
// the folder stays.
Row part_name_taken_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 500, 14);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  std::filesystem::create_directories(dir.file("book_分割/" + run.parts[1].first));
  Row row;
  row.input = "book.txt\n0.001\ny\n\n";
  row.out = failed_at_part(run.out, 2);
  row.report_names = {run.parts[1].first, std::strerror(EISDIR)};
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"book.txt", "book_分割"};
  row.folder = "book_分割";
  row.files = complete({run.parts[0]});
  row.files.push_back({.name = run.parts[1].first, .folder = true});
  return row;
}

TEST(FaultTableTest, FileNamesTheFileSystemRefuses) {
  check_table({
      {"a part name over the length limit", long_name_row},
      {"a title holding U+0000", nul_title_row},
      {"a folder under a part's name", part_name_taken_row},
  });
}

// ---- A link to the input under a part's name ----

// Left in the output folder by hand, by another program or by a run over a folder of links: a
// part opened through it would empty the input and take its place.
enum class Link { kSymbolic, kHard };

void plant_link(const TempDir& dir, Link link, const std::string& input, const std::string& at) {
  std::filesystem::create_directories(std::filesystem::path(dir.file(at)).parent_path());
  if (link == Link::kSymbolic) {
    std::filesystem::create_symlink(std::filesystem::absolute(dir.file(input)), dir.file(at));
  } else {
    std::filesystem::create_hard_link(dir.file(input), dir.file(at));
  }
}

// The part `at` (counted from 0) is refused with the report that names it before anything is
// written, whichever part it is, and the input and the link stay as they were.
Row refused_before_writing(const TempDir& dir, Link link, const std::string& input,
                           const std::string& bytes, const std::string& folder,
                           const Transcript& full, const PartFiles& parts, size_t at) {
  const std::string refused = folder + "/" + parts[at].first;
  plant_link(dir, link, input, refused);
  Row row;
  row.out =
      refused_at_part(full, 1, "cannot open for writing '" + refused + "': it is the input file");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {input, folder};
  row.folder = folder;
  row.files = {{parts[at].first, bytes}};  // read through the link: the input's own bytes
  row.unchanged = {{input, bytes}};
  return row;
}

Row link_to_input_chapters_row(const TempDir& dir, Link link, size_t at) {
  const Novel novel = novel_of(3, 500, 20);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  Row row =
      refused_before_writing(dir, link, "book.txt", bytes, "book_分割", run.out, run.parts, at);
  row.input = "book.txt\n0.001\ny\n\n";
  return row;
}

Row link_to_input_size_only_row(const TempDir& dir, Link link, size_t at) {
  NovelOptions options;
  options.seed = 20;
  const std::u32string text = make_paragraphs(3000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.002, "0.002", "plain");
  EXPECT_GT(run.parts.size(), 1u);
  Row row = refused_before_writing(dir, link, "plain.txt", bytes, "plain_按大小分割", run.out,
                                   run.parts, at);
  row.input = "plain.txt\n0.002\ny\n\n";
  return row;
}

TEST(FaultTableTest, LinksToTheInputUnderThePartsNames) {
  check_table({
      {"chapter split, a symbolic link",
       [](const TempDir& dir) { return link_to_input_chapters_row(dir, Link::kSymbolic, 0); }},
      {"chapter split, a hard link",
       [](const TempDir& dir) { return link_to_input_chapters_row(dir, Link::kHard, 0); }},
      {"size-only split, a symbolic link",
       [](const TempDir& dir) { return link_to_input_size_only_row(dir, Link::kSymbolic, 0); }},
      {"size-only split, a hard link",
       [](const TempDir& dir) { return link_to_input_size_only_row(dir, Link::kHard, 0); }},
      // Found before the first part is written, not when the second one's turn comes.
      {"chapter split, a symbolic link under the second part's name",
       [](const TempDir& dir) { return link_to_input_chapters_row(dir, Link::kSymbolic, 1); }},
      {"size-only split, a hard link under the second part's name",
       [](const TempDir& dir) { return link_to_input_size_only_row(dir, Link::kHard, 1); }},
  });
}

// ---- The input changed while the dialogue waits ----

// An editor saves the input anew (writes a new file beside it and renames that onto the input's
// path) between the size answer and the yes, and a link to the input's path is under the second
// part's name: it now leads to the new file, which is the input as much as the file read, so it is
// refused before anything is written and keeps the editor's bytes.
Row input_saved_over_row(const TempDir& dir) {
  NovelOptions options;
  options.seed = 24;
  const std::u32string text = make_paragraphs(3000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.002, "0.002", "plain");
  EXPECT_GT(run.parts.size(), 1u);
  const std::string folder = "plain_按大小分割";
  const std::string second = folder + "/" + run.parts[1].first;
  plant_link(dir, Link::kSymbolic, "plain.txt", second);
  options.seed = 25;
  const std::string edited = encode_as(make_paragraphs(2000, options), kGbk);
  Row row;
  row.input = "plain.txt\n0.002\n";
  row.intervene =
      Intervention{std::string(kSizeConfirmPrompt),
                   [&dir, edited] {
                     dir.write("plain.txt.new", edited);
                     std::filesystem::rename(dir.file("plain.txt.new"), dir.file("plain.txt"));
                   },
                   "y\n\n"};
  row.out =
      refused_at_part(run.out, 1, "cannot open for writing '" + second + "': it is the input file");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"plain.txt", folder};
  row.folder = folder;
  row.files = {{run.parts[1].first, edited}};
  row.unchanged = {{"plain.txt", edited}};
  return row;
}

// The input is deleted between the size answer and the yes, the output folder already there. The
// file read stays open until the run ends, so the file system cannot give its identity to a new
// part, which would then pass for the input: every part is written.
Row input_deleted_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 500, 26);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  std::filesystem::create_directory(dir.file("book_分割"));
  Row row;
  row.input = "book.txt\n0.001\n";
  row.intervene = Intervention{std::string(kConfirmPrompt),
                               [&dir] { std::filesystem::remove(dir.file("book.txt")); }, "y\n\n"};
  row.out = run.out;
  row.top = {"book_分割"};
  row.folder = "book_分割";
  row.files = complete(run.parts);
  return row;
}

TEST(FaultTableTest, InputChangedWhileTheDialogueWaits) {
  check_table({
      {"saved over, a link to its path under a part's name", input_saved_over_row},
      {"deleted", input_deleted_row},
  });
}

// ---- Links between the parts' names ----

// The third part's name is a symbolic link to the first part's name, left by a run over a folder
// of links: it leads to nothing until the first part is written, then to that part's file. The
// first two parts are written, the third is refused when its turn comes, and the first keeps its
// own text.
Row link_to_an_earlier_part_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 500, 21);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  const std::string folder = "book_分割";
  std::filesystem::create_directory(dir.file(folder));
  std::filesystem::create_symlink(run.parts[0].first, dir.file(folder + "/" + run.parts[2].first));
  Row row;
  row.input = "book.txt\n0.001\ny\n\n";
  row.out = refused_at_part(run.out, 3,
                            "cannot open for writing '" + folder + "/" + run.parts[2].first +
                                "': it is the same file as the earlier part '" + folder + "/" +
                                run.parts[0].first + "'");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"book.txt", folder};
  row.folder = folder;
  row.files = complete({run.parts[0], run.parts[1]});
  row.files.push_back({run.parts[2].first, run.parts[0].second});  // read through the link
  row.unchanged = {{"book.txt", bytes}};
  return row;
}

// An earlier run's first part, with a hard link to it under the third part's name: both names
// lead to one file, so the third part is refused before anything is written, and the file keeps
// its bytes.
Row hard_link_between_parts_row(const TempDir& dir) {
  NovelOptions options;
  options.seed = 22;
  const std::u32string text = make_paragraphs(3000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.002, "0.002", "plain");
  EXPECT_GE(run.parts.size(), 3u);
  const std::string folder = "plain_按大小分割";
  const std::string first = folder + "/" + run.parts[0].first;
  const std::string third = folder + "/" + run.parts[2].first;
  dir.write(first, "an older first part");
  std::filesystem::create_hard_link(dir.file(first), dir.file(third));
  Row row;
  row.input = "plain.txt\n0.002\ny\n\n";
  row.out = refused_at_part(run.out, 1,
                            "cannot open for writing '" + third +
                                "': it is the same file as the earlier part '" + first + "'");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"plain.txt", folder};
  row.folder = folder;
  row.files = {{run.parts[0].first, "an older first part"},
               {run.parts[2].first, "an older first part"}};
  return row;
}

TEST(FaultTableTest, LinksBetweenThePartsNames) {
  check_table({
      {"chapter split, a symbolic link to a part not yet written", link_to_an_earlier_part_row},
      {"size-only split, a hard link to an older part", hard_link_between_parts_row},
  });
}

// ---- Named pipes under the parts' names ----

// Left by anything in the output folder. Opening a pipe for writing waits for a reader unless it
// is told not to: the run would hang for good. It is refused when its turn comes, in the words
// loading uses, and the parts before it stay; a run that waits is stopped long before the suite's
// own limit and fails.
constexpr std::chrono::seconds kPipeTimeLimit{15};

Row pipe_under_chapter_part_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 500, 23);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  const std::string folder = "book_分割";
  const std::string second = folder + "/" + run.parts[1].first;
  std::filesystem::create_directory(dir.file(folder));
  EXPECT_EQ(mkfifo(dir.file(second).c_str(), 0600), 0) << std::strerror(errno);
  Row row;
  row.input = "book.txt\n0.001\ny\n\n";
  row.out = refused_at_part(
      run.out, 2, "cannot open for writing '" + second + "': not a regular file but a named pipe");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"book.txt", folder};
  row.folder = folder;
  row.files = complete({run.parts[0]});
  row.files.push_back({.name = run.parts[1].first, .pipe = true});
  row.time_limit = kPipeTimeLimit;
  return row;
}

Row pipe_under_size_only_part_row(const TempDir& dir) {
  NovelOptions options;
  options.seed = 29;
  const std::u32string text = make_paragraphs(3000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 5, "5.0", "plain");
  const std::string folder = "plain_按大小分割";
  const std::string first = folder + "/" + run.parts[0].first;
  std::filesystem::create_directory(dir.file(folder));
  EXPECT_EQ(mkfifo(dir.file(first).c_str(), 0600), 0) << std::strerror(errno);
  Row row;
  row.input = "plain.txt\n5\ny\n\n";
  row.out = refused_at_part(
      run.out, 1, "cannot open for writing '" + first + "': not a regular file but a named pipe");
  row.err_has = {std::string(kTrace), "FileError"};
  row.top = {"plain.txt", folder};
  row.folder = folder;
  row.files = {{.name = run.parts[0].first, .pipe = true}};
  row.time_limit = kPipeTimeLimit;
  return row;
}

TEST(FaultTableTest, NamedPipesUnderThePartsNames) {
  check_table({
      {"chapter split, the second part", pipe_under_chapter_part_row},
      {"size-only split, the only part", pipe_under_size_only_part_row},
  });
}

// ---- A limit on the size of the files written (ulimit -f) ----

// The write that reaches the limit fails with "File too large" and is reported like any other
// write error, instead of the signal SIGXFSZ ending the run with no report; the parts before it
// stay, and the part being written holds what fitted.
constexpr uint64_t kFileSizeLimit = 64 * 1024;

Row file_size_limit_chapters_row(const TempDir& dir) {
  const Novel novel =
      novel_with_chapters({{U"第一章", 2000}, {U"第二章", 2000}, {U"第三章", 60000}}, 27);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(3), 0.001, "0.001", "book");
  EXPECT_LT(run.parts[1].second.size(), kFileSizeLimit);
  EXPECT_GT(run.parts[2].second.size(), kFileSizeLimit);
  Row row = write_failed_row("book.txt\n0.001\ny\n\n", run.out, run.parts, 3, EFBIG, "book.txt",
                             "book_分割");
  row.file_size_limit = kFileSizeLimit;
  return row;
}

// Every part is over the limit: the first one is reported.
Row file_size_limit_size_only_row(const TempDir& dir) {
  NovelOptions options;
  options.seed = 28;
  const std::u32string text = make_paragraphs(100000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.1, "0.1", "plain");
  EXPECT_GT(run.parts[0].second.size(), kFileSizeLimit);
  Row row = write_failed_row("plain.txt\n0.1\ny\n\n", run.out, run.parts, 1, EFBIG, "plain.txt",
                             "plain_按大小分割");
  row.file_size_limit = kFileSizeLimit;
  return row;
}

TEST(FaultTableTest, FileSizeLimit) {
  check_table({
      {"chapter split, the third part over it", file_size_limit_chapters_row},
      {"size-only split, every part over it", file_size_limit_size_only_row},
  });
}

// ---- A disk that fills up while the parts are written ----

// A small RAM file system mounted over a folder for the life of the object.
class SmallDisk {
 public:
  SmallDisk(const std::string& where, size_t bytes) : where_(where) {
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("karvelin-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
        0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string error_;
};

// The disk holds 1 MB: the input of about 600 KB and two parts of about 150 KB fit, the third part
// does not.
constexpr size_t kDiskBytes = kMegabyte;

void expect_third_part_overflows(const std::string& input, const PartFiles& parts) {
  ASSERT_GE(parts.size(), 3u);
  const size_t two = input.size() + parts[0].second.size() + parts[1].second.size();
  // Room to spare for the folder and for rounding to whole pages.
  EXPECT_LT(two + 64 * 1024, kDiskBytes);
  // A file system holds no more bytes than its size.
  EXPECT_GT(two + parts[2].second.size(), kDiskBytes);
}

Row disk_full_chapters_row(const TempDir& dir) {
  const Novel novel = novel_with_headings({U"第一章", U"第二章", U"第三章", U"第四章"}, 75000, 15);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(4), 0.1, "0.1", "book");
  expect_third_part_overflows(bytes, run.parts);
  return write_failed_row("book.txt\n0.1\ny\n\n", run.out, run.parts, 3, ENOSPC, "book.txt",
                          "book_分割");
}

Row disk_full_size_only_row(const TempDir& dir) {
  NovelOptions options;
  options.seed = 16;
  const std::u32string text = make_paragraphs(300000, options);
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.15, "0.15", "plain");
  EXPECT_EQ(run.parts.size(), 4u);
  expect_third_part_overflows(bytes, run.parts);
  return write_failed_row("plain.txt\n0.15\ny\n\n", run.out, run.parts, 3, ENOSPC, "plain.txt",
                          "plain_按大小分割");
}

TEST(FaultTableTest, DiskFillsUpWhileWriting) {
  const Case cases[] = {
      {"chapter parts", disk_full_chapters_row},
      {"size-only parts", disk_full_size_only_row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The output folder is always next to the input, so the input goes on the small disk too.
    SmallDisk disk(dir.path(), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error();
    check(dir, c.make(dir));
  }
}

// ---- Odd answers ----

// A text without headings, about 6 KB in GBK.
std::u32string plain_text() {
  NovelOptions options;
  options.seed = 3;
  return make_paragraphs(3000, options);
}

// Megabyte-long paths: one too long for any file system, one of bytes that are not UTF-8, one
// that is the file's name after a megabyte of blanks.
Row long_path_answers_row(const TempDir& dir) {
  const std::u32string text = plain_text();
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  Row row;
  row.input = std::string(kMegabyte, 'x') + ".txt\n" + std::string(kMegabyte, '\xff') + "\n" +
              std::string(kMegabyte, ' ') + "\"plain.txt\"" + std::string(kMegabyte, ' ') +
              "\n5\nn\n";
  row.out.banner();
  row.out.ask(kPathPrompt).print(kPathRejected).ask(kPathPrompt).print(kPathRejected);
  row.out.through_size_prompt(bytes, text.size(), 0);
  add_size_only_header(row.out, size_split(text, kGbk, 5), "5.0");
  row.out.print(kCancelled);
  row.top = {"plain.txt"};
  return row;
}

// Megabyte-long sizes: garbage, bytes that are not UTF-8, a number too small to be other than 0,
// and a number of a million digits that is exactly 1.
Row long_size_answers_row(const TempDir& dir) {
  const std::u32string text = plain_text();
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  const std::string zeros(kMegabyte, '0');
  Row row;
  row.input = "plain.txt\n" + std::string(kMegabyte, 'x') + "\n" + std::string(kMegabyte, '\xff') +
              "\n0." + zeros + "1\n1" + zeros + "e-" + std::to_string(zeros.size()) + "\nn\n";
  row.out = until_size_prompt(bytes, text.size(), 0);
  row.out.print(kNotANumber).ask(kSizePrompt).print(kNotANumber).ask(kSizePrompt);
  row.out.print(kNotPositive).ask(kSizePrompt);
  add_size_only_header(row.out, size_split(text, kGbk, 1), "1.0");
  row.out.print(kCancelled);
  row.top = {"plain.txt"};
  return row;
}

// A five and a million zeros is beyond the largest double: an infinite target, one part; a
// megabyte of 'y' is no yes.
Row huge_size_and_long_refusal_row(const TempDir& dir) {
  const std::u32string text = plain_text();
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  Row row;
  row.input =
      "plain.txt\n5" + std::string(kMegabyte, '0') + "\n" + std::string(kMegabyte, 'y') + "\n";
  row.out = until_size_prompt(bytes, text.size(), 0);
  const SizeSplit split = size_split(text, kGbk, std::numeric_limits<double>::infinity());
  EXPECT_EQ(split.num_files, 1u);
  add_size_only_header(row.out, split, "inf");
  row.out.print(kCancelled);
  row.top = {"plain.txt"};
  return row;
}

// A yes between a megabyte of blanks and a third of one of tabs starts the split; a megabyte at the
// exit prompt is just Enter.
Row long_yes_row(const TempDir& dir) {
  const Novel novel = novel_of(3, 400, 17);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, {{0, 1, 2}}, 5, "5.0", "book");
  Row row;
  row.input = "book.txt\n5\n" + std::string(kMegabyte, ' ') + "是" +
              std::string(kMegabyte / 3, '\t') + "\n" + std::string(kMegabyte, '\xff') + "\n";
  row.out = run.out;
  row.top = {"book.txt", "book_分割"};
  row.folder = "book_分割";
  row.files = complete(run.parts);
  return row;
}

TEST(FaultTableTest, AnswersOfAMegabyte) {
  check_table({
      {"paths", long_path_answers_row},
      {"sizes", long_size_answers_row},
      {"an infinite size and a long refusal", huge_size_and_long_refusal_row},
      {"a yes among blanks", long_yes_row},
  });
}

// ---- Ctrl+C ----

Row interrupt_at_path_row(const TempDir& dir) {
  dir.write("plain.txt", encode_as(plain_text(), kGbk));
  Row row;
  row.interrupt_when = std::string(kPathPrompt);
  row.out.banner().ask(kPathPrompt);
  row.status = 1;
  row.err_has = {std::string(kInterrupted)};
  row.top = {"plain.txt"};
  return row;
}

Row interrupt_at_size_only_confirmation_row(const TempDir& dir) {
  const std::u32string text = plain_text();
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  Row row;
  row.input = "plain.txt\n5\n";
  row.interrupt_when = "是否开始按大小分割？(y/n): ";
  row.out = until_size_prompt(bytes, text.size(), 0);
  add_size_only_header(row.out, size_split(text, kGbk, 5), "5.0");
  row.status = 1;
  row.err_has = {std::string(kInterrupted)};
  row.top = {"plain.txt"};
  return row;
}

// After a split: the parts stay.
Row interrupt_at_exit_prompt_row(const TempDir& dir) {
  const Novel novel = novel_of(4, 600, 18);
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run = chapter_run(novel, bytes, kGbk, one_chapter_a_part(4), 0.001, "0.001", "book");
  Row row;
  row.input = "book.txt\n0.001\ny\n";
  row.interrupt_when = "按回车键退出...";
  row.out = run.out;
  row.status = 1;
  row.err_has = {std::string(kInterrupted)};
  row.top = {"book.txt", "book_分割"};
  row.folder = "book_分割";
  row.files = complete(run.parts);
  return row;
}

TEST(FaultTableTest, CtrlCAtThePrompts) {
  check_table({
      {"path prompt", interrupt_at_path_row},
      {"size-only confirmation prompt", interrupt_at_size_only_confirmation_row},
      {"exit prompt after writing", interrupt_at_exit_prompt_row},
  });
}

// Texts big enough that the program is still at work when Ctrl+C arrives: sixty parts of
// about 0.1 MB.
constexpr size_t kBigChapters = 60;
constexpr size_t kBigChapterChars = 60000;  // about 120 KB in GBK: each chapter a part of its own

Row interrupted(Row row) {
  row.out_may_stop_early = true;
  row.status = 1;
  row.err_has = {std::string(kInterrupted)};
  return row;
}

Row interrupt_while_loading_row(const TempDir& dir, const Novel& novel) {
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  Row row;
  row.input = "book.txt\n";
  row.interrupt_when = "\n正在加载文件...\n";
  row.out = until_size_prompt(bytes, novel.text.size(), novel.titles.size());
  row.top = {"book.txt"};
  return interrupted(row);
}

Row interrupt_while_writing_chapters_row(const TempDir& dir, const Novel& novel) {
  const std::string bytes = write(dir, "book.txt", encode_as(novel.text, kGbk));
  ChapterRun run =
      chapter_run(novel, bytes, kGbk, one_chapter_a_part(novel.titles.size()), 0.1, "0.1", "book");
  Row row;
  row.input = "book.txt\n0.1\ny\n";
  row.interrupt_when = std::string(kPartLine);
  row.out = run.out;
  row.top = {"book.txt", "book_分割"};
  row.folder = "book_分割";
  row.files = complete(run.parts);
  row.parts_as_listed = true;
  return interrupted(row);
}

Row interrupt_while_writing_by_size_row(const TempDir& dir, std::u32string_view text) {
  const std::string bytes = write(dir, "plain.txt", encode_as(text, kGbk));
  SizeOnlyRun run = size_only_run(text, bytes, kGbk, 0.1, "0.1", "plain");
  Row row;
  row.input = "plain.txt\n0.1\ny\n";
  row.interrupt_when = std::string(kPartLine);
  row.out = run.out;
  row.top = {"plain.txt", "plain_按大小分割"};
  row.folder = "plain_按大小分割";
  row.files = complete(run.parts);
  row.parts_as_listed = true;
  return interrupted(row);
}

TEST(FaultTableTest, CtrlCWhileAtWork) {
  const Novel novel = novel_of(kBigChapters, kBigChapterChars, 19);
  // The novel without its headings: nothing but paragraphs.
  std::u32string plain;
  for (size_t i = 0; i < novel.titles.size(); ++i) {
    plain += novel.from_heading(i).substr(novel.titles[i].size() + 1);
  }
  check_table({
      {"while loading",
       [&](const TempDir& dir) { return interrupt_while_loading_row(dir, novel); }},
      {"while writing chapter parts",
       [&](const TempDir& dir) { return interrupt_while_writing_chapters_row(dir, novel); }},
      {"while writing size-only parts",
       [&](const TempDir& dir) { return interrupt_while_writing_by_size_row(dir, plain); }},
  });
}

}  // namespace
}  // namespace karvelin
