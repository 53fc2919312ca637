// Sparse list costs per operation as the list grows from 10^3 to 10^6
// entries: set, get, inserting and deleting lines, and a stream round trip.
// Every item counts as one processed item, so the report's rate gives the
// cost of one operation at each size.
#include <benchmark/benchmark.h>

#include "zqbase/stream.h"
#include "zqengine/slist.h"

namespace {

void Fill(zqengine::TSList& list, int32_t n) {
  for (int32_t i = 0; i < n; ++i) list.Put(i, i + 1);
}

void BM_Set(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    zqengine::TSList list;
    Fill(list, n);
    benchmark::DoNotOptimize(list.Last());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Get(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  zqengine::TSList list;
  Fill(list, n);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += list.Get(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Inserting a line at the top moves every entry below it.
void BM_InsertLine(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  zqengine::TSList list;
  Fill(list, n);
  for (auto _ : state) {
    list.Insert(0, 7);
    state.PauseTiming();
    list.Delete(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeleteLine(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  zqengine::TSList list;
  Fill(list, n);
  for (auto _ : state) {
    list.Delete(0);
    state.PauseTiming();
    list.Insert(0, 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StreamOutAndIn(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  zqengine::TSList list;
  list.SetCount(n);
  Fill(list, n);
  for (auto _ : state) {
    zqbase::MemoryStream stream;
    list.SaveToStream(stream);
    stream.SetPosition(0);
    zqengine::TSList back;
    back.LoadFromStream(stream);
    benchmark::DoNotOptimize(back.Last());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define SIZES RangeMultiplier(10)->Range(1000, 1000000)
BENCHMARK(BM_Set)->SIZES;
BENCHMARK(BM_Get)->SIZES;
BENCHMARK(BM_InsertLine)->SIZES;
BENCHMARK(BM_DeleteLine)->SIZES;
BENCHMARK(BM_StreamOutAndIn)->SIZES;

}  // namespace

BENCHMARK_MAIN();
