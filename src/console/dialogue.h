// The program's conversation with the user, from the banner to the exit prompt.
#ifndef KARVELIN_CONSOLE_DIALOGUE_H_
#define KARVELIN_CONSOLE_DIALOGUE_H_

#include <iosfwd>

namespace karvelin {

// Runs one whole dialogue and returns the exit status: 0 when it ends normally (also after a
// reported error), 1 when an error escapes it. Output that cannot be written to `out` is such an
// error outside the processing and, inside it, makes the error report itself fail; so is a trace
// that cannot be written to `err`.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace karvelin

#endif  // KARVELIN_CONSOLE_DIALOGUE_H_
