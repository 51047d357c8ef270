// Module9: issue, take-back and renewed crossmatch of a prepared unit, assignment repair,
// archiving of finished units and the small result, request and patient edits.
#include "data/BloodGroupCheck.h"
#include "core/CurrentRow.h"
#include "core/mod_extratests.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "data/Requests.h"
#include "data/SqlDialect.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QRegularExpression>
#include <QSet>

namespace Module9 {

using namespace Module9::frame;
using hemora::KonsStat;
using hemora::objParam;
using hemora::Proc;
namespace kons = hemora::kons;

StatusServices& statusServices()
{
    static StatusServices s{{}, {}, {}, {}, {}, Module8::anforderung_check, Module8::anforderung_check_ruecknahme};
    return s;
}

namespace {

QString code(KonsStat s) { return kons::text(s); }

void printNote(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
               const QString& ergebnis, short fk, Database& db1)
{
    // The unit's note goes to the printer only once its issue stands, never under its locks.
    if (const auto print = statusServices().konsbegleitschein_bar)
        hemora::db::afterCommit([=, &db1] { print(KNR, bart, Pnr, aufnahme, ergebnis, fk, db1); });
}

// The nachtest mark of the first crossmatch finding of the admission's unit; nullopt when none.
std::optional<QVariant> nachtest(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                                 Database& db1)
{
    const Recordset rs = db1.query(QStringLiteral("SELECT NACHTEST FROM ktstbef WHERE PNR = ? AND AUFNAHME = ? AND BART = ? "
                                                  "AND KNR = ?"),
                                   {txt(Pnr), txt(aufnahme), txt(bart), txt(KNR)});
    if (rs.isEOF()) return std::nullopt;
    return rs.field(QStringLiteral("NACHTEST"));
}

bool retestAsked(const std::optional<QVariant>& v) { return v && !v->isNull() && v->toInt() == -1; }

}  // namespace

// ---- what the request checks call of this subsystem

void installStatusServices()
{
    hemora::LookupServices& svc = hemora::lookupServices();
    svc.UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME = DB_UPDATE::UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME;
    svc.delete_blutaust = delete_blutaust;
    svc.delete_konszu_select = delete_konszu_select;
    svc.update_blutban1 = DB_UPDATE::update_blutban1;
    svc.Update_Blutban1_reset_PNR_AUFNAHME_STATUS = DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS;
}

// ---- issue

void statusänderung(QString& Pnr, QString& aufnahme, QString& KNR, QString& bart, short notfallausgabe, Database& db1,
                    const LockedIssueUnit* locked, const unitgate::Permit* permit)
{
    Proc p("[Module9] Sub statusänderung(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"db1", objParam}});
    const auto unitLine = [&] {
        return QStringLiteral("STATUSÄNDERUNG ") + Pnr + QLatin1Char(' ') + aufnahme + QLatin1Char(' ') + KNR +
               QLatin1Char('\t') + bart + QLatin1Char(' ') + stamp();
    };
    // The issue runs inside its unit of work: its log lines (appendLog) and the question come once
    // it has ended, so none stands under its locks and a rerun writes none twice.
    p(1, [&] { appendLog(hemora::gLogKonserven, unitLine()); });
    p(2, [&] {
        appendLog(QStringLiteral("Statusaenderung_AUSGABE.Log"), stamp() + QLatin1Char('\t') + Pnr + QLatin1Char('\t') +
                                                                      aufnahme + QLatin1Char('\t') + bart +
                                                                      QLatin1Char('\t') + KNR);
    });
    p(3, [&] {
        if (!hemora::vb::rtrim(aufnahme).isEmpty()) return;
        const Recordset rs = db1.query(QStringLiteral("SELECT aufnahme FROM konsbew WHERE pnr = ? AND knr = ? AND bart = ? "
                                                      "AND aktiv = -1"),
                                       {txt(Pnr), txt(KNR), txt(bart)});
        if (rs.isEOF())
            hemora::db::afterUnit([] { platform::MsgBox(QStringLiteral("Keine Aufnahme vorhanden! -2-")); });
        else if (rs.isNull(QStringLiteral("aufnahme")))
            hemora::db::afterUnit([] { platform::MsgBox(QStringLiteral("Keine Aufnahme vorhanden! -1-")); });
        else
            aufnahme = hemora::vb::trim(rs.text(QStringLiteral("aufnahme")));
    });
    p(4, [&] { appendLog(hemora::gLogKonserven, unitLine()); });

    bool listed = false;
    p(5, [&] {
        if (locked) {
            listed = locked->listed;
            return;
        }
        listed = exists(db1, QStringLiteral("SELECT 1 FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                        {txt(KNR), txt(bart), txt(Pnr), txt(aufnahme)});
    });
    if (p.left()) return;
    if (!listed) {
        p(6, [&] { delete_konszu_select(KNR, bart, Pnr, aufnahme, db1); });
        return;
    }

    bool ready = false;
    QString fkMark("");
    p(7, [&] {
        if (locked) {
            ready = true;
            fkMark = locked->statusMark;
            return;
        }
        const QString stats = hemora::settings::integer("MEHRFACHKREUZEN") == 1 ? QStringLiteral("('BER', 'BEE', 'RES')")
                                                               : QStringLiteral("('BER', 'BEE')");
        const Recordset rs = db1.query(QStringLiteral("SELECT status FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1 "
                                                      "AND stat IN ") + stats,
                                       {txt(KNR), txt(bart)});
        ready = !rs.isEOF();
        if (ready) fkMark = rs.text(QStringLiteral("status"));
    });
    if (p.left()) return;
    if (!ready) {
        p(8, [&] { statusServices().anforderung_check(bart, KNR, db1); });
        return;
    }

    // Status, archive, issue list, movements, assignment and the release of the other
    // assignments stand or fall together: the unit is issued entirely or not at all.
    p(9, [&] {
        atomically(db1, [&] {
            QString status = code(KonsStat::AUS);
            if (hemora::settings::integer("EXTERNES_HAUS") == 1) {
                const Recordset rs = db1.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                               {txt(Pnr), txt(aufnahme)});
                if (!rs.isEOF() && !rs.isNull(QStringLiteral("stat")) &&
                    exists(db1, QStringLiteral("SELECT 1 FROM konten WHERE stat = ? AND extern = -1 AND aktiv = -1"),
                           {hemora::vb::trim(rs.text(QStringLiteral("stat")))}))
                    status = code(hemora::settings::integer("VERBUND_IN_ONE_DB") != 0 ? KonsStat::AUE : KonsStat::WTG);
            }
            DB_UPDATE::update_blutban1(kons::kDruckDone, status, KNR, bart, Pnr, aufnahme, db1, permit);
            if (status != code(KonsStat::AUS)) {
                const Recordset closing = db1.query(QStringLiteral("SELECT knr, bart FROM blutban1 WHERE stat IN ('WTG', 'VRN', 'RET', 'UBK')"));
                for (const auto& row : closing.rows())
                    Module5::wannaus_bei_Konserven(hemora::vb::trim(row.at(0).toString()), hemora::vb::trim(row.at(1).toString()), db1);
                // Under lock on the server: another workstation may be sweeping the same rows.
                const Recordset rows = hemora::db::lockStockForHistory(
                    db1, {QStringLiteral("WTG"), QStringLiteral("VRN"), QStringLiteral("RET"), QStringLiteral("UBK"), QStringLiteral("CHG")});
                // The history has the stock's columns: each row is copied whole.
                const QStringList& cols = rows.columns();
                QStringList marks;
                for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
                for (const auto& row : rows.rows()) {
                    const Params v(row.begin(), row.end());
                    exec(db1, QStringLiteral("INSERT INTO ban1old (") + cols.join(QStringLiteral(", ")) +
                                  QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                         v);
                    exec(db1, QStringLiteral("DELETE FROM blutban1 WHERE knr = ? AND bart = ? AND stat = ? AND aktiv = ? "
                                             "AND COALESCE(INTB1OLD, '') = ?"),
                         {row.at(rows.indexOf(QStringLiteral("knr"))), row.at(rows.indexOf(QStringLiteral("bart"))),
                          row.at(rows.indexOf(QStringLiteral("stat"))), row.at(rows.indexOf(QStringLiteral("aktiv"))),
                          txt(row.at(rows.indexOf(QStringLiteral("INTB1OLD"))).toString())});
                }
            }
            exec(db1, QStringLiteral("UPDATE blutaust SET Name = ? WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                 {kons::kBlutaustGone, txt(KNR), txt(bart), txt(Pnr), txt(aufnahme)});
            // Every other current movement of the unit ends here, whatever its patient or admission.
            exec(db1, QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE bart = ? AND knr = ? AND aktiv = -1 "
                                     "AND NOT (COALESCE(pnr, '') = ? AND COALESCE(aufnahme, '') = ?)"),
                 {txt(bart), txt(KNR), txt(Pnr), txt(aufnahme)});
            QString sql = QStringLiteral("UPDATE konsbew SET ausdatum = ?, ausdat = ?, vonwo = ?");
            Params v{todayDisplay(), today(), kons::vonwo(kons::kVonwoIssue, hemora::gUserCode, timeOfDay())};
            const QString taker = hemora::vb::trim(hemora::gIssueTakenOverBy);
            if (!taker.isEmpty()) sql += QStringLiteral(", UEBERNOMMEN = ?"), v << taker.toUpper();
            if (hemora::settings::integer("KONSAUS_NOTFALL") == 1)
                sql += QStringLiteral(", NOTFALLAUSGABE = ?"), v << static_cast<int>(notfallausgabe);
            exec(db1, sql + QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND bart = ? AND knr = ? AND aktiv = -1"),
                 v + Params{txt(Pnr), txt(aufnahme), txt(bart), txt(KNR)});
            delete_konszu_select(KNR, bart, Pnr, aufnahme, db1);
            statusServices().anforderung_check(bart, KNR, db1);
        });
    });
    if (p.left()) return;

    p(10, [&] {
        if (hemora::settings::integer("KONS_BEGL_BEI_AUSGABE") != 1) return;
        const Recordset art = db1.query(QStringLiteral("SELECT KR_TEST, EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"),
                                        {txt(bart)});
        const bool krTest = !art.isEOF() && art.field(QStringLiteral("KR_TEST")).toInt() == -1;
        const bool eigen = !art.isEOF() && art.field(QStringLiteral("EIGENBLUT")).toInt() == -1;
        const bool ohneKt = hemora::settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") == 1;
        if (!(hemora::settings::integer("KONS_BEGL_BEI_AUSGABE") == 1 && (ohneKt || krTest))) return;
        const bool markedFk = hemora::vb::trim(fkMark) == kons::kStatusFK;
        if (!hemora::vb::trim(fkMark).isEmpty() && !markedFk) return;
        hemora::gSapBookOnUnitSlip = 0;
        short fk = 0;
        QString result = eigen ? QStringLiteral("AUTOLOG") : QString("");
        // Her word as the gate took it: an older "NEIN" may stand current beside it.
        const auto fromKrAnal = [&] {
            const unitgate::Word word = unitgate::herWord(db1, txt(KNR), txt(bart), txt(Pnr), txt(aufnahme));
            if (!word.verdict.isEmpty()) result = word.verdict;
        };
        if (krTest) {
            const Recordset mv = db1.query(QStringLiteral("SELECT Status FROM konsbew WHERE bart = ? AND knr = ? AND pnr = ? "
                                                          "AND aufnahme = ? AND aktiv = -1") +
                                               (markedFk ? QStringLiteral(" ORDER BY wannein DESC") : QString()),
                                           {txt(bart), txt(KNR), txt(Pnr), txt(aufnahme)});
            if (!mv.isEOF() && !mv.isNull(QStringLiteral("Status"))) {
                if (hemora::vb::trim(mv.text(QStringLiteral("Status"))) == kons::kStatusFK) {
                    fk = 1;
                    if (markedFk) result = kons::kKrJa;
                } else {
                    fromKrAnal();
                }
            }
        } else if (ohneKt) {
            result = QStringLiteral("VERTRÄGLICH");
        }
        if (!markedFk || (fk == 1 && hemora::settings::integer("KONSBEGL_FK_NUR_BEI_ZUWEISUNG") == 0))
            printNote(KNR, bart, Pnr, aufnahme, result, fk, db1);
    });
}

// ---- take-back and renewed crossmatch

void statusänderung_ruecknahme(QString& Pnr, QString& aufnahme, QString& KNR, QString& bart, Database& db1)
{
    Proc p("[Module9] Sub statusänderung_ruecknahme(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"db1", objParam}});
    Pnr = hemora::vb::trim(Pnr), aufnahme = hemora::vb::trim(aufnahme), KNR = hemora::vb::trim(KNR), bart = hemora::vb::trim(bart);
    bool listed = false;
    p(1, [&] {
        listed = exists(db1, QStringLiteral("SELECT 1 FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                        {KNR, bart, Pnr, aufnahme});
    });
    if (p.left()) return;
    if (!listed) {
        p(2, [&] { statusServices().anforderung_check_ruecknahme(KNR, bart, Pnr, aufnahme, db1); });
        return;
    }
    // The movement, assignment, request, owner and issue list change as one.
    p(3, [&] {
        atomically(db1, [&] {
            const bool ready = exists(db1, QStringLiteral("SELECT 1 FROM blutban1 WHERE knr = ? AND bart = ? "
                                                          "AND stat IN ('BER', 'BEE') AND aktiv = -1"),
                                      {KNR, bart});
            if (!ready) {
                delete_konszu_select(KNR, bart, Pnr, aufnahme, db1);
            } else {
                exec(db1, QStringLiteral("UPDATE konsbew SET vonwo = ?, aktiv = 0 WHERE pnr = ? AND aufnahme = ? AND bart = ? "
                                         "AND knr = ? AND aktiv = -1"),
                     {kons::vonwo(kons::kVonwoTakeBack, hemora::gUserCode, timeOfDay(), 20), Pnr, aufnahme, bart, KNR});
                const auto mark = nachtest(KNR, bart, Pnr, aufnahme, db1);
                if (!mark)
                    delete_konszu_select(KNR, bart, Pnr, aufnahme, db1);
                else if (retestAsked(mark))
                    exec(db1, QStringLiteral("DELETE FROM konszu WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                             "AND stat = ?"),
                         {Pnr, aufnahme, KNR, bart, code(KonsStat::RES)});
                statusServices().anforderung_check_ruecknahme(KNR, bart, Pnr, aufnahme, db1);
                DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(KNR, bart, db1);
            }
            exec(db1, QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                 {KNR, bart, Pnr, aufnahme});
        });
    });
}

void statusänderung_erneute_kreuzprobe(QString& Pnr, QString& AUFNAHME, QString& KNR, QString& bart, Database& db1)
{
    Proc p("[Module9] Sub statusänderung_erneute_kreuzprobe(Pnr As String, AUFNAHME As String, KNR As String, "
           "bart As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"KNR", KNR}, {"bart", bart}, {"db1", objParam}});
    Pnr = hemora::vb::trim(Pnr), AUFNAHME = hemora::vb::trim(AUFNAHME), KNR = hemora::vb::trim(KNR), bart = hemora::vb::trim(bart);
    bool listed = false;
    p(1, [&] {
        listed = exists(db1, QStringLiteral("SELECT 1 FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                        {KNR, bart, Pnr, AUFNAHME});
    });
    if (!listed) return;
    p(2, [&] {
        atomically(db1, [&] {
            if (exists(db1, QStringLiteral("SELECT 1 FROM blutban1 WHERE knr = ? AND bart = ? AND stat IN ('BER', 'BEE') "
                                           "AND aktiv = -1"),
                       {KNR, bart})) {
                exec(db1, QStringLiteral("UPDATE konsbew SET vonwo = ?, aktiv = -2 WHERE pnr = ? AND aufnahme = ? AND bart = ? "
                                         "AND knr = ? AND aktiv = -1"),
                     {kons::vonwo(kons::kVonwoRecrossmatch, hemora::gUserCode, timeOfDay(), 20), Pnr, AUFNAHME, bart, KNR});
                DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(code(KonsStat::RES), KNR, bart, db1);
                DB_UPDATE::Update_Konszu_STAT(code(KonsStat::RES), KNR, bart, Pnr, AUFNAHME, db1);
            }
            exec(db1, QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                 {KNR, bart, Pnr, AUFNAHME});
            exec(db1, QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE knr = ? AND bart = ? AND AKTIV = -1"), {KNR, bart});
        });
    });
}

// ---- the other patients of a unit crossmatched for several

void releaseOtherPatients(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, Database& db1)
{
    const QString issued = hemora::vb::rtrim(pnr) + hemora::vb::rtrim(aufnahme);
    QSet<QString> raised;
    const auto release = [&](const QString& otherPnr, const QString& otherAuf) {
        // The patient's request gets the unit back once, whichever pass meets the patient.
        const QString key = otherPnr + QLatin1Char('\t') + otherAuf;
        if (!raised.contains(key)) {
            raised.insert(key);
            // On the request the unit served her, counted as it stands and never beyond the units
            // requested: another workstation may have changed the count since anything here was read.
            requests::count(db1, requests::served(db1, knr, bart, otherPnr, otherAuf), requests::Change::Freed);
        }
        delete_konszu_select(knr, bart, otherPnr, otherAuf, db1);
    };
    const Recordset listed = db1.query(QStringLiteral("SELECT Pnr, Aufnahme FROM blutaust WHERE KNR = ? AND Bart = ?"), {knr, bart});
    for (const auto& r : listed.rows()) {
        const QString op = hemora::vb::rtrim(r.at(0).toString()), oa = hemora::vb::rtrim(r.at(1).toString());
        if (op + oa != issued) release(op, oa);
    }
    const Recordset assigned =
        db1.query(QStringLiteral("SELECT PNR, AUFNAHME FROM konszu WHERE KNR = ? AND BART = ? AND STAT IN ('RES', 'BER') AND aktiv = -1"),
                  {knr, bart});
    for (const auto& r : assigned.rows()) {
        const QString op = hemora::vb::rtrim(r.at(0).toString()), oa = hemora::vb::rtrim(r.at(1).toString());
        if (op + oa != issued) release(op, oa);
    }
}

// ---- assignment repair

void update_konszu(Database& db1)
{
    Proc p("[Module9] Sub update_konszu(db1 As Database)", {{"db1", objParam}});
    // The prepared units are read under lock inside the rebuild's unit of work and repaired from
    // that read: a reservation released meanwhile is no longer among them, so it never comes back
    // for its old patient.
    p(1, [&] {
        atomically(db1, [&] {
            // What the repair decides on comes with the locked rows: whether the patient is known and
            // the product autologous. The patient is counted, not asked for with EXISTS: the server
            // may answer an EXISTS by hashing the whole patient master for a few units.
            // Only the units it may repair are locked: ready in stock with no assignment of the
            // exact key. A unit the list merely names is not: the list's own table lock, taken after
            // this, keeps its writers waiting, and a booking that holds such a unit waits for that
            // lock without this rebuild ever waiting for the unit.
            const Recordset stock = db1.query(
                QStringLiteral("SELECT KNR, bart, Pnr, AUFNAHME, BGR, abldat, "
                               "CASE WHEN (SELECT COUNT(*) FROM patstamm ps WHERE ps.pnr = blutban1.Pnr AND ps.aktiv = -1) > 0 THEN 1 ELSE 0 END, "
                               "CASE WHEN EXISTS (SELECT 1 FROM blutart a WHERE a.blutart = blutban1.bart AND a.aktiv = -1 "
                               "AND a.EIGENBLUT = -1) THEN 1 ELSE 0 END, stat "
                               "FROM blutban1 WHERE aktiv = -1 AND stat IN ('BER', 'BEE') AND NOT EXISTS (SELECT 1 FROM konszu z "
                               "WHERE z.knr = blutban1.KNR AND z.bart = blutban1.bart AND z.aktiv = -1) "
                               "ORDER BY bart, KNR") +
                db1.forUpdate());
            if (stock.isEOF()) return;
            // Without regard to trailing blanks: the assigned units in one read, not one per unit.
            QSet<QString> assigned;
            const Recordset zu = db1.query(QStringLiteral("SELECT knr, bart FROM konszu WHERE aktiv = -1"));
            for (const auto& r : zu.rows())
                assigned.insert(hemora::vb::rtrim(r.at(0).toString()) + QLatin1Char('\t') + hemora::vb::rtrim(r.at(1).toString()));
            for (const auto& row : stock.rows()) {
                const QString knr = row.at(0).toString(), bart = row.at(1).toString();
                const QString stockStat = hemora::vb::trim(row.at(8).toString());
                if (stockStat != QLatin1String("BER") && stockStat != QLatin1String("BEE")) continue;
                if (assigned.contains(hemora::vb::rtrim(knr) + QLatin1Char('\t') + hemora::vb::rtrim(bart))) continue;
                const QString pnr = row.at(2).toString(), auf = row.at(3).toString();
                const bool knownOwner = !hemora::vb::trim(pnr).isEmpty() && row.at(6).toInt() == 1;
                QString refusal;
                if (knownOwner && !hemora::vb::trim(auf).isEmpty()) {
                    QString station(""), ext(""), a = auf;
                    Module7::get_station(pnr, a, station, db1);
                    Module7::get_station_extern(station, ext, db1);
                    QString stat = code(hemora::vb::trim(ext).isEmpty() ? KonsStat::BER : KonsStat::BEE);
                    // Ready again only where it may still go to her; else it is recomputed below.
                    const unitgate::Decision gate =
                        unitgate::decide(db1, {knr, bart, hemora::vb::trim(pnr), hemora::vb::trim(auf), unitgate::Road::Ready});
                    if (gate) {
                        Module5::write_to_konszu(pnr, auf, bart, knr, stat, hemora::vb::trim(row.at(5).toString()), row.at(4).toString(),
                                                 QString(), db1, &*gate.permit);
                        continue;
                    }
                    refusal = gate.text;
                }
                if (row.at(7).toInt() == 1 && knownOwner) {
                    // Her own unit stays hers: reserved for its donor, said once the rebuild stands.
                    DB_UPDATE::Update_Blutban1_STAT_AUFNAHME(code(KonsStat::RES), QString(""), knr, bart, db1);
                    const QString text = (refusal.isEmpty() ? QStringLiteral("Die Eigenblutkonserve ") + hemora::vb::trim(knr) + QLatin1Char(' ') +
                                                                  hemora::vb::trim(bart) + QStringLiteral(" ist ohne Anforderung")
                                                            : refusal) +
                                         QStringLiteral("\r\nSie bleibt für den Spender ") + hemora::vb::trim(pnr) + QStringLiteral(" reserviert.");
                    hemora::db::afterCommit([text] { platform::MsgBox(text, platform::vbExclamation, QStringLiteral("Eigenblut")); });
                } else if (row.at(7).toInt() == 1) {
                    // A donor nobody knows: out of stock, its row kept and named in the unit log.
                    exec(db1, QStringLiteral("UPDATE blutban1 SET aktiv = 0 WHERE KNR = ? AND bart = ? AND aktiv = -1"), {knr, bart});
                    appendLog(hemora::gLogKonserven, QStringLiteral("EIGENBLUT OHNE BEKANNTEN SPENDER AUS DEM BESTAND ") + hemora::vb::trim(knr) +
                                                         QLatin1Char(' ') + hemora::vb::trim(bart) + QLatin1Char(' ') + hemora::vb::trim(pnr) +
                                                         QLatin1Char(' ') + stamp());
                } else
                    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(hemora::vb::trim(knr), hemora::vb::trim(bart), db1);
            }
        });
    });
}

// ---- archiving

void edit_blutban1_to_ban1old(Database& db1)
{
    Proc p("[Module9] Sub edit_blutban1_to_ban1old(db1 As Database)", {{"db1", objParam}});
    QStringList logLines;
    bool moved = false;
    // Copy and delete take exactly the same rows in one unit of work: no unit leaves the stock
    // without its history row (a history write that did not complete undoes the unit), and no
    // history row is written twice.
    p(1, [&] {
        atomically(db1, [&] {
            logLines.clear();
            // Locked on the server: another workstation archiving at the same moment has taken these
            // rows or waits, and reads only those still in stock once this one has committed.
            const Recordset rs =
                db1.query(QStringLiteral("SELECT * FROM blutban1 WHERE stat IN ") + QLatin1String(kons::kEndedList) + db1.forUpdate());
            if (rs.isEOF()) return;
            const bool barcode = hemora::settings::integer("BARTCODE4LIEFERUNG") == 1, sap = hemora::settings::integer("SAPMAT_GET_SAPMATNR") == 2;
            for (const auto& row : rs.rows()) {
                const auto v = [&](const char* c) { return row.at(rs.indexOf(QString::fromLatin1(c))); };
                const auto s = [&](const char* c) { return v(c).isNull() ? QString("") : v(c).toString(); };
                Module5::write_to_ban1old(s("KNR"), s("BGR"), s("rh"), s("KELL"), s("bart"), s("stat"), s("ABLDATUM"),
                                          s("abldat"), s("Pnr"), s("AUFNAHME"), s("NPNR"), s("STANDORT"),
                                          static_cast<short>(v("WEREIN").toInt()), s("WANNEIN"),
                                          static_cast<short>(v("aktiv").toInt()), static_cast<short>(v("druck").toInt()),
                                          db1, s("LIEFERSCHEIN_NR"), s("WANNEIN_LS"), s("instnr"),
                                          barcode ? s("bartcode") : QString(""), QString(""),
                                          sap ? s("sapmaterialnr") : QString(""));
                exec(db1, QStringLiteral("DELETE FROM blutban1 WHERE knr = ? AND bart = ? AND stat = ? AND aktiv = ? "
                                         "AND COALESCE(INTB1OLD, '') = ?"),
                     {v("KNR"), v("bart"), v("stat"), v("aktiv"), s("INTB1OLD")});
                logLines << QStringLiteral("KONSVERBAR ") + s("KNR") + QLatin1Char(' ') + s("bart") + QLatin1Char(' ') +
                                s("BGR") + QLatin1Char('\t') + s("abldat") + QLatin1Char(' ') + s("WEREIN") +
                                QLatin1Char(' ') + s("WANNEIN") + QLatin1Char(' ') + hemora::gUserCode +
                                QLatin1Char(' ') + stamp();
            }
        });
        moved = true;
    });
    if (!moved) return;
    p(2, [&] {
        // The log is opened once for all the units' lines.
        const KeepLogsOpen keepLog;
        for (const QString& line : logLines) appendLog(hemora::gLogKonserven, line);
    });
}

// ---- result, request and patient edits

bool isRequestTable(const QString& Tabelle)
{
    static const QStringList fixed{QStringLiteral("AK_SCREE"), QStringLiteral("AK_BEFUN"), QStringLiteral("HEPA_BEFUN"),
                                   QStringLiteral("THR_BEFUN"), QStringLiteral("DCOOMBS"), QStringLiteral("MCOOMBS"),
                                   QStringLiteral("COOMBS"), QStringLiteral("IGGSUB"), QStringLiteral("DU_SUCH"),
                                   QStringLiteral("DU_BEST")};
    const QString t = hemora::vb::trim(Tabelle).toUpper();
    if (fixed.contains(t)) return true;
    // An extra test's own table, as loaded from its definition; only a plain name.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    if (!plain.match(t).hasMatch()) return false;
    for (int i = 0; i < hemora::gExtraTestCount && i < 11; ++i)
        if (hemora::vb::trim(hemora::gExtraTestTabelle[i]).toUpper() == t) return true;
    return false;
}

namespace {
QString checkedTable(const QString& Tabelle)
{
    if (!isRequestTable(Tabelle))
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Unbekannte Tabelle: ") + Tabelle);
    return hemora::vb::trim(Tabelle);
}
}  // namespace

bool edit_patstamm_bgr(const bloodgroup::Checked& checked, short& wedit, Database& db1)
{
    const QString& Pnr = checked.pnr();
    const QString& bgr = checked.group();
    Proc p("[Module9] Sub edit_patstamm_bgr(Pnr As String, bgr As String, wedit As Integer)",
           {{"Pnr", Pnr}, {"bgr", bgr}, {"wedit", static_cast<int>(wedit)}});
    const QString seven(7, QLatin1Char(' '));
    const QString pnr = hemora::vb::trim(Pnr);
    QString newHead = bgr.left(3), newForm, newKell;
    bool holds = false;
    p(1, [&] {
        QString r, k;
        Module7::get_rh_and_kell(bgr, r, k);
        newForm = hemora::vb::trim(r);
        newKell = hemora::vb::trim(k);
    });
    // The master row is read under its lock in the unit of work that writes it: the merge works on
    // the group as it stands, never on one read before another workstation stored its own.
    p.guard(2, [&] {
        wedit = 0;
        bool written = false;
        db1.transaction([&] {
            written = false;
            holds = false;
            // A master version replaced while this read waited is read again as it stands, never as "no row".
            const Recordset rs = hemora::db::readCurrentForUpdate(db1, QStringLiteral("patstamm"), {pnr}, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (rs.isEOF()) return;
            QString stored(""), form, kell, result;
            if (rs.isNull(QStringLiteral("Bgr"))) {
                form = newForm;
                kell = newKell;
                result = newHead + (newForm.isEmpty() ? seven : newForm) + newKell;
            } else {
                stored = hemora::vb::trim(rs.text(QStringLiteral("Bgr")));
                const QString sHead = stored.left(3);
                // A stored ABO and Rh is never replaced here: a differing group is a question for
                // the person correcting the master, not for a merge. A stored "NB" or "N" is no group
                // to differ from, and stays: only the person's answer replaces it.
                const bool storedHolds = !bloodgroup::aboAndSign(bloodgroup::normalised(sHead)).isEmpty();
                // Its unit is always its caller's (a Checked passes no other): the refusal undoes that
                // unit whole and is said after it, never answered in an error window inside it.
                if (storedHolds && hemora::vb::trim(newHead).length() == 3 && newHead != sHead)
                    throw bloodgroup::Refused{
                        QStringLiteral("Die eingegebene Blutgruppe + Rhesusfaktor stimmt nicht mit der vorhandenen Blutgruppe überein!"), true};
                QString r, k;
                Module7::get_rh_and_kell(stored, r, k);
                const QString sForm = hemora::vb::trim(r), sKell = hemora::vb::trim(k);
                form = (newForm != sForm && !newForm.isEmpty()) ? newForm : sForm;
                kell = (newKell != sKell && !newKell.isEmpty()) ? newKell : sKell;
                // Nor does a formula or Kell go onto a master without ABO and sign.
                if (!storedHolds && hemora::vb::trim(sHead).length() == 3) return;
                const QString head = (newHead != sHead && hemora::vb::trim(newHead).length() == 3) ? newHead : sHead;
                result = (form.length() < 6 && !kell.isEmpty()) ? head + seven + kell : head + form + kell;
            }
            const Recordset adm = db1.query(QStringLiteral("SELECT AUFNAHME FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {pnr});
            const QString latest = adm.rows().empty() ? QString("") : hemora::vb::trim(adm.rows().back().at(0).toString());
            if (hemora::settings::integer("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST") == 1 && latest != QStringLiteral("0001")) return;
            if (result == stored) {
                holds = true;
                return;
            }
            // The merge is checked again: a formula of the master joined to the reading's sign.
            const bloodgroup::Verdict merged = checked.derived(result);
            if (merged) throw bloodgroup::Refused{*merged, merged.disagrees()};
            bloodgroup::writeMaster(db1, merged.checked(), txt(form), txt(kell), {{QStringLiteral("Wannein"), stamp()}});
            written = true;
            holds = written;
        });
        if (written) wedit = -1;
    });
    return holds && p.outcome() == Proc::Completed;
}

void edit_reset_ANF(const QString& Pnr, const QString& aufnahme, const QString& Tabelle, Database& db1)
{
    Proc p("[Module9] Sub edit_reset_ANF(Pnr As String, aufnahme As String, Tabelle As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Tabelle", Tabelle}});
    p(1, [&] {
        const QString table = checkedTable(Tabelle);
        const QString fn = hemora::sqldialect::trimFunction();
        exec(db1, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET aktiv = 0 WHERE ") + fn + QStringLiteral("(pnr) = ? AND ") +
                      fn + QStringLiteral("(aufnahme) = ?"),
             {hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme)});
    });
}

bool edit_to_ak_scree_erg(const QString& Pnr, const QString& aufnahme, const QString& sc_erg, Database& db1, QStringList* filed)
{
    Proc p("[Module9] Sub edit_to_ak_scree_erg(Pnr As String, aufnahme As String, sc_erg As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"sc_erg", sc_erg}, {"db1", objParam}});
    QStringList resulted;
    bool took = false;
    // An earlier finished screening of the admission keeps its result, user and time. The open rows
    // locked, then each one changed only while still open: the keys name exactly the rows resulted
    // (a row without a key takes the result, but is not named for a validation).
    p(1, [&] {
        const QString open = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND (erg IS NULL OR TRIM(erg) = '')");
        const Params key{hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme)};
        const Params v{fit(QStringLiteral("ak_scree"), QStringLiteral("erg"), txt(sc_erg)), userCode(), stamp()};
        db1.transaction([&] {
            resulted.clear();
            took = false;
            QStringList rows;
            const Recordset locked = db1.query(QStringLiteral("SELECT INTAks FROM ak_scree") + open + db1.forUpdate(), key);
            for (const QVariantList& r : locked.rows())
                if (!rows.contains(hemora::vb::trim(r.at(0).toString()))) rows << hemora::vb::trim(r.at(0).toString());
            const QString sql = QStringLiteral("UPDATE ak_scree SET erg = ?, Werein = ?, Wannein = ?") + open;
            for (const QString& row : rows) {
                const bool named = !row.isEmpty();
                const int n = named ? db1.execute(sql + QStringLiteral(" AND TRIM(INTAks) = ?"), v + key + Params{row})
                                    : db1.execute(sql + QStringLiteral(" AND (INTAks IS NULL OR TRIM(INTAks) = '')"), v + key);
                took = took || n > 0;
                if (n > 0 && named) resulted << row;
            }
        });
    });
    const bool stored = took && p.outcome() == Proc::Completed;
    if (filed) *filed = stored ? resulted : QStringList();
    return stored;
}

QString screeningNotStoredText(const QString& Pnr, const QString& aufnahme, const QString& test)
{
    return QStringLiteral("Das ") + hemora::vb::trim(test) + QStringLiteral(" für den Patienten ") + hemora::vb::trim(Pnr) + QStringLiteral(" und die Aufnahme ") +
           hemora::vb::trim(aufnahme) +
           QStringLiteral(" ist bereits eingetragen oder wurde zurückgenommen (anderer Arbeitsplatz).\r\n"
                          "Das Ergebnis wird NICHT gespeichert !");
}

int edit_to_coombs_erg(const QString& Pnr, const QString& aufnahme, QString& Tabelle, const QString& sc_erg,
                       const QString& rhform, Database& db1)
{
    Proc p("[Module9] Sub edit_to_coombs_erg(Pnr As String, aufnahme As String, Tabelle As String, sc_erg As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Tabelle", Tabelle}, {"sc_erg", sc_erg}});
    QString table;
    p.guard(1, [&] { table = checkedTable(Tabelle); });
    // Only the admission's open requests take the result: a finished finding of the same test and
    // admission keeps its result, time, user and validation mark.
    const QString open = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND (erg IS NULL OR TRIM(erg) = '')");
    const Params key{txt(Pnr), hemora::vb::trim(aufnahme)};
    QStringList resulted;
    p(2, [&] {
        db1.transaction([&] {
            resulted.clear();
            // The open rows locked, then each one changed only while still open: the validation
            // mark below goes to exactly the rows this result went into.
            QStringList open_;
            const Recordset locked = db1.query(QStringLiteral("SELECT INTDC FROM ") + table + open + db1.forUpdate(), key);
            for (const QVariantList& r : locked.rows())
                if (!open_.contains(r.at(0).toString())) open_ << r.at(0).toString();
            QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET Wannein = ?, Werein = ?, erg = ?");
            Params v{stamp(), userCode(), fit(table, QStringLiteral("erg"), txt(sc_erg))};
            if (hemora::vb::trim(rhform).length() >= 6) sql += QStringLiteral(", rhform = ?"), v << fit(table, QStringLiteral("rhform"), rhform);
            for (const QString& intdc : open_)
                if (db1.execute(sql + open + QStringLiteral(" AND INTDC = ?"), v + key + Params{intdc}) > 0) resulted << intdc;
        });
    });
    if (p.left()) return 0;
    if (hemora::settings::integer("BEFUND_LINDGAU") != 1) return int(resulted.size());
    Tabelle = hemora::vb::rtrim(Tabelle.toUpper());
    // The validation mark of the rows just resulted (an extra test's table without marks gets none).
    p.release(3, [&](const hemora::Released& r) {
        const hemora::schema::Table* def = tableDef(table);
        if (resulted.isEmpty() || (def && !def->column(QStringLiteral("codeVI")))) return;
        const bool toValidate = hemora::vb::trim(hemora::gUserArztCode).isEmpty() ||
                                hemora::settings::integer("LINDGAU_VIDIERUNG") == 1 ||
                                hemora::vb::trim(Module7::GetAZ(Pnr, aufnahme, db1)).isEmpty();
        const QVariant mark = toValidate ? QVariant(-10) : QVariant(userCode());
        const QString when = stamp();
        db1.transaction([&] {
            r.grant(db1, table, key);
            for (const QString& intdc : resulted) {
                r.grant(db1, table, {hemora::vb::trim(intdc)});
                exec(db1, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET codeVI = ?, wannVI = ? WHERE INTDC = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
                     Params{mark, when, intdc} + key);
            }
        });
    });
    return int(resulted.size());
}

void delete_blutaust(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module9] Sub delete_blutaust(KNR As String, bart As String, Pnr As String, aufnahme As String, "
           "db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
             {txt(KNR), txt(bart), txt(Pnr), txt(aufnahme)});
    });
}

void delete_konszu_select(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                          Database& db1)
{
    Proc p("[Module9] Sub delete_konszu_select(KNR As String, bart As String, Pnr As String, aufnahme As String, "
           "db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"db1", objParam}});
    bool keep = false;
    p(1, [&] { keep = retestAsked(nachtest(KNR, bart, Pnr, aufnahme, db1)); });
    if (keep || p.left()) return;
    p(2, [&] {
        exec(db1, QStringLiteral("DELETE FROM konszu WHERE pnr = ? AND aufnahme = ? AND bart = ? AND knr = ?"),
             {txt(Pnr), txt(aufnahme), txt(bart), txt(KNR)});
    });
}

}  // namespace Module9
