// DB_UPDATE: the shared update statements of unit rows, movements, the unit history report and
// patient-side rows, and the recomputation of a unit's owner after it left its patient.
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module9_frame.h"
#include "data/Requests.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QRegularExpression>

namespace DB_UPDATE {

using namespace Module9::frame;
using hemora::objParam;
using hemora::Proc;
namespace kons = hemora::kons;

namespace {

QString quoted(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return v.toString();
}

// "col = value, ..." of parallel lists, for the unit log.
QString rendered(const QStringList& cols, const Params& values, const QString& sep)
{
    QStringList parts;
    for (int i = 0; i < cols.size(); ++i) parts << cols[i] + QStringLiteral(" = ") + quoted(values[i]);
    return parts.join(sep);
}

QString assignments(const QStringList& cols)
{
    QStringList parts;
    for (const QString& c : cols) parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

}  // namespace

void update_blutban1(short druck, const QString& stat, const QString& knr_s, const QString& bart_s,
                     const QString& pnr_s, const QString& aufnahme_s, Database& db1, const unitgate::Permit* permit)
{
    unitgate::requirePermit(db1, permit, stat, knr_s, bart_s, unitgate::Owner{pnr_s, aufnahme_s});
    Proc p("[DB_UPDATE] Sub update_blutban1(druck As Integer, stat As String, knr_s As String, bart_s As String, "
           "pnr_s As String, aufnahme_s As String, db1 As Database)",
           {{"druck", static_cast<int>(druck)}, {"stat", stat}, {"knr_s", knr_s}, {"bart_s", bart_s}, {"pnr_s", pnr_s},
            {"aufnahme_s", aufnahme_s}, {"db1", objParam}});
    QStringList cols{QStringLiteral("pnr"), QStringLiteral("aufnahme"), QStringLiteral("druck"), QStringLiteral("stat")};
    Params values{txt(pnr_s), txt(aufnahme_s), static_cast<int>(druck), txt(stat)};
    if (stat == kons::text(hemora::KonsStat::AUS) && hemora::settings::integer("WANNAUS_BEI_KONSERVEN_EINTRAG") == 1) {
        cols << QStringLiteral("wannaus");
        values << stamp();
    }
    // Only a unit that becomes free loses its crossmatched-elsewhere mark.
    if (hemora::vb::trim(stat).isEmpty()) {
        cols << QStringLiteral("status");
        values << kons::kStatusNone;
    }
    const QStringList keys{QStringLiteral("knr"), QStringLiteral("Bart")};
    const Params keyValues{txt(knr_s), txt(bart_s)};
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE blutban1 SET ") + assignments(cols) +
                      QStringLiteral(" WHERE knr = ? AND Bart = ? AND aktiv = -1"),
             values + keyValues);
    });
    p(2, [&] {
        appendLog(hemora::gLogKonserven,
                  QStringLiteral("STATUSÄNDERUNG UPDATE BLUTBAN1 DURCHGEFÜHRT  UPDATE blutban1 SET ") +
                      rendered(cols, values, QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                      rendered(keys, keyValues, QStringLiteral(" AND ")) + QStringLiteral(" AND aktiv = -1  ") + stamp());
    });
}

void Update_Blutban1_STAT_BY_KNR_BART(const QString& status, const QString& KNR, const QString& BART, Database& db1,
                                      const unitgate::Permit* permit)
{
    unitgate::requirePermit(db1, permit, status, KNR, BART);
    Proc p("[DB_UPDATE] Sub Update_Blutban1_STAT_BY_KNR_BART(status As String, KNR As String, BART As String, "
           "db1 As Database)",
           {{"status", status}, {"KNR", KNR}, {"BART", BART}, {"db1", objParam}});
    p(1, [&] {
        if (hemora::vb::trim(status).isEmpty())
            exec(db1, QStringLiteral("UPDATE blutban1 SET stat = ?, status = ? WHERE knr = ? AND bart = ? AND aktiv = -1"),
                 {txt(status), kons::kStatusNone, txt(KNR), txt(BART)});
        else
            exec(db1, QStringLiteral("UPDATE blutban1 SET stat = ? WHERE knr = ? AND bart = ? AND aktiv = -1"),
                 {status, txt(KNR), txt(BART)});
    });
}

void Update_Blutban1_STAT_OWNER(const QString& stat, const QString& pnr, const QString& aufnahme, const QString& npnr,
                                const QString& KNR, const QString& BART, Database& db1, const unitgate::Permit* permit)
{
    unitgate::requirePermit(db1, permit, stat, KNR, BART, unitgate::Owner{pnr, aufnahme});
    QString sql = QStringLiteral("UPDATE blutban1 SET stat = ?, pnr = ?, aufnahme = ?, npnr = ?");
    if (hemora::vb::trim(stat).isEmpty()) sql += QStringLiteral(", status = ' '");
    exec(db1, sql + QStringLiteral(" WHERE knr = ? AND bart = ? AND aktiv = -1"), {stat, pnr, aufnahme, npnr, txt(KNR), txt(BART)});
}

void Update_Blutban1_Leaving(const QString& stat, const QString& npnr, const QString& naufn, const QString& intb1old,
                             const QString& KNR, const QString& BART, Database& db1, const unitgate::Permit* permit)
{
    unitgate::requirePermit(db1, permit, stat, KNR, BART);
    exec(db1, QStringLiteral("UPDATE blutban1 SET npnr = ?, naufn = ?, stat = ?, intb1old = ? WHERE knr = ? AND bart = ? AND aktiv = -1"),
         {npnr, naufn, stat, intb1old, KNR, BART});
}

void Update_Blutban1_STAT_AUFNAHME(const QString& stat, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1,
                                   const unitgate::Permit* permit)
{
    // The row's patient stays; the admission written must be the permit's.
    if (permit) unitgate::requirePermit(db1, permit, stat, KNR, BART, unitgate::Owner{permit->pnr(), aufnahme});
    else unitgate::requirePermit(db1, permit, stat, KNR, BART);
    exec(db1, QStringLiteral("UPDATE blutban1 SET stat = ?, aufnahme = ? WHERE knr = ? AND bart = ? AND aktiv = -1"), {stat, aufnahme, KNR, BART});
}

int Free_Blutban1_Reserved(const QString& pnr, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1)
{
    return db1.execute(QStringLiteral("UPDATE blutban1 SET stat = ' ', aufnahme = ' ', pnr = ' ' WHERE pnr = ? AND aufnahme = ? "
                                      "AND knr = ? AND bart = ? AND stat = 'RES'"),
                       {pnr, aufnahme, KNR, BART});
}

void Insert_Blutban1_Rows(const QStringList& columns, const std::vector<QVariantList>& rows, Database& db1,
                          const unitgate::Permit* permit)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO blutban1 (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const qsizetype knrAt = columns.indexOf(QRegularExpression(QStringLiteral("^knr$"), QRegularExpression::CaseInsensitiveOption));
    const qsizetype bartAt = columns.indexOf(QRegularExpression(QStringLiteral("^bart$"), QRegularExpression::CaseInsensitiveOption));
    const qsizetype statAt = columns.indexOf(QRegularExpression(QStringLiteral("^stat$"), QRegularExpression::CaseInsensitiveOption));
    const qsizetype pnrAt = columns.indexOf(QRegularExpression(QStringLiteral("^pnr$"), QRegularExpression::CaseInsensitiveOption));
    const qsizetype aufAt = columns.indexOf(QRegularExpression(QStringLiteral("^aufnahme$"), QRegularExpression::CaseInsensitiveOption));
    for (const auto& r : rows) {
        // A row coming back in an issued, ready or administered state only under the gate's leave
        // for that unit and owner, asked before.
        if (statAt >= 0 && unitgate::needsPermit(r.value(statAt).toString()))
            unitgate::requirePermit(db1, permit, r.value(statAt).toString(), knrAt >= 0 ? r.value(knrAt).toString() : QString(),
                                    bartAt >= 0 ? r.value(bartAt).toString() : QString(),
                                    unitgate::Owner{pnrAt >= 0 ? r.value(pnrAt).toString() : QString(),
                                                    aufAt >= 0 ? r.value(aufAt).toString() : QString()});
        // A current stock row of a unit is decided under its key, as at the receipt.
        if (knrAt >= 0 && bartAt >= 0)
            hemora::db::lockKey(db1, QStringLiteral("blutban1"), {r.value(knrAt).toString().trimmed(), r.value(bartAt).toString().trimmed()});
        exec(db1, insert, Params(r.begin(), r.end()));
    }
}

void Update_Konszu_STAT(const QString& stat, const QString& KNR, const QString& BART, const QString& pnr, const QString& aufnahme,
                        Database& db1, const unitgate::Permit* permit)
{
    unitgate::requirePermit(db1, permit, stat, KNR, BART, unitgate::Owner{pnr, aufnahme});
    exec(db1, QStringLiteral("UPDATE konszu SET stat = ? WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
         {stat, KNR, BART, pnr, aufnahme});
}

int End_Konszu_Reserved(const QString& pnr, const QString& aufnahme, const QString& KNR, const QString& BART, Database& db1)
{
    return db1.execute(QStringLiteral("UPDATE konszu SET stat = 'END' WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                      "AND stat = 'RES'"),
                       {pnr, aufnahme, KNR, BART});
}

void Update_Blutban1_druck0_BY_KNR_BART(const QString& KNR, const QString& BART, Database& db1)
{
    Proc p("[DB_UPDATE] Sub Update_Blutban1_druck0_BY_KNR_BART(KNR As String, BART As String, db1 As Database)",
           {{"KNR", KNR}, {"BART", BART}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE knr = ? AND Bart = ? AND aktiv = -1"),
             {txt(KNR), txt(BART)});
    });
}

void Update_Blutban1_Druck1_BY_Keys(const hemora::Released& r, const std::vector<std::pair<QString, QString>>& units, Database& db1)
{
    Proc p("[DB_UPDATE] Sub Update_Blutban1_Druck1_BY_Keys(units, db1 As Database)",
           {{"units", static_cast<int>(units.size())}, {"db1", objParam}});
    if (units.empty()) return;
    // Only these units and only while still pending: a unit another workstation put on the work
    // sheet meanwhile stays pending for its next print.
    p(1, [&] {
        r.require();
        atomically(db1, [&] {
            for (const auto& [knr, bart] : units) {
                r.grant(db1, QStringLiteral("blutban1"), {knr, bart});
                exec(db1, QStringLiteral("UPDATE blutban1 SET Druck = -1 WHERE knr = ? AND bart = ? AND Druck = 0 AND aktiv = -1"),
                     {knr, bart});
            }
        });
    });
}

void UPDATE_KONSZU_AKTIV0_BY_KNR_BART(const QString& KNR, const QString& BART, Database& db1)
{
    Proc p("[DB_UPDATE] Sub UPDATE_KONSZU_AKTIV0_BY_KNR_BART(KNR As String, BART As String, db1 As Database)",
           {{"KNR", KNR}, {"BART", BART}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE konszu SET aktiv = 0 WHERE knr = ? AND bart = ? AND aktiv = -1"),
             {txt(KNR), txt(BART)});
    });
}

void Update_KONSBEW_AlaDat_BY_PNR_AUFNAHME_ETC(const QString& ALADATUM, const QString& ALADAT, const QString& Pnr,
                                              const QString& AUFNAHME, const QString& KNR, const QString& BART,
                                              short ETC, Database& db1)
{
    Proc p("[DB_UPDATE] Sub Update_KONSBEW_AlaDat_BY_PNR_AUFNAHME_ETC(ALADATUM As String, ALADAT As String, "
           "Pnr As String, AUFNAHME As String, KNR As String, BART As String, ETC As Integer, db1 As Database)",
           {{"ALADATUM", ALADATUM}, {"ALADAT", ALADAT}, {"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"KNR", KNR},
            {"BART", BART}, {"ETC", static_cast<int>(ETC)}, {"db1", objParam}});
    p(1, [&] {
        QString sql = QStringLiteral("UPDATE konsbew SET aladatum = ?, aladat = ? WHERE pnr = ?");
        Params v{txt(ALADATUM), txt(ALADAT), txt(Pnr)};
        if (!hemora::vb::trim(AUFNAHME).isEmpty()) sql += QStringLiteral(" AND aufnahme = ?"), v << AUFNAHME;
        if (!hemora::vb::trim(KNR).isEmpty()) sql += QStringLiteral(" AND knr = ?"), v << KNR;
        if (!hemora::vb::trim(BART).isEmpty()) sql += QStringLiteral(" AND bart = ?"), v << BART;
        // An alarm after a transfusion is only ever brought forward.
        if (ETC == 1) sql += QStringLiteral(" AND aladat > ?"), v << txt(ALADAT);
        exec(db1, sql + QStringLiteral(" AND aktiv = -1"), v);
    });
}

void Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(const QString& AUSDATUM, const QString& AUSDAT, const QString& Pnr,
                                              const QString& AUFNAHME, const QString& KNR, const QString& BART,
                                              const QString& IntkrAnal, Database& db1)
{
    Proc p("[DB_UPDATE] Sub Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(AUSDATUM As String, AUSDAT As String, "
           "Pnr As String, AUFNAHME As String, KNR As String, BART As String, IntkrAnal As String, db1 As Database)",
           {{"AUSDATUM", AUSDATUM}, {"AUSDAT", AUSDAT}, {"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"KNR", KNR},
            {"BART", BART}, {"IntkrAnal", IntkrAnal}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE konsbew SET aktiv = -1, ausdatum = ?, ausdat = ? WHERE bart = ? AND knr = ? "
                                 "AND pnr = ? AND aufnahme = ? AND intkranal = ?"),
             {txt(AUSDATUM), txt(AUSDAT), txt(BART), txt(KNR), txt(Pnr), txt(AUFNAHME), txt(IntkrAnal)});
    });
}

namespace {

void resetOwner(Proc& p, const QString& KNR, const QString& BART, Database& db1)
{
    p(1, [&] { update_blutban1(kons::kDruckDone, QString(""), KNR, BART, QString(""), QString(""), db1); });
    if (hemora::settings::integer("MEHRFACHKREUZEN") != 1 || p.left()) return;

    bool listed = false;
    QString pnr(""), aufnahme("");
    p(2, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT Pnr, AUFNAHME FROM blutaust WHERE Name <> ? AND knr = ? "
                                                      "AND Bart = ?"),
                                       {kons::kBlutaustGone, txt(KNR), txt(BART)});
        if (rs.isEOF()) return;
        listed = true;
        pnr = hemora::vb::trim(rs.text(QStringLiteral("Pnr")));
        aufnahme = hemora::vb::trim(rs.text(QStringLiteral("AUFNAHME")));
    });
    if (listed) {
        bool fallback = false;
        p(3, [&] {
            if (!aufnahme.isEmpty()) return;
            const Recordset rs = db1.query(QStringLiteral("SELECT AUFNAHME FROM konsbew WHERE knr = ? AND pnr = ? AND aktiv = -1"),
                                           {txt(KNR), pnr});
            if (rs.isEOF()) return;
            if (rs.isNull(QStringLiteral("AUFNAHME"))) {
                fallback = true;
                return;
            }
            aufnahme = hemora::vb::trim(rs.text(QStringLiteral("AUFNAHME")));
            if (aufnahme.isEmpty()) fallback = true;
        });
        p(4, [&] {
            if (!fallback) return;
            const Recordset rs = db1.query(QStringLiteral("SELECT AUFNAHME FROM patdat WHERE pnr = ? AND aktiv = -1 "
                                                          "ORDER BY aufnahme DESC"),
                                           {pnr});
            if (!rs.isEOF() && !rs.isNull(QStringLiteral("AUFNAHME"))) aufnahme = hemora::vb::trim(rs.text(QStringLiteral("AUFNAHME")));
        });
        QString stat = kons::text(hemora::KonsStat::BER);
        p(5, [&] {
            QString station(""), ext(""), auf = aufnahme;
            Module7::get_station(pnr, auf, station, db1);
            Module7::get_station_extern(station, ext, db1);
            if (!hemora::vb::trim(ext).isEmpty()) stat = kons::text(hemora::KonsStat::BEE);
        });
        // Ready for the listed patient only where the gate lets it go to her; else it stays free.
        p(6, [&] {
            const unitgate::Decision gate = unitgate::decide(db1, {KNR, BART, pnr, aufnahme, unitgate::Road::Ready});
            if (gate) update_blutban1(kons::kDruckDone, stat, KNR, BART, pnr, aufnahme, db1, &*gate.permit);
        });
        return;
    }

    // Not on the issue list: an open issue of the unit (its movement, the stock row being free now)
    // takes it back as issued to that admission.
    p.guard(7, [&] {
        const Recordset rows = db1.query(QStringLiteral("SELECT pnr, aufnahme FROM konsbew WHERE knr = ? AND bart = ? AND aktiv = -1 "
                                                        "AND (TRIM(COALESCE(ausdat, '')) <> '' OR vonwo LIKE 'AUSGABE%') ORDER BY COALESCE(ausdat, '') DESC, Wannein DESC"),
                                         {txt(KNR), txt(BART)});
        if (rows.isEOF()) return;
        const QString pnr = hemora::vb::trim(rows.text(QStringLiteral("pnr"))), auf = hemora::vb::trim(rows.text(QStringLiteral("aufnahme")));
        const unitgate::Decision gate = unitgate::decide(db1, {KNR, BART, pnr, auf, unitgate::Road::ReIssue});
        if (gate) update_blutban1(kons::kDruckDone, kons::text(hemora::KonsStat::AUS), KNR, BART, pnr, auf, db1, &*gate.permit);
    });
}

}  // namespace

void Update_Blutban1_reset_PNR_AUFNAHME_STATUS(const QString& KNR, const QString& BART, Database& db1)
{
    Proc p("[DB_UPDATE] Sub Update_Blutban1_reset_PNR_AUFNAHME_STATUS(KNR As String, BART As String, db1 As Database)",
           {{"KNR", KNR}, {"BART", BART}, {"db1", objParam}});
    // The free and the read of the unit's open administrations stand or fall together: a unit that
    // may still be issued is never left free because that read failed. Inside a caller's unit of
    // work the failed guard step fails that unit; alone, this one is undone here.
    // A failing step inside the unit is shown here, once the unit is undone.
    p(8, [&] { db1.transaction([&] { resetOwner(p, KNR, BART, db1); }); });
}

// ---- unit history report

void update_kons_anal_to_kons_gesamt_info(const QString& Pnr, const QString& Aufnahme, const QString& KNR,
                                          const QString& bart, const QString& kr_ok, const QString& anadat,
                                          const QString& anadatum, Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_kons_anal_to_kons_gesamt_info(Pnr As String, Aufnahme As String, KNR As String, "
           "bart As String, kr_ok As String, anadat As String, anadatum As String, db1 As Database)",
           {{"Pnr", Pnr}, {"Aufnahme", Aufnahme}, {"KNR", KNR}, {"bart", bart}, {"kr_ok", kr_ok}, {"anadat", anadat},
            {"anadatum", anadatum}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE kons_gesamt_info SET kr_anal_kr_ok = ?, kr_anal_anadat = ?, kr_anal_anadatum = ? "
                                 "WHERE knr = ? AND Bart = ? AND Pnr = ? AND Aufnahme = ?"),
             {hemora::vb::trim(kr_ok), txt(anadat), txt(anadatum), txt(KNR), txt(bart), txt(Pnr), txt(Aufnahme)});
    });
}

void update_blutaust_to_kons_gesamt_info(const QString& pnr, const QString& aufnahme, const QString& knr,
                                         const QString& bart, const QString& blutaust_opdatum, Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_blutaust_to_kons_gesamt_info(pnr As String, aufnahme As String, knr As String, "
           "bart As String, blutaust_opdatum As String, db1 As Database)",
           {{"pnr", pnr}, {"aufnahme", aufnahme}, {"knr", knr}, {"bart", bart}, {"blutaust_opdatum", blutaust_opdatum},
            {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE kons_gesamt_info SET blutaust_opdatum = ? WHERE knr = ? AND Bart = ? AND Pnr = ? "
                                 "AND Aufnahme = ?"),
             {hemora::vb::trim(blutaust_opdatum), txt(knr), txt(bart), txt(pnr), txt(aufnahme)});
    });
}

void update_patstamm_to_kons_gesamt_info(const QString& int_gesamtinfo, const QString& name, const QString& vorname,
                                         const QString& patbgr, const QString& dvnr1, const QString& svnr,
                                         const QString& geschlecht, const QString& gdat, Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_patstamm_to_kons_gesamt_info(int_gesamtinfo As String, name As String, "
           "vorname As String, patbgr As String, dvnr1 As String, svnr As String, geschlecht As String, "
           "gdat As String, db1 As Database)",
           {{"int_gesamtinfo", int_gesamtinfo}, {"name", name}, {"vorname", vorname}, {"patbgr", patbgr},
            {"dvnr1", dvnr1}, {"svnr", svnr}, {"geschlecht", geschlecht}, {"gdat", gdat}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE kons_gesamt_info SET name = ?, vorname = ?, patbgr = ?, geschlecht = ?, gebdat = ?, "
                                 "dvnr1 = ?, svnr = ? WHERE int_gesamtinfo = ?"),
             {txt(name), txt(vorname), txt(patbgr), txt(geschlecht), txt(gdat), txt(dvnr1), txt(svnr), txt(int_gesamtinfo)});
    });
}

void update_pat_stat_to_kons_gesamt_info(const QString& int_kons, const QString& station, Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_pat_stat_to_kons_gesamt_info(int_kons As String, station As String, db1 As Database)",
           {{"int_kons", int_kons}, {"station", station}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE kons_gesamt_info SET station = ? WHERE int_gesamtinfo = ?"),
             {txt(station), txt(int_kons)});
    });
}

void update_konto_to_kons_gesamt_info(const QString& int_kons, const QString& station, const QString& konto,
                                      Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_konto_to_kons_gesamt_info(int_kons As String, station As String, konto As String, "
           "db1 As Database)",
           {{"int_kons", int_kons}, {"station", station}, {"konto", konto}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE kons_gesamt_info SET abtname = ?, konto = ? WHERE int_gesamtinfo = ?"),
             {txt(station), txt(konto), txt(int_kons)});
    });
}

// ---- patient and request rows

void update_patkr_a(short kanz, short k_rest, const QString& Pnr, const QString& aufnahme, const QString& bart,
                    Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_patkr_a(kanz As Integer, k_rest As Integer, Pnr As String, aufnahme As String, "
           "bart As String, db1 As Database)",
           {{"kanz", static_cast<int>(kanz)}, {"k_rest", static_cast<int>(k_rest)}, {"Pnr", Pnr}, {"aufnahme", aufnahme},
            {"bart", bart}, {"db1", objParam}});
    // The counts belong to one product's request, written by the request's own screen; other
    // products of the admission keep theirs.
    p(1, [&] {
        db1.transaction([&] {
            requests::grantOwnRow(db1, Pnr, aufnahme, bart);
            exec(db1, QStringLiteral("UPDATE patkr_a SET k_rest = ?, kanz = ? WHERE pnr = ? AND aufnahme = ? AND bart = ? "
                                     "AND aktiv = -1"),
                 {static_cast<int>(k_rest), static_cast<int>(kanz), hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme),
                  hemora::vb::trim(bart)});
        });
    });
}

void update_patstamm_aktiv(const QString& sPNR, const QString& sVonWo, Database& db1)
{
    Proc p("[DB_UPDATE] Sub update_patstamm_aktiv(sPNR As String, sVonWo As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sVonWo", sVonWo}, {"db1", objParam}});
    p(1, [&] { exec(db1, QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = ? AND aktiv = -1"), {txt(sPNR)}); });
    p(2, [&] {
        appendLog(hemora::gLogPatstamm, QStringLiteral("PATSTAMM LÖSCHUNG | ") + QString::number(userCode()) +
                                            QStringLiteral(" | ") + sPNR + QStringLiteral(" | ") + stamp() +
                                            QStringLiteral(" | ") + sVonWo);
    });
}

void UPDATE_PATBGR_A_SETDRUCK1_BY_PNRAUFNAHME(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, Database& db1)
{
    Proc p("[DB_UPDATE] Sub UPDATE_PATBGR_A_SETDRUCK1_BY_PNRAUFNAHME(Pnr As String, AUFNAHME As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"db1", objParam}});
    p(1, [&] {
        r.mark(db1, QStringLiteral("Patbgr_a"), {txt(Pnr), txt(AUFNAHME)}, [&] {
            exec(db1, QStringLiteral("UPDATE patbgr_a SET Druck = -1 WHERE pnr = ? AND aufnahme = ? AND (Druck = 0 OR Druck IS NULL) AND aktiv = -1"),
                 {txt(Pnr), txt(AUFNAHME)});
        });
    });
}

void UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME(const QString& Pnr, const QString& AUFNAHME, Database& Db1)
{
    Db1.executePassThrough(QStringLiteral("UPDATE bgr_az SET druck = 0 WHERE PNR = ? AND AUFNAHME = ?"),
                           {hemora::vb::rtrim(txt(Pnr)), hemora::vb::rtrim(txt(AUFNAHME))});
}

}  // namespace DB_UPDATE
