// A DiaMed gel-card reader's result file taken over by FrmDiErg: every line cut into its fields
// and checked against the admissions, open determinations and patients of a small site, its
// warnings answered. An input is the file's bytes. Afterwards every stored card belongs to an
// admission with an open determination and a master row, no card number stands twice, and the
// file carries its new name.
#include "FuzzSite.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "serology/diamed/DiaMedCards.h"
#include "serology/diamed/DiaMedTables.h"
#include "serology/diamed/FrmDiErg.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

#include <cstdlib>

namespace {

using namespace hemora;

db::Database& database()
{
    static db::Database db = [] {
        gLogDiamed = QStringLiteral("\\fuzz_diamed.log");
        db::Database d = fuzz::siteFile("fuzz-diamed.db", [](schema::Catalog& c) { schema::addDiaMedTables(c); });
        // An open determination (0001), one with both readings (0002), an admission of a patient
        // without a master row (0003 of 20000002).
        for (const char* sql :
             {"INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Geschlecht, aktiv) VALUES ('m1', '10000001', 'MUSTER', 'EVA', "
              "'01.02.1960', 'W', -1)",
              "INSERT INTO patdat (pnr, aufnahme, aktiv) VALUES ('10000001', '0001', -1)",
              "INSERT INTO patdat (pnr, aufnahme, aktiv) VALUES ('10000001', '0002', -1)",
              "INSERT INTO patdat (pnr, aufnahme, aktiv) VALUES ('20000002', '0003', -1)",
              "INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, aktiv) VALUES ('b1', '10000001', '0001', 0, 0, -1)",
              "INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, aktiv) VALUES ('b2', '10000001', '0002', 5, 6, -1)",
              "INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, aktiv) VALUES ('b3', '20000002', '0003', 0, 0, -1)"})
            d.execute(QString::fromLatin1(sql));
        return d;
    }();
    return db;
}

}  // namespace

HEMORA_FUZZ_TARGET(diamed_results)
{
    db::Database& db = database();
    db.execute(QStringLiteral("DELETE FROM DiaErg"));
    const QString folder = QDir(hemora::fuzz::homeFolder()).filePath(QStringLiteral("dia-data"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    gDiaData = folder;
    QFile f(QDir(folder).filePath(QStringLiteral("cards.txt")));
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(hemora::fuzz::bytes(data, size));
    f.close();

    platform::script::clearShown();
    {
        FrmDiErg takeover;
        if (takeover.File1->count() != 1) std::abort();
        takeover.File1->setCurrentRow(0);
        takeover.Command1_Click();
    }
    // The file is renamed once taken over; a card refused for its name keeps it for correction.
    bool keptForItsName = false;
    for (const QString& prompt : platform::script::shownPrompts())
        keptForItsName = keptForItsName || (prompt.startsWith(QStringLiteral("Karte ")) && prompt.contains(QStringLiteral(" passt nicht zu Patient ")));
    const bool renamed = !QFile::exists(QDir(folder).filePath(QStringLiteral("cards.txt"))) &&
                         QFile::exists(QDir(folder).filePath(QStringLiteral("cards.GEL")));
    const bool kept = QFile::exists(QDir(folder).filePath(QStringLiteral("cards.txt"))) &&
                      !QFile::exists(QDir(folder).filePath(QStringLiteral("cards.GEL")));
    if (keptForItsName ? !kept : !renamed) std::abort();

    // Only cards of the open determination of a patient with a master row were stored, each once.
    const db::Recordset rs = db.query(QStringLiteral("SELECT pnr, aufnahme, kartennr FROM DiaErg"));
    QStringList cards;
    for (const auto& row : rs.rows()) {
        if (row.at(0).toString() != QLatin1String("10000001") || row.at(1).toString() != QLatin1String("0001")) std::abort();
        if (cards.contains(row.at(2).toString())) std::abort();
        cards << row.at(2).toString();
    }
    // The same cards as the program's own cutting of the file's lines finds for that admission.
    QStringList expected;
    for (const QString& line : ::diamed::readLines(hemora::fuzz::bytes(data, size))) {
        const ::diamed::CardLine c = ::diamed::splitLine(line);
        if (c.pnr == QLatin1String("10000001") && c.aufnahme == QLatin1String("0001") && !expected.contains(c.f(5)))
            expected << c.f(5);
    }
    // A card of that admission that was not stored was refused by its number (a value too long
    // for its column), for having none or for naming someone else; any other card missing is lost.
    for (const QString& nr : expected) {
        if (cards.contains(nr)) continue;
        const QString refusal = nr.trimmed().isEmpty()
                                    ? QStringLiteral("Die Karte für den Patienten 10000001 0001 wird nicht übernommen: sie hat keine Kartennummer")
                                    : QStringLiteral("Die Karte ") + nr + QStringLiteral(" für den Patienten 10000001 0001 wird nicht übernommen");
        const QString otherName = QStringLiteral("Karte ") + vb::trim(nr) + QStringLiteral(": Name ");
        bool refused = false;
        for (const QString& prompt : platform::script::shownPrompts())
            refused = refused || prompt.startsWith(refusal) ||
                      (prompt.startsWith(otherName) && prompt.contains(QStringLiteral(" passt nicht zu Patient 10000001 ")));
        if (!refused) std::abort();
    }
    for (const QString& nr : cards)
        if (!expected.contains(nr)) std::abort();
}
