// The archive check before a finding: the request row, the reader's start, the polling with its
// pauses and the reactions to the answers, against a stand-in reader that works as the exchange
// format describes it (it takes its command line and writes its answer into the request row).
#include "core/Guard.h"
#include "support/Released.h"
#include "archive/ArchiveTables.h"
#include "platform/PlatformPrintWait.h"
#include "archive/Lindgau.h"
#include "archive/exchange/Korvadoc.h"
#include "controls/frmAnmerkung.h"
#include "core/Clock.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "data/LookupFixture.h"
#include "data/Module9.h"
#include "support/InUnit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

namespace hemora::test {
namespace {

using modLindgau4dll::CheckKorvadoc;

// The archive reader as the format describes it: started with case number (compact form), request
// key, mode and extra; after `answerAfterPauses` pauses of the caller it writes its answer into the
// request row of its key, under the 20-character case number, from a connection of its own.
struct ReaderSimulator {
    // Opened by the fixture's SetUp and closed in its TearDown. Because the answer is written here
    // and not through db(), the check can only find it by reading the request row from the
    // database again.
    db::Database conn;
    QString answer;               // "" never answers
    QString comment;
    // Compared for equality with the number of recorded pauses, so the answer is written at that
    // pause and not repeated at later ones. The value 3 means two polls still find the row
    // unanswered.
    int answerAfterPauses = 1;
    // Serves both as the record the tests compare and as the counter that triggers the answer. A
    // test that runs the check more than once must clear it before each run, or the count is
    // already past answerAfterPauses and no answer comes.
    QList<int> pauses;
    // Stays empty until a start of the reader has been recorded, and keeps its last value between
    // runs until a newer start replaces it.
    QStringList commandLine;

    // Runs inside the pause of the code under test, through the observer set in SetUp. That makes
    // the reader's timing a matter of counting pauses, with no second thread or process involved.
    void onPause(int ms)
    {
        pauses << ms;
        // There is no break, so of several recorded starts the last one counts. Tests that run the
        // check in a loop depend on this, because the answer has to go to the newest request key.
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) commandLine = c.arguments;
        // The size test also covers the case where no reader was started: commandLine is then
        // empty and the at() calls below would be out of range.
        if (answer.isEmpty() || commandLine.size() != 4 || pauses.size() != answerAfterPauses) return;
        // Turns the compact number back into the stored width: KH0000020000AB12 becomes "KH000002
        // 0000AB12", with four blanks after the eighth character.
        const QString az = modLindgau4dll::widenAZ(commandLine.at(0));
        // This is an UPDATE, not an INSERT: the request row must already be there and visible to
        // this second connection when the pause comes, otherwise the statement hits nothing and
        // the check runs into its time-out.
        conn.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                     {answer, comment, az, commandLine.at(1)});
    }
};

// Fixture for the whole check. SetUp fills one KorvadocCheck and the settings, a test changes the
// fields it cares about, sets the simulator's answer and queues replies to message boxes, and
// run() then does everything in one blocking call.
struct Korvadoc : LookupTest {
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addArchiveTables(c);
    }
    // The base class must come first, since the second connection, the settings and the Patdat
    // rows all need its database.
    void SetUp() override
    {
        LookupTest::SetUp();
        // A skip raised in the base SetUp does not leave this function by itself. Without the
        // return, the lines below would work on a database that was not set up.
        if (IsSkipped()) return;
        sim.conn = openAnother();
        // The observer holds a pointer to this fixture object, which GoogleTest destroys after
        // each test, so TearDown has to take the observer out again.
        platform::setPauseObserverForTest([this](int ms) { sim.onPause(ms); });
        // Four tries make five pauses when no answer comes, a count the time-out test checks. An
        // answerAfterPauses above that would never be reached.
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 4);
        // One millisecond keeps the time-out tests quick, and it is the value the observer
        // receives: the first test expects the pause list to be exactly {1}.
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        // Written with a backslash on purpose: the first test expects the program path with
        // forward slashes, C:/hmro_ws/LDGAReadBef.exe.
        settings::setText(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
        // The blanks on both sides must not get into the request key, which the tests expect to
        // end in plain WS7.
        gWorkstation = QStringLiteral(" WS7 ");
        // Start value that lets a test see a change: a declined transfer sets it to 0, while the
        // other outcomes checked here leave it at -1.
        gBefundValidateOnPrint = -1;
        // A second admission of the same patient with a different case number. The check asks for
        // 0002, so a lookup by patient alone could pick up this number and show in the command
        // line.
        patdat(QStringLiteral("0001"), QStringLiteral("KH000001"));
        patdat(QStringLiteral("0002"), QStringLiteral("KH000002    0000AB12"));
        check.pnr = QStringLiteral("M100");
        check.aufnahme = QStringLiteral("0002");
        check.caption = QStringLiteral("Blutgruppenanalyse");
        // The leading blanks belong to the text: the message is the reader's comment with this
        // tail put directly behind it, so they are the only gap between the two.
        check.transferTail = QStringLiteral("   Soll dieser Befund ins Korvadoc übertragen werden ?");
    }
    void TearDown() override
    {
        // Removed before anything else is taken down, so that no later pause can reach the
        // simulator of a fixture that is going away.
        platform::setPauseObserverForTest(nullptr);
        // After a skipped SetUp the connection was never opened, hence the test before closing.
        if (sim.conn.isSet()) sim.conn.close();
        // The workstation, the validation flag and the clock are process-wide and outlive the
        // fixture, so a value left here would leak into the next test.
        gWorkstation.clear();
        gBefundValidateOnPrint = -1;
        clock::setForTest(nullptr);
        LookupTest::TearDown();
    }
    void patdat(const QString& auf, const QString& kisnr, const QString& pnr = QStringLiteral("M100"))
    {
        // The row key is patient number plus admission, for example M1000002 for M100 and 0002. A
        // second row for the same pair would therefore repeat the key.
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, kisnr, -1});
    }
    // Saves the remark dialog with this text once it is shown.
    void answerRemark(const QString& text)
    {
        // Must be called before run(), because run() blocks while the modal dialog is open. The
        // zero timer waits in the event queue and fires from within the dialog's own event loop.
        QTimer::singleShot(0, [this, text] {
            // If another window or none is modal when the timer fires, the cast gives null and
            // nothing is saved. The timer is single-shot, so there is no second attempt.
            if (auto* d = qobject_cast<frmAnmerkung*>(QApplication::activeModalWidget())) {
                // The label has to be read before saving, as the test can no longer look at the
                // dialog after run() returns. An empty remarkInfo means that no dialog was
                // answered or that it had no such label.
                remarkInfo = d->findChild<QLabel*>(QStringLiteral("lInfo")) ? d->findChild<QLabel*>(QStringLiteral("lInfo"))->text() : QString();
                d->text1()->setPlainText(text);
                d->pbSave_Click();
            }
        });
    }
    KorvadocAnswer run() { return CheckKorvadoc(check, db(), nullptr); }
    // Reads the first row only and has no ORDER BY, so it is meant for tests that leave a single
    // request. Without a row the result is an empty text, not two bare separators.
    QString requestRow()
    {
        db::Recordset rs = db().query(QStringLiteral("SELECT BefundId, AZ, BGROK FROM LINDGAUBefundKommunikation"));
        return rs.isEOF() ? QString() : rs.field(0).toString() + QLatin1Char('|') + rs.field(1).toString() + QLatin1Char('|') + rs.field(2).toString();
    }

    ReaderSimulator sim;
    KorvadocCheck check;
    QString remarkInfo;
};

TEST_P(Korvadoc, RequestRowAndTheReaderCommandLine)
{
    sim.answer = QStringLiteral("NODATA");
    const KorvadocAnswer a = run();
    // NODATA counts as a real answer: the finding goes on without any question to the user.
    EXPECT_FALSE(a.stop);
    EXPECT_EQ(a.answer, "NODATA");
    // A 20-character case number goes compact to the reader; the request row keeps it as read.
    EXPECT_EQ(sim.commandLine, (QStringList{"KH0000020000AB12", "CHKM100000220260331101500WS7", "D", ""}));
    EXPECT_EQ(platform::shellCalls().first().target, "C:/hmro_ws/LDGAReadBef.exe");
    EXPECT_EQ(platform::shellCalls().first().arguments.size(), 4);
    // Answered at the first poll: one pause only, no message outside test mode.
    EXPECT_EQ(sim.pauses, QList<int>{1});
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Korvadoc, SixteenCharacterCaseNumberIsPolledInTheWideForm)
{
    // Replaces the 20-character number from SetUp by its 16-character form. The reader still
    // answers under the wide form, so a poll that looked for the number as read would miss the
    // answer.
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE aufnahme = '0002'"), {QStringLiteral("KH0000020000AB12")});
    sim.answer = QStringLiteral("JA");
    // Three pauses lie within the five that four tries allow, so the answer comes after some empty
    // polls but before the time-out question.
    sim.answerAfterPauses = 3;
    const KorvadocAnswer a = run();
    EXPECT_EQ(a.answer, "JA");
    EXPECT_EQ(sim.commandLine.value(0), "KH0000020000AB12");
    EXPECT_EQ(sim.pauses.size(), 3);
    // The row the reader answered carries the wide form; the request itself was written as read.
    EXPECT_EQ(requestRow(), "CHKM100000220260331101500WS7|KH000002    0000AB12|JA");
}

TEST_P(Korvadoc, NoAnswerAsksWhetherToGoOnWithLocalData)
{
    const QString question =
        QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    struct Case {
        int answer;
        bool stop;
    } cases[] = {{platform::vbYes, false}, {platform::vbNo, true}};
    // The lambda below takes the value when it is created, so the clock stands still during one
    // run. The two runs get 10:15:00 and 10:15:01 and with them two different request keys.
    int second = 0;
    for (const Case& c : cases) {
        // Each check a second of its own: a request id still standing would first wait for a free one.
        clock::setForTest([s = second++] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)).addSecs(s); });
        sim.pauses.clear();
        platform::script::clearShown();
        // Replies are queued before the run, because the message box takes its answer from the
        // script while run() is still blocking.
        platform::script::answer(c.answer);
        const KorvadocAnswer a = run();
        EXPECT_EQ(a.stop, c.stop);
        // Going on keeps the row's waiting state WAIT as the answer, while stopping returns an
        // empty one. A caller must therefore look at stop and not only at the text.
        EXPECT_EQ(a.answer, c.stop ? "" : "WAIT");
        // Four polls with five pauses before the question (tries 4).
        EXPECT_EQ(sim.pauses.size(), 5);
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().first().prompt, question);
        EXPECT_EQ(platform::script::shown().first().title, "Blutgruppenanalyse");
        EXPECT_EQ(platform::script::shown().first().buttons, platform::vbYesNo);
    }
    // A time-out is not a declined transfer: neither reply may touch the validation flag.
    EXPECT_EQ(gBefundValidateOnPrint, -1);
}

TEST_P(Korvadoc, WithoutCaseNumberNothingStartsAndTheWaitEndsAfterOneMorePause)
{
    // No Patdat row exists for this patient number, so the lookup finds no case number.
    check.pnr = QStringLiteral("X1");
    platform::script::answer(platform::vbYes);
    const KorvadocAnswer a = run();
    EXPECT_FALSE(a.stop);
    EXPECT_TRUE(platform::shellCalls().isEmpty());
    // Two pauses instead of five: with no reader started, the remaining tries are cut short, but
    // the time-out question still follows as the second message.
    EXPECT_EQ(sim.pauses.size(), 2);
    ASSERT_EQ(platform::script::shown().size(), 2);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Ohne AZ ist keine Korvadoc Abfrage möglich!");
    EXPECT_EQ(platform::script::shown().at(0).title, "Korvadoc");
    // The request row is still written, with an empty case number.
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("BGROK = 'WAIT'")), 1);
}

TEST_P(Korvadoc, NeinDeclinedOrAcceptedFromBothCallers)
{
    // The blood-group entry: three blanks, the marks reset; the findings page: two blanks, the
    // question whether to cancel the whole finding.
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code3", "aktiv"}, {"K1", "M100", "0002", 12, -1});
    // The replies are used up in order. In the second row, "no" declines the transfer and "yes"
    // cancels the finding, giving declined and stop; in the third, two times "no" declines it but
    // lets the finding go on. In the last, "yes" accepts and leads to the remark dialog.
    struct Case {
        const char* tail;
        bool reset, askCancel;
        std::vector<int> answers;
        bool declined, stop;
        // Expected mark of the blood-group row afterwards: -10 where the decline resets the
        // validation, 12 where the earlier mark must survive.
        int code3;
        int remarks;
    } cases[] = {
        {"   Soll dieser Befund ins Korvadoc übertragen werden ?", true, false, {platform::vbNo}, true, false, -10, 0},
        {"  Soll dieser Befund ins Korvadoc übertragen werden ?", false, true, {platform::vbNo, platform::vbYes}, true, true, 12, 0},
        {"  Soll dieser Befund ins Korvadoc übertragen werden ?", false, true, {platform::vbNo, platform::vbNo}, true, false, 12, 0},
        {"   Soll dieser Befund ins Korvadoc übertragen werden ?", true, false, {platform::vbYes}, false, false, 12, 1},
    };
    for (const Case& c : cases) {
        // The first case leaves -10 behind, so without this the later cases that expect an
        // untouched 12 would fail.
        db().execute(QStringLiteral("UPDATE patbgr_a SET code3 = 12"));
        // The clock does not move between these cases, so each run forms the same request key. A
        // row left standing would make the check wait for a free one and change the pause count.
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        sim.pauses.clear();
        platform::script::clearShown();
        gBefundValidateOnPrint = -1;
        sim.answer = QStringLiteral("NEIN");
        sim.comment = QStringLiteral("Archiv: A +");
        check.transferTail = QString::fromUtf8(c.tail);
        check.resetValidationOnDeclined = c.reset;
        check.askCancelOnDeclined = c.askCancel;
        for (int a : c.answers) platform::script::answer(a);
        // Queued only where the dialog is expected, since a timer left over from a declined case
        // could answer the dialog of a later one.
        if (!c.declined) answerRemark(QStringLiteral("Diskrepanz geklärt"));
        // Remarks from earlier cases stay in the table, so the test compares the growth and not
        // the total.
        const int before = count(QStringLiteral("Dat_An"));
        const KorvadocAnswer a = run();
        EXPECT_EQ(a.answer, "NEIN");
        EXPECT_EQ(a.declined, c.declined) << c.tail;
        EXPECT_EQ(a.stop, c.stop);
        EXPECT_EQ(gBefundValidateOnPrint, c.declined ? 0 : -1);
        // Ends the test here if nothing was shown, because first() on an empty list is not
        // allowed.
        ASSERT_GE(platform::script::shown().size(), 1u);
        // For the first case this reads "Archiv: A +", three blanks, the transfer question, a line
        // break and the closing sentence.
        EXPECT_EQ(platform::script::shown().first().prompt,
                  QStringLiteral("Archiv: A +") + QString::fromUtf8(c.tail) + QStringLiteral("\r\nDie Diskrepanz ist abzuklären"));
        if (c.askCancel) {
            EXPECT_EQ(platform::script::shown().last().prompt, "Befundung komplett abbrechen ?");
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT code3 FROM patbgr_a"))->toInt(), c.code3);
        EXPECT_EQ(count(QStringLiteral("Dat_An")) - before, c.remarks);
    }
}

TEST_P(Korvadoc, OtherAnswers)
{
    // The JA rows show that the reader's comment appears only if showRemarkOnJa is set and the
    // comment is more than blanks. Test mode adds two start messages and one for missing data, and
    // JAMOREKIS opens the remark dialog instead of a message.
    struct Case {
        const char* answer;
        bool testMode, remarkOnJa;
        const char* comment;
        QStringList messages;
        bool remark;
    } cases[] = {
        {"JA", false, true, "Archiv stimmt zu", {"Archiv stimmt zu"}, false},
        {"JA", false, false, "Archiv stimmt zu", {}, false},
        {"JA", false, true, "   ", {}, false},
        {"NODATA", true, false, "", {"Start CheckBGRkorvadoc", "Start CheckBGRkorvadoc 2", "Keine Korvadocdaten vorhanden !"}, false},
        // No comparison: the time-out question, answered "go on with local data".
        {"NORESPOND", false, false, "", {"Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?"}, false},
        {"JAMOREKIS", false, false, "", {}, true},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        sim.pauses.clear();
        platform::script::clearShown();
        settings::setInteger(QStringLiteral("HEMORA_TESTMODUS"), c.testMode ? 1 : 0);
        sim.answer = QString::fromLatin1(c.answer);
        sim.comment = QString::fromLatin1(c.comment);
        check.showRemarkOnJa = c.remarkOnJa;
        remarkInfo.clear();
        if (c.remark) answerRemark(QStringLiteral("Begründung der Eingabe"));
        // Only this case asks a question. A reply queued for the others would remain in the script
        // and be taken by a later message.
        if (qstrcmp(c.answer, "NORESPOND") == 0) platform::script::answer(platform::vbYes);
        const KorvadocAnswer a = run();
        EXPECT_FALSE(a.stop);
        EXPECT_FALSE(a.declined);
        // After "yes" to the time-out question the reader's own word NORESPOND is kept, unlike a
        // real time-out, which returns WAIT.
        EXPECT_EQ(a.answer, QString::fromLatin1(c.answer));
        // Compares the complete list in order, so an additional message fails the test just as a
        // missing one does.
        EXPECT_EQ(platform::script::shownPrompts(), c.messages) << c.answer;
        if (c.remark) {
            EXPECT_EQ(remarkInfo, frmAnmerkung::lessInformationInfo());
        }
    }
    // "No" at the time-out question of an answer that compared nothing stops the finding.
    db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
    sim.pauses.clear();
    platform::script::clearShown();
    settings::setInteger(QStringLiteral("HEMORA_TESTMODUS"), 0);
    // FEHLER is handled like NORESPOND: the reader did answer, but with nothing that could be
    // compared, so the same question comes up.
    sim.answer = QStringLiteral("FEHLER");
    platform::script::answer(platform::vbNo);
    EXPECT_TRUE(run().stop);
}

// Tests written with TEST_P run only for an instantiated suite, so each fixture of this kind has
// such a line after its last test.
HEMORA_DB_TEST_SUITE(Korvadoc);

// Fixture for the validation marks: one active, unmarked row in each of eight result tables for a
// single admission. A test marks or resets some of them and then compares all eight at once, which
// also shows marks that landed in the wrong table.
struct ValidationMarks : LookupTest {
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"P1", "M1", "0002", "KH1", -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "BGR", "code3", "aktiv"}, {"B1", "M1", "0002", "A  pos", 0, -1});
        // Differs from B1 only in its key and in being inactive, so a statement that forgot the
        // aktiv condition would show up here.
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "BGR", "code3", "aktiv"}, {"B0", "M1", "0002", "A  pos", 0, 0});
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "codevi", "aktiv"}, {"S1", "M1", "0002", "negativ", 0, -1});
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "befund", "codevi", "aktiv"}, {"A1", "M1", "0002", "Anti-K!", 0, -1});
        // These five tables share their column names and can all use the key C1, since each holds
        // its own row.
        for (const char* t : {"dCoombs", "MCoombs", "DU_SUCH", "DU_BEST", "Coombs"})
            row(t, {"INTDC", "pnr", "Aufnahme", "erg", "codeVI", "aktiv"}, {"C1", "M1", "0002", "negativ", 0, -1});
        // This code is what a validated row receives as its mark, hence the 12 in the expected
        // texts.
        gUserCode = QStringLiteral("12");
    }
    void TearDown() override
    {
        gUserCode.clear();
        gUserArztCode.clear();
        LookupTest::TearDown();
    }
    // Tells a missing result from a NULL field. Plain toString() would give an empty text for
    // NULL, and a stamp not yet set could not be recognised.
    QString value(const char* sql)
    {
        const auto v = db().scalar(QString::fromLatin1(sql));
        return !v ? QStringLiteral("<none>") : v->isNull() ? QStringLiteral("<NULL>") : v->toString();
    }
    // The positions are patbgr_a, AK_SCREE, ak_befun, dCoombs, MCoombs, DU_SUCH, DU_BEST, Coombs:
    // "0 0 0 0 12 0 0 0" means that only MCoombs is marked. Apart from patbgr_a the queries have
    // no aktiv condition, so this helper suits tests with one row per table; those adding rows
    // read the marks by key.
    QString marks()
    {
        QStringList out;
        out << db().scalar(QStringLiteral("SELECT code3 FROM patbgr_a WHERE aktiv = -1"))->toString();
        for (const char* t : {"AK_SCREE", "ak_befun", "dCoombs", "MCoombs", "DU_SUCH", "DU_BEST", "Coombs"})
            out << db().scalar(QStringLiteral("SELECT codevi FROM %1").arg(QString::fromLatin1(t)))->toString();
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(ValidationMarks, SetByThePhysicianOrLeftOpen)
{
    // With BEFUND_LINDGAU off nothing is written. With it on, the mark is the user code 12 only if
    // LINDGAU_VIDIERUNG is 0, the physician code is not blank and the admission has a case number;
    // if one of these fails, the row gets -10.
    struct Case {
        int lindgau, vidierung;
        const char* arzt;
        const char* kisnr;
        const char* table;
        const char* expected;
    } cases[] = {
        {0, 0, "A12", "KH1", "PATBGR_A", "0 0 0 0 0 0 0 0"},
        {1, 0, "A12", "KH1", "patbgr_a ", "12 0 0 0 0 0 0 0"},
        {1, 1, "A12", "KH1", "PATBGR_A", "-10 0 0 0 0 0 0 0"},
        {1, 0, "  ", "KH1", "PATBGR_A", "-10 0 0 0 0 0 0 0"},
        {1, 0, "A12", "", "PATBGR_A", "-10 0 0 0 0 0 0 0"},
        {1, 0, "A12", "KH1", "MCoombs", "0 0 0 0 12 0 0 0"},
    };
    for (const Case& c : cases) {
        // Clears the stamp too, so that after the last case, which marks MCoombs, the NULL check
        // below proves that patbgr_a was not stamped along with it.
        db().execute(QStringLiteral("UPDATE patbgr_a SET code3 = 0, wanncode3 = NULL"));
        db().execute(QStringLiteral("UPDATE MCoombs SET codeVI = 0"));
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ?"), {QString::fromLatin1(c.kisnr)});
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), static_cast<short>(c.lindgau));
        settings::setInteger(QStringLiteral("LINDGAU_VIDIERUNG"), static_cast<short>(c.vidierung));
        gUserArztCode = QString::fromLatin1(c.arzt);
        // A variable of its own, because the function takes the name by reference and writes back
        // the trimmed upper-case form: "patbgr_a " returns as PATBGR_A.
        QString table = QString::fromLatin1(c.table);
        // Row keys together with the result they were filed with. Both must match the fixture's
        // rows, down to the two blanks in "A  pos", because a row is marked only while it still
        // holds that result.
        const FiledResult filed = table.startsWith(QLatin1String("patbgr"), Qt::CaseInsensitive)
                                      ? FiledResult{{QStringLiteral("B1")}, QStringLiteral("A  pos")}
                                      : FiledResult{{QStringLiteral("C1")}, QStringLiteral("negativ")};
        hemora::test::released([&](const hemora::Released& rel) { Lindgau::SetVidierung4Tabelle(rel, table, QStringLiteral("M1"), QStringLiteral("0002"), filed, db()); });
        EXPECT_EQ(marks(), c.expected) << c.table;
        if (c.lindgau == 1) {
            EXPECT_EQ(table, vb::rtrim(QString::fromLatin1(c.table)).toUpper());
        }
    }
    // The stamp of a marked row; the inactive row stays untouched.
    EXPECT_EQ(value("SELECT wanncode3 FROM patbgr_a WHERE aktiv = -1"), "<NULL>");
    // The remaining conditions are carried over from the last case: physician code A12, case
    // number KH1 and LINDGAU_VIDIERUNG 0. This call therefore sets a real mark.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    QString t = QStringLiteral("PATBGR_A");
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::SetVidierung4Tabelle(rel, t, QStringLiteral("M1"), QStringLiteral("0002"), {{QStringLiteral("B1")}, QStringLiteral("A  pos")}, db()); });
    // Date and time are joined without a separator: 2026.03.31 followed directly by 10:15:00.
    EXPECT_EQ(value("SELECT wanncode3 FROM patbgr_a WHERE aktiv = -1"), "2026.03.3110:15:00");
    EXPECT_EQ(value("SELECT code3 FROM patbgr_a WHERE aktiv = 0"), "0");
}

TEST_P(ValidationMarks, AnUnknownTableNameNeverReachesAStatement)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    gUserArztCode = QStringLiteral("A12");
    // The refused name is reported through the error desk, so the reply has to be scripted before
    // the call.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    QString t = QStringLiteral("patstamm; DELETE FROM patbgr_a");
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::SetVidierung4Tabelle(rel, t, QStringLiteral("M1"), QStringLiteral("0002"), {{QStringLiteral("B1")}, QStringLiteral("A  pos")}, db()); });
    // Both the active and the inactive row must still be there, and the next line shows that no
    // table received a mark either.
    EXPECT_EQ(count(QStringLiteral("patbgr_a")), 2);
    EXPECT_EQ(marks(), "0 0 0 0 0 0 0 0");
}

TEST_P(ValidationMarks, ScreeningCodeAndTheResetOfAnAdmission)
{
    // The code is passed with a trailing blank and still has to arrive as 12. Only the second
    // position, AK_SCREE, may change.
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::SetCodeVI4AKScree(rel, QStringLiteral("M1"), QStringLiteral("0002"), {QStringLiteral("S1")}, QStringLiteral("negativ"), QStringLiteral("12 "), db()); });
    EXPECT_EQ(marks(), "0 12 0 0 0 0 0 0");
    // The reset ignores BEFUND_LINDGAU and the inactive rows.
    Lindgau::ResetVidierung4Aufnahme(QStringLiteral("M1"), QStringLiteral("0002"), db());
    // The reset writes -10 over the open rows and over the 12 set just before, so an existing mark
    // does not protect a row.
    EXPECT_EQ(marks(), "-10 -10 -10 -10 -10 -10 -10 -10");
    EXPECT_EQ(value("SELECT code3 FROM patbgr_a WHERE aktiv = 0"), "0");
}

// A row another workstation files for the admission after the commit's filing was never read by
// it: it keeps its open mark, the commit's own rows take theirs; a mark by admission is refused.
TEST_P(ValidationMarks, OnlyTheRowsTheCommitFiledAreMarked)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setInteger(QStringLiteral("LINDGAU_VIDIERUNG"), 0);
    gUserArztCode = QStringLiteral("A12");
    // Leaves the screening row without a result, so that the filing below has an open row to fill
    // and reports its key S1.
    db().execute(QStringLiteral("UPDATE AK_SCREE SET erg = NULL"));
    endFixtureSetUp();
    QStringList filed;
    ASSERT_TRUE(Module9::edit_to_ak_scree_erg(QStringLiteral("M1"), QStringLiteral("0002"), QStringLiteral("negativ"), db(), &filed));
    EXPECT_EQ(filed, QStringList{QStringLiteral("S1")});
    {
        // The inserts come after the filing, so S2, B2 and C2 cannot be among the filed keys. The
        // inner block ends this connection before the marks are set.
        db::Database other = openAnother();
        other.transaction([&] {
            other.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, codevi, aktiv) VALUES ('S2', 'M1', '0002', 'positiv', 0, -1)"));
            other.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code3, aktiv) VALUES ('B2', 'M1', '0002', 0, -1)"));
            other.execute(QStringLiteral("INSERT INTO MCoombs (INTDC, pnr, Aufnahme, codeVI, aktiv) VALUES ('C2', 'M1', '0002', 0, -1)"));
        });
    }
    hemora::test::released([&](const hemora::Released& rel) {
        // The name is passed by reference and may be rewritten, so it is assigned anew before the
        // second call.
        QString t = QStringLiteral("AK_SCREE");
        Lindgau::SetVidierung4Tabelle(rel, t, QStringLiteral("M1"), QStringLiteral("0002"), {filed, QStringLiteral("negativ")}, db());
        t = QStringLiteral("PATBGR_A");
        Lindgau::SetVidierung4Tabelle(rel, t, QStringLiteral("M1"), QStringLiteral("0002"), {{QStringLiteral("B1")}, QStringLiteral("A  pos")}, db());
    });
    // Table and column names cannot be bound as parameters, so they are put into the text, and
    // only from literals in this test. Keys are trimmed before joining, giving for example "S1=12
    // S2=0".
    const auto marksOf = [&](const char* table, const char* column, const char* key) {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT %1, %2 FROM %3 WHERE aktiv = -1 ORDER BY %1").arg(QString::fromLatin1(key), QString::fromLatin1(column),
                                                                                                QString::fromLatin1(table)),
                        {}, [&](const QVariantList& v) { out << vb::trim(v.at(0).toString()) + QLatin1Char('=') + v.at(1).toString(); });
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(marksOf("AK_SCREE", "codevi", "INTAks"), QStringLiteral("S1=12 S2=0"));
    EXPECT_EQ(marksOf("patbgr_a", "code3", "Intpatbgr"), QStringLiteral("B1=12 B2=0"));
    // The old road, by admission under the admission's grant, reaches the other's row: refused whole.
    hemora::test::released([&](const hemora::Released& rel) {
        // inUnit hands back the error number of the refused unit, which lets the test name the
        // exact reason.
        EXPECT_EQ(hemora::test::inUnit(db(), [&] {
                      rel.grant(db(), QStringLiteral("MCoombs"), {QStringLiteral("M1"), QStringLiteral("0002")});
                      rel.grant(db(), QStringLiteral("MCoombs"), {QStringLiteral("C1")});
                      // The condition matches C1 and C2, but only C1 has a grant for its row. The
                      // statement is refused as a whole, so C1 stays at 0 as well.
                      db().execute(QStringLiteral("UPDATE MCoombs SET codeVI = 12 WHERE pnr = 'M1' AND aufnahme = '0002' AND aktiv = -1"));
                  }),
                  err::UngrantedWrite);
    });
    EXPECT_EQ(marksOf("MCoombs", "codeVI", "INTDC"), QStringLiteral("C1=0 C2=0"));
}

// The physician's screening mark goes to the rows the commit filed or showed, each read again under
// lock in the mark's unit: one corrected or withdrawn on another workstation since keeps its mark
// and is named.
TEST_P(ValidationMarks, TheScreeningMarkTakesOnlyTheRowsStillHoldingTheirResult)
{
    // S3 and S4 start at -10 while S1 starts at 0, so an untouched mark can be told from a fresh
    // one, which would be 12.
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "codevi", "aktiv"}, {"S3", "M1", "0002", "negativ", -10, -1});
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "codevi", "aktiv"}, {"S4", "M1", "0002", "negativ", -10, -1});
    endFixtureSetUp();
    {
        db::Database other = openAnother();
        other.transaction([&] {
            // S3 keeps its row but changes its result, S4 keeps its result but becomes inactive.
            // Either change alone must be enough to withhold the mark.
            other.execute(QStringLiteral("UPDATE AK_SCREE SET erg = 'positiv' WHERE INTAks = 'S3'"));
            other.execute(QStringLiteral("UPDATE AK_SCREE SET aktiv = 0 WHERE INTAks = 'S4'"));
        });
    }
    platform::script::clearShown();
    QStringList marked;
    hemora::test::released([&](const hemora::Released& rel) {
        // The blanks after S3 and after the result are deliberate: keys and results are compared
        // without trailing blanks, otherwise S1 would not match "negativ " and would go unmarked.
        marked = Lindgau::SetCodeVI4AKScree(rel, QStringLiteral("M1"), QStringLiteral("0002"),
                                            {QStringLiteral("S1"), QStringLiteral("S3 "), QStringLiteral("S4")}, QStringLiteral("negativ "),
                                            QStringLiteral("12"), db());
    });
    EXPECT_EQ(marked, QStringList{QStringLiteral("S1")});
    QStringList codes;
    db().forEachRow(QStringLiteral("SELECT INTAks, codevi FROM AK_SCREE ORDER BY INTAks"), {},
                    [&](const QVariantList& v) { codes << vb::trim(v.at(0).toString()) + QLatin1Char('=') + v.at(1).toString(); });
    EXPECT_EQ(codes.join(QLatin1Char(' ')), QStringLiteral("S1=12 S3=-10 S4=-10"));
    // Both skipped rows share one message, with their keys joined by a comma.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt,
              QStringLiteral("Das Antikörper-Screening S3, S4 des Patienten M1, Aufnahme 0002 wurde inzwischen geändert oder zurückgenommen "
                             "und ist nicht vidiert (Ergebnis: negativ)."));
}

// The test stands in for the group gate: the other workstation's correction of a determination.
struct GroupStandIn {
    // The type itself is the argument of guard::GatePass, so a pass made for this gate is a
    // different C++ type from one made for the withdrawal gate.
    static constexpr const char* kGate = "group";
};
// And for its withdrawal of one.
struct WithdrawStandIn {
    static constexpr const char* kGate = "withdraw";
};

// The same holds for every result table: a filed row corrected or withdrawn on another workstation
// between the filing and the mark is not what the physician validates; it keeps its mark and is named.
TEST_P(ValidationMarks, EachTableMarksOnlyTheRowsStillHoldingWhatWasFiled)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setInteger(QStringLiteral("LINDGAU_VIDIERUNG"), 0);
    gUserArztCode = QStringLiteral("A12");
    // Each row holds a table's own names for key, result and mark, because the tables differ in
    // all three. The last field is the start of the expected message; MCoombs has the general
    // wording with its name in capitals.
    struct Case {
        const char* table;
        const char* key;
        const char* fixtureRow;  // the fixture's row, unchanged
        const char* column;
        const char* mark;
        const char* filed;
        const char* corrected;
        const char* named;
    } cases[] = {
        {"patbgr_a", "Intpatbgr", "B1", "BGR", "code3", "A  pos", "A  neg", "Die Blutgruppenbestimmung"},
        {"ak_befun", "intak", "A1", "befund", "codevi", "Anti-K!", "Anti-E!", "Die Antikörperdifferenzierung"},
        {"AK_SCREE", "INTAks", "S1", "erg", "codevi", "negativ", "positiv", "Das Antikörper-Screening"},
        {"MCoombs", "INTDC", "C1", "erg", "codeVI", "negativ", "positiv", "Das Ergebnis (MCOOMBS)"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        // The same two keys can be used in each round because every case has a table of its own.
        // They are inserted with the filed result and the mark -10, so before the other
        // workstation steps in they look just like rows that may be marked.
        for (const char* k : {"X2", "X3"})
            db().execute(QStringLiteral("INSERT INTO %1 (%2, pnr, Aufnahme, %3, %4, aktiv) VALUES (?, 'M1', '0002', ?, -10, -1)")
                             .arg(table, key, QString::fromLatin1(c.column), QString::fromLatin1(c.mark)),
                         {QString::fromLatin1(k), QString::fromLatin1(c.filed)});
        {
            // The other workstation's correction and withdrawal, under its own grants.
            db::Database other = openAnother();
            hemora::test::released([&](const hemora::Released& rel) {
                other.transaction([&] {
                    // The other connection needs a grant for the admission, one for each of the
                    // two rows, and a pass for both gates, since one transaction corrects X2 and
                    // withdraws X3.
                    rel.grant(other, table, {QStringLiteral("M1"), QStringLiteral("0002")});
                    for (const char* k : {"X2", "X3"}) rel.grant(other, table, {QString::fromLatin1(k)});
                    guard::grant(guard::GatePass<GroupStandIn>::make(), other, table, {QStringLiteral("M1"), QStringLiteral("0002")});
                    guard::grant(guard::GatePass<WithdrawStandIn>::make(), other, table, {QStringLiteral("M1"), QStringLiteral("0002")});
                    other.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = 'X2'").arg(table, QString::fromLatin1(c.column), key),
                                  {QString::fromLatin1(c.corrected)});
                    other.execute(QStringLiteral("UPDATE %1 SET aktiv = 0 WHERE %2 = 'X3'").arg(table, key));
                });
            });
        }
        platform::script::clearShown();
        QStringList marked;
        hemora::test::released([&](const hemora::Released& rel) {
            // A copy, since the function may change the name it is given while table is still used
            // in the queries and messages below.
            QString t = table;
            marked = Lindgau::SetVidierung4Tabelle(rel, t, QStringLiteral("M1"), QStringLiteral("0002"),
                                                   {{QString::fromLatin1(c.fixtureRow), QStringLiteral("X2"), QStringLiteral("X3 ")}, QString::fromLatin1(c.filed) + QLatin1Char(' ')}, db());
        });
        EXPECT_EQ(marked, QStringList{QString::fromLatin1(c.fixtureRow)}) << c.table;
        QStringList codes;
        db().forEachRow(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN ('X2', 'X3') ORDER BY %1").arg(key, QString::fromLatin1(c.mark), table), {},
                        [&](const QVariantList& v) { codes << vb::trim(v.at(0).toString()) + QLatin1Char('=') + v.at(1).toString(); });
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QStringLiteral("X2=-10 X3=-10")) << c.table;
        // Leaving out X2 and X3 and asking for active rows leaves just the fixture's row; for
        // patbgr_a the inactive B0 drops out as well. The temporary byte array behind constData()
        // lives until the end of the full expression, long enough for the call.
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2 WHERE aktiv = -1 AND %3 NOT IN ('X2', 'X3')")
                            .arg(QString::fromLatin1(c.mark), table, key).toLatin1().constData()),
                  "12")
            << c.table;
        ASSERT_EQ(platform::script::shown().size(), 1) << c.table;
        // The message names the result that was filed, not the corrected one: for patbgr_a it says
        // "A  pos" although X2 now holds "A  neg". The case texts contain umlauts, so they are
        // read as UTF-8 and not as Latin-1.
        EXPECT_EQ(platform::script::shown()[0].prompt,
                  QString::fromUtf8(c.named) + QStringLiteral(" X2, X3 des Patienten M1, Aufnahme 0002 wurde inzwischen geändert oder "
                                                              "zurückgenommen und ist nicht vidiert (Ergebnis: ") +
                      QString::fromUtf8(c.filed) + QStringLiteral(")."))
            << c.table;
    }
}

HEMORA_DB_TEST_SUITE(ValidationMarks);

}  // namespace
}  // namespace hemora::test
