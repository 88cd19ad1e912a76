#include "base/large_blocks.h"

#include <malloc.h>

namespace talvo {

bool mapLargeBlocksSeparately() {
  // Setting the threshold at all is what turns glibc's dynamic adjustment
  // off; 1 MiB keeps the many mid-sized blocks of ordinary work in the heap.
  return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
}

}  // namespace talvo
