// The fallback for a text without chapters: parts of about equal length, each cut moved forward
// to just after the next line feed or Chinese sentence end within 1,000 characters.
#ifndef KARVELIN_CONSOLE_SIZE_SPLIT_H_
#define KARVELIN_CONSOLE_SIZE_SPLIT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/karvelin.h"

namespace karvelin {

// The number of parts for `total_size` bytes at `target_size_bytes` each: the whole part of the
// quotient, plus one when the remainder is positive, and at least 1. Both are taken in doubles, so
// a quotient that rounds to a whole number can still leave a remainder (1 MB at 0.1 MB makes 11
// parts). Throws CountOutOfRange when the quotient is infinite or the count exceeds 64 bits.
uint64_t count_parts(uint64_t total_size, double target_size_bytes);

// Where part `i` (counted from 0, below `parts`) of `content` ends: the last part at the text's
// end; every other just after the first line feed or Chinese sentence end (。！？) at or after its
// nominal end, (i + 1) times the text's length divided by `parts` (rounded down), and less than
// 1,000 characters from it; at the nominal end itself when there is none. A cut can pass later
// nominal ends, and the parts it passes are then empty.
size_t part_end(std::u32string_view content, uint64_t parts, uint64_t i);

// Reports the total and the count, asks for confirmation on the splitter's console and, on yes,
// writes the parts into "<base name>_按大小分割" next to the input.
void split_by_size_only(Karvelin& splitter, double target_size_mb);

}  // namespace karvelin

#endif  // KARVELIN_CONSOLE_SIZE_SPLIT_H_
