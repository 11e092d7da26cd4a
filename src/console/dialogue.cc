#include "console/dialogue.h"

namespace karvelin {
int run_dialogue(std::istream&, std::ostream&, std::ostream&) { return 0; }
}  // namespace karvelin
