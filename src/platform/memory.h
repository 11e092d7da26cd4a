// Hints to the system about how the program uses its memory.
#ifndef KARVELIN_PLATFORM_MEMORY_H_
#define KARVELIN_PLATFORM_MEMORY_H_

#include <cstddef>
#include <vector>

namespace karvelin {

// Asks for huge pages behind [data, data + bytes), which is written once and then read by every
// later pass: they spare the kernel one fault per small page while it is written, and the
// processor its page-table walks afterwards. Only a hint: where the system has no such pages,
// nothing changes.
void advise_huge_pages(const void* data, size_t bytes);

// Hands the whole pages inside [data, data + bytes) back to the system. Nothing may be kept there:
// reading them later gives zeros, and writing takes fresh pages.
void release_pages(const void* data, size_t bytes);

// Makes room for `n` elements in `v`, once, before it is filled: `v` must be empty, since
// elements already there would be moved into the new room before the hint is given. Room of a
// megabyte or more is given huge pages before anything is written to it, so that a list of millions
// of entries (one per chapter of a text of headings alone) is not written a small page and a fault
// at a time. When `v` already has the room, nothing is done.
template <typename T>
void reserve_with_huge_pages(std::vector<T>& v, size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  if (n * sizeof(T) >= (size_t{1} << 20)) advise_huge_pages(v.data(), n * sizeof(T));
}

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_MEMORY_H_
