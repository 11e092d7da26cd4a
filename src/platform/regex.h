// Regular expressions over code points, with PCRE2's 32-bit library (UTF, UCP, JIT).
#ifndef KARVELIN_PLATFORM_REGEX_H_
#define KARVELIN_PLATFORM_REGEX_H_

#include <memory>
#include <string_view>

namespace karvelin {

class Regex {
 public:
  // Compiles `pattern` once; with UCP, \d is any Nd digit, and \s (\S) is exactly the program's
  // 29 whitespace characters (see utext.h), not PCRE2's own set. Throws Error on a bad pattern.
  explicit Regex(std::u32string_view pattern);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // Whether the pattern matches at the start of `subject` (it need not reach the end). A subject
  // holding a surrogate or a value above U+10FFFF matches nothing.
  bool matches_start(std::u32string_view subject) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_REGEX_H_
