// The grid's own print: the shown columns with their captions and every row as shown, through the
// report engine's printers.
#include "controls/DataGrid.h"

#include "core/Clock.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "reports/ReportEngine.h"

#include <QFont>
#include <algorithm>

namespace hemora {

namespace {

using reports::Element;
using reports::Segment;

constexpr double kPageWidth = 210, kPageHeight = 297, kMargin = 15;
constexpr double kFontSize = 8;
constexpr double kLineMm = 4.0;   // one line of the 8 point font, with room
constexpr double kGapMm = 1.5;    // between two columns

Element textElement(double x, double y, double w, std::vector<Segment> content, bool bold = false)
{
    Element e;
    e.kind = Element::Text;
    e.rect = QRectF(x, y, w, kLineMm);
    e.content = std::move(content);
    e.fontSize = kFontSize;
    e.bold = bold;
    e.wrap = true;
    return e;
}

// A header or footer line: the date and time placeholders filled from the program's clock, the
// page number left to the engine, which knows the page.
std::vector<Segment> pageLine(QString line, const QDateTime& now)
{
    line.replace(DataGrid::PrintDate, now.toString(QStringLiteral("dd.MM.yyyy")));
    line.replace(DataGrid::PrintTime, now.toString(QStringLiteral("hh:mm")));
    std::vector<Segment> out;
    const QStringList parts = line.split(DataGrid::PageNumber);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back({Segment::PageNumber, {}});
        if (!parts[i].isEmpty()) out.push_back({Segment::Literal, parts[i]});
    }
    return out;
}

// Header and footer texts as lines; a line with a page number is not wrapped by the engine, so
// it stays one line and the others wrap.
double addLines(reports::Band& band, const QString& text, double y, double width, const QDateTime& now)
{
    if (text.isEmpty()) return y;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        Element e = textElement(0, y, width, pageLine(line, now));
        band.elements.push_back(std::move(e));
        y += kLineMm;
    }
    return y;
}

}  // namespace

bool DataGrid::printRows(bool askPrinter)
{
    finishEditing();
    QString pageHeader, pageFooter;
    emit printInitialize(pageHeader, pageFooter);

    QString printer;
    if (askPrinter) {
        QStringList names;
        for (const reports::InstalledPrinter& p : reports::printerSystem().printers()) names << p.deviceName;
        const std::optional<QString> chosen = platform::ChoosePrinter(names);
        if (!chosen) return false;
        printer = *chosen;
    }

    reports::Template t;
    t.path = objectName();
    const QDateTime now = clock::now();

    // The shown columns at their widths (twips: 1440 an inch), each widened to its longest value
    // and caption so that a value prints on one line; a list too wide for the page turns the page,
    // and only what is still too wide is narrowed together, so that its long texts wrap.
    QList<int> shown;
    QList<double> widths;
    double total = 0;
    QFont plain(QStringLiteral("DejaVu Sans")), bold(plain);
    plain.setPointSizeF(kFontSize);
    bold.setPointSizeF(kFontSize);
    bold.setBold(true);
    for (int c = 0; c < columns_.size(); ++c) {
        if (!columns_[c].visible) continue;
        double longest = reports::textWidthMm(columns_[c].caption, bold);
        for (const Row& r : rows_) longest = std::max(longest, reports::textWidthMm(r.cells.value(c), plain));
        const double given = (columns_[c].widthTwips > 0 ? columns_[c].widthTwips : 1440) * 25.4 / 1440.0;
        const double w = std::max(given, std::min(longest + kGapMm + 0.5, kPageWidth - 2 * kMargin));
        shown << c;
        widths << w;
        total += w;
    }
    const bool landscape = total > kPageWidth - 2 * kMargin;
    t.pageSize = landscape ? QSizeF(kPageHeight, kPageWidth) : QSizeF(kPageWidth, kPageHeight);
    t.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    const double usable = t.pageSize.width() - 2 * kMargin;
    const double scale = total > usable ? usable / total : 1.0;

    t.pageHeader.present = true;
    double y = addLines(t.pageHeader, pageHeader, 0, usable, now);
    if (!pageHeader.isEmpty()) y += kLineMm / 2;
    t.detail.present = true;
    t.detail.height = kLineMm;
    double x = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const GridColumn& col = columns_[shown[i]];
        const double w = widths[i] * scale;
        const double inner = std::max(1.0, w - kGapMm);
        t.pageHeader.elements.push_back(textElement(x, y, inner, {{Segment::Literal, col.caption}}, true));
        t.detail.elements.push_back(textElement(x, 0, inner, {{Segment::Column, QStringLiteral("c%1").arg(i)}}));
        t.savedColumns << QStringLiteral("c%1").arg(i);
        x += w;
    }
    y += kLineMm;
    Element rule;
    rule.kind = Element::Line;
    rule.rect = QRectF(0, y + 0.5, usable, 0);
    t.pageHeader.elements.push_back(rule);
    t.pageHeader.height = y + 1.5;

    t.pageFooter.present = !pageFooter.isEmpty();
    t.pageFooter.height = addLines(t.pageFooter, pageFooter, 0, usable, now);

    t.hasSavedData = true;
    t.savedRows.reserve(rows_.size());
    for (const Row& r : rows_) {
        QStringList cells;
        for (int c : shown)
            cells << (columns_[c].style == GridColumn::CheckBox ? (r.cells.value(c).trimmed() == QLatin1String("-1") ? QStringLiteral("X") : QString())
                                                                : r.cells.value(c));
        t.savedRows.push_back(cells);
    }

    reports::Report report(std::move(t));
    // The list prints as the person sees it, read when it was shown.
    releasedHere("[DataGrid] Sub PrintRows()", [&](const Released& r) { reports::printerSystem().print(r, report, printer, 0, 1); });
    return true;
}

bool DataGrid::offerPrint(bool askPrinter)
{
    if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo + platform::vbQuestion) != platform::vbYes)
        return false;
    return printRows(askPrinter);
}

}  // namespace hemora
