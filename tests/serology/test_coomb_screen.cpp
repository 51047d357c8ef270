// The Coombs screen: its modes from the menu items, the work lists with the analyser view, opening
// requests with their presets, the reaction boxes and the result box, and the derivations on the page.
#include "platform/Platform.h"
#include "serology/CoombFixture.h"

#include <QTest>

namespace hemora::test {
namespace {

// Visibility of the entry page's parts: frTabDetail SSIndexTab1 Frame3 Frame5 Frame7 | frDetail
// vlxICTSGP frRH (shown, enabled) | Text_AK_Screening Label15.
QString panel(frmCoomb* s)
{
    const auto v = [](QWidget* w) { return w->isHidden() ? QLatin1Char('0') : QLatin1Char('1'); };
    return QString() + v(s->frTabDetail) + v(s->SSIndexTab1) + v(s->Frame3) + v(s->Frame5) + v(s->Frame7) + QLatin1Char(' ') +
           v(s->frDetail) + v(s->vlxICTSGP) + v(s->frRH) + (s->frRH->isEnabled() ? QLatin1Char('1') : QLatin1Char('0')) +
           QLatin1Char(' ') + v(s->Text_AK_Screening) + v(s->Label15);
}

// Clicks a reaction box until it shows the value ("++++" 1 click ... "-" 5, " " 6).
void setBox(QWidget* box, const QString& value)
{
    auto* b = static_cast<serology::ClickEntryBox*>(box);
    b->clear();
    for (int i = 0; i < 7 && b->text() != value; ++i) emit b->clicked();
}

struct CoombScreen : CoombTest {};

TEST_P(CoombScreen, ModesFromTheirMenuItems)
{
    setSetting(QStringLiteral("DC_DETAIL"), 1);
    setSetting(QStringLiteral("IGG_SUBKLASSEN"), QStringLiteral(" IgG-Sub "));
    setSetting(QStringLiteral("DU_BESTIMMUNG"), QStringLiteral("Dw-Best"));
    setExtraTests({extra(QStringLiteral("Kälte"), QStringLiteral("ET_KAELTE"), QStringLiteral("DCT"), QStringLiteral("K1"), QStringLiteral("K2")),
                   extra(QStringLiteral("Wärme "), QStringLiteral("ET_KAELTE "), QStringLiteral("DCT")),
                   extra(QStringLiteral("Sonder"), QStringLiteral("ET_KAELTE"), QStringLiteral("M"))});
    struct Case {
        const char* item;
        const char* duSuche;
        const char* lTabelle, *table, *view, *test, *gridCaption, *panel, *window, *bez;
    } cases[] = {
        {"dcoombs", "", "DCoombs", "DCoombs", "offene_DCoombs", "DCT", "Offene Untersuchungen direkter Coombs", "01000 1000 10", "Coombs", "ID|Roe"},
        {"mcoombs", "", "MCoombs", "MCoombs", "offene_MCoombs", "MCT", "Offene Untersuchungen monospezifischer Coombs", "11000 0000 10", "Coombs", "ID-1|ID-2"},
        {"mnuICTSGP", "", "Coombs", "Coombs", "offene_Coombs", "ICT", "Offene Untersuchungen ICT/SGP", "01000 0100 10", "Coombs", "ID-1|ID-2"},
        {"IGG_SUB", "", "IGG-Subklassen", "IGGSUB", "offene_IGGSUB", "", "Offene Untersuchungen IgG-Sub", "10100 0000 01", "Coombs", "ID-1|ID-2"},
        {"DW_SUCHE", "Dw-Suche", "Dweak-Suche", "DU_SUCH", "offene_DU_Such", "", "Offene Untersuchungen Dw-Suche", "11010 0011 11", "Coombs", "ID-1|ID-2"},
        {"DW_SUCHE", "Dweak", "Dweak", "DU_SUCH", "offene_DU_Such", "", "Offene Untersuchungen Dweak", "11010 0011 01", "Coombs", "ID-1|ID-2"},
        {"DW_BEST", "", "Dweak-Bestimmung", "DU_BEST", "offene_DU_BEST", "", "Offene Untersuchungen Dw-Best", "11001 0011 01", "Coombs", "ID-1|ID-2"},
        {"mnuExtratest_0", "", "ET_KAELTE", "ET_KAELTE", "offene_ET_KAELTE", "", "Offene Untersuchungen Kälte", "01000 1000 10", "Kälte", "K1|K2"},
        {"mnuExtratest_1", "", "ET_KAELTE", "ET_KAELTE", "offene_ET_KAELTE", "", "Offene Untersuchungen Wärme ", "01000 0000 10", "Wärme ", "ID-1|ID-2"},
        {"mnuExtratest_2", "", "ET_KAELTE", "ET_KAELTE", "offene_ET_KAELTE", "", "", "11000 0100 10", "Coombs", "ID-1|ID-2"},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("DU_SUCHE"), QString::fromLatin1(c.duSuche));
        item(c.item)->trigger();
        frmCoomb* s = screen();
        ASSERT_TRUE(s) << c.item;
        // A mode of its own has its caption before the first fill, in the window's first picture;
        // an extra test gets its name with the fill.
        const bool extraTest = QLatin1String(c.item).startsWith(QLatin1String("mnuExtratest"));
        EXPECT_EQ(s->SSDataGrid1->caption(), extraTest ? QString() : QString::fromUtf8(c.gridCaption)) << c.item << " before the fill";
        s->Timer1_Timer();
        EXPECT_FALSE(item(c.item)->isEnabled()) << c.item;
        EXPECT_EQ(s->LTabelle->text(), QString::fromUtf8(c.lTabelle)) << c.item;
        EXPECT_EQ(s->sTestTabelle, QString::fromLatin1(c.table)) << c.item;
        EXPECT_EQ(s->sOffeneView, QString::fromLatin1(c.view)) << c.item;
        EXPECT_EQ(s->sASTMTest, QString::fromLatin1(c.test)) << c.item;
        EXPECT_EQ(s->SSDataGrid1->caption(), QString::fromUtf8(c.gridCaption)) << c.item;
        EXPECT_EQ(panel(s), QString::fromLatin1(c.panel)) << c.item << " " << c.duSuche;
        EXPECT_EQ(s->windowTitle(), QString::fromUtf8(c.window)) << c.item;
        EXPECT_EQ(s->L_Bez[0]->text() + QLatin1Char('|') + s->L_Bez[1]->text(), QString::fromLatin1(c.bez)) << c.item;
        if (QLatin1String(c.lTabelle) == QLatin1String("Dweak")) {
            EXPECT_EQ(s->Label20->text() + s->Label18->text() + s->Label17->text() + s->L_MonoC[13]->text() + s->Label16->text() +
                          QLatin1Char('|') + s->L_MonoC[15]->text() + QLatin1Char('|') + s->L_MonoC[19]->text(),
                      QStringLiteral("DW KODCTD-HumanMonoKLROE||PATIENT -"));
        }
        if (QLatin1String(c.item).startsWith(QLatin1String("mnuExtratest"))) {
            EXPECT_FALSE(s->pbCheckASTM->isEnabled());
        }
        closeScreen(s);
        EXPECT_TRUE(item(c.item)->isEnabled()) << c.item;
        EXPECT_EQ(screen(), nullptr);
    }
}

TEST_P(CoombScreen, ALaterMenuCommandChangesTheModeAtTheNextRefill)
{
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    request("dCoombs", QStringLiteral("P1"), QStringLiteral("0001"));
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    EXPECT_EQ(listed(s), QStringList{"P1/0001"});
    command("mcoombs");
    EXPECT_EQ(screen(), s);  // one instance
    EXPECT_EQ(s->LTabelle->text(), "MCoombs");
    EXPECT_EQ(s->sTestTabelle, "DCoombs");  // until the next refill
    EXPECT_EQ(s->SSDataGrid1->caption(), "Offene Untersuchungen direkter Coombs");  // the caption of the rows it shows
    EXPECT_FALSE(item("dcoombs")->isEnabled());
    EXPECT_FALSE(item("mcoombs")->isEnabled());
    s->Timer1_Timer();
    EXPECT_EQ(s->sTestTabelle, "MCoombs");
    EXPECT_EQ(s->SSDataGrid1->caption(), "Offene Untersuchungen monospezifischer Coombs");
    EXPECT_EQ(listed(s), QStringList{});
    EXPECT_EQ(panel(s), "11000 0000 10");
    closeScreen(s);
    EXPECT_TRUE(item("dcoombs")->isEnabled());
    EXPECT_TRUE(item("mcoombs")->isEnabled());
}

TEST_P(CoombScreen, AnExtraTestTableThatIsNoRequestTableIsRefused)
{
    setExtraTests({extra(QStringLiteral("Böse"), QStringLiteral("ET_KAELTE; DELETE FROM patstamm"), QStringLiteral("M"))});
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    const int before = ErrDesk::instance().errorsShown();
    platform::script::clearShown();
    frmCoomb* s = open("mnuExtratest_0");
    ASSERT_TRUE(s);
    // Said as the set-up gap it is, once; no statement names the table.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Untersuchung ET_KAELTE; DELETE FROM patstamm ist an diesem Arbeitsplatz nicht eingerichtet: "
                                         "ihre Anforderungstabelle fehlt.")});
    EXPECT_EQ(s->SSDataGrid1->rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("patstamm")), 1);
}

TEST_P(CoombScreen, WorkListOfTheDirectCoombsTest)
{
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    request("dCoombs", QStringLiteral("P1"), QStringLiteral("0001"));               // open (NULL)
    patient(QStringLiteral("P2"), QStringLiteral("Adler"));
    request("dCoombs", QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("   "));  // open (blank)
    patient(QStringLiteral("P3"), QStringLiteral("Cäsar"));
    request("dCoombs", QStringLiteral("P3"), QStringLiteral("0001"), QStringLiteral("positiv"));  // finished
    patient(QStringLiteral("P4"), QStringLiteral("Dorn"), QStringLiteral("A +"), 0);  // no current master row
    request("dCoombs", QStringLiteral("P4"), QStringLiteral("0001"));
    patient(QStringLiteral("P5"), QStringLiteral("Ebert"));
    request("dCoombs", QStringLiteral("P5"), QStringLiteral("0001"), QVariant(), 0);  // withdrawn
    row("patstamm", {"intPST", "pnr", "Name", "Gebdat", "aktiv"}, {QStringLiteral("P6M"), QStringLiteral(" P6 "), QStringLiteral("Zorn"), QStringLiteral("1.2.60"), -1});
    request("dCoombs", QStringLiteral(" P6 "), QStringLiteral("0003"));
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    EXPECT_EQ(listed(s), (QStringList{"P2/0001", "P1/0001", "P6/0003"}));
    EXPECT_EQ(s->SSDataGrid1->row(0).cells, (QStringList{"P2", "0001", "Adler", "Eva", "01.02.1960", "A +ccddee-", "W"}));
    // NULL cells show one blank; a birth date in another form as stored.
    EXPECT_EQ(s->SSDataGrid1->row(2).cells, (QStringList{"P6", "0003", "Zorn", " ", "1.2.60", " ", " "}));
    // A view of the site's own: the monospecific list, ordered by name, first name, patient, admission.
    request("MCoombs", QStringLiteral("P1"), QStringLiteral("0002"));
    request("MCoombs", QStringLiteral("P1"), QStringLiteral("0001"));
    request("MCoombs", QStringLiteral("P3"), QStringLiteral("0001"), QStringLiteral("negativ"));
    command("mcoombs");
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), (QStringList{"P1/0001", "P1/0002"}));
}

// The direct Coombs list is read from its open requests to their patients: read from the patients'
// side, the file's engine steps through every current master row of the site for a list of a few.
TEST_P(CoombScreen, TheDirectCoombsListIsReadFromItsRequests)
{
    if (db().isServer()) GTEST_SKIP() << "the server chooses the join's order from its statistics";
    QStringList plan;
    for (auto rs = db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + frmCoomb::openRequestsSql(QStringLiteral("offene_DCoombs")));
         !rs.isEOF(); rs.MoveNext())
        plan << rs.field(rs.columns().size() - 1).toString();
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.first().startsWith(QLatin1String("SCAN dcoombs"), Qt::CaseInsensitive)) << plan.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(plan.join(QLatin1Char('\n')).contains(QLatin1String("SCAN patstamm"), Qt::CaseInsensitive))
        << plan.join(QLatin1Char('\n')).toStdString();
}

TEST_P(CoombScreen, ListButtonsFollowTheFirstFill)
{
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Command2->isEnabled());
    EXPECT_FALSE(s->Command3->isEnabled());
    s->SSDataGrid1_Click();
    EXPECT_FALSE(s->Command2->isEnabled());
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    request("dCoombs", QStringLiteral("P1"), QStringLiteral("0001"));
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), QStringList{"P1/0001"});
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_FALSE(s->Command3->isEnabled());  // until the screen is opened anew
    closeScreen(s);
    s = open("dcoombs");
    EXPECT_TRUE(s->Command3->isEnabled());
    // A list that had rows stays usable when it becomes empty.
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(0));
    s->Command3_Click();
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), QStringList{});
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
    // Opening with nothing marked only says so.
    platform::script::clearShown();
    s->Command2_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es sind keine Patienten zur Coombs-Untersuchung markiert!"});
    EXPECT_EQ(page(s), "list");
}

TEST_P(CoombScreen, AnalyserViewListsRequestsWithWaitingResults)
{
    setSetting(QStringLiteral("ASTM"), 3);
    const auto sample = [&](const char* pnr, const char* test, const char* status) {
        row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "AKTIV"},
            {QString::fromLatin1(pnr), QStringLiteral("0001"), QString::fromLatin1(test), QString::fromLatin1(status), -1});
    };
    for (const char* p : {"PA", "PB", "PC", "PD"}) patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
    request("dCoombs", QStringLiteral("PA"), QStringLiteral("0001"));
    request("dCoombs", QStringLiteral("PA"), QStringLiteral("0002"));
    sample("PA", "DCT2", "RESULT");  // one waiting result, two open requests: listed twice
    request("dCoombs", QStringLiteral("PB"), QStringLiteral("0001"));
    sample("PB", "DCT", "RESOK");     // taken over already
    request("dCoombs", QStringLiteral("PC"), QStringLiteral("0001"));
    sample("PC", "MCT", "RESULT");    // another test
    request("dCoombs", QStringLiteral("PD"), QStringLiteral("0001"));
    sample("PD", "DCT", "RESULT");
    sample("PD", "DCT", "RESULT");    // two results: listed once
    request("IGGSUB", QStringLiteral("PA"), QStringLiteral("0001"));
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pbCheckASTM->text(), "Prüfe Automaten Daten");
    EXPECT_EQ(listed(s).size(), 5);
    s->pbCheckASTM_Click();
    EXPECT_EQ(s->pbCheckASTM->text(), "prüfe offene Tests");
    EXPECT_EQ(s->stHinweis->text(), "Achtung Ansicht mit ASTM-Ergebnissen");
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), (QStringList{"PA/0001", "PA/0002", "PD/0001"}));
    // Opening takes the result over with ASTM 3: without a sample number of the admission there
    // is none to take, and the request stays open for entry by hand.
    platform::script::clearShown();
    openRequests(s, {"PD"});
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !"});
    EXPECT_EQ(page(s), "entry");
    EXPECT_EQ(s->astmSample().pnr, QString());
    s->CAbbrechen_Click();
    // The IgG subclasses have no analyser test: nothing is listed in the view.
    command("IGG_SUB");
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), QStringList{});
    s->pbCheckASTM_Click();
    EXPECT_EQ(s->pbCheckASTM->text(), "prüfe Automaten Daten");
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), QStringList{"PA/0001"});
}

TEST_P(CoombScreen, OpeningPresetsTheRhControlsFromTheBloodGroup)
{
    struct Case {
        const char* pnr;
        const char* bgr;
        const char* c, *d, *e;
    } cases[] = {
        {"R1", "A +ccddee-", "cc", "D.", "ee"},   // D from the third character
        {"R2", "0 -ccddee+", "cc", "dd", "ee"},
        {"R3", "A +      -", "", "D.", ""},       // no formula: C and E reset
        {"R4", "0 -", "", "dd", ""},
        {"R5", "AB+CwCD.Ee+", "CwC", "D.", "Ee"},
        {"R6", "A +CcD.ee", "Cc", "D.", "ee"},
        {"R7", "NB ", "", "", ""},                // no sign: no D of the previous patient
        {"R8", "A +CcDwee-", "Cc", "Dw", "ee"},   // a weak D of the formula stays weak
    };
    for (const Case& c : cases) {
        patient(QString::fromLatin1(c.pnr), QStringLiteral("N") + QString::fromLatin1(c.pnr), QString::fromLatin1(c.bgr));
        request("DU_SUCH", QString::fromLatin1(c.pnr), QStringLiteral("0001"));
    }
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dw-Suche"));
    frmCoomb* s = open("DW_SUCHE");
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        openRequests(s, {QString::fromLatin1(c.pnr)});
        EXPECT_EQ(s->Label7->text(), QString::fromLatin1(c.bgr).trimmed()) << c.pnr;
        EXPECT_EQ(s->vlxRhC1->value(), QString::fromLatin1(c.c)) << c.pnr;
        EXPECT_EQ(s->vlxRhD_1_m1->value(), QString::fromLatin1(c.d)) << c.pnr;
        EXPECT_EQ(s->vlxRhE1->value(), QString::fromLatin1(c.e)) << c.pnr;
        s->CAbbrechen_Click();
        s->Timer1_Timer();
    }
}

// A direct Coombs result rests only on boxes a person set: with the preset "-" one click on box 1
// gives its reaction, and box 2, never touched, adds nothing.
TEST_P(CoombScreen, TheDirectResultRestsOnlyOnBoxesAPersonSet)
{
    setSetting(QStringLiteral("FILL_DCOOMBS_DEFAULT"), QStringLiteral("-"));
    patient(QStringLiteral("P1"), QStringLiteral("NP1"));
    request("dCoombs", QStringLiteral("P1"), QStringLiteral("0001"));
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    openRequests(s, {"P1"});
    EXPECT_EQ(s->T_Erg[1]->placeholderText(), "Vorgabe: -");
    s->T_Erg_Click(0);
    EXPECT_EQ(s->T_Erg[0]->text(), "++++");
    EXPECT_EQ(s->T_Erg[1]->text(), "");
    EXPECT_EQ(s->Text_AK_Screening->text(), "positiv");
    // Set to "-" by the person it reads negative; the empty box still adds nothing.
    for (int i = 0; i < 4; ++i) s->T_Erg_Click(0);
    EXPECT_EQ(s->T_Erg[0]->text(), "-");
    EXPECT_EQ(s->Text_AK_Screening->text(), "negativ");
    s->T_Erg_Click(0);
    EXPECT_EQ(s->Text_AK_Screening->text(), "") << "no box set, no result";
}

TEST_P(CoombScreen, OpeningEmptiesThePageAndPutsThePresetsIn)
{
    setSetting(QStringLiteral("FILL_DCOOMBS_DEFAULT"), QStringLiteral("DEF"));
    setSetting(QStringLiteral("FILL_DCOOMBS_DEFAULT_ERGEBNIS"), QStringLiteral(" negativ"));
    for (const char* p : {"P1", "P2"}) {
        patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
        request("dCoombs", QString::fromLatin1(p), QStringLiteral("0001"));
        request("MCoombs", QString::fromLatin1(p), QStringLiteral("0001"));
    }
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    openRequests(s, {"P1"});
    EXPECT_EQ(page(s), "entry");
    EXPECT_EQ(s->Label1->text() + s->Label4->text() + s->Label2->text() + s->Label3->text() + s->Label5->text() + s->Label6->text(),
              "P10001NP1Eva01.02.1960W");
    // The boxes open empty; the site's preset is only shown.
    EXPECT_EQ(s->T_Erg[0]->text() + s->T_Erg[1]->text(), "");
    EXPECT_EQ(s->T_Erg[0]->placeholderText(), "Vorgabe: DEF");
    EXPECT_EQ(s->Text_AK_Screening->text(), "") << "a preset result stood as read";
    EXPECT_TRUE(s->Check1->isChecked());
    EXPECT_TRUE(s->Check1->isHidden());
    // Everything typed goes with the next opening; the last result-box value stays.
    s->T_ID_Click(0);
    s->T_ROE_Click(3);
    s->Txt_Anmerkung->setText(QStringLiteral("x"));
    s->txtIntAnmerkung->setText(QStringLiteral("y"));
    s->Text_AK_Screening->clear();
    s->Text_AK_Screening_Click();
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->sLetztesErgebnis, "positiv");
    s->vlxICTSGP->setCellValue(0, QStringLiteral("+"));
    s->sErgebnisvorschlag = QStringLiteral("Dweak");  // a proposal of this request
    s->CAbbrechen_Click();
    s->Timer1_Timer();
    command("mcoombs");
    s->Timer1_Timer();
    openRequests(s, {"P2"});
    EXPECT_EQ(s->T_Erg[0]->text(), "");  // in every mode
    EXPECT_EQ(s->T_Erg[0]->placeholderText(), "Vorgabe: DEF");
    EXPECT_EQ(s->Text_AK_Screening->text(), "");  // the result preset is the direct test's
    EXPECT_EQ(s->T_ID[0]->text() + s->T_ROE[3]->text() + s->Txt_Anmerkung->text() + s->txtIntAnmerkung->text(), "");
    EXPECT_EQ(s->vlxICTSGP->cellValue(0), "");
    EXPECT_EQ(s->sErgebnisvorschlag, "") << "the last request's proposal reaches the next commit";
    EXPECT_EQ(s->vlxICTSGP->groupText() + s->vlxICTSGP->cellLabel(0) + s->vlxICTSGP->cellLabel(3), "ICT/SGPA10");
    // A printable key in the empty result box puts the last value back and moves it on.
    int key = 'x';
    s->Text_AK_Screening_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(s->Text_AK_Screening->text(), "       ");
}

TEST_P(CoombScreen, ReactionBoxesAndResultBox)
{
    setSetting(QStringLiteral("DC_DETAIL"), 1);
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    request("dCoombs", QStringLiteral("P1"), QStringLiteral("0001"));
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    openRequests(s, {"P1"});
    s->show();
    QTest::mouseClick(s->T_Erg[0], Qt::LeftButton);
    EXPECT_EQ(s->T_Erg[0]->text(), "++++");
    EXPECT_EQ(s->Text_AK_Screening->text(), "positiv");
    EXPECT_TRUE(s->Check1->isHidden());  // a derived "positiv" does not show it
    QTest::keyClick(s->T_Erg[0], Qt::Key_A);  // a letter types nothing and moves one step
    EXPECT_EQ(s->T_Erg[0]->text(), "+++");
    s->T_Erg[0]->end(false);
    QTest::keyClick(s->T_Erg[0], Qt::Key_Backspace);  // deletes as in any text box
    EXPECT_EQ(s->T_Erg[0]->text(), "++");
    setBox(s->T_Erg[0], QStringLiteral("-"));
    EXPECT_EQ(s->Text_AK_Screening->text(), "negativ");
    setBox(s->T_Erg[0], QStringLiteral(" "));
    EXPECT_EQ(s->Text_AK_Screening->text(), "");
    // The result box cycle; Check1 only for a clicked "positiv", its tick untouched.
    s->Txt_Anmerkung->setText(QStringLiteral("getippt"));
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        s->Text_AK_Screening_Click();
        seen << s->Text_AK_Screening->text() + (s->Check1->isHidden() ? QStringLiteral("") : QStringLiteral("+C"));
    }
    EXPECT_EQ(seen, (QStringList{"negativ", "positiv+C", "       ", "negativ"}));
    EXPECT_TRUE(s->Check1->isChecked());
    EXPECT_EQ(s->Txt_Anmerkung->text(), "");  // any click empties the remark outside ICT/SGP
    s->Text_AK_Screening->setText(QStringLiteral("Rh neg"));
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->Text_AK_Screening->text(), "       ");
    // DC_AUTOFILL shows the details to match as hints; nothing is read by it.
    setSetting(QStringLiteral("DC_AUTOFILL"), 1);
    s->Text_AK_Screening->clear();
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->T_Erg[0]->placeholderText() + s->T_Erg[1]->placeholderText(), "--");
    EXPECT_EQ((s->T_Erg[0]->text() + s->T_Erg[1]->text()).trimmed(), "");
    EXPECT_EQ(s->Text_AK_Screening->text(), "negativ");
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->T_Erg[0]->placeholderText() + s->T_Erg[1]->placeholderText(), "++++++++");
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->T_Erg[0]->placeholderText() + s->T_Erg[1]->placeholderText(), "");
}

TEST_P(CoombScreen, IctSgpRemarkAndTheWeakDRuleOfTheDControl)
{
    setSetting(QStringLiteral("ICTSGP_POSITIV_TEXT"), QStringLiteral(" AK-Differenzierung folgt "));
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    request("Coombs", QStringLiteral("P1"), QStringLiteral("0001"));
    frmCoomb* s = open("mnuICTSGP");
    ASSERT_TRUE(s);
    openRequests(s, {"P1"});
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->Txt_Anmerkung->text(), "");
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->Txt_Anmerkung->text(), "AK-Differenzierung folgt");
    EXPECT_TRUE(s->Check1->isHidden());
    s->Text_AK_Screening_Click();
    EXPECT_EQ(s->Txt_Anmerkung->text(), "");
    struct Case {
        int setting;
        const char* chosen, *after;
    } cases[] = {{0, "D6", "D6"}, {1, "D6", "Dw"}, {1, "Du", "Dw"}, {1, "Dp", "Dw"}, {1, "Dw", "Dw"}, {1, "D.", "D."}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), c.setting);
        s->vlxRhD_1_m1->setValue(QString::fromLatin1(c.chosen));
        s->vlxRhD_1_m1_Click();
        EXPECT_EQ(s->vlxRhD_1_m1->value(), QString::fromLatin1(c.after)) << c.setting << c.chosen;
    }
}

TEST_P(CoombScreen, DerivationsWriteTheResultAndTheDetailText)
{
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dw-Suche"));
    patient(QStringLiteral("P1"), QStringLiteral("Berg"));
    for (const char* t : {"MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST"}) request(t, QStringLiteral("P1"), QStringLiteral("0001"));
    // Monospecific: the tab "RÖ" never changes the result.
    frmCoomb* s = open("mcoombs");
    ASSERT_TRUE(s);
    openRequests(s, {"P1"});
    setBox(s->T_ROE[0], QStringLiteral("++++"));
    EXPECT_EQ(s->Text_AK_Screening->text(), "");
    setBox(s->T_ID[2], QStringLiteral("-"));
    EXPECT_EQ(s->Text_AK_Screening->text(), "negativ");
    setBox(s->T_ID[5], QStringLiteral("+"));
    EXPECT_EQ(s->Text_AK_Screening->text(), "positiv");
    s->CAbbrechen_Click();
    // IgG subclasses: the list goes to the result and to Label15.
    command("IGG_SUB");
    s->Timer1_Timer();
    openRequests(s, {"P1"});
    setBox(s->T_ID[6], QStringLiteral("++"));
    setBox(s->T_ID[7], QStringLiteral("-"));
    EXPECT_EQ(s->Label15->text(), "IgG1 1:1 = ++, IgG1 1:100 = -");
    EXPECT_EQ(s->Text_AK_Screening->text(), s->Label15->text());
    s->CAbbrechen_Click();
    // Weak-D search, with and without the proposal in Label15.
    command("DW_SUCHE");
    s->Timer1_Timer();
    for (int withText : {1, 0}) {
        setSetting(QStringLiteral("DWEAK_ERGEBNISS"), withText);
        openRequests(s, {"P1"});
        const char* values[] = {"+++", "++", "-", "++++", "++++", "-"};  // T_ID(17) down to T_ID(12)
        for (int i = 0; i < 6; ++i) setBox(s->T_ID[17 - i], QString::fromLatin1(values[i]));
        EXPECT_EQ(s->sErgebnisvorschlag, "Dweak");
        EXPECT_EQ(s->Text_AK_Screening->text(), "Dweak");
        EXPECT_EQ(s->Label15->text(), withText ? QStringLiteral(" Ergebnisvorschlag = Dweak") : QString());
        // One box unread: no proposal, the result box emptied even after a click on it.
        s->Text_AK_Screening_Click();
        setBox(s->T_ID[12], QStringLiteral(" "));
        EXPECT_EQ(s->sErgebnisvorschlag, "");
        EXPECT_EQ(s->Text_AK_Screening->text(), "");
        s->CAbbrechen_Click();
        s->Timer1_Timer();
    }
    // "Dweak": the boxes cycle and nothing is derived.
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dweak"));
    command("DW_SUCHE");
    s->Timer1_Timer();
    openRequests(s, {"P1"});
    s->sErgebnisvorschlag = QStringLiteral("vorher");
    for (int i = 12; i <= 17; ++i) setBox(s->T_ID[i], QStringLiteral("++++"));
    EXPECT_EQ(s->T_ID[12]->text(), "++++");
    EXPECT_EQ(s->Text_AK_Screening->text() + s->Label15->text(), "");
    EXPECT_EQ(s->sErgebnisvorschlag, "vorher");
    s->CAbbrechen_Click();
    // D variants: list and proposal in both outputs.
    command("DW_BEST");
    s->Timer1_Timer();
    openRequests(s, {"P1"});
    const char* d[] = {"+", "+", "-", "-", "-", "-"};
    for (int i = 0; i < 6; ++i) setBox(s->T_ID[18 + i], QString::fromLatin1(d[i]));
    EXPECT_EQ(s->Label15->text(), "D1 = +, D2 = +, D3 = -, D4 = -, D5 = -, D6 = - Ergebnisvorschlag = D VI");
    EXPECT_EQ(s->Text_AK_Screening->text(), s->Label15->text());
    EXPECT_EQ(s->sErgebnisvorschlag, "D VI");
}

// The list opens without the entry page; reached later, the page stands as the opening and the
// mode laid it out, with the settings they read.
TEST_P(CoombScreen, TheEntryPageIsBuiltWhenFirstReachedAsTheOpeningLaidItOut)
{
    setSetting(QStringLiteral("ANM1_MAX_LEN"), 7);
    setSetting(QStringLiteral("MCOOMBS_LAYOUT"), 1);
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dweak"));
    frmCoomb* s = open("DW_SUCHE");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("Frame1")), nullptr);
    EXPECT_TRUE(s->findChildren<serology::ClickEntryBox*>().isEmpty());
    setSetting(QStringLiteral("ANM1_MAX_LEN"), 30);  // read by the opening, not by the page's build
    QWidget* page = s->entryPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, s->findChild<QWidget*>(QStringLiteral("Frame1")));
    EXPECT_TRUE(page->isHidden());
    EXPECT_EQ(s->Txt_Anmerkung->maxLength(), 7);
    EXPECT_TRUE(s->L_MonoC[1]->isHidden());
    EXPECT_EQ(s->L_MonoC[4]->text(), QStringLiteral("C3d/3b"));
    EXPECT_FALSE(s->Frame5->isHidden());
    EXPECT_TRUE(s->Frame7->isHidden());
    EXPECT_TRUE(s->Text_AK_Screening->isHidden());
    EXPECT_EQ(s->Label20->text(), QStringLiteral("DW KO"));
    EXPECT_FALSE(s->frRH->isHidden());
    EXPECT_TRUE(s->Command1->isHidden());
    // A mode set while the page stands lays it out at once.
    command("DW_BEST");
    s->Timer1_Timer();
    EXPECT_TRUE(s->Frame5->isHidden());
    EXPECT_FALSE(s->Frame7->isHidden());
}

HEMORA_DB_TEST_SUITE(CoombScreen);

}  // namespace
}  // namespace hemora::test
