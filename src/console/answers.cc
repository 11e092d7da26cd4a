#include "console/answers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/utext.h"

namespace karvelin {

bool is_yes(std::string_view answer) {
  std::string a = ascii_lower(strip_utf8(answer));
  return a == "y" || a == "yes" || a == "是" || a == "确定";
}

namespace {

// Reads a number from decoded text and writes it in plain ASCII (digits mapped, underscores
// dropped) for the conversion. Returns false when the text is not a number.
class SizeScanner {
 public:
  explicit SizeScanner(std::u32string_view text) : text_(text) {}

  bool scan(std::string* ascii) {
    if (pos_ < text_.size() && (text_[pos_] == U'+' || text_[pos_] == U'-')) {
      out_ += static_cast<char>(text_[pos_++]);
    }
    if (word()) {
      *ascii = out_;
      return true;
    }
    size_t digits = run_of_digits();
    if (pos_ < text_.size() && text_[pos_] == U'.') {
      out_ += '.';
      ++pos_;
      digits += run_of_digits();
    }
    if (digits == 0) return false;
    if (pos_ < text_.size() && (text_[pos_] == U'e' || text_[pos_] == U'E')) {
      out_ += 'e';
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == U'+' || text_[pos_] == U'-')) {
        out_ += static_cast<char>(text_[pos_++]);
      }
      if (run_of_digits() == 0) return false;
    }
    if (pos_ != text_.size()) return false;
    *ascii = out_;
    return true;
  }

 private:
  // inf, infinity or nan in any letter case, making up the rest of the text.
  bool word() {
    std::u32string rest = ascii_lower(text_.substr(pos_));
    if (rest == U"inf" || rest == U"infinity" || rest == U"nan") {
      out_ += rest == U"nan" ? "nan" : "inf";
      return true;
    }
    return false;
  }

  // Digits of any script, with single underscores between two of them; returns how many digits.
  size_t run_of_digits() {
    size_t count = 0;
    while (pos_ < text_.size()) {
      int value = digit_value(text_[pos_]);
      if (value >= 0) {
        out_ += static_cast<char>('0' + value);
        ++count;
        ++pos_;
      } else if (text_[pos_] == U'_' && count > 0 && pos_ + 1 < text_.size() &&
                 digit_value(text_[pos_ + 1]) >= 0) {
        ++pos_;
      } else {
        break;
      }
    }
    return count;
  }

  std::u32string_view text_;
  size_t pos_ = 0;
  std::string out_;
};

}  // namespace

std::optional<double> parse_size(std::string_view answer) {
  std::optional<std::u32string> text = from_utf8(strip_utf8(answer));
  if (!text) return std::nullopt;
  std::string ascii;
  if (!SizeScanner(*text).scan(&ascii)) return std::nullopt;
  bool negative = ascii.front() == '-';
  if (ascii.ends_with("nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  }
  // strtod rounds correctly, gives infinity on overflow and zero or a denormal on underflow;
  // the text is plain ASCII in the "C" locale's form, which the program never changes.
  return std::strtod(ascii.c_str(), nullptr);
}

}  // namespace karvelin
