#include "platform/console.h"

#include <istream>
#include <ostream>
#include <typeinfo>

#include "platform/errors.h"
#include "platform/utext.h"

namespace karvelin {

Console::Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void Console::print(std::string_view line) {
  out_ << line << '\n';
  out_.flush();
}

void Console::print(std::u32string_view line) { print(to_utf8(line)); }

std::string Console::ask(std::string_view prompt) {
  out_ << prompt;
  out_.flush();
  std::string line;
  // A last line without its line end still counts as an answer.
  if (!std::getline(in_, line)) throw EndOfInput("input ended while waiting for an answer");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void write_trace(std::ostream& err, const std::exception& error) {
  const char* kind = "Error";
  if (auto* own = dynamic_cast<const Error*>(&error)) {
    kind = own->kind();
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    kind = "OutOfMemory";
  }
  err << "karvelin: " << kind << ": " << error.what() << '\n';
  err.flush();
}

}  // namespace karvelin
