#include "platform/utext.h"

#include <unicode/uchar.h>

namespace karvelin {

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
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  size_t left = bytes.size() - pos;
  unsigned char b0 = b(0);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  size_t len;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return len;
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
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (!is_decimal_digit(c)) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

std::string to_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += to_utf8(c);
    }
  }
  return out;
}

std::optional<std::u32string> from_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t c;
    size_t len = decode_one(bytes, pos, &c);
    if (len == 0) return std::nullopt;
    out += c;
    pos += len;
  }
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
