// The console: lines out, answers in. Output is UTF-8, one message a line, flushed at once so a
// prompt is on screen before the program waits and nothing is lost if the run is interrupted.
// Output that cannot be written (a full disk, a closed terminal) is an error like any other: the
// writes throw FileError, naming standard output or standard error and the system's reason.
#ifndef KARVELIN_PLATFORM_CONSOLE_H_
#define KARVELIN_PLATFORM_CONSOLE_H_

#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

namespace karvelin {

class Console {
 public:
  Console(std::istream& in, std::ostream& out);

  // Writes `line` and a line end.
  void print(std::string_view line);
  void print(std::u32string_view line);

  // Writes `prompt` with no line end, then reads one line and returns it without its line end
  // (a CR before the LF is dropped too). The answer is the bytes typed, valid UTF-8 or not.
  // Throws EndOfInput when input has ended.
  std::string ask(std::string_view prompt);

  // Writes out whatever output may still be held back.
  void flush();

 private:
  std::istream& in_;
  std::ostream& out_;
};

// Writes the trace of an error to `err`, one line: "karvelin: <kind>: <message>". The kind is
// Error::kind() for the program's own errors, OutOfMemory for memory running out and Error for
// anything else. Throws FileError when it cannot be written.
void write_trace(std::ostream& err, const std::exception& error);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_CONSOLE_H_
