#include "platform/regex.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/utext.h"

namespace karvelin {
namespace {

TEST(RegexTest, MatchesAtTheStartWithoutReachingTheEnd) {
  struct Case {
    std::u32string pattern, subject;
    bool matches;
  } cases[] = {
      {U"第", U"第一章", true},
      {U"章", U"第一章", false},  // anchored at the start
      {U"^第[一二三]+章", U"第三章 开始", true},
      {U"^第[一二三]+章", U"第四章", false},
      {U"^-{5,}$", U"-----", true},
      {U"^-{5,}$", U"----- x", false},
      // Only a line feed ends a line: '$' does not stop before U+2028 or U+0085.
      {U"^a$", U"a\u2028", false},
      {U"^a$", U"a\x85", false},
      {U"^a.b", U"a\u2028b", true},
      {U"^$", U"", true},
      {U"^a", U"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.pattern) + " on " + to_utf8(c.subject));
    EXPECT_EQ(Regex(c.pattern).matches_start(c.subject), c.matches);
  }
}

TEST(RegexTest, DigitIsAnyDecimalDigit) {
  Regex digit(U"^\\d$");
  Regex in_class(U"^[\\d]$");
  struct Case {
    char32_t c;
    bool digit;
  } cases[] = {
      {U'7', true},          {U'\uff17', true},  // full-width seven
      {U'\u0663', true},                         // Arabic-Indic three
      {U'\u0969', true},                         // Devanagari three
      {U'\U0001D7D8', true},                     // mathematical double-struck zero
      {U'\u00b2', false},                        // superscript two (No)
      {U'\u2167', false},                        // Roman numeral eight (Nl)
      {U'七', false},        {U'a', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    std::u32string s(1, c.c);
    EXPECT_EQ(digit.matches_start(s), c.digit);
    EXPECT_EQ(in_class.matches_start(s), c.digit);
  }
}

// \s, \S and \s inside a class mean exactly the program's whitespace, over every code point.
TEST(RegexTest, SpaceIsTheProgramsWhitespace) {
  Regex space(U"^\\s$");
  Regex not_space(U"^\\S$");
  Regex in_class(U"^[x\\s]$");
  Regex negated_class(U"^[^\\s]$");
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::u32string s(1, c);
    bool expected = is_space(c);
    if (space.matches_start(s) != expected || not_space.matches_start(s) == expected ||
        in_class.matches_start(s) != (expected || c == U'x') ||
        negated_class.matches_start(s) == expected) {
      ADD_FAILURE() << "code point " << static_cast<uint32_t>(c);
    }
  }
}

// The rewriting of \s must not touch a \s that is quoted or escaped, nor lose track of classes.
TEST(RegexTest, SpaceRewritingRespectsSyntax) {
  struct Case {
    std::u32string pattern, subject;
    bool matches;
  } cases[] = {
      {U"^\\Q\\s\\E$", U"\\s", true},
      {U"^\\Q\\s\\E$", U" ", false},
      {U"^\\\\s$", U"\\s", true},  // an escaped backslash, then a plain s
      {U"^[]\\s]+$", U"]\x1c]", true},
      {U"^[\\]\\s]+$", U"]\x1f", true},
      {U"^[[:alpha:]\\s]+$", U"ab\x1d", true},
      {U"^[[:alpha:]\\s]+$", U"ab1", false},
      {U"^(?#\\s)a$", U"a", true},
      {U"^Chapter\\s*\\d+", U"Chapter\u30007", true},
      {U"^Chapter\\s*\\d+", U"Chapter\x1e 7", true},
      {U"^Chapter\\s*\\d+", U"Chapter\u200b7", false},  // zero width space is no whitespace
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.pattern) + " on " + to_utf8(c.subject));
    EXPECT_EQ(Regex(c.pattern).matches_start(c.subject), c.matches);
  }
}

TEST(RegexTest, InvalidSubjectMatchesNothing) {
  Regex any(U"^");
  Regex anything(U"^[^\\n]*");
  for (char32_t bad :
       {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(static_cast<uint32_t>(bad));
    std::u32string subject = U"第一章";
    subject += bad;
    EXPECT_FALSE(any.matches_start(subject));
    EXPECT_FALSE(anything.matches_start(subject));
    EXPECT_TRUE(anything.matches_start(U"第一章"));  // the match data is still usable
  }
}

TEST(RegexTest, EmptyViewWithoutData) {
  EXPECT_TRUE(Regex(U"^\\s*$").matches_start(std::u32string_view()));
  EXPECT_FALSE(Regex(U"^x").matches_start(std::u32string_view()));
}

TEST(RegexTest, BadPatternThrowsWithTheLibraryMessage) {
  struct Case {
    std::u32string pattern;
    std::string message_part;
  } cases[] = {
      {U"^第(一", "missing closing parenthesis"},
      {U"^[一二", "missing terminating ] for character class"},
      {U"\\s*+*", "at offset 4"},  // the offset counts in the pattern as written
      {U"[a\\S]", "\\S inside a character class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.pattern));
    try {
      Regex regex(c.pattern);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST(RegexTest, MovedRegexKeepsItsPattern) {
  Regex a(U"^a");
  Regex b(std::move(a));
  EXPECT_TRUE(b.matches_start(U"ab"));
  Regex c(U"^c");
  c = std::move(b);
  EXPECT_TRUE(c.matches_start(U"ab"));
  EXPECT_FALSE(c.matches_start(U"cb"));
}

}  // namespace
}  // namespace karvelin
