// Saving and loading a sheet of 10^5 cells (ten columns; numbers, texts and
// formulas), beside writing and reading the same number of bytes with plain
// stream calls (32-bit values into and out of a memory stream), which is the
// floor any format pays. Bytes per second make the two comparable.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "zqengine/sheet.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kCells = 100'000;

// The first call resets the cell class manager and registers the cell classes; the static keeps
// later calls, including the one in SavedSize, from doing it again.
std::unique_ptr<zqengine::TZQSheet> MakeSheet() {
  static const bool registered = [] {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    return true;
  }();
  (void)registered;
  auto sheet = std::make_unique<zqengine::TZQSheet>();
  sheet->SetColCount(kColumns);
  sheet->SetRowCount(kCells / kColumns);
  zqengine::TZQSection& body = sheet->Section(zqengine::sClient);
  // Column x mod 3 picks the class: columns 0, 3, 6 and 9 hold numbers, 1, 4 and 7 texts, 2, 5 and
  // 8 formulas, so 40,000, 30,000 and 30,000 cells; i = 23 lands at x 3, y 2 as the number 11.5.
  for (int32_t i = 0; i < kCells; ++i) {
    const int32_t x = i % kColumns;
    const int32_t y = i / kColumns;
    switch (x % 3) {
      case 0:
        static_cast<zqengine::TZQCDouble*>(
            body.CellWithClass({x, y}, &zqengine::TZQCDouble::StaticClass()))
            ->SetAsFloat(i * 0.5);
        break;
      case 1:
        body.CellWithClass({x, y}, &zqengine::TZQCString::StaticClass())
            ->SetAsString("text " + std::to_string(i));
        break;
      default:
        body.CellWithClass({x, y}, &zqengine::TZQCFormula::StaticClass())->SetAsString("=1+2*3");
        break;
    }
  }
  return sheet;
}

std::string SavedBytes(zqengine::TZQSheet& sheet) {
  zqbase::MemoryStream out;
  sheet.SaveToStream(out);
  return out.Bytes();
}

void BM_SaveSheet(benchmark::State& state) {
  auto sheet = MakeSheet();
  int64_t bytes = 0;
  for (auto _ : state) {
    zqbase::MemoryStream out;
    sheet->SaveToStream(out);
    // The size of the last save sets the byte count for throughput.
    bytes = out.Size();
    benchmark::DoNotOptimize(out.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["cells"] = kCells;
}
BENCHMARK(BM_SaveSheet)->Unit(benchmark::kMillisecond);

void BM_LoadSheet(benchmark::State& state) {
  auto source = MakeSheet();
  const std::string bytes = SavedBytes(*source);
  // One sheet is loaded into again on each iteration, from a fresh stream over the same saved
  // bytes.
  zqengine::TZQSheet sheet;
  for (auto _ : state) {
    zqbase::MemoryStream in(bytes);
    sheet.LoadFromStream(in);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["cells"] = kCells;
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond);

// The same number of bytes as the saved sheet, as 32-bit values.
int64_t SavedSize() {
  // Built once per process and cached, since a sheet of 10^5 cells is costly to make.
  static const int64_t size = [] {
    auto sheet = MakeSheet();
    return static_cast<int64_t>(SavedBytes(*sheet).size());
  }();
  return size;
}

void BM_PlainWrite(benchmark::State& state) {
  // Whole 32-bit words only: a saved size of 1,000,003 bytes gives 250,000 words, 1,000,000 bytes.
  const int64_t words = SavedSize() / 4;
  for (auto _ : state) {
    // A fresh stream per iteration so each write starts empty, like the save.
    zqbase::MemoryStream out;
    for (int64_t i = 0; i < words; ++i) out.WriteI32(static_cast<int32_t>(i));
    benchmark::DoNotOptimize(out.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * words * 4);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  const int64_t words = SavedSize() / 4;
  zqbase::MemoryStream data;
  for (int64_t i = 0; i < words; ++i) data.WriteI32(static_cast<int32_t>(i));
  for (auto _ : state) {
    // Rewinds the stream filled once above; the sum keeps the reads from being optimized away.
    data.SetPosition(0);
    int64_t sum = 0;
    for (int64_t i = 0; i < words; ++i) sum += data.ReadI32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * words * 4);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
