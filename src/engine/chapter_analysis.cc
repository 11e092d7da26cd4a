#include "engine/chapter_analysis.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/regex.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

bool is_di(char32_t c) { return c == U'第'; }
bool is_capital_c(char32_t c) { return c == U'C'; }
bool is_hyphen(char32_t c) { return c == U'-'; }
bool is_equals(char32_t c) { return c == U'='; }
bool is_asterisk(char32_t c) { return c == U'*'; }

bool is_numeral(char32_t c) {
  return std::u32string_view(U"一二三四五六七八九十百千万").find(c) != std::u32string_view::npos;
}

// Whether `c` may be a decimal digit (Nd) to the regex engine, whatever Unicode version it
// follows: false only in ranges that hold no digit in any version (ASCII other than 0-9, CJK
// punctuation and the CJK ideographs), so that the engine still decides every other character.
bool may_be_digit(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return !(c >= 0x3000 && c <= 0x303F) && !(c >= 0x3400 && c <= 0x4DBF) &&
         !(c >= 0x4E00 && c <= 0x9FFF);
}

// A pattern and a test that every line it matches passes on its first character. Most lines of
// prose fail that test, and skipping them spares the regex engine's call and its validity scan
// of the whole line; the engine alone decides the lines that pass.
struct Pattern {
  std::u32string_view text;
  bool (*may_start)(char32_t);
};

// Heading patterns in the order they are tried; the first one that matches any line is used alone.
// The texts are printed as they stand, so they keep their backslashes.
constexpr Pattern kHeadingPatterns[] = {
    {UR"(^第[一二三四五六七八九十百千万\d]+章[^\n]*)", is_di},
    {UR"(^第[\d]+章[^\n]*)", is_di},
    {UR"(^第[一二三四五六七八九十百千万]+章[^\n]*)", is_di},
    {UR"(^第[\d]+节[^\n]*)", is_di},
    {UR"(^Chapter\s*[\d]+[^\n]*)", is_capital_c},
    {UR"(^[\d]+\.[^\n]*)", may_be_digit},
    {UR"(^[一二三四五六七八九十百千万]+、[^\n]*)", is_numeral},
};

// Separator lines: five or more of one character and nothing else.
constexpr Pattern kSeparatorPatterns[] = {
    {UR"(^-{5,}\s*$)", is_hyphen},
    {UR"(^={5,}\s*$)", is_equals},
    {UR"(^\*{5,}\s*$)", is_asterisk},
};

// A separator kind must occur at least this often, in less than one line of this many, and
// fewer times than the limit.
constexpr size_t kMinSeparators = 20;
constexpr size_t kLinesPerSeparator = 20;
constexpr size_t kSeparatorLimit = 1000;

// One line of the text, stripped: its text is [start, end) of the content.
struct Line {
  size_t start;
  size_t end;
};

// Line feeds are looked for a block at a time: a count without an early exit is a loop the compiler
// runs on several characters at once, and most blocks of prose hold none.
constexpr size_t kBlock = 64;

uint32_t line_feeds_in_block(const char32_t* p) {
  uint32_t n = 0;
  for (size_t j = 0; j < kBlock; ++j) n += p[j] == U'\n';
  return n;
}

// The offset of the first line feed at or after `from`, or the text's length.
size_t find_line_feed(std::u32string_view text, size_t from) {
  size_t i = from;
  while (i + kBlock <= text.size() && line_feeds_in_block(text.data() + i) == 0) i += kBlock;
  while (i < text.size() && text[i] != U'\n') ++i;
  return i;
}

// The text divided at line feeds only: N line feeds give N + 1 lines.
std::vector<Line> split_lines(std::u32string_view content) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (true) {
    size_t end = find_line_feed(content, begin);
    size_t start = begin;
    while (start < end && is_space(content[start])) ++start;
    size_t stop = end;
    while (stop > start && is_space(content[stop - 1])) --stop;
    lines.push_back({start, stop});
    if (end == content.size()) break;
    begin = end + 1;
  }
  return lines;
}

// The indices of the lines that `pattern` matches, in order.
std::vector<size_t> find_hits(std::u32string_view content, const std::vector<Line>& lines,
                              const Pattern& pattern) {
  Regex regex(pattern.text);
  std::vector<size_t> hits;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.start == line.end || !pattern.may_start(content[line.start])) continue;
    if (regex.matches_start(content.substr(line.start, line.end - line.start))) hits.push_back(i);
  }
  return hits;
}

std::u32string decimal(size_t n) {
  std::string digits = std::to_string(n);
  return std::u32string(digits.begin(), digits.end());
}

}  // namespace

std::vector<Chapter> find_chapters(std::u32string_view content, Console& console) {
  const std::vector<Line> lines = split_lines(content);

  std::vector<Chapter> chapters;
  // Each hit starts on its own line, so a note or preface that quotes a heading's text is never
  // cut in the middle.
  auto add = [&](std::u32string title, const Line& line) {
    if (!chapters.empty()) chapters.back().end_pos = line.start;
    chapters.push_back({std::move(title), line.start, content.size()});
  };

  for (const Pattern& pattern : kHeadingPatterns) {
    std::vector<size_t> hits = find_hits(content, lines, pattern);
    if (hits.empty()) continue;
    console.print(U"使用模式 '" + std::u32string(pattern.text) + U"' 找到 " + decimal(hits.size()) +
                  U" 个章节");
    chapters.reserve(hits.size());
    for (size_t i : hits) {
      const Line& line = lines[i];
      add(std::u32string(content.substr(line.start, line.end - line.start)), line);
    }
    return chapters;
  }

  console.print(U"未找到标准章节格式，尝试其他方法...");
  for (const Pattern& pattern : kSeparatorPatterns) {
    std::vector<size_t> hits = find_hits(content, lines, pattern);
    size_t n = hits.size();
    if (n < kMinSeparators || kLinesPerSeparator * n >= lines.size() || n >= kSeparatorLimit) {
      continue;
    }
    console.print(U"使用分隔符模式找到 " + decimal(n) + U" 个分段");
    chapters.reserve(n);
    for (size_t i = 0; i < n; ++i) add(U"分段 " + decimal(i + 1), lines[hits[i]]);
    return chapters;
  }
  return chapters;
}

}  // namespace karvelin
