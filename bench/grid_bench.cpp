// A season's worth of rows must fill, sort and show without a visible pause.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "toolkit/core/grid_model.h"
#include "toolkit/grid.h"

namespace {

constexpr int kRows = 2000;
constexpr int kColumns = 20;

// Rows like the windows write them: a team name, numbers with a "0.0" format,
// a few texts, every cell with its colours.
void FillGrid(kvx::GridModel& g) {
    g.Clear(true);
    g.AddColumn("1", "Team", 0, -1, 120);
    for (int c = 2; c <= kColumns; ++c)
        g.AddColumn(std::to_string(c), "S" + std::to_string(c), 0, -1, 40, true, c % 4 ? "0.0" : "");
    for (int r = 1; r <= kRows; ++r) {
        const int64_t back = r % 2 ? 0xFFFFC0 : 0xFFFFFF;
        g.CellDetails(r, 1, "Team " + std::to_string((r * 7919) % kRows), kvx::kGridSingleLineEllipsis, -1, back, 0x800000);
        for (int c = 2; c <= kColumns; ++c) {
            if (c % 4) g.CellDetails(r, c, static_cast<float>((r * 31 + c * 17) % 997) / 7.0f, kvx::kGridSingleLineEllipsis, -1, back);
            else g.CellDetails(r, c, c % 8 ? "WIN" : "LOSS", kvx::kGridSingleLineEllipsis, -1, back, 0x8000);
        }
    }
}

void SortGrid(kvx::GridModel& g) {
    g.SortObject().Clear();
    g.SortObject().Add(3, kvx::kSortDescending, kvx::kSortNumeric);
    g.SortObject().Add(1, kvx::kSortAscending, kvx::kSortText);
    g.Sort();
}

void BM_GridModelFillAndSort(benchmark::State& state) {
    for (auto _ : state) {
        kvx::GridModel g;
        FillGrid(g);
        SortGrid(g);
        benchmark::DoNotOptimize(g.Rows());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridModelFillAndSort)->Unit(benchmark::kMillisecond);

void BM_GridModelTextSort(benchmark::State& state) {
    kvx::GridModel g;
    FillGrid(g);
    for (auto _ : state) {
        g.SortObject().Clear();
        g.SortObject().Add(1, kvx::kSortAscending, kvx::kSortText);
        g.Sort();
    }
}
BENCHMARK(BM_GridModelTextSort)->Unit(benchmark::kMillisecond);

QApplication& App() {
    static int argc = 1;
    static char name[] = "korvex_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

// The window grid with its redraw off while filling, as the windows do it, and
// one paint of what shows.
void BM_GridViewFillSortAndPaint(benchmark::State& state) {
    App();
    kvx::Grid grid;
    grid.resize(900, 600);
    for (auto _ : state) {
        grid.SetRedraw(false);
        FillGrid(grid);
        SortGrid(grid);
        grid.SetRedraw(true);
        benchmark::DoNotOptimize(grid.grab());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridViewFillSortAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
