// Zeroed memory for ZeroedBuffer (see zeroed_buffer.h).
#include "zeroed_buffer.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace aiffhost {

namespace {

#if defined(__linux__)
// Blocks from this size map their own zero pages, which the system commits
// only as they are written.
constexpr size_t kMappedBytes = size_t{1} << 20;

// Asks for large pages under a large block: tens of megabytes otherwise cost
// a page fault per 4 KiB as the plug-in fills them. Only a hint; it commits
// nothing by itself.
void adviseLargePages(void* begin, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (bytes < 4 * kLargePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)bytes;
#endif
}
#endif

}  // namespace

void* allocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
#if defined(__linux__)
  if (bytes >= kMappedBytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    adviseLargePages(memory, bytes);
    return memory;
  }
#endif
  return std::calloc(1, bytes);
}

void releaseZeroed(void* memory, size_t bytes) {
  if (memory == nullptr) return;
#if defined(__linux__)
  if (bytes >= kMappedBytes) {
    munmap(memory, bytes);
    return;
  }
#else
  (void)bytes;
#endif
  std::free(memory);
}

}  // namespace aiffhost
