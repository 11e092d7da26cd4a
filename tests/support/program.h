// Running the built program as a user would: answers on standard input, everything it prints
// captured, and optionally Ctrl+C, or a change to the files, once a given text is on screen.
#ifndef KARVELIN_TESTS_SUPPORT_PROGRAM_H_
#define KARVELIN_TESTS_SUPPORT_PROGRAM_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvelin {

struct RunResult {
  std::string out, err;
  int status = -1;         // the exit status, or the signal number when `signaled`
  bool signaled = false;   // ended by a signal rather than by exiting
  bool timed_out = false;  // killed after the time limit (the run has then failed the test too)
};

// Something done while the program waits for an answer, as another program or the user at
// another window would: once standard output holds `when`, `act` runs, and then `answers` follow
// what was written to standard input so far.
struct Intervention {
  std::string when;
  std::function<void()> act;
  std::string answers;
};

struct RunOptions {
  std::string binary = KARVELIN_BINARY;
  std::string cwd = {};    // the working folder; the test's own when empty
  std::string input = {};  // written to standard input
  // When set, standard output goes to this file (e.g. /dev/full) and RunResult::out stays empty.
  std::string stdout_file = {};
  // When set, standard input stays open after `input` and the program gets SIGINT as soon as its
  // standard output holds this text; otherwise standard input is closed after `input`.
  std::optional<std::string> interrupt_when = {};
  // When set, standard input stays open after `input` until the intervention has been made.
  std::optional<Intervention> intervene = {};
  // When set, the program's limit on the size of a file it writes (RLIMIT_FSIZE, as `ulimit -f`
  // sets it), in bytes.
  std::optional<uint64_t> file_size_limit = {};
  // A safety net only: a program that hangs is killed and the test fails.
  std::chrono::seconds time_limit{60};
};

RunResult run_program(const RunOptions& options);

// The program with `input` on standard input, which is then closed.
RunResult run_karvelin(const std::string& cwd, std::string_view input);

// The program with `input` on standard input, which stays open; Ctrl+C once standard output holds
// `interrupt_when`.
RunResult run_karvelin_interrupted(const std::string& cwd, std::string_view input,
                                   std::string_view interrupt_when);

// `text` cut at each line feed, without them; a last line without a line feed counts, an empty
// text has no lines.
std::vector<std::string> lines(const std::string& text);

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_PROGRAM_H_
