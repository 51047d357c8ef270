// The association's archive finding on its main road: a validating print end to end (header,
// request row, rows, archive answer, status, report, log, SAP hand-over), the preview build, and
// the preconditions that end a run before any document.
#include "LindgauReportFixture.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "archive/exchange/Korvadoc.h"
#include "data/LookupServices.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

namespace hemora::test {
namespace {

class LindgauRoad : public LindgauReport {
protected:
    // Patient P1 "A -CcDuee" with two admissions, an antibody finding with two remarks, screenings,
    // a printed and an internal remark, two blood-group readings; the physician Dr. Eva Berger.
    void validatingFixture()
    {
        user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QStringLiteral("Dr."), QStringLiteral("A77"));
        patient(QStringLiteral("P1"), QStringLiteral("A -CcDuee"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"), QStringLiteral("INT"));
        admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("KH000002    0000CD34"), QStringLiteral("CHI"));
        row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("4711"), QStringLiteral("Chirurgie"), -1});
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "befund", "code", "wannein", "aktiv"},
            {QStringLiteral("AK1"), QStringLiteral("P1"), QStringLiteral("0001"), 0, QStringLiteral("Anti-D; Titer 1:16"), 7,
             QStringLiteral("2024.03.0108:30:00"), -1});
        row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
            {QStringLiteral("P1000100000102.03.2024"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("Erste Anmerkung"), -1});
        row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
            {QStringLiteral("P1000100000203.03.2024"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("Zweite"), -1});
        // The older screening is not yet validated, the newer one is.
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codevi", "aktiv"},
            {QStringLiteral("S1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("POSITIV"), QStringLiteral("2024.03.0109:00:00"), 5,
             -10, -1});
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codevi", "aktiv"},
            {QStringLiteral("S2"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("NEGATIV"), QStringLiteral("2024.03.04"), 6, 7, -1});
        row("Dat_An", {"Intpd", "Pnr", "Aufnahme", "Anm1", "aktiv"},
            {QStringLiteral("P1000200000104.03.2024"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("Befund telefonisch"), -1});
        row("IntAnm", {"Intpd", "Pnr", "Aufnahme", "Anm", "aktiv"},
            {QStringLiteral("P100020000012024.03.04"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("Intern: Probe hämolytisch"), -1});
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("A -"), QStringLiteral("CcDuee"), QStringLiteral("-"));
        reading(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("A -"), QStringLiteral("CcDuee"), QStringLiteral("-"), 5, 6, QVariant());
    }
    // The next round of a failing-step test: no document yet, the newer screening validated again,
    // nothing printed or shown, the archive's reader answering "JA".
    void nextRound()
    {
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        db().execute(QStringLiteral("UPDATE AK_SCREE SET codevi = 7 WHERE INTAks = 'S2'"));
        printers->clear();
        platform::script::clearShown();
        reader(QStringLiteral("JA"), 2);
    }
};

TEST_P(LindgauRoad, AValidatingPrintEndToEnd)
{
    validatingFixture();
    set("BEFUND_TO_RFC", 1);
    reader(QStringLiteral("JA"), 2);
    QString aufnahme = QStringLiteral("0002");
    const QString jobnr = run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(platform::script::shown().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('\n')).toStdString();

    const QString id = QStringLiteral("P1000220240305101112PC07");
    EXPECT_EQ(befundId(), id);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2024\\.03\\.0510:11:12([1-9][0-9]{0,4})$")).match(jobnr).hasMatch()) << jobnr.toStdString();
    EXPECT_EQ(aufnahme, "0002");
    EXPECT_EQ(header("LFDNR, KH, PNR, AUFNAHME, VALIDSTATUS, HMRSTATUS, HMRSTATUSWANN, SENDESTATUS, BEGINNWANNEIN, WANNEIN, VALIDWER, "
                     "VALIDNAME, XMLVERSION, HEMORAVERSION, NAME, VORNAME, GEBDAT, GESCHLECHT, PID, AZ, STATION, SENDENR, SVNR, "
                     "VIDMODUL, VIDDRUCK, BEFUNDVORSCHAU"),
              "1|KH1|P1|0002|VID|START|20240305101112|OPEN|20240305101112|2024.03.05 10:11:12|7|Dr. Berger Eva|1.0|3.1.4|Huber|Anna|"
              "07.03.1950|W|PID|KH000002    0000CD34|CHI|P1_0002_1|1234070350|0|0|0");
    const QString pdf = pdfDir.path() + QStringLiteral("\\BGRBEF") + id + QStringLiteral(".pdf");
    EXPECT_EQ(header("BEFUNDDATEI"), pdf);
    EXPECT_EQ(db().query(QStringLiteral("SELECT BefundId, AZ, BGROK, ANMerkung FROM LINDGAUBefundKommunikation")).rows().size(), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BGROK FROM LINDGAUBefundKommunikation WHERE BefundId = ? AND AZ = ?"),
                          {id, QStringLiteral("KH000002    0000CD34")})->toString(),
              "JA");
    // The reader was started with the compact case number.
    EXPECT_EQ(starts(), QStringList{QStringLiteral("4\tKH0000020000CD34\t") + id + QStringLiteral("\tD\t")});

    const QStringList expected{
        // Rhesus remark ("Du" in a negative group), then the test areas from 4, two apart.
        "1|0000|Analysenergebnisse_BGR|Anmerkung||Anmerkung|Als Spender Rhesus POSITIV  -  Als Empfänger Rhesus NEGATIV|J||0|2024.03.02",
        "4|0001|Analysenergebnisse_Weitere|Antikoerper||Wert|Anti-D; Titer 1:16|N|2024.03.0108:30:00|7|2024.03.01",
        "6|0001|Analysenergebnisse_Weitere|Anmerkung||Wert|Erste Anmerkung|J|2024.03.02|7|2024.03.01",
        "8|0001|Analysenergebnisse_Weitere|AK-Suchtest||Wert|POSITIV|N|2024.03.0109:00:00|5|2024.03.01",
        "10|0002|Analysenergebnisse_Weitere|AK-Suchtest||Wert|Antikörper unter der Nachweisgrenze|J|2024.03.04|6|2024.03.02",
        "12|0002|Analysenergebnisse_Weitere|Anmerkung||Wert|Befund telefonisch|J|2024.03.04|0|2024.03.02",
        "14|0002|Analysenergebnisse_Weitere|IntAnmerkung||Wert|Intern: Probe hämolytisch|J|2024.03.04|0|2024.03.02",
        // Blood-group readings, four rows each, one step between the records.
        "16|0001|DETAIL_PATBGRA|BGR|||A|N|2024.03.01|0|2024.03.01",
        "17|0001|DETAIL_PATBGRA|RHFA|||-|N|2024.03.01|0|2024.03.01",
        "18|0001|DETAIL_PATBGRA|RHFO|||CcDuee|N|2024.03.01|0|2024.03.01",
        "19|0001|DETAIL_PATBGRA|KELL|||-|N|2024.03.01|0|2024.03.01",
        "21|0002|DETAIL_PATBGRA|BGR|||A|N|2024.03.02|0|2024.03.02",
        "22|0002|DETAIL_PATBGRA|RHFA|||-|N|2024.03.02|0|2024.03.02",
        "23|0002|DETAIL_PATBGRA|RHFO|||CcDuee|N|2024.03.02|0|2024.03.02",
        "24|0002|DETAIL_PATBGRA|KELL|||-|N|2024.03.02|0|2024.03.02",
        // The admissions of the finding ("0000" of the remark included), each row a step apart; the
        // header rows (no Kell sign stored: no "Kell" row).
        "26|0000|Aufnahme|||AZ||N||0|",
        "28|0000|Aufnahme|||STATION||N||0|",
        "30|0001|Aufnahme|||AZ|KH000001    0000AB12|N|2024.03.01|0|2024.03.01",
        "32|0001|Aufnahme|||STATION||N|2024.03.01|0|2024.03.01",
        "34|0002|Aufnahme|||AZ|KH000002    0000CD34|N|2024.03.02|0|2024.03.02",
        "36|0002|Aufnahme|||STATION|4711|N|2024.03.02|0|2024.03.02",
        "38|0000|Analysenergebnisse_BGR|BGR||Wert|A|J|2024.03.02|0|2024.03.02",
        "39|0000|Analysenergebnisse_BGR|RH-Faktor||Wert|-|J|2024.03.02|0|2024.03.02",
        "40|0000|Analysenergebnisse_BGR|RH-Formel||Wert|CcDuee|J|2024.03.02|0|2024.03.02",
        "41|0000|Analysenergebnisse_BGR|Arzt|LoginName|IDKey|A77|J|2024.03.02|0|2024.03.02",
        "42|0000|Analysenergebnisse_BGR|Arzt|Name|Name|Berger|J|2024.03.02|0|2024.03.02",
        "43|0000|Analysenergebnisse_BGR|Arzt|Vorname|Vorname|Eva|J|2024.03.02|0|2024.03.02",
        "44|0000|Analysenergebnisse_BGR|Arzt|Titel|Titel|Dr.|J|2024.03.02|0|2024.03.02",
        "45|0000|Aufnahme|||AZ|KH000002    0000CD34|N|2024.03.02|0|2024.03.02",
        "46|0000|Aufnahme|||STATION|4711|N|2024.03.02|0|2024.03.02",
        // After the archive's answer: the antibody text and the titre, numbered on from the highest.
        "50|0000|Analysenergebnisse_BGR|AKALL||Wert|Anti-D|J|2024.03.02|0|2024.03.02",
        "52|0001|Analysenergebnisse_Weitere|AK-Titer||Wert| Titer 1:16|J|2024.03.01|7|2024.03.01",
    };
    EXPECT_EQ(details(id).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    // SAP hand-over of the validated, released finding.
    EXPECT_EQ(sap.join(QLatin1Char('\n')).toStdString(), QStringList{id + QStringLiteral("|KH000002    0000CD34|A |") + QStringLiteral(" |CcDuee| |CHI|4711|P1|0002|") + jobnr}.join(QLatin1Char('\n')).toStdString());

    // The printout and the archive's PDF.
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs().first().copies, 1);
    const QString printed = printers->jobs().first().text.join(QLatin1Char('\n'));
    ASSERT_TRUE(QFile::exists(pdfDir.filePath(QStringLiteral("BGRBEF") + id + QStringLiteral(".pdf"))));
    const QString text = pdfText(pdfDir.filePath(QStringLiteral("BGRBEF") + id + QStringLiteral(".pdf")));
    // (The PDF's text comes through pdftotext, which lays out runs of blanks by position.)
    EXPECT_TRUE(printed.contains(QStringLiteral("KH000002    0000CD34"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Als Spender Rhesus POSITIV  -  Als Empfänger Rhesus NEGATIV")));
    for (const QString& t : {printed, text}) {
        for (const char* s : {"Blutgruppen- und Serologiebefund", "Huber, Anna", "07.03.1950", "4711", "Antikörper unter der Nachweisgrenze",
                              "Befund telefonisch", "AKALL", "Titer 1:16", "VID", "2024.03.05 10:11:12", "Dr. Berger Eva", "P1_0002_1"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
        for (const char* s : {"DETAIL_PATBGRA", "LoginName", "A77", "DUPLIKAT", "Erste Anmerkung x"})
            EXPECT_FALSE(t.contains(QString::fromUtf8(s))) << s;
    }

    // The log, byte for byte (Windows-1252, CR LF).
    const QString head = QStringLiteral("REPORT P1 0002 Huber PC07");
    const QStringList log{
        head + QStringLiteral("  Kisnr: KH000002    0000CD34"),
        head + QStringLiteral("  Status: VID"),
        head + QStringLiteral("  ") + jobnr,
        head + QStringLiteral("  ") + jobnr + QStringLiteral(" Druck1000") + QStringLiteral("06"),
        QStringLiteral("REPORT Print 1"),
        head + QStringLiteral("  ") + jobnr + QStringLiteral(" DruckEnde"),
        head + QStringLiteral("  ") + jobnr + QStringLiteral(" Sendekorvadoc"),
        head + QStringLiteral("  ") + jobnr + QStringLiteral(" UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'OPEN', VALIDWER = '7', "
                                                             "VALIDNAME = 'Dr. Berger Eva', VALIDSTATUS = 'VID' WHERE RTRIM(BEFUNDID) = '") +
            id + QLatin1Char('\''),
    };
    EXPECT_EQ(logBytes(), (log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(logBytes("PC07_befunddruck.err"), QByteArray());
    EXPECT_EQ(gBefundValidateOnPrint, -1);
    EXPECT_EQ(gMpaFileName, "KH000002    0000CD34");
    EXPECT_EQ(frmBefInfo::loaded(), nullptr);  // "ENDE" closed the status box
}

int maxReads = 0, headerUpdates = 0;
void watchNumberReads(const db::Database&, const QString& sql)
{
    if (sql.startsWith(QLatin1String("SELECT MAX(LFDNR) FROM LINDGAUBefundDetail"))) ++maxReads;
    if (sql.startsWith(QLatin1String("UPDATE LINDGAUBefundHeader"))) ++headerUpdates;
}

// After the archive's answer the rows go on numbered after every row of the document: once the
// archive was asked, its reader's too (read back); without a case number nobody else wrote one, and
// the run goes on after its own. The header takes its marks as it is written.
TEST_P(LindgauRoad, TheRowsAfterTheAnswerAreNumberedOnFromEveryRowOfTheDocument)
{
    validatingFixture();
    const struct {
        const char* name;
        bool caseNumbers;
        int maxReads;
        const char* antibodyText;  // "number:area/was" of the document's antibody text row
    } cases[] = {{"asked, the reader's row 801", true, 1, "805:AKALL/Wert"}, {"not asked", false, 0, "50:AKALL/Wert"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        if (!c.caseNumbers) db().execute(QStringLiteral("UPDATE Patdat SET kisnr = NULL"));
        QSettings script(folder.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
        script.setValue(QStringLiteral("answer/values"), 1);
        for (const char* k : {"area", "wert", "wannein", "kh"})
            script.setValue(QStringLiteral("answer/value_1_") + QLatin1String(k), k == std::string_view("area") ? QStringLiteral("Archiv") : QStringLiteral("x"));
        script.sync();
        maxReads = headerUpdates = 0;
        db::setStatementWatcher(&watchNumberReads);
        QString aufnahme = QStringLiteral("0002");
        run(QStringLiteral("P1"), aufnahme, 3);
        db::setStatementWatcher(nullptr);
        ASSERT_TRUE(waitDone());
        EXPECT_EQ(maxReads, c.maxReads);
        EXPECT_EQ(headerUpdates, 0);
        EXPECT_EQ(header("VIDMODUL, VIDDRUCK, BEFUNDVORSCHAU"), "0|0|0");
        QStringList antibodyText;
        for (const QString& r : details())
            if (r.section(QLatin1Char('|'), 3, 3) == QLatin1String("AKALL"))
                antibodyText << r.section(QLatin1Char('|'), 0, 0) + QLatin1Char(':') + r.section(QLatin1Char('|'), 3, 3) + QLatin1Char('/') +
                                    r.section(QLatin1Char('|'), 5, 5);
        EXPECT_EQ(antibodyText, QStringList{QString::fromLatin1(c.antibodyText)}) << details().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(LindgauRoad, AFindingWithAFailedStepIsNeitherPrintedNorSent)
{
    // Each of these steps writes what the paper vouches for (antibodies, readings, admissions,
    // the archive's answer, the status); after its failure and "go on" the paper would read final.
    const LookupServices saved = lookupServices();
    const auto restore = qScopeGuard([&] { lookupServices() = saved; });
    modLindgau4dll::installArchiveServices();
    validatingFixture();
    const QString notPrinted =
        QStringLiteral("Fehler bei der Befunderstellung - Befund wird NICHT gedruckt und NICHT gesendet\r\nPNR = P1 AUFNAHME = 0002");
    for (int step : {19, 23, 24, 27, 29}) {
        nextRound();
        Proc::failStepForTest(QStringLiteral("LINDGAU_bgrbef_dru"), step);
        ErrDesk::instance().scriptChoices({1});
        QString aufnahme = QStringLiteral("0002");
        run(QStringLiteral("P1"), aufnahme, 1);
        ASSERT_TRUE(waitDone()) << step;
        EXPECT_TRUE(printers->jobs().isEmpty()) << step;
        EXPECT_EQ(header("SENDESTATUS").toStdString(), "NOSEND") << step;
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{notPrinted}) << step;
        // The admission's results go back to validation.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE INTAks = 'S2'"))->toInt(), -10) << step;
    }
}

// The readings' stretch fails at its second admission (a reading without its time): the first
// admission's reading rows, already built, are not stored either; the stretches before it stand.
TEST_P(LindgauRoad, AStretchThatFailsHalfwayStoresNoneOfItsRows)
{
    const LookupServices saved = lookupServices();
    const auto restore = qScopeGuard([&] { lookupServices() = saved; });
    modLindgau4dll::installArchiveServices();
    validatingFixture();
    db().execute(QStringLiteral("UPDATE Patbgr_a SET Wanncode1 = NULL WHERE Aufnahme = '0002'"));
    nextRound();
    ErrDesk::instance().scriptChoices(QList<int>(16, ErrDesk::ContinueNext));
    QString aufnahme = QStringLiteral("0002");
    run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    const auto rows = [&](const char* area) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH1 = ?"),
                           {befundId(), QString::fromLatin1(area)})
            ->toInt();
    };
    EXPECT_EQ(rows("DETAIL_PATBGRA"), 0);
    EXPECT_GT(rows("Analysenergebnisse_Weitere"), 0);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_NE(header("SENDESTATUS").toStdString(), "OPEN");
}

// A step of the road or of its print fails at random, and the person goes on or leaves: the paper
// prints only when every step before it completed, and no document of such a run is handed to the
// archive ("OPEN").
TEST_P(LindgauRoad, AStepFailingAnywhereLeavesNothingPrintedOrOpenThatItVouchedFor)
{
    const LookupServices saved = lookupServices();
    const auto restore = qScopeGuard([&] { lookupServices() = saved; });
    modLindgau4dll::installArchiveServices();
    validatingFixture();
    // Not 17: without its document opened the archive's stand-in waits for one that never comes.
    const int road[] = {2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 40; ++round) {
        const bool inPrint = rng.bounded(3) == 0;
        const int step = inPrint ? 1 + int(rng.bounded(13)) : road[rng.bounded(int(std::size(road)))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        const char* procedure = inPrint ? "report_out_Lindgau" : "LINDGAU_bgrbef_dru";
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(QString::fromLatin1(procedure)).arg(step).arg(choice).toStdString());
        nextRound();
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(QString::fromLatin1(procedure), step);
        // Gone on from, a failed step fails those that use what it made (its database, step 2, fails every read).
        ErrDesk::instance().scriptChoices(QList<int>(64, choice));
        QString aufnahme = QStringLiteral("0002");
        run(QStringLiteral("P1"), aufnahme, 1);
        Proc::failStepForTest(QString(), 0);
        ASSERT_TRUE(waitDone());
        if (ErrDesk::instance().errorsShown() == errorsBefore) continue;  // the step was not on this run's road
        ++failedRounds;
        // The print's own steps after its paper (12, 13) and the road's after the print (31, 32) fail
        // after the paper went.
        const bool paperAllowed = inPrint ? step >= 12 : step > 30;
        if (!paperAllowed) {
            EXPECT_TRUE(printers->jobs().isEmpty()) << "printed as final";
        }
        // The last step (32, the log line) follows the hand-over of a whole document.
        if (inPrint || step < 32) {
            EXPECT_NE(header("SENDESTATUS").toStdString(), "OPEN") << "handed to the archive";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(failedRounds, 5);
}

TEST_P(LindgauRoad, ThePatientInThePreviewWindow)
{
    validatingFixture();
    frmBefundVorschau::registerWithReports();
    set("LGAPORTWERK_TRYS2READ", 2);
    reader(QStringLiteral("WAIT"), 1);  // the archive stays busy: the wait runs out
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("Huber, Anna"), QStringLiteral("P1"), QStringLiteral("0001"),
                                                   QStringLiteral("KH000001    0000AB12"));
    EXPECT_TRUE(w.timLoadBefund()->isActive());
    EXPECT_EQ(w.timLoadBefund()->interval(), 500);
    w.timLoadBefund_Timer();
    ASSERT_TRUE(waitDone());

    const QString id = QStringLiteral("P1000120240305101112PC07");
    EXPECT_EQ(befundId(), id);
    EXPECT_EQ(w.label("lBID")->text(), id);
    EXPECT_EQ(w.label("lValidWER")->text(), "Dr. Berger Eva");
    EXPECT_EQ(w.label("lValidStatus")->text(), "VID");  // no open validation counts in a preview
    EXPECT_EQ(w.label("lBefundDateiName")->text(), pdfDir.path() + QStringLiteral("\\BGRBEF") + id + QStringLiteral(".pdf"));
    EXPECT_EQ(w.label("lStatus")->text(), "Befundvorschau erstellt");
    EXPECT_TRUE(w.button("pbBefundOK")->isEnabled());
    EXPECT_EQ(header("SENDESTATUS, VALIDSTATUS, VIDMODUL, VIDDRUCK, BEFUNDVORSCHAU"), "WAIT|TV|-1|-1|-1");
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten"});
    EXPECT_EQ(pauses, 3);
    // Only the admissions up to the given one; every result counts as validated.
    // (Internal remarks are taken from every admission, and their admissions are named.)
    for (const QString& r : details(id)) {
        if (r.section(QLatin1Char('|'), 3, 3) == QLatin1String("IntAnmerkung") || r.section(QLatin1Char('|'), 2, 2) == QLatin1String("Aufnahme"))
            continue;
        EXPECT_FALSE(r.section(QLatin1Char('|'), 1, 1) == QLatin1String("0002")) << r.toStdString();
    }
    EXPECT_TRUE(details(id).contains("8|0001|Analysenergebnisse_Weitere|AK-Suchtest||Wert|POSITIV|J|2024.03.0109:00:00|5|2024.03.01"));
    // A time-out in the preview resets no validation.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE INTAks = 'S2'"))->toInt(), 7);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_TRUE(w.CRBefvorschauReport() != nullptr);
    // The report output writes the archive's PDF of a preview too when REPORT_COPY is set.
    EXPECT_TRUE(QFile::exists(pdfDir.filePath(QStringLiteral("BGRBEF") + id + QStringLiteral(".pdf"))));

    w.pbBefundOK_Click();
    EXPECT_EQ(header("SENDESTATUS"), "VORSCHAU");
}

TEST_P(LindgauRoad, APreviewBuiltPastAnErrorCannotBeAccepted)
{
    validatingFixture();
    frmBefundVorschau::registerWithReports();
    set("LGAPORTWERK_TRYS2READ", 2);
    reader(QStringLiteral("WAIT"), 1);
    Proc::failStepForTest(QStringLiteral("LINDGAU_bgrbef_dru"), 19);  // the antibody rows
    ErrDesk::instance().scriptChoices({1});
    frmBefundVorschau& w = frmBefundVorschau::open(QStringLiteral("Huber, Anna"), QStringLiteral("P1"), QStringLiteral("0001"),
                                                   QStringLiteral("KH000001    0000AB12"));
    w.timLoadBefund_Timer();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(header("SENDESTATUS"), "NOSEND");
    EXPECT_FALSE(w.button("pbBefundOK")->isEnabled());
    EXPECT_TRUE(w.button("pbCancel")->isEnabled());
}

TEST_P(LindgauRoad, PreconditionsEndTheRunBeforeAnyDocument)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    patient(QStringLiteral("P2"), QStringLiteral("0 +"));
    admission(QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("KH0000010000AB12"));
    admission(QStringLiteral("P2"), QStringLiteral("0002"), QStringLiteral("KH0000020000AB12"));
    const QString twoPersons = QStringLiteral(
        "Es gibt keinen Blutgruppenbefund wenn nicht bei der Ersterfassung eines Patienten die Blutgruppe von zwei Personen erfaßt wurde!");
    struct Case {
        const char* name;
        short ausgabe;
        QVariant firstCode2;       // the first entry's second reading
        short vorlaeufig;
        short vorlBefunddruck;
        const char* aufnahme;
        const char* kh;            // LINDGAU_KHKUERZEL
        QVariant code1;            // of both readings
        const char* message;       // "" none
        bool document;
        const char* status;        // VALIDSTATUS of the document
    } cases[] = {
        {"print mode 0", 0, 6, 0, 1, "0002", "KH1", 5, "", false, ""},
        {"no second reading", 1, QVariant(), 0, 1, "0002", "KH1", 5, "two", false, ""},
        {"second reading 0", 1, 0, 0, 1, "0002", "KH1", 5, "two", false, ""},
        {"provisional allowed", 1, QVariant(), -1, 1, "0002", "KH1", 5, "", true, "VORL"},
        {"provisional, VORL_BEFUNDDRUCK 0, 0002", 1, QVariant(), -1, 0, "0002", "KH1", 5, "two", false, ""},
        {"provisional, VORL_BEFUNDDRUCK 0, 0001", 1, QVariant(), -1, 0, "0001", "KH1", 5, "", true, "VORL"},
        {"migration rows only at the migration hospital", 1, 6, 0, 1, "0002", "9563", 9999, "mig", false, ""},
        {"migration rows elsewhere", 1, 6, 0, 1, "0002", "KH1", 9999, "", true, "VIDL"},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM Patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        reading(QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), c.code1, c.firstCode2);
        reading(QStringLiteral("P2"), QStringLiteral("0002"), QStringLiteral("0 +"), QVariant(), QVariant(), c.code1, 6);
        set("VORL_BEFUNDDRUCK", c.vorlBefunddruck);
        setText("LINDGAU_KHKUERZEL", QString::fromLatin1(c.kh));
        gBefundValidateOnPrint = 0;
        platform::script::clearShown();
        reader(QStringLiteral("JA"), 1);
        for (const char* f : {"PC07_befu.log"}) QFile::remove(platform::ProgramFile(QString::fromLatin1(f)));
        QString aufnahme = QString::fromLatin1(c.aufnahme);
        const QString jobnr = run(QStringLiteral("P2"), aufnahme, c.ausgabe, 0, QStringLiteral("X"), c.vorlaeufig);
        ASSERT_TRUE(waitDone()) << c.name;
        const QString msg = QString::fromLatin1(c.message);
        const QStringList prompts = platform::script::shownPrompts();
        if (msg.isEmpty()) {
            EXPECT_TRUE(prompts.isEmpty()) << c.name << prompts.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(prompts.size(), 1) << c.name;
            const platform::ShownDialog& d = platform::script::shown().first();
            if (msg == QLatin1String("two")) {
                EXPECT_EQ(d.prompt, twoPersons) << c.name;
                EXPECT_EQ(d.buttons, platform::vbOKOnly) << c.name;
            } else {
                EXPECT_EQ(d.prompt, "Nur Migrationsdaten vorhanden, kein Lindgau-Blutgruppenbefund möglich") << c.name;
                EXPECT_EQ(d.title, "Lindgau - BGRBefund") << c.name;
                EXPECT_EQ(d.buttons, platform::vbCritical) << c.name;
            }
        }
        EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")), c.document ? 1 : 0) << c.name;
        if (c.document) {
            EXPECT_EQ(header("VALIDSTATUS"), QString::fromLatin1(c.status)) << c.name;
        }
        if (c.ausgabe == 0) {
            EXPECT_EQ(jobnr, "X") << c.name;  // returns at once
            EXPECT_TRUE(logBytes().isEmpty()) << c.name;
            EXPECT_EQ(frmBefInfo::loaded(), nullptr) << c.name;
        } else {
            EXPECT_NE(jobnr, "X") << c.name;  // always a new job number
            EXPECT_TRUE(jobnr.startsWith(QLatin1String("2024.03.0510:11:12"))) << c.name;
        }
        if (frmBefInfo* box = frmBefInfo::loaded()) delete box;
    }
}

HEMORA_DB_TEST_SUITE(LindgauRoad);

}  // namespace
}  // namespace hemora::test
