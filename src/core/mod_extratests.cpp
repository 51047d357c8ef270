/*
 * Loads the active extra tests into global arrays and shows each one in the main window's menu.
 * One index stands for the same test in all arrays and in the name of its menu entry, and
 * gExtraTestCount says how many indexes are filled. Columns read by required() and
 * requiredNumber() stop the load when they are NULL.
 */
#include "core/mod_extratests.h"

#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QAction>

using namespace hemora;

namespace mod_extratests {

namespace {
constexpr int kMenuEntries = 3;

QString required(const db::Recordset& rs, const char* column)
{
    const QString name = QString::fromLatin1(column);
    if (rs.isNull(name)) throw HemoraError(err::InvalidUseOfNull);
    return hemora::vb::rtrim(rs.text(name));
}
short requiredNumber(const db::Recordset& rs, const char* column)
{
    const QString name = QString::fromLatin1(column);
    if (rs.isNull(name)) throw HemoraError(err::InvalidUseOfNull);
    return settings::toInt16(rs.field(name).toDouble());
}
QString optional(const db::Recordset& rs, const char* column)
{
    return hemora::vb::rtrim(rs.text(QString::fromLatin1(column)));
}
}  // namespace

void LoadExtratestDefinition(db::Database& db)
{
    // The emptying comes before the query, so a failing query leaves a count of 0 and not the
    // tests of an earlier load.
    for (int i = 0; i < 10; ++i) {
        for (auto* t : {&gExtraTestBez, &gExtraTestModus, &gExtraTestBereichRohdata, &gExtraTestTabelle, &gExtraTestD1Bez,
                        &gExtraTestD2Bez, &gExtraTestD3Bez, &gExtraTestD4Bez, &gExtraTestD5Bez, &gExtraTestD6Bez,
                        &gExtraTestBezLeistung})
            (*t)[i].clear();
        gExtraTestAktiv[i] = 0;
        gExtraTestBefunddruck[i] = 0;
    }
    gExtraTestCount = 0;
    db::Recordset rs = db.query(QStringLiteral("select * from EXTRATEST_DEFINITION where aktiv = -1 order by testnr"));
    // The menu has three entries: further definitions have no place and are not loaded.
    for (; !rs.isEOF() && gExtraTestCount < kMenuEntries; rs.MoveNext()) {
        const int i = gExtraTestCount;
        // The required columns go into locals first. A NULL among them throws before anything of
        // this row is stored, and the rows loaded before it stay complete.
        const QString bez = required(rs, "bez");
        const short aktiv = requiredNumber(rs, "aktiv");
        const QString modus = required(rs, "modus");
        const short befunddruck = requiredNumber(rs, "befunddruck");
        const QString tabelle = required(rs, "Tabelle");
        gExtraTestBez[i] = bez;
        gExtraTestAktiv[i] = aktiv;
        gExtraTestModus[i] = modus;
        gExtraTestBefunddruck[i] = befunddruck;
        gExtraTestTabelle[i] = tabelle;
        gExtraTestBereichRohdata[i] = optional(rs, "bereichrohdata");
        gExtraTestD1Bez[i] = optional(rs, "d1bez");
        gExtraTestD2Bez[i] = optional(rs, "d2bez");
        gExtraTestD3Bez[i] = optional(rs, "d3bez");
        gExtraTestD4Bez[i] = optional(rs, "d4bez");
        gExtraTestD5Bez[i] = optional(rs, "d5bez");
        gExtraTestD6Bez[i] = optional(rs, "d6bez");
        gExtraTestBezLeistung[i] = optional(rs, "bez_leistung");
        // Without such a menu entry the definition is still loaded and counted.
        if (QAction* entry = menus::item(QStringLiteral("mnuExtratest_%1").arg(i))) {
            entry->setText(bez);
            entry->setEnabled(true);
            entry->setVisible(true);
        }
        // Raised last, so a test counts only when its values are in place. Two active rows end
        // with a count of 2 and the indexes 0 and 1.
        gExtraTestCount = static_cast<short>(i + 1);
    }
}

}  // namespace mod_extratests
