#include "platform/utext.h"

#include <gtest/gtest.h>

namespace karvelin {
namespace {

TEST(UtextTest, WhitespaceIsExactlyTheTwentyNine) {
  std::u32string all;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (is_space(c)) all += c;
  }
  const std::u32string expected =
      U"\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
      U"\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  EXPECT_EQ(all, expected);
  EXPECT_EQ(all.size(), 29u);
}

TEST(UtextTest, Strip) {
  struct Case {
    std::u32string in, out;
  } cases[] = {
      {U"", U""},
      {U" \t\n", U""},
      {U"\u3000\u3000第一章 开始\u3000 ", U"第一章 开始"},
      {U"\x1c\x1f第一章\x85", U"第一章"},
      {U"\u200b第一章\ufeff", U"\u200b第一章\ufeff"},  // not whitespace
      {U"a b", U"a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.in));
    EXPECT_EQ(strip(c.in), c.out);
  }
  EXPECT_EQ(leading_space(U"\u3000\u3000第"), 2u);
}

TEST(UtextTest, StripUtf8KeepsInvalidBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  \"a.txt\"  ", "\"a.txt\""},
      {"\xe3\x80\x80"
       "a\xe3\x80\x80",
       "a"},                           // U+3000 on both sides
      {"\xff a \xfe", "\xff a \xfe"},  // invalid bytes at the ends stop the strip
      {" \xff ", "\xff"},
      {"\xe3\x80", "\xe3\x80"},                    // a cut sequence is not whitespace
      {" \xf0\x9f\x98\x80 ", "\xf0\x9f\x98\x80"},  // a four-byte character stops the strip
      {" ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(strip_utf8(c.in), c.out);
  }
}

TEST(UtextTest, DecimalDigits) {
  struct Case {
    char32_t c;
    int value;
  } cases[] = {
      {U'0', 0},       {U'9', 9},   {U'\uff15', 5},  {U'\u0663', 3}, {U'\U0001D7D8', 0},
      {U'a', -1},      {U'五', -1}, {U'\u00b2', -1},  // superscript two is No, not Nd
      {U'\u2460', -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(digit_value(c.c), c.value);
    EXPECT_EQ(is_decimal_digit(c.c), c.value >= 0);
  }
}

TEST(UtextTest, Utf8RoundTripAndRejects) {
  std::u32string text = U"a\u00e9中\U0001F600\u0000z";
  text += U'\0';
  auto back = from_utf8(to_utf8(text));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, text);

  for (std::string bad :
       {"\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "\x80", "\xff"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(from_utf8(bad).has_value());
  }
}

TEST(UtextTest, ToUtf8KeepsSurrogatesAndLongTexts) {
  // The conversion goes a chunk of characters at a time; a character that is no scalar value
  // (which no decoder produces) is written by its general form, also at a chunk's seam.
  struct Case {
    std::u32string text;
    std::string bytes;
  };
  const std::u32string as(1023, U'a');
  const Case cases[] = {
      {U"\xD800", "\xED\xA0\x80"},
      {U"a\xDFFF"
       U"z",
       "a\xED\xBF\xBF"
       "z"},
      {as + U"\xDC00中", std::string(1023, 'a') + "\xED\xB0\x80\xE4\xB8\xAD"},
      {as + U"中\xDC00", std::string(1023, 'a') + "\xE4\xB8\xAD\xED\xB0\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(to_utf8(c.text), c.bytes);
  }
  std::string emoji;
  for (int i = 0; i < 1500; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(to_utf8(std::u32string(1500, U'\U0001F600')), emoji);
  EXPECT_EQ(to_utf8(U'\xDBFF'), "\xED\xAF\xBF");
  EXPECT_FALSE(from_utf8(to_utf8(U"\xD800")).has_value());
}

TEST(UtextTest, AsciiLower) {
  EXPECT_EQ(ascii_lower(U"YES 是 Ä"), U"yes 是 Ä");
  EXPECT_EQ(ascii_lower(std::string("BOOK.TXT")), "book.txt");
}

}  // namespace
}  // namespace karvelin
