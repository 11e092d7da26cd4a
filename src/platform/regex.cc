#include "platform/regex.h"

namespace karvelin {
// Placeholder until the PCRE2 wrapper lands.
struct Regex::Impl {};
Regex::Regex(std::u32string_view) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;
bool Regex::matches_start(std::u32string_view) const { return false; }
}  // namespace karvelin
