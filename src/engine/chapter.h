// The chapter record and the split plan.
#ifndef KARVELIN_ENGINE_CHAPTER_H_
#define KARVELIN_ENGINE_CHAPTER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karvelin {

// A chapter's title: its heading line, stripped, or "分段 N" for a section found by separator
// lines. A title found in a text is usually a view of that text, since a heading line can be as
// long as its whole chapter and a text can hold millions of headings; a view is valid while the
// text it was found in lives unchanged. A title made from a string owns a copy of it. Either way
// it reads as the same characters.
class ChapterTitle {
 public:
  ChapterTitle() = default;
  // Owns a copy.
  ChapterTitle(std::u32string_view text) { assign_copy(text); }  // NOLINT: reads as a string
  ChapterTitle(const std::u32string& text) : ChapterTitle(std::u32string_view(text)) {}  // NOLINT
  ChapterTitle(const char32_t* text) : ChapterTitle(std::u32string_view(text)) {}        // NOLINT
  // A view of `text`, which must outlive the title and stay unchanged.
  static ChapterTitle view_of(std::u32string_view text) {
    ChapterTitle title;
    title.text_ = text;
    return title;
  }

  ChapterTitle(const ChapterTitle& other) { *this = other; }
  ChapterTitle& operator=(const ChapterTitle& other) {
    if (this == &other) return *this;
    if (other.owned_) {
      assign_copy(other.text_);
    } else {
      owned_.reset();
      text_ = other.text_;
    }
    return *this;
  }
  ChapterTitle(ChapterTitle&&) noexcept = default;
  ChapterTitle& operator=(ChapterTitle&&) noexcept = default;

  std::u32string_view text() const { return text_; }
  operator std::u32string_view() const { return text_; }  // NOLINT: reads as a string
  size_t size() const { return text_.size(); }
  bool is_view() const { return !owned_ && !text_.empty(); }

  // Makes a view into a title of its own, so that it no longer depends on its text.
  void own() {
    if (is_view()) assign_copy(text_);
  }

  friend bool operator==(const ChapterTitle& a, std::u32string_view b) { return a.text_ == b; }

 private:
  void assign_copy(std::u32string_view text) {
    std::unique_ptr<char32_t[]> copy;
    if (!text.empty()) {
      copy = std::make_unique_for_overwrite<char32_t[]>(text.size());
      text.copy(copy.get(), text.size());
    }
    text_ = copy ? std::u32string_view(copy.get(), text.size()) : std::u32string_view();
    owned_ = std::move(copy);
  }

  std::u32string_view text_;
  std::unique_ptr<char32_t[]> owned_;  // the characters of text_ when the title owns them
};

// One chapter: its title and its half-open range [start_pos, end_pos) of code points in the text.
struct Chapter {
  ChapterTitle title;
  size_t start_pos = 0;
  size_t end_pos = 0;
  bool operator==(const Chapter&) const = default;
};

// Groups of consecutive 0-based chapter indices, in order, each chapter in exactly one group.
using SplitPlan = std::vector<std::vector<size_t>>;

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_CHAPTER_H_
