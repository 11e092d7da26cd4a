// Unicode text. Decoded text is a std::u32string holding one code point per element, so offsets,
// lengths and cuts are plain indices. std::string holds UTF-8 unless a function says otherwise
// (paths and typed answers are kept as the bytes the user gave).
#ifndef KARVELIN_PLATFORM_UTEXT_H_
#define KARVELIN_PLATFORM_UTEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace karvelin {

// The 29 whitespace characters every strip removes: U+0009..U+000D, U+001C..U+001F, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
// U+200B and U+FEFF are not whitespace. Inline, since passes over the whole text call it on
// every character of a blank line.
inline bool is_space(char32_t c) {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  if (c < 0x85 || c > 0x3000) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// `s` without leading and trailing whitespace (a view into `s`).
std::u32string_view strip(std::u32string_view s);

// Number of leading whitespace characters of `s`.
size_t leading_space(std::u32string_view s);

// The same strip on UTF-8 bytes that need not be valid: only valid encodings of whitespace
// characters are removed from the ends; every other byte stays as it is.
std::string_view strip_utf8(std::string_view bytes);

// Whether every element of `s` is a character (is_scalar_value, in utf8.h).
bool valid_code_points(std::u32string_view s);

// A character of general category Nd.
bool is_decimal_digit(char32_t c);

// The decimal digit value of an Nd character, or -1 for any other character.
int digit_value(char32_t c);

// UTF-8 of `s`. Surrogate code points (which no decoder produces) are written as their three-byte
// form rather than dropped, so nothing is lost.
std::string to_utf8(std::u32string_view s);
std::string to_utf8(char32_t c);

// The code points of valid UTF-8 `bytes`, or nothing when they are not valid UTF-8 (overlong
// forms, surrogates and values above U+10FFFF are invalid).
std::optional<std::u32string> from_utf8(std::string_view bytes);

// `s` with A-Z mapped to a-z. The answers compared after lower-casing ("y", "yes", ".txt") have
// no other character whose lower case could produce them, so this is the full rule for them.
std::u32string ascii_lower(std::u32string_view s);
std::string ascii_lower(std::string_view s);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_UTEXT_H_
