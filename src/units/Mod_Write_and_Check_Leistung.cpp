/*
 * Books a service performed for a patient in the table patend, either as a new row or by changing
 * the count of a row that is still open. Write_Leistung turns a short code into a reference number
 * and hands it to patend, which collects patient, admission and ward data in one PatendRow before
 * it writes. Reading the open rows and choosing between insert and update happen in one
 * transaction under a table lock, with Write_to_Patend doing the inserts. The routines run as
 * numbered Proc steps and ask p.left() in between, so later steps do not run once a routine has
 * been left. Log lines are tied to the surrounding unit of work.
 */
#include "units/Mod_Write_and_Check_Leistung.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5_Frame.h"
#include "data/Module7_lookups.h"
#include "data/SqlDialect.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QDateTime>
#include <memory>
#include <vector>

using namespace hemora;
using hemora::db::Params;
using hemora::db::Recordset;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace Mod_Write_and_Check_Leistung {

namespace leistung_detail {

// Never the null QString, so an empty text is bound as '' and not as NULL.
QString nn(const QString& s) { return s.isNull() ? QString("") : s; }

// The lines one unit of work gives a log, written together once it has ended: one write, and an
// unwritable log is reported once. The batch goes with the unit's queued action (a rerun's too).
struct LogBatch {
    // Weak because the action queued in logAfterUnit owns the lines. When a unit discards that
    // action, lock() gives null and the next line starts a new batch instead of joining text that
    // will not be written.
    std::weak_ptr<QString> open;
};
// Each log needs its own batch, since service lines vanish with an undone unit while failure lines
// survive it. The queued actions refer to these variables by reference.
thread_local LogBatch serviceBatch, failureBatch;

void writeBatch(LogBatch& batch, const QString& path, const std::shared_ptr<QString>& lines)
{
    // Closed before the write, so a line logged from here on opens a new batch. The comparison
    // leaves a different batch alone if one has been opened in the meantime.
    if (batch.open.lock() == lines) batch.open.reset();
    appendAnsi(path, *lines);
}

// The first line inside a unit creates the shared text and queues one write. Later lines are
// appended to that text and return without queueing, so three calls in one unit end in a single
// appendAnsi with three lines in call order.
void logAfterUnit(LogBatch& batch, bool onlyCommitted, const QString& path, const QString& line)
{
    const QString text = line + QStringLiteral("\r\n");
    if (const auto lines = batch.open.lock()) {
        *lines += text;
        return;
    }
    auto lines = std::make_shared<QString>(text);
    // Remembered just while a unit is open. Outside one the write runs immediately, and the next
    // line has to start afresh.
    if (hemora::db::unitOpen()) batch.open = lines;
    // Outside every unit both run at once.
    if (onlyCommitted) hemora::db::afterCommit([&batch, path, lines] { writeBatch(batch, path, lines); });
    else hemora::db::afterUnit([&batch, path, lines] { writeBatch(batch, path, lines); });
}

// A service line tells what was stored: it goes once the caller's unit has committed (a rerun
// writes it once, an undone booking none). A failure line goes once the unit has ended, whichever
// way. An unwritable log is reported on its own and undoes nothing.
void serviceLog(const QString& line) { logAfterUnit(serviceBatch, true, serviceLogPath(), line); }

void failureLog(const QString& line) { logAfterUnit(failureBatch, false, failureLogPath(), line); }

// A random number below 1000 as a single-precision value's text.
QString randomText()
{
    // Narrowed to float and printed with seven significant digits: a draw of 0.5 gives "500", one
    // of 0.1234567 gives "123.4567". The text ends the intpaend keys, where it tells apart rows
    // booked in the same second.
    const float r = static_cast<float>(Module5::frame::rnd() * 1000.0);
    return QString::number(static_cast<double>(r), 'g', 7);
}

// Reads a NULL column as an empty text, so callers can trim the value and test isEmpty() without a
// separate NULL check.
QString field(const Recordset& rs, const char* name)
{
    return rs.isNull(QString::fromLatin1(name)) ? QString("") : rs.text(QString::fromLatin1(name));
}

// "yyyy.mm.ddhh:mm" one minute later; the day moves on past midnight.
QString nextMinute(const QString& stamp)
{
    // The date fills positions 0 to 9, the hour 10 and 11, the minute 13 and 14, with no blank
    // between date and time. "2024.03.3123:59" becomes minute 60, then hour 24, then
    // "2024.04.0100:00".
    const QDate day = QDate::fromString(stamp.left(10), QStringLiteral("yyyy.MM.dd"));
    int hour = stamp.mid(10, 2).toInt(), minute = stamp.mid(13, 2).toInt() + 1;
    QDate d = day;
    if (minute == 60) {
        minute = 0;
        ++hour;
    }
    if (hour == 24) {
        hour = 0;
        d = day.addDays(1);
    }
    // A date part that cannot be parsed is carried over as text, and just the time is rebuilt.
    return (d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : stamp.left(10)) +
           QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// The open-row conditions shared by the updates.
QString openTail(const QString& trimFn)
{
    // Begins with AND, so it must follow an existing WHERE condition. It holds no placeholder, so
    // appending it leaves the parameter list of the statement unchanged. The trim function's name
    // is passed in because it depends on the SQL dialect.
    return QStringLiteral(" AND komplika IS NULL AND (sendkey IS NULL OR ") + trimFn + QStringLiteral("(sendkey) = '') AND aktiv = -1");
}

}  // namespace leistung_detail

using namespace leistung_detail;

// The workstation name starts both file names, so workstations sharing one program folder keep
// separate logs.
QString serviceLogPath() { return platform::ProgramFile(gWorkstation + QStringLiteral("_patend.txt")); }
QString failureLogPath() { return platform::ProgramFile(gWorkstation + QStringLiteral("_NO_patend.txt")); }

// Builds readable text for logs and message boxes; the statements themselves run with bound
// parameters. Values replace the question marks from left to right: "a = ? AND b = ?" with the
// text x'y and the number 3 gives "a = 'x''y' AND b = 3". Quoted literals are not recognised, so a
// statement passed here must not contain a question mark inside one.
QString statementWithValues(const QString& sql, const Params& params)
{
    QString out;
    int i = 0;
    for (const QChar c : sql) {
        // Question marks beyond the last parameter stay in the text as they are.
        if (c != QLatin1Char('?') || i >= params.size()) {
            out += c;
            continue;
        }
        const QVariant& v = params[i++];
        if (v.isNull()) out += QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QString)
            out += QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else out += v.toString();
    }
    return out;
}

// Finds the reference number for the short code, adds the lsnr suffix where the settings ask for
// it, and leaves the booking to patend. Empty date and time mean "now".
void Write_Leistung(const QString& Pnr, const QString& AUFNAHME, const QString& Kurzbez, long Anzahl,
                    const QString& leist_datum, const QString& leist_zeit, const QString& lsnr, short konserve, Database& db1)
{
    Proc p("[Mod_Write_and_Check_Leistung] Sub Write_Leistung(Pnr As String, AUFNAHME As String, Kurzbez As String, "
           "Anzahl As Long, leist_datum As String,leist_zeit As String, lsnr As String, konserve As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"Kurzbez", Kurzbez}, {"Anzahl", Anzahl}, {"leist_datum", leist_datum},
            {"leist_zeit", leist_zeit}, {"lsnr", lsnr}, {"konserve", static_cast<int>(konserve)}, {"db1", objParam}});
    long count = Anzahl;
    QString ref;
    p.guard(1, [&] {
        QString aktiv = QStringLiteral("-1");
        if (konserve >= 1 && settings::integer(QStringLiteral("LEIST_KONS_ALL")) >= 1) {
            // In this mode Anzahl picks the kind of reference row and is no longer a quantity: -1
            // looks for aktiv -1, -2 for aktiv -2, anything else for aktiv 9. An Anzahl of 5
            // therefore searches aktiv 9 and books a count of 1.
            aktiv = Anzahl == -1 ? QStringLiteral("-1") : Anzahl == -2 ? QStringLiteral("-2") : QStringLiteral("9");
            count = 1;
        }
        const Recordset rs = db1.query(QStringLiteral("SELECT ref_nr FROM ref_leistung WHERE kurzbez = ? AND aktiv = ?"),
                                       {nn(trim(Kurzbez)), aktiv.toInt()});
        if (!rs.isEOF()) ref = trim(field(rs, "ref_nr"));
    });
    // A short code without a matching reference row ends here quietly: nothing is booked or logged
    // by this routine.
    if (p.left() || ref.isEmpty()) return;
    p(2, [&] {
        // Reference "4711" with lsnr "12" becomes "4711-12". patend takes the two apart again at
        // the dash when SAP_KONS_MELDUNG_LEISTUNG is 1.
        if (!trim(lsnr).isEmpty() && settings::integer(QStringLiteral("LAND_XRB_LEISTUNG")) == 0)
            ref += QLatin1Char('-') + trim(lsnr);
    });
    p(3, [&] { serviceLog(trim(Kurzbez) + QStringLiteral(" Ref.Nr.: ") + ref); });
    p(4, [&] { patend(Pnr, AUFNAHME, ref, count, gUserCode, leist_datum, leist_zeit, konserve, db1); });
}

// With konserve 0, Anzahl stays a real quantity and the reference is looked up under aktiv -1. The
// empty date and time let patend stamp the booking with the current clock.
void bookFromHook(const QString& Pnr, const QString& AUFNAHME, const QString& Kurzbez, long Anzahl, Database& db1)
{
    Write_Leistung(Pnr, AUFNAHME, Kurzbez, Anzahl, QString(""), QString(""), QString(""), 0, db1);
}

// Returns true once the transaction has completed, which does not prove that a row was written: a
// count below 1 inserts nothing, and some combinations of settings leave existing open rows
// untouched. False means already booked, patient or admission not found, or a step that ended the
// routine. The texts are taken by value because they are trimmed and split here.
bool patend(QString Pnr, QString AUFNAHME, QString ref_nr, long Anzahl, const QString& WEREIN, QString leist_datum,
            QString leist_zeit, short konserve, Database& db1)
{
    Proc p("[Mod_Write_and_Check_Leistung] Function patend(Pnr As String, AUFNAHME As String, ref_nr As String, "
           "Anzahl As Long,WEREIN As Integer, leist_datum As String, leist_zeit As String, konserve As Integer,db1 As Database) "
           "As Boolean",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"ref_nr", ref_nr}, {"Anzahl", Anzahl}, {"WEREIN", WEREIN},
            {"leist_datum", leist_datum}, {"leist_zeit", leist_zeit}, {"konserve", static_cast<int>(konserve)},
            {"db1", objParam}});
    bool result = false;
    // A non-empty failure carries a "not found" from the reading steps to step 12, which logs it
    // together with lastSql, the statement noted last. It is kept apart from errors, which end the
    // routine through p.left().
    QString lastSql(""), failure;
    QString lsnrPart(""), knr(""), adminDate("");
    PatendRow rec;
    const QString trimFn = sqldialect::trimFunction();

    p(1, [&] {
        Pnr = nn(trim(Pnr));
        AUFNAHME = nn(trim(AUFNAHME));
        ref_nr = nn(trim(ref_nr));
    });
    p(2, [&] {
        // Cut at the first dash: "4711-12" leaves reference "4711" and lsnrPart "12", which is
        // stored in anm. Under other settings the dash stays part of the reference and lsnrPart
        // remains empty.
        const int dash = ref_nr.indexOf(QLatin1Char('-'));
        if (dash >= 0 && settings::integer(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG")) == 1) {
            lsnrPart = nn(ref_nr.mid(dash + 1));
            ref_nr = nn(ref_nr.left(dash));
        }
    });
    bool alreadyBooked = false;
    p(3, [&] {
        // Unit number and date come from globals, not parameters, so they must already hold the
        // values of this booking when patend is called.
        knr = nn(trim(gBillingUnitNr));
        adminDate = nn(trim(gBillingAdminDate));
        // The duplicate check needs a unit number. If an active row already bills this unit under
        // the same reference and admission, patend returns false and writes nothing.
        if (knr.isEmpty() || settings::integer(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG")) != 1) return;
        const QString sql = QStringLiteral("SELECT akut FROM patend WHERE pnr = ? AND aufnahme = ? AND knr = ? AND indikation = ? "
                                           "AND aktiv = -1");
        const Params params{Pnr, AUFNAHME, knr, ref_nr};
        lastSql = statementWithValues(sql, params);
        alreadyBooked = !db1.query(sql, params).isEOF();
    });
    if (alreadyBooked || p.left()) return false;

    QString stamp;
    p(4, [&] {
        const QDateTime now = clock::now();
        // A date without a time is placed at 16:00:00, so "2024.03.31" becomes
        // "2024.03.3116:00:00". If both are given they are joined without a blank, the form
        // nextMinute expects.
        if (trim(leist_datum).isEmpty() && trim(leist_zeit).isEmpty())
            stamp = now.toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        else if (trim(leist_zeit).isEmpty())
            stamp = trim(leist_datum) + QStringLiteral("16:00:00");
        else stamp = trim(leist_datum) + trim(leist_zeit);
    });

    QString intpst;
    p(5, [&] {
        QString gdat;
        short notFound = 0;
        // Fills the patient fields of rec directly. intpst, also set here, is the key for the two
        // lookups that follow.
        Module7::get_patstamm_info(Pnr, rec.Name, rec.vorname, gdat, rec.gebdat, rec.GESCHLECHT, rec.patbgr, rec.eindatum,
                                   rec.STANDORT, intpst, db1, notFound);
        if (notFound == 1) {
            failure = QStringLiteral("Der Patient mit der Nummer ") + Pnr + QStringLiteral(" wurde in der Tabelle PATSTAMM nicht gefunden!");
            return;
        }
        // The results of GET_TITEL and GET_PRENAME are kept in konsbgr and veraanm, which those
        // field names do not reveal.
        Module7::GET_TITEL(intpst, rec.konsbgr, db1);
        Module7::GET_PRENAME(intpst, rec.veraanm, db1);
    });
    if (p.left()) return false;

    // The admission the row will be booked on. It starts as the requested one and moves back if
    // step 6 finds just an earlier one; ward lookup and insert must use this value, not AUFNAHME.
    QString bookedAdmission = AUFNAHME;
    p(6, [&] {
        if (!failure.isEmpty()) return;
        QString sql = QStringLiteral("SELECT eindat, klasse, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
        Params params{Pnr, AUFNAHME};
        lastSql = statementWithValues(sql, params);
        Recordset rs = db1.query(sql, params);
        QString tried = AUFNAHME;
        // Counts down to the nearest earlier admission with an active row: from "0003" it tries
        // "0002", then "0001". For "0001", or a text that is no number, the loop body does not
        // run.
        for (int n = AUFNAHME.toInt() - 1; rs.isEOF() && n >= 1; --n) {
            tried = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            // The bill names the case: an earlier admission's current row, never a corrected version.
            sql = QStringLiteral("SELECT eindat, klasse, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
            params = {Pnr, tried};
            lastSql = statementWithValues(sql, params);
            rs = db1.query(sql, params);
            if (!rs.isEOF()) bookedAdmission = tried;
        }
        if (rs.isEOF()) {
            failure = QStringLiteral("Der Patient mit der Nummer ") + Pnr + QStringLiteral(" und Aufnahme ") + tried +
                      QStringLiteral(" wurde in der Tabelle PATDAT nicht gefunden!");
            return;
        }
        rec.abldat = trim(field(rs, "eindat"));
        rec.Klasse = trim(field(rs, "klasse"));
        rec.kisnr = trim(field(rs, "kisnr"));
        // kisnr is part of the search for open rows below, so an admission without one falls back
        // to the lookup by patient.
        if (rec.kisnr.isEmpty()) {
            Module7::get_last_kisnr(Pnr, rec.kisnr, db1);
            rec.kisnr = trim(rec.kisnr);
        }
    });
    if (p.left()) return false;
    if (!failure.isEmpty()) {
        // Nothing is booked for a patient or admission this site does not know.
        p(12, [&] {
            // Goes to the failure log, whose lines are written even if the caller's unit is
            // undone. patend then returns false without raising an error.
            failureLog(QStringLiteral("FEHLER - ") + lastSql + QLatin1Char(' ') + failure);
            if (gAcuteIssueMode != 0)
                failureLog(QStringLiteral("AKUTER BLUTAUSGANG - Zu diesem Zeitpunkt noch keine Eintragung in PATSTAMM"));
        });
        return false;
    }

    p(7, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                       {Pnr, bookedAdmission});
        // A missing ward row is no obstacle: station and konto stay empty and the booking goes on.
        if (rs.isEOF()) return;
        rec.station = trim(field(rs, "stat"));
        QString abt;
        Module7::GET_KONTO_F_KONTEN(rec.station, rec.konto, abt, db1);
    });
    p(8, [&] {
        // The walk needs a stamp of exactly 15 characters, that is a time given as "HH:mm". Stamps
        // with seconds, such as those taken from the clock, have 18 characters and pass unchanged.
        if (rtrim(stamp).length() != 15 || settings::integer(QStringLiteral("VARDEN_CHECK_EXIST_SEND_VALUE")) != 1 ||
            settings::integer(QStringLiteral("LEISTUNG_SUMME")) != 1)
            return;
        const Recordset rs = db1.query(QStringLiteral("SELECT wannein FROM patend WHERE pnr = ? AND KISNR = ? AND indikation = ? "
                                                      "AND aktiv = -1 AND komplika IS NOT NULL"),
                                       {Pnr, nn(trim(rec.kisnr)), ref_nr});
        // Rows with komplika set count as exported. If 10:15 and 10:16 are exported, a booking for
        // 10:15 moves to 10:17, so it does not share a minute with a row that has already gone
        // out.
        QStringList exported;
        for (const auto& r : rs.rows()) exported << rtrim(r.at(0).toString());
        // Each move passes one exported minute, so the walk ends.
        while (exported.contains(rtrim(stamp))) stamp = nextMinute(rtrim(stamp));
    });
    p(9, [&] {
        // Must follow step 8, which can carry the stamp past midnight: the date passed on here
        // decides which ward applies.
        if (konserve == 1 && settings::integer(QStringLiteral("LEIST_KONS_TO_SAP")) == 1)
            check_station_bei_verabreichung(rec.konto, rec.station, Pnr, bookedAdmission, stamp.left(10), db1);
    });
    if (p.left()) return false;

    rec.Pnr = Pnr;
    rec.AUFNAHME = bookedAdmission;
    rec.Anzahl = Anzahl;
    rec.ref_nr = ref_nr;
    rec.WEREIN = nn(trim(WEREIN));
    rec.AKTIV = -1;
    rec.WANNEIN = stamp;
    rec.lsnr = lsnrPart;
    rec.KNR = knr;
    rec.veradatum = adminDate;
    rec.bestrahlt = 0;
    // The updates in step 10 bind these fields directly, so null texts must be gone by now. A
    // further text field of PatendRow that is bound there belongs in this list too.
    for (QString* s : {&rec.eindatum, &rec.STANDORT, &rec.Name, &rec.vorname, &rec.patbgr, &rec.gebdat, &rec.GESCHLECHT,
                       &rec.konsbgr, &rec.veraanm, &rec.abldat, &rec.Klasse, &rec.kisnr, &rec.station, &rec.konto})
        *s = nn(trim(*s));

    // Reading the open rows and writing stand together: two workstations booking the same service
    // and case at once do not both create a row.
    p(10, [&] {
        db1.transaction([&] {
            hemora::db::lockTables(db1, QStringLiteral("patend"));
            const Proc::Outcome o = Proc::outcomeOf([&] {
                // Without a suffix, rows with an empty or a NULL anm both match; with one, just
                // the same suffix does. Both forms hold one placeholder, so openParams fits
                // either.
                const QString anmCond = lsnrPart.isEmpty() ? QStringLiteral("(anm = ? OR anm IS NULL)") : QStringLiteral("anm = ?");
                // The columns are read by position further down: 0 count, 1 admission, 2 time, 3
                // key. The order by wannein makes the last row the latest one, which sum mode
                // relies on.
                const QString openSql = QStringLiteral("SELECT Akut, Aufnahme, wannein, INTPAEND FROM patend WHERE pnr = ? AND indikation = ? "
                                                       "AND kisnr = ? AND komplika IS NULL AND ") +
                                        anmCond + QStringLiteral(" AND (sendkey IS NULL OR ") + trimFn +
                                        QStringLiteral("(sendkey) = '') AND aktiv = -1 ORDER BY wannein, INTPAEND");
                const Params openParams{Pnr, ref_nr, rec.kisnr, lsnrPart};
                const QString openText = statementWithValues(openSql, openParams);
                serviceLog(QStringLiteral("Select Befehl bitte testen ") + openText);
                const Recordset open = db1.query(openSql, openParams);
                // These two settings choose how an existing open row is treated. Without an open
                // row they do not matter and a new row is inserted.
                const short sap = settings::integer(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG"));
                const short summe = settings::integer(QStringLiteral("LEISTUNG_SUMME"));
                if (open.isEOF()) {
                    serviceLog(QStringLiteral("insert4 --- nach select ----  ") + openText);
                    serviceLog(QStringLiteral("kein Datensatz gefunden ----  "));
                    Write_to_Patend(rec, db1);
                } else if (sap == 2 && summe == 1) {
                    // Sum mode: the row of the same minute, else the last one.
                    int at = -1;
                    // Times are compared on their first 15 characters, so "2024.03.3110:15:20" and
                    // "2024.03.3110:15" count as the same minute.
                    const auto& rows = open.rows();
                    for (int i = 0; i < static_cast<int>(rows.size()) && at < 0; ++i)
                        if (trim(rows[i].at(2).toString()).left(15) == trim(stamp).left(15)) at = i;
                    const bool sameMinute = at >= 0;
                    if (!sameMinute) at = static_cast<int>(rows.size()) - 1;
                    const QVariantList& row = rows[at];
                    const QString rowAdm = nn(trim(row.at(1).toString()));
                    const QString rowStamp = nn(trim(row.at(2).toString()));
                    // A row whose count has dropped to 0 is reused: it takes the new count, time,
                    // key, user and ward data and keeps its own admission. The name fields are not
                    // rewritten.
                    if (row.at(0).toLongLong() == 0) {
                        const QDateTime now = clock::now();
                        const QString key = Pnr + rowAdm + rec.WEREIN + now.toString(QStringLiteral("yyyy.MM.dd")) +
                                            now.toString(QStringLiteral("HH:mm:ss")) + randomText();
                        const QString sql = QStringLiteral("UPDATE patend SET akut = ?, veraarzt = ?, wannein = ?, intpaend = ?, "
                                                           "eindatum = ?, standort = ?, konsbgr = ?, veraanm = ?, abldat = ?, "
                                                           "Klasse = ?, station = ?, konto = ? WHERE pnr = ? AND aufnahme = ? "
                                                           "AND indikation = ? AND kisnr = ?") +
                                            openTail(trimFn);
                        const Params params{static_cast<qlonglong>(Anzahl), rec.WEREIN, stamp, key, rec.eindatum, rec.STANDORT,
                                            rec.konsbgr, rec.veraanm, rec.abldat, rec.Klasse, rec.station, rec.konto,
                                            Pnr, rowAdm, ref_nr, rec.kisnr};
                        serviceLog(QStringLiteral("update1 ") + statementWithValues(sql, params));
                        Module2::DBExecute(sql, db1, params);
                    } else if (sameMinute) {
                        // Adds to the count, and INTPAEND narrows the update to the row found. A
                        // count of 2 and an Anzahl of 3 give 5; a count of 1 and an Anzahl of -1
                        // give 0, which a later booking may reuse through the branch above.
                        const QString sql = QStringLiteral("UPDATE patend SET akut = ? WHERE pnr = ? AND aufnahme = ? AND INTPAEND = ? "
                                                           "AND indikation = ? AND kisnr = ?") +
                                            openTail(trimFn);
                        const Params params{row.at(0).toLongLong() + Anzahl, Pnr, rowAdm, nn(trim(row.at(3).toString())), ref_nr,
                                            rec.kisnr};
                        const QString text = statementWithValues(sql, params);
                        serviceLog(QStringLiteral("update2 ") + text);
                        Module2::DBExecute(sql, db1, params);
                        serviceLog(QStringLiteral("update5 --- nach select ----  ") + text);
                        serviceLog(QStringLiteral("wannein aus tabelle ----  ") + rowStamp);
                        serviceLog(QStringLiteral("wannein aus übergabe ----  ") + trim(stamp));
                    } else {
                        // Sum mode gives a different minute its own row: with an open row at
                        // 10:15, a booking for 10:20 is inserted beside it.
                        serviceLog(QStringLiteral("insert6 --- nach select ----  ") + openText);
                        serviceLog(QStringLiteral("wannein aus tabelle ----  ") + rowStamp + QStringLiteral(" L= ") +
                                   QString::number(row.at(2).toString().length()));
                        serviceLog(QStringLiteral("wannein aus übergabe ----  ") + trim(stamp) + QStringLiteral(" L= ") +
                                   QString::number(trim(stamp).length()));
                        serviceLog(QStringLiteral(" Datum ungleich gefunden ----  "));
                        Write_to_Patend(rec, db1);
                    }
                } else if (sap == 1 && settings::integer(QStringLiteral("LEISTUNG_EINZELN")) == 1) {
                    // Individual mode.
                    QString sql = QStringLiteral("SELECT Akut, Aufnahme, Wannein FROM patend WHERE pnr = ? AND indikation = ? "
                                                 "AND kisnr = ? AND komplika IS NULL AND (sendkey IS NULL OR sendkey = '') "
                                                 "AND aktiv = -1");
                    Params params{Pnr, ref_nr, rec.kisnr};
                    // Restricts the search to rows of this unit, so a unit not yet billed finds
                    // nothing and gets its own row. Condition and parameter must be added
                    // together, as binding goes by position.
                    if (konserve == 1 && !knr.isEmpty() && settings::integer(QStringLiteral("LEIST_KONS_ALL")) == 2) {
                        sql += QStringLiteral(" AND knr = ?");
                        params << knr;
                    }
                    sql += QStringLiteral(" ORDER BY Wannein, INTPAEND");
                    const QString query = statementWithValues(sql, params);
                    const Recordset rs = db1.query(sql, params);
                    if (!rs.isEOF() && summe == 1) {
                        const QVariantList& first = rs.rows().front();
                        const QVariantList& last = rs.rows().back();
                        serviceLog(QStringLiteral("update3 --- nach select ----  ") + query);
                        serviceLog(QStringLiteral("wannein aus tabelle ----  ") + trim(first.at(2).toString()).left(15));
                        serviceLog(QStringLiteral("wannein aus übergabe ----  ") + trim(stamp).left(15));
                        const QString upd = QStringLiteral("UPDATE patend SET akut = ? WHERE pnr = ? AND aufnahme = ? "
                                                           "AND indikation = ? AND kisnr = ?") +
                                            openTail(trimFn);
                        // Here the count is replaced, not added to: an open count of 2 and an
                        // Anzahl of 3 leave 3. The admission comes from the latest open row, which
                        // may differ from the requested one.
                        const Params up{static_cast<qlonglong>(Anzahl), Pnr, nn(trim(last.at(1).toString())), ref_nr, rec.kisnr};
                        serviceLog(QStringLiteral("update3 ") + statementWithValues(upd, up));
                        serviceLog(QStringLiteral("update3 ") + trim(last.at(2).toString()).left(12) + QStringLiteral(" --- ") +
                                   trim(stamp).left(12));
                        Module2::DBExecute(upd, db1, up);
                    } else if (rs.isEOF() || konserve == 0) {
                        // Reached when no open row was found, or for konserve 0 when
                        // LEISTUNG_SUMME is not 1, where each booking becomes a row of its own.
                        // With an open row, another konserve value and no sum setting, nothing is
                        // written.
                        serviceLog(QStringLiteral("insert ued --- nach select ----  ") + query);
                        serviceLog(QStringLiteral("kein Datensatz gefunden ----  "));
                        Write_to_Patend(rec, db1);
                    }
                }
            });
            // An error that Write_to_Patend has handled in its own Proc need not arrive here as an
            // exception. Raising one makes the transaction undo its work and keeps result at
            // false.
            if (o != Proc::Completed)
                throw HemoraError(err::InternalError, QStringLiteral("Leistung nicht gebucht: ein Teilschritt ist fehlgeschlagen"));
        });
        result = true;
    });
    return result;
}

// Inserts one prepared row. patend calls it inside its transaction with the table locked; it
// neither looks for existing rows nor opens a transaction itself.
void Write_to_Patend(const PatendRow& r, Database& db1)
{
    Proc p("[Mod_Write_and_Check_Leistung] Sub Write_to_Patend(Pnr As String, AUFNAHME As String, Anzahl As Long, "
           "ref_nr As String, WEREIN As String, AKTIV As Integer, WANNEIN As String, eindatum As String, STANDORT As String, "
           "Name As String, vorname As String, patbgr As String, gebdat As String, GESCHLECHT As String, konsbgr As String, "
           "veraanm As String, abldat As String, Klasse As String, kisnr As String, station As String, konto As String, "
           "lsnr As String, KNR As String, veradatum As String, bestrahlt As Integer, db1 As Database)",
           {{"Pnr", r.Pnr}, {"AUFNAHME", r.AUFNAHME}, {"Anzahl", r.Anzahl}, {"ref_nr", r.ref_nr}, {"WEREIN", r.WEREIN},
            {"AKTIV", static_cast<int>(r.AKTIV)}, {"WANNEIN", r.WANNEIN}, {"KNR", r.KNR}, {"db1", objParam}});
    // Zero and negative counts create no row, so taking back a service that has no open row leaves
    // the table as it is. The log line reads "Anzahl = 0" for negative counts as well.
    if (r.Anzahl < 1) {
        p(4, [&] { serviceLog(QStringLiteral("insert patend - Anzahl = 0")); });
        return;
    }
    QString sql;
    Params params;
    p(2, [&] {
        const QDateTime now = clock::now();
        // The key joins patient, the last two characters of the admission ("0012" gives "12"),
        // date, time, user and the random text.
        const QString key = r.Pnr + r.AUFNAHME.right(2) + now.toString(QStringLiteral("yyMMdd")) +
                            now.toString(QStringLiteral("HH:mm:ss")) + r.WEREIN + randomText();
        sql = QStringLiteral("INSERT INTO patend (Pnr, Aufnahme, akut, indikation, veraarzt, aktiv, wannein, intpaend, eindatum, "
                             "standort, name, vorname, Patbgr, gebdat, geschlecht, konsbgr, veraanm, abldat, Klasse, kisnr, "
                             "station, konto, anm, knr, veradat, bestrahlt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Bound by position, so the order must follow the column list. Several names differ:
        // Anzahl goes to akut, ref_nr to indikation, WEREIN to veraarzt and lsnr to anm. The time
        // is cut to the minute: "2024.03.3116:00:00" is stored as "2024.03.3116:00".
        params = {nn(r.Pnr), nn(r.AUFNAHME), static_cast<qlonglong>(r.Anzahl), nn(r.ref_nr), nn(r.WEREIN),
                  static_cast<int>(r.AKTIV), nn(trim(r.WANNEIN).left(15)), key, nn(r.eindatum), nn(r.STANDORT), nn(r.Name),
                  nn(r.vorname), nn(r.patbgr), nn(r.gebdat), nn(r.GESCHLECHT), nn(r.konsbgr), nn(r.veraanm), nn(r.abldat),
                  nn(r.Klasse), nn(r.kisnr), nn(r.station), nn(r.konto), nn(r.lsnr), nn(r.KNR), nn(r.veradatum),
                  static_cast<qlonglong>(r.bestrahlt)};
    });
    p(3, [&] { Module2::DBExecute(sql, db1, params); });
    p(4, [&] { serviceLog(QStringLiteral("insert patend - ") + statementWithValues(sql, params)); });
}

// Replaces konto and station in place with those of the patient's latest earlier entry in InPat.
// station is cleared in step 1, while konto keeps the caller's value until an entry is found.
void check_station_bei_verabreichung(QString& konto, QString& station, const QString& Pnr, const QString& AUFNAHME,
                                     const QString& verab_dataum, Database& db1)
{
    Proc p("[Mod_Write_and_Check_Leistung] Sub check_station_bei_verabreichung(konto As String, station As String, "
           "Pnr As String, AUFNAHME As String, verab_dataum As String, db1 As Database)",
           {{"konto", konto}, {"station", station}, {"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"verab_dataum", verab_dataum},
            {"db1", objParam}});
    QString last;
    // The statement built last is shown before the error window.
    const auto run = [&](int step, const std::function<void()>& body) {
        p(step, [&] {
            try {
                body();
            } catch (const HemoraError&) {
                // Captures a copy of the statement because the box may open after this routine has
                // returned. Waiting for the unit to end also keeps the transaction from staying
                // open while the user reads.
                hemora::db::afterUnit([last] { platform::MsgBox(last, platform::vbOKOnly); });
                throw;
            }
        });
    };
    QString kis, lic;
    run(1, [&] {
        const QString sql = QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
        const Params params{nn(Pnr), nn(AUFNAHME)};
        last = statementWithValues(sql, params);
        const Recordset rs = db1.query(sql, params);
        if (!rs.isEOF()) kis = trim(field(rs, "kisnr"));
        station = QString("");
    });
    run(2, [&] {
        // The number from patstamm is just the fallback for an admission without a kisnr.
        if (!kis.isEmpty()) return;
        const QString sql = QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1");
        const Params params{nn(Pnr)};
        last = statementWithValues(sql, params);
        const Recordset rs = db1.query(sql, params);
        if (!rs.isEOF()) lic = trim(field(rs, "dvnr1"));
    });
    if (p.left()) return;
    // With neither number there is nothing to search InPat by. The user is told once the unit has
    // ended, and the booking continues with an empty station.
    if (kis.isEmpty() && lic.isEmpty()) {
        p(3, [&] {
            hemora::db::afterUnit([] {
                platform::MsgBox(QStringLiteral("Keine Zuordnung zu diesem Patienten in der Eingangsschnittstelle (INPAT) gefunden!"),
                                 platform::vbOKOnly);
            });
        });
        return;
    }
    run(4, [&] {
        // The column must match the number in use: MAC for kisnr, LIC for dvnr1. The comparison is
        // strict and the newest entry comes first.
        const QString sql = QStringLiteral("SELECT station FROM InPat WHERE ") +
                            (kis.isEmpty() ? QStringLiteral("LIC") : QStringLiteral("MAC")) +
                            QStringLiteral(" = ? AND wannein < ? ORDER BY wannein DESC");
        const Params params{kis.isEmpty() ? lic : kis, nn(verab_dataum)};
        last = statementWithValues(sql, params);
        const Recordset rs = db1.query(sql, params);
        for (const auto& r : rs.rows()) {
            const QString s = r.at(0).isNull() ? QString() : trim(r.at(0).toString());
            // Entries without a station are passed over, so the newest one that names a station
            // wins. Its value becomes konto, and station is then derived from it.
            if (s.isEmpty()) continue;
            konto = s;
            Module7::GET_STATION_FROM_KONTO(konto, station, db1);
            return;
        }
    });
}

}  // namespace Mod_Write_and_Check_Leistung
