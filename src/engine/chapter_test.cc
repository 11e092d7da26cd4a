#include "engine/chapter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace karvelin {
namespace {

// A title is read from the text its chapter was found in, never from outside it.
TEST(ChapterTitleTest, ReadsFromItsTextOnly) {
  const std::u32string text = U"前言\n第一章 起程\n";
  struct Case {
    const char* what;
    ChapterTitle title;
    size_t max_chars;
    std::u32string read;
  } cases[] = {
      {"a heading", ChapterTitle::heading(3, 6), std::u32string::npos, U"第一章 起程"},
      {"a heading cut", ChapterTitle::heading(3, 6), 3, U"第一章"},
      {"a section", ChapterTitle::section(12), std::u32string::npos, U"分段 12"},
      {"a section cut", ChapterTitle::section(12), 4, U"分段 1"},
      {"an empty title", ChapterTitle(), std::u32string::npos, U""},
      {"a range running past the end", ChapterTitle::heading(7, 50), std::u32string::npos,
       U"起程\n"},
      {"a range beyond the end", ChapterTitle::heading(100, 5), std::u32string::npos, U""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.title.read(text, c.max_chars), c.read);
  }
}

// A list shares its text with its copies and keeps it however long they live; it refuses records
// that lie outside its text, so nothing read through it ever does.
TEST(ChapterListTest, KeepsItsTextAndRefusesRecordsOutsideIt) {
  ChapterList copy;
  {
    std::u32string text = U"前言\n第一章 起程\n正文\n";
    ChapterList list(std::move(text), {{ChapterTitle::heading(3, 6), 0, 13}});
    copy = list;
    EXPECT_TRUE(copy.same_as(list));
    EXPECT_FALSE(copy.same_as(ChapterList(list.text(), {list[0]})));
  }
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy.title(0), U"第一章 起程");
  EXPECT_EQ(copy.text_of(0, 0), U"前言\n第一章 起程\n正文\n");
  EXPECT_TRUE(ChapterList().empty());

  const std::u32string text = U"0123456789";
  struct Case {
    const char* what;
    Chapter chapter;
    bool accepted;
  } cases[] = {
      {"the whole text", {ChapterTitle::heading(0, 10), 0, 10}, true},
      {"a section anywhere", {ChapterTitle::section(999), 10, 10}, true},
      {"an end past the text", {ChapterTitle::heading(0, 1), 0, 11}, false},
      {"a start after the end", {ChapterTitle::heading(0, 1), 5, 4}, false},
      {"a heading past the text", {ChapterTitle::heading(8, 3), 0, 10}, false},
      {"a heading whose end overflows", {ChapterTitle::heading(5, ~size_t{0} - 1), 0, 10}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(ChapterList(text, {c.chapter}));
    } else {
      EXPECT_THROW(ChapterList(text, {c.chapter}), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace karvelin
