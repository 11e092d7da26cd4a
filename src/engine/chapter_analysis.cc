#include "engine/chapter_analysis.h"

#include <string>
#include <vector>

#include "platform/regex.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

// Heading patterns in the order they are tried; the first one that matches any line is used alone.
// The texts are printed as they stand, so they keep their backslashes.
constexpr std::u32string_view kHeadingPatterns[] = {
    UR"(^第[一二三四五六七八九十百千万\d]+章[^\n]*)",
    UR"(^第[\d]+章[^\n]*)",
    UR"(^第[一二三四五六七八九十百千万]+章[^\n]*)",
    UR"(^第[\d]+节[^\n]*)",
    UR"(^Chapter\s*[\d]+[^\n]*)",
    UR"(^[\d]+\.[^\n]*)",
    UR"(^[一二三四五六七八九十百千万]+、[^\n]*)",
};

// Separator lines: five or more of one character and nothing else.
constexpr std::u32string_view kSeparatorPatterns[] = {
    UR"(^-{5,}\s*$)",
    UR"(^={5,}\s*$)",
    UR"(^\*{5,}\s*$)",
};

// A separator kind must occur at least this often, in less than one line of this many, and
// fewer times than the limit.
constexpr size_t kMinSeparators = 20;
constexpr size_t kLinesPerSeparator = 20;
constexpr size_t kSeparatorLimit = 1000;

// One line of the text, stripped: `start` is the offset of its first non-space character.
struct Line {
  size_t start;
  std::u32string_view text;
};

// The text divided at line feeds only: N line feeds give N + 1 lines.
std::vector<Line> split_lines(std::u32string_view content) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (true) {
    size_t end = content.find(U'\n', begin);
    if (end == std::u32string_view::npos) end = content.size();
    std::u32string_view raw = content.substr(begin, end - begin);
    lines.push_back({begin + leading_space(raw), strip(raw)});
    if (end == content.size()) break;
    begin = end + 1;
  }
  return lines;
}

// The lines that match `pattern`, in order.
std::vector<const Line*> find_hits(const std::vector<Line>& lines, std::u32string_view pattern) {
  Regex regex(pattern);
  std::vector<const Line*> hits;
  for (const Line& line : lines) {
    if (regex.matches_start(line.text)) hits.push_back(&line);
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

  for (std::u32string_view pattern : kHeadingPatterns) {
    std::vector<const Line*> hits = find_hits(lines, pattern);
    if (hits.empty()) continue;
    console.print(U"使用模式 '" + std::u32string(pattern) + U"' 找到 " + decimal(hits.size()) +
                  U" 个章节");
    for (const Line* line : hits) add(std::u32string(line->text), *line);
    return chapters;
  }

  console.print(U"未找到标准章节格式，尝试其他方法...");
  for (std::u32string_view pattern : kSeparatorPatterns) {
    std::vector<const Line*> hits = find_hits(lines, pattern);
    size_t n = hits.size();
    if (n < kMinSeparators || kLinesPerSeparator * n >= lines.size() || n >= kSeparatorLimit) {
      continue;
    }
    console.print(U"使用分隔符模式找到 " + decimal(n) + U" 个分段");
    for (size_t i = 0; i < n; ++i) add(U"分段 " + decimal(i + 1), *hits[i]);
    return chapters;
  }
  return chapters;
}

}  // namespace karvelin
