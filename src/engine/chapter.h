// The chapter record, the chapter list and the split plan.
#ifndef KARVELIN_ENGINE_CHAPTER_H_
#define KARVELIN_ENGINE_CHAPTER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karvelin {

// A chapter's title, kept as where it stands rather than as characters: a heading line can be as
// long as its whole chapter, and a text of headings alone holds millions of them. It holds no
// pointer, so a title never depends on any text staying alive; it is read from the text its
// chapter was found in.
class ChapterTitle {
 public:
  ChapterTitle() = default;  // an empty heading
  // The stripped heading line at [pos, pos + size) of the text.
  static ChapterTitle heading(size_t pos, size_t size) { return ChapterTitle(pos, size); }
  // "分段 <number>": a section found by separator lines, which has no heading line.
  static ChapterTitle section(size_t number) { return ChapterTitle(number, kSection); }

  bool is_section() const { return size_ == kSection; }
  // Where a heading's line lies in the text (for a section, nothing: 0 and 0).
  size_t pos() const { return is_section() ? 0 : pos_; }
  size_t size() const { return is_section() ? 0 : size_; }

  // The title's first `max_chars` characters (all of them by default), read from `text`. Only
  // what lies inside `text` is ever read: a range beyond its end gives what of it is inside.
  std::u32string read(std::u32string_view text, size_t max_chars = std::u32string::npos) const;

  bool operator==(const ChapterTitle&) const = default;

 private:
  static constexpr size_t kSection = ~size_t{0};
  ChapterTitle(size_t pos, size_t size) : pos_(pos), size_(size) {}

  size_t pos_ = 0;  // a section's number when size_ is kSection
  size_t size_ = 0;
};

// One chapter: its title and its half-open range [start_pos, end_pos) of code points in the text
// it was found in.
struct Chapter {
  ChapterTitle title;
  size_t start_pos = 0;
  size_t end_pos = 0;
  bool operator==(const Chapter&) const = default;
};
// A text of headings alone holds millions of chapters: a record stays this small whatever the
// length of its heading line.
static_assert(sizeof(Chapter) == 32);

// The chapters found in one text, together with that text, so that a list can always show its
// titles and give its chapters' texts, whatever becomes of the engine that made it. A list never
// changes: the text and the records are shared by its copies, so a copy costs two pointers, and
// anything read from a list stays valid as long as that list or a copy of it lives.
class ChapterList {
 public:
  ChapterList();  // no chapters, in an empty text
  // Throws std::invalid_argument when a record's range or heading lies outside `text`.
  ChapterList(std::shared_ptr<const std::u32string> text, std::vector<Chapter> chapters);
  ChapterList(std::u32string text, std::vector<Chapter> chapters);

  bool empty() const { return chapters_->empty(); }
  size_t size() const { return chapters_->size(); }
  const Chapter& operator[](size_t i) const { return (*chapters_)[i]; }
  std::vector<Chapter>::const_iterator begin() const { return chapters_->begin(); }
  std::vector<Chapter>::const_iterator end() const { return chapters_->end(); }

  // The title of chapter `i`, at most its first `max_chars` characters.
  std::u32string title(size_t i, size_t max_chars = std::u32string::npos) const {
    return (*this)[i].title.read(*text_, max_chars);
  }
  // The text of chapters `first` to `last`, both included.
  std::u32string_view text_of(size_t first, size_t last) const;
  // The whole text the chapters were found in.
  const std::u32string& text() const { return *text_; }

  // Whether `other` is this very list or a copy of it (not merely equal to it).
  bool same_as(const ChapterList& other) const {
    return text_ == other.text_ && chapters_ == other.chapters_;
  }

 private:
  std::shared_ptr<const std::u32string> text_;
  std::shared_ptr<const std::vector<Chapter>> chapters_;
};

// Groups of consecutive 0-based chapter indices, in order, each chapter in exactly one group.
using SplitPlan = std::vector<std::vector<size_t>>;

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_CHAPTER_H_
