#include "console/answers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace karvelin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AnswersTest, IsYes) {
  struct Case {
    std::string answer;
    bool yes;
  } cases[] = {
      {"y", true},
      {"Y", true},
      {"yes", true},
      {"YES", true},
      {"yEs", true},
      {" yes ", true},
      {"\tY\r\n", true},
      {"是", true},
      {"确定", true},
      {"\u3000是\u3000", true},
      {"\u00a0确定\u2029", true},
      {"n", false},
      {"no", false},
      {"", false},
      {"   ", false},
      {"yes!", false},
      {"ye s", false},
      {"yy", false},
      {"是的", false},
      {"确 定", false},
      {"\uff59", false},     // full-width y
      {"\u200by", false},    // a zero-width space is not whitespace
      {"\ufeffyes", false},  // nor is a byte-order mark
      {"y\xff", false},      // invalid UTF-8
      {"\xff", false},
      {"\xe6\x98", false},  // "是" cut short
      {std::string("y\0", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    EXPECT_EQ(is_yes(c.answer), c.yes);
  }
}

TEST(AnswersTest, ParseSizeAccepts) {
  struct Case {
    std::string answer;
    double value;
  } cases[] = {
      {"5", 5},
      {"5.0", 5},
      {"+5", 5},
      {"0.5", 0.5},
      {".5", 0.5},
      {"5.", 5},
      {"00005", 5},
      {"1e1", 10},
      {"1E1", 10},
      {"1e+1", 10},
      {"2.5e-1", 0.25},
      {"5e0", 5},
      {"1_0", 10},
      {"1_000", 1000},
      {"1_0.2_5", 10.25},
      {"1e1_0", 1e10},
      {"-3", -3},
      {"0", 0},
      {"  5  ", 5},
      {"\t5\n", 5},
      {"\u30005\u3000", 5},
      {"\u20035\u205f", 5},
      // Every decimal digit counts as its value, whatever its script.
      {"\uff15", 5},           // full-width five
      {"\uff11\uff10", 10},    // full-width one, zero
      {"\u0665", 5},           // Arabic-Indic five
      {"\u06f5.\u06f5", 5.5},  // extended Arabic-Indic
      {"\u096b", 5},           // Devanagari five
      {"1_\uff15", 15},        // an underscore between digits of different scripts
      {"\U0001d7d3", 5},       // mathematical bold five, outside the BMP
      {"1e\uff12", 100},
      // The nearest double, correctly rounded.
      {"0.1", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      {"9007199254740993", 9007199254740992.0},  // a tie, to even
      {"9007199254740995", 9007199254740996.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1.7976931348623157e308", DBL_MAX},
      {"0.000000000000000000000000000000000000000000000000001", 1e-51},
      {"1e-310", 1e-310},  // denormals stay
      {"5e-324", 5e-324},
      // Infinity, by word or by overflow.
      {"inf", kInf},
      {"Infinity", kInf},
      {"INFINITY", kInf},
      {"+iNf", kInf},
      {"-inf", -kInf},
      {"-Infinity", -kInf},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e99999999999999999999", kInf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    std::optional<double> got = parse_size(c.answer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.value);
  }
}

TEST(AnswersTest, ParseSizeSignedZeroAndNan) {
  struct Case {
    std::string answer;
    bool negative;
  } zeros[] = {
      {"0", false},      {"-0", true},        {"+0.0", false}, {"1e-400", false},
      {"-1e-400", true}, {"0e999999", false}, {"-.0_0", true},
  };
  for (const auto& c : zeros) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    std::optional<double> got = parse_size(c.answer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, 0.0);
    EXPECT_EQ(std::signbit(*got), c.negative);
  }
  for (const char* answer : {"nan", "NaN", "-nan", "+NAN"}) {
    SCOPED_TRACE(answer);
    std::optional<double> got = parse_size(answer);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(std::isnan(*got));
    EXPECT_FALSE(*got > 0);
  }
}

TEST(AnswersTest, ParseSizeRejects) {
  const std::string answers[] = {
      "", "   ", "\u3000",
      // Not a number at all, or more than one.
      "abc", "5MB", "5 MB", "1,5", "1 0", "5\t5", "0x10", "0x1p3", "1d5", "5.5.5", "1e1.5", "1e1e1",
      "\uff15\uff2d\uff22",  // full-width 5MB
      "\uff11\uff0c\uff15",  // full-width comma
      // Pieces of a number.
      ".", "+", "-", "e5", ".e5", "1e", "1e+", "1e-", "+-5", "--5", "+.",
      // Underscores anywhere but between two digits.
      "_1", "1_", "1__0", "1_.5", "1._5", "1e_5", "1_e5", "1e5_", "_", "+_1", "in_f",
      // Words other than inf, infinity and nan.
      "infinit", "infinityy", "infin", "in f", "nan1", "nan(1)", "-nan(ind)", "na", "i",
      "\uff49\uff4e\uff46",  // full-width inf
      // Characters that are not decimal digits or not ASCII.
      "\u00b2", "\u00bd", "\u2164", "\u4e94",
      "\u22125",             // superscript 2, 1/2, roman V, 五, minus sign
      "5\u066b5",            // Arabic decimal separator
      "\u200b5", "5\ufeff",  // zero-width space, byte-order mark
      std::string("5\0", 2),
      // Invalid UTF-8.
      "5\xff", "\xff", "\xef\xbc", "\xc0\xb5",  // cut short; an overlong "5"
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE("answer \"" + answer + "\"");
    EXPECT_FALSE(parse_size(answer).has_value());
  }
}

}  // namespace
}  // namespace karvelin
