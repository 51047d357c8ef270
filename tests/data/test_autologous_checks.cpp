/*
 * Checks whether a product is autologous or active, whether a patient has autologous units held
 * for her, and whether such units of namesakes lead to a question before going on. Products,
 * patients and units are rows written through the fixture; dialog answers are scripted before a
 * call and the prompts read after it. The product predicates take no database argument and depend
 * on the global connection settings, which the failure test redirects.
 */
#include "LookupFixture.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "data/Module8_checks.h"
#include "support/AfterStatement.h"

using namespace hemora;

namespace {

// The statement watcher captures nothing, so its count lives here. It outlasts a test and has to
// be zeroed before use.
int& productReads()
{
    static int n = 0;
    return n;
}

struct AutologousChecks : test::LookupTest {
    void SetUp() override
    {
        test::LookupTest::SetUp();
        // A skip in the base SetUp returns only from the base, so without this check the rows
        // below would still be written.
        if (IsSkipped()) return;
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EB", -1, -1});
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EK", 0, -1});
        // TK stands twice with opposite flags, which lets the tests tell which row an answer rests
        // on.
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"TK", 0, 0});
        row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"TK", -1, -1});
        row("blutart", {"blutart", "aktiv"}, {"NUL", -1});
        patient("P1", "MEIER", "ANNA", "1960.02.01");
        patient("P2", "MEIER", "ANNA", "1961.03.02");
        // This date is already in the order the prompt uses and appears unchanged, while
        // 1961.03.02 is shown as 02.03.1961.
        patient("P3", "HUBER", "EVA", "01.01.1970");
    }
    void patient(const char* pnr, const char* name, const char* vorname, const char* gebdat)
    {
        row("patstamm", {"pnr", "aktiv", "name", "vorname", "gebdat"}, {pnr, -1, name, vorname, gebdat});
    }
    void unit(const char* knr, const char* bart, const char* pnr, const char* stat, int aktiv = -1)
    {
        row("blutban1", {"KNR", "bart", "Pnr", "stat", "AKTIV"}, {knr, bart, pnr, stat, aktiv});
    }
    // Asks on behalf of P1; true means the caller may go on.
    bool namesake(const char* name, const char* vorname, const char* vonwo = "KONSZU", const char* bart = "EK")
    {
        return Module8::Check4AuthologeKonservenWithName_Vorname(QString::fromUtf8(name), QString::fromUtf8(vorname),
                                                                 "01.02.1960", "P1", QString::fromUtf8(bart),
                                                                 QString::fromUtf8(vonwo));
    }
};

TEST_P(AutologousChecks, ProductPredicates)
{
    EXPECT_TRUE(Module8::CheckBARTisAutho("EB "));
    EXPECT_FALSE(Module8::CheckBARTisAutho("EK"));
    EXPECT_FALSE(Module8::CheckBARTisAutho("NUL"));
    EXPECT_FALSE(Module8::CheckBARTisAutho("XX"));
    EXPECT_FALSE(Module8::CheckBARTisAutho("TK"));  // first row decides
    // The first TK row is inactive and the second active; one active row is enough.
    EXPECT_TRUE(Module8::CheckBARTisAktiv("TK"));
    EXPECT_FALSE(Module8::CheckBARTisAktiv("XX"));
}

TEST_P(AutologousChecks, PredicateFailureIsNoAnswer)
{
    const QString saved = gDbName;
    const QString savedConnect = gDbConnect;
    gDbName = QStringLiteral("/nonexistent/none.db");
    gDbConnect = QStringLiteral("DSN=none_such_dsn");
    EXPECT_THROW(Module8::CheckBARTisAutho("EB"), HemoraError);
    EXPECT_THROW(Module8::CheckBARTisAktiv("EB"), HemoraError);

    // EK is not autologous, so only the failed lookup can make the next check answer true.
    unit("1", "EK", "P1", "RES");
    ErrDesk::instance().scriptChoices({1});
    EXPECT_TRUE(Module8::CheckKonsAutho4Patient("P1", db()));  // unknown counts as held: the screen asks
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(namesake("MEIER", "ANNA"));  // could not check: do not go on
    // An ASSERT_ failing above would return before this and leave the globals on the unreachable
    // database.
    gDbName = saved;
    gDbConnect = savedConnect;
}

TEST_P(AutologousChecks, PatientsOwnUnits)
{
    unit("1", "EK", "P1", "RES");
    // Autologous, but with the status AUS it doesn't count as held.
    unit("2", "EB", "P1", "AUS");
    EXPECT_FALSE(Module8::CheckKonsAutho4Patient("P1", db()));
    unit("3", "EB", "P1", "BER", 0);  // whatever its aktiv
    EXPECT_TRUE(Module8::CheckKonsAutho4Patient("P1 ", db()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A patient with many units held for her: each product is looked up once, not each unit (a
// reading per unit, each on a connection of its own, grew with every unit left ready for her).
TEST_P(AutologousChecks, PatientsOwnUnitsAskEachProductOnce)
{
    for (int i = 0; i < 30; ++i) unit(qPrintable(QStringLiteral("K%1").arg(i)), i % 2 ? "EK" : "EK ", "P1", i % 3 ? "BER" : "RES");
    productReads() = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        // Matches the lookup by its exact text, so a rewording there has to be repeated here.
        if (sql.contains(QLatin1String("FROM blutart WHERE blutart = ?"))) ++productReads();
    });
    const bool foreignOnly = Module8::CheckKonsAutho4Patient("P1", db());
    unit("E1", "EB", "P1", "BER");
    const bool withOwn = Module8::CheckKonsAutho4Patient("P1", db());
    db::setStatementWatcher(test::fixtureStatementWatcher());
    EXPECT_FALSE(foreignOnly);
    EXPECT_TRUE(withOwn);
    // The first call reads EK, the second EK and EB: three at most. Taking "EK" and "EK " for two
    // products could make it five, and a reading per unit at least 30.
    EXPECT_LE(productReads(), 3);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AutologousChecks, NamesakeQuestion)
{
    EXPECT_TRUE(namesake("MEIER", "ANNA"));  // no namesake units
    unit("E1", "EB", "P2", "RES");
    unit("E9", "EB", "P1", "RES");           // the patient's own unit is not listed
    EXPECT_TRUE(namesake("MEIER", "ANNA", "KONSZU", "EB"));  // own product autologous: no question
    EXPECT_TRUE(platform::script::shown().isEmpty());

    platform::script::answer(platform::vbNo);
    // Case and trailing blanks don't matter for the match, but the prompt repeats the name in the
    // case typed.
    EXPECT_FALSE(namesake("meier ", "anna"));
    // This has to stop the test on failure, because first() needs a list that isn't empty.
    ASSERT_EQ(platform::script::shown().size(), 1);
    const platform::ShownDialog& d = platform::script::shown().first();
    EXPECT_EQ(d.title, QStringLiteral("Prüfung auf zusätzliche autologe Konserven"));
    EXPECT_EQ(d.buttons, platform::vbYesNo | platform::vbQuestion);
    EXPECT_EQ(d.prompt, QStringLiteral("Folgende Autologe-Konserven sind für namensgleiche Patienten von PNR: P1 - meier "
                                       "anna - geb.: 01.02.1960 vorhanden \r\n\r\nPNR: P2 - GebDat: 02.03.1961 -  BART: "
                                       "EB KNR: E1\r\n\r\nWollen Sie mit der Konservenzuweisung fortfahren ?"));
    platform::script::answer(platform::vbYes);
    EXPECT_TRUE(namesake("MEIER", "ANNA", "KONSAUS"));
    EXPECT_TRUE(platform::script::shown().last().prompt.endsWith(QStringLiteral("Konservenausgabe fortfahren ?")));

    unit("H1", "EB", "P3", "BER");
    // Without clearing, first() below would return the dialog answered with No.
    platform::script::clearShown();
    EXPECT_TRUE(namesake("", ""));  // no name: every other patient's autologous unit
    const QString prompt = platform::script::shown().first().prompt;
    EXPECT_TRUE(prompt.contains(QStringLiteral("PNR: P3 - GebDat: 01.01.1970 -  BART: EB KNR: H1")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("KNR: E1")));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(AutologousChecks);

}  // namespace
