#include "platform/numfmt.h"

namespace karvelin {
// Placeholder until the number formats land.
std::string fixed(double, int) { return {}; }
std::string shortest(double) { return {}; }
std::string rjust(std::string_view text, size_t) { return std::string(text); }
std::string ljust(std::string_view text, size_t) { return std::string(text); }
}  // namespace karvelin
