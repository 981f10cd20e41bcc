// A table of 10,000 rows: loading it and scrolling it a screen at a time, against building one
// cell per row (what a table without reuse does on every load) and a 60 Hz frame, in one run.
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// At 320 by 480, one screen of scrolling is 480 pixels.
constexpr int kRows = 10000;
constexpr int kWidth = 320;
constexpr int kHeight = 480;
// One 60 Hz frame: 1000 / 60 ≈ 16.667 ms.
constexpr double kFrameMs = 1000.0 / 60;
const QString kRowCell = QStringLiteral("row");

class Rows : public platform::TableViewDataSource
{
public:
    int numberOfRowsInSection(platform::TableView *, int) override { return kRows; }
    // Reuses a cell queued under kRowCell when the table has one and builds a Subtitle cell only
    // otherwise; either way both labels are refilled for the row, exactly as BM_cellPerRow fills
    // them.
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *t, const platform::IndexPath &path) override
    {
        platform::TableViewCell *cell = t->dequeueReusableCellWithIdentifier(kRowCell);
        if (!cell)
            cell = new platform::TableViewCell(platform::TableViewCell::Subtitle, kRowCell);
        cell->textLabel()->setText(QStringLiteral("File %1.txt").arg(path.row));
        cell->detailTextLabel()->setText(QStringLiteral("12.5 KB"));
        return cell;
    }
};

struct Table
{
    // Declared before view, so it is destroyed after it and the view never outlives its data
    // source.
    Rows rows;
    std::unique_ptr<platform::TableView> view;

    Table() : view(std::make_unique<platform::TableView>(platform::TableView::Plain))
    {
        view->resize(kWidth, kHeight);
        view->setDataSource(&rows);
        view->show();
    }
};

void BM_reloadTenThousandRows(benchmark::State &state)
{
    Table t;
    // Each iteration reloads the table's 10,000 rows.
    for (auto _ : state)
        t.view->reloadData();
}

void BM_scrollAScreen(benchmark::State &state)
{
    Table t;
    t.view->reloadData();
    QScrollBar *bar = t.view->verticalScrollBar();
    for (auto _ : state) {
        // Steps one screen height down and wraps to the top past the bar's maximum: at maximum -
        // 100, next exceeds it and the bar goes back to 0.
        const int next = bar->value() + kHeight;
        bar->setValue(next > bar->maximum() ? 0 : next);
    }
}

// The peer: a cell for every row, filled, as a table without reuse builds on each load.
void BM_cellPerRow(benchmark::State &state)
{
    QWidget parent;
    for (auto _ : state) {
        // Built and destroyed inside each iteration, so creating and freeing all 10,000 cells are
        // both timed.
        std::vector<std::unique_ptr<platform::TableViewCell>> cells;
        cells.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            auto cell = std::make_unique<platform::TableViewCell>(platform::TableViewCell::Subtitle, kRowCell);
            cell->textLabel()->setText(QStringLiteral("File %1.txt").arg(r));
            cell->detailTextLabel()->setText(QStringLiteral("12.5 KB"));
            cells.push_back(std::move(cell));
        }
    }
}

BENCHMARK(BM_reloadTenThousandRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_scrollAScreen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Three fixed iterations.
BENCHMARK(BM_cellPerRow)->Unit(benchmark::kMillisecond)->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Keeps each run's adjusted real time by name, in the benchmark's unit, milliseconds here,
        // then prints as usual.
        for (const Run &r : runs)
            ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys carry the suffixes the library appends for MinTime and Iterations; a name not
    // recorded reads 0 through operator[].
    const double reload = reporter.ms["BM_reloadTenThousandRows/min_time:1.000"];
    const double scroll = reporter.ms["BM_scrollAScreen/min_time:1.000"];
    const double peer = reporter.ms["BM_cellPerRow/iterations:3"];
    // Printed only when the peer ran and gave a time.
    if (peer > 0)
        std::printf("table of %d rows: load %.3f ms, a cell per row %.1f ms (%.0f times the load); "
                    "a screen of scrolling %.3f ms, %.3f of a 60 Hz frame (painting not counted)\n",
                    kRows, reload, peer, peer / reload, scroll, scroll / kFrameMs);
    benchmark::Shutdown();
    return 0;
}
