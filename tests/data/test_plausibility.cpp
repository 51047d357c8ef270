/*
 * Drives Module8::bgr_pruefung with entered blood groups and checks whether a reading stands, is
 * refused or is confirmed, first against the patient's master group and then against an earlier
 * first reading. The fixture swaps the lookup services for lambdas that note each call as text, so
 * a test can compare which services ran, with which arguments and in what order. The other effects
 * are read back from where they land: aktiv in patbgr_a, the stored group in patstamm, the prompts
 * shown and the log file. Settings switch the rules between cases, and the last test calls
 * bloodgroup::checkAgainstStored directly, inside a transaction.
 */
#include "LookupFixture.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "data/BloodGroupCheck.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"

#include <QFile>

using namespace hemora;

namespace {

// The services, the pause hook and several globals outlive a test object, so whatever SetUp
// installs here must be taken back in TearDown.
struct Plausibility : test::LookupTest {
    // Journal of the service calls in the order they happen. check() does not empty it, so a test
    // that compares it after several checks clears it in between.
    QStringList calls;
    QString flags;  // flags of the last Ortho test record, "1" for set
    void SetUp() override
    {
        test::LookupTest::SetUp();
        // A skip in the base SetUp only leaves that function. Without this test the code below
        // would go on to insert rows although the test is skipped.
        if (IsSkipped()) return;
        // The pause is noted instead of waited for. Where a test compares the whole journal, an
        // unexpected pause therefore fails it too.
        Module8::setBgrPruefungPauseForTest([this] { calls << QStringLiteral("pause"); });
        LookupServices& s = lookupServices();
        s.bgr_erstergebnis_eintrag = [this](const QString& pnr, const QString& a, const QString& bgr, short akut, db::Database&, const ReadingCells&) {
            calls << QStringLiteral("erst %1 %2 %3 %4").arg(pnr, a, bgr).arg(akut);
            // The replacement sets the global itself, so it stays set for later checks in the same
            // test until TearDown puts it back to 0.
            gBgrFirstResultDone = 1;
        };
        s.bgr_zweitergebnis_eintrag = [this](const QString& pnr, const QString& a, const QString& bgr, db::Database&, bool abo, bool sign,
                                             FiledResult* filed, bloodgroup::Single) {
            // The two overwrite flags appear only when set. An expected "zweit P1 0002 A +"
            // therefore also states that neither the ABO part nor the sign was to be replaced.
            calls << QStringLiteral("zweit %1 %2 %3").arg(pnr, a, bgr) + (abo ? QStringLiteral(" NB") : QString()) +
                         (sign ? QStringLiteral(" N") : QString());
            // The filed reading is optional for the caller. These fixed values are what the
            // validation lambda below expects to be handed on unchanged.
            if (filed) *filed = {{QStringLiteral("R1")}, QStringLiteral("A  pos")};
            return true;
        };
        // Only the rows the confirmation named are validated, and only with the reading it filed.
        s.SetVidierung4Tabelle = [this](const Released&, const QString& t, const QString&, const QString&, const FiledResult& filed, db::Database&) {
            const bool asFiled = filed.rows == QStringList{QStringLiteral("R1")} && filed.result == QLatin1String("A  pos");
            // A plain "vid PATBGR_A" means the filed rows and result arrived unchanged. Anything
            // else is appended, for example "vid PATBGR_A R2/A  pos", so a failing comparison
            // shows what was passed instead.
            calls << QStringLiteral("vid ") + t + (asFiled ? QString() : QStringLiteral(" ") + filed.rows.join(QLatin1Char(',')) + QLatin1Char('/') + filed.result);
        };
        s.WriteErgDWLang4BGR = [this](const QString&, const QString&, const QString& dw, db::Database&) {
            calls << QStringLiteral("dw ") + dw;
        };
        s.WriteRhPosNeg = [this](const QString&, const QString&, short v, bool first, db::Database&) {
            calls << QStringLiteral("rhposneg %1 %2").arg(v).arg(first);
        };
        s.Ortho_Export = [this](std::vector<OrthoPatient>& p, std::vector<OrthoTest>& t, db::Database&) -> short {
            // at(0) throws on an empty list, so an export without a patient or a test cannot pass
            // unnoticed.
            calls << QStringLiteral("ortho %1 %2").arg(p.at(0).pnr, p.at(0).aufnahme);
            flags.clear();
            // Only -1 counts as set; any other value is written as 0. The first character belongs
            // to the first flag.
            for (short f : t.at(0).flags) flags += f == -1 ? QLatin1Char('1') : QLatin1Char('0');
            return 0;
        };
        // The log lies in a file that outlasts the test, while the tests expect it empty or with
        // exact content.
        QFile::remove(logPath());
        // Both admissions start active, so withdrawn() is false for each until a check changes it.
        // code1 is filled on purpose: the clean-up in the second-reading loops deletes rows where
        // it is NULL.
        row("patbgr_a", {"pnr", "aufnahme", "code1", "aktiv"}, {"P1", "0002", 0, -1});
        row("patbgr_a", {"pnr", "aufnahme", "code1", "aktiv"}, {"P1", "0001", 0, -1});
        gUserCode = QStringLiteral("17");
    }
    void TearDown() override
    {
        // The hook and the service lambdas capture this, so they have to go before the fixture
        // object does; a later call would otherwise reach a destroyed test.
        Module8::setBgrPruefungPauseForTest(nullptr);
        lookupServices() = LookupServices();
        gBgrFirstResultDone = 0;
        gUserCode.clear();
        test::LookupTest::TearDown();
    }
    static QString logPath() { return platform::ProgramFile(QStringLiteral("BLUTGRUPPE.LOG")); }
    static QByteArray log()
    {
        QFile f(logPath());
        // A missing file reads as empty, so "nothing logged" needs no file to exist. It is opened
        // without text mode, which keeps the \r\n line ends for the byte comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    struct Result {
        short ok;
        QString eoz;
        QString master;
    };
    // Runs one check for patient P1. The tests pass codecount 0 for a first reading and 1 for a
    // second one, which then also needs first. No overwrite answers are passed; the test that
    // needs them calls bgr_pruefung itself.
    Result check(const char* reading, const char* master, short codecount, const char* aufnahme = "0002",
                 const char* first = "", const char* remark = "", const char* dw = "", const char* dwStamm = "")
    {
        QString m = QString::fromUtf8(master);
        // The outputs start with values the check does not produce in these tests. "caller" coming
        // back shows that eoz was left alone, and an ok of 9 would fail an expectation of either 0
        // or 1.
        QString eoz = QStringLiteral("caller");
        short ok = 9;
        Module8::bgr_pruefung(QString::fromUtf8(reading), m, QString::fromUtf8(first), 0, codecount,
                              QString::fromUtf8(aufnahme), "P1", ok, QString::fromUtf8(remark), nullptr, db(), eoz,
                              QString::fromUtf8(dw), QString::fromUtf8(dwStamm), 0, 0);
        // The master goes in and out: the check may replace the caller's copy with the stored
        // group, so it is returned as well.
        return {ok, eoz, m};
    }
    // Looks for any inactive row of the admission. A withdrawn row stays inactive for the rest of
    // the test unless it is set back to -1, as the second-reading loops do.
    bool withdrawn(const char* aufnahme = "0002")
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = ? AND aktiv = 0"),
                           {QString::fromUtf8(aufnahme)})
                   ->toInt() > 0;
    }
};

TEST_P(Plausibility, FirstReadingAgainstTheMaster)
{
    // The readings differ from the fourth character on, yet the check passes: only "A +" is
    // compared with the master here. The remark is expected in Dat_An.
    Result r = check("A +ccD.ee-", "A +CcD.ee+", 0, "0002", "", "Bemerkung zur Bestimmung");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.eoz, QStringLiteral("BGR1"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("erst P1 0002 A +ccD.ee- 0")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Dat_An WHERE Anm1 = 'Bemerkung zur Bestimmung'"))->toInt(), 1);
    EXPECT_FALSE(withdrawn());
    EXPECT_TRUE(log().isEmpty());

    calls.clear();
    // With one reading sufficient, the same check records, confirms and validates, in that order.
    // The validation needs the rows that the confirmation has filed.
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    r = check("A +", "A +CcD.ee+", 0);
    EXPECT_EQ(calls, (QStringList{"erst P1 0002 A + 0", "zweit P1 0002 A +", "vid PATBGR_A"}));
    calls.clear();
    check("A +", "A +", 0, "0001");  // the first admission never counts twice
    EXPECT_EQ(calls, QStringList{QStringLiteral("erst P1 0001 A + 0")});
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Plausibility, MismatchWithTheMasterIsLoggedWarnedAndWithdrawn)
{
    // The fixed time has a single-digit hour because the log writes it without a leading zero, as
    // "9:05:07", but pads minutes and seconds.
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(9, 5, 7)); });
    gAppWindowCount = 3;
    const Result r = check("B +CcD.ee+", "A +CcD.ee+", 0);
    // Put back before the expectations, since this global is not reset by TearDown. Its value 3
    // ends the first log line, after the user code 17.
    gAppWindowCount = 0;
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.eoz, QStringLiteral("caller"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(withdrawn());
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! ")});
    // Both groups are logged with the three compared characters only, although ten were entered.
    EXPECT_EQ(log(), QByteArray("2026.03.31  9:05:07 17 3\r\n\r\nPATSTAMM-BGR -->   A +\r\nEINGABE-BGR --->   B +\r\n\r\n\r\n"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Plausibility, ShorterReadingSetsTheCompareLength)
{
    // A reading shorter than the setting is compared over its own length, a longer one over three
    // characters. "A +cc" has five, fewer than 6, and fails at the fourth; "A +ccD.ee+" has ten
    // and passes although it differs at the same place.
    settings::setInteger(QStringLiteral("BGR_TEST_TO_STAMM_LEN"), 6);
    EXPECT_EQ(check("A +Cc", "A +CcD.ee+", 0).ok, 1);  // five characters compared
    EXPECT_EQ(check("A +cc", "A +CcD.ee+", 0).ok, 0);
    EXPECT_EQ(check("A +ccD.ee+", "A +CcD.ee+", 0).ok, 1);  // at least as long: three
}

TEST_P(Plausibility, WeakDAndRhCodeMismatchesWithdrawWithoutLog)
{
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    // The groups agree, so the refusal comes from the weak D text alone: "Typ 1" against an empty
    // master text counts as a mismatch for a first reading.
    const Result r = check("A +", "A +", 0, "0002", "", "", "Typ 1", "");
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Eingabe für DW-Lang stimmt nicht mit der im Patientenstamm überein! ")});
    EXPECT_TRUE(withdrawn());
    EXPECT_TRUE(log().isEmpty());
}

// A master "NB" or Rh "N" takes a part only from a reading that confirms: a first reading asks
// nothing and replaces nothing; an agreeing second reading, or one standing alone on a further
// admission of a one-reading site, asks, and hands the answers to the confirming unit.
TEST_P(Plausibility, NotDeterminableMasterMayBeReplaced)
{
    row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, "NBN"});
    Result r = check("A +", "NBN", 0);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("erst P1 0002 A + 0")});
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("NBN"));

    // The second person's agreeing reading: asked, the answers go with the confirmation.
    const auto second = [&](int abo, int sign) {
        platform::script::clearShown();
        // Answers are queued before the check and used in the order of the questions, ABO first
        // and then the sign.
        platform::script::answer(abo);
        platform::script::answer(sign);
        QString m = QStringLiteral("NBN"), eoz;
        short ok = 9;
        // Both start as true, so the expected false after two "No" answers proves that the check
        // wrote them.
        Module8::BgrOverwrite answers{true, true};
        Module8::bgr_pruefung(QStringLiteral("A +"), m, QStringLiteral("A +"), 0, 1, QStringLiteral("0002"), "P1", ok, QString(), nullptr,
                              db(), eoz, QString(), QString(), 0, 0, &answers);
        EXPECT_EQ(ok, 1);
        return answers;
    };
    Module8::BgrOverwrite answers = second(platform::vbNo, platform::vbNo);
    EXPECT_FALSE(answers.abo || answers.sign);
    // This has to stop the test when it fails, because the next lines index both entries.
    ASSERT_EQ(platform::script::shown().size(), 2);
    EXPECT_EQ(platform::script::shown()[0].prompt,
              QStringLiteral("BGR Stammdaten ist NB, wollen sie den Wert mit der aktuellen BGR A  überschreiben ?"));
    EXPECT_EQ(platform::script::shown()[1].prompt,
              QStringLiteral("RH-Faktor Stammdaten ist N, wollen sie den Wert mit dem aktuellen RH-Faktor + überschreiben ?"));
    answers = second(platform::vbYes, platform::vbYes);
    EXPECT_TRUE(answers.abo && answers.sign);
    // Nothing replaced before the confirmation itself.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("NBN"));
    // The row count would also reveal a replacement stored as an additional row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm"))->toInt(), 1);

    // A one-reading site stands a reading alone only against a master holding ABO and sign: onto
    // "NBN" or "A N" the first reading is recorded and waits for another person's, nothing asked.
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    for (const char* stored : {"NBN", "A N"}) {
        SCOPED_TRACE(stored);
        // The stored row changes together with the master passed in, because the check reads the
        // stored group as well and would otherwise compare with the previous one.
        db().execute(QStringLiteral("UPDATE patstamm SET bgr = ?"), {QString::fromLatin1(stored)});
        calls.clear();
        platform::script::clearShown();
        r = check("A +", stored, 0);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(calls, QStringList{QStringLiteral("erst P1 0002 A + 0")});
        EXPECT_TRUE(platform::script::shown().isEmpty());
    }
    db().execute(QStringLiteral("UPDATE patstamm SET bgr = 'NBN'"));

    platform::script::clearShown();
    check("NB", "NB", 0, "0001");  // both not determinable: no question
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

// The screen showed "NB", but another workstation has stored a group since: no question is asked
// about a master the reading contradicts, and the check compares with the stored group.
TEST_P(Plausibility, GroupStoredElsewhereSinceTheQuestionIsKept)
{
    row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, "B +"});
    const Result r = check("A +", "NBN", 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("B +"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm"))->toInt(), 1);
    // The caller's "NBN" comes back as "B +", so the caller goes on with the group that is stored.
    EXPECT_EQ(r.master, QStringLiteral("B +"));
    EXPECT_EQ(r.ok, 0);  // "A +" against "B +": not plausible
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! ")});
    EXPECT_TRUE(withdrawn());
}

// A reading of another ABO or sign than the stored group replaces nothing of it, whatever part of
// the stored group is "not determined": nothing is asked, the reading is refused and withdrawn.
TEST_P(Plausibility, AContradictingReadingAsksNothingAndReplacesNothing)
{
    // The contradiction lies in the part that both sides hold: the ABO in the first and third
    // case, the sign in the second, where "NB+" meets "B -".
    const struct {
        const char* stored;
        const char* reading;
    } cases[] = {{"A N", "B +"}, {"NB+", "B -"}, {"A N", "B N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.reading);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, c.stored});
        platform::script::clearShown();
        // "Yes" is ready for both questions, so a question asked by mistake would be agreed to and
        // could show up in the stored row.
        platform::script::answer(platform::vbYes);
        platform::script::answer(platform::vbYes);
        const Result r = check(c.reading, c.stored, 0);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm"))->toInt(), 1);
        for (const QString& prompt : platform::script::shownPrompts()) EXPECT_FALSE(prompt.contains(QStringLiteral("überschreiben")));
        EXPECT_TRUE(withdrawn());
    }
    // Agreeing where both hold a part, a first reading stands and replaces nothing either.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, "A N"});
    platform::script::clearShown();
    EXPECT_EQ(check("A +", "A N", 0).ok, 1);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("A N"));
}

TEST_P(Plausibility, WithoutMasterComparison)
{
    // With the setting at 0 a different master still refuses the reading, but the row stays
    // active.
    settings::setInteger(QStringLiteral("BGR_TEST_TO_STAMM"), 0);
    EXPECT_EQ(check("A +", "B +", 0).ok, 0);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(withdrawn());
    EXPECT_EQ(check("A +", "", 0, "0001").ok, 1);  // first admission without master: recorded
    settings::setInteger(QStringLiteral("BGR_TEST_TO_STAMM"), 1);
    // Even where one reading suffices, it is not confirmed without a master to compare with:
    // "erst" is recorded and no "zweit" follows.
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    calls.clear();
    EXPECT_EQ(check("A +", "", 0, "0002").ok, 1);  // further admission without master: first reading only
    EXPECT_EQ(calls, QStringList{QStringLiteral("erst P1 0002 A + 0")});
}

// One pair of readings with the value for BGR_1_UND_2_UNGLEICH_LANG. An empty message means that
// no prompt may appear.
struct SecondCase {
    const char* first;
    const char* second;
    int unequalLengths;
    short ok;
    const char* message;
};

TEST_P(Plausibility, SecondReadingAgainstTheFirst)
{
    // With the setting at 0, "A +" against ten characters is refused; with 1 the shared "A +" is
    // enough. The last two cases keep the messages apart: "A +CcD.ee +" has eleven characters
    // against ten and is reported as a formula mismatch, while equally long readings that differ
    // only in the last sign are reported as a group mismatch.
    const SecondCase cases[] = {
        {"A +CcD.ee+", "A +CcD.ee+", 0, 1, ""},
        {"A +", "A +", 0, 1, ""},
        {"A +", "A +CcD.ee+", 0, 0, "Die Blutgruppe stimmt nicht mit der Ersteingabe überein!"},
        {"A +CcD.ee+", "A +CcD.ee+ extra", 0, 1, ""},
        {"A", "A +", 0, 0, "Die Länge der Blutgruppeingabe 1 oder 2 ist kleiner 3!"},
        {"A +", "A +CcD.ee+", 1, 1, ""},
        {"A +CcD.ee", "A +CcD.ee+", 1, 1, ""},
        {"A +CcD.ee +", "A +CcD.ee+", 1, 0, "Die Rhesusformel und/oder Kell stimmt nicht mit der Ersteingabe überein!"},
        {"A +CcD.ee-", "A +CcD.ee+", 1, 0, "Die Blutgruppe stimmt nicht mit der Ersteingabe überein!"},
    };
    for (const SecondCase& c : cases) {
        platform::script::clearShown();
        // Each case must start with active rows, or withdrawn() would still see the previous
        // refusal. The delete keeps the seeded rows, whose code1 is 0.
        db().execute(QStringLiteral("UPDATE patbgr_a SET aktiv = -1"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a WHERE code1 IS NULL OR intpatbgr IS NOT NULL"));
        settings::setInteger(QStringLiteral("BGR_1_UND_2_UNGLEICH_LANG"), c.unequalLengths);
        // The master is empty and patstamm has no row for P1, so the two readings alone decide.
        const Result r = check(c.second, "", 1, "0002", c.first);
        EXPECT_EQ(r.ok, c.ok) << c.first << " / " << c.second;
        const QStringList prompts = platform::script::shownPrompts();
        EXPECT_EQ(prompts.join(QLatin1Char('|')), QString::fromUtf8(c.message)) << c.first << " / " << c.second;
        // A reading refused for its length is not withdrawn: ok is 0 but the row stays active,
        // unlike after a mismatch.
        const bool lengthRefusal = QString::fromUtf8(c.message).startsWith(QStringLiteral("Die Länge"));
        EXPECT_EQ(withdrawn(), c.ok == 0 && !lengthRefusal) << c.first << " / " << c.second;
    }
    EXPECT_TRUE(calls.isEmpty());  // a second reading records nothing itself
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// With BGR_2_CHECK_TOTAL_LENGTH 0 the readings are compared over exactly BGR_TEST_LEN characters:
// a difference behind them passes, one within them does not.
TEST_P(Plausibility, SecondReadingWithoutTotalLengthComparesTheTestLengthOnly)
{
    // "X1" and "X2" differ at the thirteenth character, which counts with -1 and not with 0. The
    // third pair differs at the tenth and is refused, so the compared length must cover at least
    // ten characters.
    const struct { int total; const char* first; const char* second; short ok; } cases[] = {
        {-1, "A +CcD.ee+ X1", "A +CcD.ee+ X2", 0},
        {0, "A +CcD.ee+ X1", "A +CcD.ee+ X2", 1},
        {0, "A +CcD.ee+", "A +CcD.ee-", 0},
        {0, "A +", "A +CcD.ee+", 0},
    };
    for (const auto& c : cases) {
        db().execute(QStringLiteral("UPDATE patbgr_a SET aktiv = -1"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a WHERE code1 IS NULL OR intpatbgr IS NOT NULL"));
        settings::setInteger(QStringLiteral("BGR_2_CHECK_TOTAL_LENGTH"), c.total);
        EXPECT_EQ(check(c.second, "", 1, "0002", c.first).ok, c.ok) << c.total << " " << c.first << " / " << c.second;
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Plausibility, SecondReadingLogAndWeakDText)
{
    check("A +CcD.ee+", "", 1, "0002", "A +");
    // The clock is not fixed in this test, so the first line with the time is cut off. The short
    // first reading is padded with blanks to ten characters.
    EXPECT_EQ(log().mid(log().indexOf("\r\n\r\n") + 4),
              QByteArray("ERSTEINGABE-BGR   -->   A +       \r\nZWEITEINGABE-BGR --->   A +CcD.ee+\r\n"
                         "AUFNAHME         --->   0002\r\n\r\n\r\n"));
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    EXPECT_EQ(check("A +", "", 1, "0002", "A +", "", "Typ 2", "").ok, 1);  // none stored: not compared
    EXPECT_EQ(check("A +", "", 1, "0002", "A +", "", "Typ 2", "Typ 1").ok, 0);
}

TEST_P(Plausibility, OrthoOrderAfterAMismatch)
{
    settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    row("patstamm", {"pnr", "aktiv", "gebdat", "bgr"}, {"P1", -1, "1960.02.01", "A +"});
    check("B +", "A +", 0, "0002");
    EXPECT_TRUE(calls.contains(QStringLiteral("ortho P1 0002")));
    // The flags depend on the admission: the first and second are set for "0002", the second,
    // fourth and fifth for "0001". ORTHO_BGRLANGWITHRHFO then adds the eighth.
    EXPECT_EQ(flags, QStringLiteral("1100000000"));
    check("B +", "A +", 0, "0001");
    EXPECT_EQ(flags, QStringLiteral("0101100000"));
    settings::setInteger(QStringLiteral("ORTHO_BGRLANGWITHRHFO"), 1);
    check("B +", "A +", 0, "0001");
    EXPECT_EQ(flags, QStringLiteral("0101100100"));

    db().execute(QStringLiteral("UPDATE patstamm SET gebdat = '2026.01.01'"));  // a child
    check("B +", "A +", 0, "0002");
    // All zeros still proves that the export ran: without a call, flags would keep the
    // "0101100100" of the check before.
    EXPECT_EQ(flags, QStringLiteral("0000000000"));
    settings::setInteger(QStringLiteral("KIND_ORTHO"), 1);
    check("B +", "A +", 0, "0001");
    EXPECT_EQ(flags, QStringLiteral("1101000100"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The patient's stored group as it stands, not the screen's copy, is the reference of a second
// reading too: one that agrees with its own first reading but not with the master (a mislabelled
// tube of another admission) confirms nothing, is withdrawn and leaves the stored group.
TEST_P(Plausibility, SecondReadingAgainstTheStoredGroupIsRefusedAndTheMasterKept)
{
    // Even with this setting on, the stored group must survive the mismatch, on the first
    // admission as well as on a further one.
    settings::setInteger(QStringLiteral("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR"), 1);
    row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, "A +        -"});
    for (const char* aufnahme : {"0002", "0001"}) {
        SCOPED_TRACE(aufnahme);
        platform::script::clearShown();
        calls.clear();
        const Result r = check("B +", "", 1, aufnahme, "B +");  // the screen read no master
        EXPECT_EQ(r.ok, 0);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(withdrawn(aufnahme));
        // This text has a second line naming both groups, each cut to three characters, which the
        // warning for a first reading lacks.
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! \r\n"
                                             "Patientenstamm: A +  Eingabe: B +")});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("A +        -"));
    }
    // Agreeing with both it stands; a first reading against the master is refused whatever the
    // screen's copy said.
    platform::script::clearShown();
    EXPECT_EQ(check("A +", "", 1, "0002", "A +").ok, 1);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // The master passed in agrees with the reading, but the stored "A +" does not, and the stored
    // one decides.
    EXPECT_EQ(check("B +", "B +", 0, "0002").ok, 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// One stored master group and one group about to be written; refused means that checkAgainstStored
// returns a text instead of nothing.
struct StoredCase {
    const char* stored;  // nullptr: no master row
    const char* group;
    bool refused;
};

TEST_P(Plausibility, TheStoredGroupDecidesWhatMayBeWrittenOrConfirmed)
{
    // The Rh formula has to fit the sign as well: "A +ccddee" has a plus but no D, and "A -CcD.ee"
    // a minus with a D. "Dw" passes with a minus, "Du" and "D6" with a plus. "NB" on either side,
    // an empty group or no row gives nothing to contradict, yet "0 +ccddee" is refused without a
    // row because it contradicts itself.
    const StoredCase cases[] = {
        {"A +        -", "A +CcD.ee-", false}, {"A +", "B +", true},         {"A +", "A -", true},
        {"0 -", "0 -ccddee", false},           {"A +", "A +ccddee", true},   {"A -", "A -CcD.ee", true},
        {"A -", "A -CcDwee", false},           {"A +", "A +CcDuee", false},  {"A +", "A +ccD6ee+", false},
        {"", "B +", false},                    {nullptr, "AB+", false},      {"NB", "B +", false},
        {"A +", "NB", false},                  {"AB+", "AB+CcDpEe", false},  {nullptr, "0 +ccddee", true},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.stored ? c.stored : "(none)"), QString::fromUtf8(c.group)).toStdString());
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        if (c.stored) row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, c.stored});
        std::optional<QString> refusal;
        // The result is carried out of the transaction by reference, so the expectation runs after
        // the unit of work has ended.
        db().transaction([&] {
            refusal = bloodgroup::checkAgainstStored(db(), {QStringLiteral("P1"), QStringLiteral("0002"), bloodgroup::Road::FirstReading,
                                                            QString::fromUtf8(c.group)});
        });
        EXPECT_EQ(refusal.has_value(), c.refused);
    }
    // Only inside a unit of work: the read locks the row the caller then writes.
    EXPECT_THROW(bloodgroup::checkAgainstStored(db(), {QStringLiteral("P1"), QStringLiteral("0002"), bloodgroup::Road::FirstReading,
                                                       QStringLiteral("A +")}),
                 HemoraError);
}

// Parameterised tests run only once their suite is instantiated, and the fixture's name is visible
// only inside this unnamed namespace.
HEMORA_DB_TEST_SUITE(Plausibility);

}  // namespace
