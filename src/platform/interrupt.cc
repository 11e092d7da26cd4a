#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace karvelin {

namespace {

extern "C" void on_interrupt(int) {
  // Only async-signal-safe calls here: the run ends where it stands. Console output is flushed
  // line by line, and a part file is closed before its line is printed.
  static const char kTrace[] = "\nTraceback (most recent call last):\nKeyboardInterrupt\n";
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

}  // namespace karvelin
