// Crossmatch requests, issue list, stock row and SAP messages when a unit leaves an assignment.
#include "core/Clock.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module8_common.h"
#include "core/Settings.h"
#include "data/Module8_checks.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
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

// Deletes the unit's active assignments, with MEHRFACHKREUZEN only those of one patient's admission.
void deleteAssignments(db::Database& db, const QString& bart, const QString& knr, const QString& pnr,
                       const QString& aufnahme)
{
    if (multiple())
        Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1 AND PNR = ? AND "
                                          "AUFNAHME = ?"),
                           db, {bart, knr, pnr, aufnahme});
    else
        Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE BART = ? AND KNR = ? AND aktiv = -1"), db, {bart, knr});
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
    appendAnsi(platform::ProgramFile(QStringLiteral("M_KR.LOG")), entry);
}

}  // namespace

namespace Module8 {

void konszu_pruefung(db::Database& db1)
{
    Proc p("[Module8] Sub konszu_pruefung(db1 As Database)", {{"db1", objParam}});
    // Every current assignment of a unit already issued, with the patient, in one read.
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT TRIM(z.bart), TRIM(z.knr), o.pnr, o.aufnahme FROM konszu z JOIN Offene_Verabreicht o "
                           "ON o.bart = TRIM(z.bart) AND o.knr = TRIM(z.knr) WHERE z.aktiv = -1"));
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
            // Under lock: the count written back is this read's, not one another workstation changed
            // since; and it is the count of the unit's own product, never another product's row.
            const db::Recordset request = db1.query(
                QStringLiteral("SELECT k_rest FROM patkr_a WHERE PNR = ? AND Aufnahme = ? AND bart = ? AND aktiv = -1") +
                    db1.forUpdate(),
                {pnr, aufnahme, bart});
            if (request.isEOF()) continue;
            if (finalCrossmatch(db1, pnr, aufnahme, bart, KNR)) {
                const int rest = request.field(QStringLiteral("k_rest")).toInt() + 1;
                Module2::DBExecute(
                    QStringLiteral("UPDATE patkr_a SET k_rest = ? WHERE PNR = ? AND Aufnahme = ? AND bart = ? AND aktiv = -1"), db1,
                    {rest, pnr, aufnahme, bart});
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
    p(1, [&] { service(svc.delete_blutaust, "delete_blutaust")(KNR, bart, Pnr, AUFNAHME, db1); });
    p(2, [&] { service(svc.delete_konszu_select, "delete_konszu_select")(KNR, bart, Pnr, AUFNAHME, db1); });
    // Lowered as the request stands when written: a NEIN or an assignment on it from another
    // workstation since any read here is kept. Only the unit's own product's request is lowered.
    p(3, [&] {
        Module2::DBExecute(QStringLiteral("UPDATE patkr_a SET k_rest = CASE WHEN k_rest > 0 THEN k_rest - 1 ELSE 0 END, "
                                          "kanz = CASE WHEN kanz > 0 THEN kanz - 1 ELSE 0 END "
                                          "WHERE PNR = ? AND Aufnahme = ? AND bart = ? AND aktiv = -1"),
                           db1, {Pnr, AUFNAHME, bart});
    });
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
