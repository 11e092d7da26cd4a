/*
 * Keeps chapter lists that share one immutable text. The constructor checks each chapter's span
 * and heading against that text before storing any of them. text_of returns a view into the text
 * from one chapter's start to another's end. ChapterTitle::read yields a title as a slice of the
 * text or, for a section, as a numbered label.
 */
#include "engine/chapter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace karvelin {

std::u32string ChapterTitle::read(std::u32string_view text, size_t max_chars) const {
  if (is_section()) {
    const std::string digits = std::to_string(pos_);
    return (U"分段 " + std::u32string(digits.begin(), digits.end())).substr(0, max_chars);
  }
  if (pos_ >= text.size()) return {};
  return std::u32string(text.substr(pos_, std::min(size_, max_chars)));
}

ChapterList::ChapterList()
    : text_(std::make_shared<const std::u32string>()),
      chapters_(std::make_shared<const std::vector<Chapter>>()) {}

ChapterList::ChapterList(std::shared_ptr<const std::u32string> text, std::vector<Chapter> chapters)
    : text_(text ? std::move(text) : std::make_shared<const std::u32string>()) {
  const size_t size = text_->size();
  for (const Chapter& c : chapters) {
    // pos is checked first, so size - pos cannot underflow. Comparing against size - pos rather
    // than pos + size keeps a huge heading size from wrapping around.
    const bool heading_inside = c.title.pos() <= size && c.title.size() <= size - c.title.pos();
    if (c.start_pos > c.end_pos || c.end_pos > size || !heading_inside) {
      throw std::invalid_argument("a chapter lies outside the text of its list");
    }
  }
  chapters_ = std::make_shared<const std::vector<Chapter>>(std::move(chapters));
}

ChapterList::ChapterList(std::u32string text, std::vector<Chapter> chapters)
    : ChapterList(std::make_shared<const std::u32string>(std::move(text)), std::move(chapters)) {}

std::u32string_view ChapterList::text_of(size_t first, size_t last) const {
  const size_t start = (*this)[first].start_pos;
  const size_t end = (*this)[last].end_pos;
  if (end < start) throw std::invalid_argument("chapters out of order");
  return std::u32string_view(*text_).substr(start, end - start);
}

}  // namespace karvelin
