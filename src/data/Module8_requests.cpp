// Crossmatch requests, issue list, stock row and SAP messages when a unit leaves an assignment.
#include "core/Clock.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module8_common.h"
#include "core/Settings.h"
#include "data/Module8_checks.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/UnitOfWork.h"
#include "data/Requests.h"
#include "platform/Platform.h"

using namespace hemora;
using Module8::common::CRLF;
using lookups::rtrim;

namespace {


bool multiple()
{
    return settings::integer("MEHRFACHKREUZEN") == 1;
}

// The first crossmatch finding of the patient's admission for the unit has nachtest 0 (final).
bool finalCrossmatch(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr)
{
    const db::Recordset rs = db.query(
        QStringLiteral("SELECT nachtest FROM ktstbef WHERE PNR = ? AND Aufnahme = ? AND BART = ? AND KNR = ?"),
        {pnr, aufnahme, bart, knr});
    return !rs.isEOF() && !rs.isNull(QStringLiteral("nachtest")) && rs.field(QStringLiteral("nachtest")).toInt() == 0;
}

void logLostUnit(const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr)
{
    const QDateTime now = clock::now();
    const QString pad(22, QLatin1Char(' '));
    const QString entry = now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") +
                          now.toString(QStringLiteral("H:mm:ss")) + QLatin1Char(' ') + gUserCode + QLatin1Char(' ') +
                          QString::number(gAppWindowCount) + CRLF + QStringLiteral("\tMEHRFACHKREUZEN -->   ") + pnr +
                          QLatin1Char('/') + aufnahme + CRLF + QLatin1Char('\t') + pad + bart + QLatin1Char('/') + knr + CRLF +
                          QLatin1Char('\t') + pad + QStringLiteral("steht nicht mehr zur Verfügung!") + CRLF + CRLF;
    // The note tells what the unit stored: once it has committed, and an unwritable log undoes nothing.
    hemora::db::afterCommit([path = platform::ProgramFile(QStringLiteral("M_KR.LOG")), entry] { appendAnsi(path, entry); });
}

struct CountGatePass {
    static constexpr const char* kGate = "count";
};

void openCount(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& bart)
{
    const QString p = hemora::vb::trim(pnr), a = hemora::vb::trim(aufnahme);
    hemora::guard::grant(hemora::guard::GatePass<CountGatePass>::make(), db, QStringLiteral("patkr_a"), {p, a, hemora::vb::trim(bart)}, {p, a});
}

// Whether request product `requested` accepts a unit of `unit` in its place.
bool accepts(db::Database& db, const QString& requested, const QString& unit)
{
    if (settings::integer("KONSERVEN_EQUIVALENT_TYP") == 1) {
        const db::Recordset rs = db.query(QStringLiteral("SELECT a.blutart FROM blutart a, blutart b WHERE a.aktiv = -1 AND b.aktiv = -1 "
                                                         "AND RTRIM(a.blutart) = ? AND RTRIM(b.blutart) = ? AND RTRIM(a.BARTTYP) = RTRIM(b.BARTTYP) "
                                                         "AND RTRIM(a.BARTTYP) <> ''"),
                                          {requested, unit});
        return !rs.isEOF();
    }
    return !db.query(QStringLiteral("SELECT 1 FROM aequv WHERE RTRIM(bart) = ? AND RTRIM(BAEQUV) = ? AND aktiv = -1"), {requested, unit})
                .isEOF();
}

}  // namespace

namespace requests {

using hemora::vb::trim;

Served served(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme)
{
    Served s{trim(knr), trim(bart), trim(pnr), trim(aufnahme), {}, {}};
    // The reservation first, under its lock; its ended rows keep what it was chosen for too.
    const db::Recordset zu = db.query(QStringLiteral("SELECT anfbart, aktiv FROM konszu WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? "
                                                     "ORDER BY aktiv") +
                                          db.forUpdate(),
                                      {s.knr, s.bart, s.pnr, s.aufnahme});
    QString recorded;
    for (const QVariantList& r : zu.rows()) {
        recorded = trim(r.at(0).toString());
        if (!recorded.isEmpty()) break;
    }
    const db::Recordset rs = db.query(
        QStringLiteral("SELECT BART FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") + db.forUpdate(), {s.pnr, s.aufnahme});
    QStringList open;
    for (const QVariantList& r : rs.rows()) open << trim(r.at(0).toString());
    if (open.isEmpty()) return s;
    if (!recorded.isEmpty()) {
        // Chosen for that request: ended since, nothing is counted on another.
        if (open.contains(recorded)) s.anfbart = recorded;
        return s;
    }
    QStringList candidates;
    if (open.contains(s.bart)) {
        candidates << s.bart;
    } else {
        for (const QString& requested : open)
            if (!candidates.contains(requested) && accepts(db, requested, s.bart)) candidates << requested;
    }
    if (candidates.size() == 1 && open.count(candidates.first()) == 1)
        s.anfbart = candidates.first();
    else
        s.refusal = QStringLiteral("Anforderung zur Konserve %1 %2 nicht eindeutig: Anforderungszähler nicht geändert").arg(s.knr, s.bart);
    return s;
}

void count(db::Database& db, const Served& s, Change change)
{
    if (!s) {
        if (!s.refusal.isEmpty()) {
            const QString text = s.refusal;
            db::afterCommit([text] { platform::MsgBox(text, platform::vbExclamation); });
        }
        return;
    }
    QString set, also;
    switch (change) {
    case Change::Served: set = QStringLiteral("k_rest = CASE WHEN k_rest > 0 THEN k_rest - 1 ELSE 0 END"); break;
    case Change::Assigned:
        // Both read the row as it stood before this statement.
        set = QStringLiteral("k_rest = CASE WHEN k_rest > 0 THEN k_rest - 1 ELSE 0 END, "
                             "kanz = CASE WHEN k_rest > 0 THEN kanz ELSE COALESCE(kanz, 0) + 1 END");
        break;
    case Change::Freed:
        set = QStringLiteral("k_rest = COALESCE(k_rest, 0) + 1");
        also = QStringLiteral(" AND COALESCE(k_rest, 0) < kanz");
        break;
    case Change::Returned:
        set = QStringLiteral("k_rest = CASE WHEN k_rest > 0 AND k_rest < kanz THEN k_rest + 1 WHEN k_rest > 0 THEN kanz ELSE 0 END");
        also = QStringLiteral(" AND kanz > 0");
        break;
    case Change::Withdrawn:
        set = QStringLiteral("k_rest = CASE WHEN k_rest > 0 THEN k_rest - 1 ELSE 0 END, kanz = CASE WHEN kanz > 0 THEN kanz - 1 ELSE 0 END");
        break;
    }
    db.transaction([&] {
        openCount(db, s.pnr, s.aufnahme, s.anfbart);
        Module2::DBExecute(QStringLiteral("UPDATE patkr_a SET ") + set +
                               QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND RTRIM(BART) = ? AND aktiv = -1") + also,
                           db, {s.pnr, s.aufnahme, s.anfbart});
    });
}

void grantOwnRow(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& bart)
{
    openCount(db, pnr, aufnahme, bart);
}

}  // namespace requests

namespace Module8 {

void deleteAssignments(db::Database& db, const QString& bart, const QString& knr, const QString& pnr, const QString& aufnahme)
{
    if (multiple())
        Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1 AND PNR = ? AND "
                                          "AUFNAHME = ?"),
                           db, {bart, knr, pnr, aufnahme});
    else
        Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1"), db, {bart, knr});
}

void konszu_pruefung(db::Database& db1)
{
    Proc p("[Module8] Sub konszu_pruefung(db1 As Database)", {{"db1", objParam}});
    // Every current assignment of a unit already issued, with the patient, in one read. A bag
    // at her ward that stays reserved for her (released in an emergency, incompatible after) keeps it.
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT TRIM(z.bart), TRIM(z.knr), o.pnr, o.aufnahme FROM konszu z JOIN Offene_Verabreicht o "
                           "ON o.bart = TRIM(z.bart) AND o.knr = TRIM(z.knr) WHERE z.aktiv = -1 AND o.stat IN ('AUS', 'AUE')"));
        for (const QVariantList& r : rs.rows())
            deleteAssignments(db1, r.at(0).toString(), r.at(1).toString(), rtrim(r.at(2).toString()), rtrim(r.at(3).toString()));
    });
}

void anforderung_check(const QString& bart, const QString& KNR, db::Database& db1)
{
    Proc p("[Module8] Sub anforderung_check(bart As String, KNR As String, db1 As Database)",
           {{"bart", bart}, {"KNR", KNR}, {"db1", objParam}});
    LookupServices& svc = lookupServices();
    QString lastPnr, lastAufnahme;
    bool visited = false;
    p(1, [&] { konszu_pruefung(db1); });
    p(2, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT pnr, aufnahme FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1"), {bart, KNR});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString pnr = rs.text(QStringLiteral("pnr"));
            const QString aufnahme = rs.text(QStringLiteral("aufnahme"));
            lastPnr = pnr;
            lastAufnahme = aufnahme;
            visited = true;
            // The request the unit was chosen for gets it back, counted as it stands; a unit of an
            // alternative product is sought on that request, not on its own product's.
            if (finalCrossmatch(db1, pnr, aufnahme, bart, KNR)) {
                db1.transaction([&] { requests::count(db1, requests::served(db1, KNR, bart, pnr, aufnahme), requests::Change::Freed); });
                if (settings::integer("SAP_KONS_MELDUNG") == 1) {
                    logLostUnit(pnr, aufnahme, bart, KNR);
                    service(svc.StornoSingle2SAPKONSBE, "StornoSingle2SAPKONSBE")(pnr, aufnahme, bart, KNR, db1);
                }
            }
            service(svc.delete_blutaust, "delete_blutaust")(KNR, bart, pnr, aufnahme, db1);
            if (!multiple()) service(svc.delete_konszu_select, "delete_konszu_select")(KNR, bart, pnr, aufnahme, db1);
        }
    });
    p(3, [&] {
        if (visited && finalCrossmatch(db1, lastPnr, lastAufnahme, bart, KNR))
            deleteAssignments(db1, bart, KNR, lastPnr, lastAufnahme);
    });
}

void anforderung_check_ruecknahme(const QString& KNR, const QString& bart, const QString& Pnr, const QString& AUFNAHME,
                                  db::Database& db1)
{
    Proc p("[Module8] Sub anforderung_check_ruecknahme(KNR As String, bart As String, Pnr As String, AUFNAHME As "
           "String, db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"db1", objParam}});
    LookupServices& svc = lookupServices();
    // The request it served is read before its reservation goes; lowered as the request stands when
    // written: a NEIN or an assignment on it from another workstation since is kept.
    requests::Served servedRequest;
    p(1, [&] {
        db1.transaction([&] { servedRequest = requests::served(db1, KNR, bart, Pnr, AUFNAHME); });
        service(svc.delete_blutaust, "delete_blutaust")(KNR, bart, Pnr, AUFNAHME, db1);
    });
    p(2, [&] { service(svc.delete_konszu_select, "delete_konszu_select")(KNR, bart, Pnr, AUFNAHME, db1); });
    p(3, [&] { requests::count(db1, servedRequest, requests::Change::Withdrawn); });
    bool remaining = false;
    p(4, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT pnr, aufnahme, stat FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1"), {bart, KNR});
        remaining = !rs.isEOF();
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString stat = hemora::vb::trim(rs.text(QStringLiteral("stat")));
            if (stat != QLatin1String("BER") && stat != QLatin1String("BEE")) break;
            const QString pnr = hemora::vb::trim(rs.text(QStringLiteral("pnr"))), auf = hemora::vb::trim(rs.text(QStringLiteral("aufnahme")));
            // Ready for the next patient only where it may go to her.
            db1.transaction([&] {
                const unitgate::Decision gate = unitgate::decide(db1, {KNR, bart, pnr, auf, unitgate::Road::Ready});
                if (gate) service(svc.update_blutban1, "update_blutban1")(-1, stat, KNR, bart, pnr, auf, db1, &*gate.permit);
            });
        }
    });
    p(5, [&] {
        if (remaining) return;
        const db::Recordset product =
            db1.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        if (product.isEOF()) return;
        if (!product.isNull(QStringLiteral("EIGENBLUT")) && product.field(QStringLiteral("EIGENBLUT")).toInt() == -1)
            service(svc.update_blutban1, "update_blutban1")(-1, QStringLiteral("RES"), KNR, bart, Pnr, QStringLiteral(" "), db1, nullptr);
        else
            service(svc.Update_Blutban1_reset_PNR_AUFNAHME_STATUS, "Update_Blutban1_reset_PNR_AUFNAHME_STATUS")(KNR, bart, db1);
    });
}

}  // namespace Module8
