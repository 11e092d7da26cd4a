// Numbers and fields in messages. All texts are UTF-8; widths count code points.
#ifndef KARVELIN_PLATFORM_NUMFMT_H_
#define KARVELIN_PLATFORM_NUMFMT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace karvelin {

// `value` in fixed-point notation with exactly `decimals` digits after the point; the exact
// binary value is rounded, an exact tie going to the even digit (0.125 gives "0.12").
std::string fixed(double value, int decimals);

// A target size as the user reads it back: the shortest digits that read back as the same
// double; a whole number gets ".0" (5 gives "5.0"); exponent form with at least two exponent
// digits below 1e-4 and from 1e16 on (1e-05, 1.5e-07, 1e+16); "inf", "-inf", "nan".
std::string shortest(double value);

// `text` padded with spaces on the left (rjust) or right (ljust) to `width` code points; a longer
// text is returned whole.
std::string rjust(std::string_view text, size_t width);
std::string ljust(std::string_view text, size_t width);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_NUMFMT_H_
