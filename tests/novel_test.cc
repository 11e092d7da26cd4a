// The generated test texts must hold what the other tests take for granted: headings only where
// the novel says, prose without line feeds, the same text for the same seed.
#include "support/novel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utext.h"
#include "support/program.h"

namespace karvelin {
namespace {

// Each case is compared as UTF-8 so a failure prints readable text. The cases cover a zero inside
// a number (101, 1005), a trailing zero (110, 1050), the dropped 一 of a leading 一十 (10, 12) and 万
// with a low part below a thousand (10001).
TEST(NovelTest, ChineseNumbers) {
  struct Case {
    size_t n;
    std::u32string text;
  } cases[] = {
      {1, U"一"},
      {9, U"九"},
      {10, U"十"},
      {12, U"十二"},
      {20, U"二十"},
      {99, U"九十九"},
      {100, U"一百"},
      {101, U"一百零一"},
      {110, U"一百一十"},
      {1005, U"一千零五"},
      {1050, U"一千零五十"},
      {10000, U"一万"},
      {10001, U"一万零一"},
      {123456, U"十二万三千四百五十六"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(to_utf8(chinese_number(c.n)), to_utf8(c.text));
  }
}

TEST(NovelTest, HeadingsStandWhereTheNovelSays) {
  NovelOptions options;
  options.chapters = 120;
  options.chars_per_chapter = 300;
  Novel novel = generate_novel(options);
  ASSERT_EQ(novel.titles.size(), 120u);
  ASSERT_EQ(novel.starts.size(), 120u);
  // Titles count from zero, so titles[11] is chapter 12 and titles[100] is chapter 101; the 101
  // check includes the space after 章.
  EXPECT_EQ(to_utf8(novel.titles[11].substr(0, 4)), "第十二章");
  EXPECT_EQ(to_utf8(novel.titles[100].substr(0, 7)), "第一百零一章 ");
  EXPECT_EQ(to_utf8(novel.titles[109].substr(0, 6)), "第一百一十章");

  size_t headings = 0;
  size_t line_start = 0;
  // line_start adds one per line for the line feed that ended it, so it stays the offset in
  // novel.text where each line begins, and that offset is checked against starts.
  for (const std::string& line : lines(to_utf8(novel.text))) {
    std::u32string text = *from_utf8(line);
    std::u32string_view stripped = strip(text);
    // Prose never opens a line with 第, so only heading lines match here.
    if (stripped.starts_with(U"第") && stripped.find(U'章') != std::u32string_view::npos) {
      ASSERT_LT(headings, novel.titles.size()) << line;
      EXPECT_EQ(stripped, novel.titles[headings]);
      EXPECT_EQ(line_start, novel.starts[headings]);
      ++headings;
    }
    line_start += text.size() + 1;
  }
  EXPECT_EQ(headings, 120u);
  // The first chapter holds the preface; the others start at their headings.
  EXPECT_GT(novel.starts[0], 0u);
  // Chapter 0 runs from offset 0, through the preface, up to the second heading.
  EXPECT_EQ(novel.chapter(0), std::u32string_view(novel.text).substr(0, novel.starts[1]));
  EXPECT_TRUE(novel.from_heading(0).starts_with(novel.titles[0]));
  EXPECT_TRUE(novel.chapter(119).starts_with(novel.titles[119]));
}

TEST(NovelTest, ProseIsDeterministicAndHasNoLineFeeds) {
  std::u32string a = chinese_prose(5000, 7);
  EXPECT_EQ(a.size(), 5000u);
  EXPECT_EQ(a, chinese_prose(5000, 7));
  EXPECT_NE(a, chinese_prose(5000, 8));
  // No line feed, carriage return, space or ideographic space may appear anywhere in the prose.
  EXPECT_EQ(a.find_first_of(U"\n\r \u3000"), std::u32string::npos);
  EXPECT_NE(a.find(U'。'), std::u32string::npos);
  EXPECT_NE(a[0], U'第');
  EXPECT_EQ(make_novel({}), make_novel({}));
}

TEST(NovelTest, Big5TextFitsBig5) {
  NovelOptions options;
  options.fits_codec = "big5";
  options.chapters = 3;
  std::u32string text = make_novel(options);
  EXPECT_NO_THROW(encode_as(text, "big5"));
  // Big5 leaves out some common characters, while GBK encodes every one of them.
  EXPECT_LT(hanzi_for("big5").size(), common_hanzi().size());
  EXPECT_EQ(hanzi_for("gbk"), common_hanzi());
}

TEST(NovelTest, TempDirIsRemoved) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    dir.write("a/b.txt", "xyz");
    EXPECT_EQ(dir.read("a/b.txt"), "xyz");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a"});
  }
  // path was copied before the scope closed, so it still names the folder the destructor removed.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace karvelin
