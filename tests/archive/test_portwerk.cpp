// The case-number check against the association's gateway, with the gateway program played by the
// test: once started, it writes its answer row under the request id it was given.
#include "archive/ArchiveTables.h"
#include "archive/Lindgau_portwerk.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "data/LookupFixture.h"
#include "platform/PlatformPrintWait.h"

namespace hemora::test {
namespace {

// Plays out a whole case-number check: the check starts a program, pauses until its row appears
// and compares that row with the local patient. The pause observer stands in for the program, so a
// test scripts the gateway by choosing what the observer writes while the check waits. Started
// programs, shown dialogs and pause lengths are recorded and compared afterwards. The observer,
// the pause length and the database globals outlive a single test, so TearDown resets them.
struct Portwerk : LookupTest {
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addArchiveTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one would go on and open a
        // second connection without a usable database.
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        // The blanks are deliberate: the request ids expected below end in plain "WS7", so the
        // workstation name has to be trimmed before it goes into the id.
        gWorkstation = QStringLiteral(" WS7 ");
        gateway = openAnother();
        // One millisecond instead of the 1000 that TearDown restores. It keeps the tests quick and
        // makes a waiting pause recognisable as a 1 in `pauses`.
        Lindgau::setPortwerkPauseForTest(1);
        settings::setText(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
        platform::setPauseObserverForTest([this](int ms) { pauses << ms; });
    }
    void TearDown() override
    {
        // The observers capture this fixture, and one test's observer also captures its locals, so
        // none may stay installed once the test is over.
        platform::setPauseObserverForTest(nullptr);
        Lindgau::setPortwerkPauseForTest(1000);
        // TearDown also runs after a skipped SetUp, where the gateway connection was never opened.
        if (gateway.isSet()) gateway.close();
        gWorkstation.clear();
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        LookupTest::TearDown();
    }
    // The gateway's answer, written as soon as the program was started.
    void answer(const QVariantList& values)
    {
        // Replaces the observer from SetUp, so it has to record the pauses itself. The values are
        // captured by copy because the observer runs long after answer() has returned.
        platform::setPauseObserverForTest([this, values](int ms) {
            pauses << ms;
            // The started program stays in the list of shell calls, so without this flag every
            // further pause would insert the row again.
            if (answered) return;
            for (const platform::ShellCall& c : platform::shellCalls())
                if (c.target.endsWith(QLatin1String("LDGAPATAUSKUNFT.EXE"))) {
                    // The program names the case it was asked for, unless the test gives another.
                    QVariantList row = values;
                    // The columns after the id are name, first name, birth date, sex, SVNR and az.
                    // Five values therefore leave az open, and the program's first argument fills
                    // it; a sixth value overrides that.
                    if (row.size() < 6) row << c.arguments.value(0);
                    gateway.execute(QStringLiteral("INSERT INTO LINDGAUPatientKommunikation (BefundId, familienname, vorname, gebdat, "
                                                   "geschl, SVNR, az) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                    QVariantList{c.arguments.value(1)} + row);
                    answered = true;
                }
        });
    }
    // Runs both halves in the order they depend on: the request yields the id under which the
    // answer is then looked up. An empty id means there is no answer, and the comparison is not
    // reached. `az` goes in by reference because the request may rewrite it.
    bool check(QString& az, const QString& gebdat = QStringLiteral("21.03.1970"), const QString& sex = QStringLiteral("W"))
    {
        const QString id = Lindgau::GetPatinfo4AZPortwerk(az);
        return !id.isEmpty() && Lindgau::ComparePortwerkAnswer(id, az, QStringLiteral("HUBER"), QStringLiteral("ANNA"), gebdat, sex, QString());
    }
    db::Database gateway;
    QList<int> pauses;
    bool answered = false;
};

TEST_P(Portwerk, TheGatewayIsAskedWithTheCompactNumberAndItsAnswerCompared)
{
    // The answer arrives after the first read: a second read finds it.
    answer({QStringLiteral(" huber "), QStringLiteral("anna"), QStringLiteral("1970.03.21"), QStringLiteral("m"), QStringLiteral("1234567")});
    // Three tries are allowed but two pauses are expected below, so the waiting has to end as soon
    // as the row is found.
    settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 3);
    QString az = QStringLiteral("KH000001    0000AB12");
    // Same names and date, only the sex differs: true without a question.
    EXPECT_TRUE(check(az));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].target, "C:/hmro_ws/LDGAPATAUSKUNFT.EXE");
    // The first argument is the case number without its four inner blanks. The second is the
    // request id: the clock's 2026-03-31 10:15:00 as fourteen digits, followed by the workstation.
    EXPECT_EQ(platform::shellCalls()[0].arguments, (QStringList{"KH0000010000AB12", "20260331101500WS7"}));
    EXPECT_EQ(az, "KH000001    0000AB12");
    EXPECT_EQ(pauses, (QList<int>{1, 1}));
}

TEST_P(Portwerk, NoAnswerInTime)
{
    // With 0 tries there is no pause at all, yet the user still gets the message; with 2 tries
    // there are two pauses before it.
    for (int tries : {0, 2}) {
        SCOPED_TRACE(tries);
        // Prompts and pauses pile up over the passes, and both are compared as complete lists.
        platform::script::clearShown();
        pauses.clear();
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), static_cast<short>(tries));
        QString az = QStringLiteral("KH0000010000AB12");
        EXPECT_FALSE(check(az));
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine LGaPortwerk Information für Patient erhalten, kein Vidieren möglich"});
        EXPECT_EQ(pauses.size(), tries);
        // Widened after the start.
        EXPECT_EQ(az, "KH000001    0000AB12");
    }
}

TEST_P(Portwerk, OnlyTheAnswerToThisCheckCounts)
{
    // The 400 ms matter: when the id of this second is taken, the check has to wait the remaining
    // 600 ms for the next one.
    QDateTime now(QDate(2026, 3, 31), QTime(10, 15, 0, 400));
    clock::setForTest([&] { return now; });
    // Declared after `now`, so it is destroyed first and the clock lets go of the reference before
    // the variable is gone, even when an ASSERT leaves the test early.
    struct Release {
        ~Release() { clock::setForTest(nullptr); }
    } restoreClock;  // the clock reads `now` no longer than the test runs
    // The program, once started, writes a row naming the case `az`; every pause moves the clock on.
    const auto program = [&](const QString& name, const QString& vorname, const QString& gebdat, const QString& az) {
        answered = false;
        platform::setPauseObserverForTest([&, name, vorname, gebdat, az](int ms) {
            pauses << ms;
            // Moving the clock by the pause is what lets a wait for the next second succeed; with
            // a standing clock the id would stay taken.
            now = now.addMSecs(ms);
            if (answered) return;
            for (const platform::ShellCall& c : platform::shellCalls())
                if (c.target.endsWith(QLatin1String("LDGAPATAUSKUNFT.EXE"))) {
                    // Sex is fixed to 'W', the same as check() passes by default, so only the case
                    // number can decide the outcome.
                    gateway.execute(QStringLiteral("INSERT INTO LINDGAUPatientKommunikation (BefundId, familienname, vorname, gebdat, "
                                                   "geschl, az) VALUES (?, ?, ?, ?, 'W', ?)"),
                                    {c.arguments.value(1), name, vorname, gebdat, az});
                    answered = true;
                }
        });
    };
    // An earlier check of this case in the same second left its answer (another patient) under
    // the id this check would take; the gateway then answers with another case.
    gateway.execute(QStringLiteral("INSERT INTO LINDGAUPatientKommunikation (BefundId, familienname, vorname, gebdat, az) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {QStringLiteral("20260331101500WS7"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("21.03.1970"),
                     QStringLiteral("KH000001    0000AB12")});
    program(QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("21.03.1970"), QStringLiteral("KH0000020000AB13"));
    settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 2);
    QString az = QStringLiteral("KH0000010000AB12");
    // Name, birth date and sex all match the local patient. The check fails solely because the row
    // under its id names case KH0000020000AB13.
    EXPECT_FALSE(check(az));
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].arguments, (QStringList{"KH0000010000AB12", "20260331101501WS7"}));
    // 600 ms take the clock from 10:15:00.400 to 10:15:01.000, which gives the id ending in 01WS7;
    // the two single milliseconds are the tries that follow.
    EXPECT_EQ(pauses, (QList<int>{600, 1, 1}));
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine LGaPortwerk Information für Patient erhalten, kein Vidieren möglich"});

    // The gateway's row of this case, in the compact or the wide form, is the answer.
    for (const char* form : {"KH0000030000AB14", "KH000003    0000AB14"}) {
        platform::script::clearShown();
        // The observer writes a row for each start still listed, so an old start would bring in a
        // row under an old id.
        platform::clearShellCalls();
        // Rows of earlier passes stay in the table. A new second gives each pass an id of its own,
        // for instance 10:15:02 in the first one.
        now = now.addSecs(1);
        program(QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("21.03.1970"), QString::fromLatin1(form));
        az = QStringLiteral("KH0000030000AB14");
        EXPECT_TRUE(check(az)) << form;
        EXPECT_TRUE(platform::script::shown().isEmpty()) << form;
    }
}

// ComparePortwerk takes two complete persons and needs no database. It is exact about case:
// "Huber" against "HUBER" already raises the first question, whereas ComparePortwerkAnswer
// accepted " huber " for "HUBER" above.
TEST(PortwerkCompare, QuestionsOnlyWhereTheDataDiffer)
{
    platform::ScriptedDialogs dialogs;
    const QString first = QStringLiteral("Patientendaten Hemora zu LGAPortwerk sind unterschiedlich !! ");
    const QString second = QStringLiteral("Geschlecht Hemora zu LGAPortwerk ist unterschiedlich !! ");
    const Lindgau::PortwerkPerson local{QStringLiteral("Huber"), QStringLiteral("ANNA"), QStringLiteral("21.03.1970"), QStringLiteral("W"),
                                        QString()};
    struct Case {
        const char* name;
        Lindgau::PortwerkPerson gateway;
        QList<int> answers;
        QStringList heads;
        bool result;
    };
    // The first question decides whether to go on. No ends with false, and Yes leads to the second
    // question if the sexes differ. In the last case sex and insurance number both differ, but
    // name and date agree, so nothing is asked and the result is true.
    const QList<Case> cases = {
        {"names differ in case", {"HUBER", "ANNA", "21.03.1970", "W", "1234"}, {platform::vbNo}, {first}, false},
        {"Yes, same sex", {"HUBER", "ANNA", "21.03.1970", "W", "9999"}, {platform::vbYes}, {first}, true},
        {"Yes, sex differs, Yes", {"HUBER", "ANNA", "21.03.1970", "M", ""}, {platform::vbYes, platform::vbYes}, {first, second}, true},
        {"Yes, sex differs, No", {"HUBER", "ANNA", "21.03.1970", "M", ""}, {platform::vbYes, platform::vbNo}, {first, second}, false},
        {"insurance number alone", {"Huber", "ANNA", "21.03.1970", "M", "9999"}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        EXPECT_EQ(Lindgau::ComparePortwerk(local, c.gateway), c.result);
        QStringList heads;
        for (const platform::ShownDialog& d : platform::script::shown()) {
            // The prompt's lines are separated by a carriage return; only the first one tells the
            // two questions apart.
            heads << d.prompt.section(QLatin1Char('\r'), 0, 0);
            EXPECT_EQ(d.title, "Hemora-Vidierung");
        }
        EXPECT_EQ(heads, c.heads);
    }
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    Lindgau::ComparePortwerk(local, {"HUBER", "ANNA", "", "", "1234"});
    // Each of the five fields is followed by a blank, empty ones too. That gives two blanks after
    // the W, where the insurance number is missing, and three between ANNA and 1234, where date
    // and sex are missing.
    EXPECT_EQ(platform::script::shownPrompts().value(0),
              first + "\rHemora: Huber ANNA 21.03.1970 W  \rLGAPortwerk: HUBER ANNA   1234 \rsoll die AZ gespeichert werden ?");
}

// Covers the TEST_P cases of the fixture; PortwerkCompare is a plain TEST and runs without it.
HEMORA_DB_TEST_SUITE(Portwerk);

}  // namespace
}  // namespace hemora::test
