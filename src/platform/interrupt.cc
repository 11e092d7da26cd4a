#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace karvelin {

namespace {

extern "C" void on_interrupt(int) {
  // Only async-signal-safe calls here: the run ends where it stands. Console output is flushed
  // line by line, and a part file is closed before its line is printed. The trace has the form of
  // every other (write_trace), on a line of its own after whatever prompt was on screen.
  static const char kTrace[] = "\nkarvelin: Interrupted: Ctrl+C ended the run\n";
  ssize_t ignored = write(STDERR_FILENO, kTrace, sizeof kTrace - 1);
  (void)ignored;
  _exit(1);
}

}  // namespace

void end_run_on_interrupt() {
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void fail_writes_past_file_size_limit() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace karvelin
