/*
 * Asks the archive's reader program about a case and turns its answer into a decision for the
 * calling screen. CheckKorvadoc stores a "WAIT" request row, starts the reader, polls that row
 * until the text changes or the user ends the wait, then reacts. The row's id and case number
 * together lead to the answer, so a lookup needs the same pair. StartReadBef may shorten the case
 * number in place, which is why the handshake widens it before reading. ShowKorvadocDaten starts
 * the reader and awaits no answer.
 */
#include "archive/exchange/Korvadoc.h"

#include "archive/exchange/AKStatus.h"
#include "archive/Lindgau.h"
#include "data/RequestIds.h"
#include "platform/PlatformPrintWait.h"
#include "controls/frmAnmerkung.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"

namespace modLindgau4dll {

using namespace hemora;

// column becomes part of the SQL text, as a column name cannot be bound, so it must be a fixed
// literal; the two callers pass "BGROK" and "ANMerkung".
QString lastKommunikationValue(const char* column, const QString& befundId, const QString& az, db::Database& db1);

void StartReadBef(const QString& befundId, QString& az, const QString& mode, const QString& extra)
{
    // Ends with a message, not an error, so a caller cannot tell that nothing was started;
    // CheckKorvadoc tests az itself while polling.
    if (vb::rtrim(az).isEmpty()) {
        platform::MsgBox(QStringLiteral("Ohne AZ ist keine Korvadoc Abfrage möglich!"), platform::vbCritical,
                         QStringLiteral("Korvadoc"));
        return;
    }
    if (vb::rtrim(az).size() == 20) az = compactAZ(az);
    QString folder = vb::rtrim(settings::text(QStringLiteral("WIN7APP_PATH")));
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
    // The configured folder only: no shell, the program path and each argument apart.
    const QString dir = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString program = dir + QStringLiteral("LDGAReadBef.exe");
    if (!platform::StartProgram(program, {vb::rtrim(az), vb::rtrim(befundId), vb::rtrim(mode), extra}, dir))
        throw HemoraError(err::FileNotFound, QStringLiteral("%1 konnte nicht gestartet werden").arg(program));
}

void LastKisnr4Patient(const QString& pnr, QString& az, Database& db1)
{
    bool found = false;
    db1.forEachRow(QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND aktiv = -1 ORDER BY Aufnahme DESC"), {pnr},
                   [&](const QVariantList& v) {
                       // The rows come newest first and the callback goes on being called after a
                       // hit, so found makes the first usable one stick: NULL, blanks, "123", "99"
                       // gives "123".
                       if (found || v.at(0).isNull() || vb::rtrim(v.at(0).toString()).isEmpty()) return;
                       az = v.at(0).toString();
                       found = true;
                   });
}

void ShowKorvadocDaten(const QString& pnr, QString& befundId, QString& az, const QString& mode, const QString& extra)
{
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    if (vb::rtrim(az).isEmpty()) LastKisnr4Patient(pnr, az, own);
    own.close();
    if (mode == QLatin1String("S")) {
        // One reading of the clock serves both parts, so midnight cannot fall between them: 2
        // March 2024, 09:05:07 gives SH20240302090507.
        const QDateTime now = clock::now();
        befundId = QStringLiteral("SH") + now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"));
    }
    StartReadBef(befundId, az, mode, extra);
}

// The last non-null value of a column of the request rows of this key and case number.
QString lastKommunikationValue(const char* column, const QString& befundId, const QString& az, db::Database& db1)
{
    // A connection of its own per read, so the read shares no transaction with the caller's.
    Q_UNUSED(db1);
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    QString result;
    own.forEachRow(QStringLiteral("SELECT %1 FROM LINDGAUBefundKommunikation WHERE RTRIM(BefundId) = ? AND RTRIM(AZ) = ?")
                     .arg(QString::fromLatin1(column)),
                 {vb::rtrim(befundId), vb::rtrim(az)}, [&](const QVariantList& v) {
                     // A NULL leaves the earlier value, a non-null blank replaces it: "JA" then
                     // NULL gives "JA", "JA" then " " gives "".
                     if (!v.at(0).isNull()) result = vb::rtrim(v.at(0).toString());
                 });
    own.close();
    return result;
}

bool isComparisonAnswer(const QString& answer)
{
    const QString a = vb::rtrim(answer);
    return a == QLatin1String("JA") || a == QLatin1String("JAMOREKIS") || a == QLatin1String("NEIN") || a == QLatin1String("NODATA");
}

QString GetBGROK(const QString& befundId, const QString& az, Database& db1)
{
    return lastKommunikationValue("BGROK", befundId, az, db1);
}

// The steps share az and befundId by reference, so a change step 6 makes to az is seen by the
// later lookups. Results leave through finish(), which adds the outcome.
KorvadocAnswer CheckKorvadoc(const KorvadocCheck& check, Database& db1, QWidget* dialogParent)
{
    Proc p("[modLindgau4dll] Public Function CheckKorvadoc(sPNR As String, sAUFNAHME As String, db As Database) As Integer",
           {{"sPNR", check.pnr}, {"sAUFNAHME", check.aufnahme}, {"db", objParam}});
    KorvadocAnswer result;
    const bool testMode = settings::integer("HEMORA_TESTMODUS") == 1;
    const int tries = settings::integer("LGAPORTWERK_TRYS2READ");
    const int waitMs = settings::integer("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS");
    QString az, befundId;
    const auto poll = [&] {
        // A missing row or blank answer counts as "WAIT" too, so the loop has one text to test.
        const QString a = GetBGROK(befundId, widenAZ(az), db1);
        return a.isEmpty() ? QStringLiteral("WAIT") : a;
    };
    const auto remark = [&](const QString& info) {
        frmAnmerkung dlg(dialogParent);
        dlg.setPatient(check.pnr, check.aufnahme);
        if (!info.isEmpty()) dlg.setInfo(info);
        platform::execModal(dlg);
    };

    p(1, [&] {
        if (testMode && check.traceMessages) platform::MsgBox(QStringLiteral("Start CheckBGRkorvadoc"));
    });
    p(2, [&] { Module7::get_last_kisnr(check.pnr, az, db1); });
    p(3, [&] {
        // The request row is inserted under the id given to the callback, before step 6 hands that
        // id to the reader.
        befundId = vb::rtrim(hemora::claimRequestId(
            db1, QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("CHK") + check.pnr + check.aufnahme,
            vb::trim(gWorkstation), [&](const QString& id) {
                db1.execute(QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK) VALUES (?, ?, ?)"),
                            {vb::rtrim(id), vb::rtrim(az), QStringLiteral("WAIT")});
            }));
    });
    p(5, [&] {
        if (testMode && check.traceMessages) platform::MsgBox(QStringLiteral("Start CheckBGRkorvadoc 2"));
    });
    p(6, [&] { StartReadBef(befundId, az, QStringLiteral("D"), QString()); });
    QString answer = QStringLiteral("WAIT");
    bool askedTimeOut = false;
    p(7, [&] {
        // With tries 3 and waitMs 1000 the row is polled after 1, 2 and 3 seconds and the question
        // comes after 4: counter goes 2, 3, 4, and only 4 exceeds 3.
        int counter = 1;
        platform::Pause(waitMs);
        answer = poll();
        while (answer == QLatin1String("WAIT")) {
            // Without a case number StartReadBef started nothing, so the wait is cut short and the
            // question comes in the first round.
            if (vb::rtrim(az).isEmpty()) counter = tries;
            ++counter;
            platform::Pause(waitMs);
            if (counter > tries) {
                askedTimeOut = true;
                const int r = platform::MsgBox(
                    QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?"),
                    platform::vbYesNo, check.caption);
                // Yes goes on with "WAIT" still in answer. No either stops or, with
                // askAgainAfterNo, polls once more; counter stays above tries, so a further "WAIT"
                // brings the question back after one pause.
                if (r != platform::vbNo) break;
                if (!check.askAgainAfterNo) {
                    result.stop = true;
                    break;
                }
            }
            answer = poll();
        }
    });
    // A check that was left answers "stop": its caller ends the commit and marks, prints and sends nothing.
    const auto finish = [&] {
        result.outcome = p.outcome();
        if (p.left()) result.stop = true;
        return result;
    };
    // Leaves before step 8, so az and answer of the result are still at their defaults here.
    if (result.stop || p.left()) return finish();
    p(8, [&] {
        result.az = widenAZ(az);
        // Read once more, as the answer may have arrived while the question was open; a late
        // "NEIN" is then handled in step 9 like a timely one.
        answer = GetBGROK(befundId, result.az, db1);
        result.answer = answer;
        // Any answer but a comparison is the time-out: its question decides whether to go on.
        if (askedTimeOut || isComparisonAnswer(answer)) return;
        // Reached when polling ended on a text outside the four comparison answers, so the loop
        // has not asked yet.
        const int r = platform::MsgBox(
            QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?"),
            platform::vbYesNo, check.caption);
        if (r == platform::vbNo) result.stop = true;
    });
    if (result.stop) return finish();
    p(9, [&] {
        if (answer == QLatin1String("NEIN")) {
            const QString comment = Lindgau::GetAnmerkung4Kommunikation(befundId, widenAZ(az), db1);
            const int r = platform::MsgBox(comment + check.transferTail + QStringLiteral("\r\nDie Diskrepanz ist abzuklären"),
                                           platform::vbYesNo, check.caption);
            if (r == platform::vbNo) {
                gBefundValidateOnPrint = 0;
                result.declined = true;
            } else if (check.remarkWindow) {
                remark(QString());
            }
        } else if (answer == QLatin1String("JAMOREKIS")) {
            if (check.remarkWindow) remark(frmAnmerkung::lessInformationInfo());
        } else if (answer == QLatin1String("NODATA")) {
            if (testMode) platform::MsgBox(QStringLiteral("Keine Korvadocdaten vorhanden !"));
        } else if (answer == QLatin1String("JA") && check.showRemarkOnJa) {
            const QString comment = vb::rtrim(Lindgau::GetAnmerkung4Kommunikation(befundId, widenAZ(az), db1));
            if (!comment.isEmpty()) platform::MsgBox(comment);
        }
    });
    p(10, [&] {
        if (!result.declined) return;
        // Comes before the question, so the validation is reset even if the user then chooses to
        // go on.
        if (check.resetValidationOnDeclined) Lindgau::ResetVidierung4Aufnahme(check.pnr, check.aufnahme, db1);
        if (check.askCancelOnDeclined &&
            platform::MsgBox(QStringLiteral("Befundung komplett abbrechen ?"), platform::vbYesNo, check.caption) == platform::vbYes)
            result.stop = true;
    });
    return finish();
}

void installArchiveServices()
{
    LookupServices& s = lookupServices();
    s.AKStatus4Patient = &AKStatus4Patient;
    s.SetVidierung4Tabelle = [](const hemora::Released& r, const QString& tabelle, const QString& pnr, const QString& aufnahme,
                                const FiledResult& filed, db::Database& db) {
        // The slot passes tabelle as const; the call works on this local copy, and a change to it
        // does not reach the slot's caller.
        QString t = tabelle;
        Lindgau::SetVidierung4Tabelle(r, t, pnr, aufnahme, filed, db);
    };
    s.SetCodeVI4AKScree = &Lindgau::SetCodeVI4AKScree;
    s.ResetVidierung4Aufnahme = &Lindgau::ResetVidierung4Aufnahme;
    // A function pointer carries no default arguments, so the lambda is what lets the null dialog
    // parent apply.
    s.CheckKorvadoc = [](const KorvadocCheck& check, db::Database& db) { return CheckKorvadoc(check, db); };
}

}  // namespace modLindgau4dll

namespace Lindgau {

QString GetAnmerkung4Kommunikation(const QString& befundId, const QString& az, hemora::db::Database& db1)
{
    return modLindgau4dll::lastKommunikationValue("ANMerkung", befundId, az, db1);
}

}  // namespace Lindgau
