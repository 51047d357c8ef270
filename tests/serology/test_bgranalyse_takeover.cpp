// The analyser's blood-group result taken over into the analysis screen: the test code by reading
// and child flag, the group against the serum counter-check, and the display of the readings with
// the screen's own evaluation through its hidden buttons.
#include "InstrumentSimulator.h"
#include "core/ErrDesk.h"
#include "core/Clock.h"
#include "core/MainMenu.h"
#include "data/Module8_checks.h"
#include "instruments/InstrumentTables.h"
#include "instruments/takeover/mod_astm_bgr.h"
#include "platform/Platform.h"
#include "serology/Module10.h"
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
        // Each stored result a minute after the one before, so several samples are told apart.
        now_ = QDateTime(QDate(2026, 3, 31), QTime(9, 0, 0));
        clock::setForTest([this] { return now_; });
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
        clock::setForTest({});
    }
    void result(const char* test, const QString& components, const QString& pnr = QStringLiteral("100"),
                const QString& kisnr = QStringLiteral("75"))
    {
        now_ = now_.addSecs(60);
        sim::InstrumentSimulator sim(QStringLiteral("S1"));
        ASSERT_TRUE(sim.storeOrthoResult(pnr, QString::fromLatin1(test), kisnr,
                                         QStringLiteral("R|1|^^^ABO|") + components + QStringLiteral("|||N||F"), db()))
            << sim.lastError().toStdString();
    }
    // The result definitions of a test code: the names at positions 1, 2, ...
    void define(const char* test, std::initializer_list<const char*> names)
    {
        int pos = 0;
        for (const char* n : names)
            row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"}, {QString::fromLatin1(test), ++pos, QString::fromLatin1(n)});
    }
    static CASTMResultDetails items(std::initializer_list<std::pair<const char*, const char*>> list)
    {
        CASTMResultDetails out;
        for (const auto& [name, value] : list) {
            CASTMResultDetail d;
            d.HemoraDetail = QString::fromLatin1(name);
            d.setResult(QString::fromUtf8(value));
            out.Add(d);
        }
        return out;
    }
    static QString notice() { return QStringLiteral("\"Weitere Automaten-Ergebnisse\" ist in dieser Version nicht verfügbar."); }
    QDateTime now_;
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
    // The panel says which reading the takeover fills.
    EXPECT_FALSE(s->L_Eingabe->isHidden());
    EXPECT_EQ(s->L_Eingabe->text(), QStringLiteral("Ersteingabe"));
}

// A result whose patient still waits in the admission's queue is not on the analyser view: the
// view names it, with where the patient waits.
TEST_P(BgrTakeover, TheAnalyserViewNamesAResultWhosePatientWaitsInTheQueue)
{
    analysis("100", "0001", 0, 0, 0, "A");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"));
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"2000001", "200", "0001", "76", -1});
    row("patein", {"intPE", "pnr", "Aufnahme", "Name", "Vorname", "lfdnr", "aktiv"}, {"2000001", "200", "0001", "NEUMANN", "NORA", 1, -1});
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"), QStringLiteral("200"), QStringLiteral("76"));
    menus::say(QString());
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    EXPECT_EQ(listed(s), QStringList{"100/0001"});
    EXPECT_EQ(menus::said(), QStringLiteral("Analysator-Ergebnis für NEUMANN, NORA (200): wartet in \"Aufnahmen zur BGR-Bestg.\" und "
                                            "steht erst nach \"Arbeitsliste 10er Paket Drucken\" in dieser Liste."));
    EXPECT_TRUE(s->stHinweis->text().endsWith(menus::said())) << s->stHinweis->text().toStdString();
}

// A new patient admitted without the work list has her determination row already, though not her
// master row; another's first reading is this person's own: each result named with why.
TEST_P(BgrTakeover, TheAnalyserViewNamesAResultWhoseDeterminationTheViewLeavesOut)
{
    analysis("100", "0001", 0, 0, 0, "A");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"));
    // Admitted new, "Nein" to the work sheet: in the queue with her determination row, her master
    // row made only by the work list.
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"2000001", "200", "0001", "76", -1});
    row("patein", {"intPE", "pnr", "Aufnahme", "Name", "Vorname", "lfdnr", "aktiv"}, {"2000001", "200", "0001", "NEUMANN", "NORA", 1, -1});
    analysis("200", "0001", 0, 0, QVariant(), "B");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"), QStringLiteral("200"), QStringLiteral("76"));
    // On a printed list, its first reading the logged-on person's.
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"3000001", "300", "0001", "77", -1});
    row("patstamm", {"pnr", "name", "vorname", "aktiv"}, {"300", "OBERMAYR", "OLGA", -1});
    analysis("300", "0001", gUserCode.trimmed().toInt(), 0, 0, "C");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"), QStringLiteral("300"), QStringLiteral("77"));
    menus::say(QString());
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    EXPECT_EQ(listed(s), QStringList{"100/0001"});
    EXPECT_EQ(menus::said(), QStringLiteral("Analysator-Ergebnis für NEUMANN, NORA (200): wartet in \"Aufnahmen zur BGR-Bestg.\" und "
                                            "steht erst nach \"Arbeitsliste 10er Paket Drucken\" in dieser Liste; OBERMAYR, OLGA (300): "
                                            "die Ersteingabe ist Ihre eigene, die Zweiteingabe macht eine andere Person."));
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

// The analyser's own control reading ("RHERGD5", the control cell of the card's Rh row) judges a
// Rh-positive pick as a person's reading of that cell does: only a read negative control lets it stand.
TEST_P(BgrTakeover, TheAnalysersControlReadingDecidesARhPositivePick)
{
    setSetting(QStringLiteral("ASTM"), 1);
    row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {"100", "0001", "75", -1});
    const QString refusal = QStringLiteral("Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (%1). Bitte prüfen.");
    const struct {
        bool controlSent;
        const char* components;
        const char* cell;     // the control cell as taken over
        const char* refused;  // nullptr: "A +" stored
    } cases[] = {
        {true, "A^POS^4+^4+^4+^-^-", "-", nullptr},
        {true, "A^POS^4+^4+^4+^-^4+", "++++", "Kontrolle ++++"},
        {false, "A^POS^4+^4+^4+^-", "", "Kontrolle nicht abgelesen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        for (const char* t : {"ASTMResultDef", "ASTMSamples", "ASTMSampleDetail", "patbgr_a"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        if (c.controlSent) define("BGR", {"BGR1", "RHFA1", "RHERGD1", "RHERGD2", "RHERGD3", "RHERGD4", "RHERGD5"});
        else define("BGR", {"BGR1", "RHFA1", "RHERGD1", "RHERGD2", "RHERGD3", "RHERGD4"});
        analysis("100", "0001", 0, 0, 0, "A");
        result("BGR", QString::fromLatin1(c.components));
        frmBgranalyse* s = takeOver();
        EXPECT_EQ(s->vlxKT_RhErg[0]->cellValue(4), QString::fromLatin1(c.cell));
        // Whatever the screen kept of the analyser's factor, the person picks "+".
        if (s->vlxRhplus1->value() != QLatin1String("+")) {
            ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("+")));
        }
        ASSERT_EQ(s->L_erg->text().left(3), "A +");
        platform::script::clearShown();
        s->pbWeiter->click();
        const QVariant code1 = db().scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '100' AND aktiv = -1")).value();
        if (!c.refused) {
            EXPECT_NE(code1.toInt(), 0);
        } else {
            EXPECT_EQ(platform::script::shownPrompts(), QStringList{refusal.arg(QString::fromLatin1(c.refused))});
            EXPECT_EQ(code1.toInt(), 0);
            EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100'")), 0);
        }
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        // Only a whole sign word gives a sign: a longer text's first three letters never do.
        {1, {{"RHFA1", "POSSIBLE WEAK D"}}, "O", "", "Ergebnis Rh-Faktor  = POSSIBLE WEAK D"},
        {1, {{"RHFA1", "NEGATIVE?"}}, "O", "", "Ergebnis Rh-Faktor  = NEGATIVE?"},
        {1, {{"RHFA1", " negative "}}, "O", "-", "Ergebnis Rh-Faktor  =  negative "},
        {1, {{"RHFA1", "D weak"}}, "O", "D w", "Ergebnis Rh-Faktor  = D weak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.astm);
        setSetting(QStringLiteral("ASTM"), c.astm);
        CASTMResultDetails items;
        for (const auto& [name, value] : c.items) {
            CASTMResultDetail d;
            d.HemoraDetail = QString::fromLatin1(name);
            d.setResult(QString::fromLatin1(value));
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
    d.setResult(QStringLiteral("CCwcDee"));
    rhfo.Add(d);
    bool okay = false;
    mod_astm::Show4BGR(rhfo, okay);
    EXPECT_EQ(s->vlxRhC1->text(), "Cwc");
    EXPECT_EQ(s->vlxRhE1->text(), "ee");
}

// The Rh-formula view takes the Rh formula over in place of the blood group: every "RHFO..."
// sample is offered, and the six single reactions stay marked as the analyser's.
// The analyser link of the order rows (ASTM 1): the group taken over is the one the commit stores as
// the first reading, whether the analyser sends group and Rh factor apart or as one text.
TEST_P(BgrTakeover, AGroupTakenOverWithTheOrderLinkIsStoredAsTheFirstReading)
{
    setSetting(QStringLiteral("ASTM"), 1);
    // The sample is found by the admission's number on the blood-group work-place list.
    row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {"100", "0001", "75", -1});
    const struct {
        std::initializer_list<const char*> defs;
        const char* components;
        const char* abo;
        const char* rh;
        const char* stored;  // "": nothing stored, the group is asked for
    } cases[] = {
        {{"BGR1", "RHFA1"}, "A^POS", "A", "+", "A +"},
        {{"BGR1", "RHFA1"}, "AB^NEG", "AB", "-", "AB-"},
        {{"BGR1"}, "A +", "A", "+", "A +"},
        {{"BGR1"}, "O NEG", "0", "-", "0 -"},
        // The group's own sign against the analyser's Rh factor: neither is taken.
        {{"BGR1", "RHFA1"}, "A +^NEG", "A", "", ""},
        // The Rh reactions against the analyser's Rh factor: the same.
        {{"BGR1", "RHFA1", "RHERGD1", "RHERGD2", "RHERGD3", "RHERGD4", "RHERGD5"}, "A^POS^-^-^-^-^-", "A", "", ""},
        {{"BGR1", "RHFA1", "RHERGD1", "RHERGD2", "RHERGD3", "RHERGD4", "RHERGD5"}, "A^NEG^-^-^-^-^-", "A", "-", "A -"},
        {{"BGR1"}, "A", "A", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        db().execute(QStringLiteral("DELETE FROM ASTMResultDef"));
        db().execute(QStringLiteral("DELETE FROM ASTMSamples"));
        db().execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        define("BGR", c.defs);
        analysis("100", "0001", 0, 0, 0, "A");
        result("BGR", QString::fromLatin1(c.components));
        frmBgranalyse* s = takeOver();
        EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), QString::fromLatin1(c.abo));
        EXPECT_EQ(s->vlxRhplus1->value(), QString::fromLatin1(c.rh));
        // A group without its sign shows as it is, not as a result.
        EXPECT_EQ(s->L_erg->text().trimmed().size() > 2, *c.stored != 0) << s->L_erg->text().toStdString();
        s->pbWeiter->click();
        const bool refused = platform::script::shownPrompts().contains(QStringLiteral("Sie müssen eine Blutgruppe wählen!"));
        EXPECT_EQ(refused, !*c.stored) << platform::script::shownPrompts().join(u'|').toStdString();
        const QVariant code1 = db().scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '100' AND aktiv = -1")).value();
        const QVariant bgr = db().scalar(QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = '100' AND aktiv = -1")).value();
        if (*c.stored) {
            EXPECT_NE(code1.toInt(), 0);
            EXPECT_EQ(bgr.toString().left(3), QString::fromLatin1(c.stored));
        } else {
            EXPECT_EQ(code1.toInt(), 0);
        }
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The order link keeps one group run per admission: the first reading stored from it takes it over
// (both rows, by key and stamp), so the second person finds no run and types her own reading.
TEST_P(BgrTakeover, AGroupRunTakenForTheFirstReadingIsNoSecondReadingsRun)
{
    setSetting(QStringLiteral("ASTM"), 1);
    row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {"100", "0001", "75", -1});
    db().execute(QStringLiteral("DELETE FROM ASTMResultDef"));
    define("BGR", {"BGR1", "RHFA1"});
    analysis("100", "0001", 0, 0, 0, "A");
    // As the order link files it: the detail row without sample number, a second after its sample row.
    row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WEREIN", "WANNEIN", "AKTIV"},
        {"100", "0001", "BGR", "RESULT", "75", -9999, "2026.03.3108:00:00", -1});
    row("ASTMSampleDetail", {"PNR", "AUFNAHME", "HEMORATEST", "DETAILSTATUS", "WEREIN", "WANNEIN", "ASTMR", "AKTIV"},
        {"100", "0001", "BGR", "RESULT", -9999, "2026.03.3108:00:01", "R|1|^^^ABO^T|A^POS|||N||F", -1});
    frmBgranalyse* s = takeOver();
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "A");
    s->pbWeiter->click();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = '100' AND aktiv = -1")).value().toInt(), 12);
    EXPECT_EQ(column(QStringLiteral("SELECT ASTMSTATUS || '/' || WerEinErg FROM ASTMSamples")), QStringList{"RESOK/12"});
    EXPECT_EQ(column(QStringLiteral("SELECT DETAILSTATUS || '/' || WerEinErg FROM ASTMSampleDetail")), QStringList{"RESOK/12"});
    qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The second person's takeover of the admission's group run.
    gUserCode = QStringLiteral("13");
    platform::script::clearShown();
    bool okay = false;
    mod_astm::LoadResult4BGR(QStringLiteral("100"), QStringLiteral("0001"), okay, db());
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Kein Eintrag in ASTMSamples vorhanden")});
}

TEST_P(BgrTakeover, TheRhFormulaViewTakesTheRhFormulaOver)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    patient(QStringLiteral("600"), QStringLiteral("Falk"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("A+"));
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A +"), QStringLiteral("RH"));
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"6000002", "600", "0002", "76", -1});
    for (const char* test : {"RHFO", "RHFO2"}) define(test, {"RHFO1", "RHFOD1", "RHFOD3", "KELL1", "RHERGD4"});
    result("RHFO", QStringLiteral("CcD.Ee^4+^M3+^kell pos^4+"), QStringLiteral("600"), QStringLiteral("76"));
    result("RHFO2", QStringLiteral("ccddee^-^^k-^"), QStringLiteral("600"), QStringLiteral("76"));
    frmBgranalyse* s = open("rhesus");
    ASSERT_NE(s, nullptr);
    s->pbCheckASTM->click();
    mark(s, {0});
    platform::script::clearShown();
    platform::script::answer(platform::vbOK);
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    s->pbErgeberf_Click();
    ASSERT_EQ(s->stPatNr->text(), "600");

    const QStringList prompts = platform::script::shownPrompts();
    ASSERT_EQ(prompts.size(), 3) << prompts.join(" | ").toStdString();
    EXPECT_EQ(prompts.at(0), "Es gibt mehr als 1 Ergebnis für RHFO, entscheiden Sie welches verwendet wird");
    EXPECT_TRUE(prompts.at(1).startsWith("Ergebnis von: "));
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    const auto v = i->astmSample(Set::Rhfo);
    EXPECT_EQ(QStringList({v.pnr, v.hemoratest, v.kisnr}), (QStringList{"600", "RHFO", "76"}));
    EXPECT_FALSE(v.wannein.isEmpty());
    EXPECT_TRUE(i->astmSample(Set::Bgr).pnr.isEmpty());
    EXPECT_EQ(s->vlxRhC1->text(), "Cc");
    EXPECT_EQ(s->vlxRhE1->text(), "Ee");
    EXPECT_EQ(i->rhFormulaReading(0), "++++");
    EXPECT_EQ(i->rhFormulaReading(2), "+++");
    EXPECT_EQ(s->vlxPosNegNT1->text(), "positiv");
    // The view's own call passes "NO": the Rh reaction stays the user's.
    EXPECT_EQ(i->detailPage(), 1);
    EXPECT_EQ(i->detailReading(Row::Rh, 1, 3), "");
    EXPECT_EQ(s->L_erg->text(), "");
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, -1);
}

// A first reading with ASTM 3: the Rh formula before the blood group, AB0 and the serum
// counter-check after it, each asked for and each into its own sample set.
TEST_P(BgrTakeover, AFirstReadingTakesTheFurtherResultsOver)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    define("RHFO", {"RHFO1", "RHFOD1", "KELL1"});
    define("AB0", {"BGRERGD3", "BGR1"});
    define("SGP", {"SGPERGD1"});
    analysis("100", "0001", 0, 0, 0, "A");
    result("BGR", QStringLiteral("A^POS^M4+^-^4+^K-^M1+^X^A"));
    result("RHFO", QStringLiteral("CcDee^M2+^k+"));
    result("AB0", QStringLiteral("M3+^A"));
    result("SGP", QStringLiteral("4+"));
    platform::script::answer(platform::vbYes);  // AB0
    platform::script::answer(platform::vbNo);   // SGP
    frmBgranalyse* s = takeOver();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();

    const auto& shown = platform::script::shown();
    ASSERT_EQ(platform::script::shownPrompts(), (QStringList{"Es gibt zusätzliche AB0 Daten wollen sie diese verwenden ?",
                                                             "Es gibt zusätzliche SGP Daten wollen sie diese verwenden ?"}));
    EXPECT_EQ(shown.at(0).buttons, platform::vbQuestion | platform::vbYesNo);
    EXPECT_EQ(shown.at(0).title, "Load ASTM Result");
    EXPECT_EQ(i->astmSample(Set::Bgr).hemoratest, "BGR");
    EXPECT_EQ(i->astmSample(Set::Rhfo).hemoratest, "RHFO");
    EXPECT_EQ(i->astmSample(Set::Ab0).hemoratest, "AB0");
    EXPECT_EQ(i->astmSample(Set::Ab0).pnr, "100");
    EXPECT_TRUE(i->astmSample(Set::Sgp).pnr.isEmpty());  // declined
    EXPECT_TRUE(i->astmSample(Set::Abd).pnr.isEmpty());

    // The Rh formula's single reaction outlived the blood group's clearing.
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, -1);
    EXPECT_EQ(i->rhFormulaReading(0), "++");
    EXPECT_EQ(s->vlxRhC1->text(), "Cc");
    // The main result and the AB0 result side by side on the page "ID"; no serum reading.
    EXPECT_EQ(i->detailPage(), 0);
    EXPECT_EQ(i->detailReading(Row::Abo, 0, 0), "++++");
    EXPECT_EQ(i->detailReading(Row::Abo, 0, 2), "+++");
    EXPECT_EQ(i->detailReading(Row::Sgp, 0, 0), "");
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "A");
    // The AB0 result carries no Rh factor and no Kell: its closing leaves both for the user.
    EXPECT_EQ(s->vlxRhplus1->value(), "");
    EXPECT_EQ(s->vlxPosNegNT1->text(), " ");
    EXPECT_EQ(s->L_erg->text(), "");

    // The reading's store marks the samples taken over, not the declined one.
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("A +"), 0, db());
    EXPECT_EQ(column(QStringLiteral("SELECT HEMORATEST || ' ' || ASTMSTATUS FROM ASTMSamples WHERE aktiv = -1 ORDER BY HEMORATEST")),
              (QStringList{"AB0 RESOK", "BGR RESOK", "RHFO RESOK", "SGP RESULT"}));
}

// A second reading: ABD after the blood group, and the antibody screening with its own setting.
TEST_P(BgrTakeover, ASecondReadingTakesAbdAndTheAntibodyScreeningOver)
{
    setSetting(QStringLiteral("ASTM_BGR2_UND_AKST"), 1);
    define("ABD1", {"BGRERGD2_RO", "AKSD1_1"});
    define("AKST", {"aksd2_1", "AKS1", "AKSD3_2"});
    analysis("100", "0002", 0, 0, 0, "A");
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"1000002", "100", "0002", "75", -1});
    result("BGR2", QStringLiteral("A^NEG^M2+^-^-^K+^^^A"));
    result("ABD1", QStringLiteral("M1+^4+"));
    result("AKST", QStringLiteral("2+^Positive^#"));
    platform::script::answer(platform::vbYes);  // ABD
    frmBgranalyse* s = takeOver();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();

    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es gibt zusätzliche ABD Daten wollen sie diese verwenden ?"});
    EXPECT_FALSE(platform::script::shownPrompts().contains(notice()));
    EXPECT_EQ(i->astmSample(Set::Bgr).hemoratest, "BGR2");
    EXPECT_EQ(i->astmSample(Set::Abd).hemoratest, "ABD1");
    EXPECT_TRUE(i->astmSample(Set::Rhfo).pnr.isEmpty());
    EXPECT_EQ(i->detailPage(), 1);
    EXPECT_EQ(i->detailReading(Row::Abo, 1, 0), "++");
    EXPECT_EQ(i->detailReading(Row::Abo, 1, 1), "+");
    // ABD writes no antibody screening; the screening's own result does.
    EXPECT_EQ(i->screeningReading(0), "");
    EXPECT_EQ(i->screeningReading(1), "++");
    EXPECT_EQ(i->screeningReading(7), " ");  // "#" empties the cell with the blank of this screen
    EXPECT_EQ(i->screening(), "positiv");
    // The ABD result carries no group and no Rh factor: its closing leaves both for the user.
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "");
    EXPECT_EQ(s->vlxRhplus1->value(), "");
}

// The known-group display: the "_RO" names onto the page "RÖ", the weak-D rule with ASTM 1 too.
TEST_P(BgrTakeover, TheKnownGroupDisplay)
{
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    for (int astm : {3, 1}) {
        SCOPED_TRACE(astm);
        setSetting(QStringLiteral("ASTM"), astm);
        i->setDetailPage(0);
        i->setScreeningReading(11, QStringLiteral("+"));
        CASTMResultDetails r = items({{"BGR1", "O"}, {"RHFA1", "pos"}, {"RHERGD1_RO", "M4+"}, {"RHERGD4", "2+"}, {"BGRERGD1", "4+"},
                                      {"RHFO1", "CCwcDee"}, {"AKSD2_3", "#"}, {"AKS1", "neg"}});
        platform::script::clearShown();
        bool okay = false;
        mod_astm::Show4BGRBekannt(r, okay);
        EXPECT_TRUE(okay);
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
        EXPECT_EQ(i->detailPage(), 1);
        EXPECT_EQ(i->detailReading(Row::Rh, 1, 0), "++++");
        EXPECT_EQ(i->detailReading(Row::Rh, 1, 3), astm == 3 ? "++" : "");  // "RHERGD4" with ASTM 3 only
        EXPECT_EQ(i->detailReading(Row::Abo, 0, 0), "");                    // not a name of this display
        EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "0");
        EXPECT_EQ(s->vlxRhplus1->value(), "+");
        EXPECT_EQ(s->vlxRhC1->text(), "Cwc");
        EXPECT_EQ(s->vlxRhE1->text(), "ee");
        EXPECT_EQ(i->screeningReading(11), "");
        EXPECT_EQ(i->screening(), "negativ");
        EXPECT_EQ(s->vlxPosNegNT1->text(), " ");
    }
    // Nothing delivered: the closing still sets the page, the empty group and Rh factor and the Kell blank.
    setSetting(QStringLiteral("ASTM"), 3);
    i->setDetailPage(0);
    CASTMResultDetails none;
    bool okay = false;
    mod_astm::Show4BGRBekannt(none, okay);
    EXPECT_TRUE(okay);
    EXPECT_EQ(i->detailPage(), 1);
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "");
    EXPECT_EQ(s->vlxRhplus1->value(), "");
    EXPECT_EQ(s->L_erg->text(), "");
    EXPECT_EQ(s->vlxPosNegNT1->text(), " ");
}

// The Rh-formula display: the Rh reaction row 4 by the reading and the blood-group test, and Kell.
TEST_P(BgrTakeover, TheRhFormulaDisplay)
{
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    struct Case {
        const char* name;
        bool first;
        const char* test;
        int page;        // the page shown afterwards
        int written;     // the page whose Rh row 4 holds the reading, -1 none
    } cases[] = {{"RHERGD4", true, "BGR", 0, 0},     {"RHERGD4", true, "BGRNB", 1, 1}, {"RHERGD4", false, "BGR", 1, 1},
                 {"rhergd4_ro", true, "BGR", 1, 1}, {"RHERGD4", true, "NO", 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.test);
        i->setDetailPage(c.page == 0 ? 1 : 0);  // the switch clears the rows
        CASTMResultDetails r = items({{c.name, "M2+"}});
        bool okay = false;
        mod_astm::Show4RHFO(r, c.first, QString::fromLatin1(c.test), okay);
        EXPECT_TRUE(okay);
        EXPECT_EQ(i->detailPage(), c.page);
        EXPECT_EQ(i->detailReading(Row::Rh, 0, 3), c.written == 0 ? "++" : "");
        EXPECT_EQ(i->detailReading(Row::Rh, 1, 3), c.written == 1 ? "++" : "");
    }
    struct Kell {
        const char* result;
        const char* shown;
    } kells[] = {{"kell pos", "positiv"}, {"k-", " "}, {"K+k-", "positiv"}, {"NEG K+", "positiv"} /* the sign of K decides before a bare NEG */, {"K+", "positiv"}, {"??", " "}, {"", " "}};
    for (const Kell& k : kells) {
        SCOPED_TRACE(k.result);
        s->vlxPosNegNT1->setText(QStringLiteral("positiv"));
        CASTMResultDetails r = items({{"KELL1", k.result}});
        bool okay = false;
        mod_astm::Show4RHFO(r, false, QStringLiteral("NO"), okay);
        EXPECT_EQ(s->vlxPosNegNT1->text(), QString::fromLatin1(k.shown));
    }
    // "NI" and a formula without a C part leave the C control as it was.
    for (const char* formula : {"ni", "D.ee"}) {
        s->vlxRhC1->setText(QStringLiteral("cc"));
        CASTMResultDetails r = items({{"RHFO1", formula}});
        bool okay = false;
        mod_astm::Show4RHFO(r, false, QStringLiteral("NO"), okay);
        EXPECT_EQ(s->vlxRhC1->text(), "cc") << formula;
    }
}

// The partial displays clear nothing first and differ from their models only as listed.
TEST_P(BgrTakeover, ThePartialDisplays)
{
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();

    // Zus2: the "_RO" names onto the page "RÖ"; no plain names and no antibody screening.
    i->setDetailPage(1);
    i->setScreeningReading(0, QStringLiteral("+"));
    i->setDetailReading(Row::Abo, 1, 2, QStringLiteral("+++"));
    CASTMResultDetails zus2 = items({{"BGRERGD1", "4+"}, {"BGRERGD1_RO", "M1+"}, {"AKSD1_1", "4+"},
                                     {"SGPERG", "A"}, {"SGPERGD1_RO", "2+"}});
    bool okay = false;
    mod_astm::Show4BGRZus2(zus2, okay);
    EXPECT_TRUE(okay);
    EXPECT_EQ(i->detailReading(Row::Abo, 1, 0), "+");
    EXPECT_EQ(i->detailReading(Row::Abo, 1, 2), "+++");  // kept: nothing is cleared first
    EXPECT_EQ(i->detailReading(Row::Sgp, 1, 0), "++");
    EXPECT_EQ(i->screeningReading(0), "+");

    // Zus1: "#" empties a screening cell, a grade it does not know leaves it.
    struct Case {
        const char* value;
        const char* cell;
    } cases[] = {{"#", ""}, {"??", "+"}, {"M2+", "++"}};
    for (const Case& c : cases) {
        i->setScreeningReading(11, QStringLiteral("+"));
        CASTMResultDetails r = items({{"AKSD2_3", c.value}});
        mod_astm::Show4BGRZus1(r, okay);
        EXPECT_EQ(i->screeningReading(11), QString::fromLatin1(c.cell)) << c.value;
    }
    EXPECT_EQ(i->detailPage(), 0);

    // With ASTM 1 the group "O" becomes "0" in both; with ASTM 0 Zus1 leaves the page alone.
    setSetting(QStringLiteral("ASTM"), 1);
    CASTMResultDetails o = items({{"BGR1", "O"}});
    mod_astm::Show4BGRZus1(o, okay);
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "0");
    mod_astm::Show4BGRZus2(o, okay);
    EXPECT_EQ(s->vlxBlutgruppePlus1->value().trimmed(), "0");
    EXPECT_EQ(i->detailPage(), 1);
    setSetting(QStringLiteral("ASTM"), 0);
    mod_astm::Show4BGRZus1(o, okay);
    EXPECT_EQ(i->detailPage(), 1);
}

// The serum counter-check's own lookup: the question, the choice, its set emptied at the start.
TEST_P(BgrTakeover, ThePartialTakeoverAsksOnceThenPerSample)
{
    define("SGP", {"SGPERGD1"});
    define("AB0X", {"BGRERGD3"});
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    const auto load = [&](bool okay) {
        platform::script::clearShown();
        mod_astm::LoadResult4SGP(QStringLiteral("100"), QStringLiteral("0001"), okay, db());
        return okay;
    };

    // No sample: no word, okay as passed, the set emptied all the same.
    i->setAstmSample(Set::Sgp, {QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("SGP"), QStringLiteral("75"), QStringLiteral("x")});
    EXPECT_FALSE(load(false));
    EXPECT_TRUE(load(true));
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(i->astmSample(Set::Sgp).pnr.isEmpty());

    result("SGPX", QStringLiteral("4+"));  // another code: not a serum counter-check
    result("SGP", QStringLiteral("-"));
    result("SGP", QStringLiteral("M1+"));
    result("SGP", QStringLiteral("4+"));
    const QStringList stamps = column(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE HEMORATEST = 'SGP' ORDER BY WANNEIN"));
    ASSERT_EQ(stamps.size(), 3);
    struct Case {
        std::vector<int> answers;
        int taken;  // index of the sample used, -1 none
        int shown;
    } cases[] = {{{platform::vbNo}, -1, 1},
                 {{platform::vbYes, platform::vbOK, platform::vbYes, platform::vbNo, platform::vbYes}, 2, 5},
                 {{platform::vbYes, platform::vbOK, platform::vbNo, platform::vbYes, platform::vbNo}, 1, 5},
                 {{platform::vbYes, platform::vbOK, platform::vbNo, platform::vbNo, platform::vbNo}, -1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        i->setAstmSample(Set::Sgp, {QStringLiteral("old"), {}, {}, {}, {}});
        for (int a : c.answers) platform::script::answer(a);
        load(false);
        const QStringList prompts = platform::script::shownPrompts();
        ASSERT_EQ(prompts.size(), c.shown);
        EXPECT_EQ(prompts.at(0), "Es gibt zusätzliche SGP Daten wollen sie diese verwenden ?");
        if (c.shown > 1) {
            EXPECT_EQ(prompts.at(1), "Es gibt mehr als 1 Ergebnis für SGP, entscheiden Sie welches verwendet wird");
            EXPECT_EQ(prompts.at(2), "Ergebnis von: " + stamps.at(0) + "\r\nDieses Ergebnis verwenden ?");
        }
        EXPECT_EQ(i->astmSample(Set::Sgp).wannein, c.taken < 0 ? QString() : stamps.at(c.taken));
    }
    EXPECT_EQ(i->detailReading(Row::Sgp, 0, 0), "+");

    // AB0 takes every code that begins with it.
    result("AB0X", QStringLiteral("M3+"));
    bool okay = false;
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    mod_astm::LoadResult4AB0(QStringLiteral("100"), QStringLiteral("0001"), okay, db());
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es gibt zusätzliche AB0 Daten wollen sie diese verwenden ?"});
    EXPECT_EQ(i->astmSample(Set::Ab0).hemoratest, "AB0X");
    EXPECT_EQ(i->detailReading(Row::Abo, 0, 2), "+++");
    Q_UNUSED(s);
}

// The two Rh-formula takeovers one after the other, as the blood-group takeover runs them.
TEST_P(BgrTakeover, TheRhFormulaTakeoversInTurn)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    define("RHFO", {"RHFO1", "RHFOD1", "RHFOD2"});
    define("RHFO2", {"RHFOD2"});
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    const QString pnr = QStringLiteral("100"), auf = QStringLiteral("0001");
    bool okay = false;

    // Nothing waiting: no word, okay as passed, and the flag back to 0.
    mod_astm::gAstmRhfoDetailShown = -1;
    platform::script::clearShown();
    mod_astm::LoadResult4RHFO(pnr, auf, QStringLiteral("BGR"), okay, db());
    EXPECT_FALSE(okay);
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, 0);
    mod_astm::LoadResult4RHFO2(pnr, auf, QStringLiteral("BGR"), okay, db());
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(i->astmSample(Set::Rhfo).pnr.isEmpty());

    // Outside the Rh-formula mode an "RHFO2" sample is not one of "RHFO": taken without a question.
    result("RHFO", QStringLiteral("ccDEE^M1+^2+"));
    result("RHFO2", QStringLiteral("4+"));
    mod_astm::LoadResult4RHFO(pnr, auf, QStringLiteral("BGR"), okay, db());
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_EQ(i->astmSample(Set::Rhfo).hemoratest, "RHFO");
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, -1);
    EXPECT_EQ(i->rhFormulaReading(1), "++");

    // The further Rh formula declined: nothing changes.
    platform::script::answer(platform::vbNo);
    mod_astm::LoadResult4RHFO2(pnr, auf, QStringLiteral("BGR"), okay, db());
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Es gibt zusätzliche RHFO Daten wollen sie diese verwenden ?");
    EXPECT_EQ(platform::script::shown().at(0).title, "Load ASTM Result");
    EXPECT_EQ(i->astmSample(Set::Rhfo).hemoratest, "RHFO");
    EXPECT_EQ(i->rhFormulaReading(1), "++");

    // Taken: the set names it, and what it does not carry stays from the first.
    platform::script::answer(platform::vbYes);
    mod_astm::LoadResult4RHFO2(pnr, auf, QStringLiteral("BGR"), okay, db());
    EXPECT_EQ(i->astmSample(Set::Rhfo).hemoratest, "RHFO2");
    EXPECT_EQ(i->rhFormulaReading(0), "+");
    EXPECT_EQ(i->rhFormulaReading(1), "++++");
    EXPECT_EQ(s->vlxRhC1->text(), "cc");
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, -1);
}

// Without the Ortho link the Rh formula is found by the work list's day number and only named for
// the commit: nothing is shown.
TEST_P(BgrTakeover, WithoutTheOrthoLinkTheRhFormulaIsOnlyNamed)
{
    setSetting(QStringLiteral("ASTM"), 1);
    define("RHFO", {"RHFO1"});
    analysis("100", "0001", 0, 0, 0, "A");
    row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {"100", "0001", "75", -1});
    result("RHFO", QStringLiteral("CcDee"));
    frmBgranalyse* s = open();
    IBgrAnalysisScreen* i = bgrAnalysisScreen();
    s->vlxRhC1->setText(QStringLiteral("cc"));
    platform::script::clearShown();
    bool okay = false;
    mod_astm::LoadResult4RHFO(QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("NO"), okay, db());
    EXPECT_TRUE(okay);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_EQ(i->astmSample(Set::Rhfo).kisnr, "75");
    EXPECT_EQ(s->vlxRhC1->text(), "cc");
    EXPECT_EQ(mod_astm::gAstmRhfoDetailShown, 0);
}

HEMORA_DB_TEST_SUITE(BgrTakeover);

}  // namespace
}  // namespace hemora::test
