// Finding chapter headings, or failing that separator sections, in a text.
#ifndef KARVELIN_ENGINE_CHAPTER_ANALYSIS_H_
#define KARVELIN_ENGINE_CHAPTER_ANALYSIS_H_

#include <string_view>
#include <vector>

#include "engine/chapter.h"
#include "platform/console.h"

namespace karvelin {

// Divides `content` into chapters: the first heading pattern that matches any stripped line is
// used alone; without headings, the first separator kind that occurs often enough but not too
// often. Prints the analysis lines on `console`. The records cover the whole text: each starts on
// its own heading line (after the line's leading whitespace), except the first, which starts at
// the beginning of the text. The titles of headings are where their lines stand in `content`.
std::vector<Chapter> find_chapters(std::u32string_view content, Console& console);

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_CHAPTER_ANALYSIS_H_
