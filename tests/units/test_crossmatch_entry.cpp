// The crossmatch entry: the check of the marked rows with the clean-up of expired report rows, the
// verdict proposed from the reactions and stepped by its button, the patient's Rh formula, the
// verdict panel, back and cancel, and the verdict an Ortho result file may give.
#include "units/CrossmatchFixture.h"

#include "core/FormZuatzTexte.h"

#include <QCheckBox>
#include <QComboBox>

namespace hemora::test {
namespace {

struct CrossmatchEntry : CrossmatchTest {
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    }
    // Opens the screen with one reservation and starts the entry of it.
    frmKrtst* entry()
    {
        reserved("P1", "1", "K1");
        frmKrtst* s = open();
        mark(s, {0});
        s->Command3->click();
        return s;
    }
    void report(const QString& id, const QVariant& abldat)
    {
        row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "Abldat", "DRUCK"},
            {id, QStringLiteral("K"), QStringLiteral("EK"), QStringLiteral("P9"), QStringLiteral("1"), abldat, 0});
    }
};

TEST_P(CrossmatchEntry, TheMarkedRowsMustBelongToOnePatientAndAdmission)
{
    reserved("P1", "1", "K1");
    reserved("P1", "1", "K2");
    reserved("P1", "2", "K3");
    reserved("P2", "1", "K4");
    const QString one = QStringLiteral("Mehrfachmarkierung nur für einen Patienten und gleicher Aufnahme möglich");
    struct Case {
        std::vector<int> rows;
        const char* message;
        const char* state;
    };
    const Case cases[] = {
        {{0, 1}, nullptr, "entry"},
        {{0, 2}, "one", "list"},   // one patient, two admissions
        {{1, 3}, "one", "list"},   // two patients
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.back());
        frmKrtst* s = open();
        platform::script::clearShown();
        bool first = true;
        for (int r : c.rows) {
            userClickRow(*s->SSDBGrid1, r, first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
        short ok = -5;
        s->markierung_check(ok);
        EXPECT_EQ(ok, c.message ? 1 : 0);
        platform::script::clearShown();
        s->Command3->click();
        EXPECT_EQ(state(s), QString::fromLatin1(c.state));
        if (c.message) {
            EXPECT_EQ(prompts(), QStringList{one});
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbCritical);
            EXPECT_EQ(s->SSDBGrid1->selectedCount(), 0);
            EXPECT_FALSE(s->Command3->isEnabled());
        } else {
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
            EXPECT_EQ(s->Label7->text(), "K1");
            EXPECT_EQ(s->bKTAbbruch, 0);
        }
        closeScreen(s);
    }
}

TEST_P(CrossmatchEntry, WithNoRowMarkedTheEntryEndsAfterTheMessage)
{
    reserved("P1", "1", "K1");
    frmKrtst* s = open();
    s->Command3->click();
    EXPECT_EQ(prompts(), QStringList{"Sie müssen eine Zeile markieren!"});
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbInformation);
    EXPECT_EQ(state(s), "list");
    EXPECT_EQ(s->Label7->text(), "");
    EXPECT_TRUE(s->Command3->isEnabled());
}

TEST_P(CrossmatchEntry, ExpiredReportRowsGoInEitherDateFormAndValidOnesStay)
{
    // Today is 31.03.2026.
    struct Case {
        const char* id;
        QVariant abldat;
        bool goes;
    };
    const Case cases[] = {
        {"old1", QStringLiteral("30.03.2026"), true},
        {"old2", QStringLiteral("2026.03.31"), true},   // today, the admission's form
        {"old3", QStringLiteral("31.03.2026"), true},   // today
        {"old4", QStringLiteral("15.12.2025"), true},   // a later day and month of a year before
        {"old5", QStringLiteral("2025.12.15"), true},
        {"odd1", QStringLiteral(" 1.03.2026"), false},  // no two-digit day: no date
        {"ok1", QStringLiteral("15.04.2026"), false},
        {"ok2", QStringLiteral("2026.04.01"), false},   // tomorrow
        {"ok3", QStringLiteral("01.04.2026"), false},   // tomorrow
        {"ok4", QStringLiteral("01.01.2027"), false},   // an earlier day and month of a year on
        {"ok5", QStringLiteral("01.13.2025"), false},   // no such month
        {"ok6", QStringLiteral("2026.02.30"), false},   // no such day
        {"ok7", QStringLiteral("unbekannt"), false},
        {"ok8", QStringLiteral(""), false},
        {"ok9", QStringLiteral("          "), false},
        {"oka", QVariant(), false},
    };
    QStringList staying, future;
    for (const Case& c : cases) {
        report(QString::fromLatin1(c.id), c.abldat);
        if (!c.goes) staying << QString::fromLatin1(c.id);
        const QDate d = krtst::expiryDate(c.abldat.toString());
        if (d.isValid() && d > QDate(2026, 3, 31)) future << QString::fromLatin1(c.id);
    }
    // The rows of valid units are not read to be judged.
    QStringList read;
    const db::Recordset candidates = krtst::expiredReportCandidates(db(), QDate(2026, 3, 31));
    for (const QVariantList& r : candidates.rows()) read << r.at(0).toString();
    for (const QString& id : future) EXPECT_FALSE(read.contains(id)) << id.toStdString();
    frmKrtst* s = entry();
    ASSERT_EQ(state(s), "entry");
    staying.sort();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTktstbef FROM ktstbef ORDER BY INTktstbef")), staying);
    EXPECT_EQ(krtst::expiryDate(QStringLiteral("31.02.2026")), QDate());
    EXPECT_EQ(krtst::expiryDate(QStringLiteral(" 2026.03.31 ")), QDate(2026, 3, 31));
}

// A finding naming the group her crossmatch was made against holds her verdict to it: it goes only
// once its unit's stored expiry passed, never on its own copy of the expiry alone.
TEST_P(CrossmatchEntry, AFindingWithItsGroupGoesOnlyWithItsUnitsStoredExpiry)
{
    // Today is 31.03.2026; each finding's copy says expired.
    const auto finding = [&](const char* id, const char* knr) {
        row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "Abldat", "Patbgr", "DRUCK"},
            {QString::fromLatin1(id), QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("P9"), QStringLiteral("1"),
             QStringLiteral("30.03.2026"), QStringLiteral("B +"), 0});
    };
    const auto stock = [&](const char* knr, const char* abldat) {
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "stat", "abldat", "AKTIV"},
            {QString::fromLatin1(knr), QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("FRE"),
             QString::fromLatin1(abldat), -1});
    };
    stock("KX", "2026.03.30");
    finding("expired", "KX");
    stock("KY", "2026.04.20");
    finding("usable", "KY");
    stock("KZ", "2026.03.31");
    finding("lastday", "KZ");
    finding("nostock", "KW");
    frmKrtst* s = entry();
    ASSERT_EQ(state(s), "entry");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTktstbef FROM ktstbef ORDER BY INTktstbef")), (QStringList{"lastday", "nostock", "usable"}));
}

TEST_P(CrossmatchEntry, TheReactionsProposeTheVerdict)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 3);
    frmKrtst* s = entry();
    struct Case {
        int line, column;
        const char* reading;
        const char* verdict;
    };
    // Each line in use read "-" in its ID cell, then one cell changed; the verdict starts unchosen.
    const Case cases[] = {
        {0, 0, "+", "NEIN"},  {2, 1, "+", "NEIN"},  {1, 0, "++++", "NEIN"}, {2, 1, "(+)", "JA"},
        {0, 0, " ", ""},  // a line without a reading proposes nothing
        {0, 1, "-", "JA"},    {3, 0, "+", "JA"},  // a line not in use counts for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << c.column << c.reading);
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 2; ++k)
                s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(k, t), QString::fromLatin1(k == 0 && t < 3 ? "-" : " "));
        s->setFindingText(QStringLiteral("Text"));
        s->CommandButton1->setText(QString());
        s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(c.column, c.line), QString::fromLatin1(c.reading));
        s->vlxKT_Detail1_Click();
        EXPECT_EQ(s->verdict(), QString::fromLatin1(c.verdict));
        const bool ja = qstrcmp(c.verdict, "JA") == 0;
        if (*c.verdict) {
            EXPECT_EQ(back(s), ja ? QColor(0, 255, 0) : QColor(255, 0, 0));
            EXPECT_EQ(fontSize(s->CommandButton1), 24);
        }
        EXPECT_EQ(s->findingText(), ja ? "" : "Text");
        EXPECT_TRUE(s->Check5->isHidden());
    }
    // The auto-control has no say, and a person's reading raises the proposal.
    s->vlxKT_Detail2->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("+"));
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "JA");
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Detail1, vlxKT_Detail::cellIndex(1, 0), QStringLiteral("+")));
    EXPECT_EQ(s->verdict(), "NEIN");
}

TEST_P(CrossmatchEntry, TheVerdictButtonStepsThroughItsRing)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 2);
    for (int zusatz : {0, 1}) {
        SCOPED_TRACE(zusatz);
        settings::setInteger(QStringLiteral("ZUSATZTEXT_KREUZPROBE"), static_cast<short>(zusatz));
        db().execute(QStringLiteral("DELETE FROM konszu"));
        frmKrtst* s = entry();
        s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("-"));
        s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(1, 1), QStringLiteral("(+)"));
        s->setFindingText(QStringLiteral("vorher"));
        // The verdict opens unchosen; the first press chooses "JA".
        EXPECT_EQ(s->verdict(), "");
        s->CommandButton1->click();
        EXPECT_EQ(s->verdict(), "JA");
        s->setFindingText(QStringLiteral("vorher"));
        struct Step {
            const char* caption;
            QColor back;
            int size;
            bool check5;
            const char* text1;
        };
        const QString standard = QStringLiteral("Derzeit keine negative Kreuzprobe möglich. Biologische Vorprobe unbedingt erforderlich.");
        const Step steps[] = {
            {"NEIN", QColor(255, 0, 0), 24, false, ""},
            {"OHNE KREUZTEST", QColor(255, 255, 0), 16, true, ""},
            {"OHNE BEFUND", QColor(0, 0, 255), 20, false, nullptr},
            {"JA", QColor(0, 255, 0), 24, false, ""},
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(st.caption);
            if (!st.text1 && zusatz == 1) s->setFindingText(QStringLiteral("getippt"));
            s->CommandButton1->click();
            EXPECT_EQ(s->verdict(), QString::fromUtf8(st.caption));
            EXPECT_EQ(back(s), st.back);
            EXPECT_EQ(fontSize(s->CommandButton1), st.size);
            EXPECT_EQ(!s->Check5->isHidden(), st.check5);
            const QString expected = st.text1 ? QString::fromLatin1(st.text1) : zusatz == 0 ? standard : QStringLiteral("getippt");
            EXPECT_EQ(s->findingText(), expected);
            if (qstrcmp(st.caption, "NEIN") == 0) {
                // The step to "NEIN" discards the reactions of the crossmatch control.
                EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0), " ");
                EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 1), " ");
            }
        }
        closeScreen(s);
    }
}

TEST_P(CrossmatchEntry, SetDefaBlanksOnlyWithSwitchOneAndAVerdictOtherThanJa)
{
    frmKrtst* s = entry();
    const auto fillCells = [&] {
        for (int t = 0; t < 3; ++t)
            for (int k = 0; k < 2; ++k) s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(k, t), QStringLiteral("+"));
    };
    fillCells();
    s->setVerdictButton(QStringLiteral("JA"), Qt::green, 24);
    s->set_defa(1);
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 2, 1), "+");
    s->setVerdictButton(QStringLiteral("NEIN"), Qt::red, 24);
    s->set_defa(0);
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 2, 1), "+");
    s->set_defa(1);
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, t, k), " ");
}

TEST_P(CrossmatchEntry, TheRhFormulaIsKeptOnlyWhenComplete)
{
    settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), 1);
    for (int onlyDw : {0, 1}) {
        SCOPED_TRACE(onlyDw);
        settings::setInteger(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), static_cast<short>(onlyDw));
        db().execute(QStringLiteral("DELETE FROM konszu"));
        frmKrtst* s = entry();
        ASSERT_FALSE(s->FRhFormel->isHidden());
        ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("Cc")));
        ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("ee")));
        EXPECT_EQ(s->sPatRhFormel(), "");
        ASSERT_TRUE(userPick(*s->vlxRhD_1_m1, QStringLiteral("Du")));
        EXPECT_EQ(s->vlxRhD_1_m1->value(), onlyDw == 1 ? "Dw" : "Du");
        EXPECT_EQ(s->sPatRhFormel(), onlyDw == 1 ? "CcDwee" : "CcDuee");
        // Parts joining to five characters keep the formula chosen before.
        s->vlxRhE1->clear();
        s->rh_ges_check();
        EXPECT_EQ(s->sPatRhFormel().size(), 6);
        closeScreen(s);
    }
    EXPECT_EQ(krtst::joinedRhFormula(QStringLiteral(" cc"), QStringLiteral("D."), QStringLiteral("ee ")), "ccD.ee");
}

TEST_P(CrossmatchEntry, TheVerdictPanelShowsTheVerdictAndBlinksAllButCompatible)
{
    frmKrtst* s = entry();
    struct Case {
        const char* verdict;
        const char* caption;
        QColor color;
    };
    const Case cases[] = {
        {"JA", "VERTRÄGLICH", QColor(0, 192, 0)},
        {"NEIN", "UNVERTRÄGLICH", QColor(255, 0, 0)},
        {"OHNE BEFUND", "OHNE BEFUND", QColor(0, 0, 255)},
        {"OHNE KREUZTEST", "OHNE KREUZTEST", QColor(0, 255, 255)},
        {"ANDERS", "ANDERS", QColor(255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        s->CommandButton1->setText(QString::fromUtf8(c.verdict));
        s->Command1->click();
        ASSERT_EQ(state(s), "verdict");
        EXPECT_EQ(s->bJaVisible(), -1);
        EXPECT_EQ(s->Label10->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(s->Label10->property("ForeColor").value<QColor>(), c.color);
        EXPECT_TRUE(s->Timer1()->isActive());
        EXPECT_EQ(s->Timer1()->interval(), 500);
        const bool blinks = qstrcmp(c.verdict, "JA") != 0;
        tick(s->Timer1());
        EXPECT_EQ(s->Label10->isHidden(), blinks);
        tick(s->Timer1());
        EXPECT_FALSE(s->Label10->isHidden());
        s->Command6->click();
        EXPECT_EQ(state(s), "entry");
    }
    EXPECT_TRUE(s->Command8->isEnabled());  // the commit is there
}

// The site's finding line "Antikörpersuchtest | negativ" is a finding of its own: after a positive
// screening of the admission it cannot be ticked (nor stay ticked) and names the stored result;
// the other lines stay; a negative or open screening, or a line saying "positiv", leaves it free.
TEST_P(CrossmatchEntry, TheNegativeScreeningLineIsOffAfterAPositiveScreening)
{
    const char* const texts[] = {"Kreuzprobe", "serologisch verträglich", "Antikörpersuchtest", "negativ", "AK - Screening", "positiv"};
    for (int i = 0; i < 6; ++i) settings::setText(QStringLiteral("KR_BEFUND_TEXT_%1").arg(i + 1), QString::fromUtf8(texts[i]));
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "aktiv", "erg"},
        {QStringLiteral("s1"), QStringLiteral("P1"), QStringLiteral("1"), -1, QStringLiteral("positiv")});
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "aktiv", "erg"},
        {QStringLiteral("s0"), QStringLiteral("P1"), QStringLiteral("1"), 0, QStringLiteral("negativ")});
    frmKrtst* s = entry();
    const struct { const char* stored; bool off; } cases[] = {{"positiv", true}, {"negativ", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db().execute(QStringLiteral("UPDATE AK_SCREE SET erg = ? WHERE INTAks = 's1'"), {QString::fromLatin1(c.stored)});
        for (QCheckBox* box : s->Check) box->setChecked(true);
        s->CommandButton1->setText(QStringLiteral("JA"));
        s->Command1->click();
        ASSERT_EQ(state(s), "verdict");
        EXPECT_TRUE(s->Check[0]->isEnabled());
        EXPECT_TRUE(s->Check[0]->isChecked());
        EXPECT_EQ(s->Check[1]->isEnabled(), !c.off);
        EXPECT_EQ(s->Check[1]->isChecked(), !c.off);
        EXPECT_EQ(s->LScreeningNote[1]->isVisible(), c.off);
        if (c.off) {
            EXPECT_EQ(s->LScreeningNote[1]->text(), QStringLiteral("Antikörpersuchtest gespeichert: positiv"));
            if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
                main_->grab().save(shots + QStringLiteral("/crossmatch_verdict_screening.png"));
        }
        // The line that says what the screening says stays free.
        EXPECT_TRUE(s->Check[2]->isEnabled());
        EXPECT_FALSE(s->LScreeningNote[2]->isVisible());
        s->Command6->click();
    }
}

TEST_P(CrossmatchEntry, BackRestoresTheVerdictAndThePresets)
{
    settings::setText(QStringLiteral("KT_ERG_1"), QStringLiteral("-"));
    settings::setText(QStringLiteral("KT_ERG_EK_1"), QStringLiteral("-"));
    frmKrtst* s = entry();
    s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("+"));
    s->vlxKT_Detail2->setCellText(vlxKT_Detail::cellIndex(1, 0), QStringLiteral("+"));
    s->vlxKT_Detail1_Click();
    s->CommandButton1->click();  // "OHNE KREUZTEST"
    ASSERT_FALSE(s->Check5->isHidden());
    s->Check5->setChecked(true);
    s->Command1->click();
    s->Command6->click();
    EXPECT_EQ(state(s), "entry");
    EXPECT_EQ(s->verdict(), "");  // back to no verdict: a person chooses again
    EXPECT_TRUE(s->Check5->isHidden());
    EXPECT_FALSE(s->Check5->isChecked());  // never carried into the next choice
    // The readings are gone; the site's usual ones stand as hints, read by nobody.
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0), "");
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::AutoControl, 0, 0), "");
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::AutoControl, 0, 1), "");
    EXPECT_EQ(s->vlxKT_Detail1->cellHint(vlxKT_Detail::cellIndex(0, 0)), "-");
    EXPECT_EQ(s->vlxKT_Detail2->cellHint(vlxKT_Detail::cellIndex(0, 0)), "-");
}

// Without the detail entry shown, an analyser's cells and answer still belong to one unit: the next
// entry starts with none, so nothing of the last unit weighs on its verdict.
TEST_P(CrossmatchEntry, WithoutTheDetailEntryCellsAndAnalyserAnswerAreEmptiedWithEachUnit)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 0);
    frmKrtst* s = entry();
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0, QStringLiteral("+"));
    s->setAnalyserVerdict(unitgate::AnalyserVerdict::Refuses);
    s->setAstmSample({QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("T1"), QStringLiteral("2026.03.31 10:00:00"),
                      QStringLiteral("KP"), QStringLiteral("K1"), QStringLiteral("EK")});
    s->CommandButton1->click();
    s->Command1->click();
    s->Command6->click();
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0), "");
    EXPECT_EQ(s->analyserVerdict(), unitgate::AnalyserVerdict::None);
    // Nor is the last unit's analyser run offered with the next unit's verdict.
    EXPECT_EQ(s->astmSample().pnr, "");
}

TEST_P(CrossmatchEntry, TheStandardTextPickerAppendsToTheFindingText)
{
    frmKrtst* s = entry();
    s->Command1->click();
    s->setFindingText(QStringLiteral("Befund"));
    QTest::mouseClick(s->Text1, Qt::RightButton);
    FormZuatzTexte* picker = FormZuatzTexte::instance(FormZuatzTexte::Member::Kreuzprobe);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->token(), "frmkrtst.Text1.text");
    ASSERT_GT(picker->combo()->count(), 0);
    const QString text = picker->combo()->itemText(0);
    picker->Combo1_Click(0);
    EXPECT_TRUE(s->findingText().startsWith(QStringLiteral("Befund"))) << s->findingText().toStdString();
    EXPECT_TRUE(s->findingText().endsWith(text)) << s->findingText().toStdString();
    picker->close();
}

TEST_P(CrossmatchEntry, CancelEndsTheSeriesAndReturnsToTheList)
{
    reserved("P1", "1", "K2");
    frmKrtst* s = entry();
    s->Command1->click();
    s->Command7->click();
    EXPECT_EQ(s->bKTAbbruch, -1);
    EXPECT_EQ(state(s), "list");
    EXPECT_FALSE(s->Timer1()->isActive());
    EXPECT_EQ(s->verdict(), "");
    EXPECT_EQ(listed(s).size(), 2);
    EXPECT_EQ(s->SSDBGrid1->selectedCount(), 0);  // the refill left nothing marked
    EXPECT_EQ(screen(), s);
}

TEST_P(CrossmatchEntry, TheTakeoverInterfaceWritesTheEntry)
{
    frmKrtst* s = entry();
    ICrossmatchScreen* i = ICrossmatchScreen::current();
    ASSERT_EQ(i, s);
    i->setAstmSample({QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("T1"), QStringLiteral("2026.03.31 10:00:00"),
                      QStringLiteral("KP"), QStringLiteral("K1"), QStringLiteral("EK")});
    i->ClearASTMVAR();
    EXPECT_EQ(i->astmSample().knr, "");
    i->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0, QStringLiteral("+"));
    EXPECT_EQ(s->vlxKT_Detail1->cellText(vlxKT_Detail::cellIndex(0, 1)), "+");
    i->setVerdictButton(QStringLiteral("NEIN"), QColor(255, 0, 0), 24);
    i->setWeiterFontSize(24);
    EXPECT_EQ(fontSize(s->Command1), 24);
    EXPECT_EQ(i->label(QStringLiteral("Label7")), "K1");
    EXPECT_EQ(i->label(QStringLiteral("Label14")), "");
    closeScreen(s);
    EXPECT_EQ(ICrossmatchScreen::current(), nullptr);
}

TEST(CrossmatchOrthoFile, AFileResultSetsTheVerdictOnlyWhenItCannotBelongToAnotherUnit)
{
    const QList<krtst::OrthoFileResult> file{
        {"111", "KRTST", "1"}, {"222", "KRTST", "0"}, {"222", "KRTST", "1"}, {"333", "ABO", "1"}, {"333", "KRTST", "0"}};
    struct Case {
        const char* patient;
        int open;
        const char* verdict;
    };
    const Case cases[] = {
        {"111", 1, "JA"},
        {"111", 2, ""},  // two open crossmatches of the patient
        {"222", 1, ""},  // two results of the patient in the file
        {"333", 1, "NEIN"},
        {"444", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(krtst::orthoFileVerdict(file, QString::fromLatin1(c.patient), c.open), QString::fromLatin1(c.verdict)) << c.patient;
    EXPECT_THROW(krtst::orthoFileVerdict({{"9", "KRTST", "x"}}, QStringLiteral("9"), 1), HemoraError);
}

// The value reads as the whole number it rounds to, a half to the even one: a half below one is no
// compatible crossmatch, and a text that is no number gives no verdict.
TEST(CrossmatchOrthoFile, AValueReadsAsItsWholeNumberAHalfToTheEvenOne)
{
    const auto verdict = [](const char* v) { return krtst::orthoFileVerdict({{"9", "KRTST", QString::fromLatin1(v)}}, QStringLiteral("9"), 1); };
    for (const auto& [v, expected] : {std::pair{"0.5", "NEIN"}, {"0.4", "NEIN"}, {"-1", "NEIN"}, {"0.6", "JA"}, {" 1 ", "JA"}, {"1.0", "JA"},
                                      {"1.5", "JA"}, {"2.5", "JA"}})
        EXPECT_EQ(verdict(v), QString::fromLatin1(expected)) << v;
    for (const char* v : {"", " ", "nan", "inf"}) EXPECT_THROW(verdict(v), HemoraError) << v;
}

HEMORA_DB_TEST_SUITE(CrossmatchEntry);

}  // namespace
}  // namespace hemora::test
