#include "hospital/CDBInPat.h"

#include "core/Clock.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/PersonMatch.h"

using hemora::HemoraError;
namespace db = hemora::db;
namespace err = hemora::err;

// Named, not anonymous: the folder builds as one unit, where helpers of other files may share a name.
namespace inpat_gw {

// The next key of the year: the largest of the year plus one, or the year's first number when
// there is none or the largest has not the key's length.
QString nextKey(db::Database& db, const QString& year)
{
    const auto largest = db.scalar(QStringLiteral("SELECT MAX(IntPatPK) FROM InPatPK WHERE IntPatPK LIKE ?"),
                                   {year + QLatin1Char('%')});
    const QString last = largest && !largest->isNull() ? hemora::vb::rtrim(largest->toString()) : QString();
    bool ok = false;
    const qlonglong n = last.toLongLong(&ok);
    if (last.size() != 14 || !ok) return year + QStringLiteral("0000000001");
    return QString::number(n + 1);
}

}  // namespace inpat_gw

CInPats CDBInPat::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db)
{
    CInPats result;
    readRows(db, QStringLiteral("Select * from InPat "), CWheres, COrderBys, [&](const db::Recordset& rs) {
        CInPat r;
        const auto t = [&](const char* c) { return cell(rs, QString::fromLatin1(c), Trim::None); };
        r.AKTIV = t("Aktiv");
        r.WANNEIN = t("WannEin");
        r.WEREIN = t("Werein");
        r.StatusUebernahme = t("StatusUebernahme");
        r.Anmerkung = t("Anmerkung");
        r.Diagnose = t("Diagnose");
        r.ArztAnf = t("ArztAnf");
        r.ArztAbnahme = t("ArztAbnahme");
        r.OPDatumJJJJMMTT = t("OPDatumJJJJMMTT");
        r.OPDatumTTMMJJJJ = t("OPDatumTTMMJJJJ");
        r.Klasse = t("Klasse");
        r.MAC = t("MAC");
        r.LIC = t("LIC");
        r.station = t("Station");
        r.Titel = t("Titel");
        r.Geburtsname = t("Geburtsname");
        r.GESCHLECHT = t("Geschlecht");
        r.SVNRTTMMJJJJ = t("SVNRTTMMJJJJ");
        r.SVNR = t("SVNR");
        r.GebDatTTMMJJJJ = t("GebDatTTMMJJJJ");
        r.GebDatJJJJMMTT = t("GebDatJJJJMMTT");
        r.vorname = t("Vorname");
        r.Name = t("Name");
        r.IntPatPK = t("IntPatPK");
        result.Add(r);
    });
    return result;
}

void CDBInPat::Insert(const CInPat& rec, db::Database& db)
{
    try {
        // The user code is the feed's; none given stays empty rather than failing the message.
        const QVariant werein = hemora::vb::trim(rec.WEREIN).isEmpty() ? QVariant() : number(rec.WEREIN);
        const QDateTime now = hemora::clock::now();
        const QString year = now.toString(QStringLiteral("yyyy"));
        const auto claim = [&](const QString& key) {
            db.executePassThrough(QStringLiteral("INSERT INTO InPatPK (IntPatPK) VALUES (?)"), {key});
        };
        QString key;
        if (db.inTransaction()) {
            // Inside the caller's unit a refused insert would abort it on a server: the key table is
            // held instead, so no other writer can take the number in between.
            hemora::db::lockTables(db, QStringLiteral("InPatPK"));
            key = inpat_gw::nextKey(db, year);
            claim(key);
        } else {
            for (int attempt = 1;; ++attempt) {
                key = inpat_gw::nextKey(db, year);
                try {
                    claim(key);
                    break;
                } catch (const HemoraError& e) {
                    // Only a number another writer took is claimed anew.
                    if (e.number() != err::DuplicateKey || attempt >= kMaxKeyClaims) throw;
                }
            }
        }
        const QString lic = rec.LIC;
        const QString keyCast = db.engine() == hemora::schema::Engine::PostgreSQL ? QStringLiteral("CAST(IntPatPK AS BIGINT)")
                                                                                   : QStringLiteral("CAST(IntPatPK AS INTEGER)");
        // The new row and the retirement of the older ones: never two active rows of one patient.
        db.transaction([&] {
            person::feedRows(db, rec.MAC, lic);
            // The case's older rows retire first (one current row per case): a case moved to another
            // patient is his alone from now.
            if (!hemora::vb::trim(rec.MAC).isEmpty())
                db.executePassThrough(QStringLiteral("UPDATE InPat SET Aktiv = 0 WHERE UPPER(TRIM(MAC)) = ? AND Aktiv = -1 AND ") +
                                          keyCast + QStringLiteral(" < ?"),
                                      {person::numberKey(rec.MAC), key.toLongLong()});
            db.executePassThrough(
                QStringLiteral("INSERT INTO InPat (IntPatPK, Name, Vorname, GebDatJJJJMMTT, GebDatTTMMJJJJ, SVNR, SVNRTTMMJJJJ, "
                               "Geschlecht, Geburtsname, Titel, Station, LIC, MAC, Klasse, OPDatumJJJJMMTT, OPDatumTTMMJJJJ, "
                               "ArztAbnahme, ArztAnf, Diagnose, Anmerkung, StatusUebernahme, Werein, WannEin, Aktiv) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                {key, rec.Name, rec.vorname, rec.GebDatJJJJMMTT, rec.GebDatTTMMJJJJ, rec.SVNR, rec.SVNRTTMMJJJJ, rec.GESCHLECHT,
                 rec.Geburtsname, rec.Titel, rec.station, lic, rec.MAC, rec.Klasse, rec.OPDatumJJJJMMTT, rec.OPDatumTTMMJJJJ,
                 rec.ArztAbnahme, rec.ArztAnf, rec.Diagnose, rec.Anmerkung, rec.StatusUebernahme, werein,
                 now.toString(QStringLiteral("yyyy.MM.ddhh:mm:ss"))});
            // A message without patient number names no patient whose rows could retire.
            if (hemora::vb::trim(lic).isEmpty()) return;
            db.executePassThrough(QStringLiteral("UPDATE InPat SET Aktiv = 0 WHERE UPPER(TRIM(LIC)) = ? AND Aktiv = -1 AND ") +
                                      keyCast + QStringLiteral(" < ?"),
                                  {person::numberKey(lic), key.toLongLong()});
        });
    } catch (const HemoraError& e) {
        storeError(e);
    }
}
