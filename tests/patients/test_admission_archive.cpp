// The association's archive on the admission screen: a new patient created from the gateway's data
// with the archive's blood group (one unit of work), and the archive reader opened on the case.
#include "archive/exchange/Korvadoc.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "patients/AdmissionFixture.h"

namespace hemora::test {
namespace {

TEST(ArchiveBloodGroup, SplitIntoGroupFormulaAndKell)
{
    struct Case {
        const char* text;
        const char* group;
        const char* formula;
        const char* kell;
    };
    const Case cases[] = {
        {"A+", "A +", "", ""},
        {"0-", "0 -", "", ""},
        {"AB-", "AB-", "", ""},
        {"AB+CcDee+", "AB+CcDee+", "CcDee", "+"},
        {"A+CcDee-", "A +CcDee-", "CcDee", "-"},
        {"0+ccddee", "0 +ccddee", "ccddee", ""},
        {"B +      +", "B +      +", "      ", "+"},
        {"A+CcDee-  ", "A +CcDee-  ", "CcDee", "-"},
        {"A", "A", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const ArchiveBloodGroup g = splitArchiveBloodGroup(QString::fromLatin1(c.text));
        EXPECT_EQ(g.group, QString::fromLatin1(c.group)) << c.text;
        EXPECT_EQ(g.rhFormula, QString::fromLatin1(c.formula)) << c.text;
        EXPECT_EQ(g.kell, QString::fromLatin1(c.kell)) << c.text;
    }
    EXPECT_EQ(compactCaseNumber(QStringLiteral("KH000001    0000AB12")), "KH0000010000AB12");
    EXPECT_EQ(compactCaseNumber(QStringLiteral("KH000001XXXX0000AB12  ")), "KH0000010000AB12");
    EXPECT_EQ(compactCaseNumber(QStringLiteral("KH0000010000AB12")), "KH0000010000AB12");
    EXPECT_EQ(compactCaseNumber(QString()), "");
}

struct AdmissionArchive : AdmissionTest {
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
        gWorkstation = QStringLiteral("WS7");
        gLogPatdat = QStringLiteral("\\TEST_PATDAT.LOG");
        platform::clearShellCalls();
    }
    void TearDown() override
    {
        gWorkstation.clear();
        gLogPatdat.clear();
        AdmissionTest::TearDown();
    }
    // The panel as the gateway fills it.
    frmPateinneux1& gatewayPatient(const QString& name, const QString& bgr)
    {
        frmPateinneux1& s = open();
        s.setPanelVisible(S::Panel::FKis, true);
        s.setCaption(S::Caption::Lkisname, name);
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
        s.setCaption(S::Caption::LKisGeschl, QStringLiteral("W "));
        s.setCaption(S::Caption::Lkissvnr, QStringLiteral("1234"));
        s.setCaption(S::Caption::Lkislic, QStringLiteral("L77 "));
        s.setCaption(S::Caption::Lkismac20, QStringLiteral("KH000001    0000AB12"));
        s.setCaption(S::Caption::lKISBGR, bgr);
        s.setButtonEnabled(S::Button::pbBGRFromKorvadoc, true);
        s.setTabEnabled(3, true);
        return s;
    }
    int takeoverRows() { return count(QStringLiteral("patstamm")) + count(QStringLiteral("Patdat")) + count(QStringLiteral("Patbgr_a")); }
};

TEST_P(AdmissionArchive, ButtonsOfTheAssociationSite)
{
    frmPateinneux1& s = open();
    EXPECT_EQ(child<QPushButton>("pbBGRFromKorvadoc")->text(), "Neuer Patient -                        BGR aus korvadoc übernehmen");
    EXPECT_EQ(child<QPushButton>("pbshowKorvadoc")->text(), "Anzeige Daten Korvadoc");
    EXPECT_EQ(child<QPushButton>("pbshowKorvadoc2")->text(), "Anzeige Daten Korvadoc");
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
    EXPECT_FALSE(s.isButtonVisible(S::Button::CBefDru));
    EXPECT_FALSE(s.isButtonVisible(S::Button::CBefDru2));
}

TEST_P(AdmissionArchive, TakeoverCreatesThePatientWithTheArchivesGroup)
{
    gUserCode = QStringLiteral("17");
    frmPateinneux1& s = gatewayPatient(QStringLiteral("ÄRMEL"), QStringLiteral("A+CcDee-"));
    child<QPushButton>("pbBGRFromKorvadoc")->click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
    // "Ä" draws under "A".
    EXPECT_EQ(value(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM = 'A2403'")), "1");
    const QString pnr = QStringLiteral("A2403001");

    const db::Recordset m = db().query(QStringLiteral("SELECT Name, Vorname, Gdat, Gebdat, Bgr, rh, kell, dvnr1, svnr, Geschlecht, "
                                                      "Werein, aktiv FROM patstamm WHERE pnr = ?"),
                                       {pnr});
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.text("Name"), "ÄRMEL");
    EXPECT_EQ(m.text("Vorname"), "ANNA");
    EXPECT_EQ(m.text("Gdat"), "01.02.1960");
    EXPECT_EQ(m.text("Gebdat"), "1960.02.01");
    EXPECT_EQ(m.text("Bgr"), "A +CcDee-");
    EXPECT_EQ(m.text("rh"), "CcDee");
    EXPECT_EQ(m.text("kell"), "-");
    EXPECT_EQ(m.text("dvnr1"), "L77");
    EXPECT_EQ(m.text("svnr"), "1234");
    EXPECT_EQ(m.text("Geschlecht"), "W");
    EXPECT_EQ(m.field("Werein").toInt(), 17);
    EXPECT_EQ(m.field("aktiv").toInt(), -1);

    const db::Recordset a = db().query(QStringLiteral("SELECT Aufnahme, kisnr, bestrahlt, eigenblut, INTNUMMER, aktiv FROM Patdat "
                                                      "WHERE pnr = ?"),
                                       {pnr});
    ASSERT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(a.text("Aufnahme"), "0001");
    EXPECT_EQ(a.text("kisnr"), "KH000001    0000AB12");
    EXPECT_EQ(a.field("bestrahlt").toInt(), 0);
    EXPECT_EQ(a.field("eigenblut").toInt(), 0);
    EXPECT_EQ(a.text("INTNUMMER"), " ");  // no shared "0" as every such patient's short case number
    EXPECT_EQ(a.field("aktiv").toInt(), -1);

    const db::Recordset d = db().query(QStringLiteral("SELECT Intpatbgr, Aufnahme, BGR, rh, kell, code1, code2, code3, Wanncode1, "
                                                      "Wanncode2, Wanncode3, aktiv FROM Patbgr_a WHERE pnr = ?"),
                                       {pnr});
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.text("Intpatbgr"), "A24030010001FROMKORVADOC");
    EXPECT_EQ(d.text("Aufnahme"), "0001");
    EXPECT_EQ(d.text("BGR"), "A +CcDee-");
    EXPECT_EQ(d.text("rh"), "CcDee");
    EXPECT_EQ(d.text("kell"), "-");
    EXPECT_EQ(d.field("code1").toInt(), 17);
    EXPECT_EQ(d.field("code2").toInt(), 17);
    EXPECT_EQ(d.field("code3").toInt(), 0);
    EXPECT_EQ(d.text("Wanncode1"), "2024.03.1514:22:01");
    EXPECT_EQ(d.text("Wanncode2"), "2024.03.1514:22:01");
    EXPECT_EQ(d.text("Wanncode3"), " ");

    // The extended search lists the new patient.
    ASSERT_GE(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("PNR"), pnr);
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Gefundene Patienten der erweiterten Suche");
}

// The archive's new patient carries the hospital number: a row another workstation gave it meanwhile
// keeps it alone, and nothing of the new patient is written.
TEST_P(AdmissionArchive, AHospitalNumberAnotherRowCarriesGetsNoSecondPatient)
{
    frmPateinneux1& s = gatewayPatient(QStringLiteral("MUSTER"), QStringLiteral("A+CcDee-"));
    db::Database desk = openAnother();
    desk.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('P1x', 'P1', 'MUSTER', 'L77', -1)"));
    desk.close();
    const int before = takeoverRows();
    child<QPushButton>("pbBGRFromKorvadoc")->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die KIS-Patientennummer L77 trägt bereits Patient P1: es wird kein neuer Patient angelegt.")});
    EXPECT_EQ(takeoverRows(), before);
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("dvnr1 = 'L77'")), 1);
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
}

TEST_P(AdmissionArchive, TheDeterminationUpdateTouchesTheActiveRowOnly)
{
    row("Patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "aktiv"},
        {QStringLiteral("OLD"), QStringLiteral("M2403001"), QStringLiteral("0001"), 5, 6, 7, QStringLiteral("B +"), 0});
    row("Patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "aktiv"},
        {QStringLiteral("NEW"), QStringLiteral("M2403001"), QStringLiteral("0001"), 0, 0, 9, QVariant(), -1});
    gUserCode = QStringLiteral("17");
    frmPateinneux1::BGR2PatBGr_a4Lindgau(QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("AB-"), QString(),
                                         QString(), db());
    EXPECT_EQ(column(QStringLiteral("SELECT Intpatbgr || '|' || BGR || '|' || code1 || '|' || code2 || '|' || code3 FROM Patbgr_a "
                                    "ORDER BY aktiv")),
              (QStringList{"M24030010001FROMKORVADOC|AB-|17|17|9", "OLD|B +|5|6|7"}));
    EXPECT_EQ(value(QStringLiteral("SELECT rh FROM Patbgr_a WHERE aktiv = -1")), "");
}

TEST_P(AdmissionArchive, AFailedStepLeavesNoRowOfTheTakeover)
{
    struct Case {
        const char* procedure;
        int step;
        QList<int> choices;
    };
    const Case cases[] = {
        {"BGR2PatBGr_a4Lindgau", 2, {ErrDesk::ContinueNext, ErrDesk::ContinueNext}},
        {"BGR2PatBGr_a4Lindgau", 2, {ErrDesk::LeaveProcedure, ErrDesk::LeaveProcedure}},
        {"write_to_Patbgr_a", 1, {ErrDesk::ContinueNext, ErrDesk::ContinueNext}},
    };
    int drawn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        closeScreen();
        frmPateinneux1& s = gatewayPatient(QStringLiteral("MEIER"), QStringLiteral("0-ccddee"));
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices(c.choices);
        s.pbBGRFromKorvadoc_Click();
        EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
        EXPECT_EQ(takeoverRows(), 0);
        // The drawn number stays used.
        EXPECT_EQ(value(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM = 'M2403'")), QString::number(++drawn));
        EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
    }
    // The next press (after a new search enabled it) creates the patient whole.
    frmPateinneux1& s = *screen();
    s.setButtonEnabled(S::Button::pbBGRFromKorvadoc, true);
    s.pbBGRFromKorvadoc_Click();
    EXPECT_EQ(takeoverRows(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT BGR || '|' || rh || '|' || kell FROM Patbgr_a WHERE pnr = 'M2403004'")), "0 -ccddee|ccddee|");
}

TEST_P(AdmissionArchive, ArchiveDisplayOfTheCase)
{
    lookupServices().ShowKorvadocDaten = [](const QString& pnr, const QString& befundId, const QString& az, const QString& mode,
                                            const QString& extra) {
        QString id = befundId, kisnr = az;
        modLindgau4dll::ShowKorvadocDaten(pnr, id, kisnr, mode, extra);
    };
    setSetting(QStringLiteral("WIN7APP_PATH"), QStringLiteral("/opt/ldga"));
    frmPateinneux1& s = open();
    s.setTabEnabled(2, true);
    struct Case {
        const char* name;
        std::function<void()> press;
        const char* caseNumber;
        QStringList arguments;  // empty: not started
    };
    const QList<Case> cases = {
        {"panel, 20 characters", [&] { s.pbshowKorvadoc2_Click(); }, "KH000001    0000AB12",
         {"KH0000010000AB12", "SH20240315142201", "S", "J"}},
        {"request tab, 16 characters", [&] { child<QPushButton>("pbshowKorvadoc")->click(); }, "KH0000010000AB12",
         {"KH0000010000AB12", "SH20240315142201", "S", "J"}},
        {"panel, no case", [&] { s.pbshowKorvadoc2_Click(); }, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.setCaption(S::Caption::Lkismac20, QString::fromLatin1(c.caseNumber));
        s.setCaption(S::Caption::tkisnr3, QString::fromLatin1(c.caseNumber));
        platform::clearShellCalls();
        platform::script::clearShown();
        c.press();
        if (c.arguments.isEmpty()) {
            EXPECT_TRUE(platform::shellCalls().isEmpty());
            EXPECT_EQ(prompts(), QStringList{"Ohne AZ ist keine Korvadoc Abfrage möglich!"});
            continue;
        }
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
        ASSERT_EQ(platform::shellCalls().size(), 1);
        EXPECT_EQ(platform::shellCalls().first().target, "/opt/ldga/LDGAReadBef.exe");
        EXPECT_EQ(platform::shellCalls().first().arguments, c.arguments);
    }
}

TEST_P(AdmissionArchive, ArchiveDisplayWithoutTheArchive)
{
    // The start fills the archive's reader: an empty slot is an error of ours, protocolled, never a notice.
    lookupServices().ShowKorvadocDaten = {};
    frmPateinneux1& s = open();
    s.setCaption(S::Caption::Lkismac20, QStringLiteral("KH0000010000AB12"));
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    s.pbshowKorvadoc2_Click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("ShowKorvadocDaten ist nicht verfügbar")));
    EXPECT_TRUE(platform::shellCalls().isEmpty());
}

HEMORA_DB_TEST_SUITE(AdmissionArchive);

}  // namespace
}  // namespace hemora::test
