// Reading the user's answers.
#ifndef KARVELIN_CONSOLE_ANSWERS_H_
#define KARVELIN_CONSOLE_ANSWERS_H_

#include <optional>
#include <string_view>

namespace karvelin {

// Yes only for "y", "yes", "是" or "确定" once stripped and lower-cased; anything else is no.
bool is_yes(std::string_view answer);

// The number a size answer (UTF-8 bytes, valid or not) reads as, or nothing when it is not a
// number. The syntax: optional sign; digits with at most one point and at least one digit, and
// an optional exponent; or inf, infinity, nan in any case. A single underscore may stand between
// two digits; every Nd character counts as its digit. The value is the nearest double: overflow
// gives infinity, underflow zero, each with its sign. Surrounding whitespace is stripped first.
std::optional<double> parse_size(std::string_view answer);

}  // namespace karvelin

#endif  // KARVELIN_CONSOLE_ANSWERS_H_
