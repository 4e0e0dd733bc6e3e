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

// Blocks from this size lie in large pages: tens of megabytes otherwise cost
// a page fault per 4 KiB as the plug-in fills them. Such a block is mapped
// on a large-page boundary and to a whole number of large pages, so that no
// part of it is left to small pages at either end; the advice is only a
// hint, and commits nothing by itself.
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargeBlock = 4 * kLargePage;

// The length mapped for a block of `bytes`.
size_t mappedLength(size_t bytes) {
  if (bytes < kLargeBlock) return bytes;
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

void* mapZeroed(size_t bytes) {
  const size_t length = mappedLength(bytes);
  if (bytes < kLargeBlock) {
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
  }
  // A large page more than needed, then the ends beside the boundary given
  // back.
  void* reserved = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(reserved);
  const uintptr_t aligned = (begin + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
  if (aligned > begin) munmap(reserved, aligned - begin);
  const uintptr_t end = begin + length + kLargePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* memory = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(memory, length, MADV_HUGEPAGE);
#endif
  return memory;
}
#endif

}  // namespace

void* allocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
#if defined(__linux__)
  if (bytes >= kMappedBytes) {
    if (bytes > static_cast<size_t>(-1) - 2 * kLargePage) return nullptr;
    return mapZeroed(bytes);
  }
#endif
  return std::calloc(1, bytes);
}

void releaseZeroed(void* memory, size_t bytes) {
  if (memory == nullptr) return;
#if defined(__linux__)
  if (bytes >= kMappedBytes) {
    munmap(memory, mappedLength(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  std::free(memory);
}

}  // namespace aiffhost
