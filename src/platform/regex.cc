#include "platform/regex.h"

#include <pcre2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

// The program's whitespace (the same 29 characters as is_space) as the inside of a class. PCRE2's
// own \s with UCP lacks U+001C..U+001F and, in some versions, holds U+180E.
constexpr std::u32string_view kSpaceSet =
    U"\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    U"\\x{202F}\\x{205F}\\x{3000}";

// The start of a compile error's message: the pattern and where in it the error lies.
std::string describe(std::u32string_view pattern, size_t offset) {
  return "regular expression '" + to_utf8(pattern) + "' at offset " + std::to_string(offset) + ": ";
}

// A translated pattern and, for each of its code units, the offset in the pattern it came from,
// so that a compile error can point into the pattern the caller wrote.
struct Translated {
  std::u32string text;
  std::vector<size_t> origin;

  void add(std::u32string_view piece, size_t from) {
    text += piece;
    origin.insert(origin.end(), piece.size(), from);
  }
};

// The length of a POSIX item such as [:alpha:] or [:^digit:] at the start of `p`, or 0.
size_t posix_item_length(std::u32string_view p) {
  if (p.substr(0, 2) != U"[:") return 0;
  size_t j = 2;
  if (j < p.size() && p[j] == U'^') ++j;
  while (j < p.size() && ((p[j] >= U'a' && p[j] <= U'z') || (p[j] >= U'A' && p[j] <= U'Z'))) ++j;
  return p.substr(j, 2) == U":]" ? j + 2 : 0;
}

// Rewrites \s and \S to classes of the program's whitespace. Everything else is copied as it
// stands; the scan only follows escapes, \Q...\E quoting, (?#...) comments and character classes
// (with their POSIX [:name:] items) so that it knows where a backslash really begins an escape.
Translated translate(std::u32string_view p) {
  Translated out;
  bool in_class = false;
  size_t i = 0;
  auto copy = [&](size_t n) {
    for (size_t end = std::min(i + n, p.size()); i < end; ++i) out.add(p.substr(i, 1), i);
  };
  while (i < p.size()) {
    char32_t c = p[i];
    if (c == U'\\' && i + 1 < p.size()) {
      char32_t e = p[i + 1];
      if (e == U'Q') {
        size_t end = p.find(U"\\E", i + 2);
        copy(end == std::u32string_view::npos ? p.size() - i : end + 2 - i);
      } else if (e == U's') {
        if (in_class) {
          out.add(kSpaceSet, i);
        } else {
          out.add(U"[", i);
          out.add(kSpaceSet, i);
          out.add(U"]", i);
        }
        i += 2;
      } else if (e == U'S') {
        if (in_class) {
          throw Error(describe(p, i) + "\\S inside a character class is not supported");
        }
        out.add(U"[^", i);
        out.add(kSpaceSet, i);
        out.add(U"]", i);
        i += 2;
      } else if (e == U'c') {
        copy(3);  // \c takes the next character whatever it is
      } else {
        copy(2);
      }
    } else if (in_class) {
      if (size_t n = posix_item_length(p.substr(i)); n > 0) {
        copy(n);
      } else {
        if (c == U']') in_class = false;
        copy(1);
      }
    } else if (c == U'[') {
      in_class = true;
      copy(1);
      if (i < p.size() && p[i] == U'^') copy(1);
      if (i < p.size() && p[i] == U']') copy(1);  // a ']' first in a class is a literal
    } else if (c == U'(' && p.substr(i, 3) == U"(?#") {
      size_t end = p.find(U')', i);
      copy(end == std::u32string_view::npos ? p.size() - i : end + 1 - i);
    } else {
      copy(1);
    }
  }
  return out;
}

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  if (n < 0) return "PCRE2 error " + std::to_string(code);
  std::u32string text(buffer, buffer + n);
  return to_utf8(text);
}

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

}  // namespace

struct Regex::Impl {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  // Reused by every match; a Regex is used from one thread only.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data;
  // The compiled code's own stack, given once: without it, every call of the compiled code sets
  // up a stack on the machine's, which cost more than the match itself on a short line.
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jit_stack;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> match_context;
  bool jit = false;
};

Regex::Regex(std::u32string_view pattern) : impl_(std::make_unique<Impl>()) {
  Translated translated = translate(pattern);

  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
      pcre2_compile_context_create(nullptr));
  if (!context) throw Error("regular expression error: out of memory");
  // Only a line feed ends a line, whatever default the library was built with: '.' and '$' then
  // treat U+2028, U+0085 and the rest as ordinary characters.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  int code = 0;
  PCRE2_SIZE offset = 0;
  // Anchored at compile time: the JIT does not support PCRE2_ANCHORED given at match time. The
  // start-up optimizations are off: they scan the whole subject for a required character first,
  // a cost on every line when most lines fail at their first character anyway.
  impl_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.text.data()),
                                  translated.text.size(),
                                  PCRE2_UTF | PCRE2_UCP | PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE,
                                  &code, &offset, context.get()));
  if (!impl_->code) {
    size_t at = pattern.size();
    if (offset < translated.origin.size()) at = translated.origin[offset];
    throw Error(describe(pattern, at) + error_text(code));
  }
  impl_->match_data.reset(pcre2_match_data_create(1, nullptr));
  impl_->match_context.reset(pcre2_match_context_create(nullptr));
  if (!impl_->match_data || !impl_->match_context) {
    throw Error("regular expression error: out of memory");
  }
  // Without JIT support the interpreter runs the same pattern; a failure here is not an error.
  if (pcre2_jit_compile(impl_->code.get(), PCRE2_JIT_COMPLETE) == 0) {
    impl_->jit_stack.reset(pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr));
    if (impl_->jit_stack) {
      pcre2_jit_stack_assign(impl_->match_context.get(), nullptr, impl_->jit_stack.get());
      impl_->jit = true;
    }
  }
}

Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

bool Regex::matches_start(std::u32string_view subject) const {
  // An empty view may carry a null pointer, which older versions of the library refuse even with
  // a zero length.
  static constexpr char32_t kEmpty[1] = {0};
  const char32_t* data = subject.data() != nullptr ? subject.data() : kEmpty;
  int rc = 0;
  if (impl_->jit) {
    // The compiled code is called directly, without the library's checks of its arguments: they
    // hold, and the library's UTF-32 check refuses what valid_code_points does.
    if (!valid_code_points(subject)) return false;
    rc = pcre2_jit_match(impl_->code.get(), reinterpret_cast<PCRE2_SPTR>(data), subject.size(), 0,
                         0, impl_->match_data.get(), impl_->match_context.get());
  } else {
    rc = pcre2_match(impl_->code.get(), reinterpret_cast<PCRE2_SPTR>(data), subject.size(), 0, 0,
                     impl_->match_data.get(), impl_->match_context.get());
  }
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  // A surrogate or a value above U+10FFFF is no character: such a subject matches nothing.
  if (rc == PCRE2_ERROR_UTF32_ERR1 || rc == PCRE2_ERROR_UTF32_ERR2) return false;
  throw Error("regular expression error: " + error_text(rc));
}

}  // namespace karvelin
