// Filling a grid of 13 columns with 10 000 lines and reading every row by column key, beside its
// floor: a bare Qt item model filled with the same cells and read by index. And one paint of a
// screen's list of 12 rows by 11 columns, through the grid's delegate and through Qt's standard one.
#include "controls/DataGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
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

// A list as the screens show it: unit numbers, groups, dates, a comment that needs eliding.
void paintList(benchmark::State& state, bool standard)
{
    DataGrid grid(QStringLiteral("SSDBGrid1"));
    QList<GridColumn> cols;
    for (int c = 0; c < 11; ++c) {
        GridColumn col;
        col.name = col.caption = QStringLiteral("Spalte%1").arg(c);
        col.widthTwips = c == 10 ? 900 : 1300;
        col.storedDate = c == 3;
        cols << col;
    }
    grid.setColumns(cols);
    for (int r = 0; r < 12; ++r)
        grid.addRow({QStringLiteral("E1234 26 %1").arg(100000 + r), QStringLiteral("A Rh pos"), QStringLiteral("ccD.ee"),
                     QStringLiteral("2026.12.%1").arg(10 + r), QStringLiteral("EK"), QStringLiteral("Station %1").arg(r),
                     QStringLiteral("Müller"), QStringLiteral("gekreuzt"), QStringLiteral("%1 ml").arg(250 + r),
                     QStringLiteral("negativ"), QStringLiteral("Unverträglichkeit bei früherer Übertragung")});
    grid.resize(1400, 400);
    grid.show();
    QCoreApplication::processEvents();
    QStyledItemDelegate plain;
    if (standard) grid.tableView()->setItemDelegate(&plain);
    QWidget* viewport = grid.tableView()->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        viewport->render(&p);
    }
    state.counters["cells"] = 12 * 11;
}

void BM_Floor_StandardDelegatePaint12x11(benchmark::State& state) { paintList(state, true); }
BENCHMARK(BM_Floor_StandardDelegatePaint12x11)->Unit(benchmark::kMicrosecond);

void BM_GridPaint12x11(benchmark::State& state) { paintList(state, false); }
BENCHMARK(BM_GridPaint12x11)->Unit(benchmark::kMicrosecond);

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
