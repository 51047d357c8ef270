/*
 * Checks how the Module6 and Module7 lookups fill a caller's output arguments for one patient:
 * master data, key, birth name, title and autologous donation. The fixture stores three master
 * rows, and the tests pass in marker values so that an argument the lookup wrote can be told from
 * one it left alone. The connection globals and the error desk are shared state: a test that
 * changes the globals has to see them put back, and error counts add up within a test.
 */
#include "LookupFixture.h"

#include "core/Globals.h"
#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

struct IdentityLookups : test::LookupTest {
    void SetUp() override
    {
        test::LookupTest::SetUp();
        // The base SetUp can skip the test; returning here keeps the rows below from being
        // inserted then.
        if (IsSkipped()) return;
        row("patstamm", {"intpst", "pnr", "aktiv", "name", "vorname", "gdat", "gebdat", "geschlecht", "bgr", "svnr", "dvnr1"},
            {"P1 2020", "P1", -1, "MEIER  ", "ANNA", "01.02.1960", "1960.02.01", "W", "A +", "1234", "LIC1"});
        row("patstamm", {"intpst", "pnr", "aktiv", "name"}, {"P2 2020", "P2", -1, "HUBER"});
        row("patstamm", {"intpst", "pnr", "aktiv", "name"}, {"P3 old", "P3", 0, "ALT"});
    }
    void TearDown() override
    {
        // ReopensTheDatabaseUnlessOracle sets this global and leaves the reset to TearDown; a
        // leftover ORACLE would make later lookups keep their connection.
        gDatabase.clear();
        test::LookupTest::TearDown();
    }
    struct Info {
        QString name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst = QStringLiteral("caller");
        // 9 is neither result, 0 for a row found or 1 for none, so a flag left unwritten shows.
        short none = 9;
    };
    Info info(const char* pnr)
    {
        Info i;
        Module7::get_patstamm_info(QString::fromUtf8(pnr), i.name, i.vorname, i.gdat, i.gebdat, i.sex, i.bgr, i.svnr,
                                   i.dvnr1, i.intpst, db(), i.none);
        return i;
    }
};

TEST_P(IdentityLookups, MasterData)
{
    Info i = info("P1");
    EXPECT_EQ(i.none, 0);
    EXPECT_EQ(i.name, QStringLiteral("MEIER  "));
    EXPECT_EQ(i.vorname, QStringLiteral("ANNA"));
    EXPECT_EQ(i.gebdat, QStringLiteral("1960.02.01"));
    EXPECT_EQ(i.gdat, QStringLiteral("01.02.1960"));
    EXPECT_EQ(i.dvnr1, QStringLiteral("LIC1"));
    EXPECT_EQ(i.intpst, QStringLiteral("P1 2020"));

    // P2 was stored without a first name: UBK stands in for it, yet none stays 0 because the row
    // exists.
    i = info("P2");
    EXPECT_EQ(i.vorname, QStringLiteral("UBK"));
    EXPECT_EQ(i.none, 0);
    // P3 has aktiv 0 and counts as not found: the name comes back empty, while intpst keeps the
    // caller's value.
    i = info("P3");
    EXPECT_EQ(i.none, 1);
    EXPECT_EQ(i.name, QString());
    EXPECT_EQ(i.vorname, QStringLiteral("UBK"));
    EXPECT_EQ(i.intpst, QStringLiteral("caller"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(IdentityLookups, ReopensTheDatabaseUnlessOracle)
{
    // The reopen goes through the site's globals: pointed at no database, the lookup fails, unless
    // the kind is Oracle, which keeps and reads the caller's connection.
    const QString saved = gDbName;
    const QString savedConnect = gDbConnect;
    gDbName = QStringLiteral("/nonexistent/none.db");
    gDbConnect = QStringLiteral("DSN=none_such_dsn");
    ErrDesk::instance().scriptChoices({2});
    Info i = info("P1");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_NE(i.intpst, QStringLiteral("P1 2020"));
    gDatabase = QStringLiteral("ORACLE");
    // Oracle reads through the connection it is handed, so it gets a fresh one. The globals still
    // point at no database, so finding P1 proves that nothing was reopened.
    db() = openAnother();
    i = info("P1");
    EXPECT_EQ(i.intpst, QStringLiteral("P1 2020"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // The checks above are EXPECTs, which do not end the test, so a failed one still reaches this
    // restore.
    gDbName = saved;
    gDbConnect = savedConnect;
}

TEST_P(IdentityLookups, KeyBirthNameAndTitle)
{
    QString key = QStringLiteral("caller");
    // Without a row the key is left as it was, unlike GET_TITEL below, which empties its output.
    Module6::get_intpst("P9", key, db());
    EXPECT_EQ(key, QStringLiteral("caller"));
    Module6::get_intpst("P1", key, db());
    EXPECT_EQ(key, QStringLiteral("P1 2020"));

    row("prename", {"intpst", "prename", "aktiv"}, {"P1 2020", "  SCHULZ ", -1});
    // A birth name of blanks trims to nothing; out still holds SCHULZ from the call before, so the
    // empty result was really written.
    row("prename", {"intpst", "prename", "aktiv"}, {"P2 2020", "   ", -1});
    row("titel", {"intpst", "titel"}, {"P1 2020", " Dr. "});
    QString out = QStringLiteral("x");
    Module7::GET_PRENAME("P1 2020", out, db());
    EXPECT_EQ(out, QStringLiteral("SCHULZ"));
    Module7::GET_PRENAME("P2 2020", out, db());
    EXPECT_EQ(out, QString());
    Module7::GET_TITEL("P1 2020", out, db());
    EXPECT_EQ(out, QStringLiteral("Dr."));
    Module7::GET_TITEL("P9", out, db());
    EXPECT_EQ(out, QString());
}

TEST_P(IdentityLookups, AutologousDonation)
{
    row("eigspend", {"pnr", "aufnahme", "aktiv", "knr", "abnahmed", "menge", "zeit", "geschwind", "zwfall", "abperson",
                     "mengeery", "mengeplasma"},
        {"P1", "0001", -1, " E123 ", "01.03.2026", 450, "10:00", 50, -1, " Dr. X ", 250, 200});
    QString abnahme, knr = QStringLiteral("x"), zeit, person;
    short menge = 7, speed = 7, incident = 7, ery = 7, plasma = 7;
    // No donation exists for admission 0002: knr and menge are reset, but incident and ery keep
    // their 7, so a caller must initialise those itself.
    Module7::get_from_eigspend("P1", "0002", abnahme, knr, menge, zeit, speed, incident, person, ery, plasma, db());
    EXPECT_EQ(knr, QString());
    EXPECT_EQ(menge, 0);
    EXPECT_EQ(incident, 7);
    EXPECT_EQ(ery, 7);
    Module7::get_from_eigspend("P1", "0001", abnahme, knr, menge, zeit, speed, incident, person, ery, plasma, db());
    EXPECT_EQ(knr, QStringLiteral("E123"));
    EXPECT_EQ(menge, 450);
    EXPECT_EQ(speed, 50);
    EXPECT_EQ(incident, -1);
    EXPECT_EQ(person, QStringLiteral("Dr. X"));
    EXPECT_EQ(ery, 7);  // without plasma separation never written
    // The two separated volumes are written only with this setting on; until here ery kept its 7
    // although the row holds 250.
    settings::setInteger(QStringLiteral("EB_PLASMATRENNUNG"), 1);
    Module7::get_from_eigspend("P1", "0001", abnahme, knr, menge, zeit, speed, incident, person, ery, plasma, db());
    EXPECT_EQ(ery, 250);
    EXPECT_EQ(plasma, 200);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(IdentityLookups);

}  // namespace
