// A findings list of 20 pages rendered to PDF by the report engine, beside its floor: the same
// lines painted straight onto a PDF writer, without template, layout or field values.
#include "core/Proc.h"
#include "reports/ReportEngine.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace hemora::reports;

namespace {

constexpr int kRows = 860;  // about 20 pages of the list below

QByteArray listTemplate()
{
    QByteArray xml = R"(<report><page size="A4" left="20" top="15" right="15" bottom="15"/>
<formula name="instname">Blutdepot</formula>
<pageheader height="12"><text w="170" size="12" bold="1">{@instname} - Befundliste</text></pageheader>
<group field="STATION"><header height="7"><text w="100" bold="1">Station {STATION}</text></header></group>
<detail height="5.5"><text w="25">{PNR}</text><text x="27" w="60">{NAME}</text><text x="90" w="20">{BGR}</text><text x="112" w="58" wrap="1">{BEFUND}</text></detail>
<pagefooter height="8"><text w="170" align="right">Seite {PageNumber} von {TotalPages}</text></pagefooter>
<data><column name="PNR"/><column name="NAME"/><column name="STATION"/><column name="BGR"/><column name="BEFUND"/>)";
    for (int i = 0; i < kRows; ++i)
        xml += QStringLiteral("<row><v>%1</v><v>Müller-Lüdenscheidt %1</v><v>ST%2</v><v>A Rh pos</v><v>Antikörpersuchtest negativ</v></row>")
                   .arg(i, 6, 10, QLatin1Char('0')).arg(i / 100).toUtf8();
    return xml + "</data></report>";
}

void BM_Floor_PaintLinesToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("floor.pdf")));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        const double mm = 600 / 25.4;
        for (int i = 0, y = 0; i < kRows; ++i, ++y) {
            if (y == 43) { writer.newPage(); y = 0; }
            p.drawText(QPointF(20 * mm, (30 + y * 5.5) * mm), QStringLiteral("%1  Müller-Lüdenscheidt %1  A Rh pos  Antikörpersuchtest negativ").arg(i));
        }
    }
}
BENCHMARK(BM_Floor_PaintLinesToPdf)->Unit(benchmark::kMillisecond);

void BM_RenderFindingsListToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray xml = listTemplate();
    int pages = 0;
    for (auto _ : state) {
        Report report(parseTemplate(xml, QStringLiteral("befundliste.rpt")));
        hemora::Proc p("[bench] Sub export()");
        p.release(1, [&](const hemora::Released& r) { report.Export(r, FormatPdf, dir.filePath(QStringLiteral("liste.pdf"))); });
        pages = report.pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderFindingsListToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
