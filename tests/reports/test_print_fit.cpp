// Each shipped print painted at the resolutions of screens and printers, whose font metrics draw
// text wider than the layout measured it (at 120 dpi "Geb.-Datum" by a pixel): no line runs past
// its box, where the painter would cut it ("Tagesnr." on the work sheets).
#include "reports/ReportEngine.h"

#include <QDirIterator>
#include <algorithm>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// In device pixels: at is where the text starts on its baseline, as QPaintEngine receives it, and
// width is what this device's font metrics give.
struct DrawnText {
    QPointF at;
    double width;
    QString text;
};

// Records where each piece of text is drawn and how wide the device draws it.
class TextRecorder : public QPaintEngine {
public:
    // With all features claimed, QPainter has no reason to emulate parts of the drawing itself,
    // and text arrives as text items.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Must be true, or QPainter does not become active and nothing is recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Pictures, paths, polygons, lines and rectangles are dropped; only text is measured.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& t) override { drawn.push_back({p, t.width(), t.text()}); }
    Type type() const override { return QPaintEngine::User; }
    std::vector<DrawnText> drawn;
};

// A page of a given size in millimetres that has a resolution but no pixels, so that even 600 dpi
// costs no image memory.
class RecordingPage : public QPaintDevice {
public:
    RecordingPage(QSizeF mm, int dpi) : mm_(mm), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but has to hand out an engine that can be changed.
    mutable TextRecorder engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        // Millimetres to pixels: 210 mm at 300 dpi are 210 / 25.4 * 300 = 2480.3, rounded to 2480.
        case PdmWidth: return qRound(mm_.width() / 25.4 * dpi_);
        case PdmHeight: return qRound(mm_.height() / 25.4 * dpi_);
        case PdmWidthMM: return qRound(mm_.width());
        case PdmHeightMM: return qRound(mm_.height());
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        // Logical and physical resolution are the same, so fonts set in points grow with the dpi
        // just as the boxes do.
        case PdmPhysicalDpiY: return dpi_;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSizeF mm_;
    int dpi_;
};

TEST(PrintFit, NoLineRunsPastItsBoxOnScreenOrPaper)
{
    const QString source = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (source.isEmpty()) GTEST_SKIP() << "HEMORA_SOURCE_DIR not set";
    // Collected over all templates and resolutions, so that one run names all the lines found
    // instead of stopping at the first.
    QStringList cut;
    // Guards against a run that passes because nothing was drawn: at least one template must have
    // painted this caption.
    bool sawDayNumber = false;
    QDirIterator it(source + QStringLiteral("/templates"), {QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        reports::Template t = reports::loadTemplate(path);
        // One row of short values under every column the template names: the captions are the subject.
        QStringList columns;
        const auto take = [&](const std::vector<reports::Segment>& segments) {
            for (const reports::Segment& g : segments)
                if (g.kind == reports::Segment::Column && !columns.contains(g.text)) columns << g.text;
        };
        // These pointers reach into t, so they are used up before t is moved into the report
        // below.
        std::vector<const reports::Band*> bands = {&t.reportHeader, &t.pageHeader, &t.detail, &t.reportFooter, &t.pageFooter};
        for (const reports::Group& g : t.groups) {
            bands.insert(bands.end(), {&g.header, &g.footer});
            // A group's field need not appear in a text, so it is added on its own.
            if (!columns.contains(g.field)) columns << g.field;
        }
        for (const reports::Band* band : bands) {
            // Conditions can name columns that no text shows, so both of their sides are searched
            // too.
            take(band->showIf.left);
            take(band->showIf.right);
            for (const reports::Element& e : band->elements) {
                take(e.content);
                take(e.showIf.left);
                take(e.showIf.right);
            }
        }
        // With saved data in the template, the report has its row without a query.
        t.hasSavedData = true;
        t.savedColumns = columns;
        // As many values as there are columns, since the two lists belong together by position.
        t.savedRows = {QStringList(columns.size(), QStringLiteral("1"))};
        reports::Report r(std::move(t));
        const reports::Rendered& out = r.render();
        if (out.pages.empty()) continue;
        for (int dpi : {96, 120, 300, 600}) {
            // Pixels per millimetre, because the rendered boxes are in millimetres: about 3.78 at
            // 96 dpi and 11.81 at 300.
            const double k = dpi / 25.4;
            // A new page for each resolution, so its engine starts with an empty list of texts.
            RecordingPage page(out.pageSize, dpi);
            QPainter painter(&page);
            reports::paintPage(painter, out, 0, dpi);
            painter.end();
            for (const DrawnText& d : page.engine.drawn) {
                sawDayNumber = sawDayNumber || d.text == QStringLiteral("Tagesnr.");
                // The box the text was drawn in: it holds the line, the start and the baseline of
                // the text; of several, the one starting nearest before it.
                const reports::DrawOp* box = nullptr;
                double nearest = 0;
                for (const reports::DrawOp& op : out.pages[0].ops) {
                    if (op.kind != reports::Element::Text || !op.lines.contains(d.text)) continue;
                    // A line can stand lower than a flat box reaches, so the height is at least
                    // 1.5 font sizes per line: two lines at 10 pt give 2 * 1.5 * 10 * 25.4 / 72 =
                    // 10.6 mm.
                    const QRectF px(op.rect.x() * k, op.rect.y() * k, op.rect.width() * k,
                                    std::max(op.rect.height(), op.lines.size() * 1.5 * op.font.pointSizeF() * 25.4 / 72) * k);
                    // One pixel is allowed to the left and at the bottom for rounding.
                    if (d.at.x() + 1 < px.left() || d.at.x() > px.right() || d.at.y() < px.top() || d.at.y() > px.bottom() + 1) continue;
                    // The height counts a thousandfold, so the sideways offset decides only
                    // between boxes of nearly the same top: 20 px down and 5 px in gives 20005 and
                    // beats 21 px down and 0 px in with 21000.
                    const double distance = (d.at.y() - px.top()) * 1000 + (d.at.x() - px.left());
                    if (!box || distance < nearest) box = &op, nearest = distance;
                }
                if (!box) continue;
                const double right = (box->rect.x() + box->rect.width()) * k;
                // Half a pixel is allowed for rounding: with the edge at 500, a text ending at
                // 500.4 fits and one ending at 500.6 is listed.
                if (d.at.x() + d.width > right + 0.5)
                    cut << QStringLiteral("%1 at %2 dpi: \"%3\" %4 px past its box")
                               .arg(QFileInfo(path).fileName())
                               .arg(dpi)
                               .arg(d.text)
                               .arg(d.at.x() + d.width - right, 0, 'f', 1);
            }
        }
    }
    EXPECT_TRUE(sawDayNumber);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

}  // namespace

namespace {

// The texts a template draws at 300 dpi from the given formulas and one saved row.
std::vector<DrawnText> drawn(const QString& name, const QList<std::pair<QString, QString>>& formulas,
                             const QStringList& columns = {}, const QStringList& row = {})
{
    reports::Template t = reports::loadTemplate(qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/") + name);
    // Without columns the template keeps whatever data it came with, and only the formulas are
    // set.
    if (!columns.isEmpty()) {
        t.hasSavedData = true;
        t.savedColumns = columns;
        t.savedRows = {row};
    }
    reports::Report r(std::move(t));
    // A false result shows that the template did not accept the formula, for instance after it was
    // renamed there.
    for (const auto& [f, v] : formulas) EXPECT_TRUE(r.setFormula(f, v)) << f.toStdString();
    const reports::Rendered& out = r.render();
    if (out.pages.empty()) return {};
    RecordingPage page(out.pageSize, 300);
    QPainter painter(&page);
    reports::paintPage(painter, out, 0, 300);
    painter.end();
    // Copied out, because the page and its engine end with this function.
    return page.engine.drawn;
}

// The whole text must match, and the first match counts. The pointer reaches into the given
// vector, so callers that read through it keep the vector in a variable.
const DrawnText* find(const std::vector<DrawnText>& texts, const QString& text)
{
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& d) { return d.text == text; });
    return it == texts.end() ? nullptr : &*it;
}

}  // namespace

// A sample's day and DiaMed labels say which number they carry, and the work sheet's unit number
// ends before its product.
TEST(PrintFit, LabelsNameTheirNumberAndTheUnitNumberKeepsOffItsProduct)
{
    if (qEnvironmentVariable("HEMORA_SOURCE_DIR").isEmpty()) GTEST_SKIP() << "HEMORA_SOURCE_DIR not set";
    const struct {
        const char* name;
        const char* field;
        const char* number;
        const char* caption;
    } labels[] = {{"TAGETIK.rpt", "PATTAGNR", "20261228001", "Tagesnr."}, {"DIAMEDETIK.RPT", "DiaMedNr", "2026122801", "DiaMed-Nr."}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        const auto texts = drawn(QString::fromLatin1(l.name), {{QString::fromLatin1(l.field), QString::fromLatin1(l.number)}});
        const DrawnText* number = find(texts, QString::fromLatin1(l.number));
        const DrawnText* caption = find(texts, QString::fromLatin1(l.caption));
        ASSERT_TRUE(number && caption);
        EXPECT_LT(caption->at.x() + caption->width, number->at.x());
        // The two baselines may differ by up to 40 px, about 3.4 mm at 300 dpi, which leaves room
        // for different font sizes but not for a separate line further down.
        EXPECT_NEAR(caption->at.y(), number->at.y(), 40);  // one line, at 300 dpi
        // Without a number the caption stays off too.
        EXPECT_FALSE(find(drawn(QString::fromLatin1(l.name), {}), QString::fromLatin1(l.caption)));
    }
    // Fifteen columns and fifteen values, paired by position; the birth date and the last column
    // are left empty. The unit number is 20 characters long, to make its column tight.
    const auto sheet = drawn(QStringLiteral("krtestb.rpt"), {},
                             {"pnr", "aufnahme", "name", "vorname", "gebdat", "geschlecht", "patbgr", "station", "konto",
                              "tagesnumm", "knr", "bart", "bezeichnun", "bgr", "abldat"},
                             {"P1", "0002", "VIERKANT", "ANNA", "", "W", "A +", "CHIR", "K", "1", "DFB1309001-0002-EK-1", "EK",
                              "Erythrozytenkonzentrat", "A +", ""});
    const DrawnText* knr = find(sheet, QStringLiteral("DFB1309001-0002-EK-1"));
    // Finds the product and not the unit number, although that contains "EK" too, because find
    // compares whole texts.
    const DrawnText* bart = find(sheet, QStringLiteral("EK"));
    ASSERT_TRUE(knr && bart);
    // The 30 px demanded between the two are 2.54 mm at 300 dpi.
    EXPECT_LT(knr->at.x() + knr->width + 30, bart->at.x()) << "the unit number runs into its product";
}
