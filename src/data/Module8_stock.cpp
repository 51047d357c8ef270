// Stock repair of units without admission, and the external-ward test at issue.
#include "core/VbStrings.h"
#include "data/Module8_checks.h"

#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QCoreApplication>

using namespace hemora;
using lookups::rtrim;

namespace Module8 {

// Fills in the admission on active units that name a patient but no admission, and tells whether a
// patient's ward is marked external. The repair works in steps over a connection it opens itself:
// it gathers the candidates, checks each one's product, then writes back an admission found for
// the patient. The ward test reads through the caller's connection and changes nothing.
void Blutban1_check()
{
    Proc p("[Module8] Sub Blutban1_check()");
    struct Unit {
        QString pnr, knr, bart;
    };
    std::vector<Unit> units;
    db::Database db1;
    p(1, [&] { db1 = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        db::Recordset rs = db1.query(QStringLiteral("SELECT Pnr, AUFNAHME, KNR, bart FROM blutban1 WHERE aktiv = -1"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString pnr = hemora::vb::trim(rs.text(QStringLiteral("Pnr")));
            // An admission of blanks only counts as missing. The rows are kept in memory, so
            // blutban1 is updated after this loop has ended.
            if (!pnr.isEmpty() && hemora::vb::trim(rs.text(QStringLiteral("AUFNAHME"))).isEmpty())
                units.push_back({pnr, hemora::vb::trim(rs.text(QStringLiteral("KNR"))), hemora::vb::trim(rs.text(QStringLiteral("bart")))});
            platform::DoEvents();
        }
    });
    p(3, [&] {
        for (const Unit& u : units) {
            const db::Recordset product =
                db1.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {u.bart});
            // Only a current product with EIGENBLUT filled and not -1 goes on: 0 passes, while
            // null, -1 or no product row leaves the unit unchanged.
            if (product.isEOF() || product.isNull(QStringLiteral("EIGENBLUT")) ||
                product.field(QStringLiteral("EIGENBLUT")).toInt() == -1)
                continue;
            db::Recordset admissions = db1.query(
                QStringLiteral("SELECT aufnahme FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {u.pnr});
            if (admissions.isEOF()) continue;
            // The order is ascending, so of 0001 and 0002 the unit gets 0002.
            admissions.MoveLast();
            const QString aufnahme = hemora::vb::trim(admissions.text(QStringLiteral("aufnahme")));
            if (aufnahme.isEmpty()) continue;
            Module2::DBExecute(QStringLiteral("UPDATE blutban1 SET aufnahme = ? WHERE knr = ? AND Bart = ? AND aktiv = -1"),
                               db1, {aufnahme, u.knr, u.bart});
        }
    });
    p(4, [&] {
        if (db1.isSet()) db1.close();
    });
}

bool IsStationExtern(const QString& pnr, const QString& aufnahme, db::Database& db)
{
    QString ward;
    db::Recordset rs = db.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                {rtrim(pnr), rtrim(aufnahme)});
    // The last row with a non-null stat decides the ward.
    for (; !rs.isEOF(); rs.MoveNext())
        if (!rs.isNull(QStringLiteral("stat"))) ward = rtrim(rs.text(QStringLiteral("stat")));
    // No ward means not external, and konten is not asked.
    if (ward.isEmpty()) return false;
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM konten WHERE stat = ? AND extern = -1"), {ward});
    return n && n->toLongLong() > 0;
}

}  // namespace Module8
