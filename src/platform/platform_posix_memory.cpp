#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>

#include "platform/memory_block.h"

namespace platform {
namespace {

// The size of a large page on the systems built for; the hint is harmless
// where pages are of another size.
constexpr std::size_t LargePage = std::size_t{2} << 20;

}  // namespace

MemoryBlock::MemoryBlock(std::size_t bytes) {
  if (bytes == 0) return;
  // One large page more, to start the block on a large-page boundary.
  const std::size_t mapped = bytes + LargePage;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + LargePage - 1) & ~(LargePage - 1);
  mapped_ = p;
  mappedBytes_ = mapped;
  data_ = reinterpret_cast<char*>(aligned);
  size_ = bytes;
  // Only a hint: refused, the block is in ordinary pages.
  (void)madvise(data_, bytes, MADV_HUGEPAGE);
}

MemoryBlock::~MemoryBlock() {
  if (mapped_ != nullptr) (void)munmap(mapped_, mappedBytes_);
}

void PreferLargePages(char* data, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + LargePage - 1) & ~(LargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(LargePage - 1);
  if (first >= end) return;
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void HandLargeBlocksBack(std::size_t bytes) {
#if defined(__GLIBC__)
  // A fixed threshold also stops glibc from raising it.
  if (bytes <= static_cast<std::size_t>(INT_MAX)) {
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
  }
#else
  (void)bytes;
#endif
}

}  // namespace platform
