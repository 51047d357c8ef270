// The findings of the patient data window: the reprint of a patient's blood-group finding on
// standard and association sites, and the archive hand-over after a saved master record. The
// archive reader is played by the test writing its answer into the request row.
#include "PatEditFixture.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"

#include <QSet>

using namespace hemora;
using namespace hemora::test;

namespace {

// Checks how the two boxes and the setting turn into the two print options. The first option adds
// 1 for earlier findings and 2 for sending, so both boxes ticked give 3. The second is 3 whenever
// nothing is sent; when sending, a setting of 1 gives 2, while 2 and 3 give 1. The case {true,
// true, 1} therefore expects 3 and 2.
TEST(FindingsReprint, OptionsFromTheBoxesAndTheSetting)
{
    struct Case {
        bool vorbefunde, senden;
        int duko;
        short vorbefund, kind;
    };
    const Case cases[] = {
        {false, false, 0, 0, 3}, {true, false, 0, 1, 3}, {false, true, 1, 2, 2},
        {true, true, 1, 3, 2},   {false, true, 2, 2, 1}, {true, true, 3, 3, 1},
    };
    for (const Case& c : cases) {
        const patlist::ReprintKind k = patlist::reprintKind(c.vorbefunde, c.senden, c.duko);
        EXPECT_EQ(k.vorbefund, c.vorbefund) << c.vorbefunde << c.senden << c.duko;
        EXPECT_EQ(k.druckenUndSenden, c.kind) << c.vorbefunde << c.senden << c.duko;
    }
    // Admissions are stored as text but must be ranked as numbers: a text comparison would put "9"
    // above "10".
    EXPECT_EQ(patlist::highestAdmission({"9", "10", "2"}), "10");
    // Blank entries count for nothing, and an empty list still yields "0", so a caller gets a
    // usable admission in both cases.
    EXPECT_EQ(patlist::highestAdmission({"0", " "}), "0");
    EXPECT_EQ(patlist::highestAdmission({}), "0");
}

}  // namespace

// Sets up one patient whose ward rows stand at admissions 9 and 10 while the only reading belongs
// to admission 1. An expected "10" in a printed finding can thus only come from the ward rows. The
// case number is 20 characters wide, with four blanks in the middle, which lets the tests tell the
// stored form from the compact one.
struct PatientFindings : PatEditTest {
    void SetUp() override
    {
        PatEditTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this check the
        // inserts below would still run.
        if (IsSkipped()) return;
        patient(QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("W"), -1,
                QStringLiteral("A +"), QStringLiteral("1234"), QStringLiteral("KH000001    0000AB12"));
        db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'LIC9' WHERE pnr = 'A2401001'"));
        ward(QStringLiteral("9"));
        ward(QStringLiteral("10"));
        // Both codes are non-zero, so the finding counts as complete and the question about a
        // preliminary finding stays away unless a test changes the readings.
        reading(QStringLiteral("1"), 12, 14);
    }
    void ward(const QString& auf)
    {
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("A2401001") + auf, QStringLiteral("A2401001"), auf,
                                                                           QStringLiteral("ST1"), -1});
    }
    // A code2 of 0 stands for a missing second reading, which makes the finding a preliminary one.
    // The row key is patient number plus admission, so each call in a test uses a new admission.
    void reading(const QString& auf, const QVariant& code1, const QVariant& code2)
    {
        row("Patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "aktiv"},
            {QStringLiteral("A2401001") + auf, QStringLiteral("A2401001"), auf, code1, code2, QStringLiteral("A +"), -1});
    }
    // Switches the test to an association site, where a reprint goes through the archive request
    // instead of straight to the printer. The tests call it before the window opens.
    void association()
    {
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
        gUserArztCode = QStringLiteral("7");
    }
    // Reprints from the search list without opening the patient. The window is opened once and
    // reused, so loops can call this repeatedly. Scripted answers have to be queued beforehand,
    // because the dialogs appear while the last press is running; the shown dialogs are cleared
    // just before it, so that prompts() holds this click's questions only.
    void reprint(bool senden = false)
    {
        if (!window()) open();
        type("Text3", QStringLiteral("HUBER"));
        press("CSuchen");
        userClickItem(*window()->ListView1(), rowOf(QStringLiteral("A2401001")));
        // Set on every call, as the box would otherwise keep the state of the preceding case in
        // the reused window.
        w<QCheckBox>("Check1")->setChecked(senden);
        platform::script::clearShown();
        press("CBefDrucken");
    }
};

// With association() left out, the finding reaches the printer as one job and no archive request
// row is written.
TEST_P(PatientFindings, StandardSitePrintsTheDuplicateOfTheHighestWardAdmission)
{
    reprint();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_TRUE(requestRows().isEmpty());
    EXPECT_EQ(w<QLabel>("name1")->text(), "HUBER");
}

TEST_P(PatientFindings, AssociationReprintByArchiveAnswer)
{
    association();
    // With 2, a sent finding is expected as kind 1 and a printed one as kind 3, which is the sixth
    // field of the expected strings below.
    settings::setInteger(QStringLiteral("DUKO_BEFUND_DUPLIKAT"), 2);
    const QString nein = QStringLiteral("Rh abweichend");
    struct Case {
        const char* name;
        const char* answer;  // "" never answers
        bool senden;
        QList<int> dialogAnswers;
        QStringList prompts;
        int remarkWindows;
        const char* printed;  // "" nothing printed
        short flagAfter;
    };
    // The window puts the reader's own comment in front of this text, so the full question begins
    // with "Rh abweichend". Texts are compared exactly, including the two blanks here and the
    // three in the sending variant.
    const QString printTail = QStringLiteral("  Soll dieser Befund gedruckt werden ?\r\nDie Diskrepanz ist abzuklären");
    const QString sendTail = QStringLiteral("   Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    const QString abort = QStringLiteral("Befundung komplett abbrechen ?");
    const QString timeout = QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    // JA and NODATA print without a question. NEIN asks first; a No leads to the abort question,
    // where Yes prints nothing and No prints after all. JAMOREKIS asks nothing but wants a remark
    // when the finding is sent. Silence ends in the timeout question. In a printed string, fields
    // five and six are the options from reprintKind, field seven marks a preliminary finding, and
    // the last one matches flagAfter.
    const QList<Case> cases = {
        {"JA", "JA", false, {}, {}, 0, "A2401001|10|KH000001    0000AB12|-1|0|3|0|0", 0},
        {"NEIN, print Yes", "NEIN", false, {platform::vbYes}, {nein + printTail}, 0, "A2401001|10|KH000001    0000AB12|-1|0|3|0|0", 0},
        {"NEIN, No, abort", "NEIN", false, {platform::vbNo, platform::vbYes}, {nein + printTail, abort}, 0, "", 0},
        {"NEIN sent, No, No: kind 1 sets the flag again", "NEIN", true, {platform::vbNo, platform::vbNo}, {nein + sendTail, abort}, 0,
         "A2401001|10|KH000001    0000AB12|-1|2|1|0|-1", -1},
        {"NEIN sent, Yes: remark", "NEIN", true, {platform::vbYes}, {nein + sendTail}, 1, "A2401001|10|KH000001    0000AB12|-1|2|1|0|-1", -1},
        {"JAMOREKIS printed only", "JAMOREKIS", false, {}, {}, 0, "A2401001|10|KH000001    0000AB12|-1|0|3|0|0", 0},
        {"JAMOREKIS sent: remark", "JAMOREKIS", true, {}, {}, 1, "A2401001|10|KH000001    0000AB12|-1|2|1|0|-1", -1},
        {"NODATA", "NODATA", false, {}, {}, 0, "A2401001|10|KH000001    0000AB12|-1|0|3|0|0", 0},
        {"no answer, go on", "", false, {platform::vbYes}, {timeout}, 0, "A2401001|10|KH000001    0000AB12|-1|0|3|0|0", 0},
        {"no answer, stop", "", false, {platform::vbNo}, {timeout}, 0, "", 0},
    };
    // Each click a second of its own: a request id still standing would first wait for a free one.
    const QDateTime base = clock::now();
    int second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is computed once and captured by value, so the clock stands still during a
        // click: the first case runs at base, the tenth at base plus 9 seconds.
        clock::setForTest([t = base.addSecs(second++)] { return t; });
        lindgau.clear();
        pauses.clear();
        remarkWindows = 0;
        // This flag is global and some cases leave it at -1; without the reset the next case would
        // start from that value.
        gBefundValidateOnPrint = 0;
        answer = QString::fromLatin1(c.answer);
        comment = nein;
        for (int a : c.dialogAnswers) platform::script::answer(a);
        // Has to be arranged before the click, since the remark window opens and closes while
        // reprint() is still running.
        if (c.remarkWindows) answerRemarkWindow(QStringLiteral("Befund laut Vorbefund"));
        reprint(c.senden);
        EXPECT_EQ(prompts(), c.prompts);
        EXPECT_EQ(remarkWindows, c.remarkWindows);
        EXPECT_EQ(lindgau, *c.printed ? QStringList{QString::fromLatin1(c.printed)} : QStringList{});
        EXPECT_EQ(gBefundValidateOnPrint, c.flagAfter);
        // The reader got the compact case number; the wait is bounded by the settings.
        EXPECT_EQ(readerArgs.value(0), "KH0000010000AB12");
        EXPECT_EQ(readerArgs.value(2), "D");
        // An answered request pauses once before the answer is read; an unanswered one uses up its
        // tries and pauses four times.
        EXPECT_EQ(pauses.size(), *c.answer ? 1 : 4);
        for (int ms : pauses) EXPECT_EQ(ms, 5);
    }
    // Takes the clock back from the last case's time to the starting time.
    clock::setForTest([base] { return base; });
    // One request row per click, keyed by patient, admission, date, time and workstation.
    const QStringList rows = requestRows();
    // The cases that print nothing leave a row too, because the request is written before the
    // answer is known.
    EXPECT_EQ(rows.size(), cases.size());
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
    // The key reads CHK, patient A2401001, admission 10, date 20260331, time 101500, workstation
    // WS7. The row itself holds the wide case number, although the reader was given the compact
    // one.
    EXPECT_EQ(rows.value(0), "CHKA24010011020260331101500WS7|KH000001    0000AB12");
}

// A failed archive check never lets the finding out, not even after "go on".
TEST_P(PatientFindings, AFailedArchiveCheckPrintsAndSendsNothing)
{
    association();
    // Throws in place of answering, as a lost connection would, so the window has no verdict from
    // the archive at all.
    lookupServices().CheckKorvadoc = [](const KorvadocCheck&, db::Database&) -> KorvadocAnswer {
        throw HemoraError(err::DbEngine, QStringLiteral("Verbindung verloren"));
    };
    for (const bool senden : {false, true}) {
        lindgau.clear();
        // Choosing to continue is the risky path: the code after the failed check goes on running
        // and must still not release the finding.
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        reprint(senden);
        EXPECT_TRUE(lindgau.isEmpty()) << senden;
        EXPECT_TRUE(printers->jobs().isEmpty()) << senden;
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Verbindung verloren")));
    }
}

// The newest reading decides: admission 1 has both codes, yet the incomplete reading of admission
// 2 makes the finding preliminary. Answering No ends the reprint before a request row is written.
TEST_P(PatientFindings, PreliminaryFindingAndSixteenCharacterCaseNumber)
{
    association();
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH0000010000AB12'"));
    // The newest determination has no second reading.
    reading(QStringLiteral("2"), 12, 0);
    const QString question = QStringLiteral("Es ist nur ein vorläufiger Blutgruppenbefund möglich\r\nWollen sie diesen drucken ?");
    platform::script::answer(platform::vbNo);
    reprint();
    EXPECT_EQ(prompts(), QStringList{question});
    EXPECT_EQ(platform::script::shown().value(0).title, "Blutgruppenbefund drucken");
    EXPECT_TRUE(requestRows().isEmpty());
    EXPECT_TRUE(lindgau.isEmpty());

    // The request row keeps the 16 characters while every read looks for the widened form, so the
    // reader's answer under 16 characters is not seen; going on prints with the widened form.
    answer = QStringLiteral("JA");
    // Two answers are needed: the first accepts the preliminary finding, the second goes on after
    // the archive's silence.
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbYes);
    reprint();
    // Everything before the first bar is the request key, so only the case number is compared.
    EXPECT_EQ(requestRows().value(0).section(QLatin1Char('|'), 1), "KH0000010000AB12");
    EXPECT_EQ(pauses.size(), 4);
    // The -1 in the seventh field marks the finding as preliminary; the complete findings in the
    // other tests have 0 there.
    EXPECT_EQ(lindgau, QStringList{"A2401001|10|KH000001    0000AB12|-1|0|3|-1|0"});
}

// While the hospital code is set, the 9999 reading is passed over and the older one, now without
// its second code, raises the question. With the code emptied, the same 9999 reading counts as
// complete: no question, and field seven is 0.
TEST_P(PatientFindings, MigrationUsersReadingDoesNotCountAtTheRegionalHospital)
{
    association();
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("9563"));
    // The older reading has no second reading; the newest is the migration user's.
    db().execute(QStringLiteral("UPDATE Patbgr_a SET code2 = 0"));
    reading(QStringLiteral("2"), 9999, 9999);
    answer = QStringLiteral("JA");
    platform::script::answer(platform::vbYes);
    reprint();
    EXPECT_EQ(prompts().value(0), QStringLiteral("Es ist nur ein vorläufiger Blutgruppenbefund möglich\r\nWollen sie diesen drucken ?"));
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QString());
    lindgau.clear();
    pauses.clear();
    // The first request row still stands, so a second click within the same second would produce
    // the same key. The new time is worked out once, in the capture; calling clock::now() inside
    // the function would make the clock ask itself.
    clock::setForTest([t = clock::now().addSecs(1)] { return t; });
    reprint();
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(lindgau.value(0).section(QLatin1Char('|'), 6, 6), "0");
}

TEST_P(PatientFindings, NoWardRowTakesTheLatestAdmission)
{
    association();
    db().execute(QStringLiteral("DELETE FROM Pat_stat"));
    row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("A24010013"), QStringLiteral("A2401001"), QStringLiteral("3"), -1});
    answer = QStringLiteral("JA");
    reprint();
    // Without ward rows the admission comes from Patdat, where the row just added, 3, is the
    // highest.
    EXPECT_EQ(lindgau.value(0).section(QLatin1Char('|'), 1, 1), "3");
}

// The archive hand-over that follows a save on association sites.
TEST_P(PatientFindings, HandOverAfterSave)
{
    association();
    const QString transfer = QStringLiteral("Daten ins Korvadoc übertragen");
    const QString tail = QStringLiteral("   Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    const QString abort = QStringLiteral("Befundung komplett abbrechen ?");
    const QString timeout = QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    const QString noLic = QStringLiteral("ohne LIC bzw. PID gibt es keine Übertragung ins Korvadoc !");
    // The finding goes out for admission 1 although ward rows exist for 9 and 10, and with an
    // empty case number, unlike the reprint. The last field is left open and added by each case:
    // "-1", or "0" when both the discrepancy and the abort question were answered No.
    const QString print = QStringLiteral("A2401001|1||0|0|1|0|");
    struct Case {
        const char* name;
        const char* lic;
        const char* answer;
        int tries;
        QList<int> dialogAnswers;
        QStringList prompts;
        bool request;
        int remarkWindows;
        QString printed;  // "" none
        int pauses;
    };
    const QList<Case> cases = {
        {"No to the transfer", "LIC9", "JA", 3, {platform::vbNo}, {transfer}, false, 0, "", 0},
        {"no LIC", "", "JA", 3, {platform::vbYes}, {transfer, noLic}, false, 0, "", 0},
        {"JA", "LIC9", "JA", 3, {platform::vbYes}, {transfer}, true, 0, print + "-1", 1},
        {"NEIN Yes: remark", "LIC9", "NEIN", 3, {platform::vbYes, platform::vbYes}, {transfer, "anders" + tail}, true, 1, print + "-1", 1},
        {"NEIN No abort", "LIC9", "NEIN", 3, {platform::vbYes, platform::vbNo, platform::vbYes}, {transfer, "anders" + tail, abort}, true, 0, "", 1},
        {"NEIN No No", "LIC9", "NEIN", 3, {platform::vbYes, platform::vbNo, platform::vbNo}, {transfer, "anders" + tail, abort}, true, 0,
         print + "0", 1},
        {"JAMOREKIS: remark", "LIC9", "JAMOREKIS", 3, {platform::vbYes}, {transfer}, true, 1, print + "-1", 1},
        {"no answer with no tries, go on", "LIC9", "", 0, {platform::vbYes, platform::vbYes}, {transfer, timeout}, true, 0, print + "-1", 2},
        {"no answer, stop", "LIC9", "", 3, {platform::vbYes, platform::vbNo}, {transfer, timeout}, true, 0, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is not advanced in this loop, so a row left by the preceding case could carry
        // the same key and would also spoil the count of one request.
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        // Three tries without an answer make four pauses; a setting of 0 still leads to two, so
        // the archive is waited for even then.
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), static_cast<short>(c.tries));
        lindgau.clear();
        pauses.clear();
        remarkWindows = 0;
        gBefundValidateOnPrint = 0;
        answer = QString::fromLatin1(c.answer);
        comment = QStringLiteral("anders");
        show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
        press("CAendern");
        // The number typed here is saved with the record and also decides whether a transfer is
        // possible, so each case sets it anew after the "no LIC" case has emptied it.
        type("Text1", QString::fromLatin1(c.lic));
        platform::script::clearShown();
        for (int a : c.dialogAnswers) platform::script::answer(a);
        if (c.remarkWindows) answerRemarkWindow(QStringLiteral("Rh laut Vorbefund"));
        press("CSpeichern");
        EXPECT_EQ(prompts(), c.prompts);
        EXPECT_EQ(requestRows().size(), c.request ? 1 : 0);
        EXPECT_EQ(remarkWindows, c.remarkWindows);
        EXPECT_EQ(lindgau, c.printed.isEmpty() ? QStringList{} : QStringList{c.printed});
        EXPECT_EQ(pauses.size(), c.pauses);
        // The save itself stands and the page leaves edit mode in every outcome.
        EXPECT_EQ(activeMaster(QStringLiteral("A2401001"), "dvnr1"), QStringList{QString::fromLatin1(c.lic)});
        EXPECT_TRUE(w("CAendern")->isVisible());
        for (const platform::ShownDialog& d : platform::script::shown()) EXPECT_EQ(d.title, "Patientendaten") << d.prompt.toStdString();
    }
}

// The PatientFindings tests are parameterised, and GoogleTest runs such tests only once their
// suite is instantiated.
HEMORA_DB_TEST_SUITE(PatientFindings);
