// The chapter record and the split plan.
#ifndef KARVELIN_ENGINE_CHAPTER_H_
#define KARVELIN_ENGINE_CHAPTER_H_

#include <cstddef>
#include <string>
#include <vector>

namespace karvelin {

// One chapter: its heading line stripped (or "分段 N" for a section found by separator lines) and
// its half-open range [start_pos, end_pos) of code points in the text.
struct Chapter {
  std::u32string title;
  size_t start_pos = 0;
  size_t end_pos = 0;
  bool operator==(const Chapter&) const = default;
};

// Groups of consecutive 0-based chapter indices, in order, each chapter in exactly one group.
using SplitPlan = std::vector<std::vector<size_t>>;

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_CHAPTER_H_
