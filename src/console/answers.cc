#include "console/answers.h"

namespace karvelin {
// Placeholder until the answer rules land.
bool is_yes(std::string_view) { return false; }
std::optional<double> parse_size(std::string_view) { return std::nullopt; }
}  // namespace karvelin
