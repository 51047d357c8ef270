// Every shipped print laid out with one row of long values: a text wider than its box is cut off
// on paper, so a date loses its first digit or a unit number its end. A short column (codes,
// admission numbers, numbers) holds its catalogue width, a date its stored form with the time, a
// unit number the 13 characters of the site's numbers, another key column (patient and case
// numbers, wards, groups) ten characters; long free texts (names, remarks) wrap or are cut by the
// template's choice and are not checked.
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "reports/ReportEngine.h"

#include <QDirIterator>
#include <QFont>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

constexpr int kShortColumn = 10, kKeyColumn = 30;
const QString kUnitNumber = QStringLiteral("DE88888888888");

// The catalogue column a result column of the query comes from, looked up in the query's tables,
// also behind an alias ("a.anadat AS kr_anal_anadat").
const schema::Column* sourceColumn(const QString& query, const QStringList& tables, const QString& name)
{
    QString base = name;
    const QRegularExpression alias(QStringLiteral("([\\w.]+)\\s+as\\s+") + QRegularExpression::escape(name) + QStringLiteral("\\b"),
                                   QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = alias.match(query); m.hasMatch()) base = m.captured(1).section(QLatin1Char('.'), -1);
    for (const QString& t : tables)
        if (const schema::Table* table = schema::site().table(t))
            if (const schema::Column* c = table->column(base)) return c;
    return nullptr;
}

// A value as long as the column holds; dates in the stored forms the :date format turns round.
QString fullValue(const schema::Column& c)
{
    const QString n = c.name.toLower();
    const bool date = n.contains(QLatin1String("dat")) || n.contains(QLatin1String("wann"));
    switch (c.type) {
    case schema::Type::Text:
        if (n == QLatin1String("geschlecht")) return QStringLiteral("W");  // the program writes one letter
        if (date && c.width == 10) return QStringLiteral("2005.08.28");
        if (date && c.width >= 18) return QStringLiteral("2005.08.2813:22:28");
        if (c.width > 0 && c.width <= kShortColumn) return QString(c.width, QLatin1Char('8'));
        if (n.contains(QLatin1String("knr"))) return kUnitNumber;
        return c.width <= kKeyColumn ? QString(kShortColumn, QLatin1Char('8')) : QString();
    case schema::Type::Byte: return QStringLiteral("888");
    case schema::Type::Short: return QStringLiteral("-8888");
    case schema::Type::Long:
    case schema::Type::Counter: return QStringLiteral("88888888");
    case schema::Type::Double:
    case schema::Type::Currency: return QStringLiteral("8888.88");
    default: return {};
    }
}

TEST(ShippedPrints, ValuesOfTheirFullWidthAreNotCutOff)
{
    QString source = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (source.isEmpty()) source = QStringLiteral(HEMORA_TEST_SOURCE_DIR);
    fillSiteSchema();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    db::Database db = db::Database::openSqlite(dir.filePath(QStringLiteral("site.db")), true);
    db.createSchema(schema::site());

    const QRegularExpression placeholder(QStringLiteral("(?<![:\\w']):([A-Za-z_]\\w*)"));
    const QRegularExpression fromJoin(QStringLiteral("\\b(?:from|join)\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    QStringList clipped;
    int laidOut = 0;
    QDirIterator it(source + QStringLiteral("/templates"), {QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = QFileInfo(path).fileName();
        reports::Template t = reports::loadTemplate(path);
        // A caption fits at the size it was designed for: it is never printed smaller.
        std::vector<const reports::Band*> bands = {&t.reportHeader, &t.pageHeader, &t.detail, &t.reportFooter, &t.pageFooter};
        for (const reports::Group& g : t.groups) bands.insert(bands.end(), {&g.header, &g.footer});
        for (const reports::Band* band : bands)
            for (const reports::Element& e : band->elements) {
                if (e.kind != reports::Element::Text || e.wrap) continue;
                QString caption;
                bool literal = true;
                for (const reports::Segment& g : e.content) {
                    literal = literal && g.kind == reports::Segment::Literal;
                    caption += g.text;
                }
                QFont font(e.fontFamily);
                font.setPointSizeF(e.fontSize);
                font.setBold(e.bold);
                font.setItalic(e.italic);
                if (literal && reports::textWidthMm(caption, font) > e.rect.width() + 0.01)
                    clipped << file + QStringLiteral(": caption \"%1\" needs %2 mm, has %3 mm")
                                           .arg(caption)
                                           .arg(reports::textWidthMm(caption, font), 0, 'f', 1)
                                           .arg(e.rect.width());
            }
        if (!t.query.trimmed().isEmpty()) {
            QString probe = t.query;
            probe.replace(placeholder, QStringLiteral("NULL"));
            QStringList tables;
            for (auto m = fromJoin.globalMatch(t.query); m.hasNext();) tables << m.next().captured(1);
            db::Recordset rs;
            ASSERT_NO_THROW(rs = db.query(probe)) << file.toStdString();
            QStringList row;
            for (const QString& column : rs.columns()) {
                const schema::Column* c = sourceColumn(t.query, tables, column);
                row << (c ? fullValue(*c) : QString());
            }
            t.hasSavedData = true;
            t.savedColumns = rs.columns();
            t.savedRows = {row};
        }
        reports::Report r(std::move(t));
        const reports::Rendered& out = r.render();
        ++laidOut;
        for (const reports::Page& page : out.pages)
            for (const reports::DrawOp& op : page.ops)
                for (const QString& line : op.lines)
                    if (op.kind == reports::Element::Text && reports::textWidthMm(line, op.font) > op.rect.width() + 0.01)
                        clipped << file + QStringLiteral(": \"") + line + QLatin1Char('"');
    }
    EXPECT_GT(laidOut, 40);
    clipped.removeDuplicates();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.size() << " cut off:\n" << clipped.join(u'\n').toStdString();
}

}  // namespace
