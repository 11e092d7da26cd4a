#include "platform/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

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

}  // namespace
}  // namespace karvelin
