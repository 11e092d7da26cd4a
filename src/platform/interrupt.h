// Ctrl+C ends the run at once: a trace line on standard error and exit status 1. Nothing in the
// program catches it; files already closed stay as they are.
#ifndef KARVELIN_PLATFORM_INTERRUPT_H_
#define KARVELIN_PLATFORM_INTERRUPT_H_

namespace karvelin {

void end_run_on_interrupt();

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_INTERRUPT_H_
