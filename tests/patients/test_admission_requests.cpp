// The request fields of the admission screen, the ward preselection and the emergency blood-group
// entry on the blood-group entry controls.
#include "../controls/UserActions.h"
#include "patients/AdmissionFixture.h"
#include "patients/Module6_admission.h"

namespace hemora::test {
namespace {

// Fixture with a small stock of products and ward accounts. They are stored before a test opens
// the screen, because the product and ward lists are filled at that point and a later row is not
// in them.
struct AdmissionRequests : AdmissionTest {
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        product(QStringLiteral("EK"), 1, -1, -1, QStringLiteral("Erythrozytenkonzentrat"));
        // The 0 is what sets this product apart from EK: the tests below treat it as the one that
        // asks for no crossmatch.
        product(QStringLiteral("FFP"), 2, -1, 0, QStringLiteral("Plasma"));
        // The two accounts share their first eight digits but belong to different wards, so the
        // ward that gets chosen tells whether the number was cut.
        account(QStringLiteral("1234567890"), QStringLiteral("CHIR"));
        account(QStringLiteral("12345678"), QStringLiteral("INN"));
        // The final 0 stores the account as inactive.
        account(QStringLiteral("OFF"), QStringLiteral("OFF"), 0);
    }
};

TEST_P(AdmissionRequests, ProductChoiceSetsTheAnalysesAndDropsTheAntigenRequest)
{
    // The antigen flag is the state of the box before the choice, bgr and aks are the two analysis
    // boxes after it, and notice says whether the antigen request is dropped with a message.
    struct Case {
        const char* name;
        int befundToMfd;
        QString product;
        bool antigen;
        int bgr, aks;
        QString text;
        bool notice;
    };
    // Two effects are told apart here. The analyses are ticked just for EK with BEFUND_TO_MFD at
    // 1. The antigen request is dropped for FFP whatever that setting says, and the message comes
    // only because the box was ticked.
    const std::vector<Case> cases = {
        {"crossmatch product, to MFD", 1, "EK", true, 1, 1, "Erythrozytenkonzentrat", false},
        {"product without crossmatch, to MFD", 1, "FFP", true, 0, 0, "Plasma", true},
        {"blank entry counts as no crossmatch", 1, "      ", false, 0, 0, "", false},
        {"not to MFD", 0, "EK", false, 0, 0, "Erythrozytenkonzentrat", false},
        {"not to MFD, no crossmatch", 0, "FFP", true, 0, 0, "Plasma", true},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::script::clearShown();
        setSetting(QStringLiteral("BEFUND_TO_MFD"), c.befundToMfd);
        // Both analysis boxes start empty, so a tick found afterwards was set by the choice of the
        // product.
        s.setBoxState(S::Box::ChBgrBest, 0);
        s.setBoxState(S::Box::C_AK_scr, 0);
        s.setBoxState(S::Box::Antigen_Konserven, c.antigen ? 1 : 0);
        ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, c.product));
        EXPECT_EQ(s.boxState(S::Box::ChBgrBest), c.bgr);
        EXPECT_EQ(s.boxState(S::Box::C_AK_scr), c.aks);
        EXPECT_EQ(s.caption(S::Caption::LbL_Blutarttext), c.text);
        // With a notice the box must be empty; without one it keeps what it had, so EK leaves a
        // ticked antigen request alone.
        EXPECT_EQ(s.boxState(S::Box::Antigen_Konserven), c.notice ? 0 : (c.antigen ? 1 : 0));
        if (c.notice) {
            ASSERT_EQ(platform::script::shown().size(), 1);
            const platform::ShownDialog& d = platform::script::shown().first();
            EXPECT_EQ(d.prompt, "Analyse Antigene bei Blutprodukten wird deaktiviert, \r\nda Sie die Blutart gewechselt "
                                "haben, und diese nun keine Kreuzprobe verlangt");
            EXPECT_EQ(d.title, "Antigene bei Blutprodukten");
            EXPECT_EQ(d.buttons, platform::vbInformation);
        } else {
            EXPECT_TRUE(prompts().isEmpty());
        }
    }
    // Choosing the entry already chosen runs the handling again.
    setSetting(QStringLiteral("BEFUND_TO_MFD"), 1);
    s.setBoxState(S::Box::ChBgrBest, 1);
    // The list still stands on FFP from the last case. Setting the same index changes nothing in
    // the list, yet the tick made just before must go, so the handling may not depend on a change
    // of index.
    s.setListIndex(S::List::ComboBart, s.listIndex(S::List::ComboBart));
    EXPECT_EQ(s.boxState(S::Box::ChBgrBest), 0);
}

TEST_P(AdmissionRequests, RhFormulaOnFurtherAdmissionsOnly)
{
    setSetting(QStringLiteral("RHFORMEL"), 1);
    frmPateinneux1& s = open();
    for (const auto& [aufnahme, ticked, enabled] :
         {std::tuple{"0001", 1, false}, std::tuple{"0002", 1, true}, std::tuple{"0002", 0, true}}) {
        SCOPED_TRACE(aufnahme);
        // Emptied first so that the next caption is a real change; the third case would otherwise
        // set 0002 over 0002.
        s.setCaption(S::Caption::LAufnahme, QString());
        // Starts from the opposite state for the same reason: setting a box to the state it
        // already has would not show that the handling ran.
        s.setBoxState(S::Box::ChBgrBest, 1 - ticked);
        s.setBoxEnabled(S::Box::Rhesus, false);
        s.setCaption(S::Caption::LAufnahme, QString::fromLatin1(aufnahme));
        s.setBoxState(S::Box::ChBgrBest, ticked);
        // A first admission, 0001, leaves the box disabled. A further one, 0002, enables it
        // whether the blood-group request ends up ticked or not.
        EXPECT_EQ(s.isBoxEnabled(S::Box::Rhesus), enabled);
        if (ticked) {
            EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 1);
        }
    }
}

TEST_P(AdmissionRequests, EmergencyAndChildBoxes)
{
    frmPateinneux1& s = open();
    // Just state 1 counts as an emergency and gives -1. The third state, 2, is treated like an
    // empty box and gives 0.
    for (const auto& [state, emergency] : {std::pair{1, -1}, std::pair{2, 0}, std::pair{0, 0}}) {
        s.setBoxState(S::Box::Chk_Notfall, state);
        EXPECT_EQ(gAdmEmergency, emergency) << state;
    }

    setSetting(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
    // Prepared so that taking back the child box has something to undo: it must untick the one
    // Coombs box and enable the other.
    s.setBoxState(S::Box::CdirCoombs, 1);
    s.setBoxEnabled(S::Box::CMonoCoombs, false);
    s.setBoxState(S::Box::Chkind, 1);
    EXPECT_FALSE(s.isButtonEnabled(S::Button::CSuchen));
    EXPECT_FALSE(s.isFieldVisible(S::Field::TPnr));
    EXPECT_FALSE(s.isFieldVisible(S::Field::TKisNr));
    EXPECT_TRUE(s.isPanelVisible(S::Panel::PictureNKind));
    // The donation box is disabled while the child box is ticked, and stays so after unticking
    // until a hospital-system number is there. A number made of a blank counts as none.
    EXPECT_FALSE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
    s.setBoxState(S::Box::Chkind, 0);
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
    EXPECT_TRUE(s.isFieldVisible(S::Field::TPnr));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::PictureNKind));
    EXPECT_EQ(s.boxState(S::Box::CdirCoombs), 0);
    EXPECT_TRUE(s.isBoxEnabled(S::Box::CMonoCoombs));
    // Without a hospital-system number the donation box stays shown but disabled.
    EXPECT_TRUE(s.isBoxVisible(S::Box::C_E_BLUT_SPENDE));
    EXPECT_FALSE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
    EXPECT_TRUE(s.isBoxEnabled(S::Box::chk_infektioes));
    s.setHospitalMac(QStringLiteral("4711"));
    EXPECT_TRUE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
    s.setHospitalMac(QStringLiteral(" "));
    EXPECT_FALSE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
}

TEST_P(AdmissionRequests, CrossmatchSampleStampLastsWithinOneAdmissionOnly)
{
    setSetting(QStringLiteral("KREUZBLUT"), 72);
    frmPateinneux1& s = open();
    s.setBoxState(S::Box::Ch_Kreuzblut, 1);
    // 72 hours on from the test clock, which stands at 15.03.2024 14:22, is 18.03.2024 14:22,
    // written as 202403181422.
    EXPECT_EQ(s.sKreuzblutBis(), "202403181422");
    s.setBoxState(S::Box::Ch_Kreuzblut, 0);
    // Unticking does not take the stamp back; the reset does, and leaves 0 in its place. A stamp
    // that survived the reset would pass to the next patient.
    EXPECT_EQ(s.sKreuzblutBis(), "202403181422");
    s.setBoxState(S::Box::Ch_Kreuzblut, 1);
    s.cancel();
    EXPECT_EQ(s.boxState(S::Box::Ch_Kreuzblut), 0);
    EXPECT_EQ(s.sKreuzblutBis(), "0");
}

TEST_P(AdmissionRequests, WardPreselectionFromTheAccount)
{
    struct Case {
        const char* name;
        QString account;
        int rfc;
        QString before, after;
    };
    // With the setting at 1, 1234567890 is cut to 12345678 and gives INN; with 0 it is looked up
    // whole and gives CHIR. An unusable account has two outcomes: an inactive one clears the
    // choice, an empty one or one whose ward is not in the list leaves it.
    const std::vector<Case> cases = {
        {"ten characters cut to eight", "1234567890", 1, "    ", "INN"},
        {"ten characters whole", "1234567890", 0, "    ", "CHIR"},
        {"station no longer listed", "GONE", 1, "CHIR", "CHIR"},
        {"no active account", "OFF", 1, "CHIR", "    "},
        {"empty account", " ", 1, "CHIR", "CHIR"},
    };
    frmPateinneux1& s = open();
    account(QStringLiteral("GONE"), QStringLiteral("NEU"));  // a ward added after the list was filled
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QStringLiteral("GET_ANFORDERUNG_RFC"), c.rfc);
        // Each case begins from a known ward, so that a choice left alone can be told from one
        // that was cleared.
        ASSERT_TRUE(s.chooseListEntry(S::List::ComboStat, c.before));
        s.setCaption(S::Caption::Lkisstation, c.account);
        Module6::make_station(s.database());
        EXPECT_EQ(s.listText(S::List::ComboStat), c.after);
    }
}

TEST_P(AdmissionRequests, EmergencyBloodGroupFromTheEntryControls)
{
    // Set before the screen is opened, so that it opens in acute issue.
    gAcuteIssueMode = -1;
    frmPateinneux1& s = open();
    auto* abo = child<vlxChoice>("vlxBlutgruppePlus1");
    auto* rh = child<vlxChoice>("vlxRhplus1");
    auto* d = child<vlxChoice>("vlxRhD_1_m1");
    // As an acute new admission leaves it: the request tab current, the emergency frame shown.
    s.setTabEnabled(2, true);
    s.setCurrentTab(2);
    s.setPanelVisible(S::Panel::FrameBgrAkut, true);
    s.show();
    struct Case {
        QString abo, rh, bgr, d;
    };
    // The group is padded to two characters before the Rh sign follows: AB and + give AB+, 0 and -
    // give 0 followed by a blank and the sign. With no Rh entry the padded A stands alone and the
    // D entry stays empty.
    for (const Case& c : {Case{"AB", "+", "AB+", "D."}, Case{"0", "-", "0 -", "dd"}, Case{"A", "", "A ", ""}}) {
        SCOPED_TRACE(c.bgr.toStdString());
        abo->clear();
        rh->clear();
        d->clear();
        // Emptied by hand, because clearing the controls from code raises no event and would leave
        // the text of the previous case.
        s.sBgrAkut().clear();
        ASSERT_TRUE(userPick(*abo, c.abo));
        if (!c.rh.isEmpty()) {
            ASSERT_TRUE(userPick(*rh, c.rh));
        }
        EXPECT_EQ(s.sBgrAkut(), c.bgr);
        EXPECT_EQ(d->value(), c.d);
    }
    // Clearing the Rh entry by hand presets "dd".
    ASSERT_TRUE(userPick(*rh, QStringLiteral("+")));
    EXPECT_EQ(d->value(), "D.");
    rh->setFocus();
    // The key goes to the inner combo box, which is what a person would be typing into. The result
    // differs from an untouched entry: D becomes dd, while the group text loses its sign and is A
    // with a blank.
    QTest::keyClick(rh->comboBox(), Qt::Key_Delete);
    EXPECT_EQ(d->value(), "dd");
    EXPECT_EQ(s.sBgrAkut(), "A ");
    // Values set by code raise nothing.
    abo->setValue(QStringLiteral("B"));
    EXPECT_EQ(s.sBgrAkut(), "A ");
}

TEST_P(AdmissionRequests, BloodGroupButtonSwitchesTheFrames)
{
    frmPateinneux1& s = open();
    struct Case {
        bool analyses, akut;
        bool analysesAfter, akutAfter, reset;
    };
    // The button turns the analyses frame into the emergency frame and back. If both are shown it
    // hides both, and if neither is shown none appears. The emergency entry is emptied only on the
    // way into the emergency frame.
    for (const Case& c : {Case{true, false, false, true, true}, Case{false, true, true, false, false},
                          Case{true, true, false, false, false}, Case{false, false, false, false, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.analyses).arg(c.akut).toStdString());
        s.setPanelVisible(S::Panel::FrameAnalysen, c.analyses);
        s.setPanelVisible(S::Panel::FrameBgrAkut, c.akut);
        // Filled and hidden beforehand, so that the checks below see whether the click emptied the
        // entry and brought the control back.
        s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("A"));
        s.setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
        s.sBgrAkut() = QStringLiteral("A +");
        s.CBGRBest_Click();
        // The group text is emptied in all four cases, even in those where the entry itself keeps
        // its A.
        EXPECT_EQ(s.sBgrAkut(), "");
        EXPECT_EQ(s.isPanelVisible(S::Panel::FrameAnalysen), c.analysesAfter);
        EXPECT_EQ(s.isPanelVisible(S::Panel::FrameBgrAkut), c.akutAfter);
        EXPECT_EQ(s.emergencyValue(S::Emergency::vlxBlutgruppePlus1), c.reset ? "" : "A");
        EXPECT_TRUE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT1));
        EXPECT_TRUE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT2));
        EXPECT_FALSE(s.isEmergencyVisible(S::Emergency::vlxKT_SGPErg_1));
    }
    EXPECT_EQ(s.emergencyKind(S::Emergency::vlxPosNegNT2), "KELL");
    EXPECT_EQ(s.emergencyValue(S::Emergency::vlxPosNegNT2), "");  // the blank preset chooses nothing
    EXPECT_EQ(s.emergencyKind(S::Emergency::vlxPosNegNT1), "AK-Suchtest");
}

TEST_P(AdmissionRequests, SerumCounterCheckLayout)
{
    struct Case {
        int akutSgp;
        QString art, p1p2, layout;
        bool shown;
    };
    // SGPII becomes SGP when P1_UND_P2_NICHT_BEI_ROE is 1, while SGPAB is not affected by it. An
    // unknown kind ends on SGPAB. With AKUT_SGP at 0 the layout stays as it was and the card is
    // not shown.
    const std::vector<Case> cases = {
        {1, "SGP", "0", "SGP", true},      {1, "SGPII", "0", "SGPII", true}, {1, "SGPII", "1", "SGP", true},
        {1, "SGPAB", "1", "SGPAB", true},  {1, "SGPAB0Z", "0", "SGPAB0Z", true}, {1, "XYZ", "0", "SGPAB", true},
        {0, "SGPII", "0", "SGPAB", false},
    };
    frmPateinneux1& s = open();
    s.setSerumCheckLayout(QStringLiteral("SGPAB"));
    for (const Case& c : cases) {
        SCOPED_TRACE((c.art + QLatin1Char(' ') + c.p1p2).toStdString());
        setSetting(QStringLiteral("AKUT_SGP"), c.akutSgp);
        setSetting(QStringLiteral("SGP_ART"), c.art);
        setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), c.p1p2);
        // Put back for each case, since the layout of the previous one would otherwise still be
        // there when a click leaves it alone.
        s.setSerumCheckLayout(QStringLiteral("SGPAB"));
        // Analyses shown and emergency hidden is the one starting state from which the button
        // opens the emergency frame.
        s.setPanelVisible(S::Panel::FrameAnalysen, true);
        s.setPanelVisible(S::Panel::FrameBgrAkut, false);
        s.CBGRBest_Click();
        EXPECT_EQ(s.serumCheckLayout(), c.layout);
        EXPECT_EQ(s.isEmergencyVisible(S::Emergency::vlxKT_SGPErg_1), c.shown);
        if (c.shown) {
            EXPECT_EQ(s.serumCheckCard().groupText(), "Serum-GP");
        }
    }
    // The card the blood-group reading stores is the one on the screen.
    const ReactionRowReader& card = requireAdmissionScreen().serumCheckCard();
    EXPECT_EQ(card.controlName(), "vlxKT_SGPErg");
    EXPECT_EQ(card.cellCount(), s.serumCheckCard().cellCount());
}

TEST_P(AdmissionRequests, AcuteIssuePreparation)
{
    setSetting(QStringLiteral("AKUT_SGP"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 0);
    frmPateinneux1& s = open();
    QString bgr = QStringLiteral("A +");
    // The group is passed by reference and comes back empty, for a new admission as for none. The
    // first call opens the emergency frame with the antibody test hidden, as its setting is 0.
    Module6::akut_tab2(QStringLiteral("NEUAUFNAHME"), bgr);
    EXPECT_EQ(bgr, "");
    EXPECT_TRUE(s.isPanelVisible(S::Panel::FrameBgrAkut));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::FrameAnalysen));
    EXPECT_TRUE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT2));
    EXPECT_FALSE(s.isEmergencyVisible(S::Emergency::vlxPosNegNT1));
    EXPECT_EQ(s.emergencyValue(S::Emergency::vlxPosNegNT2), "");
    EXPECT_TRUE(s.isEmergencyVisible(S::Emergency::vlxKT_SGPErg_1));
    EXPECT_FALSE(s.isBoxVisible(S::Box::ChKlasse));

    // Filled again and the request ticked again, so that the second call has something to clear.
    // It must reverse the first: analyses shown, emergency frame gone, and the hidden request box
    // unticked so that it can't order anything unseen.
    bgr = QStringLiteral("0 -");
    s.setBoxState(S::Box::ChBgrBest, 1);
    Module6::akut_tab2(QStringLiteral("KEINE NEUAUFNAHME"), bgr);
    EXPECT_EQ(bgr, "");
    EXPECT_FALSE(s.isPanelVisible(S::Panel::FrameBgrAkut));
    EXPECT_TRUE(s.isPanelVisible(S::Panel::FrameAnalysen));
    EXPECT_TRUE(s.isButtonVisible(S::Button::CBGRBest));
    EXPECT_FALSE(s.isBoxVisible(S::Box::ChBgrBest));
    EXPECT_EQ(s.boxState(S::Box::ChBgrBest), 0);
    EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 0);
}

HEMORA_DB_TEST_SUITE(AdmissionRequests);

}  // namespace
}  // namespace hemora::test
