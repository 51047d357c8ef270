// The status procedures of the status correction and what follows their commit on an association
// site: the cancellation of the unit's archived transfusion report and the reversal of its SAP
// consumption or ward-discard booking.
#include "units/FrmEditKonsStatus.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/mod_tools.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/KonsStat.h"
#include "data/UnitExpiry.h"
#include "data/UnitLabel.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/PendingCancellation.h"
#include "data/UnitGate.h"
#include "units/TransfusionMessages.h"
#include "units/mod_SAPMAT.h"
#include "platform/Platform.h"

namespace hemora::stock {

using vb::rtrim;
using vb::trim;

namespace {

enum class Group { None, History, Ready };

Group groupOf(const QString& stat, const char*& signature)
{
    const QString s = trim(stat);
    if (s == QLatin1String("VRN")) {
        signature = "[FrmEditKonsStatus] Sub VRN2AUS(okay As Boolean)";
        return Group::History;
    }
    if (s == QLatin1String("VER") || s == QLatin1String("UBK") || s == QLatin1String("WTG")) {
        signature = "[FrmEditKonsStatus] Sub VER2AUS(okay As Boolean)";
        return Group::History;
    }
    if (s == QLatin1String("BER") || s == QLatin1String("BEE")) {
        signature = "[FrmEditKonsStatus] Sub BER2AUS(okay As Boolean)";
        return Group::Ready;
    }
    if (s == QLatin1String("ABG")) {
        signature = "[FrmEditKonsStatus] Sub ABG2AUS(okay As Boolean)";
        return Group::History;
    }
    return Group::None;
}

// The archive's and SAP's part of a change, in its unit of work.
bool noteCancellationOwed(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart);
void reverseSapBooking(const StatusCorrection& c, db::Database& db);

}  // namespace

CorrectionResult correctToIssued(const StatusCorrection& c, QString* refusal, QStringList* dropped, QStringList* owed)
{
    QStringList droppedMessages;
    const char* signature = nullptr;
    const Group group = groupOf(c.stat, signature);
    if (group == Group::None) return CorrectionResult::NoGroup;
    Proc p(signature, {{"okay", false}});

    const QString knr = trim(c.knr), bart = trim(c.bart), pnr = c.pnr, aufnahme = c.aufnahme, moveId = rtrim(c.moveId);
    const QString ausdatum = c.ausdatum;
    const QString ausdat = ausdatum.mid(6, 4) + QLatin1Char('.') + ausdatum.mid(3, 2) + QLatin1Char('.') + ausdatum.left(2);
    const QString stat = trim(c.stat);
    QStringList owedCancellations;
    CorrectionResult result = CorrectionResult::Failed;
    try {
        // The configured database only, on a connection of the change's own.
        db::Database db = db::Database::open(gDbArt, gDbName, gDbConnect);
        // Every statement of the change, the shared routines' included, stands or falls together.
        Module9::frame::atomically(db, [&] {
            result = CorrectionResult::Changed;
            std::optional<unitgate::Permit> permit;
            // The unit as it stands now, under its lock: the change is made only on the unit the
            // trace showed, with the status and the admission it showed.
            const QString mine = QStringLiteral(" AND RTRIM(Pnr) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(stat) = ?");
            const db::Params unitKey{knr, bart};
            const db::Params mineKey{knr, bart, rtrim(pnr), rtrim(aufnahme), stat};
            const db::Recordset inStock = db.query(
                QStringLiteral("SELECT stat, Pnr, AUFNAHME, abldat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(),
                unitKey);
            db::Recordset history;
            if (!inStock.isEOF()) {
                if (trim(inStock.text(QStringLiteral("stat"))) != stat || trim(inStock.text(QStringLiteral("Pnr"))) != trim(pnr) ||
                    trim(inStock.text(QStringLiteral("AUFNAHME"))) != trim(aufnahme))
                    return;
                // A ready unit put to issued reaches its patient on the issue day it records: expiry
                // and crossmatch are judged on that day, a past one as it stood then.
                if (group == Group::Ready) {
                    const QDate issued = QDate::fromString(ausdatum, QStringLiteral("dd.MM.yyyy"));
                    if (!issued.isValid()) {
                        if (refusal) *refusal = QStringLiteral("Das Ausgabedatum \"") + ausdatum + QStringLiteral("\" ist kein gültiges Datum.");
                        result = CorrectionResult::Refused;
                        return;
                    }
                    unitgate::Decision gate = unitgate::decide(db, {knr, bart, pnr, aufnahme, unitgate::Road::Correction, issued});
                    if (!gate) {
                        if (gate.cause == unitgate::Cause::Status) return;
                        if (refusal) *refusal = gate.text;
                        result = CorrectionResult::Refused;
                        return;
                    }
                    permit = std::move(gate.permit);
                }
            } else {
                if (group == Group::Ready) return;
                history = db.query(QStringLiteral("SELECT * FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1") + mine + db.forUpdate(),
                                   mineKey);
                if (history.isEOF()) return;
            }
            result = CorrectionResult::NoMovement;
            const db::Recordset move = db.query(QStringLiteral("SELECT vonwo FROM konsbew WHERE intkranal = ? AND bart = ? AND knr = ? "
                                                               "AND pnr = ? AND aufnahme = ?") +
                                                    db.forUpdate(),
                                                {moveId, bart, knr, pnr, aufnahme});
            if (move.isEOF()) return;
            if (group == Group::History) {
                // It went out to her: issued again on that issue, asked before anything is written
                // and before its rows come back from the history (the gate reads the latest one there).
                unitgate::Decision gate = unitgate::decide(db, {knr, bart, pnr, aufnahme, unitgate::Road::ReIssue});
                if (!gate) {
                    if (refusal) *refusal = gate.text;
                    result = CorrectionResult::Refused;
                    return;
                }
                permit = std::move(gate.permit);
            }
            result = CorrectionResult::Failed;
            // Put back to issued on this movement, the unit's other current movements end, as they
            // do at the issue: a unit is issued on one movement only.
            Module2::DBExecute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE bart = ? AND knr = ? AND aktiv = -1 AND intkranal <> ?"), db,
                               {bart, knr, moveId});

            if (group == Group::History) {
                // Back from the history: the unit's rows of this admission move whole into the stock.
                if (!history.isEOF() && unitlabel::openFromHistory(db, knr, bart) && expirygate::openFromHistory(db, knr, bart))
                    DB_UPDATE::Insert_Blutban1_Rows(history.columns(), history.rows(), db, &*permit);
                DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db, &*permit);
                if (!history.isEOF())
                    Module2::DBExecute(QStringLiteral("DELETE FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1") + mine, db, mineKey);
                Module2::DBExecute(QStringLiteral("UPDATE verabr_k SET aktiv = 0, st_verni = 0, bart = '---' WHERE bart = ? AND knr = ? "
                                                  "AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                   db, {bart, knr, pnr, aufnahme});
                // The ward's remark leaves the unit's key as its administration does, its text kept.
                Module2::DBExecute(QStringLiteral("UPDATE verabanm SET bart = '---' WHERE bart = ? AND knr = ? AND pnr = ? AND aufnahme = ?"),
                                   db, {bart, knr, pnr, aufnahme});
                DB_UPDATE::Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(ausdatum, ausdat, pnr, aufnahme, knr, bart, moveId, db);
            } else {
                DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db, &*permit);
                DB_UPDATE::Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC(ausdatum, ausdat, pnr, aufnahme, knr, bart, moveId, db);
            }
            // An issued unit carries its issue booking on its movement row, as the issue screen's
            // closing sweep writes it; a row that has one keeps it.
            if (move.isNull(QStringLiteral("vonwo")) || !kons::isIssueReason(move.text(QStringLiteral("vonwo"))))
                Module2::DBExecute(QStringLiteral("UPDATE konsbew SET vonwo = ? WHERE intkranal = ? AND bart = ? AND knr = ? AND pnr = ? "
                                                  "AND aufnahme = ?"),
                                   db, {kons::vonwo(kons::kVonwoIssue, gUserCode, clock::now().toString(QStringLiteral("HH:mm:ss"))), moveId,
                                        bart, knr, pnr, aufnahme});
            if (group == Group::Ready) {
                // Issued to her now: the other patients the unit was crossmatched for get their
                // request back, as the issue gives it them.
                if (settings::integer("MEHRFACHKREUZEN") == 1) Module9::releaseOtherPatients(knr, bart, pnr, aufnahme, db);
                Module9::delete_konszu_select(knr, bart, pnr, aufnahme, db);
            }
            // The administration is undone: none of its messages may go any more (an SAP consumption
            // or a transfusion report for a unit standing issued).
            droppedMessages = transfusion::dropUndoneRecord(db, knr, bart, pnr, aufnahme);
            // What the undone administration owes the archive and SAP is written with it: the
            // cancellation of each finished report noted pending, the booking's reversal booked.
            owedCancellations.clear();
            if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1) {
                if (noteCancellationOwed(db, pnr, aufnahme, knr, bart))
                    owedCancellations << knr + QLatin1Char(' ') + bart + QStringLiteral(" (Patient ") + rtrim(pnr) + QLatin1Char('/') +
                                             rtrim(aufnahme) + QLatin1Char(')');
                reverseSapBooking(c, db);
            }
            result = CorrectionResult::Done;
        });
    } catch (const HemoraError&) {
        // Rolled back whole; the window tells the user.
        return CorrectionResult::Failed;
    }
    if (dropped && result == CorrectionResult::Done) *dropped = droppedMessages;
    if (owed && result == CorrectionResult::Done) *owed = owedCancellations;
    return result;
}

QStringList pendingCancellations(db::Database& db, const QString& knr, const QString& bart)
{
    if (const auto& pending = lookupServices().PendingKonsVerabStorno) return pending(knr, bart, db);
    // Without the archive's reader, the rows as they stand.
    QString sql = QStringLiteral("SELECT PNR, AUFNAHME, KNR, BART FROM LINDGAUStornoVorgemerkt");
    db::Params params;
    if (!trim(knr).isEmpty()) {
        sql += QStringLiteral(" WHERE RTRIM(KNR) = ? AND RTRIM(BART) = ?");
        params << rtrim(knr) << rtrim(bart);
    }
    QStringList out;
    db.forEachRow(sql + QStringLiteral(" ORDER BY WANNEIN, KNR"), params, [&](const QVariantList& r) {
        out << rtrim(r.at(2).toString()) + QLatin1Char(' ') + rtrim(r.at(3).toString()) + QStringLiteral(" (Patient ") + rtrim(r.at(0).toString()) +
                   QLatin1Char('/') + rtrim(r.at(1).toString()) + QLatin1Char(')');
    });
    return out;
}

void offerPendingCancellations(db::Database& db)
{
    const QStringList pending = pendingCancellations(db);
    const auto& retry = lookupServices().RetryKonsVerabStorno;
    if (pending.isEmpty() || !retry) return;
    const QString title = QStringLiteral("Änderung Konservenstatus");
    if (platform::MsgBox(QStringLiteral("Das Archiv hat die Stornierung dieser Transfusionsberichte noch nicht übernommen:\r\n") +
                             pending.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nJetzt erneut stornieren?"),
                         platform::vbYesNo | platform::vbExclamation, title) != platform::vbYes)
        return;
    const QStringList left = retry(db);
    if (!left.isEmpty())
        platform::MsgBox(QStringLiteral("Weiterhin NICHT storniert:\r\n") + left.join(QStringLiteral("\r\n")), platform::vbExclamation, title);
}

namespace {
bool noteCancellationOwed(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart)
{
    const db::Params unit{rtrim(pnr), rtrim(aufnahme), rtrim(knr), rtrim(bart)};
    const auto finished = db.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUKonserveVerab WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? "
                                                   "AND RTRIM(KNR) = ? AND RTRIM(BART) = ? AND VALIDSTATUS = 'FERTIG'"),
                                    unit);
    if (!finished || finished->toInt() == 0) return false;
    keepCancellationPending(db, unit, QStringLiteral("noch nicht versucht"));
    return true;
}

void reverseSapBooking(const StatusCorrection& c, db::Database& db)
{
    const QString knr = rtrim(c.knr), bart = rtrim(c.bart), pnr = rtrim(c.pnr), aufnahme = rtrim(c.aufnahme);
    if (mod_SAPMAT::GetBartTyp(bart, db) == QLatin1String("EBT1")) return;
    const QString stat = trim(c.stat);
    const QString last = service(lookupServices().GetLetzteBewegungsart, "GetLetzteBewegungsart")(knr, bart, db);
    const bool consumption = stat == QLatin1String("VER") && last == QLatin1String("WAIA");
    const bool discard = (stat == QLatin1String("VRN") || stat == QLatin1String("UBK")) && last == QLatin1String("WAIC");
    if (!consumption && !discard) return;
    QString lsNr, instnr, bgr;
    const db::Recordset unit = db.query(QStringLiteral("SELECT LIEFERSCHEIN_NR, instnr, BGR FROM blutban1 WHERE pnr = ? AND aufnahme = ? "
                                                       "AND knr = ? AND bart = ? AND aktiv = -1"),
                                        {pnr, aufnahme, trim(c.knr), trim(c.bart)});
    if (!unit.isEOF()) {
        lsNr = trim(unit.text(QStringLiteral("LIEFERSCHEIN_NR")));
        instnr = rtrim(unit.text(QStringLiteral("instnr")));
        bgr = rtrim(unit.text(QStringLiteral("BGR")));
    }
    QString konto, station;
    Module7::get_aktual_konto(pnr, aufnahme, konto, station, db);
    QString kisnr, anfDatum, anfZeit;
    service(lookupServices().ReadPatDat, "ReadPatDat")(pnr, aufnahme, kisnr, anfDatum, anfZeit, db);
    if (consumption)
        service(lookupServices().Write2SAPMAT_SWAIA, "Write2SAPMAT_SWAIA")(bart, knr, lsNr, instnr, bgr, konto, kisnr, db);
    else
        service(lookupServices().Write2SAPMAT_SWAIC, "Write2SAPMAT_SWAIC")(bart, knr, lsNr, instnr, bgr, konto, kisnr, db);
}

}  // namespace

void reverseAfterCorrection(const StatusCorrection& c, db::Database& db)
{
    // Only a try: the cancellation's own unit ends the pending row the change wrote; one the
    // archive does not take stays pending with its error.
    guarded("FrmEditKonsStatus", "CheckLindgauStorno", [&] {
        service(lookupServices().StornoKonsVerab, "StornoKonsVerab")(c.pnr, c.aufnahme, trim(c.knr), trim(c.bart), db);
    });
}

}  // namespace hemora::stock
