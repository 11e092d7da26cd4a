// Chapter analysis: text made of heading-like pieces (numerals, digits of several scripts, 第,
// 章, 节, Chapter, full stops, separator runs, line feeds, every whitespace character, U+200B,
// U+FEFF, ordinary hanzi), one piece per input byte, through find_chapters.
//
// The expected result is worked out here line by line with hand-written matchers for the heading
// patterns and separator lines, and compared with the records and the printed lines:
// - the right road and pattern, the right number of records and the same titles in order;
// - the records cover the whole text: the first starts at 0, each ends where the next begins and
//   the last at the end of the text, so the parts joined are the text; start positions strictly
//   increase;
// - every record but the first starts where its own line's stripped text stands;
// - heading titles are stripped, non-empty and hold no line feed.
#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chapter_analysis.h"
#include "fuzz_support.h"
#include "platform/console.h"

namespace karvelin::fuzz {
namespace {

constexpr std::u32string_view kPieces[] = {
    // Heading parts.
    U"第",
    U"章",
    U"节",
    U"一",
    U"十",
    U"百",
    U"千",
    U"万",
    U"二",
    U"九",
    U"零",
    U"两",
    U"〇",
    U"卷",
    U"0",
    U"1",
    U"5",
    U"9",
    U"０",
    U"１",
    U"９",
    U"\u0663",
    U"\u0969",
    U"Chapter",
    U"chapter",
    U"CHAPTER",
    U".",
    U"．",
    U"、",
    U"-",
    U"=",
    U"*",
    // Whole headings and separators, so that the fuzzer reaches them early.
    U"第一章",
    U"第12章",
    U"第３节",
    U"Chapter 7",
    U"1.",
    U"一、",
    U"-----",
    U"=====",
    U"*****",
    // Line feeds, and a run of them to make separator sections rare enough.
    U"\n",
    U"\n",
    U"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
    // The 29 whitespace characters, and two look-alikes that are not whitespace.
    U"\t",
    U"\n",
    U"\v",
    U"\f",
    U"\r",
    U"\x1C",
    U"\x1D",
    U"\x1E",
    U"\x1F",
    U" ",
    U"\u0085",
    U"\u00A0",
    U"\u1680",
    U"\u2000",
    U"\u2001",
    U"\u2002",
    U"\u2003",
    U"\u2004",
    U"\u2005",
    U"\u2006",
    U"\u2007",
    U"\u2008",
    U"\u2009",
    U"\u200A",
    U"\u2028",
    U"\u2029",
    U"\u202F",
    U"\u205F",
    U"\u3000",
    U"\u200B",
    U"\uFEFF",
    // Ordinary text.
    U"的",
    U"天",
    U"人",
    U"说",
    U"a",
    U"x",
};

constexpr std::u32string_view kHeadingPatterns[] = {
    UR"(^第[零〇一二三四五六七八九十百千万\d]+章[^\n]*)",
    UR"(^第[\d]+章[^\n]*)",
    UR"(^第[零〇一二三四五六七八九十百千万]+章[^\n]*)",
    UR"(^第[\d]+节[^\n]*)",
    UR"(^Chapter\s*[\d]+[^\n]*)",
    UR"(^[\d]+\.[^\n]*)",
    UR"(^[零〇一二三四五六七八九十百千万]+、[^\n]*)",
};
constexpr char32_t kSeparatorChars[] = {U'-', U'=', U'*'};

bool is_numeral(char32_t c) {
  return std::u32string_view(U"零〇一二三四五六七八九十百千万").find(c) !=
         std::u32string_view::npos;
}
bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// Length of the run at `i` of characters for which `pred` holds.
template <typename Pred>
size_t run(std::u32string_view s, size_t i, Pred pred) {
  size_t j = i;
  while (j < s.size() && pred(s[j])) ++j;
  return j - i;
}

bool has(std::u32string_view s, size_t i, char32_t c) { return i < s.size() && s[i] == c; }

// Whether the stripped line `s` begins with heading pattern `k` (0-based, table order).
bool heading(size_t k, std::u32string_view s) {
  auto numeral_or_digit = [](char32_t c) { return is_numeral(c) || is_digit(c); };
  switch (k) {
    case 0: {
      size_t n = run(s, 1, numeral_or_digit);
      return has(s, 0, U'第') && n > 0 && has(s, 1 + n, U'章');
    }
    case 1: {
      size_t n = run(s, 1, is_digit);
      return has(s, 0, U'第') && n > 0 && has(s, 1 + n, U'章');
    }
    case 2: {
      size_t n = run(s, 1, is_numeral);
      return has(s, 0, U'第') && n > 0 && has(s, 1 + n, U'章');
    }
    case 3: {
      size_t n = run(s, 1, is_digit);
      return has(s, 0, U'第') && n > 0 && has(s, 1 + n, U'节');
    }
    case 4: {
      if (!s.starts_with(U"Chapter")) return false;
      size_t blanks = run(s, 7, is_white);
      return run(s, 7 + blanks, is_digit) > 0;
    }
    case 5: {
      size_t n = run(s, 0, is_digit);
      return n > 0 && has(s, n, U'.');
    }
    default: {
      size_t n = run(s, 0, is_numeral);
      return n > 0 && has(s, n, U'、');
    }
  }
}

bool separator(char32_t c, std::u32string_view s) {
  return s.size() >= 5 && run(s, 0, [c](char32_t x) { return x == c; }) == s.size();
}

struct Line {
  size_t start;              // offset of the stripped text
  std::u32string_view text;  // the stripped text
};

struct Expected {
  std::vector<std::string> printed;
  std::vector<const Line*> hits;
  bool separators = false;
};

Expected analyse(const std::vector<Line>& lines) {
  Expected e;
  auto decimal = [](size_t n) { return std::to_string(n); };
  for (size_t k = 0; k < std::size(kHeadingPatterns); ++k) {
    for (const Line& line : lines) {
      if (heading(k, line.text)) e.hits.push_back(&line);
    }
    if (!e.hits.empty()) {
      e.printed.push_back("使用模式 '" + utf8(kHeadingPatterns[k]) + "' 找到 " +
                          decimal(e.hits.size()) + " 个章节");
      return e;
    }
  }
  e.printed.push_back("未找到标准章节格式，尝试其他方法...");
  e.separators = true;
  for (char32_t c : kSeparatorChars) {
    e.hits.clear();
    for (const Line& line : lines) {
      if (separator(c, line.text)) e.hits.push_back(&line);
    }
    size_t n = e.hits.size();
    if (n >= 20 && 20 * n < lines.size() && n < 1000) {
      e.printed.push_back("使用分隔符模式找到 " + decimal(n) + " 个分段");
      return e;
    }
  }
  e.hits.clear();
  return e;
}

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void check(std::u32string_view text) {
  std::vector<Line> lines;
  for (size_t begin = 0;;) {
    size_t end = text.find(U'\n', begin);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view raw = text.substr(begin, end - begin);
    std::u32string_view stripped = strip_white(raw);
    lines.push_back({begin + static_cast<size_t>(stripped.data() - raw.data()), stripped});
    if (end == text.size()) break;
    begin = end + 1;
  }
  Expected want = analyse(lines);

  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  std::vector<Chapter> got = find_chapters(text, console);

  std::string what = "text " + code_points(text, 400);
  FUZZ_CHECK(lines_of(out.str()) == want.printed,
             what + ": printed \"" + out.str() + "\", want \"" + want.printed.front() + "\"" +
                 (want.printed.size() > 1 ? " and \"" + want.printed.back() + "\"" : ""));
  FUZZ_CHECK(got.size() == want.hits.size(), what + ": " + std::to_string(got.size()) +
                                                 " records, want " +
                                                 std::to_string(want.hits.size()));
  for (size_t i = 0; i < got.size(); ++i) {
    const Chapter& c = got[i];
    const Line& line = *want.hits[i];
    const std::u32string got_title = c.title.read(text);
    std::string at = what + ": record " + std::to_string(i) + " \"" + utf8(got_title) + "\" [" +
                     std::to_string(c.start_pos) + ", " + std::to_string(c.end_pos) + ")";
    std::u32string title = want.separators ? U"分段 " : U"";
    if (want.separators) {
      std::string n = std::to_string(i + 1);
      title += std::u32string(n.begin(), n.end());
    } else {
      title = std::u32string(line.text);
      FUZZ_CHECK(!title.empty() && strip_white(title) == title &&
                     title.find(U'\n') == std::u32string::npos,
                 at + ": not a stripped one-line title");
    }
    FUZZ_CHECK(got_title == title, at + ": want title \"" + utf8(title) + "\"");
    if (i > 0) FUZZ_CHECK(c.start_pos > got[i - 1].start_pos, at + ": start does not increase");
    size_t next = i + 1 < got.size() ? got[i + 1].start_pos : text.size();
    FUZZ_CHECK(c.end_pos == next, at + ": end is not " + std::to_string(next));
    const size_t want_start = i == 0 ? 0 : line.start;
    FUZZ_CHECK(c.start_pos == want_start, at + ": start is not " + std::to_string(want_start));
  }
  // The records joined are the text, character for character.
  std::u32string joined;
  for (const Chapter& c : got) joined += text.substr(c.start_pos, c.end_pos - c.start_pos);
  FUZZ_CHECK(got.empty() || joined == text, what + ": the records joined are not the text");
}

}  // namespace
}  // namespace karvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using karvelin::fuzz::kPieces;
  std::u32string text;
  for (size_t i = 0; i < size; ++i) text += kPieces[data[i] % std::size(kPieces)];
  karvelin::fuzz::check(text);
  return 0;
}
