// The chapter record and the split plan.
#ifndef KARVELIN_ENGINE_CHAPTER_H_
#define KARVELIN_ENGINE_CHAPTER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
    title.data_ = text.data();
    title.size_ = text.size();
    return title;
  }

  ChapterTitle(const ChapterTitle& other) { *this = other; }
  ChapterTitle& operator=(const ChapterTitle& other) {
    if (this == &other) return *this;
    if (other.owned()) {
      assign_copy(other.text());
    } else {
      release();
      data_ = other.data_;
      size_ = other.size_;
    }
    return *this;
  }
  ChapterTitle(ChapterTitle&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  ChapterTitle& operator=(ChapterTitle&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ChapterTitle() { release(); }

  std::u32string_view text() const { return {data_, size_ & ~kOwned}; }
  operator std::u32string_view() const { return text(); }  // NOLINT: reads as a string
  size_t size() const { return size_ & ~kOwned; }
  bool is_view() const { return !owned() && size_ > 0; }

  // Makes a view into a title of its own, so that it no longer depends on its text.
  void own() {
    if (is_view()) assign_copy(text());
  }

  friend bool operator==(const ChapterTitle& a, std::u32string_view b) { return a.text() == b; }

 private:
  // The top bit of size_ tells that data_ was allocated here and is freed here. A title is 16
  // bytes: a text of headings alone holds millions of them.
  static constexpr size_t kOwned = size_t{1} << 63;
  bool owned() const { return (size_ & kOwned) != 0; }
  void release() {
    if (owned()) delete[] data_;
    data_ = nullptr;
    size_ = 0;
  }
  void assign_copy(std::u32string_view text) {
    std::unique_ptr<char32_t[]> copy;
    if (!text.empty()) {
      copy = std::make_unique_for_overwrite<char32_t[]>(text.size());
      text.copy(copy.get(), text.size());
    }
    release();
    size_ = copy ? text.size() | kOwned : 0;
    data_ = copy.release();
  }

  const char32_t* data_ = nullptr;
  size_t size_ = 0;  // with kOwned
};

// One chapter: its title and its half-open range [start_pos, end_pos) of code points in the text.
// 32 bytes, whatever the length of its heading line.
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
