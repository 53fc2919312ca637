// The memory of cells. Loading a sheet into one that had cells frees as many
// cells as it makes; the allocator would hand the freed top of its heap back
// to the system and fault the same pages in again for the new cells. Freed
// cell blocks are kept instead, per thread and by size, and handed to the
// next cells of that size, up to a bound on what is kept. A build that checks
// addresses marks a kept block unusable, so a use after free is still found.
#include <array>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "zqengine/cell.h"

namespace zq {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestKept = 512;
constexpr std::size_t kMostBytesKept = std::size_t{64} << 20;

std::size_t Rounded(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

class FreedBlocks {
 public:
  FreedBlocks() = default;
  FreedBlocks(const FreedBlocks&) = delete;
  FreedBlocks& operator=(const FreedBlocks&) = delete;
  ~FreedBlocks();

  void* Take(std::size_t size) {
    Block*& head = heads_[Rounded(size) / kGrain];
    if (head == nullptr) return ::operator new(Rounded(size));
    Block* block = head;
    ASAN_UNPOISON_MEMORY_REGION(block, Rounded(size));
    head = block->next;
    kept_bytes_ -= Rounded(size);
    return block;
  }
  // False when the block is not kept (the caller frees it).
  bool Keep(void* memory, std::size_t size) {
    if (kept_bytes_ + Rounded(size) > kMostBytesKept) return false;
    Block*& head = heads_[Rounded(size) / kGrain];
    head = new (memory) Block{head};
    ASAN_POISON_MEMORY_REGION(memory, Rounded(size));
    kept_bytes_ += Rounded(size);
    return true;
  }

 private:
  struct Block {
    Block* next;
  };
  std::array<Block*, kLargestKept / kGrain + 1> heads_{};
  std::size_t kept_bytes_ = 0;
};

// Cells may be freed while the thread ends, after its store is gone (a sheet
// held in a static object): then blocks go straight back to the allocator.
thread_local bool store_gone = false;

FreedBlocks::~FreedBlocks() {
  store_gone = true;
  for (Block* head : heads_) {
    while (head != nullptr) {
      ASAN_UNPOISON_MEMORY_REGION(head, sizeof(Block));
      Block* next = head->next;
      ::operator delete(head);
      head = next;
    }
  }
}

FreedBlocks* Store() {
  if (store_gone) return nullptr;
  thread_local FreedBlocks store;
  return &store;
}

}  // namespace

void* TZQCell::operator new(std::size_t size) {
  if (size <= kLargestKept) {
    if (FreedBlocks* store = Store()) return store->Take(size);
  }
  return ::operator new(size);
}

void TZQCell::operator delete(void* block, std::size_t size) {
  if (size <= kLargestKept) {
    if (FreedBlocks* store = Store(); store != nullptr && store->Keep(block, size)) return;
  }
  ::operator delete(block);
}

}  // namespace zq
