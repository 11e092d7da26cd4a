/*
 * Holds the text helpers over decoded code points and raw UTF-8: whitespace stripping in both
 * forms, digit tests through ICU's general categories, conversion between UTF-8 and
 * std::u32string, and ASCII lower-casing. The conversions are thin loops over the run codecs of
 * utf8.h. from_utf8 decodes in one pass and rejects the input at any stop but the end. to_utf8
 * encodes chunk by chunk through a stack buffer and writes non-scalar values itself. strip_utf8
 * decodes one sequence at a time from each end, so a byte that is not valid UTF-8 stops the strip
 * instead of failing it.
 */
#include "platform/utext.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "platform/utf8.h"

namespace karvelin {

bool valid_code_points(std::u32string_view s) {
  bool valid = true;
  // No early exit: the loop then runs on several characters at once.
  for (char32_t c : s) valid &= is_scalar_value(c);
  return valid;
}

size_t leading_space(std::u32string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

std::u32string_view strip(std::u32string_view s) {
  size_t begin = leading_space(s);
  size_t end = s.size();
  while (end > begin && is_space(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

namespace {

// Decodes one UTF-8 sequence at `bytes[pos]`; returns its length, or 0 when it is not valid.
size_t decode_one(std::string_view bytes, size_t pos, char32_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  const auto n = static_cast<size_t>(utf8_sequence_length(*s));
  // A zero length covers a continuation byte or a stray lead byte; the size check keeps a sequence
  // cut by the end of the view from being read past it.
  if (n == 0 || n > bytes.size() - pos) return 0;
  char32_t decoded[4];
  char32_t* o = decoded;
  Utf8Stop stop;
  // The decoder must consume exactly the n bytes, so an overlong form, a surrogate or a bad
  // continuation byte makes the whole sequence count as invalid.
  if (decode_utf8_run(s, s + n, o, stop) != s + n) return 0;
  *out = decoded[0];
  return n;
}

}  // namespace

std::string_view strip_utf8(std::string_view bytes) {
  size_t begin = 0;
  char32_t c;
  while (begin < bytes.size()) {
    size_t len = decode_one(bytes, begin, &c);
    if (len == 0 || !is_space(c)) break;
    begin += len;
  }
  size_t end = bytes.size();
  while (end > begin) {
    // A whitespace character is at most three bytes long; find a sequence that ends at `end`.
    size_t found = 0;
    for (size_t len = 1; len <= 3 && len <= end - begin; ++len) {
      // The view is cut at `end` so that no decode reads past it. For E3 80 80 ending at `end`,
      // lengths 1 and 2 start on 0x80 and fail, and length 3 decodes U+3000.
      if (decode_one(bytes.substr(0, end), end - len, &c) == len) {
        found = len;
        break;
      }
    }
    if (found == 0 || !is_space(c)) break;
    end -= found;
  }
  return bytes.substr(begin, end - begin);
}

bool is_decimal_digit(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

int digit_value(char32_t c) {
  // ASCII digits skip the ICU lookup; any other character must be Nd before ICU's value is asked
  // for.
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (!is_decimal_digit(c)) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

std::string to_utf8(char32_t c) { return to_utf8(std::u32string_view(&c, 1)); }

std::string to_utf8(std::u32string_view s) {
  constexpr size_t kChunk = 1024;  // characters
  std::string out;
  out.reserve(s.size());
  // Four bytes for each character of a chunk, plus four more for the three-byte store that may
  // spill one byte and for the non-scalar character written after the chunk.
  char buffer[4 * kChunk + 4];
  const char32_t* p = s.data();
  const char32_t* const end = p + s.size();
  while (p < end) {
    const char32_t* stop = p + std::min(kChunk, static_cast<size_t>(end - p));
    char* o = encode_utf8_run(p, stop, buffer);
    // The run stopped early, so `*p` is no scalar value. With 1023 'a' then U+DC00, the first
    // chunk stops at index 1023; ED B0 80 is written here, and the next chunk starts after it.
    if (p < stop) {
      // No scalar value: a surrogate keeps its three-byte form, anything above U+10FFFF four bytes.
      o = *p < 0x10000 ? put_utf8_three(*p, o) : put_utf8_four(*p, o);
      ++p;
    }
    out.append(buffer, static_cast<size_t>(o - buffer));
  }
  return out;
}

std::optional<std::u32string> from_utf8(std::string_view bytes) {
  // Every code point takes at least one byte, so `bytes.size()` elements are enough room; the
  // resize trims the string to the decoded count.
  std::u32string out(bytes.size(), U'\0');
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  char32_t* o = out.data();
  Utf8Stop stop;
  decode_utf8_run(s, s + bytes.size(), o, stop);
  if (stop.why != Utf8Stop::kEnd) return std::nullopt;
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::u32string ascii_lower(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

}  // namespace karvelin
