#include "engine/chapter_analysis.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory.h"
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
  switch (c) {
    case U'零':
    case U'〇':
    case U'一':
    case U'二':
    case U'三':
    case U'四':
    case U'五':
    case U'六':
    case U'七':
    case U'八':
    case U'九':
    case U'十':
    case U'百':
    case U'千':
    case U'万':
      return true;
    default:
      return false;
  }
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
// of the whole line. For the commonest heading there is also a test that only lines the pattern
// surely matches pass, since a text of headings alone calls the engine millions of times; the
// engine decides every other line.
struct Pattern {
  std::u32string_view text;
  bool (*may_start)(char32_t);
  bool (*surely_matches)(std::u32string_view) = nullptr;
};

// 第, then numerals of the class or ASCII digits (which are decimal digits in every Unicode
// version), then 章: the first pattern matches such a line whatever follows, as long as every
// element of the rest of the line is a character (the engine matches nothing in a line that holds
// a surrogate or a value above U+10FFFF).
bool surely_numbered_chapter(std::u32string_view line) {
  size_t i = 1;
  while (i < line.size() && ((line[i] >= U'0' && line[i] <= U'9') || is_numeral(line[i]))) ++i;
  return i > 1 && i < line.size() && line[i] == U'章' && line.front() == U'第' &&
         valid_code_points(line.substr(i + 1));
}

// Heading patterns in the order they are tried; the first one that matches any line is used alone.
// The texts are printed as they stand, so they keep their backslashes.
constexpr Pattern kHeadingPatterns[] = {
    {UR"(^第[零〇一二三四五六七八九十百千万\d]+章[^\n]*)", is_di, surely_numbered_chapter},
    {UR"(^第[\d]+章[^\n]*)", is_di},
    {UR"(^第[零〇一二三四五六七八九十百千万]+章[^\n]*)", is_di},
    {UR"(^第[\d]+节[^\n]*)", is_di},
    {UR"(^Chapter\s*[\d]+[^\n]*)", is_capital_c},
    {UR"(^[\d]+\.[^\n]*)", may_be_digit},
    {UR"(^[零〇一二三四五六七八九十百千万]+、[^\n]*)", is_numeral},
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

// Whether a line that begins with `c` may match a pattern of either table: the union of the
// tables' tests, written out rather than called through them, since it runs on every line.
bool may_start_any(char32_t c) {
  return is_di(c) || is_numeral(c) || may_be_digit(c) || is_capital_c(c) || is_hyphen(c) ||
         is_equals(c) || is_asterisk(c);
}

// Line feeds are looked for a block at a time: a count without an early exit is a loop the compiler
// runs on several characters at once, and most blocks of prose hold none. A short line ends
// before a block would be counted, so the first few characters are looked at one by one.
constexpr size_t kBlock = 64;
constexpr size_t kShortLine = 16;

uint32_t line_feeds_in_block(const char32_t* p) {
  uint32_t n = 0;
  for (size_t j = 0; j < kBlock; ++j) n += p[j] == U'\n';
  return n;
}

// The offset of the first line feed at or after `from`, or the text's length.
size_t find_line_feed(std::u32string_view text, size_t from) {
  size_t i = from;
  for (const size_t stop = std::min(text.size(), from + kShortLine); i < stop; ++i) {
    if (text[i] == U'\n') return i;
  }
  while (i + kBlock <= text.size() && line_feeds_in_block(text.data() + i) == 0) i += kBlock;
  while (i < text.size() && text[i] != U'\n') ++i;
  return i;
}

// Calls `visit` with each line of `content` that may match a pattern, stripped, in order, and
// returns how many lines the text has: only a line feed divides lines, and N line feeds give N + 1
// lines. The lines are taken one at a time and never kept, since a text of short lines holds
// about as many lines as characters. Whitespace is passed over one character at a time across
// line ends (runs of empty lines a block at a time), and a line whose first other character no
// pattern may start with is passed over to its line feed without being stripped.
template <typename Visit>
size_t for_each_line(std::u32string_view content, Visit&& visit) {
  const char32_t* const text = content.data();
  const size_t size = content.size();
  size_t line_feeds = 0;
  size_t i = 0;
  while (i < size) {
    const char32_t c = text[i];
    if (c == U'\n') {
      ++line_feeds;
      ++i;
      if (i < size && text[i] == U'\n') {
        while (i + kBlock <= size && line_feeds_in_block(text + i) == kBlock) {
          line_feeds += kBlock;
          i += kBlock;
        }
      }
    } else if (is_space(c)) {
      ++i;
    } else {
      const size_t end = find_line_feed(content, i + 1);
      if (may_start_any(c)) visit(strip(content.substr(i, end - i)));
      i = end;
    }
  }
  return line_feeds + 1;
}

std::u32string decimal(size_t n) {
  std::string digits = std::to_string(n);
  return std::u32string(digits.begin(), digits.end());
}

// A pattern compiled, with its filter on the first character.
struct Matcher {
  explicit Matcher(const Pattern& p) : pattern(p), regex(p.text) {}
  bool matches(std::u32string_view line) const {
    if (line.empty() || !pattern.may_start(line.front())) return false;
    if (pattern.surely_matches != nullptr && pattern.surely_matches(line)) return true;
    return regex.matches_start(line);
  }
  const Pattern& pattern;
  Regex regex;
};

// The lines of one separator kind: how many, and where the text of each begins while they are
// few enough to be used.
struct SeparatorHits {
  size_t count = 0;
  std::vector<size_t> starts;
};

// The text before the first heading or separator (a title page, a preface, or whatever precedes
// a numbered line found deep in a text) belongs to the first chapter, so that the parts together
// hold the whole text.
std::vector<Chapter> cover_from_start(std::vector<Chapter> chapters) {
  if (!chapters.empty()) chapters.front().start_pos = 0;
  return chapters;
}

}  // namespace

std::vector<Chapter> find_chapters(std::u32string_view content, Console& console) {
  std::vector<Matcher> headings;
  for (const Pattern& pattern : kHeadingPatterns) headings.emplace_back(pattern);
  std::vector<Matcher> separators;
  for (const Pattern& pattern : kSeparatorPatterns) separators.emplace_back(pattern);

  // One pass over the lines does the work of one pass per pattern. `best` is the first heading
  // pattern in table order that has matched a line so far (the table's size while none has), and
  // `heading_starts` holds where the stripped text of each of its lines begins. When a line
  // matches an earlier pattern, no line before it did, so that pattern's hits start with this line
  // and those of the pattern it replaces are dropped. Patterns after `best` can no longer be
  // chosen and are not tried. Only the offsets are kept while the lines are read, since a text of
  // headings alone has millions, and in blocks that never move as more are added; the records are
  // made once their number is known. Finding each heading line's end again then costs less than
  // keeping it: the memory a kept end takes is fresh memory, which the system must clear.
  size_t best = headings.size();
  std::deque<size_t> heading_starts;
  std::vector<SeparatorHits> separator_hits(separators.size());
  const size_t line_count = for_each_line(content, [&](std::u32string_view line) {
    const size_t start = static_cast<size_t>(line.data() - content.data());
    for (size_t p = 0; p <= best && p < headings.size(); ++p) {
      if (!headings[p].matches(line)) continue;
      if (p < best) {
        best = p;
        heading_starts.clear();
      }
      heading_starts.push_back(start);
      return;
    }
    if (best < headings.size()) return;  // separators only count without headings
    for (size_t k = 0; k < separators.size(); ++k) {
      SeparatorHits& hits = separator_hits[k];
      if (hits.count >= kSeparatorLimit || !separators[k].matches(line)) continue;
      // Past the limit the kind is refused whatever the count, so its positions are let go.
      if (++hits.count < kSeparatorLimit) {
        hits.starts.push_back(start);
      } else {
        hits.starts = {};
      }
    }
  });

  std::vector<Chapter> chapters;
  if (best < headings.size()) {
    console.print(U"使用模式 '" + std::u32string(kHeadingPatterns[best].text) + U"' 找到 " +
                  decimal(heading_starts.size()) + U" 个章节");
    reserve_with_huge_pages(chapters, heading_starts.size());
    for (auto it = heading_starts.begin(); it != heading_starts.end(); ++it) {
      // Each record starts on its own heading line, so a note or preface that quotes a heading's
      // text is never cut in the middle. Its title is the rest of the line, stripped.
      const size_t start = *it;
      const size_t end = std::next(it) != heading_starts.end() ? *std::next(it) : content.size();
      const size_t line_end = find_line_feed(content, start);
      const std::u32string_view title = strip(content.substr(start, line_end - start));
      chapters.push_back(
          {ChapterTitle::heading(static_cast<size_t>(title.data() - content.data()), title.size()),
           start, end});
    }
    return cover_from_start(std::move(chapters));
  }

  console.print(U"未找到标准章节格式，尝试其他方法...");
  for (const SeparatorHits& hits : separator_hits) {
    const size_t n = hits.count;
    if (n < kMinSeparators || kLinesPerSeparator * n >= line_count || n >= kSeparatorLimit) {
      continue;
    }
    console.print(U"使用分隔符模式找到 " + decimal(n) + U" 个分段");
    chapters.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t end = i + 1 < n ? hits.starts[i + 1] : content.size();
      chapters.push_back({ChapterTitle::section(i + 1), hits.starts[i], end});
    }
    return cover_from_start(std::move(chapters));
  }
  return chapters;
}

}  // namespace karvelin
