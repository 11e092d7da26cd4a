// Hints to the system about how the program uses its memory.
#ifndef KARVELIN_PLATFORM_MEMORY_H_
#define KARVELIN_PLATFORM_MEMORY_H_

#include <cstddef>

namespace karvelin {

// Asks for huge pages behind [data, data + bytes), which is written once and then read by every
// later pass: they spare the kernel one fault per small page while it is written, and the
// processor its page-table walks afterwards. Only a hint: where the system has no such pages,
// nothing changes.
void advise_huge_pages(const void* data, size_t bytes);

// Hands the whole pages inside [data, data + bytes) back to the system. Nothing may be kept there:
// reading them later gives zeros, and writing takes fresh pages.
void release_pages(const void* data, size_t bytes);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_MEMORY_H_
