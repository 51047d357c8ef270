// The connection list of the outside databases.
#include "hospital/Module7_hospital.h"

#include "core/Clock.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/Module5.h"

namespace Module7 {

using namespace hemora;

// Reads the access data of an outside database from the table landxrb, and finds or builds the
// INTPD key of an admission. The first function answers through its reference parameters, which
// keep the caller's values when no active row matches. The second takes the key from the running
// unit of work, then from patdat, and builds a new one only when both give nothing.
void get_kh_landxrb(const QString& khname, QString& khnr, QString& dsn, QString& Database, QString& uid, QString& pwd,
                    QString& protocol, const QString& hmr_duko, hemora::db::Database& db1)
{
    // The password is never registered.
    Proc p("[Module7] Sub get_kh_landxrb(khname As String, khnr As String, dsn As String, Database As String, uid As "
           "String, pwd As String, protocol As String, hmr_duko As String, db1 As Database)",
           {{"khname", khname}, {"khnr", khnr}, {"dsn", dsn}, {"Database", Database}, {"uid", uid}, {"pwd", "***"},
            {"protocol", protocol}, {"hmr_duko", hmr_duko}, {"db1", objParam}});
    db::Recordset rs;
    p(1, [&] {
        rs = db1.query(QStringLiteral("SELECT KHNR, dsn, database, uid1, pwd, protocol FROM landxrb "
                                      "WHERE KHNAME = ? AND hemora_duko = ? AND aktiv = -1"),
                       {vb::trim(khname), vb::trim(hmr_duko)});
    });
    // Without a matching row the six outputs stay as preset; get_from_duko_land_xrb relies on this
    // for its default KHNR.
    if (p.left() || rs.isEOF()) return;
    // A NULL in a column that must hold a value is an error; the output keeps its value then.
    const auto take = [&](int step, const char* column, QString& out) {
        p(step, [&] {
            const QVariant v = rs.field(QString::fromLatin1(column));
            if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
            out = vb::trim(v.toString());
        });
    };
    take(2, "KHNR", khnr);
    take(3, "dsn", dsn);
    take(4, "database", Database);
    take(5, "uid1", uid);
    take(6, "pwd", pwd);
    // Read apart from the others because a NULL protocol is no error: the caller's value simply
    // stays.
    p(7, [&] {
        const QVariant v = rs.field(QStringLiteral("protocol"));
        if (!v.isNull()) protocol = vb::trim(v.toString());
    });
}

void get_intpd(const QString& Pnr, const QString& AUFNAHME, QString& intpd, Database& db1)
{
    Proc p("[Module7] Sub get_intpd(Pnr As String, AUFNAHME As String, intpd As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"intpd", intpd}, {"db1", objParam}});
    db::Recordset rs;
    QString written;
    p(1, [&] {
        // The row this unit of work stored for exactly this admission is its current one.
        written = Module5::writtenAdmissionKey(db1, Pnr, AUFNAHME);
        // A null string means that this unit of work stored no key; only then is patdat asked.
        if (written.isNull())
            rs = db1.query(QStringLiteral("SELECT INTPD FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, AUFNAHME});
    });
    p(2, [&] {
        // Overwrites the caller's value first, so a key passed in never survives a search that
        // finds nothing.
        intpd = written;
        if (!written.isNull() || rs.isEOF()) return;
        const QVariant v = rs.field(QStringLiteral("INTPD"));
        if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
        intpd = v.toString();
    });
    p(3, [&] {
        if (!vb::trim(intpd).isEmpty()) return;
        // One clock reading serves both parts, so date and time cannot fall on different sides of
        // midnight. The parts are joined without separators: Pnr 4711 and AUFNAHME 12 give a key
        // that starts with 471112.
        const QDateTime now = clock::now();
        intpd = vb::trim(Pnr) + vb::trim(AUFNAHME) + now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
    });
}

}  // namespace Module7
