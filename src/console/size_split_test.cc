/*
 * Tests the size split at two levels. count_parts and part_end are checked directly on numbers and
 * texts. Whole runs of split_by_size_only are checked on UTF-8 files in a temporary folder,
 * comparing part lengths, the joined parts against the input, and the console transcript. SizeRun
 * scripts the console's answers, and split reads back every numbered part file.
 */
#include "console/size_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/utext.h"
#include "support/engine.h"
#include "support/novel.h"
#include "support/program.h"

namespace karvelin {
namespace {

TEST(SizeSplitTest, CountParts) {
  struct Case {
    uint64_t total;
    double target_mb;
    uint64_t parts;
  } cases[] = {
      {1048576, 1, 1},
      {1048577, 1, 2},
      {1048576, 0.1, 11},  // the double quotient is whole, the remainder is not zero
      {0, 1, 1},
      {0, INFINITY, 1},
      {123456789, INFINITY, 1},
      {5, std::ldexp(1.0, -80), 5764607523034234880u},  // a vast count that still fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " at " + std::to_string(c.target_mb));
    // The target is given in MB and turned into bytes as split_by_size_only does. 2^-80 MB is
    // 2^-60 bytes, so 5 bytes make exactly 5 × 2^60 parts with no remainder. An infinite target
    // gives a quotient of 0, leaving one part.
    EXPECT_EQ(count_parts(c.total, c.target_mb * 1024 * 1024), c.parts);
  }
  EXPECT_THROW(count_parts(5, 1e-320 * 1024 * 1024), CountOutOfRange);  // beyond 64 bits
  EXPECT_THROW(count_parts(5, 5e-324), CountOutOfRange);                // infinite quotient
}

TEST(SizeSplitTest, PartEnds) {
  // 4,000 characters with `c` at `at`.
  const auto one_break = [](size_t at, char32_t c) {
    std::u32string text(4000, U'a');
    text[at] = c;
    return text;
  };
  // In the 2999 case, 4,000 characters in two parts put the nominal end at 2000, and the reach
  // covers 2000 to 2999. A break at 2999 therefore cuts at 3000, while one at 3000 is missed.
  struct Case {
    const char* what;
    std::u32string text;
    uint64_t parts;
    std::vector<size_t> ends;
  } cases[] = {
      {"one part is the whole text", U"一。二", 1, {3}},
      {"an empty text", U"", 1, {0}},
      {"a break at the nominal end itself", U"aaaaa\nbbbb", 2, {6, 10}},
      {"the full-width question mark is a break", U"ab？cd", 2, {3, 5}},
      {"other punctuation is not", U"aaaaaa，；…：、", 2, {5, 11}},
      {"a break 999 characters after the nominal end", one_break(2999, U'\n'), 2, {3000, 4000}},
      {"one 1,000 characters after is out of reach", one_break(3000, U'。'), 2, {2000, 4000}},
      {"more parts than characters: every nominal end is 0", U"一。二", 5, {2, 2, 2, 2, 3}},
      {"ends round down; the last part takes the rest", U"一二三四五六七八九十", 3, {3, 6, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<size_t> ends;
    for (uint64_t i = 0; i < c.parts; ++i) ends.push_back(part_end(c.text, c.parts, i));
    EXPECT_EQ(ends, c.ends);
  }
}

// Members are built in declaration order, so in and out exist before k's Console is handed them.
// The detector always reports UTF-8.
struct SizeRun {
  TempDir dir;
  std::istringstream in;
  std::ostringstream out;
  Karvelin k;
  explicit SizeRun(std::string answers)
      : in(std::move(answers)),
        k(EngineEnv{std::make_shared<Console>(in, out),
                    std::make_shared<ScriptedDetector>(Detection{"utf-8", 1.0}),
                    PathStyle::kPosix}) {}
  std::vector<std::string> lines() { return karvelin::lines(out.str()); }
};

// Loads `text` from t.txt in UTF-8, splits it into parts of `target` MB with the run's answers and
// returns the parts' texts. The lines of loading are not kept.
std::vector<std::u32string> split(SizeRun& run, const std::u32string& text, double target) {
  run.dir.write("t.txt", to_utf8(text));
  run.k.load_file(run.dir.file("t.txt"));
  run.out.str("");
  split_by_size_only(run.k, target);
  std::vector<std::u32string> parts;
  // Part files are read from number 1 up to the first missing one, so a cancelled split yields no
  // parts.
  for (size_t i = 1;; ++i) {
    std::string name = "t_按大小分割/t_第" + std::to_string(i) + "部分_按大小分割.txt";
    if (!run.dir.exists(name)) break;
    parts.push_back(from_utf8(run.dir.read(name)).value());
  }
  return parts;
}

TEST(SizeSplitTest, CutsMoveToTheNextBreakWithinReach) {
  const double kb100 = 100.0 / 1024 / 1024;  // 100 bytes
  // In the third case the 200 characters take 202 bytes, since 。 has three, so 100-byte parts make
  // 3. Their nominal ends, 66 and 132, become 104, just after 。, and 132, giving lengths 104, 28
  // and 68.
  struct Case {
    const char* what;
    std::u32string text;
    double target;
    std::vector<size_t> lengths;
  } cases[] = {
      {"no break within reach: even parts, the rest in the last",
       std::u32string(1003, U'a'),
       1000.0 / 1024 / 1024,
       {501, 502}},
      {"a line feed ends the part",
       std::u32string(150, U'a') + U"\n" + std::u32string(49, U'b'),
       kb100,
       {151, 49}},
      {"sentence ends count, ASCII ones do not; a cut without a break stays nominal",
       std::u32string(100, U'a') + U"!?." + U"。" + std::u32string(96, U'b'),
       kb100,
       {104, 28, 68}},
      {"the first break far ahead empties the parts between",
       std::u32string(900, U'a') + U"\n" + std::u32string(99, U'b'),
       kb100,
       {901, 0, 0, 0, 0, 0, 0, 0, 0, 99}},
      {"a break at the very end empties the parts after it",
       std::u32string(199, U'a') + U"！",
       kb100,
       {200, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SizeRun run("y\n");
    std::vector<std::u32string> parts = split(run, c.text, c.target);
    std::vector<size_t> lengths;
    std::u32string joined;
    for (const auto& part : parts) {
      lengths.push_back(part.size());
      joined += part;
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(joined, c.text);
  }
}

TEST(SizeSplitTest, Transcript) {
  {
    SizeRun run("y\n");
    split(run, U"一二三\n四五六。七八九", 12.0 / 1024 / 1024);  // 28 bytes, 12 a part: 3 parts
    const std::string dir = run.dir.path() + "/t_按大小分割";
    // The target line shows the shortest form of 12 / 2^20, and the sizes round to 0.00MB because
    // the whole text is a few dozen bytes.
    std::vector<std::string> expected = {
        "",
        "按文件大小分割 (目标大小: 1.1444091796875e-05MB)",
        "文件总大小: 0.00MB",
        "将分割为 3 个文件",
        "",
        "是否开始按大小分割？(y/n): ",
        "开始分割文件到目录: " + dir,
        std::string(60, '-'),
        "已生成: t_第1部分_按大小分割.txt (0.00MB)",
        "已生成: t_第2部分_按大小分割.txt (0.00MB)",
        "已生成: t_第3部分_按大小分割.txt (0.00MB)",
        "",
        "按大小分割完成！共生成 3 个文件",
        "文件保存在: " + dir,
    };
    EXPECT_EQ(run.lines(), expected);
  }
  {
    // " N " is stripped and lower-cased to "n", so the split is cancelled and no folder appears.
    // The prompt and the cancel message share one line, since no line break follows the prompt.
    SizeRun run(" N \n");
    split(run, U"abc", 5);
    std::vector<std::string> expected = {
        "", "按文件大小分割 (目标大小: 5.0MB)",     "文件总大小: 0.00MB", "将分割为 1 个文件",
        "", "是否开始按大小分割？(y/n): 已取消分割"};
    EXPECT_EQ(run.lines(), expected);
    EXPECT_FALSE(run.dir.exists("t_按大小分割"));
  }
  {
    SizeRun run("");  // input ends at the confirmation
    // Nothing is loaded here, so the file path and encoding are set directly before the split.
    run.k.file_path = run.dir.file("t.txt");
    run.k.encoding = "utf-8";
    EXPECT_THROW(split_by_size_only(run.k, 5), EndOfInput);
  }
}

}  // namespace
}  // namespace karvelin
