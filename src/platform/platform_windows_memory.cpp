#include <windows.h>

#include "platform/memory_block.h"

namespace platform {

// Large pages need a privilege that ordinary accounts lack: the block is
// committed in ordinary pages.
MemoryBlock::MemoryBlock(std::size_t bytes) {
  if (bytes == 0) return;
  void* p =
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) return;
  mapped_ = p;
  mappedBytes_ = bytes;
  data_ = static_cast<char*>(p);
  size_ = bytes;
}

MemoryBlock::~MemoryBlock() {
  if (mapped_ != nullptr) (void)VirtualFree(mapped_, 0, MEM_RELEASE);
}

void PreferLargePages(char*, std::size_t) {}

void HandLargeBlocksBack(std::size_t) {}

}  // namespace platform
