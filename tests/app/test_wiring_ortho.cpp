// The workflows reach the Ortho order export through the program's start: a blood-group reading
// that differs from the master puts an order file into the analyser's folder; in the "DATAVUE"
// set-up the sample is the admission's running number from the archive.
#include "app/Screens.h"
#include "archive/mod_ldgaqrm.h"
#include "core/Schema.h"
#include "core/ErrDesk.h"
#include "data/LookupServices.h"
#include "data/LookupTables.h"
#include "data/Module8_checks.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "instruments/OrthoOrderReader.h"
#include "instruments/ortho/AutoVueTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/FixedClock.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

namespace hemora::test {
namespace {

struct OrthoWiring : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addStatusTables(c);
        schema::addLookupTables(c);
        schema::addAutoVueTables(c);
        schema::addDayNumberTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        registerScreens();
        ErrDesk::instance().resetForTest();
        Module8::setBgrPruefungPauseForTest([] {});
        ASSERT_TRUE(dir.isValid());
        exec("INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('AUTOVUE_PATH', ?)", {dir.path() + QLatin1Char('/')});
        exec("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (1, NULL, 'BG+AK+RH', 'ZP_BGRHAK', 'DE')");
        exec("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (2, NULL, 'BG+AK', 'ZP_BG_AK', 'DE')");
        exec("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (3, NULL, 'AK', 'ZP1_AK', 'DE')");
        exec("INSERT INTO patstamm (PNR, NAME, VORNAME, GDAT, GEBDAT, GESCHLECHT, BGR, aktiv) "
             "VALUES ('P1', 'MUSTER', 'ANNA', '05.03.1960', '1960.03.05', 'W', 'A +', -1)");
        exec("INSERT INTO patbgr_a (pnr, aufnahme, code1, aktiv) VALUES ('P1', '0001', 0, -1)");
    }
    void TearDown() override
    {
        Module8::setBgrPruefungPauseForTest(nullptr);
        ErrDesk::instance().resetForTest();
        DbTest::TearDown();
    }
    void exec(const char* sql, const db::Params& params = {}) { db().execute(QString::fromLatin1(sql), params); }

    ScopedSettings settings;
    FixedClock at{QDateTime(QDate(2020, 9, 30), QTime(14, 30, 5))};
    platform::ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

TEST_P(OrthoWiring, AReadingThatDiffersFromTheMasterOrdersItsTestsFromTheAnalyser)
{
    ASSERT_TRUE(bool(lookupServices().Ortho_Export));
    settings.set(QStringLiteral("ORTHO_AUTOVIEW"), QStringLiteral("1"));
    settings.set(QStringLiteral("ORTHO_BGRLANGWITHRHFO"), QStringLiteral("1"));
    settings.set(QStringLiteral("ASTM_BGR_WITH_RHFO4FRAU"), QStringLiteral("70"));
    QString master = QStringLiteral("A +");
    QString eoz;
    short ok = 9;
    Module8::bgr_pruefung(QStringLiteral("B +"), master, QString(), 0, 0, QStringLiteral("0001"), QStringLiteral("P1"), ok,
                          QString(), nullptr, db(), eoz, QString(), QString(), 0, 0);
    EXPECT_EQ(ok, 0);
    const std::vector<autovue::OrderFile> files = autovue::collect(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].fault, QString());
    EXPECT_EQ(files[0].name, QStringLiteral("20200930143005000.dnl"));
    EXPECT_EQ(files[0].patients.at(0).id(), QStringLiteral("P1"));
    EXPECT_EQ(files[0].tests(), QStringList{QStringLiteral("BG+AK+RH")});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(OrthoWiring, TheAgeRuleClearsRhInTheCallersLine)
{
    std::vector<OrthoPatient> patients{{QStringLiteral("P1"), QString(), QStringLiteral("0001")}};
    std::vector<OrthoTest> tests(1);
    tests[0].pnr = QStringLiteral("P1");
    for (int f : {1, 3, 4, 7}) tests[0].flags[f] = -1;  // AntiScr, BluGr, Serum, rh
    EXPECT_EQ(lookupServices().Ortho_Export(patients, tests, db()), 0);
    EXPECT_EQ(tests[0].flags[7], 0);  // a woman with the default limit -1
    const std::vector<autovue::OrderFile> files = autovue::collect(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].tests(), QStringList{QStringLiteral("BG+AK")});
}

TEST_P(OrthoWiring, DatavueSamplesCarryTheAdmissionsRunningNumber)
{
    settings.set(QStringLiteral("ASTMGERAET"), QStringLiteral("DATAVUE"));
    exec("INSERT INTO patdat (PNR, AUFNAHME, aktiv, STAND_KST) VALUES ('P1', '0001', -1, '17')");
    exec("INSERT INTO patdat (PNR, AUFNAHME, aktiv, STAND_KST) VALUES ('P1', '0002', -1, NULL)");
    exec("INSERT INTO LFDNR4DATAVUE (LFDNR) VALUES (41)");
    for (const char* aufnahme : {"0001", "0002"}) {
        std::vector<OrthoPatient> patients{{QStringLiteral("P1"), QString(), QString::fromLatin1(aufnahme)}};
        std::vector<OrthoTest> tests(1);
        tests[0].pnr = QStringLiteral("P1");
        tests[0].flags[1] = -1;
        lookupServices().Ortho_Export(patients, tests, db());
    }
    const std::vector<autovue::OrderFile> files = autovue::collect(dir.path());
    ASSERT_EQ(files.size(), 2u);
    QStringList samples;
    for (const autovue::OrderFile& f : files) {
        EXPECT_EQ(f.fault, QString());
        EXPECT_EQ(f.patients.at(0).id(), QStringLiteral("P1"));  // the identifier stays the patient's
        samples << f.patients.at(0).orders.at(0).field(4);
    }
    samples.sort();
    EXPECT_EQ(samples, (QStringList{"17^^^\\^^^", "42^^^\\^^^"}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STAND_KST FROM patdat WHERE AUFNAHME = '0002'"))->toString(), QStringLiteral("42"));
}

HEMORA_DB_TEST_SUITE(OrthoWiring);

}  // namespace
}  // namespace hemora::test
