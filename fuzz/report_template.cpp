// Report templates: the loader, then the renderer on the template's own rows (saved rows of our
// export format, or the template's query on an empty database), page texts and bar codes as
// the preview and the printer take them.
#include "FuzzTarget.h"

#include "core/Db.h"
#include "core/HemoraError.h"
#include "reports/ReportEngine.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

void useEmptyDatabase()
{
    static bool set = false;
    if (set) return;
    set = true;
    const QString file = QDir(hemora::fuzz::homeFolder()).filePath(QStringLiteral("fuzz-report.db"));
    hemora::reports::setDatabaseOpener([file] { return hemora::db::Database::openSqlite(file, true); });
}

}  // namespace

HEMORA_FUZZ_TARGET(report_template)
{
    using namespace hemora::reports;
    useEmptyDatabase();
    Template t;
    try {
        t = parseTemplate(hemora::fuzz::bytes(data, size), QStringLiteral("FUZZ.RPT"));
    } catch (const hemora::HemoraError&) {
        return;  // a malformed template is refused with a message
    }
    try {
        Report report(t);
        // Values set from code are data, never template source.
        for (Field& f : report.FormulaFields()) report.setFormula(f.plainName, QStringLiteral("{@") + f.plainName + QStringLiteral("}"));
        for (Field& f : report.ParameterFields()) report.setParameter(f.name(true), QStringLiteral("'; x"));
        const Rendered& r = report.render();
        for (int page = 0; page < static_cast<int>(r.pages.size()); ++page) (void)r.pageText(page);
        // The first pages painted as the preview paints them, at a coarse resolution.
        for (int page = 0; page < static_cast<int>(r.pages.size()) && page < 2; ++page) {
            QImage image(160, 220, QImage::Format_RGB32);
            QPainter painter(&image);
            paintPage(painter, r, page, 18);
        }
    } catch (const hemora::HemoraError&) {
        // A field the data lacks, a query the engine refuses, a character a bar code cannot carry.
    }
}
