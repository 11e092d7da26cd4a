#include "engine/chapter_analysis.h"

namespace karvelin {
// Placeholder until the analysis lands.
std::vector<Chapter> find_chapters(std::u32string_view, Console&) { return {}; }
}  // namespace karvelin
