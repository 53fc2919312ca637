// Sparse lists: the one storage structure under the sheet model. A list of
// slots indexed from 0, kept as a directory of 16-slot sections that exist
// only where a non-zero slot lives. Column widths, row heights, attribute
// tables and rows of cells are all sparse lists of the classes below, and
// each writes itself into the sheet file in its own little-endian layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/stream.h"

namespace zqengine {

// One slot: a 32-bit value in value lists, an object reference in object
// lists (so it is as wide as a pointer).
using SListSlot = intptr_t;

inline constexpr int32_t kSListSectionSize = 16;
inline constexpr int32_t kSListMaxSections = 65535;
// Indexes 0 .. kSListCapacity-1 can be stored; writes beyond raise EZQGridError.
inline constexpr int32_t kSListCapacity = kSListMaxSections * kSListSectionSize;

class TSList : public zqbase::Persistent {
  ZQ_CLASS(TSList, zqbase::Persistent)
 public:
  TSList() = default;
  ~TSList() override;
  TSList(const TSList&) = delete;
  TSList& operator=(const TSList&) = delete;

  // The slot at `index`: 0 for a negative index, one above Last, or one in an
  // absent section. Remembers the answer for the next call.
  SListSlot Get(int32_t index) const;
  // The slot's address, creating its directory entry and section; raises Last
  // to index. Raises EZQGridError for a negative index and beyond the capacity.
  // The address holds until the list next creates a section.
  SListSlot* SlotFor(int32_t index);
  // Ignored for a negative index, and for 0 where the slot already is 0 (so
  // zeros never allocate). Storing 0 recomputes Last.
  void Put(int32_t index, SListSlot value);
  // Calls `callback(index, slot)` for every non-zero slot in increasing index
  // order; stops at the first non-zero result and returns it, else 0.
  int32_t ForEach(const std::function<int32_t(int32_t, SListSlot)>& callback) const;
  // Calls `fn(index, slot)` for every non-zero slot from first to last in
  // increasing index order, passing over absent sections. kFetchItems: the
  // slots are object addresses, fetched a few sections ahead.
  template <bool kFetchItems = false, typename Fn>
  void ForEachIn(int32_t first, int32_t last, Fn&& fn) const {
    if (first < 0) first = 0;
    if (last > last_) last = last_;
    for (int32_t i = first; i <= last;) {
      const int32_t s = i / kSListSectionSize;
      const int32_t end = std::min(last, (s + 1) * kSListSectionSize - 1);
      // Sections (and items) lie apart in memory: a later section, and the
      // items of a nearer one, are fetched while this one's are visited.
      if (const Section* far = SectionAt(s + 8)) {
        __builtin_prefetch(far->data());
        __builtin_prefetch(far->data() + kSListSectionSize / 2);
      }
      if (const Section* ahead = kFetchItems ? SectionAt(s + 4) : nullptr) {
        for (const SListSlot slot : *ahead) {
          if (slot == 0) continue;
          // An item's fields may lie in its second cache line.
          __builtin_prefetch(reinterpret_cast<const char*>(slot), 1);
          __builtin_prefetch(reinterpret_cast<const char*>(slot) + 64, 1);
        }
      }
      if (SectionAt(s) != nullptr) {
        // Asked for again after each call: a call that stores into this
        // list may move the sections.
        for (int32_t k = i; k <= end; ++k) {
          const Section* section = SectionAt(s);
          if (section == nullptr) break;
          if (const SListSlot slot = (*section)[k % kSListSectionSize]) fn(k, slot);
        }
      }
      i = end + 1;
    }
  }
  void RecomputeLast();
  // Moves index+1..Last down by one; reports Moved(index, old Last). The
  // removed item is not freed.
  void Delete(int32_t index);
  // Moves index..Last up by one and puts `value` at index; reports
  // Moved(index + 1, Last) then Moved(index, index).
  void Insert(int32_t index, SListSlot value);
  bool IsEmpty() const { return last_ < 0; }
  // Sets Count, then frees and clears every item at Count and above, top
  // down. A negative n counts as 0.
  void SetCount(int32_t n);
  // count > 0: inserts count zero items at index; count < 0: frees and
  // deletes -count items at index. One move of the stored sections, whatever
  // count is; reports Moved(index + count, Last) after an insertion and
  // Moved(index, old Last) after a deletion.
  void Shift(int32_t index, int32_t count);

  virtual void FreeItem(SListSlot item) { (void)item; }
  // Reads the layout written by SaveToStream. A count or index that the
  // remaining bytes or the capacity cannot hold raises EZQGridError
  // "Unknown ZQGrid stream format!" and leaves the list empty with the
  // count it had. Sections of zeros are passed over.
  virtual void LoadFromStream(zqbase::Stream& stream);
  // The same, where every section holding a value must start below `limit`
  // (its extent in the file it is read from); a negative limit stands for
  // the Count just read.
  void LoadWithin(zqbase::Stream& stream, int32_t limit);
  // Count, then the sections that hold a value (an emptied section is left
  // out).
  virtual void SaveToStream(zqbase::Stream& stream) const;
  virtual void Moved(int32_t first, int32_t last) {
    (void)first;
    (void)last;
  }
  // Releases every section and the directory; keeps Count.
  virtual void Clear();

  int32_t Count() const { return count_; }
  int32_t Last() const { return last_; }
  int32_t SectionCount() const { return static_cast<int32_t>(directory_.size()); }
  // The sections the list holds memory for: those of the directory and
  // those released and kept for reuse.
  int32_t StoredSections() const { return static_cast<int32_t>(store_.size()); }
  bool HasSection(int32_t section) const;
  int32_t CacheIndex() const { return cache_index_; }

 protected:
  using Section = std::array<SListSlot, kSListSectionSize>;
  const Section* SectionAt(int32_t section) const {
    if (section < 0 || section >= SectionCount()) return nullptr;
    const uint32_t place = directory_[section];
    return place != 0 ? &store_[place - 1] : nullptr;
  }
  Section& EnsureSection(int32_t section);
  void ResetFields();
  // Moves the slots at index and above by count (see Shift); frees nothing.
  void MoveTail(int32_t index, int32_t count);
  void SetLast(int32_t last) { last_ = last; }
  void ForgetCache() const { cache_index_ = -1; }

 private:
  // The sections lie side by side in one store, in the order they were
  // created, so a walk along the directory (a shift, a save) walks memory
  // mostly forward. The directory holds each section's place in the store
  // plus one, 0 for an absent section; the store's free places are chained
  // through their first slot.
  Section* MutableSectionAt(int32_t section) {
    return const_cast<Section*>(std::as_const(*this).SectionAt(section));
  }
  // A zeroed section's place plus one; may move every section.
  uint32_t NewSection();
  void ReleaseSection(uint32_t place);
  std::vector<uint32_t> directory_;
  std::vector<Section> store_;
  uint32_t free_ = 0;
  int32_t last_ = -1;
  mutable int32_t cache_index_ = -1;
  mutable SListSlot cache_value_ = 0;
  int32_t count_ = 0;
};

// A value list whose slots are stored relative to a default.
class TProZeroSList : public TSList {
  ZQ_CLASS(TProZeroSList, TSList)
 public:
  int32_t Default() const { return default_; }
  virtual void SetDefault(int32_t value) { default_ = value; }

 protected:
  int32_t default_ = 0;
};

// The offset encoding (column widths, row heights): the slot holds value -
// Default, so a value equal to the default is 0 and keeps the list sparse.
class TZeroSList : public TProZeroSList {
  ZQ_CLASS(TZeroSList, TProZeroSList)
 public:
  int32_t Get(int32_t index) const;
  void Put(int32_t index, int32_t value);
  // Drops every individual value (Count stays).
  void SetDefault(int32_t value) override;
  // The sum of the values of 0..n-1 (0 when n < 1), in 64 bits.
  int64_t Sum(int32_t n) const;
  // The index of the item containing the pixel offset `position` when items
  // lie end to end; sets position to that item's start. An offset on a
  // boundary belongs to the next item; items of size 0 are passed over.
  // position <= 0 or Default <= 0 gives 0 with position 0.
  int32_t Locate(int64_t& position) const;
};

// The plus-one encoding (per-cell attributes): the slot holds value + 1, or 0
// for a value equal to the default, so a stored 0 differs from "default".
class TDefSList : public TProZeroSList {
  ZQ_CLASS(TDefSList, TProZeroSList)
 public:
  int32_t Get(int32_t index) const;
  void Put(int32_t index, int32_t value);
  // Entries stay; absent ones now read as the new default.
  void SetDefault(int32_t value) override { default_ = value; }
};

// A list of owned objects. Put and Delete never free; FreeItem, Clear and
// destruction do.
class TObjectSList : public TSList {
  ZQ_CLASS(TObjectSList, TSList)
 public:
  ~TObjectSList() override;
  zqbase::Persistent* Object(int32_t index) const {
    return reinterpret_cast<zqbase::Persistent*>(Get(index));
  }
  void PutObject(int32_t index, zqbase::Persistent* object) {
    Put(index, reinterpret_cast<SListSlot>(object));
  }
  void FreeItem(SListSlot item) override;
  void Clear() override;
  // Calls `fn(index, object)` for every object from first to last in
  // increasing index order.
  template <typename Fn>
  void ForEachObjectIn(int32_t first, int32_t last, Fn&& fn) const {
    ForEachIn<true>(first, last, [&fn](int32_t index, SListSlot slot) {
      fn(index, reinterpret_cast<zqbase::Persistent*>(slot));
    });
  }
  // Slots hold object addresses, which have no stream form: both raise
  // EZQGridError (a list of lists has a layout of its own).
  void LoadFromStream(zqbase::Stream& stream) override;
  void SaveToStream(zqbase::Stream& stream) const override;
};

// Creates an empty sub-list of one class.
using SListFactory = std::function<TSList*()>;
template <typename T>
SListFactory SListClass() {
  return [] { return new T(); };
}

// A list of owned sparse lists of one class, created on demand.
class TListSList : public TObjectSList {
  ZQ_CLASS(TListSList, TObjectSList)
 public:
  explicit TListSList(SListFactory item_class) : item_class_(std::move(item_class)) {}
  TSList* List(int32_t index) const { return static_cast<TSList*>(Object(index)); }
  // The sub-list at index, created (and ItemCreated called) when absent.
  TSList* GetOrCreate(int32_t index);
  virtual void ItemCreated(TSList* list, int32_t index) {
    (void)list;
    (void)index;
  }
  // The number of non-empty sub-lists, then each one's index and stream; no
  // tag and no Count. Reading does not clear first.
  void LoadFromStream(zqbase::Stream& stream) override;
  void SaveToStream(zqbase::Stream& stream) const override;

 private:
  SListFactory item_class_;
};

}  // namespace zqengine
