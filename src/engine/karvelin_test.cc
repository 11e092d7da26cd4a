/*
 * Tests for the splitting engine. Each test builds its engine over string streams and a
 * ScriptedDetector that returns a set guess, so printed lines can be compared exactly and the
 * encoding choice can be steered. Most tests fill the engine's public fields directly, giving
 * chapter lists of ASCII text whose encoded sizes equal their lengths. Files are made only where
 * loading or writing parts is under test. Printed lines are collected and cleared through
 * Engine::lines() between steps.
 */
#include "engine/karvelin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/numfmt.h"
#include "platform/utext.h"
#include "support/engine.h"
#include "support/novel.h"
#include "support/program.h"

namespace karvelin {
namespace {

// The members are declared in this order so that in and out already exist when k's console is made
// from them.
struct Engine {
  std::istringstream in;
  std::ostringstream out;
  Karvelin k;

  // PathStyle::kPosix makes joined paths use '/', which the expected paths in the split tests rely
  // on.
  explicit Engine(Detection detection = {"utf-8", 0.99})
      : k(EngineEnv{std::make_shared<Console>(in, out),
                    std::make_shared<ScriptedDetector>(std::move(detection)), PathStyle::kPosix}) {}

  // The lines printed since the last call.
  std::vector<std::string> lines() {
    // Clearing the stream afterwards means each call returns only what was printed since the
    // previous call.
    std::vector<std::string> result = karvelin::lines(out.str());
    out.str("");
    return result;
  }
};

using Lines = std::vector<std::string>;

// The default constructor uses the real console and detector; none of that is touched before a
// load.
TEST(KarvelinTest, NewObjectIsEmpty) {
  Karvelin a;
  EXPECT_FALSE(a.encoding.has_value());
  EXPECT_TRUE(a.chapters.empty());
  EXPECT_TRUE(a.content().empty());
  EXPECT_TRUE(a.file_path.empty());
}

// The detector's name is tried first, then the fixed list, with duplicates dropped
// case-insensitively. The first name whose test decode gives non-empty text is chosen. A name the
// codec table lacks (EUC-TW) or a decode failure just moves on. The CR LF case shows newline
// translation: 36 bytes give 3 × 10 + 3 = 33 characters.
TEST(KarvelinTest, EncodingChoiceFollowsTheCandidateList) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    Detection detection;
    Lines lines;
    std::string chosen;
    size_t count;
  } cases[] = {
      {"detector's spelling kept",
       encode_as(U"第一章 天下", "gbk"),
       {"GB2312", 0.99},
       {"检测到文件编码: GB2312 (置信度: 0.99)", "使用编码: GB2312", "文件加载完成，总字符数: 6"},
       "GB2312",
       6},
      {"unknown name skipped",
       "abc",
       {"EUC-TW", 0.5},
       {"检测到文件编码: EUC-TW (置信度: 0.50)", "使用编码: utf-8", "文件加载完成，总字符数: 3"},
       "utf-8",
       3},
      {"nothing detected",
       "abc",
       {std::nullopt, 0.0},
       {"检测到文件编码: None (置信度: 0.00)", "使用编码: utf-8", "文件加载完成，总字符数: 3"},
       "utf-8",
       3},
      {"mark alone: the marked codec gives nothing, plain utf-8 gives U+FEFF",
       "\xef\xbb\xbf",
       {"UTF-8-SIG", 1.0},
       {"检测到文件编码: UTF-8-SIG (置信度: 1.00)", "使用编码: utf-8", "文件加载完成，总字符数: 1"},
       "utf-8",
       1},
      {"three CR LF lines of ten",
       "0123456789\r\n0123456789\r\n0123456789\r\n",
       {"ascii", 1.0},
       {"检测到文件编码: ascii (置信度: 1.00)", "使用编码: ascii", "文件加载完成，总字符数: 33"},
       "ascii",
       33},
      {"GBK bytes that are not UTF-8 fall through to gbk",
       encode_as(U"第一章", "gbk"),
       {"utf-8", 0.87},
       {"检测到文件编码: utf-8 (置信度: 0.87)", "使用编码: gbk", "文件加载完成，总字符数: 3"},
       "gbk",
       3},
      {"marked UTF-8: the mark is not counted",
       encode_as(U"第一章", "utf-8-sig"),
       {"UTF-8-SIG", 1.0},
       {"检测到文件编码: UTF-8-SIG (置信度: 1.00)", "使用编码: UTF-8-SIG",
        "文件加载完成，总字符数: 3"},
       "UTF-8-SIG",
       3},
      {"a byte windows-1252 leaves undefined fails that guess",
       encode_as(U"Un café déjà prêt.", "windows-1252") + "\x81",
       {"windows-1252", 0.73},
       {"检测到文件编码: windows-1252 (置信度: 0.73)", "使用编码: latin1",
        "文件加载完成，总字符数: 19"},
       "latin1",
       19},
      {"UTF-16 without a mark taken for windows-1250: its 0x81 (of 自) sends the choice on, and "
       "0xB7 0x00 (of ·) fails the Chinese codecs",
       encode_as(U"第一章 自由·天下\n", "utf-16le"),
       {"windows-1250", 0.31},
       {"检测到文件编码: windows-1250 (置信度: 0.31)", "使用编码: utf-16",
        "文件加载完成，总字符数: 10"},
       "utf-16",
       10},
      {"undecodable by every multi-byte candidate: latin1",
       "\xff\xfe\xff",
       {std::nullopt, 0.0},
       {"检测到文件编码: None (置信度: 0.00)", "使用编码: latin1", "文件加载完成，总字符数: 3"},
       "latin1",
       3},
  };
  // Each case rewrites the same file and uses a fresh engine, so no cached codec or text carries
  // over.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("in.txt", c.bytes);
    std::string path = dir.file("in.txt");
    Engine e(c.detection);
    e.k.load_file(path);
    EXPECT_EQ(e.lines(), c.lines);
    EXPECT_EQ(e.k.encoding, c.chosen);
    EXPECT_EQ(e.k.content().size(), c.count);
    EXPECT_EQ(e.k.file_path, path);
  }
}

// Each failure stops load_file at a different step, and the checks show which fields had already
// changed.
TEST(KarvelinTest, LoadingFailures) {
  TempDir dir;
  {
    SCOPED_TRACE("empty file");
    // An empty file decodes to empty text under every candidate, so none is accepted. The
    // exception comes out of detect_encoding before `encoding` is assigned.
    Engine e({std::nullopt, 0.0});
    try {
      dir.write("empty.txt", "");
      e.k.load_file(dir.file("empty.txt"));
      FAIL();
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "无法确定文件编码格式，请检查文件是否为有效的文本文件");
    }
    EXPECT_EQ(e.lines(), Lines{"检测到文件编码: None (置信度: 0.00)"});
    EXPECT_FALSE(e.k.encoding.has_value());
  }
  {
    SCOPED_TRACE("a folder");
    std::filesystem::create_directory(dir.path() + "/x.txt");
    Engine e;
    // The folder fails when it is opened, before any line is printed. file_path was already
    // stored, because load_file assigns it first.
    EXPECT_THROW(e.k.load_file(dir.path() + "/x.txt"), FileError);
    EXPECT_TRUE(e.lines().empty());
    EXPECT_EQ(e.k.file_path, dir.path() + "/x.txt");
    EXPECT_FALSE(e.k.encoding.has_value());
  }
  {
    SCOPED_TRACE("a late byte the chosen codec cannot decode");
    // The test decode stops after one 16 KiB block, which gives more than 10000 characters, so the
    // bad byte at offset 60000 is met only by the full read.
    std::string bytes(60000, 'a');
    bytes += "\xe9";
    Engine e({"ascii", 1.0});
    dir.write("before.txt", "before");
    e.k.load_file(dir.file("before.txt"));
    e.lines();
    dir.write("late.txt", bytes);
    EXPECT_THROW(e.k.load_file(dir.file("late.txt")), DecodeError);
    EXPECT_EQ(e.lines(), (Lines{"检测到文件编码: ascii (置信度: 1.00)", "使用编码: ascii"}));
    EXPECT_EQ(e.k.encoding, "ascii");
    // The new encoding is kept, but the failed read leaves the previous text in place.
    EXPECT_EQ(e.k.content(), U"before");
  }
}

// A chapter as a test lays it out: any title, any range.
struct Laid {
  std::u32string title;
  size_t start_pos = 0;
  size_t end_pos = 0;
};

// A chapter list over `text` whose titles need not stand in it: they are kept after its end,
// outside every chapter's range, so that sizes and titles can be chosen freely.
ChapterList list_of(std::u32string text, const std::vector<Laid>& chapters) {
  std::vector<Chapter> records;
  std::u32string titles;
  for (const Laid& c : chapters) {
    // Each title is given the offset it will have once appended after the text and after the
    // titles before it. For example, with a 100-character text, the second three-character title
    // sits at 103.
    records.push_back({ChapterTitle::heading(text.size() + titles.size(), c.title.size()),
                       c.start_pos, c.end_pos});
    titles += c.title;
  }
  // Chapter ranges reach only into `text`, so the appended titles add nothing to any chapter's
  // size.
  return ChapterList(text + titles, std::move(records));
}

// An engine holding `sizes` chapters of ASCII text, so that sizes in bytes are sizes in characters.
void fill(Karvelin& k, const std::vector<size_t>& sizes, const std::string& encoding = "utf-8") {
  k.encoding = encoding;
  std::u32string text;
  std::vector<Laid> chapters;
  // Chapter i is sizes[i] 'a's laid end to end. Sizes {10, 20} give ranges [0,10) and [10,30),
  // titled 第1章 and 第2章.
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t start = text.size();
    text.append(sizes[i], U'a');
    chapters.push_back(
        {U"第" + from_utf8(std::to_string(i + 1)).value() + U"章", start, text.size()});
  }
  k.chapters = list_of(std::move(text), chapters);
}

TEST(KarvelinTest, ChapterList) {
  {
    SCOPED_TRACE("one row, its width and the totals");
    Engine e;
    // 15360 characters are 15.0 KB and 0.0146 MB, which prints as 0.01. The four-character title
    // is padded to 50 characters by 46 spaces.
    e.k.display_chapters(list_of(std::u32string(15360, U'a'), {{U"第三章节", 0, 15360}}));
    Lines expected = {"",
                      "=== 章节列表 ===",
                      "共找到 1 个章节:",
                      std::string(60, '-'),
                      "  1. 第三章节" + std::string(46, ' ') + " (15.0KB)",
                      std::string(60, '-'),
                      "总大小: 0.01MB",
                      "平均章节大小: 15.0KB"};
    EXPECT_EQ(e.lines(), expected);
  }
  struct Case {
    size_t chapters;
    size_t rows;
    std::string remaining;
  } cases[] = {{20, 20, ""}, {21, 20, "... 还有 1 个章节"}, {250, 20, "... 还有 230 个章节"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapters);
    Engine e;
    fill(e.k, std::vector<size_t>(c.chapters, 1024));
    e.k.display_chapters(e.k.chapters);
    Lines lines = e.lines();
    // The count is 4 header lines, the rows, an optional "more" line, and 3 footer lines; 250
    // chapters give 4 + 20 + 1 + 3 = 28.
    ASSERT_EQ(lines.size(), 4 + c.rows + (c.remaining.empty() ? 0 : 1) + 3);
    EXPECT_EQ(lines[4], "  1. 第1章" + std::string(47, ' ') + " (1.0KB)");
    // lines[3 + rows] is the twentieth row, so at most 20 rows are listed, even for 250 chapters.
    EXPECT_EQ(lines[3 + c.rows].substr(0, 5), " 20. ");
    if (!c.remaining.empty()) {
      EXPECT_EQ(lines[4 + c.rows], c.remaining);
    }
    // The totals cover the chapters without a row too.
    EXPECT_EQ(lines.back(), "平均章节大小: 1.0KB");
    // 250 chapters of 1024 characters are 250 / 1024 = 0.244 MB, printed 0.24.
    EXPECT_EQ(lines[lines.size() - 2], "总大小: " + fixed(c.chapters * 1024.0 / 1048576, 2) + "MB");
  }
}

TEST(KarvelinTest, ChapterListRounding) {
  struct Case {
    std::vector<size_t> sizes;
    std::string row_size, total, average;
  } cases[] = {
      {{51}, "0.0", "0.00", "0.0"},
      {{52}, "0.1", "0.00", "0.1"},
      {{256}, "0.2", "0.00", "0.2"},  // 0.25 ties to even
      {{768}, "0.8", "0.00", "0.8"},  // 0.75 ties to even
      {{1536}, "1.5", "0.00", "1.5"},
      {{5243}, "5.1", "0.01", "5.1"},
      {{131072}, "128.0", "0.12", "128.0"},  // 0.125 MB
      {{393216}, "384.0", "0.38", "384.0"},  // 0.375 MB
      {{1048576}, "1024.0", "1.00", "1024.0"},
      {{400, 300, 300}, "0.4", "0.00", "0.3"},
      {{256, 256}, "0.2", "0.00", "0.2"},
  };
  // Sizes are divided by 1024 for rows and averages and by 1048576 for the total. 51 / 1024 =
  // 0.0498 gives 0.0 and 52 / 1024 = 0.0508 gives 0.1. 5243 / 1048576 is just above 0.005, so it
  // gives 0.01. {400, 300, 300} averages 333.3 / 1024 = 0.33, printed 0.3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row_size + " " + c.total);
    Engine e;
    fill(e.k, c.sizes);
    e.k.display_chapters(e.k.chapters);
    Lines lines = e.lines();
    EXPECT_TRUE(lines[4].ends_with(" (" + c.row_size + "KB)")) << lines[4];
    EXPECT_EQ(lines[lines.size() - 2], "总大小: " + c.total + "MB");
    EXPECT_EQ(lines.back(), "平均章节大小: " + c.average + "KB");
  }
  Engine e;
  // An empty list prints no rows and an average of 0 instead of dividing by zero.
  e.k.display_chapters({});
  Lines expected = {"",
                    "=== 章节列表 ===",
                    "共找到 0 个章节:",
                    std::string(60, '-'),
                    std::string(60, '-'),
                    "总大小: 0.00MB",
                    "平均章节大小: 0.0KB"};
  EXPECT_EQ(e.lines(), expected);
}

// Groups hold consecutive, distinct indices, so only the last index of a group equals back() and
// ends without a comma.
std::string plan_text(const SplitPlan& plan) {
  std::string text;
  for (const auto& group : plan) {
    text += "[";
    for (size_t i : group) text += std::to_string(i) + (i == group.back() ? "" : ",");
    text += "]";
  }
  return text;
}

TEST(KarvelinTest, SplitPlanning) {
  const std::string w = "MB，超过目标大小 ";
  // Targets are in MB and compared against target × 1048576 bytes; a sum equal to the target fits.
  // Marked codecs add their mark to each chapter. With utf-8-sig, 524285 + 3 = 524288, so two
  // chapters make exactly 1 MB. With utf-16, 2 + 2 × 262143 = 524288 each, while 262144 gives
  // 524290 and overflows the pair. For 0.1 MB, 104857 fits alone, but 104858 exceeds 104857.6 and
  // is warned about as 0.10.
  struct Case {
    const char* what;
    std::vector<size_t> sizes;
    double target;
    std::string plan;
    Lines warnings;
    std::string encoding = "utf-8";
  } cases[] = {
      {"no chapters", {}, 1, "", {}},
      {"all within", {10, 20, 30}, 1, "[0,1,2]", {}},
      {"infinite target", {5000000, 5000000}, INFINITY, "[0,1]", {}},
      {"a sum equal to the target fits",
       {524288, 524288, 524288, 524288, 1},
       1,
       "[0,1][2,3][4]",
       {}},
      {"exactly the target is not oversize", {10, 1048576, 1}, 1, "[0][1][2]", {}},
      {"one byte over is oversize",
       {1048577},
       1,
       "[0]",
       {"警告: 第1章 '第1章...' 大小为 1.00" + w + "1.0MB"}},
      {"0.1 MB is 104857.6 bytes",
       {104857, 104858},
       0.1,
       "[0][1]",
       {"警告: 第2章 '第2章...' 大小为 0.10" + w + "0.1MB"}},
      {"filled from the front", {500000, 500000, 500000, 500000, 500000}, 1, "[0,1][2,3][4]", {}},
      {"oversize between small ones",
       {100, 100, 2000000, 100, 100},
       1,
       "[0,1][2][3,4]",
       {"警告: 第3章 '第3章...' 大小为 1.91" + w + "1.0MB"}},
      {"two oversize in a row",
       {2000000, 3000000},
       1,
       "[0][1]",
       {"警告: 第1章 '第1章...' 大小为 1.91" + w + "1.0MB",
        "警告: 第2章 '第2章...' 大小为 2.86" + w + "1.0MB"}},
      {"small target shown as typed",
       {2000},
       0.001,
       "[0]",
       {"警告: 第1章 '第1章...' 大小为 0.00" + w + "0.001MB"}},
      {"a mark per chapter with utf-8-sig", {524285, 524285}, 1, "[0,1]", {}, "utf-8-sig"},
      {"a mark per chapter with utf-8-sig, one over",
       {524286, 524286},
       1,
       "[0][1]",
       {},
       "utf-8-sig"},
      {"utf-16 counts 2 + 2n", {262143, 262143}, 1, "[0,1]", {}, "utf-16"},
      {"utf-16 counts 2 + 2n, one over", {262144, 262143}, 1, "[0][1]", {}, "utf-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    fill(e.k, c.sizes, c.encoding);
    // The warnings are printed during planning, which is why they are compared with the lines of
    // this call.
    EXPECT_EQ(plan_text(e.k.calculate_split_info(c.target)), c.plan);
    EXPECT_EQ(e.lines(), c.warnings);
    // A second call gives the same plan and the same warnings again.
    EXPECT_EQ(plan_text(e.k.calculate_split_info(c.target)), c.plan);
    EXPECT_EQ(e.lines(), c.warnings);
  }
}

TEST(KarvelinTest, OversizeWarningCutsLongTitles) {
  Engine e;
  e.k.encoding = "utf-8";
  e.k.chapters =
      list_of(std::u32string(1000, U'字'), {{U"第一章", 0, 100},
                                            {U"第二章", 100, 200},
                                            {U"第三章" + std::u32string(40, U'长'), 200, 1000}});
  // 字 takes 3 bytes in UTF-8, so the first two chapters take 300 bytes each and group together
  // within 1048.576 bytes. The warning title is cut to 30 characters: 第三章 and 27 × 长.
  e.k.calculate_split_info(0.001);  // 1048.576 bytes; the third chapter has 2400
  EXPECT_EQ(e.lines(), Lines{"警告: 第3章 '第三章" + to_utf8(std::u32string(27, U'长')) +
                             "...' 大小为 0.00MB，超过目标大小 0.001MB"});
}

TEST(KarvelinTest, Preview) {
  Engine e;
  e.k.encoding = "utf-8";
  // Title lengths around the 30-character field; sizes chosen for the rounding cases.
  std::u32string t30(30, U'三'), t31 = U"四" + std::u32string(30, U'五');
  e.k.chapters = list_of(
      std::u32string(5242 + 5243 + 131072 + 393216, U'a'),
      {{U"第一章", 0, 5242}, {t30, 5242, 10485}, {t31, 10485, 141557}, {U"尾", 141557, 534773}});
  // About 10.5 bytes as a target makes every chapter oversize. Planning runs before the header is
  // printed, so all four warnings come first. Chapter sizes 5242, 5243, 131072 and 393216 bytes
  // print as 0.00, 0.01, 0.12 (0.125 exactly) and 0.38 (0.375 exactly) MB.
  e.k.preview_split(0.00001);
  Lines expected = {
      "警告: 第1章 '第一章...' 大小为 0.00MB，超过目标大小 1e-05MB",
      "警告: 第2章 '" + to_utf8(t30) + "...' 大小为 0.01MB，超过目标大小 1e-05MB",
      "警告: 第3章 '" + to_utf8(t31.substr(0, 30)) + "...' 大小为 0.12MB，超过目标大小 1e-05MB",
      "警告: 第4章 '尾...' 大小为 0.38MB，超过目标大小 1e-05MB",
      "",
      "=== 分割预览 (目标大小: 1e-05MB) ===",
      "将分割为 4 个文件:",
      std::string(80, '-'),
      "文件  1: 第一章" + std::string(27, ' ') + " 到 第一章" + std::string(27, ' ') +
          " (  1章, 0.00MB)",
      "文件  2: " + to_utf8(t30) + " 到 " + to_utf8(t30) + " (  1章, 0.01MB)",
      "文件  3: " + to_utf8(t31.substr(0, 30)) + " 到 " + to_utf8(t31.substr(0, 30)) +
          " (  1章, 0.12MB)",
      "文件  4: 尾" + std::string(29, ' ') + " 到 尾" + std::string(29, ' ') + " (  1章, 0.38MB)",
  };
  EXPECT_EQ(e.lines(), expected);

  // With an infinite target all four chapters fit in one part: blank, header, count, rule and one
  // row, totalling 534773 / 1048576 = 0.51 MB.
  e.k.preview_split(INFINITY);
  Lines lines = e.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "=== 分割预览 (目标大小: infMB) ===");
  EXPECT_EQ(lines[2], "将分割为 1 个文件:");
  EXPECT_EQ(lines[4], "文件  1: 第一章" + std::string(27, ' ') + " 到 尾" + std::string(29, ' ') +
                          " (  4章, 0.51MB)");
}

TEST(KarvelinTest, PreviewFieldsGrowButNeverCut) {
  Engine e;
  // 1234 one-byte chapters fit one part, and the three-wide chapter count field grows to four
  // digits.
  fill(e.k, std::vector<size_t>(1234, 1));
  e.k.preview_split(5);
  Lines lines = e.lines();
  EXPECT_EQ(lines[1], "=== 分割预览 (目标大小: 5.0MB) ===");
  EXPECT_TRUE(lines[4].ends_with(" (1234章, 0.00MB)")) << lines[4];

  fill(e.k, std::vector<size_t>(123, 10));
  e.k.preview_split(0.000001);  // every chapter its own part
  lines = e.lines();
  // 123 warnings come before the 4 header lines, so row g + 1 is lines[123 + 4 + g]. The two-wide
  // file number pads 7 and grows for 123.
  EXPECT_TRUE(lines[123 + 4 + 6].starts_with("文件  7: ")) << lines[123 + 4 + 6];
  EXPECT_TRUE(lines[123 + 4 + 11].starts_with("文件 12: "));
  EXPECT_TRUE(lines.back().starts_with("文件 123: "));
}

TEST(KarvelinTest, SplitFileWritesEveryGroup) {
  for (std::string codec : {"gbk", "utf-8", "utf-8-sig", "utf-16"}) {
    SCOPED_TRACE(codec);
    TempDir dir;
    NovelOptions options;
    options.chapters = 7;
    options.chars_per_chapter = 3000;
    Novel novel = generate_novel(options);
    dir.write("书 名.txt", encode_as(novel.text, codec));
    Engine e({codec, 1.0});
    e.k.load_file(dir.file("书 名.txt"));
    e.k.analyze_chapters(e.k.content());
    e.lines();
    // About three chapters a part.
    double target =
        3.5 * static_cast<double>(encode_as(novel.chapter(1), "utf-8").size()) / 1048576;
    std::vector<std::string> paths = e.k.split_file(target);
    Lines lines = e.lines();
    const std::string split_dir = dir.path() + "/书 名_分割";
    // At least two parts are required so that the per-part lines and marks are checked more than
    // once.
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "开始分割文件到目录: " + split_dir);
    EXPECT_EQ(lines[2], std::string(60, '-'));
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "分割完成！共生成 " + std::to_string(paths.size()) + " 个文件");

    std::u32string joined;
    for (size_t g = 0; g < paths.size(); ++g) {
      // The name is the path with the split folder and its '/' removed; the next line checks that
      // they join back into the path.
      const std::string name = paths[g].substr(split_dir.size() + 1);
      EXPECT_EQ(paths[g], split_dir + "/" + name);
      EXPECT_TRUE(name.starts_with("书 名_第" + std::to_string(g + 1) + "部分_第")) << name;
      std::string bytes = dir.read("书 名_分割/" + name);
      // Part g's progress line follows the three lines of the split header.
      EXPECT_TRUE(lines[3 + g].starts_with("已生成: " + name + " (")) << lines[3 + g];
      EXPECT_TRUE(lines[3 + g].ends_with(
          "章, " + fixed(static_cast<double>(bytes.size()) / 1048576, 2) + "MB)"));
      // Each part is encoded on its own: a marked codec starts every part with its mark.
      EXPECT_EQ(bytes.substr(0, encode_as(U"", codec).size()), encode_as(U"", codec));
      joined += decode_as(bytes, codec);
    }
    EXPECT_EQ(joined, novel.text);  // the preface included
  }
}

// What a caller can do with the engine's public interface never reads freed text or serves sizes
// counted for other chapters: a chapter list keeps its text, the text is written by loading alone,
// and the sizes are kept for one list and one encoding. (The sanitizer build runs this too.)
TEST(KarvelinTest, ListsKeepTheirTextAndPlansFollowTheirList) {
  TempDir dir;
  dir.write("a.txt", encode_as(U"序\n第一章 起\n正文\n第二章 承\n正文\n", "utf-8"));
  dir.write("b.txt", encode_as(U"另一本书，没有章节。\n", "utf-8"));
  // Nothing outside loading can write the text.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(Karvelin().content())>>);
  {
    SCOPED_TRACE("a copy of the list, then another file loaded, then the list analysed again");
    Engine e;
    e.k.load_file(dir.file("a.txt"));
    // The copy shares the text of a.txt, and that text must survive being replaced by b.txt and by
    // the new analysis.
    const ChapterList copy = e.k.analyze_chapters(e.k.content());
    e.k.load_file(dir.file("b.txt"));
    e.k.analyze_chapters(e.k.content());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.title(0), U"第一章 起");
    EXPECT_EQ(copy.title(1), U"第二章 承");
    EXPECT_EQ(copy.text_of(1, 1), U"第二章 承\n正文\n");
  }
  {
    SCOPED_TRACE("a list kept after its engine is gone");
    ChapterList kept;
    {
      Engine e;
      e.k.load_file(dir.file("a.txt"));
      kept = e.k.analyze_chapters(e.k.content());
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.title(1, 3), U"第二章");
    Engine other;
    other.k.display_chapters(kept);
    // lines[5] is the second row, after the four header lines and the first row. "第二章 承\n正文\n" is
    // 9 characters, 0.0 KB.
    EXPECT_EQ(other.lines()[5], "  2. 第二章 承" + std::string(45, ' ') + " (0.0KB)");
  }
  {
    SCOPED_TRACE("a text other than the engine's own, gone after the analysis");
    Engine e;
    {
      const std::u32string other = U"第三章 转\n正文\n";
      // The text is not the engine's content, so the list takes a copy; the original goes out of
      // scope at the brace.
      e.k.analyze_chapters(other);
    }
    ASSERT_EQ(e.k.chapters.size(), 1u);
    EXPECT_EQ(e.k.chapters.title(0), U"第三章 转");
  }
  {
    SCOPED_TRACE("an engine moved, its text short enough to sit inside a string object");
    dir.write("short.txt", "1.a");
    Engine e({"ascii", 1.0});
    e.k.load_file(dir.file("short.txt"));
    e.k.analyze_chapters(e.k.content());
    e.k.calculate_split_info(1);
    // The moved engine must still give the title, the content and a plan from the cache filled
    // before the move.
    Karvelin moved = std::move(e.k);
    ASSERT_EQ(moved.chapters.size(), 1u);
    EXPECT_EQ(moved.chapters.title(0), U"1.a");
    EXPECT_EQ(plan_text(moved.calculate_split_info(1)), "[0]");
    EXPECT_EQ(moved.content(), U"1.a");
  }
  {
    SCOPED_TRACE("after planning, a new list of the same shape, and a new encoding");
    Engine e;
    fill(e.k, {10, 10, 10});
    // With a 20-byte target, 10 + 10 fits and the third chapter starts a group. After refilling
    // with 10, 20, 10, each chapter is alone: 10 + 20 is 30.
    EXPECT_EQ(plan_text(e.k.calculate_split_info(20.0 / 1048576)), "[0,1][2]");
    fill(e.k, {10, 20, 10});  // same number of chapters, new sizes
    EXPECT_EQ(plan_text(e.k.calculate_split_info(20.0 / 1048576)), "[0][1][2]");
    // utf-16 counts 2 + 2 × 5 = 12 bytes a chapter, so two fit 24 bytes. The switch back to utf-8
    // gives 5 bytes each, and all three fit. Both changes need the size cache to be recounted.
    fill(e.k, {5, 5, 5}, "utf-16");  // 2 + 2n bytes a chapter
    EXPECT_EQ(plan_text(e.k.calculate_split_info(24.0 / 1048576)), "[0,1][2]");
    e.k.encoding = "utf-8";
    EXPECT_EQ(plan_text(e.k.calculate_split_info(24.0 / 1048576)), "[0,1,2]");
  }
}

// The base name of a.b.txt is a.b. Each title becomes safe by turning <>:"/\|?* into '_' and
// keeping 20 characters. Full-width ： and ？ are kept. In the second case the six reserved
// characters run into the '_' of "_到_".
TEST(KarvelinTest, PartNamesFromCleanedTitles) {
  TempDir dir;
  struct Case {
    std::u32string first, last;
    std::string name;
  } cases[] = {
      {U"第1章 a/b:c?d", U"第2章", "a.b_第1部分_第1章 a_b_c_d_到_第2章.txt"},
      {U"第1章 <>\\|*\"", U"第1章 <>\\|*\"", "a.b_第1部分_第1章 _______到_第1章 ______.txt"},
      {U"第一章：何处？", U"第一章：何处？", "a.b_第1部分_第一章：何处？_到_第一章：何处？.txt"},
      {std::u32string(25, U'字'), std::u32string(20, U'文'),
       "a.b_第1部分_" + to_utf8(std::u32string(20, U'字')) + "_到_" +
           to_utf8(std::u32string(20, U'文')) + ".txt"},
      {U"分段 1", U"分段 3", "a.b_第1部分_分段 1_到_分段 3.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.k.file_path = dir.file("a.b.txt");
    e.k.encoding = "utf-8";
    const std::u32string text = U"前言\n" + c.first + U"\n正文\n" + c.last + U"\n";
    size_t second = 4 + c.first.size() + 4;
    e.k.chapters = list_of(text, {{c.first, 3, second}, {c.last, second, text.size()}});
    std::vector<std::string> paths = e.k.split_file(INFINITY);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], dir.path() + "/a.b_分割/" + c.name);
    // The infinite target puts both chapters in one part, which holds everything after the
    // three-character "前言\n".
    EXPECT_EQ(dir.read("a.b_分割/" + c.name), to_utf8(text.substr(3)));
  }
  // The folder was reused and nothing in it removed.
  EXPECT_EQ(dir.list("a.b_分割").size(), std::size(cases));
}

TEST(KarvelinTest, SplitFileFailures) {
  TempDir dir;
  {
    SCOPED_TRACE("no chapters");
    Engine e;
    e.k.file_path = dir.file("a.txt");
    try {
      e.k.split_file(5);
      FAIL();
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "请先分析章节结构");
    }
    // The chapter check comes before the folder is made, so nothing is created.
    EXPECT_FALSE(dir.exists("a_分割"));
    EXPECT_TRUE(e.lines().empty());
  }
  {
    SCOPED_TRACE("a file in place of the output folder");
    dir.write("b_分割", "x");
    Engine e;
    fill(e.k, {10, 2000000});
    e.k.file_path = dir.file("b.txt");
    // The folder is created before planning, so the failure comes before the 2000000-byte chapter
    // could be warned about.
    EXPECT_THROW(e.k.split_file(1), FileError);
    EXPECT_TRUE(e.lines().empty());  // not even the oversize warning
  }
  {
    SCOPED_TRACE("a NUL in a title names no file: an error, never a shorter name");
    Engine e;
    e.k.file_path = dir.file("c.txt");
    e.k.encoding = "utf-8";
    std::u32string text = U"第1章\n正文\n第2章 a";
    text += U'\0';
    text += U"b\n正文\n";
    // "第1章\n正文\n" is 7 characters, so substr(7, 7) is "第2章 a", the NUL and "b". The tiny target
    // puts each chapter in its own part, so the first part is written before the second fails.
    e.k.chapters = list_of(text, {{U"第1章", 0, 7}, {text.substr(7, 7), 7, text.size()}});
    try {
      e.k.split_file(0.000001);
      FAIL();
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("c_第2部分_第2章 a"), std::string::npos)
          << error.what();
    }
    std::vector<std::string> written = dir.list("c_分割");
    ASSERT_EQ(written.size(), 1u);  // the part before it stays complete
    EXPECT_EQ(written[0], "c_第1部分_第1章_到_第1章.txt");
    EXPECT_EQ(dir.read("c_分割/" + written[0]), "第1章\n正文\n");
  }
  {
    SCOPED_TRACE("an output folder that does not exist yet is made with its parents");
    Engine e;
    fill(e.k, {10});
    e.k.file_path = dir.file("d.txt");
    // The output folder x/y does not exist yet; split_file creates it and its parents.
    std::vector<std::string> paths = e.k.split_file(1, dir.file("x/y"));
    EXPECT_EQ(paths,
              std::vector<std::string>{dir.path() + "/x/y/d_分割/d_第1部分_第1章_到_第1章.txt"});
  }
}

}  // namespace
}  // namespace karvelin
