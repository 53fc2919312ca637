// Sheet costs as the sheet grows from 10^3 to 10^6 cells (ten columns, one
// tenth as many rows): filling cells with values and formulas,
// recalculating (half formulas, or formulas only up to 10^5), inserting and deleting 1,000 lines at
// the top, and merging and unmerging areas. Items are cells (or areas), so the report's rate shows
// how the cost of one grows with the sheet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zqengine/helpers.h"
#include "zqengine/sheet.h"

namespace {

constexpr int32_t kColumns = 10;

struct Registry {
  Registry() {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
  }
};

std::unique_ptr<zqengine::TZQSheet> MakeSheet(int32_t cells) {
  static Registry registry;
  auto sheet = std::make_unique<zqengine::TZQSheet>();
  sheet->SetColCount(kColumns);
  sheet->SetRowCount(std::max(cells / kColumns, 1));
  return sheet;
}

// Even columns hold numbers; odd columns a formula reading the number on
// their left.
void Fill(zqengine::TZQSheet& sheet, int32_t cells) {
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t x = i % kColumns;
    const int32_t y = i / kColumns;
    if (x % 2 == 0) {
      sheet.SetValue(x, y, zqbase::Variant(static_cast<double>(i)));
    } else {
      auto* cell = body.CellWithClass({x, y}, &zqengine::TZQCFormula::StaticClass());
      std::string formula = "=";
      formula += zqengine::CellName({x - 1, y});
      formula += "*2+1";
      cell->SetAsString(formula);
    }
  }
}

void BM_Fill(benchmark::State& state) {
  const auto cells = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    auto sheet = MakeSheet(cells);
    Fill(*sheet, cells);
    benchmark::DoNotOptimize(sheet->FindCell(0, 0));
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * cells);
}

void BM_Recalculate(benchmark::State& state) {
  const auto cells = static_cast<int32_t>(state.range(0));
  auto sheet = MakeSheet(cells);
  Fill(*sheet, cells);
  for (auto _ : state) benchmark::DoNotOptimize(sheet->Recalculate());
  state.SetItemsProcessed(state.iterations() * cells);
}

// Every cell a formula: the first column adds two numbers, each other cell
// reads the one on its left (its stored value: no order is computed).
void BM_RecalculateFormulasOnly(benchmark::State& state) {
  const auto cells = static_cast<int32_t>(state.range(0));
  auto sheet = MakeSheet(cells);
  zqengine::TZQSection& body = sheet->Section(zqengine::sClient);
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t x = i % kColumns;
    const int32_t y = i / kColumns;
    std::string formula = "=";
    if (x == 0) {
      formula += "1+2";
    } else {
      formula += zqengine::CellName({x - 1, y});
      formula += "+1";
    }
    body.CellWithClass({x, y}, &zqengine::TZQCFormula::StaticClass())->SetAsString(formula);
  }
  for (auto _ : state) benchmark::DoNotOptimize(sheet->Recalculate());
  state.SetItemsProcessed(state.iterations() * cells);
}

// 1,000 rows in at the top, then out again.
void BM_InsertDeleteRows(benchmark::State& state) {
  const auto cells = static_cast<int32_t>(state.range(0));
  auto sheet = MakeSheet(cells);
  Fill(*sheet, cells);
  for (auto _ : state) {
    sheet->InsertRows(0, 1000);
    sheet->InsertRows(0, -1000);
  }
  state.SetItemsProcessed(state.iterations() * cells);
}

// 1,000 lines in at the top of a sheet of 10^6 lines (one column of
// numbers), then out again; beside it the floor: a memmove of the 10^6 row
// references out of the way and back, renumbering every row each time.
constexpr int32_t kManyLines = 1000000;

void BM_InsertDeleteLinesOfAMillion(benchmark::State& state) {
  static Registry registry;
  auto sheet = std::make_unique<zqengine::TZQSheet>();
  sheet->SetColCount(1);
  sheet->SetRowCount(kManyLines);
  for (int32_t y = 0; y < kManyLines; ++y) sheet->SetValue(0, y, zqbase::Variant(double(y)));
  for (auto _ : state) {
    sheet->InsertRows(0, 1000);
    sheet->InsertRows(0, -1000);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

struct PlainRow {
  int32_t index;
  double value;
};

void BM_PlainMoveAndRenumber(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainRow>> owned;
  std::vector<PlainRow*> rows(kManyLines + 1000, nullptr);
  for (int32_t y = 0; y < kManyLines; ++y) {
    owned.push_back(std::make_unique<PlainRow>(PlainRow{y, double(y)}));
    rows[y] = owned.back().get();
  }
  auto renumber = [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      if (rows[y] != nullptr) rows[y]->index = y;
    }
  };
  for (auto _ : state) {
    std::memmove(&rows[1000], &rows[0], kManyLines * sizeof(PlainRow*));
    std::fill(rows.begin(), rows.begin() + 1000, nullptr);
    renumber(1000, kManyLines + 1000);
    std::memmove(&rows[0], &rows[1000], kManyLines * sizeof(PlainRow*));
    std::fill(rows.begin() + kManyLines, rows.end(), nullptr);
    renumber(0, kManyLines);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// Areas of two cells side by side, as many as there are cell pairs up to
// 10^4, merged and then unmerged.
void BM_MergeUnmerge(benchmark::State& state) {
  const auto cells = static_cast<int32_t>(state.range(0));
  auto sheet = MakeSheet(cells);
  Fill(*sheet, cells);
  zqengine::TZQSection& body = sheet->Section(zqengine::sClient);
  const int32_t areas = std::min(cells / 2, 10000);
  for (auto _ : state) {
    for (int32_t i = 0; i < areas; ++i) {
      const int32_t x = (i % (kColumns / 2)) * 2;
      const int32_t y = i / (kColumns / 2);
      body.Merge({x, y, x + 2, y + 1});
    }
    body.RemoveUnions(body.SectorBounds());
  }
  state.SetItemsProcessed(state.iterations() * areas);
}

BENCHMARK(BM_Fill)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recalculate)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateFormulasOnly)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDeleteRows)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMoveAndRenumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDeleteLinesOfAMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeUnmerge)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
