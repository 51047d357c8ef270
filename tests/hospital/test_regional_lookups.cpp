// The case lookups in the regional patient-administration view (a site's own pat_view, read through
// the admission screen's connection) and in the systema tables (a stand-in reached over ODBCCONN).
#include "SystemaFixture.h"

#include "core/ErrDesk.h"
#include "hospital/HospitalTables.h"

#include <QFile>

namespace hemora::test {
namespace {

using schema::Type;
using schema::col;
using schema::text;
using S = IAdmissionScreen;

// Fills the tables behind Module7's two case lookups, runs a lookup and compares what the
// admission screen then shows. Most tests insert rows, open the screen, empty the panel with
// clearPanel and call get_from_duko_land_xrb or get_from_systema directly; the search button tests
// reach the same lookups through CSuchen_Click. The screen is shared by the cases of one test, so
// a panel not emptied before the next call would pass old labels off as new results. The error
// count of ErrDesk also runs on through a whole test, which is why it is mostly checked at the
// end.
const S::Caption kValues[] = {S::Caption::Lkisname, S::Caption::LKISVorname, S::Caption::LKISGEBDAT, S::Caption::LKisGeschl,
                              S::Caption::Lkissvnr, S::Caption::LKISGebname, S::Caption::Lkistitel,  S::Caption::Lkislic,
                              S::Caption::Lkismac20, S::Caption::Lkisstation, S::Caption::LKISKlasse};
// Runs parallel to kValues: entry i is the caption label of value i, and shownValue reads both by
// the same index. A new label must go into both arrays at the same place. The tests also use fixed
// positions (0 family name, 1 first name, 2 birth date, 10 class) and loops to 11.
const S::Title kTitles[] = {S::Title::Lkname, S::Title::Lkvorname, S::Title::LKGebdat, S::Title::LKGeschl,
                            S::Title::LKSvNr, S::Title::LKGebName, S::Title::LkTitel,  S::Title::LKLIC,
                            S::Title::LKMAC20, S::Title::LKStation, S::Title::LKlasse};

// The panel as the search leaves it before a lookup.
void clearPanel(S& s)
{
    // The text is emptied as well as hidden. A lookup that shows a label without writing it then
    // yields "" and not the value of the case before.
    for (const S::Caption c : kValues) {
        s.setCaption(c, QString());
        s.setCaptionVisible(c, false);
    }
    for (const S::Title t : kTitles) s.setTitleVisible(t, false);
    // Only the visibility of the status label is reset; its text stays until the lookup writes a
    // new status.
    s.setCaptionVisible(S::Caption::LkisMeldung, false);
    s.setPanelVisible(S::Panel::FLokal, false);
    s.setGridVisible(S::Grid::SSDataGrid1, false);
    s.setGridCaption(S::Grid::SSDataGrid1, QString());
    // Command3 is left as it is, so a check on that button sees what the last status or lookup
    // made of it.
    s.setButtonEnabled(S::Button::Command2, false);
    s.setButtonEnabled(S::Button::CKISLOkal, false);
}

// The caption of a value label, or "<hidden>" when neither it nor its caption label is shown.
QString shownValue(S& s, int i)
{
    const bool value = s.isCaptionVisible(kValues[i]);
    const bool title = s.isTitleVisible(kTitles[i]);
    // A value shown without its caption label, or the reverse, gives a text that equals neither an
    // expected value nor "<hidden>". Comparisons of the eleven positions therefore also catch
    // pairs that come apart.
    if (value != title) return QStringLiteral("<label and caption apart>");
    return value ? s.caption(kValues[i]) : QStringLiteral("<hidden>");
}
// Must stay the same text as the literal in shownValue, since the expected lists are built from
// this constant and compared with that result.
const QString hidden = QStringLiteral("<hidden>");

// Gives the text of the error desk's file, or an empty string when it cannot be opened, so a check
// for a procedure name fails plainly in that case. Tests that use it delete the file first;
// otherwise an entry from an earlier error could satisfy the check.
QString ept()
{
    QFile f(ErrDesk::instance().eptPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// ---- the regional view

// A site that brings its own pat_view (here a table with the view's columns); the site schema made
// afterwards leaves it alone.
struct RegionalView : HospitalTest {
    void addTables(schema::Catalog& c) override
    {
        // Century and class are numbers, all other columns text. The case number is thus compared
        // as a string: "12345678" and "2012345678" are two different cases even though one ends
        // with the other.
        schema::Table own;
        own.name = QStringLiteral("pat_view");
        own.columns = {text("KHS_KH_KZ", 20),     text("pat_ambk", 10),    text("pat_az", 20),       col("pat_jhdt", Type::Long),
                       text("pat_name", 50),      text("pat_vorname", 50), text("pat_geb_name", 50), text("pat_geb_datum", 20),
                       text("pat_ges", 5),        text("pat_titel", 30),   text("pat_pid_nr", 30),   text("pat_auf_nr", 30),
                       text("pat_svnr_4", 20),    text("pat_last_lst", 20), col("pat_last_klasse", Type::Long)};
        c.add(own);
        HospitalTest::addTables(c);
    }
    void SetUp() override
    {
        HospitalTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped()) return;
        // The site schema's views: the site's own stays.
        schema::Catalog site;
        // The catalog holds nothing but this view, and its name is already taken by the table from
        // addTables. Were that table replaced, the rows from viewRow would have no place to go.
        site.addView(schema::patViewSiteView());
        db().createMissingSiteViews(site);
    }
    // Inserts one case. Without arguments it is the case that department AB, number 12345678 and
    // hospital 433 find; cols replaces single columns. The map compares keys by exact spelling, so
    // an override must be written as below: "PAT_NAME" would add a second column instead of
    // replacing "pat_name". An empty QVariant stores NULL.
    void viewRow(QMap<QString, QVariant> cols = {})
    {
        // Blanks and lower case are deliberate input: " Muster " has to appear as "MUSTER" and
        // "l1" as "L1". Empty birth name, empty title and class 0 give the hidden labels of the
        // base result.
        QMap<QString, QVariant> v{{"KHS_KH_KZ", QStringLiteral("433")},
                                  {"pat_ambk", QStringLiteral("AB")},
                                  {"pat_az", QStringLiteral("12345678")},
                                  {"pat_jhdt", 19},
                                  {"pat_name", QStringLiteral(" Muster ")},
                                  {"pat_vorname", QStringLiteral("anna")},
                                  {"pat_geb_name", QStringLiteral("")},
                                  {"pat_geb_datum", QStringLiteral("01.02.1960")},
                                  {"pat_ges", QStringLiteral("w")},
                                  {"pat_titel", QStringLiteral("")},
                                  {"pat_pid_nr", QStringLiteral("l1")},
                                  {"pat_auf_nr", QStringLiteral("ab12345678")},
                                  {"pat_svnr_4", QStringLiteral("1234")},
                                  {"pat_last_lst", QStringLiteral("st1")},
                                  {"pat_last_klasse", 0}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        // QMap returns keys and values in the same key order, so each value lands in its own
        // column.
        row("pat_view", v.keys(), v.values());
    }
    // Adds the active 'P' row that ties a hospital name to its number. The lookup is given the
    // name and searches pat_view with khnr; without such a row it uses 433.
    void pRow(const QString& khname, const QString& khnr)
    {
        row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
            {1, khname, khnr, QStringLiteral("P"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("geheim"),
             QStringLiteral("tcp"), -1});
    }
    // INTPD is built from patient and admission number, "P1" and "1" giving "P11", so auf must
    // differ within a patient. kisnr is a QVariant so that a NULL number can be stored.
    void admission(const QString& pnr, const QString& auf, const QVariant& kisnr, int aktiv = -1)
    {
        row("patdat", {"INTPD", "pnr", "aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, kisnr, aktiv});
    }
};

TEST_P(RegionalView, HospitalCodeAndCenturyChooseTheCase)
{
    struct Case {
        const char* name;
        bool pRow;           // an active 'P' row with KHNR 511
        const char* az;
        const char* expected;  // the family name shown, "" for no case
    };
    const Case cases[] = {{"eight characters, century 19", true, "12345678", "NEUNZEHN"},
                          {"ten characters, century 20", true, "2012345678", "ZWANZIG"},
                          {"no 'P' row: hospital 433", false, "12345678", "DREIUNDDREISSIG"},
                          {"no case of the hospital 511", true, "87654321", ""}};
    viewRow({{"KHS_KH_KZ", QStringLiteral("511")}, {"pat_name", QStringLiteral("Neunzehn")}});
    viewRow({{"KHS_KH_KZ", QStringLiteral("511")}, {"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 20},
             {"pat_name", QStringLiteral("Zwanzig")}});
    // Same hospital and number as the row before, only the century differs. If the lookup ignored
    // pat_jhdt, two rows would fit 2012345678 and the wrong name could be shown.
    viewRow({{"KHS_KH_KZ", QStringLiteral("511")}, {"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 19},
             {"pat_name", QStringLiteral("Falsches Jahrhundert")}});
    viewRow({{"pat_name", QStringLiteral("Dreiunddreissig")}});
    // The number of the fourth case exists, but under 433. With the 'P' row pointing to 511 it
    // must not be found.
    viewRow({{"KHS_KH_KZ", QStringLiteral("433")}, {"pat_az", QStringLiteral("87654321")}, {"pat_name", QStringLiteral("Anderes Haus")}});
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        // The table is emptied for each case because the third one needs it without a row: a 'P'
        // row left from the second would lead to hospital 511 and show NEUNZEHN instead of
        // DREIUNDDREISSIG.
        db().execute(QStringLiteral("DELETE FROM landxrb"));
        if (c.pRow) pRow(QStringLiteral("KH Mitte"), QStringLiteral("511"));
        clearPanel(s);
        // The department code is compared in upper case.
        Module7::get_from_duko_land_xrb(QStringLiteral("ab"), QString::fromLatin1(c.az), QStringLiteral("KH Mitte"), db());
        // Tests the first character, so "" selects the branch for no case.
        if (*c.expected) {
            EXPECT_EQ(cap(S::Caption::Lkisname), c.expected) << c.name;
            EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt") << c.name;
            EXPECT_TRUE(s.isPanelVisible(S::Panel::FLokal)) << c.name;
        } else {
            // Only the status: the panel stays empty and no reconciliation runs.
            EXPECT_EQ(cap(S::Caption::LkisMeldung), "SQL abgesetzt") << c.name;
            EXPECT_TRUE(shown(S::Caption::LkisMeldung)) << c.name;
            for (int i = 0; i < 11; ++i) EXPECT_EQ(shownValue(s, i), hidden) << c.name << " " << i;
            EXPECT_FALSE(s.isPanelVisible(S::Panel::FLokal)) << c.name;
            EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3)) << c.name << ": the screen's reaction to the status";
        }
    }
    // Covers all four cases: a search that finds nothing is a status and not an error.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Each case changes at most one column of the default row but compares all eleven labels, so a
// rule that spills over to a neighbouring label is noticed too.
TEST_P(RegionalView, PanelNamesAndClass)
{
    struct Case {
        const char* name;
        QMap<QString, QVariant> cols;
        bool notfall;
        // Lkisname, LKISVorname, LKISGEBDAT, LKisGeschl, Lkissvnr, LKISGebname, Lkistitel, Lkislic, Lkismac20,
        // Lkisstation, LKISKlasse
        QStringList shown;
    };
    // The result of an unchanged viewRow, in the order of kValues. Birth name and title are hidden
    // because they are empty, the class because it is 0.
    const QStringList base{"MUSTER", "ANNA", "01.02.1960", "W", "1234", hidden, hidden, "L1", "AB12345678", "ST1", hidden};
    // Works on a copy of the list, so base stays unchanged for the next case. The index i is the
    // position in kValues.
    const auto with = [&](int i, const QString& v) {
        QStringList l = base;
        l[i] = v;
        return l;
    };
    // Cleaning takes digits and points out of names but keeps the hyphen: "an-na 2" becomes
    // "AN-NA" and "Bä-cker 3." becomes "BÄ-CKER". An emergency leaves family and first name
    // uncleaned, though still upper-cased, while the birth name is cleaned all the same. The title
    // keeps its point. Only a class above 0 shows the X.
    const Case cases[] = {
        {"family name with a digit, no emergency", {{"pat_name", QStringLiteral("Mül1ler")}}, false, with(0, "MÜLLER")},
        {"family name with a digit, emergency", {{"pat_name", QStringLiteral("Mül1ler")}}, true, with(0, "MÜL1LER")},
        {"first name cleaned", {{"pat_vorname", QStringLiteral("an-na 2")}}, false, with(1, "AN-NA")},
        {"first name kept in an emergency", {{"pat_vorname", QStringLiteral("an-na 2")}}, true, with(1, "AN-NA 2")},
        {"empty first name", {{"pat_vorname", QStringLiteral("")}}, false, with(1, hidden)},
        {"empty birth date", {{"pat_geb_datum", QStringLiteral("  ")}}, false, with(2, hidden)},
        {"birth date as delivered", {{"pat_geb_datum", QStringLiteral("1960-02-01")}}, false, with(2, "1960-02-01")},
        {"birth name cleaned also in an emergency", {{"pat_geb_name", QStringLiteral("Bä-cker 3.")}}, true, with(5, "BÄ-CKER")},
        {"title", {{"pat_titel", QStringLiteral(" dr. ")}}, false, with(6, "DR.")},
        {"class 0", {{"pat_last_klasse", 0}}, false, base},
        {"class -1", {{"pat_last_klasse", -1}}, false, base},
        {"class 2", {{"pat_last_klasse", 2}}, false, with(10, "X")},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        // All cases use the same case number, so a row left behind would be a second match.
        db().execute(QStringLiteral("DELETE FROM pat_view"));
        viewRow(c.cols);
        clearPanel(s);
        // clearPanel does not touch this box. Setting it to 0 or 1 in every case keeps an
        // emergency from carrying over to the next one.
        s.setBoxState(S::Box::Chk_Notfall, c.notfall ? 1 : 0);
        // No hospital name is given and landxrb has no 'P' row from this test, so the search uses
        // 433, the hospital of the default row.
        Module7::get_from_duko_land_xrb(QStringLiteral("AB"), QStringLiteral("12345678"), QString(), db());
        for (int i = 0; i < 11; ++i) EXPECT_EQ(shownValue(s, i), c.shown.at(i)) << c.name << " value " << i;
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RegionalView, GridCaptionAndButtonsByTheAdmissionsCaseNumbers)
{
    struct Case {
        const char* name;
        int check;
        QVariantList kisnrs;  // the found patient's active admissions
        bool patient = true;
        QString caption;
        // The expected states of CKISLOkal, Command3 and Command2. Here the first is always the
        // opposite of the other two: either the found patient can be taken over or a new admission
        // is offered.
        bool takeover, newAdmission, extended;
    };
    const QString other = QStringLiteral("Der angezeigte Patient hat bei einer vorhergehenden Aufnahme eine andere AZ!");
    // The number looked for is AB12345678, the department code plus the last eight of the ten
    // characters. One matching admission among several is enough. A differing number raises the
    // warning only with the check on. " 22 " has two characters once the blanks are off and is
    // passed over like NULL, so it does not count as a different number.
    const Case cases[] = {
        {"no local patient", 1, {}, false, "Keine Patienten mit diesen Suchkriterien vorhanden!", false, true, true},
        {"check off, another number", 0, {QStringLiteral("AB99999999")}, true, "Gefundene Patienten", true, false, false},
        {"this number (ten characters cut to eight)", 1, {QStringLiteral("AB99999999"), QStringLiteral("AB12345678")}, true,
         "Gefundene Patienten", true, false, false},
        {"another number", 1, {QStringLiteral("AB99999999"), QVariant()}, true, other, false, true, true},
        {"only one- and two-character numbers", 1, {QStringLiteral("1"), QStringLiteral(" 22 "), QVariant()}, true,
         "Gefundene Patienten", true, false, false},
    };
    viewRow({{"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 20}});
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM patdat"));
        // L1 and 1234 are the patient number and insurance digits of the view row, so the local
        // search finds this patient. Leaving the row out gives the case without a local patient.
        if (c.patient) master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
        int n = 0;
        // Counts the admissions 1, 2, 3, which keeps them apart from the inactive admission 9
        // added below.
        for (const QVariant& k : c.kisnrs) admission(QStringLiteral("P1"), QString::number(++n), k);
        // An inactive admission with this number does not count.
        admission(QStringLiteral("P1"), QStringLiteral("9"), QStringLiteral("AB12345678"), 0);
        // Changed while the screen is already open, so the lookup has to read the setting at the
        // time of the call.
        setSetting(QStringLiteral("PATDAT_KISNR_CHECK"), c.check);
        clearPanel(s);
        Module7::get_from_duko_land_xrb(QStringLiteral("ab"), QStringLiteral("2012345678"), QString(), db());
        EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), c.caption) << c.name;
        EXPECT_TRUE(s.isGridVisible(S::Grid::SSDataGrid1)) << c.name;
        EXPECT_EQ(s.isButtonEnabled(S::Button::CKISLOkal), c.takeover) << c.name;
        EXPECT_EQ(s.isButtonEnabled(S::Button::Command3), c.newAdmission) << c.name;
        EXPECT_EQ(s.isButtonEnabled(S::Button::Command2), c.extended) << c.name;
        EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt") << c.name;
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RegionalView, NullColumnsGoOnWithTheirStartValues)
{
    viewRow({{"pat_name", QVariant()}, {"pat_vorname", QVariant()}, {"pat_last_klasse", QVariant()}});
    frmPateinneux1& s = open();
    clearPanel(s);
    QFile::remove(ErrDesk::instance().eptPath());
    // One answer for each of the three NULL columns, matching the three errors counted below. The
    // lookup goes on after each of them with the next column.
    ErrDesk::instance().scriptChoices({1, 1, 1});
    Module7::get_from_duko_land_xrb(QStringLiteral("AB"), QStringLiteral("12345678"), QString(), db());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 3);
    EXPECT_TRUE(ept().contains(QStringLiteral("get_from_duko_land_xrb")));
    // The family name is shown empty, the first name "UBK", no class; the rest is read.
    EXPECT_EQ(shownValue(s, 0), "");
    // The first name falls back to a text of its own, unlike the family name, which is a visible
    // but empty label.
    EXPECT_EQ(shownValue(s, 1), "UBK");
    EXPECT_EQ(shownValue(s, 10), hidden);
    EXPECT_EQ(shownValue(s, 7), "L1");
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
}

TEST_P(RegionalView, SearchButtonReachesTheLookup)
{
    // The field below holds eight digits after the department code, the stored number has ten. A
    // hit therefore shows that the search hands the ten-character form to the lookup.
    viewRow({{"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 20}});
    // 433 is also the hospital used without a 'P' row, so the result does not depend on which
    // hospital name the screen passes on.
    pRow(QStringLiteral("KH Mitte"), QStringLiteral("433"));
    setSetting(QStringLiteral("GET_FROM_DUKO"), 1);
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("ab12345678"));
    s.CSuchen_Click();
    EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER");
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
    EXPECT_FALSE(prompts().join(QLatin1Char('\n')).contains(QStringLiteral("nicht verfügbar")));
}

// A TEST_P body runs only once its suite is instantiated, so a new fixture with such tests needs a
// line like this too.
HEMORA_DB_TEST_SUITE(RegionalView);

// A site without a regional view of its own gets the empty site view: no case, no error.
struct RegionalSiteView : HospitalTest {};

TEST_P(RegionalSiteView, EmptySiteViewFindsNoCase)
{
    // Ends the test if the view is absent. The checks below are about a view that exists and has
    // no rows.
    ASSERT_TRUE(db().hasTableOrView(QStringLiteral("pat_view")));
    frmPateinneux1& s = open();
    clearPanel(s);
    Module7::get_from_duko_land_xrb(QStringLiteral("AB"), QStringLiteral("12345678"), QString(), db());
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "SQL abgesetzt");
    EXPECT_EQ(shownValue(s, 0), hidden);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(RegionalSiteView);

// ---- the systema tables

TEST(SystemaValues, BirthDateAndCentury)
{
    // Year-first dates are turned round whether written with hyphens or points, and a time after
    // them is dropped. A date that already starts with the day stays, and so does text too short
    // to be a date, such as "1950".
    const std::pair<const char*, const char*> dates[] = {
        {"1950-03-07", "07.03.1950"}, {"1950.03.07", "07.03.1950"}, {"1950.03.07 00:00:00", "07.03.1950"},
        {"07.03.1950", "07.03.1950"}, {"", ""},                     {"1950", "1950"}};
    for (const auto& [in, out] : dates) EXPECT_EQ(Module7::systemaBirthDate(QString::fromLatin1(in)), out) << in;
    // Blanks are taken off before the length is judged: ten characters remain and the first two
    // give 20. Any other length counts as 19, so the nine characters below are not read as century
    // 21.
    EXPECT_EQ(Module7::caseCentury(QStringLiteral(" 2012345678 ")), 20);
    EXPECT_EQ(Module7::caseCentury(QStringLiteral("12345678")), 19);
    EXPECT_EQ(Module7::caseCentury(QStringLiteral("212345678")), 19);
}

struct Systema : SystemaTest {};

TEST_P(Systema, DepartmentCodeCenturyAndRowChoice)
{
    struct Case {
        const char* name;
        const char* ambk;
        const char* az;
        const char* expected;  // family name shown
        const char* abfrage;   // "Abfrage.txt" after CR LF is taken off
    };
    // The part of the statement that is the same for every case. The inner join means a case is
    // found only with a row in both tables; the title is the one column taken from PAT_AUF_ARCHIV.
    const char* head =
        "SELECT PAT_AUF.PAT_PID_NR, PAT_AUF.PAT_AUF_NR, PAT_AUF.PAT_LAST_KLASSE, PAT_AUF.PAT_NAME, PAT_AUF.PAT_GEB_NAME, "
        "PAT_AUF.PAT_GEB_DATUM, PAT_AUF.PAT_GES, PAT_AUF.PAT_VORNAME, PAT_AUF.PAT_SVNR_4, PAT_AUF.PAT_LAST_LST, "
        "PAT_AUF.PAT_AMBK, PAT_AUF_ARCHIV.PAT_TITEL FROM PAT_AUF INNER JOIN PAT_AUF_ARCHIV ON "
        "PAT_AUF.PAT_AUF_NR = PAT_AUF_ARCHIV.PAT_AUF_NR";
    const Case cases[] = {
        {"department code", "ab ", "12345678", "MIT ABTEILUNG", " and pat_auf.pat_ambk = 'AB' and pat_auf.pat_az = '12345678' and pat_auf.pat_jhdt = 19"},
        {"no department code: the case without one", "  ", "12345678", "OHNE ABTEILUNG",
         " and pat_auf.pat_az = '12345678' and pat_auf.pat_jhdt = 19"},
        {"ten characters", "AB", "2012345678", "ZWANZIG", " and pat_auf.pat_ambk = 'AB' and pat_auf.pat_az = '2012345678' and pat_auf.pat_jhdt = 20"},
    };
    systemaCase(QStringLiteral("1"), {{"PAT_NAME", QStringLiteral("mit abteilung")}});
    // This row and the one before share number and century. Without a department code the
    // statement returns both, and the lookup has to pick the one whose PAT_AMBK is NULL.
    systemaCase(QStringLiteral("2"), {{"PAT_AMBK", QVariant()}, {"PAT_NAME", QStringLiteral("ohne abteilung")}});
    systemaCase(QStringLiteral("3"), {{"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 20}, {"PAT_NAME", QStringLiteral("zwanzig")}});
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        clearPanel(s);
        // Starts at a value the lookup does not return here, so the 0 expected below must have
        // been written by the call.
        short errcontrol = 5;
        Module7::get_from_systema(QString::fromLatin1(c.ambk), QString::fromLatin1(c.az), errcontrol);
        EXPECT_EQ(errcontrol, 0) << c.name;
        EXPECT_EQ(cap(S::Caption::Lkisname), c.expected) << c.name;
        // A direct call ends with this status. "Ergebnis erfaßt" appears only after the
        // reconciliation, which the search button test goes through.
        EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis vorhanden") << c.name;
        EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3)) << c.name;
        // The file is not deleted between the cases, so an exact match also shows that each lookup
        // replaces the statement of the one before.
        EXPECT_EQ(bytes(abfrage()), QByteArray(head) + c.abfrage + "\r\n") << c.name;
    }
    // The panel of the last case: names upper-cased without cleaning, only the birth name cleaned.
    EXPECT_EQ(shownValue(s, 1), "ANNA");
    EXPECT_EQ(shownValue(s, 2), "01.02.1960");
    EXPECT_EQ(shownValue(s, 3), "W");
    EXPECT_EQ(shownValue(s, 5), "BÄ-CKER");
    EXPECT_EQ(shownValue(s, 6), "DR.");
    // The number given to systemaCase for the third row, which shows that the panel belongs to
    // that row.
    EXPECT_EQ(shownValue(s, 8), "3");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Systema, BirthDatesClassAndMissingBirthDate)
{
    struct Case {
        QVariant gebdat;
        int klasse;
        const char* shown;  // "" for hidden
        short errcontrol;
    };
    // The last case is the only one with errcontrol 1: an empty birth date leaves its label hidden
    // and is reported through the parameter. The classes -1, 0, 1 and 2 cover both sides of the
    // limit for the X.
    const Case cases[] = {{QStringLiteral("1950-03-07"), 0, "07.03.1950", 0},
                          {QStringLiteral("1950.03.07"), -1, "07.03.1950", 0},
                          {QStringLiteral("1950.03.07 00:00:00"), 2, "07.03.1950", 0},
                          {QStringLiteral("07.03.1950"), 1, "07.03.1950", 0},
                          {QStringLiteral(""), 0, "", 1}};
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        // Opens the SQLite file of the systema tables directly, apart from the test database, and
        // closes it before systemaCase and the lookup use it.
        db::Database d = db::Database::openSqlite(systemaFolder().filePath(QStringLiteral("systema.db")));
        d.execute(QStringLiteral("DELETE FROM PAT_AUF"));
        // Both tables are emptied because every case uses the number "1": an old row in either
        // would join with the new one and give a second result.
        d.execute(QStringLiteral("DELETE FROM PAT_AUF_ARCHIV"));
        d.close();
        systemaCase(QStringLiteral("1"), {{"PAT_GEB_DATUM", c.gebdat}, {"PAT_LAST_KLASSE", c.klasse}});
        clearPanel(s);
        short errcontrol = 0;
        Module7::get_from_systema(QStringLiteral("AB"), QStringLiteral("12345678"), errcontrol);
        const QString name = c.gebdat.toString();
        EXPECT_EQ(errcontrol, c.errcontrol) << name.toStdString();
        EXPECT_EQ(shownValue(s, 2), *c.shown ? QString::fromLatin1(c.shown) : hidden) << name.toStdString();
        EXPECT_EQ(shownValue(s, 10), c.klasse > 0 ? QStringLiteral("X") : hidden) << name.toStdString();
    }
}

TEST_P(Systema, NoCaseCaptionByteForByte)
{
    systemaCase(QStringLiteral("1"), {{"PAT_AMBK", QStringLiteral("XY")}});
    frmPateinneux1& s = open();
    clearPanel(s);
    // Set to 3 so that the 0 below shows that the lookup wrote it: finding no case is not reported
    // through errcontrol.
    short errcontrol = 3;
    // Without a department code the only case has one: no row is chosen.
    Module7::get_from_systema(QString(), QStringLiteral("12345678"), errcontrol);
    // The caption names the department code even when it is empty, although the statement then has
    // no condition on it. The criteria are separated by two blanks.
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "KEIN Ergebnis vorhanden pat_auf.pat_ambk = ''  pat_auf.pat_az = '12345678'  pat_auf.pat_jhdt = 19");
    EXPECT_EQ(errcontrol, 0);
    clearPanel(s);
    Module7::get_from_systema(QStringLiteral(" cd"), QStringLiteral("2012345678"), errcontrol);
    EXPECT_EQ(cap(S::Caption::LkisMeldung),
              "KEIN Ergebnis vorhanden pat_auf.pat_ambk = 'CD'  pat_auf.pat_az = '2012345678'  pat_auf.pat_jhdt = 20");
    // Checked after the second search; nothing of the row for department XY may have reached the
    // panel.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(shownValue(s, i), hidden) << i;
}

TEST_P(Systema, NullNameGoesOnAndNoPasswordLeaves)
{
    systemaCase(QStringLiteral("1"), {{"PAT_NAME", QVariant()}});
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmPateinneux1& s = open();
    clearPanel(s);
    QFile::remove(ErrDesk::instance().eptPath());
    ErrDesk::instance().scriptChoices({1});
    short errcontrol = 0;
    Module7::get_from_systema(QStringLiteral("AB"), QStringLiteral("12345678"), errcontrol);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ept().contains(QStringLiteral("get_from_systema")));
    EXPECT_EQ(shownValue(s, 0), "");
    EXPECT_EQ(shownValue(s, 1), "ANNA");

    // A connection that fails: the error dialog, and the connect string nowhere.
    settings::setText(QStringLiteral("ODBCCONN"), QStringLiteral("ODBC;DSN=KEINSYSTEMA;UID=hmv;PWD={ge;heim7}"));
    ErrDesk::instance().scriptChoices({1});
    Module7::get_from_systema(QStringLiteral("AB"), QStringLiteral("12345678"), errcontrol);
    // The count includes the error for the NULL name above, so the failed connection adds exactly
    // one.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    const QStringList files{abfrage(), ErrDesk::instance().eptPath(), platform::ProgramFile(QStringLiteral("_sqltext.text"))};
    for (const QString& f : files) {
        const QByteArray b = bytes(f);
        EXPECT_FALSE(b.contains("heim7")) << f.toStdString();
        EXPECT_FALSE(b.contains("ge;")) << f.toStdString();
        EXPECT_FALSE(b.contains("KEINSYSTEMA")) << f.toStdString();
        EXPECT_FALSE(b.contains("SYSTEMATEST")) << f.toStdString();
    }
    // The status label is checked as well as the files, because a failed search could also put its
    // text there.
    EXPECT_FALSE(cap(S::Caption::LkisMeldung).contains(QStringLiteral("heim7")));
}

TEST_P(Systema, SearchButtonReconcilesUnlessTwoKeysAreMissing)
{
    // The empty birth date makes the lookup return 1 in errcontrol, the value seen in the test of
    // the birth dates.
    systemaCase(QStringLiteral("1"), {{"pat_az", QStringLiteral("2012345678")}, {"pat_jhdt", 20}, {"PAT_GEB_DATUM", QStringLiteral("")}});
    // Patient number and insurance digits fit the systema case, so the reconciliation has a local
    // patient to find.
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
    setSetting(QStringLiteral("PATDAT_SYSTEMA"), 1);
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("ab12345678"));
    s.CSuchen_Click();
    // errcontrol 1: the reconciliation still runs.
    EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER");
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
    EXPECT_TRUE(s.isPanelVisible(S::Panel::FLokal));
}

HEMORA_DB_TEST_SUITE(Systema);

}  // namespace
}  // namespace hemora::test
