#include "console/size_split.h"

namespace karvelin {
uint64_t count_parts(uint64_t, double) { return 1; }
void split_by_size_only(Karvelin&, double) {}
}  // namespace karvelin
