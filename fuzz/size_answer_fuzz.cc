// Size answers: arbitrary bytes through parse_size, checked against a reading of the size
// syntax written here from scratch (a strict UTF-8 decoder, the whitespace table, ICU's digit
// values and strtod for the value).
#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/answers.h"
#include "fuzz_support.h"

namespace karvelin::fuzz {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  size_t i = 0;
  while (i < bytes.size()) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t len;
    char32_t c;
    char32_t min;
    if (b0 < 0x80) {
      out += b0;
      ++i;
      continue;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + len > bytes.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += len;
  }
  return out;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Recognises the size syntax on `s` (ASCII, digits of other scripts already mapped) and writes
// the text strtod reads, without underscores. `word` is set for inf/infinity/nan.
bool recognise(const std::string& s, std::string* plain, bool* word) {
  size_t i = 0;
  std::string out;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  std::string rest = s.substr(i);
  for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (rest == "inf" || rest == "infinity" || rest == "nan") {
    *plain = out + rest;
    *word = true;
    return true;
  }
  *word = false;
  // A run of digits where a lone underscore may join two digits.
  auto digits = [&]() {
    size_t n = 0;
    while (i < s.size()) {
      if (is_ascii_digit(s[i])) {
        out += s[i++];
        ++n;
      } else if (s[i] == '_' && n > 0 && i + 1 < s.size() && is_ascii_digit(s[i + 1])) {
        ++i;
      } else {
        break;
      }
    }
    return n;
  };
  size_t n = digits();
  if (i < s.size() && s[i] == '.') {
    out += s[i++];
    n += digits();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    if (digits() == 0) return false;
  }
  if (i != s.size()) return false;
  *plain = out;
  return true;
}

// The value the syntax gives `bytes`, or nothing.
std::optional<double> expected_value(std::string_view bytes) {
  std::optional<std::u32string> text = decode_utf8(bytes);
  if (!text) return std::nullopt;
  std::u32string_view core = strip_white(*text);
  std::string ascii;
  for (char32_t c : core) {
    if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
      ascii += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
    } else if (c < 0x80) {
      ascii += static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  std::string plain;
  bool word = false;
  if (!recognise(ascii, &plain, &word)) return std::nullopt;
  if (word && plain.ends_with("nan")) return std::copysign(NAN, plain[0] == '-' ? -1.0 : 1.0);
  char* end = nullptr;
  double v = std::strtod(plain.c_str(), &end);
  FUZZ_CHECK(*end == '\0', "strtod stopped early on " + plain);
  return v;
}

bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;  // tells 0.0 from -0.0
}

std::string show(std::optional<double> v) {
  if (!v) return "nothing";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g (sign %d)", *v, std::signbit(*v) ? 1 : 0);
  return buf;
}

void check(std::string_view input) {
  std::optional<double> got = parse_size(input);
  std::optional<double> want = expected_value(input);
  std::string what = "input \"" + escaped(input) + "\": got " + show(got) + ", want " + show(want);
  FUZZ_CHECK(got.has_value() == want.has_value(), what);
  if (got) FUZZ_CHECK(same(*got, *want), what);

  // Pure ASCII that strtod reads whole: the value is strtod's on the text without underscores.
  bool ascii = true;
  for (char c : input) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (got && ascii) {
    std::u32string wide(input.begin(), input.end());
    std::string core = utf8(strip_white(wide));
    std::string plain;
    for (char c : core) {
      if (c != '_') plain += c;
    }
    char* end = nullptr;
    double direct = std::strtod(plain.c_str(), &end);
    if (!plain.empty() && *end == '\0') FUZZ_CHECK(same(*got, direct), what);
  }

  // Whitespace inside the stripped answer always makes it not a number.
  if (got) {
    std::optional<std::u32string> text = decode_utf8(input);
    FUZZ_CHECK(text.has_value(), what + " (a value for invalid UTF-8)");
    for (char32_t c : strip_white(*text)) FUZZ_CHECK(!is_white(c), what + " (inner whitespace)");
  }
}

}  // namespace
}  // namespace karvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  karvelin::fuzz::check(input);
  // Surrounding whitespace never changes the reading.
  std::string padded = " \t\xE3\x80\x80" + std::string(input) + "\xC2\x85\r\n";
  std::optional<double> a = karvelin::parse_size(input);
  std::optional<double> b = karvelin::parse_size(padded);
  FUZZ_CHECK(a.has_value() == b.has_value() && (!a || karvelin::fuzz::same(*a, *b)),
             "padding changed the reading of \"" + karvelin::fuzz::escaped(input) + "\"");
  return 0;
}
