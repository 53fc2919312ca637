// The memory of cells and rows. Loading a sheet into one that had cells frees
// as many cells and rows as it makes; the allocator would hand the freed top
// of its heap back to the system and fault the same pages in again for the
// new ones. During a load the freed blocks are kept by size and handed to the
// next cells or rows of that size instead. A build that checks addresses
// marks a kept block unusable, so a use after free is still found.
#include "cell_blocks.h"

#include <array>
#include <cstddef>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "zqengine/cell.h"
#include "zqengine/sector.h"

namespace zqengine {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestKept = 512;

std::size_t Rounded(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

}  // namespace

class FreedBlocks {
 public:
  FreedBlocks() = default;
  FreedBlocks(const FreedBlocks&) = delete;
  FreedBlocks& operator=(const FreedBlocks&) = delete;
  ~FreedBlocks() {
    for (Block* head : heads_) {
      while (head != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(head, sizeof(Block));
        Block* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  }

  void* Take(std::size_t size) {
    Block*& head = heads_[Rounded(size) / kGrain];
    if (head == nullptr) return ::operator new(Rounded(size));
    Block* block = head;
    ASAN_UNPOISON_MEMORY_REGION(block, Rounded(size));
    head = block->next;
    return block;
  }
  void Keep(void* memory, std::size_t size) {
    Block*& head = heads_[Rounded(size) / kGrain];
    head = new (memory) Block{head};
    ASAN_POISON_MEMORY_REGION(memory, Rounded(size));
  }

 private:
  struct Block {
    Block* next;
  };
  std::array<Block*, kLargestKept / kGrain + 1> heads_{};
};

namespace {

thread_local FreedBlocks* active = nullptr;

void* TakeBlock(std::size_t size) {
  if (active != nullptr && size <= kLargestKept) return active->Take(size);
  // Blocks made outside a load are rounded as well: a load may keep them.
  return ::operator new(size <= kLargestKept ? Rounded(size) : size);
}

void KeepBlock(void* block, std::size_t size) {
  if (active != nullptr && size <= kLargestKept) {
    active->Keep(block, size);
    return;
  }
  ::operator delete(block);
}

}  // namespace

BlockReuseScope::BlockReuseScope() {
  if (active == nullptr) {
    owned_ = new FreedBlocks();
    active = owned_;
  }
}

BlockReuseScope::~BlockReuseScope() {
  if (owned_ == nullptr) return;
  active = nullptr;
  delete owned_;
}

void* TZQCell::operator new(std::size_t size) { return TakeBlock(size); }
void TZQCell::operator delete(void* block, std::size_t size) { KeepBlock(block, size); }
void* TZQRow::operator new(std::size_t size) { return TakeBlock(size); }
void TZQRow::operator delete(void* block, std::size_t size) { KeepBlock(block, size); }

}  // namespace zqengine
