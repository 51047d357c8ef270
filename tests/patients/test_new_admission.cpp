// A new patient on the admission screen: the patient number, the admission "0001" and the screen
// prepared from the search fields or from the hospital-system panel.
#include "core/ErrDesk.h"
#include "patients/AdmissionFixture.h"

namespace hemora::test {
namespace {

// Holds no state of its own: both helpers act on the screen passed in, so a test can run several
// starts on one screen or open a new one per case.
struct NewAdmission : AdmissionTest {
    // Types a name (and first name) and presses "&Neuaufnahme".
    void startTyped(frmPateinneux1& s, const QString& name, const QString& first = QString())
    {
        // Both search fields are written on each start, so a call without a first name also
        // empties the one left by the start before.
        s.setFieldText(S::Field::Tname, name);
        s.setFieldText(S::Field::TVname, first);
        s.CNeuaufnahme_Click();
    }
    // The hospital-system panel as the query fills it.
    void hospitalPanel(frmPateinneux1& s, const QString& sex, const QString& birth = QStringLiteral("07.03.1961"))
    {
        // KRAUSE gives these starts numbers under K. The other values are picked up again by the
        // tests field by field, so a change here changes their expectations.
        s.setCaption(S::Caption::Lkisname, QStringLiteral("KRAUSE"));
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, birth);
        s.setCaption(S::Caption::LKisGeschl, sex);
        s.setCaption(S::Caption::Lkislic, QStringLiteral("L100"));
        s.setCaption(S::Caption::Lkismac20, QStringLiteral("MAC9"));
        s.setCaption(S::Caption::Lkissvnr, QStringLiteral("SV77"));
        // This class does not reach the field as it stands: the start is expected to tick ChKlasse
        // and to put "S" into TKlasse.
        s.setCaption(S::Caption::LKISKlasse, QStringLiteral("X"));
        // Enabled by hand so that the later check that the start disables Command3 shows a real
        // change.
        s.setButtonEnabled(S::Button::Command3, true);
    }
};

TEST_P(NewAdmission, PatientNumbersByKeyLetterAndMonth)
{
    setSetting(QStringLiteral("KREUZBLUT"), 2);
    frmPateinneux1& s = open();
    struct Case {
        const char* name;
        bool emergency;
        const char* number;
    };
    // Consecutive numbers per letter; the cancel after "MEIER" leaves M2403002 unused.
    const Case cases[] = {
        {"ÖZTÜRK", false, "O2403001"}, {"MÜLLER", false, "M2403001"},  {"MEIER", false, "M2403002"},
        {"MAYER", false, "M2403003"},  {"Notaufnahme", true, "N2403001"}, {"NAGEL", false, "N2403002"},
        {"Älter", false, "A2403001"},
    };
    // One screen and one counter table serve the whole loop, so the order of the cases matters.
    // MÜLLER, MEIER and MAYER draw 001, 002 and 003 under M, Notaufnahme and NAGEL share N, and Ö
    // and Ä count under O and A. Moving a row changes the expected numbers.
    for (const Case& c : cases) {
        s.setBoxState(S::Box::Ch_Kreuzblut, 1);  // the previous patient's crossmatch sample
        // Makes sure there is something to reset: if the value were already "0" here, the check
        // after the start would pass without the start doing anything.
        ASSERT_NE(s.sKreuzblutBis(), "0");
        // Written in both directions because the screen is reused: after the ticked "Notaufnahme"
        // case, NAGEL must start unticked. The start itself has to keep the tick, as checked
        // below.
        s.setBoxState(S::Box::Chk_Notfall, c.emergency ? 1 : 0);
        startTyped(s, QString::fromUtf8(c.name));
        EXPECT_EQ(s.caption(S::Caption::LPnr), c.number) << c.name;
        EXPECT_EQ(s.caption(S::Caption::LAufnahme), "0001") << c.name;
        EXPECT_EQ(s.caption(S::Caption::LNameNeu), QString::fromUtf8(c.name));
        EXPECT_EQ(s.boxState(S::Box::Chk_Notfall), c.emergency ? 1 : 0) << c.name;
        EXPECT_EQ(s.sKreuzblutBis(), "0") << c.name;
        EXPECT_TRUE(s.isBoxVisible(S::Box::Ch_Kreuzblut));
        EXPECT_EQ(s.boxState(S::Box::Ch_Kreuzblut), 0);
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter));
        EXPECT_EQ(s.currentTab(), 2);
        EXPECT_FALSE(s.isTabEnabled(0));
        EXPECT_FALSE(s.isTabEnabled(3));
        for (S::Button b : {S::Button::CSuchen, S::Button::CAufnehmen, S::Button::CNeuaufnahme, S::Button::CBefDru})
            EXPECT_FALSE(s.isButtonEnabled(b)) << int(b);
        EXPECT_TRUE(s.isPanelVisible(S::Panel::PicNeuaufnahme));
        EXPECT_FALSE(s.isPanelVisible(S::Panel::PicPatN2));
        EXPECT_FALSE(s.isButtonVisible(S::Button::Command1));
        // Brings the screen back to where the next name can be typed. It does not give the number
        // back, which is why the following M name gets the next one.
        s.cancel();
    }
    // The table keeps the last number drawn per letter and month, so three M names leave 3
    // although each admission was cancelled.
    EXPECT_EQ(value(QStringLiteral("select LFDNR from patnr where BJJMM = ?"), {QStringLiteral("M2403")}), "3");
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(NewAdmission, TypedNameAndFirstName)
{
    frmPateinneux1& s = open();
    // Too short a name: the warning, the hospital labels emptied, no number drawn.
    s.setCaption(S::Caption::Lkislic, QStringLiteral("L1"));
    s.setCaption(S::Caption::Lkismac20, QStringLiteral("M1"));
    // Three characters, but one letter once trimmed. "AB" below is accepted, so the shortest name
    // allowed has two letters after trimming.
    startTyped(s, QStringLiteral(" A "));
    EXPECT_EQ(prompts(), QStringList{"Kein Patientenname eingegeben!"});
    EXPECT_EQ(s.caption(S::Caption::Lkislic), "");
    EXPECT_EQ(s.caption(S::Caption::Lkismac20), "");
    // No row at all may exist for the refused start; the next one therefore gets 001.
    EXPECT_EQ(count(QStringLiteral("patnr")), 0);
    EXPECT_EQ(s.currentTab(), 0);

    startTyped(s, QStringLiteral("AB"), QStringLiteral("eva "));
    EXPECT_EQ(s.caption(S::Caption::LPnr), "A2403001");
    // The new admission moves the focus on from the first name, whose leaving trims it.
    EXPECT_EQ(s.fieldText(S::Field::vorname), "EVA");
    // A typed start knows nothing about the sex, so the third option is the one ticked, and the
    // birth date stays empty.
    EXPECT_EQ(s.boxState(S::Box::OptionGeschlecht_2), 1);
    EXPECT_EQ(s.fieldText(S::Field::TGebdat), "");
    // The same three fields are locked after a start from the hospital-system panel; here they
    // must be open for typing.
    for (S::Field f : {S::Field::TGebdat, S::Field::vorname, S::Field::TSVNR}) EXPECT_TRUE(s.isFieldEnabled(f));
    s.cancel();

    // Follows an admission that left "EVA" in the field: without a first name typed, the new start
    // must empty it, not carry it over.
    startTyped(s, QStringLiteral("BRAUN"));
    EXPECT_EQ(s.fieldText(S::Field::vorname), "");
}

TEST_P(NewAdmission, ChildOfTheBoxKind)
{
    setSetting(QStringLiteral("MCOOMBS_BEI_KIND"), 1);
    frmPateinneux1& s = open();
    // An old value in the field makes it visible that the start replaces it with the child marker.
    s.setFieldText(S::Field::vorname, QStringLiteral("OLD"));
    s.setBoxState(S::Box::Chkind, 1);
    // The option with suffix 2 leads to the marker "@K3". It is written to the admission field and
    // also to the search field, which startTyped had just emptied.
    s.setBoxState(S::Box::Option1_2, 1);
    startTyped(s, QStringLiteral("KIND"));
    EXPECT_EQ(s.fieldText(S::Field::vorname), "@K3");
    EXPECT_EQ(s.fieldText(S::Field::TVname), "@K3");
    EXPECT_FALSE(s.isFieldEnabled(S::Field::vorname));
    EXPECT_EQ(s.boxState(S::Box::CdirCoombs), 1);
    // Goes with MCOOMBS_BEI_KIND set to 1 at the top of the test.
    EXPECT_EQ(s.boxState(S::Box::CMonoCoombs), 1);
    EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 1);
    EXPECT_FALSE(s.isPanelVisible(S::Panel::FrameKonservenanforderung));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::PictureNKind));
}

TEST_P(NewAdmission, AnalysisDefaults)
{
    // The first four members are the settings and the mode, the last three the expected result.
    // The antibody screening is ticked in all rows; what varies is whether it can be changed. Rows
    // 2 and 3 share akDefault 1 and noBgr 1 and differ in the mode: locked in admission mode,
    // enabled in acute mode. Row 4 shows that acute mode with noBgr 0 still leaves it locked.
    struct Case {
        int akDefault, noBgr, dct, acute;
        bool akEnabled, bgrEnabled, dctTicked;
    };
    const Case cases[] = {
        {1, 0, 0, 0, false, false, false},
        {0, 0, 0, 0, true, false, false},
        {1, 1, 1, 0, false, true, true},  // admission mode locks the screening again after the child presets
        {1, 1, 0, -1, true, true, false}, // acute mode: the emergency frame leaves it enabled
        {1, 0, 0, -1, false, false, false},
    };
    for (const Case& c : cases) {
        // All settings and the mode are written anew for each case, before the screen opens, so no
        // case depends on the one before.
        setSetting(QStringLiteral("AK_SCR_DEFAULT_BEI_NEUAUFNAHME"), c.akDefault);
        setSetting(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME"), c.noBgr);
        setSetting(QStringLiteral("DCT_BEI_NEUAUFNAHME"), c.dct);
        // The blanks around the text are deliberate: the box caption is expected without them.
        setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral(" Weak D "));
        gAcuteIssueMode = static_cast<short>(c.acute);
        frmPateinneux1& s = open();
        // Planted so that the acute start can be seen to empty it; outside acute mode the value is
        // not checked.
        s.sBgrAkut() = QStringLiteral("A+");
        startTyped(s, QStringLiteral("SCHMIDT"));
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 1) << at;
        EXPECT_EQ(s.isBoxEnabled(S::Box::C_AK_scr), c.akEnabled) << at;
        EXPECT_EQ(s.isBoxEnabled(S::Box::ChBgrBest), c.bgrEnabled) << at;
        EXPECT_EQ(s.boxState(S::Box::CdirCoombs), c.dctTicked ? 1 : 0) << at;
        EXPECT_EQ(s.boxCaption(S::Box::C_DU_SUCHE), "Weak D") << at;
        EXPECT_TRUE(s.isBoxVisible(S::Box::C_DU_SUCHE) && s.isBoxEnabled(S::Box::C_DU_SUCHE)) << at;
        EXPECT_FALSE(s.isBoxVisible(S::Box::C_DU_BEST) || s.isBoxEnabled(S::Box::C_DU_BEST)) << at;
        EXPECT_FALSE(s.isBoxVisible(S::Box::Rhesus) || s.isBoxEnabled(S::Box::Rhesus)) << at;
        // Exactly one of the two frames shows: the blood-group frame in acute mode, the analyses
        // frame otherwise.
        EXPECT_EQ(s.isPanelVisible(S::Panel::FrameBgrAkut), c.acute != 0) << at;
        EXPECT_EQ(s.isPanelVisible(S::Panel::FrameAnalysen), c.acute == 0) << at;
        if (c.acute != 0) {
            EXPECT_EQ(s.sBgrAkut(), "") << at;
        }
        closeScreen();
    }
}

TEST_P(NewAdmission, FromTheHospitalSystemPanel)
{
    // With GET_FROM_DUKO at 1 the caption tkisnr3 takes the typed TKisNr "T5"; with 0 it takes the
    // panel's "MAC9", although "T5" is typed in each case.
    struct Case {
        const char* sex;
        int duko;
        const char* mac;
        int ticked;  // the sex option ticked, -1: none of the panel
    };
    const Case cases[] = {{"M", 0, "MAC9", 0}, {"W", 1, "T5", 1}, {"", 0, "MAC9", -1}, {"X", 0, "MAC9", -1}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("GET_FROM_DUKO"), c.duko);
        frmPateinneux1& s = open();
        hospitalPanel(s, QString::fromLatin1(c.sex));
        s.setFieldText(S::Field::TKisNr, QStringLiteral("T5"));
        s.Command3_Click();
        const std::string at = c.sex;
        EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3)) << at;
        // The expected number is built from the case index: the third case, index 2, gives
        // K2403003. Closing the screen does not restart the count, since it lives in the database.
        EXPECT_EQ(s.caption(S::Caption::LPnr), "K2403" + QStringLiteral("%1").arg(&c - cases + 1, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(s.fieldText(S::Field::Tname), "KRAUSE") << at;
        EXPECT_EQ(s.caption(S::Caption::LKisNr1), "L100") << at;
        EXPECT_EQ(s.caption(S::Caption::tkisnr3), c.mac) << at;
        EXPECT_EQ(s.fieldText(S::Field::TSVNR), "SV77") << at;
        EXPECT_EQ(s.fieldText(S::Field::vorname), "ANNA") << at;
        EXPECT_EQ(s.fieldText(S::Field::TGebdat), "07.03.1961") << at;
        for (S::Field f : {S::Field::TGebdat, S::Field::vorname, S::Field::TSVNR}) EXPECT_FALSE(s.isFieldEnabled(f)) << at;
        EXPECT_EQ(s.boxState(S::Box::ChKlasse), 1) << at;
        EXPECT_EQ(s.fieldText(S::Field::TKlasse), "S") << at;
        const S::Box options[] = {S::Box::OptionGeschlecht_0, S::Box::OptionGeschlecht_1};
        // A known sex ticks its option and locks both, so "W" ticks the second and neither can be
        // changed. An empty or unknown sex such as "X" ticks neither and leaves both open.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s.boxState(options[i]), c.ticked == i ? 1 : 0) << at;
            EXPECT_EQ(s.isBoxEnabled(options[i]), c.ticked < 0) << at;
        }
        // Born in 1961, so no child presets; the next test uses a 2024 birth date and expects this
        // box ticked.
        EXPECT_EQ(s.boxState(S::Box::CdirCoombs), 0) << at;
        closeScreen();
    }
}

TEST_P(NewAdmission, HospitalChildByBirthDate)
{
    // With this at 0 the child start leaves the screening unticked but changeable, while the
    // direct Coombs test is still ticked.
    setSetting(QStringLiteral("KIND_MIT_AKS"), 0);
    frmPateinneux1& s = open();
    hospitalPanel(s, QStringLiteral("W"), QStringLiteral("01.01.2024"));
    s.Command3_Click();
    EXPECT_EQ(gPatIsChild, -1);
    EXPECT_EQ(s.boxState(S::Box::CdirCoombs), 1);
    EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 0);
    EXPECT_TRUE(s.isBoxEnabled(S::Box::C_AK_scr));
    // The flag is global and outlives the screen. The checks above do not abort the test, so this
    // reset is reached even when one of them fails.
    gPatIsChild = 0;
}

TEST_P(NewAdmission, OrthoOrderNumberAfterTheHospitalStart)
{
    struct Case {
        int type;
        const char* kisNr;
        const char* expected;
    };
    // The start empties the field and the day number, so type 4 finds nothing to take.
    const Case cases[] = {{3, "C77", "C77"}, {3, "", ""}, {4, "C77", ""}, {0, "C77", ""}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("AUTOVUE_PATNRTYP"), c.type);
        frmPateinneux1& s = open();
        hospitalPanel(s, QStringLiteral("M"));
        // Shows that the start empties the field: types 4 and 0, and type 3 without a hospital
        // number, must end with "" and not with "OLD".
        s.setFieldText(S::Field::t_Ortho_ExtAufnr, QStringLiteral("OLD"));
        s.setFieldText(S::Field::TKisNr, QString::fromLatin1(c.kisNr));
        s.Command3_Click();
        EXPECT_EQ(s.fieldText(S::Field::t_Ortho_ExtAufnr), c.expected) << c.type << c.kisNr;
        closeScreen();
    }
}

TEST_P(NewAdmission, NoPatientNumberLeftKeepsTheCommitOff)
{
    // The running number has three digits, so 999 leaves none for M in this month.
    row("patnr", {"BJJMM", "LFDNR"}, {QStringLiteral("M2403"), 999});
    frmPateinneux1& s = open();
    // Whichever way the error is answered, by going on or by leaving the procedure, the commit
    // must stay off and the old number must stay shown.
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        const QString before = s.caption(S::Caption::LPnr);
        // Set before the start, because the error is raised and answered inside the click.
        ErrDesk::instance().scriptChoices({choice});
        startTyped(s, QStringLiteral("MEIER"));
        EXPECT_FALSE(s.isButtonEnabled(S::Button::CWeiter)) << choice;
        EXPECT_EQ(s.caption(S::Caption::LPnr), before) << choice;
        EXPECT_NE(s.caption(S::Caption::LAufnahme), "0001") << choice;
        s.cancel();
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter)) << choice;
    }
    // The failed starts must not move the counter on.
    EXPECT_EQ(value(QStringLiteral("select LFDNR from patnr where BJJMM = ?"), {QStringLiteral("M2403")}), "999");

    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    startTyped(s, QStringLiteral("MEIER"));
    // Not cancelled this time, so the next start has to enable the commit by itself. If it were
    // already enabled here, the last check would prove nothing.
    ASSERT_FALSE(s.isButtonEnabled(S::Button::CWeiter));
    // A start that gets its number enables the commit again.
    startTyped(s, QStringLiteral("BAUER"));
    // B has its own count, so the used-up M numbers do not matter.
    EXPECT_EQ(s.caption(S::Caption::LPnr), "B2403001");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter));
    EXPECT_TRUE(prompts().isEmpty());
}

HEMORA_DB_TEST_SUITE(NewAdmission);

}  // namespace
}  // namespace hemora::test
