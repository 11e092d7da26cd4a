// The signals that could end a run. Ctrl+C ends it at once: a trace line on standard error and
// exit status 1. Nothing in the program catches it; files already closed stay as they are. A write
// past the file-size limit (ulimit -f) ends nothing: it fails like any other write.
#ifndef KARVELIN_PLATFORM_INTERRUPT_H_
#define KARVELIN_PLATFORM_INTERRUPT_H_

namespace karvelin {

void end_run_on_interrupt();

// Without this, such a write sends SIGXFSZ, which ends the process with half a part written and no
// error report; ignored, the write fails with EFBIG ("File too large") and is reported.
void fail_writes_past_file_size_limit();

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_INTERRUPT_H_
