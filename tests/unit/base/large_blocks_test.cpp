// Once pinned, the threshold stays where it was set: a large block freed
// earlier no longer sends the next smaller large block into the heap.
#include "base/large_blocks.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TALVO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVO_OWN_ALLOCATOR 1
#endif
#endif

namespace talvo {
namespace {

// Keeps the compiler from eliding an allocation that is never read.
void* volatile keep = nullptr;

size_t mappedBlocks() { return mallinfo2().hblks; }

TEST(LargeBlocks, AFreedLargeBlockNoLongerRaisesTheThreshold) {
#ifdef TALVO_OWN_ALLOCATOR
  GTEST_SKIP() << "AddressSanitizer's allocator replaces glibc's";
#endif
  ASSERT_TRUE(mapLargeBlocksSeparately());
  // Left to itself, glibc would raise its threshold to this block's size
  // when it is freed.
  keep = std::malloc(8 << 20);
  ASSERT_NE(keep, nullptr);
  std::free(keep);

  size_t before = mappedBlocks();
  keep = std::malloc(2 << 20);
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(mappedBlocks(), before + 1) << "a 2 MiB block came from the heap";
  std::free(keep);
  EXPECT_EQ(mappedBlocks(), before);
}

}  // namespace
}  // namespace talvo
