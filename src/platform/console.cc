#include "platform/console.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <typeinfo>

#include "platform/errors.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

// Throws when `out` has failed a write since it was last cleared: a FileError naming the
// operation and, when the system gave one, its reason (`error`, the errno of the failed write).
// The stream is cleared first, so that a later write is tried rather than silently skipped.
void check_written(std::ostream& out, const char* operation, int error) {
  if (out) return;
  out.clear();
  std::string message = operation;
  if (error != 0) message += std::string(": ") + std::strerror(error);
  throw FileError(message);
}

constexpr char kWritingOut[] = "cannot write to standard output";

}  // namespace

Console::Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void Console::print(std::string_view line) {
  errno = 0;
  out_ << line << '\n';
  out_.flush();
  check_written(out_, kWritingOut, errno);
}

void Console::print(std::u32string_view line) { print(to_utf8(line)); }

std::string Console::ask(std::string_view prompt) {
  errno = 0;
  out_ << prompt;
  out_.flush();
  check_written(out_, kWritingOut, errno);
  std::string line;
  // A last line without its line end still counts as an answer.
  if (!std::getline(in_, line)) throw EndOfInput("input ended while waiting for an answer");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Console::flush() {
  errno = 0;
  out_.flush();
  check_written(out_, kWritingOut, errno);
}

void write_trace(std::ostream& err, const std::exception& error) {
  errno = 0;
  const char* kind = "Error";
  if (auto* own = dynamic_cast<const Error*>(&error)) {
    kind = own->kind();
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    kind = "OutOfMemory";
  }
  err << "karvelin: " << kind << ": " << error.what() << '\n';
  err.flush();
  check_written(err, "cannot write to standard error", errno);
}

}  // namespace karvelin
