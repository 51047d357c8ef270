// The return of an issued unit: request counter, return row, status in stock, destruction,
// movements, all in one unit of work.
#include "core/CurrentRow.h"
#include "units/frmKonsRetour.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/KonsStat.h"
#include "data/Module5.h"
#include "data/Requests.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/UnitGate.h"

namespace hemora::stock {

using vb::trim;

QString returnExpiry(const QString& abldat, const QDate& today)
{
    const QString a = trim(abldat);
    const auto mid = [&](int from, int n) { return a.mid(from - 1, n); };
    QString out;
    if (a.size() == 8) out = today.toString(QStringLiteral("yyyy")).left(2) + mid(7, 2) + QLatin1Char('.') + mid(4, 2) + QLatin1Char('.') + mid(1, 2);
    else if (mid(5, 1) != QLatin1String(".")) out = a.right(4) + QLatin1Char('.') + mid(4, 2) + QLatin1Char('.') + mid(1, 2);
    else out = a;
    if (a.size() == 6) out = QStringLiteral("1998.") + mid(4, 2) + QLatin1Char('.') + mid(1, 2);
    return out;
}

ReturnOutcome returnIssuedUnit(const IssuedUnit& unit, int choice, bool konsOk, db::Database& db)
{
    Proc p("[frmKonsRetour] Private Function KonsRetour(KNR As String, BART As String, PNR As String, AUFNAHME As String) As Boolean",
           {{"KNR", unit.knr}, {"BART", unit.bart}, {"PNR", unit.pnr}, {"AUFNAHME", unit.aufnahme}});
    const QString knr = unit.knr, bart = unit.bart, pnr = unit.pnr, aufnahme = unit.aufnahme;
    const bool freeStock = choice == 0;
    ReturnOutcome out;
    QString ward;
    // The ward only names the destruction; it is read before the unit of work begins.
    p(1, [&] { Module10::read_station(pnr, aufnahme, ward, db); });
    QString logLine;
    p(2, [&] {
        ReturnOutcome pending;
        Module9::frame::atomically(db, [&] {
            pending = ReturnOutcome();
            logLine.clear();
            const QDateTime now = clock::now();
            const QString today = now.toString(QStringLiteral("yyyy.MM.dd")), time = now.toString(QStringLiteral("HH:mm:ss"));
            // Only a unit still issued to this admission comes back; anything else writes nothing.
            const QString read = QStringLiteral("SELECT * FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") +
                                 db.forUpdate();
            const db::Recordset row = db.query(read, {knr, bart});
            if (row.isEOF() || trim(row.text(QStringLiteral("Pnr"))).toUpper() != pnr || trim(row.text(QStringLiteral("AUFNAHME"))) != trim(aufnahme))
                return;
            // A bag released in an emergency and crossmatched incompatible after is at her ward too:
            // it comes back, stays reserved for her and keeps its "NEIN".
            bool incompatible = false;
            if (kons::fromStored(row.field(QStringLiteral("stat"))) != KonsStat::AUS) {
                const unitgate::Decision gate = unitgate::decide(db, {knr, bart, pnr, trim(aufnahme), unitgate::Road::Return});
                if (!gate || !gate.permit->emergencyIncompatible()) return;
                incompatible = true;
            }

            if (freeStock && !incompatible) {
                // One unit more to provide, on the request the returned unit served alone and
                // never beyond the units requested: raising every product of the admission made the
                // stock check alarm for units nobody was short of. Counted on the row as it stands.
                requests::count(db, requests::served(db, knr, bart, pnr, trim(aufnahme)), requests::Change::Returned);
                Module5::write_to_retour(pnr, aufnahme, bart, knr, QStringLiteral("AUS"), db);
            }

            const QString bgr = row.isNull(QStringLiteral("BGR")) ? QString("") : trim(row.text(QStringLiteral("BGR")));
            const QString bgr3 = row.isNull(QStringLiteral("BGR")) ? QString("") : row.text(QStringLiteral("BGR")).left(3);
            const QString abldat = trim(row.text(QStringLiteral("abldat")));
            if (row.isNull(QStringLiteral("abldat"))) throw HemoraError(err::InvalidUseOfNull, QStringLiteral("Ablaufdatum der Konserve fehlt"));

            if (settings::integer("AUSGABE_IN_SUBDEPOT") == 1)
                Module2::DBExecute(QStringLiteral("UPDATE kons_subdepot SET aktiv = 9 WHERE knr = ? AND bart = ? AND aktiv = -1"), db,
                                   {knr, bart});

            const db::Recordset product = db.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ?"), {bart});
            if (product.isEOF()) throw HemoraError(err::NoCurrentRecord, QStringLiteral("Keine Blutart ") + bart);
            const QVariant eigen = product.field(QStringLiteral("EIGENBLUT"));
            const QString moveAll = QStringLiteral("UPDATE konsbew SET vonwo = ?, aktiv = 0 WHERE pnr = ? AND aufnahme = ? AND bart = ? "
                                                   "AND knr = ? AND aktiv = -1");
            // Her movements are closed before a unit goes free: the free stock's reset takes back as
            // issued only an issue still open, and hers ended with this return.
            bool closed = false, freed = false;
            const auto closeHers = [&] {
                Module2::DBExecute(moveAll, db, {kons::vonwo(kons::kVonwoReturn, gUserCode, time, 20), pnr, aufnahme, bart, knr});
                closed = true;
            };
            // What her new movement keeps of the closed one: the crossmatch made elsewhere only
            // where the gate made it ready for her again.
            bool carryForeign = false;
            // Back ready or reserved for her, she holds it again by her assignment, on the request it
            // served (its row went with the issue).
            const auto assignAgain = [&](const QString& stat, const unitgate::Permit* permit) {
                if (!konsOk || returnExpiry(abldat, now.date()) < today) return;  // destroyed below
                const requests::Served served = requests::served(db, knr, bart, pnr, trim(aufnahme));
                QString written = stat;
                Module5::write_to_konszu(pnr, trim(aufnahme), bart, knr, written, abldat, bgr, served ? served.anfbart : bart, db, permit);
            };
            if (incompatible) {
                // Stays RES for her as it stands.
            } else if (eigen.isNull() || eigen.toInt() != 0) {
                DB_UPDATE::Update_Blutban1_STAT_AUFNAHME(QStringLiteral("RES"), QString(""), knr, bart, db);
            } else if (freeStock) {
                closeHers();
                DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(knr, bart, db);
            } else {
                // Ready for her again only through the gate: a crossmatch lapsed meanwhile leaves it
                // reserved for her, a group her stored group forbids frees it.
                const unitgate::Decision gate = unitgate::decide(db, {knr, bart, pnr, trim(aufnahme), unitgate::Road::Return});
                if (gate) {
                    DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("BER"), knr, bart, db, &*gate.permit);
                    assignAgain(QStringLiteral("BER"), &*gate.permit);
                    carryForeign = true;
                } else if (gate.cause == unitgate::Cause::Group || gate.cause == unitgate::Cause::Status) {
                    closeHers();
                    freed = true;
                    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(knr, bart, db);
                } else {
                    DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("RES"), knr, bart, db);
                    assignAgain(QStringLiteral("RES"), nullptr);
                }
            }

            const QString expiry = returnExpiry(abldat, now.date());
            if (!konsOk || expiry < today) {
                pending.destroyed = true;
                Module5::wannaus_bei_Konserven(knr, bart, db);
                // The unit's rows go into the history as destroyed; older history rows of the
                // same number keep their own status.
                const db::Recordset rows = db::lockStockForHistory(db, {}, {knr, bart}, QStringLiteral("VRN"));
                QStringList marks;
                for (int i = 0; i < rows.columns().size(); ++i) marks << QStringLiteral("?");
                const int statAt = rows.indexOf(QStringLiteral("stat"));
                for (const auto& r : rows.rows()) {
                    db::Params v(r.begin(), r.end());
                    v[statAt] = QStringLiteral("VRN");
                    Module2::DBExecute(QStringLiteral("INSERT INTO ban1old (") + rows.columns().join(QStringLiteral(", ")) +
                                           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                       db, v);
                }
                logLine = QStringLiteral("KONLÖSCHRETOUR ") + row.text(QStringLiteral("KNR")) + QLatin1Char(' ') +
                          row.text(QStringLiteral("bart")) + QLatin1Char(' ') + bgr + QLatin1Char('\t') + row.text(QStringLiteral("abldat")) +
                          QLatin1Char(' ') + row.text(QStringLiteral("WEREIN")) + QLatin1Char(' ') + row.text(QStringLiteral("WANNEIN")) +
                          QLatin1Char(' ') + gUserCode + QLatin1Char(' ') + today + time;
                Module2::DBExecute(QStringLiteral("DELETE FROM blutban1 WHERE knr = ? AND bart = ?"), db, {knr, bart});
                Module5::write_to_verabreicht(knr, bart, aufnahme, pnr, now.toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral(" "),
                                              QStringLiteral(" "), QStringLiteral("BK Vernichtet"), QStringLiteral(" "), 0, -1,
                                              QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("0"),
                                              QString(""), QString(""), QString(""), QString(""), 0, db);
                Module5::write_to_verab_verni(QStringLiteral("VERNI"), now.toString(QStringLiteral("yyMM")), bart, bgr3, ward, db);
            }

            if (pending.destroyed || freeStock || incompatible || freed) {
                if (!closed) closeHers();
                if (incompatible || freed) Module5::write_to_retour(pnr, aufnahme, bart, knr, QStringLiteral("AUS"), db);
            } else {
                // Her new movement carries the closed one's alarm and mark as they stand: the layer's
                // copy of the rows it locks here (a return prolongs no crossmatch).
                db::readCurrentForUpdate(db, QStringLiteral("konsbew"), {knr, bart},
                                         QStringLiteral("SELECT knr, bart FROM konsbew WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
                Module2::DBExecute(moveAll, db, {kons::vonwo(kons::kVonwoReturnB, gUserCode, time, 20), pnr, aufnahme, bart, knr});
                Module2::DBExecute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE bart = ? AND knr = ? AND aktiv = -1"), db, {bart, knr});
                // The new movement keeps the alarm of the admission's most recent closed one: a return
                // prolongs no crossmatch.
                const db::Recordset last = db.query(QStringLiteral("SELECT ALADATUM, ALADAT, Status FROM konsbew WHERE pnr = ? AND aufnahme = ? "
                                                                   "AND knr = ? AND bart = ? AND aktiv = 0 ORDER BY Wannein DESC"),
                                                    {pnr, aufnahme, knr, bart});
                std::optional<Module5::CarriedMovement> carried;
                if (!last.isEOF() && !last.isNull(QStringLiteral("ALADATUM")) && !last.isNull(QStringLiteral("ALADAT"))) {
                    const QString status = last.isNull(QStringLiteral("Status")) ? QString() : trim(last.text(QStringLiteral("Status")));
                    carried = Module5::CarriedMovement{trim(last.text(QStringLiteral("ALADATUM"))), trim(last.text(QStringLiteral("ALADAT"))),
                                                       carryForeign && status == kons::kStatusFK ? status : QString("")};
                }
                Module5::write_to_konsbew(pnr, aufnahme, knr, bart, -1, QStringLiteral("MANUKONS"), 0, db, carried);
                Module5::write_to_retour(pnr, aufnahme, bart, knr, QStringLiteral("AUS"), db);
            }
            pending.returned = true;
            pending.bgr = bgr;
            pending.expiry = expiry;
            pending.ward = ward;
        });
        // Known only once the unit of work has committed.
        out = pending;
    });
    if (!out.returned || p.left()) return ReturnOutcome();
    p(3, [&] {
        if (!logLine.isEmpty()) Module5::frame::appendLog(gLogKonserven, logLine);
    });
    return out;
}

}  // namespace hemora::stock
