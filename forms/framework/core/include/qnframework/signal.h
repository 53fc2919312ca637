// A small list of callbacks with tokens, so an observer can leave before the
// object it watches goes away. Not thread-safe: the framework's objects live on
// the thread of the forms that use them.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace qn {

template <typename... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  int Connect(Slot slot) {
    slots_.push_back({++last_id_, std::move(slot)});
    return last_id_;
  }
  void Disconnect(int id) {
    for (auto& entry : slots_) {
      if (entry.id == id) entry.slot = nullptr;  // emptied, compacted after emitting
    }
  }
  // Slots may connect or disconnect while being called: the list is walked by
  // index and emptied entries are skipped.
  void Emit(Args... args) {
    ++depth_;
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].slot) {
        Slot copy = slots_[i].slot;
        copy(args...);
      }
    }
    if (--depth_ == 0) {
      std::erase_if(slots_, [](const Entry& e) { return !e.slot; });
    }
  }
  bool Empty() const {
    for (const auto& e : slots_) {
      if (e.slot) return false;
    }
    return true;
  }

 private:
  struct Entry {
    int id;
    Slot slot;
  };
  std::vector<Entry> slots_;
  int last_id_ = 0;
  int depth_ = 0;
};

}  // namespace qn
