// Filling a grid of 13 columns with 10 000 lines and reading every row by column key, beside its
// floor: a bare Qt item model filled with the same cells and read by index.
#include "controls/DataGrid.h"

#include <QApplication>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

using namespace hemora;

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 13;

const QStringList& lines()
{
    static const QStringList out = [] {
        QStringList l;
        for (int r = 0; r < kRows; ++r) {
            QStringList cells;
            for (int c = 0; c < kColumns; ++c) cells << QStringLiteral("Z%1S%2").arg(r).arg(c);
            l << cells.join(QLatin1Char('\t'));
        }
        return l;
    }();
    return out;
}

void BM_Floor_ItemModelFillAndReadByIndex(benchmark::State& state)
{
    for (auto _ : state) {
        QStandardItemModel model(0, kColumns);
        for (const QString& line : lines()) {
            QList<QStandardItem*> items;
            for (const QString& cell : line.split(QLatin1Char('\t'))) items << new QStandardItem(cell);
            model.appendRow(items);
        }
        qsizetype total = 0;
        for (int r = 0; r < kRows; ++r) total += model.item(r, 7)->text().size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Floor_ItemModelFillAndReadByIndex)->Unit(benchmark::kMillisecond);

void BM_GridFillAndReadByKey(benchmark::State& state)
{
    DataGrid grid(QStringLiteral("SSDBGrid1"));
    QList<GridColumn> cols;
    for (int c = 0; c < kColumns; ++c) {
        GridColumn col;
        col.name = QStringLiteral("Spalte%1").arg(c);
        col.caption = QStringLiteral("Überschrift %1").arg(c);
        cols << col;
    }
    grid.setColumns(cols);
    const QString key = QStringLiteral("spalte7");
    for (auto _ : state) {
        grid.removeAll();
        for (const QString& line : lines()) grid.addItem(line);
        qsizetype total = 0;
        for (int r = 0; r < kRows; ++r) total += grid.cell(r, key).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GridFillAndReadByKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
