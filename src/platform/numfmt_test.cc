/*
 * Checks fixed, shortest, rjust and ljust against tables of expected text. Each table case runs
 * under SCOPED_TRACE, so a failure names the value it came from. One test reads shortest's output
 * back with strtod to show that no precision is lost.
 */
#include "platform/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace karvelin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Dividing a byte count by this gives exact binary fractions. For example, 131072 / kMB is exactly
// 0.125, a true tie that fixed must send to the even digit ("0.12").
constexpr double kMB = 1024.0 * 1024.0;

TEST(NumfmtTest, FixedRoundsTheExactBinaryValue) {
  // One row per call of fixed: the input, the decimals asked for, and the exact text expected.
  struct Case {
    double value;
    int decimals;
    std::string text;
  } cases[] = {
      // Exact ties go to the even digit.
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {256 / 1024.0, 1, "0.2"},
      {768 / 1024.0, 1, "0.8"},
      {131072 / kMB, 2, "0.12"},
      {393216 / kMB, 2, "0.38"},
      // Decimal-looking ties are not ties in binary.
      {2.675, 2, "2.67"},  // 2.67499999...
      {1.005, 2, "1.00"},  // 1.00499999...
      {0.15, 1, "0.1"},    // 0.14999999...
      {0.35, 1, "0.3"},    // 0.34999999...
      {0.45, 1, "0.5"},    // 0.45000000...01
      // Sizes as the chapter list and the preview show them.
      {51 / 1024.0, 1, "0.0"},
      {52 / 1024.0, 1, "0.1"},
      {1536 / 1024.0, 1, "1.5"},
      {1048576 / 1024.0, 1, "1024.0"},
      {5242 / kMB, 2, "0.00"},
      {5243 / kMB, 2, "0.01"},
      {1048576 / kMB, 2, "1.00"},
      {1000 / 3.0 / 1024.0, 1, "0.3"},
      {12345678.0, 2, "12345678.00"},  // no thousands separators
      {1e20, 2, "100000000000000000000.00"},
      {0.0, 2, "0.00"},
      {0.0, 0, "0"},
      // Only negative values get a minus sign.
      {-0.0, 2, "0.00"},
      {-1.5, 1, "-1.5"},
      {-0.125, 2, "-0.12"},
      {-0.001, 2, "-0.00"},
      {kInf, 2, "inf"},
      {-kInf, 1, "-inf"},
      {std::nan(""), 2, "nan"},
      {-std::nan(""), 2, "nan"},
  };
  // The trace shows the value and the decimals, since several rows share a value.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_EQ(fixed(c.value, c.decimals), c.text);
  }
}

// fixed sizes its buffer as decimals + 312. So 1e300 with 2 decimals needs 301 digits plus ".00",
// 304 characters in all. The largest double, with 0 decimals, needs 309 digits and no point.
TEST(NumfmtTest, FixedHasEveryDigitOfAHugeValue) {
  std::string text = fixed(1e300, 2);
  ASSERT_EQ(text.size(), 301u + 3u);
  EXPECT_EQ(text.substr(0, 17), "10000000000000000");  // 1e300 is 1000000000000000052504...
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
  EXPECT_EQ(fixed(std::numeric_limits<double>::max(), 0).size(), 309u);
}

// The rows 0.0001 / 9.999e-05 and 9999999999999998.0 / 1e+16 pin where shortest switches between
// fixed and exponent form: at exponents -4 and 16.
TEST(NumfmtTest, Shortest) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {5, "5.0"},
      {0.5, "0.5"},
      {10, "10.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},  // the smallest magnitude in fixed notation
      {0.00009999, "9.999e-05"},
      {0.00001, "1e-05"},
      {2.5e-5, "2.5e-05"},
      {1.5e-07, "1.5e-07"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},  // the largest below 1e16 in fixed notation
      {1e16, "1e+16"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {1e22, "1e+22"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {0.0, "0.0"},
      {-5, "-5.0"},
      {-1.5e-07, "-1.5e-07"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value << ", expected " << c.text);
    EXPECT_EQ(shortest(c.value), c.text);
  }
}

// Equality is exact, so a single lost digit fails. The last value, 5e-324 * 3, is below the normal
// range.
TEST(NumfmtTest, ShortestReadsBackAsTheSameNumber) {
  const double values[] = {1.0 / 3, 2.0 / 3, 1e-5 / 3, 7e22 / 3, 0.07, 4.35, 1e23, 5e-324 * 3};
  for (double v : values) {
    std::string text = shortest(v);
    SCOPED_TRACE(text);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
  }
}

// Widths count code points, not bytes. "第一章" is 9 bytes but 3 code points, so width 5 adds two
// spaces.
TEST(NumfmtTest, JustifyCountsCodePoints) {
  struct Case {
    std::string text;
    size_t width;
    std::string right, left;
  } cases[] = {
      {"3", 3, "  3", "3  "},
      {"20", 3, " 20", "20 "},
      {"第一章", 5, "  第一章", "第一章  "},
      {"第一章", 3, "第一章", "第一章"},                       // exactly the width
      {"第一章 开始了", 4, "第一章 开始了", "第一章 开始了"},  // longer: never cut
      {"", 2, "  ", "  "},
      {"abc", 0, "abc", "abc"},
      {"𠀀a", 3, " 𠀀a", "𠀀a "},  // a four-byte character is one
  };
  // Each row checks both directions with the same text and width.
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.width));
    EXPECT_EQ(rjust(c.text, c.width), c.right);
    EXPECT_EQ(ljust(c.text, c.width), c.left);
  }
}

}  // namespace
}  // namespace karvelin
