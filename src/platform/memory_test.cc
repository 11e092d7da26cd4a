#include "platform/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace karvelin {
namespace {

struct FreeMemory {
  void operator()(unsigned char* p) const { std::free(p); }
};

// Only the whole pages inside the range are handed back: they read as zeros afterwards, while the
// bytes of the pages it only touches at either end stay as they were.
TEST(MemoryTest, ReleasesOnlyTheWholePagesInside) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::unique_ptr<unsigned char[], FreeMemory> block(
      static_cast<unsigned char*>(std::aligned_alloc(page, 4 * page)));
  ASSERT_TRUE(block);
  unsigned char* const base = block.get();
  for (size_t i = 0; i < 4 * page; ++i) base[i] = 0xAB;

  // From inside the first page to inside the last: pages 1 and 2 are whole.
  release_pages(base + 100, 3 * page);
  for (size_t i = 0; i < 4 * page; ++i) {
    const unsigned char want = i >= page && i < 3 * page ? 0 : 0xAB;
    ASSERT_EQ(base[i], want) << "byte " << i << " of page " << i / page;
  }
  // A range within one page holds no whole page: nothing changes.
  release_pages(base + 1, page - 2);
  EXPECT_EQ(base[page / 2], 0xAB);
  // Huge pages are only a hint: the bytes stay.
  advise_huge_pages(base, 4 * page);
  EXPECT_EQ(base[0], 0xAB);
  EXPECT_EQ(base[3 * page], 0xAB);
}

// Making room keeps the elements, in order, whether the new storage is small or large enough to
// be given huge pages, and never shrinks it.
TEST(MemoryTest, ReserveWithHugePagesKeepsTheElements) {
  for (size_t have : {size_t{0}, size_t{3}, size_t{1000}}) {
    for (size_t want : {size_t{2}, size_t{1000}, size_t{300000}}) {
      SCOPED_TRACE(std::to_string(have) + " elements, room for " + std::to_string(want));
      std::vector<std::string> v;
      for (size_t i = 0; i < have; ++i) v.push_back("element " + std::to_string(i));
      const size_t capacity = v.capacity();
      reserve_with_huge_pages(v, want);
      EXPECT_GE(v.capacity(), std::max(want, capacity));
      ASSERT_EQ(v.size(), have);
      for (size_t i = 0; i < have; ++i) ASSERT_EQ(v[i], "element " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace karvelin
