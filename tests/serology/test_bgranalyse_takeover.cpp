// The analyser's blood-group result taken over into the analysis screen: the test code by reading
// and child flag, the group against the serum counter-check, and the display of the readings with
// the screen's own evaluation through its hidden buttons.
#include "InstrumentSimulator.h"
#include "core/Clock.h"
#include "data/Module8_checks.h"
#include "instruments/InstrumentTables.h"
#include "instruments/takeover/mod_astm_bgr.h"
#include "serology/BgranalyseFixture.h"

namespace hemora::test {
namespace {

using Row = IBgrAnalysisScreen::DetailRow;
using Set = IBgrAnalysisScreen::AstmSet;

struct BgrTakeover : BgrScreenTest {
    void addTables(schema::Catalog& c) override
    {
        BgrScreenTest::addTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        if (IsSkipped()) return;
        gAstmFieldDelim = QStringLiteral("|");
        gAstmComponentDelim = QStringLiteral("^");
        setSetting(QStringLiteral("ASTM"), 3);
        mod_astm::gAstmRhfoDetailShown = 0;
        const char* defs[] = {"BGR1", "RHFA1", "BGRERGD1", "BGRERGD2", "RHERGD1", "KELL1", "AKSD2_1", "AKSD1_2", "SGPERG"};
        for (const char* test : {"BGR", "BGR2"})
            for (int i = 0; i < 9; ++i)
                row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"},
                    {QString::fromLatin1(test), i + 1, QString::fromLatin1(defs[i]) + (QString::fromLatin1(test) == "BGR2" && i >= 2 && i <= 4 ? "_RO" : "")});
        patient(QStringLiteral("100"), QStringLiteral("Muster"));
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"1000001", "100", "0001", "75", -1});
    }
    void TearDown() override
    {
        gAstmFieldDelim.clear();
        gAstmComponentDelim.clear();
        gPatIsChild = 0;
        mod_astm::gAstmRhfoDetailShown = 0;
        BgrScreenTest::TearDown();
    }
    void result(const char* test, const QString& components)
    {
        sim::InstrumentSimulator sim(QStringLiteral("S1"));
        ASSERT_TRUE(sim.storeOrthoResult(QStringLiteral("100"), QString::fromLatin1(test), QStringLiteral("75"),
                                         QStringLiteral("R|1|^^^ABO|") + components + QStringLiteral("|||N||F"), db()))
            << sim.lastError().toStdString();
    }
    // The analyser view, the patient marked and its entry started as a person does.
    frmBgranalyse* takeOver()
    {
        frmBgranalyse* s = open();
        s->pbCheckASTM->click();
        mark(s, {0});
        platform::script::clearShown();
        s->pbErgeberf_Click();
        return s;
    }
};

TEST_P(BgrTakeover, AFirstReadingFillsThePageIdAndTheControls)
{
    analysis("100", "0001", 0, 0, 0, "A");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"));
    frmBgranalyse* s = takeOver();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    ASSERT_EQ(i, static_cast<IBgrAnalysisScreen*>(s));
    EXPECT_EQ(i->detailPage(), 0);
    EXPECT_EQ(i->detailReading(Row::Abo, 0, 0), "++++");
    EXPECT_EQ(i->detailReading(Row::Abo, 0, 1), "-");
    EXPECT_EQ(i->detailReading(Row::Rh, 0, 0), "++++");
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "A");
    EXPECT_EQ(s->vlxRhplus1->value(), "+");  // a strongly positive D reaction keeps the factor
    EXPECT_EQ(s->vlxPosNegNT1->text(), "negativ");
    EXPECT_EQ(i->screeningReading(1), "+");
    EXPECT_EQ(i->screeningReading(5), " ");  // no grade: the blank fallback
    EXPECT_EQ(s->L_erg->text(), "");
    const auto v = i->astmSample(Set::Bgr);
    EXPECT_EQ(QStringList({v.pnr, v.hemoratest, v.kisnr}), (QStringList{"100", "BGR", "75"}));
}

TEST_P(BgrTakeover, ASecondReadingFillsThePageTube)
{
    // A later admission takes the second reading.
    analysis("100", "0002", 0, 0, 0, "A");
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"1000002", "100", "0002", "75", -1});
    result("BGR", QStringLiteral("B^POS^M4+^-^4+^K-^^^B"));
    result("BGR2", QStringLiteral("A^NEG^M2+^-^-^K+^^^A"));
    frmBgranalyse* s = takeOver();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    EXPECT_EQ(i->astmSample(Set::Bgr).hemoratest, "BGR2");
    EXPECT_EQ(i->detailPage(), 1);
    EXPECT_EQ(i->detailReading(Row::Abo, 1, 0), "++");
    EXPECT_EQ(i->detailReading(Row::Rh, 1, 0), "-");
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "A");
    EXPECT_EQ(s->vlxRhplus1->value(), "-");
    EXPECT_EQ(s->vlxPosNegNT1->text(), "positiv");
}

TEST_P(BgrTakeover, DifferingGroupAndSerumGroupShowNothing)
{
    setSetting(QStringLiteral("ASTM_POS_BGR"), 1);
    setSetting(QStringLiteral("ASTM_POS_SGPBGR"), 9);
    analysis("100", "0001", 0, 0, 0, "A");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^^^a"));  // differs by case only
    frmBgranalyse* s = takeOver();
    EXPECT_EQ(platform::script::shown().last().prompt, "Es werden keine Werte angezeigt, da BGR und SGP-BGR unterschiedlich sind");
    EXPECT_EQ(platform::script::shown().last().title, "Load ASTM Results");
    EXPECT_TRUE(bgrAnalysisScreen()->astmSample(Set::Bgr).pnr.isEmpty());
    EXPECT_TRUE(bgrAnalysisScreen()->detailReading(Row::Abo, 0, 0).isEmpty());
    Q_UNUSED(s);
}

TEST(BgrTestCondition, ByLinkModeReadingAndChildFlag)
{
    settings::applyBuiltIns();
    struct Case {
        int astm;
        bool first;
        short child;
        const char* condition;
        const char* value;
    } cases[] = {{3, true, -1, "HEMORATEST = ?", "BGRNB"}, {3, true, 0, "HEMORATEST = ?", "BGR"},
                 {3, false, -1, "HEMORATEST = ?", "BGRNB2"}, {3, false, 1, "HEMORATEST = ?", "BGR2"},
                 {1, true, -1, "HEMORATEST LIKE ?", "BG%"}, {0, false, 0, "HEMORATEST LIKE ?", "BG%"}};
    for (const Case& c : cases) {
        settings::setInteger(QStringLiteral("ASTM"), static_cast<short>(c.astm));
        gPatIsChild = c.child;
        const auto [condition, value] = mod_astm::BgrTestCondition(c.first);
        EXPECT_EQ(condition, QString::fromLatin1(c.condition)) << c.astm << c.first << c.child;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.astm << c.first << c.child;
    }
    gPatIsChild = 0;
    settings::applyBuiltIns();
}

// The display rules on the real screen, one sample each.
TEST_P(BgrTakeover, TheDisplayRules)
{
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    struct Case {
        int astm;
        std::vector<std::pair<const char*, const char*>> items;
        const char* group;
        const char* rh;
        const char* box;  // the Rh-factor notice, "" for none
    } cases[] = {
        {3, {{"BGR1", "O"}, {"RHFA1", "POS"}, {"RHERGD1", "2+"}}, "0", "", ""},
        {3, {{"BGR1", "A"}, {"RHFA1", "POS"}}, "A", "", ""},
        {3, {{"bgr1", "A"}, {"RHFA1", "pos"}, {"RHERGD1", "4+"}}, "A", "+", ""},
        {1, {{"BGR1", "O"}, {"RHFA1", "positiv"}}, "O", "+", "Ergebnis Rh-Faktor  = positiv"},
        {1, {{"RHFA1", ""}}, "O", "", "Ergebnis Rh-Faktor  = "},  // the group stays from before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.astm);
        setSetting(QStringLiteral("ASTM"), c.astm);
        CASTMResultDetails items;
        for (const auto& [name, value] : c.items) {
            CASTMResultDetail d;
            d.HemoraDetail = QString::fromLatin1(name);
            d.Result = QString::fromLatin1(value);
            items.Add(d);
        }
        platform::script::clearShown();
        bool okay = false;
        mod_astm::Show4BGR(items, okay);
        EXPECT_TRUE(okay);
        EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), QString::fromLatin1(c.group));
        EXPECT_EQ(s->vlxRhplus1->value(), QString::fromLatin1(c.rh));
        EXPECT_EQ(s->vlxPosNegNT1->text().trimmed(), "");  // no Kell in the sample
        EXPECT_EQ(platform::script::shownPrompts().join(""), QString::fromUtf8(c.box));
    }

    // The Rh formula with the Cw rule; "NI" writes nothing.
    CASTMResultDetails rhfo;
    CASTMResultDetail d;
    d.HemoraDetail = QStringLiteral("RHFO1");
    d.Result = QStringLiteral("CCwcDee");
    rhfo.Add(d);
    bool okay = false;
    mod_astm::Show4BGR(rhfo, okay);
    EXPECT_EQ(s->vlxRhC1->text(), "Cwc");
    EXPECT_EQ(s->vlxRhE1->text(), "ee");
}

HEMORA_DB_TEST_SUITE(BgrTakeover);

}  // namespace
}  // namespace hemora::test
