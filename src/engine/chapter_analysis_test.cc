#include "engine/chapter_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/utext.h"

namespace karvelin {
namespace {

constexpr std::string_view kFallback = "未找到标准章节格式，尝试其他方法...";
constexpr std::string_view kPattern1 =
    R"(使用模式 '^第[零〇一二三四五六七八九十百千万\d]+章[^\n]*' 找到 )";

// Common characters for prose, without those a heading could begin with, so that no prose line
// is a heading by chance.
const std::u32string& hanzi() {
  static const std::u32string chars = [] {
    std::ifstream in(std::string(KARVELIN_SOURCE_DIR) + "/tests/common-hanzi.txt");
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::u32string out;
    const std::u32string decoded = from_utf8(bytes.str()).value();
    for (char32_t c : decoded) {
      if (c != U'\n' && std::u32string_view(U"第零〇一二三四五六七八九十百千万").find(c) ==
                            std::u32string_view::npos) {
        out += c;
      }
    }
    if (out.empty()) throw std::runtime_error("no characters in tests/common-hanzi.txt");
    return out;
  }();
  return chars;
}

std::u32string prose(size_t length, size_t seed) {
  const std::u32string& chars = hanzi();
  std::u32string out;
  for (size_t i = 0; i < length; ++i) out += chars[(seed * 31 + i * 17) % chars.size()];
  return out;
}

// Builds a text line by line and remembers where each line begins.
struct Text {
  std::u32string content;
  size_t lines = 0;

  // Appends `line` and a line feed; returns the offset of the line's first character.
  size_t add(std::u32string_view line) {
    size_t at = content.size();
    content += line;
    content += U'\n';
    ++lines;
    return at;
  }
  void add_prose(size_t count) {
    for (size_t i = 0; i < count; ++i) add(prose(12 + lines % 30, lines));
  }
};

struct Result {
  std::u32string_view text;  // the text analysed, which the test keeps
  std::vector<Chapter> chapters;
  std::vector<std::string> printed;

  std::u32string title(size_t i) const { return chapters[i].title.read(text); }
};

// A record as a test expects it, title spelled out.
struct Expected {
  std::u32string title;
  size_t start_pos = 0;
  size_t end_pos = 0;
};

Result analyse(std::u32string_view content) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Result result;
  result.text = content;
  result.chapters = find_chapters(content, console);
  std::istringstream printed(out.str());
  for (std::string line; std::getline(printed, line);) result.printed.push_back(line);
  return result;
}

// Compares lines of text and shows both sides as they read when they differ.
testing::AssertionResult same(const std::vector<std::string>& actual,
                              const std::vector<std::string>& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  auto join = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
  };
  return testing::AssertionFailure()
         << "actual:" << join(actual) << "\nexpected:" << join(expected);
}

std::vector<std::string> describe(const std::vector<Expected>& chapters) {
  std::vector<std::string> out;
  for (const Expected& c : chapters) {
    out.push_back(to_utf8(c.title) + " [" + std::to_string(c.start_pos) + ", " +
                  std::to_string(c.end_pos) + ")");
  }
  return out;
}

std::vector<std::string> describe(const Result& r) {
  std::vector<Expected> found;
  for (size_t i = 0; i < r.chapters.size(); ++i) {
    found.push_back({r.title(i), r.chapters[i].start_pos, r.chapters[i].end_pos});
  }
  return describe(found);
}

std::string pattern_message(std::string_view pattern, size_t n) {
  return "使用模式 '" + std::string(pattern) + "' 找到 " + std::to_string(n) + " 个章节";
}

// One line, twice, between prose lines: which heading pattern, if any, makes it a chapter, and
// what its title and start are. The first record starts at the text's start, so the second
// shows where a record on such a line starts.
TEST(ChapterAnalysisTest, HeadingLines) {
  const std::string p1 = R"(^第[零〇一二三四五六七八九十百千万\d]+章[^\n]*)";
  const std::string p4 = R"(^第[\d]+节[^\n]*)";
  const std::string p5 = R"(^Chapter\s*[\d]+[^\n]*)";
  const std::string p6 = R"(^[\d]+\.[^\n]*)";
  const std::string p7 = R"(^[零〇一二三四五六七八九十百千万]+、[^\n]*)";
  struct Case {
    std::u32string line;
    std::string pattern;  // empty: no heading
    std::u32string title = {};
    size_t indent = 0;
  } cases[] = {
      {U"第一章 起程", p1, U"第一章 起程"},
      {U"第12章", p1, U"第12章"},
      {U"第１２章", p1, U"第１２章"},
      {U"第\u0663章", p1, U"第\u0663章"},
      {U"第十2章", p1, U"第十2章"},
      {U"第一万章", p1, U"第一万章"},
      // 零 and 〇 are numerals; 两, a blank inside, 卷 and numerals before 节 are other forms.
      {U"第一百零一章", p1, U"第一百零一章"},
      {U"第一〇二章 归", p1, U"第一〇二章 归"},
      {U"第零章", p1, U"第零章"},
      {U"第〇章", p1, U"第〇章"},
      {U"第二千零五十章", p1, U"第二千零五十章"},
      {U"第两章", ""},
      {U"第 1 章", ""},
      {U"第一卷", ""},
      {U"第十二节", ""},
      {U"第12节", p4, U"第12节"},
      {U"第１２节 夜", p4, U"第１２节 夜"},
      {U"Chapter7", p5, U"Chapter7"},
      {U"Chapter 7", p5, U"Chapter 7"},
      {U"Chapter\u30007", p5, U"Chapter\u30007"},
      {U"Chapter\x1c\t7 The End", p5, U"Chapter\x1c\t7 The End"},
      {U"Chapter\u200b7", ""},
      {U"chapter 7", ""},
      {U"CHAPTER 7", ""},
      {U"Chapter Seven", ""},
      {U"1.", p6, U"1."},
      {U"１２.x", p6, U"１２.x"},
      {U"3.5", p6, U"3.5"},
      {U"1．", ""},
      {U"1、", ""},
      {U"一、", p7, U"一、"},
      {U"十二、回家", p7, U"十二、回家"},
      {U"零、", p7, U"零、"},
      {U"一百零一、", p7, U"一百零一、"},
      {U"两、", ""},
      // Stripping: the 29 whitespace characters go, U+200B and U+FEFF stay.
      {U"\u3000\u3000第一章", p1, U"第一章", 2},
      {U"\x1c\x1d\x1e\x1f第一章\x1f\u2029", p1, U"第一章", 4},
      {U"\ufeff第一章", ""},
      {U"第一章\u200b", p1, U"第一章\u200b"},
      // An element that is no character (which no decoder gives) makes the line no heading.
      {std::u32string(U"第一章 ") + char32_t{0xD800}, ""},
      {std::u32string(U"第12章") + char32_t{0x110000} + U"起", ""},
      // Only a line feed divides lines: the separator stays inside the line and the title.
      {U"第一章\u2028起程\u2028", p1, U"第一章\u2028起程"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.line));
    Text text;
    text.add_prose(1);
    text.add(c.line);
    text.add_prose(1);
    size_t at = text.add(c.line);
    text.add_prose(1);
    Result r = analyse(text.content);
    if (c.pattern.empty()) {
      EXPECT_TRUE(same(r.printed, {std::string(kFallback)}));
      EXPECT_TRUE(r.chapters.empty());
    } else {
      EXPECT_TRUE(same(r.printed, {pattern_message(c.pattern, 2)}));
      std::vector<Expected> expected = {{c.title, 0, at + c.indent},
                                        {c.title, at + c.indent, text.content.size()}};
      EXPECT_TRUE(same(describe(r), describe(expected)));
    }
  }
}

// The first pattern with any hit is used alone, even where a later one would find more.
TEST(ChapterAnalysisTest, FirstMatchingPatternIsUsedAlone) {
  Text text;
  text.add(U"1. 前言");
  std::vector<size_t> starts;
  for (int i = 1; i <= 3; ++i) {
    starts.push_back(text.add(U"第" + std::u32string(1, U'0' + i) + U"2章"));
    text.add_prose(2);
    text.add(U"Chapter 9");
    text.add(U"2. 一段");
  }
  Result r = analyse(text.content);
  // Lines like 第12章 also match the digits-only pattern, but the general one comes first.
  EXPECT_TRUE(same(r.printed, {std::string(kPattern1) + "3 个章节"}));
  ASSERT_EQ(r.chapters.size(), 3u);
  EXPECT_EQ(r.title(0), U"第12章");
  EXPECT_EQ(r.chapters[0].start_pos, 0u);  // the line before the first heading belongs to it
  EXPECT_EQ(r.chapters[1].start_pos, starts[1]);
  EXPECT_EQ(r.title(2), U"第32章");

  Text sections;
  sections.add(U"1. 前言");
  sections.add(U"第1节");
  sections.add(U"Chapter 2");
  sections.add(U"第2节");
  r = analyse(sections.content);
  EXPECT_TRUE(same(r.printed, {pattern_message(R"(^第[\d]+节[^\n]*)", 2)}));
}

// An earlier pattern that first matches late in the text still wins, alone: the hits of the
// later patterns before it are dropped, and their lines after it stay inside its chapters.
TEST(ChapterAnalysisTest, EarlierPatternFoundLateWinsAlone) {
  Text text;
  for (std::u32string_view line : {U"一、序", U"1. 缘起", U"Chapter 1", U"第1节"}) {
    text.add(line);
    text.add_prose(2);
  }
  text.add(U"第一章");
  for (std::u32string_view line : {U"二、续", U"2. 又起", U"Chapter 2", U"第2节"}) {
    text.add(line);
    text.add_prose(1);
  }
  size_t second = text.add(U"\u3000第二章 归");
  text.add_prose(2);

  Result r = analyse(text.content);
  EXPECT_TRUE(same(r.printed, {std::string(kPattern1) + "2 个章节"}));
  std::vector<Expected> expected = {
      {U"第一章", 0, second + 1},  // with the lines of the later patterns before it
      {U"第二章 归", second + 1, text.content.size()},
  };
  EXPECT_TRUE(same(describe(r), describe(expected)));
}

// The records cover the whole text, each but the first from its own heading line.
TEST(ChapterAnalysisTest, RecordsStartOnTheirOwnLines) {
  Text text;
  text.add(U"本书从第一章开始，第二章最长。");  // a preface that quotes two headings
  text.add_prose(3);
  text.add(U"\u3000第一章");
  text.add_prose(4);
  text.add(U"作者：第二章会晚点更新");  // a note that quotes the next heading
  text.add_prose(1);
  size_t second = text.add(U"第二章");
  text.add_prose(2);
  size_t third = text.add(U"第二章");  // the same heading again
  text.add_prose(2);
  text.content += prose(10, 99);  // no line feed at the end

  Result r = analyse(text.content);
  EXPECT_TRUE(same(r.printed, {std::string(kPattern1) + "3 个章节"}));
  std::vector<Expected> expected = {
      {U"第一章", 0, second},
      {U"第二章", second, third},
      {U"第二章", third, text.content.size()},
  };
  EXPECT_TRUE(same(describe(r), describe(expected)));
}

// Whatever stands before the first heading or separator belongs to the first chapter, so that the
// records joined are the whole text: a title page, numbered lines that first appear deep in a
// text, the text before the first separator, an indented first heading.
TEST(ChapterAnalysisTest, TextBeforeTheFirstChapterBelongsToIt) {
  struct Case {
    std::string what;
    std::function<void(Text&)> before;  // the text before the first heading or separator
    std::u32string heading;             // repeated, with prose between
    size_t count;
    std::string message;  // the line after the fallback line, if any
  };
  auto title_page = [](Text& t) {
    t.add(U"书名");
    t.add(U"作者：某某");
    t.add(U"");
    t.add(U"内容简介：" + prose(40, 7));
    t.add_prose(3);
  };
  auto late_numbers = [](Text& t) {
    t.add_prose(30);  // 30 lines of prose, then a date like 2004.03.05 starts a chapter
    t.add(U"2004.03.05 " + prose(10, 3));
  };
  const Case cases[] = {
      {"a title page and a synopsis", title_page, U"第一章 起", 3, ""},
      {"numbered lines that begin late", late_numbers, U"1. 又一条", 2, ""},
      {"text before the first separator", [](Text& t) { t.add_prose(5); }, U"-----", 20,
       "使用分隔符模式找到 20 个分段"},
      {"an indented first heading", [](Text&) {}, U"\u3000\u3000第一章", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text text;
    c.before(text);
    const size_t before = text.content.size();
    size_t lines_between = c.message.empty() ? 2 : 25;
    for (size_t i = 0; i < c.count; ++i) {
      text.add(c.heading);
      text.add_prose(lines_between);
    }
    Result r = analyse(text.content);
    ASSERT_FALSE(r.chapters.empty());
    if (!c.message.empty()) {
      EXPECT_TRUE(same(r.printed, {std::string(kFallback), c.message}));
    }
    EXPECT_EQ(r.chapters.front().start_pos, 0u);
    // The second record starts on its own line, after the text before the first.
    ASSERT_GE(r.chapters.size(), 2u);
    EXPECT_GE(r.chapters[1].start_pos, before);
    std::u32string joined;
    for (const Chapter& chapter : r.chapters) {
      joined += text.content.substr(chapter.start_pos, chapter.end_pos - chapter.start_pos);
    }
    EXPECT_EQ(joined, text.content);
  }
}

TEST(ChapterAnalysisTest, TextWithoutHeadingsOrSeparators) {
  for (std::u32string content : {std::u32string(), std::u32string(U"\n\n"), prose(500, 1)}) {
    SCOPED_TRACE(to_utf8(content));
    Result r = analyse(content);
    EXPECT_TRUE(same(r.printed, {std::string(kFallback)}));
    EXPECT_TRUE(r.chapters.empty());
  }
}

// A text of `total` lines (a final line feed adds an empty last line) holding `special` lines
// spread evenly, in order, the first one after a line of preface. `starts[i]` is where the text
// of special line i begins, after `indent` leading whitespace characters.
struct SpreadText {
  Text text;
  std::vector<size_t> starts;

  SpreadText(const std::vector<std::u32string>& special, size_t total, size_t indent = 0) {
    text.add_prose(1);
    size_t count = special.size();
    size_t others = total - 1 - count - 1;  // preface, special lines, empty last line
    for (size_t i = 0; i < count; ++i) {
      starts.push_back(text.add(special[i]) + indent);
      text.add_prose(others / count + (i < others % count ? 1 : 0));
    }
  }
};

std::vector<std::u32string> repeat(std::u32string_view line, size_t count) {
  return std::vector<std::u32string>(count, std::u32string(line));
}

TEST(ChapterAnalysisTest, SeparatorBounds) {
  struct Case {
    size_t count, total;
    bool accepted;
  } cases[] = {
      {20, 400, false},  // 20 is not less than 400 / 20
      {20, 401, true},   // the empty line after the final line feed is the 401st
      {19, 10000, false}, {1000, 100000, false}, {999, 19981, true}, {999, 19980, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " in " + std::to_string(c.total));
    SpreadText s(repeat(U"-----", c.count), c.total);
    ASSERT_EQ(s.text.lines + 1, c.total);
    Result r = analyse(s.text.content);
    if (!c.accepted) {
      EXPECT_TRUE(same(r.printed, {std::string(kFallback)}));
      EXPECT_TRUE(r.chapters.empty());
      continue;
    }
    EXPECT_TRUE(same(r.printed, {std::string(kFallback),
                                 "使用分隔符模式找到 " + std::to_string(c.count) + " 个分段"}));
    std::vector<Expected> expected;
    for (size_t i = 0; i < c.count; ++i) {
      std::u32string title = U"分段 ";
      for (char d : std::to_string(i + 1)) title += static_cast<char32_t>(d);
      size_t end = i + 1 < c.count ? s.starts[i + 1] : s.text.content.size();
      expected.push_back({title, i == 0 ? 0 : s.starts[i], end});
    }
    EXPECT_TRUE(same(describe(r), describe(expected)));
  }
}

// Which lines count as separators; 20 of each form in 401 lines.
TEST(ChapterAnalysisTest, SeparatorLines) {
  struct Case {
    std::u32string line;
    bool separator;
    size_t indent = 0;
  } cases[] = {
      {U"-----", true},        {U"----------------------------------------", true},
      {U"  -----\t", true, 2}, {U"\u3000\x1c-----\u3000", true, 2},
      {U"=====", true},        {U"*****", true},
      {U"----", false},        {U"----- 下", false},
      {U"上 -----", false},    {U"--=--", false},
      {U"-----=====", false},  {U"- - - - -", false},
      {U"—————", false},  // em dashes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.line));
    SpreadText s(repeat(c.line, 20), 401, c.indent);
    Result r = analyse(s.text.content);
    if (c.separator) {
      ASSERT_EQ(r.chapters.size(), 20u);
      EXPECT_EQ(r.chapters.front().start_pos, 0u);
      EXPECT_EQ(r.chapters[1].start_pos, s.starts[1]);
      EXPECT_EQ(r.chapters.back().start_pos, s.starts.back());
    } else {
      EXPECT_TRUE(r.chapters.empty());
    }
  }
}

TEST(ChapterAnalysisTest, SeparatorKindOrder) {
  // '-' lines too few (5) or too often (30 in 500 lines) do not keep 20 '=' lines from being used.
  for (size_t dashes : {5, 30}) {
    SCOPED_TRACE(dashes);
    std::vector<std::u32string> special;
    std::vector<size_t> equals;
    for (size_t i = 0; i < 30; ++i) {
      if (i < dashes) special.push_back(U"-----");
      if (i < 20) {
        equals.push_back(special.size());
        special.push_back(U"=====");
      }
    }
    SpreadText s(special, 500);
    Result r = analyse(s.text.content);
    EXPECT_TRUE(same(r.printed, {std::string(kFallback), "使用分隔符模式找到 20 个分段"}));
    ASSERT_EQ(r.chapters.size(), 20u);
    EXPECT_EQ(r.chapters[0].start_pos, 0u);
    for (size_t i = 1; i < 20; ++i) EXPECT_EQ(r.chapters[i].start_pos, s.starts[equals[i]]);
  }

  // Once '-' lines are accepted, '=' and '*' lines are text inside the sections.
  std::vector<std::u32string> special;
  for (size_t i = 0; i < 25; ++i) {
    special.insert(special.end(), {U"-----", U"=====", U"*****"});
  }
  SpreadText s(special, 1000);
  Result r = analyse(s.text.content);
  EXPECT_TRUE(same(r.printed, {std::string(kFallback), "使用分隔符模式找到 25 个分段"}));
  ASSERT_EQ(r.chapters.size(), 25u);
  EXPECT_EQ(r.chapters[1].start_pos, s.starts[3]);
  EXPECT_EQ(r.chapters[0].end_pos, s.starts[3]);
}

// Runs of empty or blank lines count line by line, however long, and the separator lines after
// them start where they stand: 20 separators are refused in 400 lines and accepted in 401.
TEST(ChapterAnalysisTest, RunsOfEmptyLinesCount) {
  struct Case {
    size_t run;
    std::u32string blank;
  } cases[] = {
      {1, U""},  {2, U""},   {63, U""},   {64, U""},
      {65, U""}, {129, U""}, {1000, U""}, {7, U" \t\u3000"},
  };
  for (const auto& c : cases) {
    for (size_t total : {400, 401}) {
      SCOPED_TRACE(std::to_string(c.run) + " blank lines \"" + to_utf8(c.blank) + "\" at a time, " +
                   std::to_string(total) + " lines");
      Text text;
      std::vector<size_t> starts;
      size_t blanks = total - 1 - 20;  // the last line is the empty one after the final line feed
      for (size_t i = 0; i < 20; ++i) {
        starts.push_back(text.add(U"-----"));
        for (size_t n = i == 19 ? blanks : std::min(c.run, blanks); n > 0; --n, --blanks) {
          text.add(c.blank);
        }
      }
      ASSERT_EQ(text.lines + 1, total);
      Result r = analyse(text.content);
      if (total == 400) {
        EXPECT_TRUE(r.chapters.empty());
        continue;
      }
      ASSERT_EQ(r.chapters.size(), 20u);
      for (size_t i = 0; i < 20; ++i) EXPECT_EQ(r.chapters[i].start_pos, starts[i]) << i;
    }
  }
}

// A kind with 1,000 lines or more is refused whatever the number of lines, and the next kind is
// still counted and may be used.
TEST(ChapterAnalysisTest, SeparatorKindOverTheLimit) {
  for (size_t dashes : {1000, 1500}) {
    SCOPED_TRACE(dashes);
    std::vector<std::u32string> special;
    std::vector<size_t> equals;
    for (size_t i = 0; i < dashes; ++i) {
      special.push_back(U"-----");
      if (i % 50 == 0) {
        equals.push_back(special.size());
        special.push_back(U"=====");
      }
    }
    ASSERT_EQ(equals.size(), dashes / 50);
    SpreadText s(special, 40000);
    Result r = analyse(s.text.content);
    EXPECT_TRUE(
        same(r.printed, {std::string(kFallback),
                         "使用分隔符模式找到 " + std::to_string(equals.size()) + " 个分段"}));
    ASSERT_EQ(r.chapters.size(), equals.size());
    EXPECT_EQ(r.chapters[0].start_pos, 0u);
    for (size_t i = 1; i < equals.size(); ++i) {
      EXPECT_EQ(r.chapters[i].start_pos, s.starts[equals[i]]) << i;
    }
  }
}

}  // namespace
}  // namespace karvelin
