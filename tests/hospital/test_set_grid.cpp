// The reconciliation of a hospital-system patient with the patient master, the master changes with
// history and the connection list lookup.
#include "hospital/HospitalTables.h"
#include "hospital/Module7_hospital.h"
#include "patients/AdmissionFixture.h"
#include "support/TakenPerson.h"

namespace hemora::test {
namespace {

// Checks, on the test database and the open admission screen, how a hospital patient is reconciled
// with patstamm and how a connection row is looked up. master() stores a patient, panel() puts the
// hospital's values into captions, and set_grid then works from screen and table. Its result is
// read back from the code, the prompts, the grid and the rows of patstamm. Answers to its
// questions have to be queued before the call.
struct SetGrid : AdmissionTest {
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addHospitalTables(c);
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        // A skip raised in the base set-up ends only that function, so it has to be asked for here
        // before the services are installed.
        if (IsSkipped()) return;
        Module7::installHospitalServices();
    }
    // Stores one active row whose key is the number plus "x", so P1 gets P1x and a second call for
    // the same number repeats the key. The birth date goes in twice, as 01.02.1960 and as
    // 1960.02.01.
    void master(const QString& pnr, const QVariant& lic, const QVariant& svnr)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "svnr", "dvnr1", "DWLang",
                         "RHPosNeg", "aktiv"},
            {pnr + QStringLiteral("x"), pnr, QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"),
             QStringLiteral("1960.02.01"), QStringLiteral("A +"), QStringLiteral("W"), svnr, lic, QStringLiteral("schwach D"), 1, -1});
    }
    // Name, first name and sex equal those master() writes, so a test differs only in the values
    // it passes or sets afterwards.
    void panel(frmPateinneux1& s, const QString& gebdat, const QString& lic, const QString& svnr)
    {
        s.setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, gebdat);
        s.setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
        s.setCaption(S::Caption::Lkislic, lic);
        s.setCaption(S::Caption::Lkissvnr, svnr);
    }
};

TEST_P(SetGrid, CodesOfASingleMatch)
{
    struct Case {
        const char* name;
        QVariant lic, svnr;
        const char* kisSvnr;
        short code;
        int questions;
    };
    // The hospital's LIC is L1 in each round. In the first case 1234 in the master and 1234567890
    // from the hospital give code 0 without a question, so the two numbers need not have the same
    // length to agree.
    const Case cases[] = {
        {"all equal", QStringLiteral("L1"), QStringLiteral("1234"), "1234567890", 0, 0},
        // Another hospital number is another person: one information, no proposal, "Neuaufnahme" open.
        {"LIC differs, SVNR missing", QStringLiteral("L2"), QVariant(), "1234", 5, 1},
        {"LIC missing, SVNR differs", QString(), QStringLiteral("9999"), "1234", 14, 2},
        {"SVNR 0000 is none", QStringLiteral("L1"), QStringLiteral("9999"), "0000", 0, 0},
        {"two characters never equal", QStringLiteral("L1"), QStringLiteral("12"), "12", 10, 1},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("P1"), c.lic, c.svnr);
        panel(s, QStringLiteral("01.02.1960"), QStringLiteral("L1"), QString::fromLatin1(c.kisSvnr));
        platform::script::clearShown();
        for (int i = 0; i < c.questions; ++i) platform::script::answer(platform::vbNo);
        // No case expects -7, so a call that leaves ok untouched fails.
        short ok = -7;
        Module7::set_grid(ok, db());
        EXPECT_EQ(ok, c.code) << c.name;
        EXPECT_EQ(prompts().size(), c.questions) << c.name;
        EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1) << c.name;
        EXPECT_EQ(s.caption(S::Caption::LkisMeldung), "Ergebnis erfaßt") << c.name;
        // Of these cases only code 5 leaves Command3 enabled and no grid row selected; the others
        // select row 0.
        EXPECT_EQ(s.isButtonEnabled(S::Button::Command3), c.code == 5) << c.name;
        EXPECT_EQ(s.selectedGridRow(S::Grid::SSDataGrid1), c.code == 5 ? -1 : 0) << c.name;
        EXPECT_EQ(count("patstamm"), 1) << c.name;
    }
}

// A new patient admitted with the number waits for the work list without a master row: her number
// is carried, the namesake is offered nothing and the screen says she waits.
TEST_P(SetGrid, ANumberAQueuedNewPatientTookIsOfferedToNobodyElse)
{
    // The namesake has the panel's name and birth date but no LIC; L1 belongs to M2403001, who has
    // a patein row and none in patstamm.
    master(QStringLiteral("M2403002"), QVariant(), QVariant());
    row("patein", {"intPE", "pnr", "Aufnahme", "LIC", "aktiv"},
        {QStringLiteral("M2403001q"), QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("L1"), -1});
    frmPateinneux1& s = open();
    panel(s, QStringLiteral("01.02.1960"), QStringLiteral("L1"), QString());
    platform::script::clearShown();
    // Three yes answers wait although one prompt is expected: a wrongly made offer would be
    // accepted and would show in dvnr1.
    for (int i = 0; i < 3; ++i) platform::script::answer(platform::vbYes);
    short ok = 0;
    Module7::set_grid(ok, db());
    EXPECT_EQ(prompts(), QStringList{"Patient M2403001 trägt die KIS-Patientennummer L1 und wartet auf die Blutgruppen-Arbeitsliste."});
    EXPECT_EQ(count("patstamm", "dvnr1 IS NOT NULL"), 0);
    EXPECT_EQ(count("patstamm"), 1);
}

TEST_P(SetGrid, AcceptedDifferenceMakesANewVersion)
{
    // Neither side has a LIC or SVNR, which leaves the sex as the one difference to ask about.
    master(QStringLiteral("P1"), QVariant(), QVariant());
    frmPateinneux1& s = open();
    panel(s, QStringLiteral("01.02.1960"), QString(), QString());
    s.setCaption(S::Caption::LKisGeschl, QStringLiteral("M"));
    platform::script::answer(platform::vbYes);
    short ok = 0;
    Module7::set_grid(ok, db());
    EXPECT_EQ(prompts(), QStringList{"Patient MUSTER ANNA Geboren am 01.02.1960 P1\r\rUnterschiedliches Geschlecht\rKIS: M "
                                     "Hemora: W das Geschlecht vom KIS M wird übernommen!\r soll der Patientenstamm "
                                     "entsprechend geändert werden?"});
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = 0"), 1);
    // DWLang and RHPosNeg come from the old version; they must survive a change that concerns the
    // sex alone.
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = -1 AND Geschlecht = 'M' AND DWLang = 'schwach D' AND RHPosNeg = 1"), 1);
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("geschlecht"), "M");
}

TEST_P(SetGrid, BloodGroupChangeKeepsTheOtherColumns)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
    EXPECT_EQ(Module7::Patientenstamm_Aendern4BGR(test::takenAs(QStringLiteral("P1"), QStringLiteral("L1")),
                                                  QStringLiteral("A +CcD.ee+"), QStringLiteral("CcD.ee"), QStringLiteral("+"), QString(), db()),
              "A +CcD.ee+");
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = 0"), 1);
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = 'P1' AND aktiv = -1"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("Bgr"), "A +CcD.ee+");
    EXPECT_EQ(rs.text("rh"), "CcD.ee");
    EXPECT_EQ(rs.text("dvnr1"), "L1");
    EXPECT_EQ(rs.text("DWLang"), "schwach D");
    EXPECT_EQ(rs.field("RHPosNeg").toInt(), 1);
    // Without an active row nothing is written.
    EXPECT_TRUE(Module7::Patientenstamm_Aendern4BGR(test::takenAs(QStringLiteral("P9")), QStringLiteral("A +"), QString(),
                                                    QString(), QString(), db())
                    .isNull());
    // Still the old and the new version of P1; the call for P9 added none.
    EXPECT_EQ(count("patstamm"), 2);
}

TEST_P(SetGrid, ConnectionListLookup)
{
    row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
        {1, QStringLiteral("KH"), QStringLiteral(" 433 "), QStringLiteral("L"), QStringLiteral(" labdsn "), QStringLiteral("db"),
         QStringLiteral("u"), QStringLiteral(" geheim "), QVariant(), -1});
    QString khnr = "k", dsn = "d", database = "b", uid = "u0", pwd = "p", protocol = "keep";
    // The name is found although it is passed with blanks, the values come back trimmed, and the
    // NULL protocol leaves "keep" in place.
    Module7::get_kh_landxrb(QStringLiteral(" KH "), khnr, dsn, database, uid, pwd, protocol, QStringLiteral("L"), db());
    EXPECT_EQ(QStringList({khnr, dsn, database, uid, pwd, protocol}), QStringList({"433", "labdsn", "db", "u", "geheim", "keep"}));
    QString a = "a", b = "b", c = "c", d = "d", e = "e", f = "f";
    // No row of type P is stored here, so the search finds nothing and the six arguments keep
    // their values.
    Module7::get_kh_landxrb(QStringLiteral("KH"), a, b, c, d, e, f, QStringLiteral("P"), db());
    EXPECT_EQ(QStringList({a, b, c, d, e, f}), QStringList({"a", "b", "c", "d", "e", "f"}));
}

HEMORA_DB_TEST_SUITE(SetGrid);

}  // namespace
}  // namespace hemora::test
