#include "platform/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace karvelin {

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (decimals < 0) decimals = 0;
  // Only negative values carry a minus sign; a negative zero prints as zero.
  if (value == 0) value = 0.0;
  // printf rounds the exact binary value, ties to even, which is the rounding wanted here.
  // A double has at most 309 digits before the point; add the sign, the point and the NUL.
  std::string out(static_cast<size_t>(decimals) + 312, '\0');
  int len = std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  out.resize(static_cast<size_t>(len));
  return out;
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // The shortest round-trip digits, as d[.ddd]e[+-]x.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }

  if (exponent < -4 || exponent >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }

  // Fixed notation: the point goes after exponent + 1 digits.
  int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

namespace {

// Code points of UTF-8 text: every byte that does not continue a sequence starts a character.
size_t code_points(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::string rjust(std::string_view text, size_t width) {
  size_t n = code_points(text);
  std::string out(n < width ? width - n : 0, ' ');
  out += text;
  return out;
}

std::string ljust(std::string_view text, size_t width) {
  size_t n = code_points(text);
  std::string out(text);
  if (n < width) out.append(width - n, ' ');
  return out;
}

}  // namespace karvelin
