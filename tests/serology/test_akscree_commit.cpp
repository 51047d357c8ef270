// The antibody-screening commit ("&Weiter"): the rows a result leaves, the services and raw readings
// of the detail columns, the findings gate and the print-once path, the archive check with its
// answers, the withdrawal of requests, and one request's journey from admission to findings.
#include "controls/frmAnmerkung.h"
#include "data/FindingRelease.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "serology/AkScreeFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTimer>

namespace hemora::test {
namespace {

// The archive reader as the exchange format describes it: started with the case number, the
// request key, mode and extra; after `answerAfterPauses` pauses it writes its answer into the
// request row of its key under the 20-character case number, from a connection of its own.
struct ReaderSimulator {
    // Opened in AkScreeArchive::SetUp and closed in its TearDown. Being separate from the screen's
    // connections, it can change the request row while the commit is still waiting.
    db::Database conn;
    QString answer;  // "" never answers
    QString comment;
    // Counted from the last reset of `pauses`. With 3, the first two pauses pass without an
    // answer, the third writes it and later ones do nothing.
    int answerAfterPauses = 1;
    int pauses = 0;
    // The arguments of the recorded start: the case number at 0 and the request key at 1 are the
    // two used here.
    QStringList commandLine;

    // Runs inside the commit's own waiting pauses, through the pause observer. The reader program
    // is not run: its recorded start supplies the arguments, and this method plays its part in the
    // database.
    void onPause(int)
    {
        ++pauses;
        // The last matching start wins. Calls of an earlier case would stay in this record, so a
        // test with several cases clears it between them.
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) commandLine = c.arguments;
        // The comparison is an equality, so the answer is written at one pause only. If the
        // program has not been started with four arguments by then, no answer comes at all.
        if (answer.isEmpty() || commandLine.size() != 4 || pauses != answerAfterPauses) return;
        // The command line carries the compact case number while the row wants the wide form,
        // hence widenAZ. The WHERE on BefundId keeps the answer to the one request that was asked.
        conn.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                     {answer, comment, modLindgau4dll::widenAZ(commandLine.at(0)), commandLine.at(1)});
    }
};

// Base of both suites: it records booked services and offers ways to bring a request onto the
// panel. The tests then press "&Weiter" and compare the database, the prints and the prompts with
// what they expect.
struct AkScreeCommit : AkScreeTest {
    void SetUp() override
    {
        AkScreeTest::SetUp();
        if (IsSkipped()) return;
        // Installed after the base set-up, so this recorder is the one in effect. A booking reads
        // like "S1/0002 AKS/L 1": patient, admission, service and count.
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n, db::Database&) {
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
        };
    }
    // Opens (or reloads) the screen and puts this patient's request on the panel.
    frmAkScree* start(const QString& pnr)
    {
        // An open screen is reused and only its list reloaded, so the request row must be in the
        // database before this call. Null means that no screen opened or the patient is not
        // listed; the tests assert on it.
        frmAkScree* s = qobject_cast<frmAkScree*>(screens::instance(QStringLiteral("frmAkScree")));
        if (!s) s = open();
        else s->refreshList();
        if (!s || rowOf(s, pnr) < 0) return nullptr;
        openRequests(s, {pnr});
        return s;
    }
    // The patient's open request on the panel, "positiv" entered, an analyser run of it waiting.
    frmAkScree* positiveFromAnalyser(const QString& pnr)
    {
        // Files the request and an ASTMSamples row with status RESULT, opens the request and
        // enters the result. It stops short of the commit, so a test can still change something in
        // between.
        request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant());
        row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WANNEIN", "AKTIV"},
            {pnr, QStringLiteral("0002"), QStringLiteral("AKST"), QStringLiteral("RESULT"), QStringLiteral("K9"),
             QStringLiteral("2024.03.1509:00:00"), -1});
        frmAkScree* s = start(pnr);
        if (!s) return nullptr;
        // Names the run by the same patient, admission, KISNR, time and test as the row above. The
        // commit has to find that row again to set it to RESOK.
        s->setAstmSample({pnr, QStringLiteral("0002"), QStringLiteral("K9"), QStringLiteral("2024.03.1509:00:00"), QStringLiteral("AKST")});
        s->setScreeningResult(QStringLiteral("positiv"));
        return s;
    }
    QString counters()
    {
        return value(QStringLiteral("SELECT anzahl FROM akscraz WHERE JJMM = '2403' AND STATION = 'ST1' AND aktiv = -1")) + QLatin1Char('/') +
               value(QStringLiteral("SELECT positiv FROM akscraz WHERE JJMM = '2403' AND STATION = 'ST1' AND aktiv = -1")) + QLatin1Char('/') +
               value(QStringLiteral("SELECT negativ FROM akscraz WHERE JJMM = '2403' AND STATION = 'ST1' AND aktiv = -1"));
    }
};

// All cases share one database and run in the order of the table, so the counters add up. A case
// put in the middle shifts the expected counters of all cases below it.
TEST_P(AkScreeCommit, RowsOfAResult)
{
    setSetting(QStringLiteral("AK_SCREE_BEFUND_DRUCK"), 1);
    // PAT00005 and PAT00006 show the reach of `ekpos`. Both store "negativ" with the remark
    // "Eigenkontrolle positiv". With "1" the commit treats the result as positive: the counter
    // goes from 4/3/1 to 5/4/1, three follow-up rows appear and the finding says POSITIV. With "0"
    // it goes to 6/4/2 and nothing is requested.
    struct Case {
        const char* pnr;
        const char* result;
        const char* remark;
        const char* ekpos;
        // The first two decide which Coombs requests a positive result brings: mct 1 gives both
        // kinds (PAT00002), mct 0 with dct 1 the dCoombs row alone (PAT00003), and both 0 neither
        // (PAT00004).
        int mct, dct, msgbox, astm;
        const char* erg;           // ak_scree.erg afterwards
        // Expected row counts in ak_befun, MCoombs and dCoombs. PAT00005 gets a dCoombs row
        // although its dct is 0, since mct 1 covers both.
        int befun, mcoombs, dcoombs;
        const char* counters;      // anzahl/positiv/negativ of the month and ward, cumulated
        const char* finding;       // the stand-alone finding (no blood group shown)
        const char* message;
    } cases[] = {
        {"PAT00001", "negativ", "", "0", 1, 1, 0, 0, "negativ", 0, 0, 0, "1/0/1", "akscree PAT00001/0002 Antkörper-Suchtest NEGATIV", ""},
        {"PAT00002", "positiv", "", "0", 1, 1, 0, 3, "positiv", 1, 1, 1, "2/1/1", "akscree PAT00002/0002 Antkörper-Suchtest POSITIV", ""},
        {"PAT00003", "positiv", "", "0", 0, 1, 0, 0, "positiv", 1, 0, 1, "3/2/1", "akscree PAT00003/0002 Antkörper-Suchtest POSITIV", ""},
        {"PAT00004", "positiv", "", "0", 0, 0, 0, 0, "positiv", 1, 0, 0, "4/3/1", "akscree PAT00004/0002 Antkörper-Suchtest POSITIV", ""},
        {"PAT00005", "negativ", "Eigenkontrolle positiv", "1", 1, 0, 0, 0, "negativ", 1, 1, 1, "5/4/1",
         "akscree PAT00005/0002 Antkörper-Suchtest POSITIV", ""},
        {"PAT00006", "negativ", "Eigenkontrolle positiv", "0", 1, 0, 0, 0, "negativ", 0, 0, 0, "6/4/2",
         "akscree PAT00006/0002 Antkörper-Suchtest NEGATIV", ""},
        {"PAT00007", "       ", "", "0", 1, 1, 0, 3, "<NULL>", 0, 0, 0, "6/4/2", "", ""},
        {"PAT00008", "positiv", "", "0", 0, 0, 1, 0, "positiv", 1, 0, 0, "7/5/2", "akscree PAT00008/0002 Antkörper-Suchtest POSITIV",
         "AKS ist unterschiedlich Stamm: negativ Test: positiv\r\n"},
        {"PAT00009", "positiv", "", "0", 0, 0, 1, 0, "positiv", 1, 0, 0, "8/6/2", "akscree PAT00009/0002 Antkörper-Suchtest POSITIV", ""},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        // The empty QVariant leaves out the blood group. That is why the stand-alone "akscree"
        // finding is expected throughout and not the blood-group one.
        request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant());
        // An earlier screening of P8 on another admission.
        if (pnr == QLatin1String("PAT00008"))
            row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "Wannein", "aktiv"},
                {QStringLiteral("PAT8old"), pnr, QStringLiteral("0001"), QStringLiteral("negativ"), QStringLiteral("2023.01.0110:00:00"), -1});
        row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WANNEIN", "AKTIV"},
            {pnr, QStringLiteral("0002"), QStringLiteral("AKST"), QStringLiteral("RESULT"), QStringLiteral("K9"),
             QStringLiteral("2024.03.1509:00:00"), -1});
        setSetting(QStringLiteral("EKPOS_TO_AKBEST"), QString::fromLatin1(c.ekpos));
        setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), c.mct);
        setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT"), c.dct);
        // PAT00008 and PAT00009 both run with 1, but only PAT00008 has an earlier screening that
        // differs. So the notice is expected for the first and no prompt for the second.
        setSetting(QStringLiteral("MSGBOX_CHANGEBGR"), c.msgbox);
        // Runs with 0 and with 3 in turn, while the marking expected below depends on the stored
        // result alone.
        setSetting(QStringLiteral("ASTM"), c.astm);
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s) << c.pnr;
        s->setAstmSample({pnr, QStringLiteral("0002"), QStringLiteral("K9"), QStringLiteral("2024.03.1509:00:00"), QStringLiteral("AKST")});
        s->setScreeningResult(QString::fromLatin1(c.result));
        s->Text2->setText(QString::fromLatin1(c.remark));
        // Cleared after the request is on the panel, so that only what the commit itself shows and
        // prints is compared.
        platform::script::clearShown();
        printed.clear();
        s->CWeiter_Click();
        const QVariantList key{pnr};
        // PAT00007 enters seven blanks. They count as no result: erg stays NULL, the counter stays
        // at 6/4/2 and nothing is filed or printed.
        EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ? AND aufnahme = '0002'"), key), c.erg) << c.pnr;
        EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("Pnr = ? AND verdacht = -1 AND aktiv = -1"), key), c.befun) << c.pnr;
        EXPECT_EQ(count(QStringLiteral("MCoombs"), QStringLiteral("pnr = ?"), key), c.mcoombs) << c.pnr;
        EXPECT_EQ(count(QStringLiteral("dCoombs"), QStringLiteral("pnr = ?"), key), c.dcoombs) << c.pnr;
        EXPECT_EQ(counters(), c.counters) << c.pnr;
        EXPECT_EQ(printed.join(QLatin1Char(';')), c.finding) << c.pnr;
        EXPECT_EQ(platform::script::shownPrompts().join(QLatin1Char(';')), QString::fromUtf8(c.message)) << c.pnr;
        // Every link marks the taken-over run, and only with its stored result.
        const bool marked = !QString::fromLatin1(c.result).trimmed().isEmpty();
        // PAT00007's blanks trim to nothing, so its run must still read RESULT and can be taken
        // over later.
        EXPECT_EQ(value(QStringLiteral("SELECT ASTMSTATUS FROM ASTMSamples WHERE PNR = ?"), key), marked ? "RESOK" : "RESULT") << c.pnr;
        EXPECT_EQ(face(s), "list");
        // The same screen serves the next case, so the button has to be usable again after each
        // commit.
        EXPECT_TRUE(s->CWeiter->isEnabled());
    }
}

TEST_P(AkScreeCommit, ServicesAndRawReadingsOfTheDetailColumns)
{
    setSetting(QStringLiteral("DETAIL_BEI_AK_SCRE"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    // In S1 the LISS column holds two readings, yet one AKS/L is booked, while rohdata gets a row
    // for each filled cell. In S2 "liss" books AKS/L in spite of its lower case, and FICIN and XYZ
    // book nothing but still leave their readings.
    struct Case {
        const char* pnr;
        const char* names[3];
        // Each inner list is one column from top to bottom. S1's {"+", "-", ""} is LISS with rows
        // 1 and 2 filled, expected in rohdata as "LISS 1 +" and "LISS 2 -"; the empty third cell
        // writes no row.
        const char* cells[3][3];  // [column][row]
        const char* booked;
        const char* raw;
    } cases[] = {
        {"S1", {"LISS", "ENZ/KÄ", "P"}, {{"+", "-", ""}, {"++", "", ""}, {"-", "", ""}},
         "S1/0002 AKS/L 1;S1/0002 AKS/E 1;S1/0002 AKS/P 1", "ENZ/KÄ 1 ++;LISS 1 +;LISS 2 -;P 1 -"},
        {"S2", {"liss", "FICIN", "XYZ"}, {{"+", "", ""}, {"", "++", "+"}, {"-", "", ""}},
         "S2/0002 AKS/L 1", "FICIN 2 ++;FICIN 3 +;XYZ 1 -;liss 1 +"},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        // The second case runs on the screen the first one opened, so the new column names have to
        // take effect without reopening it.
        for (int m = 0; m < 3; ++m) setSetting(QStringLiteral("AK_SCR_NAME%1").arg(m + 1), QString::fromUtf8(c.names[m]));
        request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"));
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s);
        // cellIndex takes the row first, whereas the table above is indexed by column first.
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 3; ++r) s->setReactionCell(vlxKT_Detail::cellIndex(r, col), QString::fromUtf8(c.cells[col][r]));
        s->setScreeningResult(QStringLiteral("negativ"));
        // Emptied after the cells and the result are entered, so the list holds the bookings of
        // the commit alone.
        booked.clear();
        s->CWeiter_Click();
        EXPECT_EQ(booked.join(QLatin1Char(';')), QString::fromUtf8(c.booked));
        QStringList raw;
        // Sorted by column name and then row number, because the expected text is one joined
        // string that must not depend on the order of insertion.
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT Gruppe, Art, Ergebnis, bereich, bestimmung FROM rohdata WHERE pnr = ? ORDER BY Gruppe, Art"), {pnr});
        for (const auto& r : rs.rows()) {
            EXPECT_EQ(r.at(3).toString(), "AKSCREE");
            EXPECT_EQ(r.at(4).toString(), "IDCOOMBS");
            raw << r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString();
        }
        EXPECT_EQ(raw.join(QLatin1Char(';')), QString::fromUtf8(c.raw));
    }
    // With the detail frame hidden nothing is booked or written.
    setSetting(QStringLiteral("DETAIL_BEI_AK_SCRE"), 0);
    // start() reuses an open screen. Closing it makes the next call open a new one, with the
    // detail setting already off.
    closeScreen(qobject_cast<frmAkScree*>(screens::instance(QStringLiteral("frmAkScree"))));
    request(QStringLiteral("S3"), QStringLiteral("0002"), QStringLiteral("Adam"));
    frmAkScree* s = start(QStringLiteral("S3"));
    ASSERT_TRUE(s);
    // A reading is set although the frame is hidden. Without it the empty results below would show
    // only that nothing had been entered.
    s->setReactionCell(0, QStringLiteral("+"));
    s->setScreeningResult(QStringLiteral("positiv"));
    booked.clear();
    s->CWeiter_Click();
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = 'S3'")), 0);
}

// The first six cases run with print-once off and vary the admission, code2 and the blood group.
// The last three run with it on and vary the print mark.
TEST_P(AkScreeCommit, FindingsGateAndPrintOnce)
{
    setSetting(QStringLiteral("AK_SCREE_BEFUND_DRUCK"), 1);
    // On admission 0001 a shown blood group holds the finding back while code2 is 0, -9999 or null
    // (G1 to G3), and 5 lets it out (G4). G5 prints with code2 0 because its admission is 0002,
    // and G6 because it shows no blood group and so gets the plain screening finding.
    struct Case {
        const char* pnr;
        const char* auf;
        QVariant code2;
        bool bloodGroup;
        int printOnce;
        // patbgr_a.druck before the commit, where -1 means already printed. `druckAfter` is the
        // same column afterwards, "<NULL>" when it was left alone.
        QVariant druck;
        const char* printed;
        const char* druckAfter;
    } cases[] = {
        {"G1", "0001", 0, true, 0, QVariant(), "", "<NULL>"},
        {"G2", "0001", -9999, true, 0, QVariant(), "", "<NULL>"},
        {"G3", "0001", QVariant(), true, 0, QVariant(), "", "<NULL>"},
        {"G4", "0001", 5, true, 0, QVariant(), "bgrbef G4/0001 1", "<NULL>"},
        {"G5", "0002", 0, true, 0, QVariant(), "bgrbef G5/0002 1", "<NULL>"},
        {"G6", "0001", 0, false, 0, QVariant(), "akscree G6/0001 Antkörper-Suchtest NEGATIV", "<NULL>"},
        // The print-once path: printed while druck is null or 0, then marked; befund_out prints nothing.
        {"D1", "0002", 5, true, 1, QVariant(), "bgrbef D1/0002 1", "-1"},
        {"D2", "0002", 5, true, 1, 0, "bgrbef D2/0002 1", "-1"},
        {"D3", "0002", 5, true, 1, -1, "", "-1"},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr), auf = QString::fromLatin1(c.auf);
        setSetting(QStringLiteral("BGR_AUSDRUCK_WENN_AK_SUCHTEST"), c.printOnce);
        // Decides which finding is due: "bgrbef" with a blood group, "akscree" without one.
        request(pnr, auf, QStringLiteral("Adam"), c.bloodGroup ? QVariant(QStringLiteral("0 +ccddee -")) : QVariant());
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "druck", "aktiv"}, {pnr + auf, pnr, auf, 3, c.code2, c.druck, -1});
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s);
        s->setScreeningResult(QStringLiteral("negativ"));
        printed.clear();
        s->CWeiter_Click();
        // All prints are joined, so a finding that left by both print paths would show up as two
        // entries and fail.
        EXPECT_EQ(printed.join(QLatin1Char(';')), QString::fromUtf8(c.printed)) << c.pnr;
        EXPECT_EQ(value(QStringLiteral("SELECT druck FROM patbgr_a WHERE pnr = ?"), {pnr}), c.druckAfter) << c.pnr;
    }
}

// Another workstation resulted the request after this one opened it: the commit stores nothing over
// that result, marks no analyser sample, files no identification request, counts and prints nothing.
TEST_P(AkScreeCommit, ARequestResultedElsewhereMeanwhileTakesNothing)
{
    setSetting(QStringLiteral("AK_SCREE_BEFUND_DRUCK"), 1);
    setSetting(QStringLiteral("ASTM"), 3);
    const QString pnr = QStringLiteral("PAT00001");
    // The request has to be on the panel before the other workstation writes. The other way round,
    // the list would no longer offer it and the commit would have nothing to collide with.
    frmAkScree* s = positiveFromAnalyser(pnr);
    ASSERT_TRUE(s);
    db::Database other = openAnother();
    // Sets result, user and time, as a finished commit elsewhere would. User 99 differs from the
    // fixture's 12, so the check of Werein below shows whose result stood.
    other.execute(QStringLiteral("UPDATE AK_SCREE SET erg = 'negativ', Werein = 99, Wannein = '2024.03.1508:00:00' WHERE pnr = ?"), {pnr});
    platform::script::clearShown();
    printed.clear();
    s->CWeiter_Click();
    const QVariantList key{pnr};
    // Exactly one prompt is expected, and it names the request that was not stored.
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{Module9::screeningNotStoredText(pnr, QStringLiteral("0002"))});
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), key), "negativ");
    EXPECT_EQ(value(QStringLiteral("SELECT Werein FROM AK_SCREE WHERE pnr = ?"), key), "99");
    EXPECT_EQ(value(QStringLiteral("SELECT ASTMSTATUS FROM ASTMSamples WHERE PNR = ?"), key), "RESULT");
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("Pnr = ?"), key), 0);
    // Counts the whole table: no counter row may appear, not even one holding zeros.
    EXPECT_EQ(count(QStringLiteral("akscraz")), 0);
    EXPECT_TRUE(printed.isEmpty()) << printed.join(';').toStdString();
    EXPECT_EQ(face(s), "list");
    EXPECT_TRUE(s->CWeiter->isEnabled());
    other.close();
}

// The month's counter counts stored results: a counter that cannot be written takes the result and
// the analyser run back with it, the request stays open for a new try, and nothing of it is
// filed, requested or printed.
TEST_P(AkScreeCommit, AResultStandsOnlyWithItsCount)
{
    setSetting(QStringLiteral("AK_SCREE_BEFUND_DRUCK"), 1);
    const QString pnr = QStringLiteral("PAT00001");
    frmAkScree* s = positiveFromAnalyser(pnr);
    ASSERT_TRUE(s);
    // Armed after the request is open, so the failure strikes within the commit. It makes step 2
    // of the counter procedure fail.
    Proc::failStepForTest(QStringLiteral("ana_anz"), 2);
    // The scripted user chooses to go on. The result must be taken back even then, not only when
    // the procedure is left.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    printed.clear();
    s->CWeiter_Click();
    // Disarmed at once, or the second try would fail at the same step.
    Proc::failStepForTest(QString(), 0);
    const QVariantList key{pnr};
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), key), "<NULL>");
    EXPECT_EQ(value(QStringLiteral("SELECT ASTMSTATUS FROM ASTMSamples WHERE PNR = ?"), key), "RESULT");
    EXPECT_EQ(count(QStringLiteral("akscraz")), 0);
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("Pnr = ?"), key), 0);
    EXPECT_TRUE(printed.isEmpty()) << printed.join(';').toStdString();
    // The request is listed again, which the second try below relies on to open it.
    EXPECT_EQ(listed(s), QStringList{pnr + QStringLiteral("/0002")});
    // Tried again, both stand.
    s = start(pnr);
    ASSERT_TRUE(s);
    // Reopening brings no result along, so it is entered anew.
    s->setScreeningResult(QStringLiteral("positiv"));
    s->CWeiter_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), key), "positiv");
    // One result in total: the failed try has left no trace in the counter.
    EXPECT_EQ(counters(), "1/1/0");
}

// The screen's connections keep the commit's and the list's statements prepared while it is open:
// once the month's counter stands, the next patient's commit prepares none anew.
TEST_P(AkScreeCommit, ACommitPreparesNoStatementAnew)
{
    const QStringList patients = {QStringLiteral("PAT00001"), QStringLiteral("PAT00002"), QStringLiteral("PAT00003")};
    // All three requests are filed beforehand. start() then finds the next patient simply by
    // reloading the list.
    for (const QString& pnr : patients) request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant());
    // Numbers of kept statements after the previous patient's commit, for the screen's commit
    // connection and its list connection.
    int commit = 0, list = 0;
    for (const QString& pnr : patients) {
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s) << pnr.toStdString();
        s->setScreeningResult(QStringLiteral("negativ"));
        s->CWeiter_Click();
        EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "negativ");
        // Only the third commit is measured. The first creates the month's counter row and the
        // second is the first to find one, so both may still prepare statements of their own.
        if (pnr == patients.last()) {
            EXPECT_EQ(db::KeepStatements::kept(s->dbAks), commit);
            EXPECT_EQ(db::KeepStatements::kept(s->dbList), list);
        }
        commit = db::KeepStatements::kept(s->dbAks);
        list = db::KeepStatements::kept(s->dbList);
        // Guards the comparison above: without kept statements it would hold as 0 equal to 0.
        EXPECT_GT(commit, 0);
        EXPECT_GT(list, 0);
    }
    EXPECT_EQ(counters(), "3/0/3");
}

// With the built-in settings a request opens without a result: "&Weiter" untouched stores nothing,
// files nothing and leaves the request open.
TEST_P(AkScreeCommit, ARequestLeftUntouchedStaysOpen)
{
    const QString pnr = QStringLiteral("PAT00001");
    request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant());
    frmAkScree* s = start(pnr);
    ASSERT_TRUE(s);
    // Shows that the field really opens empty, so what follows tests an untouched request and not
    // a preset result.
    EXPECT_EQ(s->Text_AK_Screening->text(), QString());
    s->CWeiter_Click();
    // The row must stay active as well as empty, or it would drop out of the work list.
    EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("pnr = ? AND erg IS NULL AND aktiv = -1"), {pnr}), 1);
    EXPECT_EQ(count(QStringLiteral("akscraz")), 0);
    EXPECT_EQ(listed(s), QStringList{pnr + QStringLiteral("/0002")});
}

// Adds the archive check to the commit. ReaderSimulator stands in for the reader program, and the
// pauses the commit makes while waiting are the simulator's turn to answer.
struct AkScreeArchive : AkScreeCommit {
    void SetUp() override
    {
        AkScreeCommit::SetUp();
        if (IsSkipped()) return;
        sim.conn = openAnother();
        // The observer captures this fixture, so TearDown removes it before the fixture goes.
        platform::setPauseObserverForTest([this](int ms) { sim.onPause(ms); });
        setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
        setSetting(QStringLiteral("PRINTBEF_AKS"), 1);
        setSetting(QStringLiteral("AK_SCREE_BEFUND_DRUCK"), 1);
        // Four tries, one millisecond apart, keep the cases without an answer short and still
        // leave room for K1, whose answer comes at the third pause.
        setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 4);
        setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        setSetting(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
        gUserArztCode = QStringLiteral("A12");
    }
    void TearDown() override
    {
        // Removed first, so that no later pause can reach the simulator once its connection is
        // closed.
        platform::setPauseObserverForTest(nullptr);
        // Not set when set-up was skipped, since the connection is opened after that check.
        if (sim.conn.isSet()) sim.conn.close();
        AkScreeCommit::TearDown();
    }
    // Saves the remark dialog with this text once it shows; remembers its information text.
    void answerRemark(const QString& text)
    {
        // Call this right before the click. The timer fires once, in the event loop of the modal
        // dialog that the commit opens. If events are processed earlier it finds no dialog and is
        // used up, and the dialog then waits without an answer.
        QTimer::singleShot(0, [this, text] {
            if (auto* d = qobject_cast<frmAnmerkung*>(QApplication::activeModalWidget())) {
                // Read before saving, while the dialog is still there.
                if (auto* info = d->findChild<QLabel*>(QStringLiteral("lInfo"))) remarkInfo = info->text();
                d->text1()->setPlainText(text);
                d->pbSave_Click();
            }
        });
    }
    ReaderSimulator sim;
    // Stays empty when no remark dialog came up; the cases clear it before each commit.
    QString remarkInfo;
};

// Each case is one reply of the archive together with the user's choices. It follows them to the
// validation marks of the screening row and the blood-group row, the print and the global flag.
TEST_P(AkScreeArchive, AnswersOfTheArchive)
{
    // Begins with the comment the simulator writes, "Daten weichen ab". A change to sim.comment
    // below has to be made here too.
    const QString neinTail = QStringLiteral("Daten weichen ab  Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    const QString noAnswer =
        QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    // K2 and K3 get the same NEIN. Answered No, the finding still prints and the screening is
    // validated, but code3 becomes -10 and the flag 0. Answered Yes, a remark is asked for, code3
    // stays 0 and the flag is -1. K8, with no reply and the answer No, is the case that prints
    // nothing and leaves codevi at -10.
    struct Case {
        const char* pnr;
        const char* answer;
        int afterPauses;
        const char* kisnr;      // of the patient's latest admission
        int testMode;
        // Answers queued for the prompts. K6 and K9 each show one prompt more than they have
        // answers here.
        QList<int> answers;     // message boxes in order
        // Whether the remark dialog is expected. Its text is then filed as one row in Dat_An, and
        // without it there must be none.
        bool remark;
        QStringList prompts;
        const char* printed;
        const char* codevi;     // ak_scree after the commit (-10: to be validated)
        const char* code3;      // patbgr_a
        int flag;               // gBefundValidateOnPrint
    } cases[] = {
        {"K1", "JA", 3, "KH000001    00000001", 0, {}, false, {}, "akscree", "12", "0", -1},
        {"K2", "NEIN", 1, "KH000001    00000001", 0, {platform::vbNo}, false, {neinTail}, "akscree", "12", "-10", 0},
        {"K3", "NEIN", 1, "KH000001    00000001", 0, {platform::vbYes}, true, {neinTail}, "akscree", "12", "0", -1},
        {"K4", "JAMOREKIS", 1, "KH000001    00000001", 0, {}, true, {}, "akscree", "12", "0", -1},
        {"K5", "NODATA", 1, "KH000001    00000001", 0, {}, false, {}, "akscree", "12", "0", -1},
        {"K6", "NODATA", 1, "KH000001    00000001", 1, {}, false, {QStringLiteral("Keine Korvadocdaten vorhanden !")}, "akscree", "12",
         "0", -1},
        {"K7", "", 1, "KH000001    00000001", 0, {platform::vbYes}, false, {noAnswer}, "akscree", "12", "0", -1},
        {"K8", "", 1, "KH000001    00000001", 0, {platform::vbNo}, false, {noAnswer}, "", "-10", "0", -1},
        {"K9", "", 1, "", 0, {platform::vbYes}, false,
         {QStringLiteral("Ohne AZ ist keine Korvadoc Abfrage möglich!"), noAnswer}, "akscree", "12", "0", -1},
        {"KA", "JA", 2, "KH000001AB000001", 0, {}, false, {}, "akscree", "12", "0", -1},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        // The request's admission has no case number of its own (so its mark starts open); the
        // archive asks with the case number of the patient's latest admission.
        request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant(), QString());
        // Admission 0003 follows the request's 0002 and is the one with a case number. K9 leaves
        // it empty and so gets the notice that no query is possible.
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"},
            {pnr + QStringLiteral("0003"), pnr, QStringLiteral("0003"), QString::fromLatin1(c.kisnr), -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
            {pnr + QStringLiteral("0002"), pnr, QStringLiteral("0002"), 3, 4, 0, -1});
        setSetting(QStringLiteral("HEMORA_TESTMODUS"), c.testMode);
        sim.answer = QString::fromLatin1(c.answer);
        sim.comment = QStringLiteral("Daten weichen ab");
        sim.answerAfterPauses = c.afterPauses;
        // The simulator answers when the count equals its target, so a count carried over from the
        // last case would make it miss or answer too early.
        sim.pauses = 0;
        sim.commandLine.clear();
        // Goes together with the emptied command line above: the simulator reads it anew from
        // these calls and would otherwise find the last case's request key.
        platform::clearShellCalls();
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s);
        s->setScreeningResult(QStringLiteral("negativ"));
        platform::script::clearShown();
        // Queued before the click, because the commit runs through its prompts without returning
        // to the test.
        for (int a : c.answers) platform::script::answer(a);
        remarkInfo.clear();
        if (c.remark) answerRemark(QStringLiteral("Begründung der Übertragung"));
        printed.clear();
        // Neither 0 nor -1, the two values expected afterwards, so a commit that left the flag
        // untouched would be noticed.
        gBefundValidateOnPrint = 5;
        s->CWeiter_Click();
        const QVariantList key{pnr};
        EXPECT_EQ(platform::script::shownPrompts(), c.prompts) << c.pnr;
        // Compares the first word of the first print, which is the kind of finding; empty means
        // nothing was printed.
        EXPECT_EQ(printed.isEmpty() ? QString() : printed.first().section(QLatin1Char(' '), 0, 0), c.printed) << c.pnr;
        EXPECT_EQ(value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), key), c.codevi) << c.pnr;
        EXPECT_EQ(value(QStringLiteral("SELECT code3 FROM patbgr_a WHERE pnr = ?"), key), c.code3) << c.pnr;
        EXPECT_EQ(gBefundValidateOnPrint, c.flag) << c.pnr;
        EXPECT_EQ(count(QStringLiteral("Dat_An"), QStringLiteral("Pnr = ?"), key), c.remark ? 1 : 0) << c.pnr;
        if (QLatin1String(c.answer) == QLatin1String("JAMOREKIS")) {
            EXPECT_EQ(remarkInfo, frmAnmerkung::lessInformationInfo());
        }
        // The request row keeps the case number as read; the reader gets the compact form.
        EXPECT_EQ(value(QStringLiteral("SELECT BGROK FROM LINDGAUBefundKommunikation WHERE BefundId LIKE ?"),
                        {QStringLiteral("CHK") + pnr + QStringLiteral("0002%")}),
                  c.answer[0] ? QString::fromLatin1(c.answer) : QStringLiteral("WAIT"))
            << c.pnr;
        // This number has no blanks in the middle, so the reader must get it just as it was
        // stored.
        if (QLatin1String(c.pnr) == QLatin1String("KA")) {
            EXPECT_EQ(sim.commandLine.value(0), "KH000001AB000001");
        }
        if (QLatin1String(c.pnr) == QLatin1String("K9")) {
            EXPECT_EQ(sim.pauses, 2);
        }
        EXPECT_EQ(face(s), "list") << c.pnr;
    }
}

// Another workstation files a screening for the same admission while the archive is asked, after
// this commit filed its own: the physician's code validates this commit's row only; the other one
// waits for its own validation.
TEST_P(AkScreeArchive, TheValidationMarksOnlyTheRowThisCommitFiled)
{
    const QString pnr = QStringLiteral("K1");
    request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant(), QString());
    row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + QStringLiteral("0003"), pnr, QStringLiteral("0003"),
                                                                   QStringLiteral("KH000001    00000001"), -1});
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
        {pnr + QStringLiteral("0002"), pnr, QStringLiteral("0002"), 3, 4, 0, -1});
    endFixtureSetUp();
    sim.answer = QStringLiteral("JA");
    // The first pause lets the other workstation file its row and the second brings the answer, so
    // the foreign row is there before the validation.
    sim.answerAfterPauses = 2;
    db::Database other = openAnother();
    bool filed = false;
    // Takes the place of the observer from SetUp and passes each pause on to the simulator. It
    // refers to locals of this test; TearDown removes it.
    platform::setPauseObserverForTest([&](int ms) {
        // The insert must happen once only, since a second one would repeat the same key.
        if (!filed)
            other.transaction([&] {
                other.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, aufnahme, erg, codevi, aktiv) "
                                             "VALUES ('K10002T', 'K1', '0002', 'positiv', -10, -1)"));
            });
        filed = true;
        sim.onPause(ms);
    });
    frmAkScree* s = start(pnr);
    ASSERT_TRUE(s);
    s->setScreeningResult(QStringLiteral("negativ"));
    s->CWeiter_Click();
    // Without the foreign row the checks below would say nothing about whose row was marked.
    ASSERT_TRUE(filed);
    EXPECT_EQ(value(QStringLiteral("SELECT erg || '|' || codevi FROM AK_SCREE WHERE INTAks = 'K10002S'")), QStringLiteral("negativ|12"));
    EXPECT_EQ(value(QStringLiteral("SELECT erg || '|' || codevi FROM AK_SCREE WHERE INTAks = 'K10002T'")), QStringLiteral("positiv|-10"));
    other.close();
}

// An archive check whose request failed and was left ends the commit: no finding is printed and the
// physician's code does not validate it.
TEST_P(AkScreeArchive, ALeftArchiveCheckPrintsAndValidatesNothing)
{
    const QString pnr = QStringLiteral("K1");
    request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant(), QString());
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
        {pnr + QStringLiteral("0002"), pnr, QStringLiteral("0002"), 3, 4, 0, -1});
    sim.answer = QStringLiteral("JA");
    frmAkScree* s = start(pnr);
    ASSERT_TRUE(s);
    s->setScreeningResult(QStringLiteral("negativ"));
    // Fails step 3 of the archive check, by which time the commit has already stored its result.
    Proc::failStepForTest(QStringLiteral("CheckKorvadoc"), 3);
    ErrDesk::instance().scriptChoices({2});
    printed.clear();
    s->CWeiter_Click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(printed.isEmpty()) << printed.join(';').toStdString();
    // The result stands with the mark -10, still to be validated; only the validation and the
    // print are held back.
    EXPECT_EQ(value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), {pnr}), "-10");
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "negativ");
    EXPECT_EQ(face(s), "list");
}

// A positive screening whose identification request failed, the user going on: the screening is
// stored but neither validated, checked with the archive, printed nor validated by the physician.
TEST_P(AkScreeArchive, AFailedFilingStepValidatesAndPrintsNothing)
{
    const QString pnr = QStringLiteral("K2");
    request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant(), QString());
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
        {pnr + QStringLiteral("0002"), pnr, QStringLiteral("0002"), 3, 4, 0, -1});
    sim.answer = QStringLiteral("JA");
    frmAkScree* s = start(pnr);
    ASSERT_TRUE(s);
    // Must be positive: a negative screening files no identification request, and the failure
    // armed below would not be met.
    s->setScreeningResult(QStringLiteral("positiv"));
    Proc::failStepForTest(QStringLiteral("ak_anforderung"), 2);
    ErrDesk::instance().scriptChoices({1});
    printed.clear();
    platform::script::clearShown();
    s->CWeiter_Click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(printed.isEmpty()) << printed.join(';').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), {pnr}), "positiv");
    EXPECT_EQ(value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), {pnr}), "-10");
    // The held-back notice is the only prompt, so the archive's questions did not come up either.
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{findings::kHeldBackText});
}

// A step of the commit, its identification request or its archive check fails at random, and the
// person goes on or leaves: a finding of such a commit prints only when the failure came after its
// print (the closing steps 20, 21), and the physician's code validates it only when the failure
// came in a hand-over after the validation.
TEST_P(AkScreeArchive, AStepFailingAnywhereValidatesAndPrintsOnlyWhatItVouchedFor)
{
    struct Target {
        const char* procedure;
        std::vector<int> steps;
    };
    // The step numbers are not in running order. Steps 8 and 11 to 13 count below as coming before
    // the validation, which is step 7.
    const Target targets[] = {{"CWeiter_Click", {1, 2, 3, 5, 6, 8, 11, 12, 13, 7, 10, 14, 15, 17, 18, 19, 20, 21}},
                              {"ak_anforderung", {1, 2, 3, 4}},
                              {"CheckKorvadoc", {1, 2, 3, 4, 5}}};
    // The release steps, each after the validation (7) or it.
    const std::vector<int> releases{7, 10, 14, 15, 17, 18, 19};
    // A fixed seed gives the same rounds on every run, so a failing round can be repeated.
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        const Target& t = targets[rng.bounded(3)];
        const int step = t.steps[rng.bounded(int(t.steps.size()))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        const bool positive = rng.bounded(2) == 1;
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4, %5")
                         .arg(round).arg(QString::fromLatin1(t.procedure)).arg(step).arg(choice)
                         .arg(positive ? "positiv" : "negativ").toStdString());
        // A patient per round, R0 to R29, so the queries by patient number see the rows of their
        // own round alone.
        const QString pnr = QStringLiteral("R%1").arg(round);
        request(pnr, QStringLiteral("0002"), QStringLiteral("Adam"), QVariant(), QString());
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
            {pnr + QStringLiteral("0002"), pnr, QStringLiteral("0002"), 3, 4, 0, -1});
        sim.answer = QStringLiteral("JA");
        frmAkScree* s = start(pnr);
        ASSERT_TRUE(s);
        s->setScreeningResult(positive ? QStringLiteral("positiv") : QStringLiteral("negativ"));
        // The count runs on over the rounds, so the difference tells whether this round's step was
        // reached.
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(QString::fromLatin1(t.procedure), step);
        // Ten equal choices, in case the first failure brings further errors in the same commit.
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        printed.clear();
        platform::script::clearShown();
        s->CWeiter_Click();
        Proc::failStepForTest(QString(), 0);
        // Happens, for example, when ak_anforderung is armed and the result is negative. Such a
        // commit is an undisturbed one and has to finish whole.
        if (ErrDesk::instance().errorsShown() == errorsBefore) {
            // The step was not on this commit's road: the finding printed and validated whole.
            EXPECT_FALSE(printed.isEmpty());
            EXPECT_GT(value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), {pnr}).toInt(), 0);
            continue;
        }
        ++failedRounds;
        const bool commitStep = QLatin1String(t.procedure) == QLatin1String("CWeiter_Click");
        const bool afterPrint = commitStep && step >= 20;
        // Examples: step 20 comes after both, so neither check applies. Step 14 comes after the
        // validation but before the print: nothing may print, and codevi is left open. Step 7, or
        // any step of CheckKorvadoc, comes too early for both: no print and no positive codevi.
        const bool afterValidation = commitStep && (afterPrint || (step != 7 && std::count(releases.begin(), releases.end(), step)));
        if (!afterPrint) {
            EXPECT_TRUE(printed.isEmpty()) << printed.join(';').toStdString();
        }
        const QString codevi = value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), {pnr});
        if (!afterValidation && !codevi.isEmpty()) {
            // A "<NULL>" turns into 0 here and passes, as does the waiting mark -10; a physician's
            // code is above 0.
            EXPECT_LE(codevi.toInt(), 0) << "validated: " << codevi.toStdString();
        }
        // Stops at the first failing round, which the trace names, and keeps later rounds from
        // burying it.
        if (HasFailure()) break;
    }
    // Makes sure the test has really tested something: most draws could otherwise have hit steps
    // that were not reached.
    EXPECT_GT(failedRounds, 10);
}

TEST_P(AkScreeArchive, ArchiveDisplayWithoutItsProgram)
{
    request(QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("Adam"));
    frmAkScree* s = start(QStringLiteral("100"));
    ASSERT_TRUE(s);
    // The button has to be on show for the clicks below to mean anything.
    EXPECT_FALSE(s->Command1->isHidden());
    QStringList calls;
    // The start fills the archive's reader: an empty slot is an error of ours, protocolled, never a notice.
    lookupServices().ShowKorvadocDaten = {};
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    s->Command1->click();
    // The user sees no prompt; the error goes to the protocol alone.
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("ShowKorvadocDaten ist nicht verfügbar")));
    lookupServices().ShowKorvadocDaten = [&](const QString& pnr, const QString& id, const QString& az, const QString& mode,
                                             const QString& extra) { calls << QStringList{pnr, id, az, mode, extra}.join(QLatin1Char('|')); };
    s->Command1->click();
    // Patient, key, case number, mode and extra: the three bars in a row show that key and case
    // number are passed empty.
    EXPECT_EQ(calls, QStringList{"100|||S|J"});
}

// Three of four requests are withdrawn at once. Their blood-group rows cover the three print
// cases: W1 not yet printed, W2 printed before and W3 without a row.
TEST_P(AkScreeCommit, WithdrawingSelectedRequests)
{
    setSetting(QStringLiteral("BGR_AUSDRUCK_WENN_AK_SUCHTEST"), 1);
    request(QStringLiteral("W1"), QStringLiteral("0002"), QStringLiteral("Adam"));
    request(QStringLiteral("W2"), QStringLiteral("0003"), QStringLiteral("Berta"));
    request(QStringLiteral("W3"), QStringLiteral("0004"), QStringLiteral("Carl"));
    request(QStringLiteral("W4"), QStringLiteral("0005"), QStringLiteral("Dora"));
    // A finished screening row of W1's admission goes too; W1's other requests stay.
    row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "aktiv"}, {QStringLiteral("W1old"), QStringLiteral("W1"), QStringLiteral("0002"),
                                                                     QStringLiteral("negativ"), -1});
    row("dCoombs", {"INTDC", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("W1dc"), QStringLiteral("W1"), QStringLiteral("0002"), -1});
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "druck", "aktiv"}, {QStringLiteral("W1b"), QStringLiteral("W1"), QStringLiteral("0002"), QVariant(), -1});
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "druck", "aktiv"}, {QStringLiteral("W2b"), QStringLiteral("W2"), QStringLiteral("0003"), -1, -1});
    frmAkScree* s = open();
    ASSERT_TRUE(s);

    s->SSDataGrid1->clearSelection();
    s->Command3_Click();  // nothing selected: the list is only reloaded
    EXPECT_EQ(listed(s).size(), 4);
    // The unselected reload must not have withdrawn anything.
    EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("aktiv = 0")), 0);

    // Selected in another order than the list shows them, so the withdrawal may not rely on the
    // order of the rows.
    for (const char* p : {"W3", "W1", "W2"}) s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(rowOf(s, QString::fromLatin1(p))));
    s->Command3_Click();
    EXPECT_EQ(listed(s), QStringList{"W4/0005"});
    // W1 loses two rows, the open request and the finished one of the same admission. The sort
    // makes the comparison independent of the order of withdrawal.
    EXPECT_EQ(column(QStringLiteral("SELECT INTAks FROM AK_SCREE WHERE aktiv = 0 ORDER BY INTAks")),
              (QStringList{"W10002S", "W1old", "W20003S", "W30004S"}));
    EXPECT_EQ(printed, QStringList{"bgrbef W1/0002 1"});  // W2 was printed, W3 has no blood-group row
    // The mark is set along with the print, so W1's finding would not be printed a second time.
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM patbgr_a WHERE pnr = 'W1'")), "-1");
    // The Coombs request of W1 is the other kind of request that has to stay active.
    EXPECT_EQ(count(QStringLiteral("dCoombs"), QStringLiteral("aktiv = -1")), 1);
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
}

// An open screening request of an admission, committed positive with details, remarks and the
// archive check, and a second admission's request withdrawn.
TEST_P(AkScreeArchive, JourneyOfARequest)
{
    setSetting(QStringLiteral("DETAIL_BEI_AK_SCRE"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), 1);
    setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT"), 1);
    request(QStringLiteral("JUNG0001"), QStringLiteral("0002"), QStringLiteral("Jung"), QStringLiteral("A +CcDee -"));
    request(QStringLiteral("KURZ0002"), QStringLiteral("0004"), QStringLiteral("Kurz"));
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "aktiv"},
        {QStringLiteral("JUNG0001b"), QStringLiteral("JUNG0001"), QStringLiteral("0002"), 3, 4, 0, -1});
    sim.answer = QStringLiteral("JA");
    frmAkScree* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(listed(s), (QStringList{"JUNG0001/0002", "KURZ0002/0004"}));
    userClickRow(*s->SSDataGrid1, rowOf(s, QStringLiteral("JUNG0001")));
    userClickRow(*s->SSDataGrid1, rowOf(s, QStringLiteral("JUNG0001")));
    s->Command2->click();
    ASSERT_EQ(s->Label2->text(), "Jung");
    userClickCell(*s->vlxKT_DetErg, vlxKT_Detail::cellIndex(0, 0));  // "++++" in LISS, cell I
    // Row 2 of the second column, which rohdata must later show as "ENZYM 2 ++++".
    userClickCell(*s->vlxKT_DetErg, vlxKT_Detail::cellIndex(1, 1));
    // The result follows from the two readings; nobody has typed it.
    EXPECT_EQ(s->Text_AK_Screening->text(), "positiv");
    // The two boxes go to different tables: this one to Dat_An.Anm1, the next one to IntAnm.Anm.
    s->Text2->setText(QStringLiteral("Anti-D Verdacht"));
    s->Text1->setText(QStringLiteral("Rückfrage Station"));
    s->CWeiter->click();

    const QVariantList j1{QStringLiteral("JUNG0001")};
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ?"), j1), "positiv");
    EXPECT_EQ(value(QStringLiteral("SELECT Werein FROM AK_SCREE WHERE pnr = ?"), j1), "12");
    // Date and time stand without a space between them, here from the fixed clock.
    EXPECT_EQ(value(QStringLiteral("SELECT Wannein FROM AK_SCREE WHERE pnr = ?"), j1), "2024.03.1514:22:01");
    EXPECT_EQ(value(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE pnr = ?"), j1), "12");
    EXPECT_EQ(value(QStringLiteral("SELECT verdacht FROM ak_befun WHERE Pnr = ?"), j1), "-1");
    EXPECT_EQ(count(QStringLiteral("MCoombs"), QStringLiteral("pnr = 'JUNG0001'")), 1);
    EXPECT_EQ(count(QStringLiteral("dCoombs"), QStringLiteral("pnr = 'JUNG0001'")), 1);
    EXPECT_EQ(counters(), "1/1/0");
    // Two columns hold readings but only LISS has a service to book; the ENZYM reading appears in
    // rohdata alone.
    EXPECT_EQ(booked, (QStringList{"JUNG0001/0002 AKS/L 1"}));
    EXPECT_EQ(column(QStringLiteral("SELECT Gruppe || ' ' || Art || ' ' || Ergebnis FROM rohdata WHERE pnr = 'JUNG0001' AND bereich = 'AKSCREE' "
                                    "AND bestimmung = 'IDCOOMBS' ORDER BY Gruppe")),
              (QStringList{"ENZYM 2 ++++", "LISS 1 ++++"}));
    EXPECT_EQ(value(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE Pnr = 'JUNG0001'")), "Anti-D Verdacht");
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE Pnr = 'JUNG0001'")), "Rückfrage Station");
    // The request shows a blood group, so the blood-group finding is printed in place of the
    // stand-alone one.
    EXPECT_EQ(printed, QStringList{"bgrbef JUNG0001/0002 1"});
    EXPECT_EQ(listed(s), QStringList{"KURZ0002/0004"});

    s->SSDataGrid1->clearSelection();
    // The committed request has left the list, so row 0 is the one remaining, KURZ0002.
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(0));
    s->Command3->click();
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM AK_SCREE WHERE pnr = 'KURZ0002'")), "0");
    EXPECT_TRUE(listed(s).isEmpty());
}

// TEST_P bodies run only for suites that are instantiated. The archive suite needs a line of its
// own, since deriving from AkScreeCommit takes over the fixture but not the tests.
HEMORA_DB_TEST_SUITE(AkScreeCommit);
HEMORA_DB_TEST_SUITE(AkScreeArchive);

}  // namespace
}  // namespace hemora::test
