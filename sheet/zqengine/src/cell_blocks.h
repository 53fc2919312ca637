// While a sheet is loaded, the cells and rows its clearing frees are the
// memory the new ones are made in.
#pragma once

namespace zqengine {

class FreedBlocks;

// Held for the length of a load on one thread: cells and rows freed on that
// thread meanwhile keep their blocks, and cells and rows made take them
// back; what is left goes back to the allocator when the outermost scope
// ends. Without it (so outside a load) they are plain allocations.
class BlockReuseScope {
 public:
  BlockReuseScope();
  ~BlockReuseScope();
  BlockReuseScope(const BlockReuseScope&) = delete;
  BlockReuseScope& operator=(const BlockReuseScope&) = delete;

 private:
  FreedBlocks* owned_ = nullptr;
};

}  // namespace zqengine
