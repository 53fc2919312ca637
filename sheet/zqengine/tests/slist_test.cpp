#include "zqengine/slist.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/gbk.h"
#include "zqengine/errors.h"

namespace zqengine {
namespace {

using testing_support::FromHex;
using testing_support::Hex;

// A value list that records its Moved notifications.
class MovedLog : public TSList {
 public:
  std::vector<std::pair<int32_t, int32_t>> moved;
  void Moved(int32_t first, int32_t last) override { moved.emplace_back(first, last); }
};

// An object that records its destruction order.
class Item : public zqbase::Persistent {
 public:
  Item(int id, std::vector<int>* freed) : id_(id), freed_(freed) {}
  ~Item() override { freed_->push_back(id_); }

 private:
  int id_;
  std::vector<int>* freed_;
};

TEST(SList, WritesAllocateSectionsOnlyForNonZeroValues) {
  TSList list;
  list.Put(40, 0);
  EXPECT_EQ(list.SectionCount(), 0);
  EXPECT_EQ(list.Last(), -1);

  list.Put(40, 7);
  EXPECT_EQ(list.SectionCount(), 3);
  EXPECT_FALSE(list.HasSection(0));
  EXPECT_FALSE(list.HasSection(1));
  EXPECT_TRUE(list.HasSection(2));
  EXPECT_EQ(list.Last(), 40);

  list.Put(40, 0);  // Last drops, the section stays
  EXPECT_EQ(list.Last(), -1);
  EXPECT_TRUE(list.HasSection(2));
  EXPECT_TRUE(list.IsEmpty());
}

TEST(SList, ReadsOutsideTheItemsGiveZeroAndNegativeWritesAreIgnored) {
  TSList list;
  list.Put(3, 9);
  EXPECT_EQ(list.Get(-1), 0);
  EXPECT_EQ(list.Get(4), 0);
  EXPECT_EQ(list.Get(kSListCapacity + 5), 0);
  list.Put(-5, 1);
  EXPECT_EQ(list.Last(), 3);
  EXPECT_EQ(list.Get(3), 9);
  EXPECT_EQ(list.CacheIndex(), 3);  // remembered
  list.Put(3, 8);                   // a write forgets it
  EXPECT_EQ(list.Get(3), 8);
}

TEST(SList, DeleteAndInsertMoveItemsAndReportMoved) {
  MovedLog list;
  for (int i = 0; i < 4; ++i) list.Put(i, 10 + i);
  list.Delete(7);  // above Last: nothing
  EXPECT_TRUE(list.moved.empty());
  list.Delete(0);
  EXPECT_EQ((std::vector<SListSlot>{list.Get(0), list.Get(1), list.Get(2), list.Get(3)}),
            (std::vector<SListSlot>{11, 12, 13, 0}));
  EXPECT_EQ(list.moved, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));

  MovedLog five;
  for (int i = 0; i < 5; ++i) five.Put(i, 1 + i);
  five.Insert(2, 99);
  std::vector<SListSlot> got;
  for (int i = 0; i < 6; ++i) got.push_back(five.Get(i));
  EXPECT_EQ(got, (std::vector<SListSlot>{1, 2, 99, 3, 4, 5}));
  EXPECT_EQ(five.moved, (std::vector<std::pair<int32_t, int32_t>>{{3, 5}, {2, 2}}));
}

TEST(SList, ShiftsMatchASimpleModelAcrossSections) {
  // Random inserts, deletes and puts against a plain map: catches carry
  // mistakes at section boundaries and absent sections.
  std::mt19937 rng(7);
  TSList list;
  std::map<int32_t, SListSlot> model;
  auto model_get = [&](int32_t i) { return model.count(i) ? model[i] : 0; };
  for (int step = 0; step < 3000; ++step) {
    int32_t index = static_cast<int32_t>(rng() % 120);
    int op = static_cast<int>(rng() % 3);
    SListSlot value = (rng() % 4 == 0) ? 0 : static_cast<SListSlot>(rng() % 1000 + 1);
    if (op == 0) {
      list.Put(index, value);
      if (value)
        model[index] = value;
      else
        model.erase(index);
    } else if (op == 1) {
      list.Insert(index, value);
      std::map<int32_t, SListSlot> next;
      for (auto [k, v] : model) next[k >= index ? k + 1 : k] = v;
      if (value) next[index] = value;
      model = next;
    } else {
      list.Delete(index);
      std::map<int32_t, SListSlot> next;
      for (auto [k, v] : model) {
        if (k != index) next[k > index ? k - 1 : k] = v;
      }
      model = next;
    }
    int32_t expected_last = model.empty() ? -1 : model.rbegin()->first;
    ASSERT_EQ(list.Last(), expected_last) << "step " << step;
    for (int32_t i = 0; i < 130; ++i) ASSERT_EQ(list.Get(i), model_get(i)) << i;
  }
}

TEST(SList, BlockShiftsMatchASimpleModel) {
  // Shifts of any size move whole runs at once: compare with a plain map over
  // sparse and dense stretches, gaps that straddle section boundaries, and
  // the move reports the rows and cells rely on to renumber themselves.
  std::mt19937 rng(11);
  MovedLog list;
  std::map<int32_t, SListSlot> model;
  for (int step = 0; step < 1500; ++step) {
    const auto index = static_cast<int32_t>(rng() % 200);
    if (rng() % 3 == 0) {
      const auto value = static_cast<SListSlot>(rng() % 1000 + 1);
      list.Put(index, value);
      model[index] = value;
      continue;
    }
    const int32_t count = static_cast<int32_t>(rng() % 70) - 35;
    const int32_t last_before = list.Last();
    list.moved.clear();
    list.Shift(index, count);
    std::map<int32_t, SListSlot> next;
    for (auto [k, v] : model) {
      if (k < index) {
        next[k] = v;
      } else if (count > 0) {
        next[k + count] = v;
      } else if (k >= index - count) {
        next[k + count] = v;
      }
    }
    model = next;
    ASSERT_EQ(list.Last(), model.empty() ? -1 : model.rbegin()->first) << "step " << step;
    for (int32_t i = 0; i < 320; ++i) {
      ASSERT_EQ(list.Get(i), model.count(i) ? model[i] : 0) << "step " << step << " at " << i;
    }
    if (count != 0 && index <= last_before) {
      ASSERT_EQ(list.moved.size(), 1u);
      EXPECT_EQ(list.moved[0].first, count > 0 ? index + count : index);
    }
  }
}

TEST(SList, LongShiftsKeepEverySlotAndOnlyTheSectionsThatHoldOne) {
  // Spans of hundreds of sections, dense and sparse stretches, shifts by
  // whole sections and by odd counts; the range walk sees what the model has.
  std::map<int32_t, SListSlot> model;
  TSList list;
  for (int32_t i = 0; i < 6000; ++i) {
    const bool kept = i < 2000 || (i >= 3000 && i % 97 == 0) || (i >= 5000 && i % 3 != 0);
    if (!kept) continue;
    list.Put(i, i + 1);
    model[i] = i + 1;
  }
  const std::pair<int32_t, int32_t> shifts[] = {{0, 1000},   {0, -1000}, {5, 16},    {17, -32},
                                                {2500, 7},   {2500, -7}, {0, 1},     {1, -1},
                                                {4000, 999}, {3, -2003}, {31, 4096}, {0, -4096}};
  for (auto [index, count] : shifts) {
    list.Shift(index, count);
    std::map<int32_t, SListSlot> next;
    for (auto [k, v] : model) {
      if (k < index) {
        next[k] = v;
      } else if (count > 0 || k >= index - count) {
        next[k + count] = v;
      }
    }
    model = next;
    ASSERT_EQ(list.Last(), model.empty() ? -1 : model.rbegin()->first) << index << " " << count;
    std::set<int32_t> sections;
    for (auto [k, v] : model) sections.insert(k / kSListSectionSize);
    int32_t present = 0;
    for (int32_t sec = 0; sec < list.SectionCount(); ++sec) present += list.HasSection(sec);
    EXPECT_EQ(present, static_cast<int32_t>(sections.size())) << index << " " << count;
    std::map<int32_t, SListSlot> seen;
    list.ForEachIn(0, list.Last(), [&](int32_t k, SListSlot v) { seen[k] = v; });
    ASSERT_EQ(seen, model) << index << " " << count;
    seen.clear();
    list.ForEachIn(1990, 3100, [&](int32_t k, SListSlot v) { seen[k] = v; });
    const std::map<int32_t, SListSlot> window(model.lower_bound(1990), model.upper_bound(3100));
    EXPECT_EQ(seen, window);
  }
}

TEST(SList, WalksGoOnWhenACallStoresIntoTheList) {
  // Each visit below 100 stores a slot in a section of its own ahead of the
  // walk, so the list makes new sections while it is walked. Both walks see
  // the slots they started with; the full walk also sees the ones stored
  // ahead of it, the range walk ends where Last was when it began.
  std::set<int32_t> started_with;
  std::set<int32_t> with_stored;
  for (int32_t i = 0; i < 40; ++i) {
    started_with.insert(i);
    with_stored.insert(i);
    with_stored.insert(1000 + i * kSListSectionSize);
  }
  for (bool by_range : {false, true}) {
    TSList list;
    for (int32_t i = 0; i < 40; ++i) list.Put(i, i + 1);
    std::set<int32_t> seen;
    auto visit = [&](int32_t k, SListSlot v) {
      EXPECT_EQ(v, k < 100 ? k + 1 : 7) << k;
      seen.insert(k);
      if (k < 100) list.Put(1000 + k * kSListSectionSize, 7);
    };
    if (by_range) {
      list.ForEachIn(0, kSListCapacity - 1, visit);
    } else {
      list.ForEach([&](int32_t k, SListSlot v) {
        visit(k, v);
        return 0;
      });
    }
    EXPECT_EQ(seen, by_range ? started_with : with_stored) << (by_range ? "ForEachIn" : "ForEach");
  }
}

TEST(SList, BlockShiftKeepsFarSectionsAndRefusesToPushPastTheCapacity) {
  TSList list;
  list.Put(3, 7);
  list.Put(kSListCapacity - 2000, 9);
  list.Shift(0, 1000);
  EXPECT_EQ(list.Get(1003), 7);
  EXPECT_EQ(list.Get(kSListCapacity - 1000), 9);
  list.Shift(0, -1000);
  EXPECT_EQ(list.Get(kSListCapacity - 2000), 9);
  EXPECT_THROW(list.Shift(5, 2000), EZQGridError);
  EXPECT_EQ(list.Get(kSListCapacity - 2000), 9);  // nothing moved
  EXPECT_EQ(list.Get(3), 7);
}

TEST(SList, ShiftsReleaseTheEmptiedSectionsTheyDrop) {
  // A store of 0 leaves its section allocated past Last; a shift that drops
  // it from the directory keeps it for reuse, so a thousand cycles hold no
  // more sections than one.
  for (int32_t count : {1, 16, 40}) {
    TSList list;
    list.Put(0, 1);
    for (int i = 0; i < 1000; ++i) {
      list.Put(100, 5);
      list.Put(100, 0);
      list.Shift(0, count);
      list.Shift(0, -count);
    }
    EXPECT_EQ(list.Get(0), 1) << count;
    EXPECT_EQ(list.Last(), 0) << count;
    EXPECT_LE(list.StoredSections(), 8) << count;
  }
}

TEST(ObjectSList, HasNoStreamFormOfItsOwn) {
  // Read as a value list, stream bytes would become object addresses.
  zqbase::MemoryStream stream;
  TSList values;
  values.Put(0, 0x41414141);
  values.SaveToStream(stream);
  stream.SetPosition(0);
  TObjectSList objects;
  EXPECT_THROW(objects.LoadFromStream(stream), EZQGridError);
  EXPECT_TRUE(objects.IsEmpty());
  EXPECT_THROW(objects.SaveToStream(stream), EZQGridError);
}

TEST(ObjectSList, SetCountFreesFromTheTopDownAndShiftFreesRemovedItems) {
  std::vector<int> freed;
  {
    TObjectSList list;
    for (int i = 0; i < 10; ++i) list.PutObject(i, new Item(i, &freed));
    list.SetCount(3);
    EXPECT_EQ(freed, (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Last(), 2);
    freed.clear();
    list.Shift(0, -1);  // frees item 0, moves 1 and 2 down
    EXPECT_EQ(freed, std::vector<int>{0});
    zqbase::Persistent* handed = list.Object(0);
    list.Delete(0);  // Delete alone frees nothing: the caller owns the item now
    EXPECT_EQ(freed, std::vector<int>{0});
    delete handed;
    freed.clear();
  }
  EXPECT_EQ(freed, std::vector<int>{2});  // destruction frees what is left
}

TEST(ObjectSList, ShiftByTheMostNegativeCountRemovesWhatIsThere) {
  std::vector<int> freed;
  TObjectSList list;
  for (int i = 0; i < 4; ++i) list.PutObject(i + 2, new Item(i, &freed));
  list.Shift(-1, INT32_MIN);  // below 0: nothing to remove, and no endless walk
  EXPECT_TRUE(freed.empty());
  list.Shift(3, INT32_MIN);
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.Last(), 2);
}

TEST(SList, NegativeCountEndsAndClearsEverything) {
  TSList list;
  list.Put(5, 1);
  list.SetCount(-1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(SList, CapacityIsEnforcedOnWrites) {
  TSList list;
  list.Put(kSListCapacity - 1, 5);
  EXPECT_EQ(list.Get(kSListCapacity - 1), 5);
  EXPECT_THROW(list.Put(kSListCapacity, 1), EZQGridError);
  list.Put(kSListCapacity, 0);                    // a zero beyond stores nothing and raises nothing
  EXPECT_THROW(list.Insert(0, 1), EZQGridError);  // the top item would fall off
  EXPECT_EQ(list.Get(kSListCapacity - 1), 5);     // unchanged
  EXPECT_THROW(list.SlotFor(kSListCapacity), EZQGridError);
  EXPECT_THROW(*list.SlotFor(-1) = 3, EZQGridError);  // no slot before index 0
  EXPECT_EQ(list.Get(0), 0);
}

TEST(ZeroSList, SumAndLocateWithDefaultSizes) {
  TZeroSList widths;
  widths.SetDefault(60);
  widths.Put(2, 100);
  EXPECT_EQ(widths.Get(2), 100);
  EXPECT_EQ(widths.Get(1), 60);
  EXPECT_EQ(widths.Sum(3), 220);
  EXPECT_EQ(widths.Sum(0), 0);
  EXPECT_EQ(widths.Sum(-4), 0);
  struct Case {
    int64_t offset;
    int32_t index;
    int64_t start;
  };
  const Case cases[] = {{100, 1, 60},
                        {120, 2, 120},
                        {150, 2, 120},
                        {219, 2, 120},
                        {220, 3, 220},
                        {0, 0, 0},
                        {-5, 0, 0},
                        {59, 0, 0},
                        // beyond the directory: by division
                        {220 + 60 * 100 + 30, 103, 220 + 60 * 100}};
  for (const Case& c : cases) {
    int64_t position = c.offset;
    EXPECT_EQ(widths.Locate(position), c.index) << c.offset;
    EXPECT_EQ(position, c.start) << c.offset;
  }
  widths.Put(1, 0);  // a zero-size item is passed over
  int64_t position = 60;
  EXPECT_EQ(widths.Locate(position), 2);
  EXPECT_EQ(position, 60);
  // An absent section inside the directory is crossed by division too.
  widths.Put(40, 61);
  position = 60 * 20 + 5;
  EXPECT_EQ(widths.Locate(position), 19 + 1);  // items 0..19 hold 1 zero and one of 100
  widths.SetDefault(0);
  position = 500;
  EXPECT_EQ(widths.Locate(position), 0);
  EXPECT_EQ(position, 0);
}

TEST(ZeroSList, SetDefaultDropsValuesAndKeepsCount) {
  TZeroSList list;
  list.SetDefault(20);
  list.SetCount(10);
  list.Put(3, 25);
  list.Put(4, 20);  // the default: nothing stored
  EXPECT_EQ(list.Last(), 3);
  list.SetDefault(30);
  EXPECT_EQ(list.Get(3), 30);
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(list.Sum(1000000), int64_t{30} * 1000000);  // 64-bit sums
}

TEST(DefSList, PlusOneEncodingKeepsZeroApartFromDefault) {
  TDefSList list;
  list.SetDefault(5);
  list.Put(2, 5);
  EXPECT_TRUE(list.IsEmpty());
  list.Put(2, 0);
  EXPECT_EQ(list.TSList::Get(2), 1);
  EXPECT_EQ(list.Get(2), 0);
  list.SetDefault(7);
  EXPECT_EQ(list.Get(9), 7);
  EXPECT_EQ(list.Get(2), 0);
}

TEST(SListStream, OneSectionLayoutRoundTrips) {
  TSList list;
  list.SetCount(70);
  list.Put(49, 0x01020304);
  list.Put(50, -1);
  zqbase::MemoryStream out;
  list.SaveToStream(out);
  std::string expected =
      "00"
      "46000000"
      "01000000"
      "03000000" +
      std::string(8, '0') +
      "04030201"
      "ffffffff" +
      std::string(13 * 8, '0');
  EXPECT_EQ(Hex(out.Bytes()), expected);

  TSList back;
  back.Put(3, 3);  // reading clears first
  zqbase::MemoryStream in(out.Bytes());
  back.LoadFromStream(in);
  EXPECT_EQ(back.Count(), 70);
  EXPECT_EQ(back.Last(), 50);
  EXPECT_EQ(back.Get(3), 0);
  EXPECT_EQ(back.Get(49), 0x01020304);
  EXPECT_EQ(back.Get(50), -1);
}

TEST(SListStream, TwoSectionsAreWrittenIndexThenSlots) {
  TDefSList list;
  list.SetDefault(9);
  list.Put(1, 4);   // slot 5
  list.Put(33, 0);  // slot 1
  zqbase::MemoryStream out;
  list.SaveToStream(out);
  std::string bytes = out.Bytes();
  ASSERT_EQ(bytes.size(), 9u + 2 * 68);
  EXPECT_EQ(Hex(bytes.substr(5, 4)), "02000000");
  EXPECT_EQ(Hex(bytes.substr(9, 8)), "0000000000000000");  // section 0, then slot 0
  EXPECT_EQ(Hex(bytes.substr(17, 4)), "05000000");
  EXPECT_EQ(Hex(bytes.substr(77, 8)), "0200000000000000");  // section 2, then slot 32
  EXPECT_EQ(Hex(bytes.substr(85, 4)), "01000000");

  TDefSList back;
  back.SetDefault(9);
  zqbase::MemoryStream in(bytes);
  back.LoadFromStream(in);
  EXPECT_EQ(back.Get(1), 4);
  EXPECT_EQ(back.Get(33), 0);
  EXPECT_EQ(back.Get(2), 9);
  EXPECT_EQ(back.Last(), 33);
}

TEST(SListStream, CorruptStreamsAreRefused) {
  const std::string section3 = "03000000" + std::string(128, '1');
  const std::string cases[] = {
      "",                                                       // nothing
      "00 05000000",                                            // no section count
      "00 05000000 ffffffff",                                   // negative section count
      "00 05000000 ffffff7f",                                   // count far beyond the bytes
      "00 05000000 02000000" + section3,                        // one section missing
      "00 05000000 01000000 ffff0000" + std::string(128, '0'),  // index beyond capacity
      "00 05000000 01000000 ffffffff" + std::string(128, '0'),  // negative index
      "00 ffffff7f 00000000",                                   // a count no list can hold
      "00 f1ff0f00 00000000",                                   // one beyond the capacity
  };
  for (const std::string& hex : cases) {
    // A refused stream leaves the list empty with the count it had.
    TSList list;
    list.SetCount(7);
    list.Put(2, 9);
    zqbase::MemoryStream in(FromHex(hex));
    try {
      list.LoadFromStream(in);
      ADD_FAILURE() << hex;
    } catch (const EZQGridError& e) {
      EXPECT_STREQ(e.what(), "Unknown ZQGrid stream format!");
    }
    EXPECT_EQ(list.Count(), 7) << hex;
    EXPECT_TRUE(list.IsEmpty()) << hex;
  }
  // The capacity itself is a count a list can hold.
  TSList full;
  zqbase::MemoryStream in(FromHex("00 f0ff0f00 00000000"));
  full.LoadFromStream(in);
  EXPECT_EQ(full.Count(), kSListCapacity);
}

TEST(SListStream, SectionsEmptiedByALowerCountAreLeftOutAndPassedOver) {
  // Lowering the count zeroes the slots past it; their section stays.
  TZeroSList sizes;
  sizes.SetDefault(15);
  sizes.SetCount(60);
  sizes.Put(3, 30);
  sizes.Put(53, 22);
  sizes.SetCount(40);
  ASSERT_TRUE(sizes.HasSection(3));
  zqbase::MemoryStream out;
  sizes.SaveToStream(out);
  EXPECT_EQ(Hex(out.Bytes().substr(0, 13)), "00280000000100000000000000");
  EXPECT_EQ(out.Bytes().size(), 9u + 68);
  TZeroSList back;
  back.SetDefault(15);
  zqbase::MemoryStream in(out.Bytes());
  back.LoadWithin(in, -1);
  EXPECT_EQ(back.Count(), 40);
  EXPECT_EQ(back.Get(3), 30);
  EXPECT_EQ(back.Get(53), 15);

  // Another writer's stream that keeps the emptied section: read, with the
  // section of zeros passed over; a value past the count is still refused.
  const std::string slot3 = std::string(24, '0') + "0f000000" + std::string(96, '0');
  const std::string zeros(128, '0');
  const struct {
    std::string hex;
    bool read;
  } cases[] = {
      {"00 28000000 02000000 00000000" + slot3 + "03000000" + zeros, true},
      {"00 28000000 02000000 03000000" + zeros + "00000000" + slot3, true},
      {"00 28000000 01000000 03000000" + slot3, false},
      {"00 28000000 01000000 ffff0000" + zeros, false},  // past the capacity
  };
  for (const auto& c : cases) {
    TZeroSList list;
    list.SetDefault(15);
    zqbase::MemoryStream stream(FromHex(c.hex));
    if (!c.read) {
      EXPECT_THROW(list.LoadWithin(stream, -1), EZQGridError) << c.hex;
      continue;
    }
    list.LoadWithin(stream, -1);
    EXPECT_EQ(stream.Position(), stream.Size()) << c.hex;
    EXPECT_EQ(list.Get(3), 30) << c.hex;
    EXPECT_FALSE(list.HasSection(3)) << c.hex;
    EXPECT_EQ(list.Last(), 3) << c.hex;
  }
}

TEST(SListStream, EveryTruncatedStreamIsRefusedCleanly) {
  TListSList table(SListClass<TDefSList>());
  static_cast<TDefSList*>(table.GetOrCreate(1))->Put(3, 4);
  static_cast<TDefSList*>(table.GetOrCreate(70))->Put(100, 9);
  zqbase::MemoryStream out;
  table.SaveToStream(out);
  const std::string bytes = out.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    TListSList back(SListClass<TDefSList>());
    zqbase::MemoryStream in(bytes.substr(0, n));
    EXPECT_THROW(back.LoadFromStream(in), EZQGridError) << n;
  }
  TListSList back(SListClass<TDefSList>());
  zqbase::MemoryStream in(bytes);
  back.LoadFromStream(in);
  EXPECT_EQ(static_cast<TDefSList*>(back.List(70))->Get(100), 9);
}

TEST(ListSList, WritesOnlyNonEmptySubListsAndReadsWithoutClearing) {
  struct Created {
    std::vector<int32_t> indexes;
  };
  class Table : public TListSList {
   public:
    explicit Table(Created* created) : TListSList(SListClass<TSList>()), created_(created) {}
    void ItemCreated(TSList*, int32_t index) override { created_->indexes.push_back(index); }

   private:
    Created* created_;
  };
  Created created;
  Table table(&created);
  table.GetOrCreate(0);
  table.GetOrCreate(5);
  table.GetOrCreate(2)->Put(1, 7);
  EXPECT_EQ(table.GetOrCreate(2)->Get(1), 7);  // the same sub-list again
  EXPECT_EQ(created.indexes, (std::vector<int32_t>{0, 5, 2}));
  zqbase::MemoryStream out;
  table.SaveToStream(out);
  EXPECT_EQ(Hex(out.Bytes().substr(0, 8)), "0100000002000000");
  EXPECT_EQ(out.Bytes().size(), 8u + 9 + 68);

  Created created2;
  Table back(&created2);
  back.GetOrCreate(9)->Put(0, 1);  // kept: the reader does not clear
  zqbase::MemoryStream in(out.Bytes());
  back.LoadFromStream(in);
  EXPECT_EQ(back.List(2)->Get(1), 7);
  EXPECT_EQ(back.List(9)->Get(0), 1);
  EXPECT_EQ(created2.indexes, (std::vector<int32_t>{9, 2}));

  EXPECT_THROW(back.GetOrCreate(-1), EZQGridError);
  Table bad(&created2);
  zqbase::MemoryStream huge(FromHex("ffffff7f"));
  EXPECT_THROW(bad.LoadFromStream(huge), EZQGridError);
  zqbase::MemoryStream bad_index(FromHex("01000000 00000080 00 00000000 00000000"));
  EXPECT_THROW(bad.LoadFromStream(bad_index), EZQGridError);
}

}  // namespace
}  // namespace zqengine
