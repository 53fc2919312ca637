// Sparse lists: slot storage by sections, insertion, deletion and
// shifting with their move reports, the offset and plus-one encodings,
// object lists and lists of lists, and their stream layouts.
#include "zqengine/slist.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "zqengine/errors.h"

namespace zqengine {

namespace {
constexpr int32_t kS = kSListSectionSize;

[[noreturn]] void StreamFormatError() {
  throw EZQGridError(std::string(messages::kUnknownStreamFormat));
}

[[noreturn]] void CapacityError(int32_t index) {
  throw EZQGridError(zqbase::Format(messages::kListRange, {int64_t{index}}));
}
}  // namespace

TSList::~TSList() { TSList::Clear(); }

bool TSList::HasSection(int32_t section) const { return SectionAt(section) != nullptr; }

uint32_t TSList::NewSection() {
  if (free_ != 0) {
    const uint32_t place = free_;
    Section& section = store_[place - 1];
    free_ = static_cast<uint32_t>(section[0]);
    section.fill(0);
    return place;
  }
  store_.emplace_back();
  return static_cast<uint32_t>(store_.size());
}

void TSList::ReleaseSection(uint32_t place) {
  store_[place - 1][0] = static_cast<SListSlot>(free_);
  free_ = place;
}

TSList::Section& TSList::EnsureSection(int32_t section) {
  if (section >= kSListMaxSections) CapacityError(section * kS);
  if (section >= SectionCount()) directory_.resize(static_cast<size_t>(section) + 1);
  if (directory_[section] == 0) {
    const uint32_t place = NewSection();
    directory_[section] = place;
  }
  return store_[directory_[section] - 1];
}

void TSList::ResetFields() {
  directory_.clear();
  directory_.shrink_to_fit();
  store_.clear();
  store_.shrink_to_fit();
  free_ = 0;
  last_ = -1;
  cache_index_ = -1;
  cache_value_ = 0;
}

SListSlot TSList::Get(int32_t index) const {
  if (index < 0 || index > last_) return 0;
  if (index == cache_index_) return cache_value_;
  const Section* section = SectionAt(index / kS);
  SListSlot value = section ? (*section)[index % kS] : 0;
  cache_index_ = index;
  cache_value_ = value;
  return value;
}

SListSlot* TSList::SlotFor(int32_t index) {
  // A negative index has no slot: index / 16 would name section 0 and
  // index % 16 a place before its start.
  if (index < 0 || index >= kSListCapacity) CapacityError(index);
  Section& section = EnsureSection(index / kS);
  if (index > last_) last_ = index;
  cache_index_ = -1;
  return &section[index % kS];
}

void TSList::Put(int32_t index, SListSlot value) {
  if (index < 0) return;
  if (value == 0 && Get(index) == 0) return;
  *SlotFor(index) = value;
  if (value == 0) RecomputeLast();
}

int32_t TSList::ForEach(const std::function<int32_t(int32_t, SListSlot)>& callback) const {
  for (int32_t s = 0; s < SectionCount(); ++s) {
    for (int32_t k = 0; k < kS; ++k) {
      // Asked for again after each call: a call that stores into this list
      // may move the sections.
      const Section* section = SectionAt(s);
      if (!section) break;
      if ((*section)[k] == 0) continue;
      int32_t result = callback(s * kS + k, (*section)[k]);
      if (result != 0) return result;
    }
  }
  return 0;
}

void TSList::RecomputeLast() {
  int32_t i = std::min(last_, SectionCount() * kS - 1);
  while (i >= 0) {
    const Section* section = SectionAt(i / kS);
    if (!section) {
      i = (i / kS) * kS - 1;  // the whole absent section in one step
      continue;
    }
    if ((*section)[i % kS] != 0) break;
    --i;
  }
  last_ = i;
  cache_index_ = -1;
}

void TSList::Delete(int32_t index) {
  if (index < 0 || index > last_) return;
  const int32_t old_last = last_;
  // Section by section from the bottom: each takes the first slot of the
  // next one (read before that one is changed) as its last.
  for (int32_t s = index / kS; s <= old_last / kS; ++s) {
    const Section* next = SectionAt(s + 1);
    SListSlot carry = next ? (*next)[0] : 0;
    int32_t start = s == index / kS ? index % kS : 0;
    if (Section* present = MutableSectionAt(s)) {
      Section& section = *present;
      std::memmove(&section[start], &section[start + 1],
                   static_cast<size_t>(kS - 1 - start) * sizeof(SListSlot));
      section[kS - 1] = carry;
    } else if (carry != 0) {
      EnsureSection(s)[kS - 1] = carry;
    }
  }
  RecomputeLast();
  Moved(index, old_last);
}

void TSList::Insert(int32_t index, SListSlot value) {
  if (index < 0) return;
  if (index >= kSListCapacity) {
    if (value != 0) CapacityError(index);
    return;
  }
  const int32_t old_last = last_;
  if (old_last >= index) {
    if (old_last + 1 >= kSListCapacity && Get(old_last) != 0) CapacityError(old_last + 1);
    // Section by section from the top: each takes the last slot of the one
    // below (read before that one is changed) as its first.
    const int32_t first = index / kS;
    for (int32_t s = (old_last + 1) / kS; s >= first; --s) {
      int32_t start = s == first ? index % kS : 0;
      const Section* below = s > first ? SectionAt(s - 1) : nullptr;
      SListSlot carry = below ? (*below)[kS - 1] : 0;
      if (Section* present = MutableSectionAt(s)) {
        Section& section = *present;
        std::memmove(&section[start + 1], &section[start],
                     static_cast<size_t>(kS - 1 - start) * sizeof(SListSlot));
        if (s > first) section[0] = carry;
      } else if (carry != 0) {
        EnsureSection(s)[0] = carry;
      }
    }
    last_ = std::min(old_last + 1, kSListCapacity - 1);
    cache_index_ = -1;
    // The slot at index still holds its old value: store the new one.
    if (Section* section = MutableSectionAt(index / kS)) {
      (*section)[index % kS] = value;
    } else if (value != 0) {
      *SlotFor(index) = value;
    }
    RecomputeLast();
  } else {
    Put(index, value);
  }
  Moved(index + 1, last_);
  Moved(index, index);
}

void TSList::SetCount(int32_t n) {
  if (n < 0) n = 0;  // a negative count would never end the loop below
  count_ = n;
  while (last_ >= n) {
    int32_t top = last_;
    FreeItem(Get(top));
    Put(top, 0);
    if (last_ == top) {
      // Put(0) of a slot already zero changes nothing; step over it.
      RecomputeLast();
      if (last_ == top) break;
    }
  }
}

void TSList::Shift(int32_t index, int32_t count) {
  if (count == 0 || index < 0 || index > last_) return;  // nothing stored there moves
  if (count > 0) {
    // Every stored slot must still fit below the capacity after the move.
    if (int64_t{last_} + count >= kSListCapacity)
      CapacityError(static_cast<int32_t>(
          std::min<int64_t>(int64_t{last_} + count, std::numeric_limits<int32_t>::max())));
  } else {
    // In 64 bits: -count of the smallest int32 does not fit in 32.
    const int64_t end = std::min<int64_t>(int64_t{index} - count, int64_t{last_} + 1);
    std::vector<SListSlot> removed;
    for (int32_t i = index; i < end; ++i) {
      if (const SListSlot item = Get(i)) removed.push_back(item);
    }
    for (SListSlot item : removed) FreeItem(item);
    count = static_cast<int32_t>(int64_t{index} - end);
  }
  const int32_t old_last = last_;
  MoveTail(index, count);
  if (count > 0) {
    Moved(index + count, last_);
  } else {
    Moved(index, old_last);
  }
}

void TSList::MoveTail(int32_t index, int32_t count) {
  // Position i of the new list takes the old slot at i below index, and at
  // i - count from index + max(count, 0) on; a gap of count zero slots opens
  // (count > 0) or -count slots close (count < 0). The sections are reused
  // in place: new section d reads old sections at or below d when count > 0
  // (so the sections are put together from the top down) and at or above d
  // when count < 0 (from the bottom up), each read before it is written. A
  // move by whole sections moves directory entries only. Absent sections
  // read as zeros, and a section left all zeros is released, so the list
  // stays sparse.
  const int64_t old_sections = SectionCount();
  const int64_t gap_end = int64_t{index} + std::max(count, 0);
  const int64_t new_last = int64_t{last_} + count;
  const int64_t sections = new_last / kS + 1;
  const int64_t first_changed = index / kS;
  const bool whole_sections = count % kS == 0;
  if (sections > old_sections) directory_.resize(static_cast<size_t>(sections));
  auto old_section = [&](int64_t s) -> const Section* {
    return s < old_sections ? SectionAt(static_cast<int32_t>(s)) : nullptr;
  };
  auto put_together = [&](int64_t d) {
    const int64_t first = d * kS;
    const int64_t last = first + kS - 1;
    uint32_t& entry = directory_[d];
    if (first >= gap_end && whole_sections) {
      // Old section (first - count) / kS, untouched so far, as it is.
      const int64_t s = (first - count) / kS;
      uint32_t moved = 0;
      if (s < old_sections) std::swap(moved, directory_[s]);
      if (entry != 0) ReleaseSection(entry);
      entry = moved;
      return;
    }
    Section slots{};
    bool any = false;
    // The slots kept below index, then those from behind the gap.
    const int64_t kept_end = std::min(last + 1, int64_t{index});
    if (first < kept_end) {
      if (const Section* from = old_section(d)) {
        std::copy_n(from->data(), kept_end - first, slots.data());
        any = true;
      }
    }
    for (int64_t i = std::max(first, gap_end); i <= last;) {
      const int64_t src = i - count;
      const int64_t run = std::min(last - i + 1, kS - src % kS);
      if (const Section* from = old_section(src / kS)) {
        std::copy_n(from->data() + src % kS, run, slots.data() + (i - first));
        any = true;
      }
      i += run;
    }
    if (any) any = std::any_of(slots.begin(), slots.end(), [](SListSlot v) { return v != 0; });
    if (!any) {
      if (entry != 0) ReleaseSection(entry);
      entry = 0;
      return;
    }
    if (entry == 0) {
      const uint32_t place = NewSection();  // may move the sections
      directory_[d] = place;
    }
    store_[directory_[d] - 1] = slots;
  };
  if (count > 0) {
    for (int64_t d = sections - 1; d >= first_changed; --d) put_together(d);
  } else {
    for (int64_t d = first_changed; d < std::min(sections, old_sections); ++d) put_together(d);
  }
  // Sections past the new last slot hold only zeros (a trailing one a
  // store of 0 left, or what a deletion moved down): released, not dropped
  // with their directory entries, or their memory would be lost to the list.
  for (int64_t d = sections; d < SectionCount(); ++d) {
    if (directory_[d] != 0) ReleaseSection(directory_[d]);
  }
  directory_.resize(static_cast<size_t>(std::min(sections, int64_t{SectionCount()})));
  while (!directory_.empty() && directory_.back() == 0) directory_.pop_back();
  last_ = static_cast<int32_t>(std::min<int64_t>(new_last, kSListCapacity - 1));
  RecomputeLast();
}

void TSList::Clear() { ResetFields(); }

void TSList::SaveToStream(zqbase::Stream& stream) const {
  // Only sections that hold a value are written. A section left all zeros
  // (sections stay allocated until Clear) says nothing, and one past a
  // lowered Count would make the stream one that its reader, which bounds
  // sections by the count, cannot take.
  auto holds_value = [](const Section* section) {
    return section != nullptr &&
           std::any_of(section->begin(), section->end(), [](SListSlot v) { return v != 0; });
  };
  stream.WriteU8(0);
  stream.WriteI32(count_);
  int32_t present = 0;
  for (int32_t s = 0; s < SectionCount(); ++s) present += holds_value(SectionAt(s)) ? 1 : 0;
  stream.WriteI32(present);
  for (int32_t s = 0; s < SectionCount(); ++s) {
    const Section* section = SectionAt(s);
    if (!holds_value(section)) continue;
    stream.WriteI32(s);
    unsigned char bytes[kS * 4];
    for (int32_t k = 0; k < kS; ++k) {
      uint32_t v = static_cast<uint32_t>((*section)[k]);
      for (int b = 0; b < 4; ++b) bytes[k * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    stream.WriteBuffer(bytes, sizeof bytes);
  }
}

void TSList::LoadFromStream(zqbase::Stream& stream) { LoadWithin(stream, kSListCapacity); }

void TSList::LoadWithin(zqbase::Stream& stream, int32_t limit) {
  Clear();
  // The count is taken only with the whole list: a refused stream leaves
  // the list empty with the count it had.
  try {
    if (stream.Remaining() < 9) StreamFormatError();
    stream.ReadU8();  // tag, always 0
    const int32_t count = std::max<int32_t>(0, stream.ReadI32());
    if (count > kSListCapacity) StreamFormatError();
    if (limit < 0) limit = count;
    ResetFields();
    int32_t n = stream.ReadI32();
    constexpr int64_t kSectionBytes = 4 + kS * 4;
    if (n < 0 || n > stream.Remaining() / kSectionBytes) StreamFormatError();
    for (int32_t i = 0; i < n; ++i) {
      int32_t s = stream.ReadI32();
      if (s < 0 || s >= kSListMaxSections) StreamFormatError();
      unsigned char bytes[kS * 4];
      stream.ReadBuffer(bytes, sizeof bytes);
      // A section of zeros holds nothing: it is passed over wherever it
      // lies, also past the limit (writers that keep the sections a lowered
      // count emptied write such sections).
      if (std::all_of(std::begin(bytes), std::end(bytes), [](unsigned char b) { return b == 0; }))
        continue;
      if (int64_t{s} * kS >= limit) StreamFormatError();
      Section& section = EnsureSection(s);
      for (int32_t k = 0; k < kS; ++k) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[k * 4 + b]) << (8 * b);
        section[k] = static_cast<int32_t>(v);
      }
      // A provisional bound; sections out of order never lower it.
      last_ = std::max(last_, std::min((s + 1) * kS, kSListCapacity - 1));
    }
    RecomputeLast();
    count_ = count;
  } catch (...) {
    Clear();
    throw;
  }
}

// TZeroSList

int32_t TZeroSList::Get(int32_t index) const {
  return static_cast<int32_t>(static_cast<int64_t>(TSList::Get(index)) + default_);
}

void TZeroSList::Put(int32_t index, int32_t value) {
  TSList::Put(index, static_cast<int32_t>(static_cast<int64_t>(value) - default_));
}

void TZeroSList::SetDefault(int32_t value) {
  default_ = value;
  Clear();
}

int64_t TZeroSList::Sum(int32_t n) const {
  if (n < 1) return 0;
  int64_t sum = static_cast<int64_t>(n) * default_;
  int32_t top = std::min(n, SectionCount() * kS);
  for (int32_t s = 0; s * kS < top; ++s) {
    const Section* section = SectionAt(s);
    if (!section) continue;
    for (int32_t k = 0; k < kS && s * kS + k < top; ++k) sum += (*section)[k];
  }
  return sum;
}

int32_t TZeroSList::Locate(int64_t& position) const {
  if (position <= 0 || default_ <= 0) {
    position = 0;
    return 0;
  }
  const int64_t d = default_;
  int64_t remaining = position;
  int64_t index = 0;
  auto in_absent_run = [&]() {
    int64_t found = index + remaining / d;
    position -= remaining % d;
    return static_cast<int32_t>(std::min<int64_t>(found, std::numeric_limits<int32_t>::max()));
  };
  for (int32_t s = 0; s < SectionCount(); ++s) {
    const Section* section = SectionAt(s);
    if (!section) {
      if (remaining < kS * d) return in_absent_run();
      remaining -= kS * d;
      index += kS;
      continue;
    }
    for (int32_t k = 0; k < kS; ++k) {
      int64_t size = std::max<int64_t>(0, d + (*section)[k]);
      if (remaining < size) {
        position -= remaining;
        return static_cast<int32_t>(index);
      }
      remaining -= size;
      ++index;
    }
  }
  return in_absent_run();  // beyond the directory every item has the default size
}

// TDefSList

int32_t TDefSList::Get(int32_t index) const {
  SListSlot slot = TSList::Get(index);
  return slot == 0 ? default_ : static_cast<int32_t>(slot - 1);
}

void TDefSList::Put(int32_t index, int32_t value) {
  TSList::Put(index,
              value == default_ ? 0 : static_cast<int32_t>(static_cast<uint32_t>(value) + 1u));
}

// TObjectSList

TObjectSList::~TObjectSList() { TObjectSList::Clear(); }

void TObjectSList::FreeItem(SListSlot item) { delete reinterpret_cast<zqbase::Persistent*>(item); }

void TObjectSList::Clear() {
  ForEach([this](int32_t, SListSlot item) {
    FreeItem(item);
    return 0;
  });
  ResetFields();
}

void TObjectSList::LoadFromStream(zqbase::Stream& /*stream*/) {
  throw EZQGridError("An object list cannot be read from a stream");
}

void TObjectSList::SaveToStream(zqbase::Stream& /*stream*/) const {
  throw EZQGridError("An object list cannot be written to a stream");
}

// TListSList

TSList* TListSList::GetOrCreate(int32_t index) {
  if (TSList* list = List(index)) return list;
  // A negative index is never stored: the new list would be lost.
  if (index < 0 || index >= kSListCapacity) CapacityError(index);
  std::unique_ptr<TSList> created(item_class_());
  TSList* list = created.get();
  PutObject(index, created.release());
  ItemCreated(list, index);
  return list;
}

void TListSList::SaveToStream(zqbase::Stream& stream) const {
  int32_t m = 0;
  ForEach([&m](int32_t, SListSlot item) {
    m += reinterpret_cast<TSList*>(item)->IsEmpty() ? 0 : 1;
    return 0;
  });
  stream.WriteI32(m);
  ForEach([&stream](int32_t index, SListSlot item) {
    auto* list = reinterpret_cast<TSList*>(item);
    if (!list->IsEmpty()) {
      stream.WriteI32(index);
      list->SaveToStream(stream);
    }
    return 0;
  });
}

void TListSList::LoadFromStream(zqbase::Stream& stream) {
  if (stream.Remaining() < 4) StreamFormatError();
  int32_t m = stream.ReadI32();
  // Each entry holds at least its index and a sub-list count.
  if (m < 0 || m > stream.Remaining() / 8) StreamFormatError();
  for (int32_t i = 0; i < m; ++i) {
    if (stream.Remaining() < 4) StreamFormatError();
    int32_t index = stream.ReadI32();
    if (index < 0 || index >= kSListCapacity) StreamFormatError();
    GetOrCreate(index)->LoadFromStream(stream);
  }
}

}  // namespace zqengine
