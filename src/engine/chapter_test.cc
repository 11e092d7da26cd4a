#include "engine/chapter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace karvelin {
namespace {

// A title reads as the same characters whether it owns them or views a text; a copy of a view
// views the same text, a copy of an owned title owns its own characters, and own() cuts a view
// loose from its text.
TEST(ChapterTitleTest, OwnedAndViewedTitlesReadTheSame) {
  std::u32string text = U"前言\n第一章 起程\n";
  const std::u32string_view heading = std::u32string_view(text).substr(3, 6);

  ChapterTitle view = ChapterTitle::view_of(heading);
  ChapterTitle owned = std::u32string(U"第一章 起程");
  EXPECT_TRUE(view.is_view());
  EXPECT_FALSE(owned.is_view());
  EXPECT_EQ(view, U"第一章 起程");
  EXPECT_EQ(owned, view.text());
  EXPECT_EQ(view.text().data(), heading.data());

  ChapterTitle view_copy = view;
  EXPECT_EQ(view_copy.text().data(), heading.data());
  ChapterTitle owned_copy = owned;
  EXPECT_NE(owned_copy.text().data(), owned.text().data());
  EXPECT_EQ(owned_copy, U"第一章 起程");

  ChapterTitle kept = view;
  kept.own();
  EXPECT_FALSE(kept.is_view());
  text.assign(text.size(), U'x');  // the text changes; the owned titles do not
  EXPECT_EQ(kept, U"第一章 起程");
  EXPECT_EQ(owned_copy, U"第一章 起程");
  EXPECT_EQ(view, U"xxxxxx");

  // Assignments, to itself too, and moves keep what they hold.
  const ChapterTitle& itself = owned_copy;
  owned_copy = itself;
  EXPECT_EQ(owned_copy, U"第一章 起程");
  owned_copy = view;
  EXPECT_TRUE(owned_copy.is_view());
  owned_copy = owned;
  EXPECT_EQ(owned_copy, U"第一章 起程");
  ChapterTitle moved = std::move(owned_copy);
  EXPECT_EQ(moved, U"第一章 起程");
  moved = ChapterTitle(U"分段 2");
  EXPECT_EQ(moved, U"分段 2");
  EXPECT_EQ(ChapterTitle(), U"");
}

}  // namespace
}  // namespace karvelin
