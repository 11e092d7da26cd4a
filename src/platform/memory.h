// Hints to the system about how the program uses its memory.
#ifndef KARVELIN_PLATFORM_MEMORY_H_
#define KARVELIN_PLATFORM_MEMORY_H_

#include <cstddef>
#include <iterator>
#include <utility>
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

// Makes room for `n` elements in `v`. Storage of a megabyte or more is given huge pages before the
// elements move into it, so that a list that grows to millions of entries (one per chapter of a
// text of headings alone) is not written a small page and a fault at a time.
template <typename T>
void reserve_with_huge_pages(std::vector<T>& v, size_t n) {
  if (n <= v.capacity()) return;
  std::vector<T> bigger;
  bigger.reserve(n);
  if (n * sizeof(T) >= (size_t{1} << 20)) advise_huge_pages(bigger.data(), n * sizeof(T));
  bigger.insert(bigger.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  v.swap(bigger);
}

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_MEMORY_H_
