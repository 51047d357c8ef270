// The analyser's crossmatch result taken over into the crossmatch screen: results stored by the
// instrument simulator, the lookup with its messages and the choice among several samples, the
// reaction cells and the verdict, and the commit that marks the taken sample.
#include "units/CrossmatchFixture.h"

#include "support/AfterStatement.h"
#include "support/InUnit.h"
#include "InstrumentSimulator.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "units/frmKrtst_documents.h"

namespace hemora::test {
namespace {

using Detail = ICrossmatchScreen::Detail;
const QString kManualEntry = QStringLiteral("Das Analyseergebnis ergibt keine eindeutige Verträglichkeit.\r\n"
                                            "Bitte die Kreuzprobe von Hand eingeben.");

struct CrossmatchTakeover : CrossmatchTest {
    void addTables(schema::Catalog& c) override
    {
        CrossmatchTest::addTables(c);
        schema::addInstrumentTables(c);
    }
    // Units K1…Kn, each with a newest run of hers that answered "Inkompatibel"; the fixture's rows end there.
    void incompatibleUnits(std::size_t count)
    {
        for (std::size_t i = 1; i <= count; ++i) {
            const QString knr = QStringLiteral("K%1").arg(i);
            unit(knr);
            result(knr, grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
        }
        endFixtureSetUp();
    }
    // The verdict road's decision on her unit with an analyser's crossmatch before it.
    unitgate::Decision verdictOn(const QString& knr)
    {
        unitgate::Decision d;
        db().transaction([&] {
            unitgate::Ask ask{knr, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), unitgate::Road::Verdict};
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            d = unitgate::decide(db(), ask);
        });
        return d;
    }
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        if (IsSkipped()) return;
        gAstmFieldDelim = QStringLiteral("|");
        gAstmComponentDelim = QStringLiteral("^");
        now_ = QDateTime(QDate(2026, 3, 31), QTime(9, 0, 0));
        clock::setForTest([this] { return now_; });
        settings::setInteger(QStringLiteral("ASTM"), 3);
        settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
        // Four test lines by two columns: all eight cells of the analyser's result.
        settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 4);
        settings::setInteger(QStringLiteral("ERG_DETAIL_COL_ANZ"), 2);
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
        // KPD1_1..KPD1_8 are the first eight components, the verdict text the ninth.
        for (int i = 1; i <= 8; ++i)
            row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"}, {"KP", QString::number(i), QStringLiteral("KPD1_%1").arg(i)});
        row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"}, {"KP", "9", "kperg1"});
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Bgr", "svnr", "aktiv"},
            {"P1", "P1", "Muster", "Eva", "A +", "1234010160", -1});
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "akut", "aktiv"}, {"P11", "P1", "1", "FALL1", 0, -1});
        row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "Wannein", "aktiv"}, {"P11", "P1", "1", "ST1", "2026.03.0108:00:00", -1});
        row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P1", "1", 3, "EK", 3, -1});
        // The documents are the report module's; the marking of the sample is the real gateway's.
        resetKrtstDocuments();
        auto& d = krtstDocuments();
        d.KONS_BEGL_ETIKETT_DRUCK = [](const QString&, const QString&, const QString&, const QString&, const QString&,
                                       const QString&, const QString&) {};
        d.bgrbef_dru = [](const QString&, QString&, QString&, short, short, short, db::Database&) {};
        d.kt_einzelbef_druck = [](const hemora::Released&, const QStringList&, const QStringList&, db::Database&) {};
        d.kreuz_dru = [](db::Database&, const QString&) {};
        d.LS_EINZEL_DRUCK_START = [](const QString&, const QString&, const QString&, const QString&, const QString&,
                                     const QString&, const QString&, db::Database&) {};
        savedNote_ = Module9::statusServices().konsbegleitschein_bar;
        Module9::statusServices().konsbegleitschein_bar = [](const QString&, const QString&, const QString&, const QString&,
                                                             const QString&, short, db::Database&) {};
        savedService_ = Module5::services().Write_Leistung;
        Module5::services().Write_Leistung = [](const QString&, const QString&, const QString&, long, db::Database&) {};
    }
    void TearDown() override
    {
        Module9::statusServices().konsbegleitschein_bar = savedNote_;
        Module5::services().Write_Leistung = savedService_;
        resetKrtstDocuments();
        gAstmFieldDelim.clear();
        gAstmComponentDelim.clear();
        CrossmatchTest::TearDown();
    }

    void unit(const QString& knr)
    {
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "stat", "AKTIV", "bart", "druck", "abldat"},
            {knr, knr, "P1", "1", "A +", "RES", -1, "EK", -1, "2026.04.20"});
        reserved(QStringLiteral("P1"), QStringLiteral("1"), knr);
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "aktiv"},
            {"P11" + knr, "P1", "1", knr, "EK", "01.04.2026", "2026.04.01", -1});
    }
    // The analyser answers a crossmatch of unit knr with the nine components; returns the stamp.
    QString result(const QString& knr, const QStringList& components, const QString& kisnr = QStringLiteral("FALL1"))
    {
        now_ = now_.addSecs(60);
        sim::InstrumentSimulator sim(QStringLiteral("S1"));
        EXPECT_TRUE(sim.storeOrthoResult(QStringLiteral("P1"), QStringLiteral("KP"), kisnr,
                                         QStringLiteral("R|1|^^^XM|") + components.join(QLatin1Char('^')) + QStringLiteral("|||N||F"),
                                         db(), knr))
            << sim.lastError().toStdString();
        return value(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSamples"));
    }
    static QStringList grades(const char* verdict, std::initializer_list<const char*> cells)
    {
        QStringList out;
        for (const char* c : cells) out << QString::fromUtf8(c);
        while (out.size() < 8) out << QString();
        out << QString::fromUtf8(verdict);
        return out;
    }
    // Opens the screen on the view of crossmatches with results and starts the entry of the first row.
    frmKrtst* takeOverFirstRow()
    {
        frmKrtst* s = open();
        s->pbASTM->click();
        tick(s->Timer2());
        mark(s, {0});
        s->Command3->click();
        return s;
    }
    bool load(const QString& knr, bool okay = true, const QString& bart = QString())
    {
        mod_astm::LoadResult4KP(QStringLiteral("P1"), QStringLiteral("1"), knr, bart, okay, db());
        return okay;
    }
    QString value(const QString& sql)
    {
        QStringList rows;
        const db::Recordset rs = db().query(sql);
        for (const auto& r : rs.rows()) {
            QStringList fields;
            for (const QVariant& v : r) fields << (v.isNull() ? QString() : v.toString());
            rows << fields.join('/');
        }
        return rows.join(',');
    }
    static QStringList cells(frmKrtst* s)
    {
        QStringList out;
        for (int n = 0; n < 8; ++n) out << s->detailCell(Detail::Crossmatch, n % 4, n / 4);
        return out;
    }

    QDateTime now_;
    decltype(Module9::StatusServices::konsbegleitschein_bar) savedNote_;
    decltype(Module5::Services::Write_Leistung) savedService_;
};

// The main road: the result appears in the view, the entry takes it over, the commit marks it.
TEST_P(CrossmatchTakeover, TheResultFillsTheEntryAndTheCommitMarksItsSample)
{
    unit("K1");
    unit("K2");
    const QString stamp = result(QStringLiteral("K1"), grades("", {"M-", "-", "-", "-", "-", "-", "-", "-"}));
    frmKrtst* s = takeOverFirstRow();
    EXPECT_EQ(listed(s), QStringList{"P1/1/K1"});
    EXPECT_EQ(prompts(), QStringList());
    EXPECT_EQ(cells(s), (QStringList{"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(s->verdict(), "JA");
    EXPECT_EQ(back(s), QColor(0, 255, 0));
    EXPECT_EQ(fontSize(s->CommandButton1), 24);
    const auto v = s->astmSample();
    EXPECT_EQ(QStringList({v.pnr, v.aufnahme, v.kisnr, v.wannein, v.hemoratest, v.knr, v.bart}),
              (QStringList{"P1", "", "FALL1", stamp, "KP", "K1", ""}));

    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(value("SELECT ASTMSTATUS, AUFNAHME, WerEinErg FROM ASTMSamples WHERE AKTIV = -1"), "RESOK/1/12");
    EXPECT_EQ(value("SELECT DETAILSTATUS FROM ASTMSampleDetail WHERE AKTIV = -1"), "RESOK");
}

// On the order link too the committed verdict takes its run over, so no later crossmatch of the unit
// is offered its cells and "JA"; a run another workstation took meanwhile stores no verdict.
TEST_P(CrossmatchTakeover, OnTheOrderLinkTheVerdictTakesItsRunOnce)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {"P1", "1", "FALL1", -1});
    unit("K1");
    result(QStringLiteral("K1"), grades("VERTRÄGLICH", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    frmKrtst* s = takeOverFirstRow();
    EXPECT_EQ(s->verdict(), "JA");
    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(value("SELECT ASTMSTATUS, AUFNAHME, WerEinErg FROM ASTMSamples WHERE AKTIV = -1"), "RESOK/1/12");
    EXPECT_EQ(value("SELECT DETAILSTATUS FROM ASTMSampleDetail WHERE AKTIV = -1"), "RESOK");
    platform::script::clearShown();
    load(QStringLiteral("K1"));
    EXPECT_EQ(prompts(), QStringList{"Kein Eintrag in ASTMSamples vorhanden"});
    closeScreen(s);

    unit("K2");
    result(QStringLiteral("K2"), grades("VERTRÄGLICH", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    s = takeOverFirstRow();
    ASSERT_EQ(s->astmSample().knr, "K2");
    {
        db::Database other = openAnother();
        other.execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK', WerEinErg = 77 WHERE KNR = 'K2'"));
        other.close();
    }
    platform::script::clearShown();
    s->Command1->click();
    s->Command8->click();
    EXPECT_TRUE(prompts().contains(QStringLiteral("Das Analysenergebnis vom 31.03.2026 09:02:00 wurde inzwischen an einem anderen "
                                                  "Arbeitsplatz übernommen")))
        << prompts().join(u'|').toStdString();
    EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K2' AND aktiv = -1"), "RES");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE knr = 'K2'"), "0");
}

// A takeover that ends early must not leave an earlier unit's sample for the commit to mark.
TEST_P(CrossmatchTakeover, ATakeoverEndingEarlyLeavesNoSampleForTheCommit)
{
    unit("K1");
    unit("K2");
    result(QStringLiteral("K1"), grades("", {"-"}));
    frmKrtst* s = takeOverFirstRow();
    ASSERT_EQ(s->astmSample().knr, "K1");
    platform::script::clearShown();
    EXPECT_TRUE(load(QStringLiteral("K2")));  // okay keeps the caller's value
    EXPECT_EQ(prompts(), QStringList{"Kein Eintrag in ASTMSamples vorhanden"});
    EXPECT_EQ(platform::script::shown().at(0).title, "Load ASTM-Result");
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
    EXPECT_EQ(s->astmSample().pnr, "");
    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(value("SELECT ASTMSTATUS FROM ASTMSamples WHERE AKTIV = -1"), "RESULT");
}

TEST_P(CrossmatchTakeover, TheLookupEndsWithItsMessageWhereNoSingleResultIsFound)
{
    unit("K1");
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();  // the manual entry: the view of results is off
    s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("x"));
    platform::script::clearShown();

    // No sample number: the message without icon or caption, nothing read.
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = '  '"));
    result(QStringLiteral("K1"), grades("", {"+"}), QStringLiteral("  "));
    EXPECT_TRUE(load(QStringLiteral("K1")));
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !");
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    EXPECT_EQ(platform::script::shown().at(0).title, QCoreApplication::applicationName());
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = 'FALL1'"));

    // A sample of another unit is never a candidate.
    platform::script::clearShown();
    result(QStringLiteral("K9"), grades("", {"+"}));
    EXPECT_TRUE(load(QStringLiteral("K1")));
    EXPECT_EQ(prompts(), QStringList{"Kein Eintrag in ASTMSamples vorhanden"});

    // Two detail rows for the chosen sample: no single result line.
    const QString stamp = result(QStringLiteral("K1"), grades("", {"+"}));
    cASTMSampleDetail extra;
    extra.Pnr = QStringLiteral("P1");
    extra.HemoraTest = QStringLiteral("KP");
    extra.KNR = QStringLiteral("K1");
    extra.kisnr = QStringLiteral("FALL1");
    extra.DetailStatus = QStringLiteral("RESULT");
    extra.ASTMR = QStringLiteral("R|1|^^^XM|+|||N||F");
    extra.AKTIV = QStringLiteral("-1");
    extra.WEREIN = QStringLiteral("-9999");
    CASTMDBWork gw;
    const guard::SetUp granted(db());  // a second detail row of the run, as no gate would write it
    gw.InsertASTMSampleDetailOrtho(extra, stamp, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    platform::script::clearShown();
    EXPECT_TRUE(load(QStringLiteral("K1")));
    EXPECT_EQ(prompts(), QStringList{"Kein Result vorhanden"});

    // Unreadable tables.
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSampleDetail"));
    platform::script::clearShown();
    load(QStringLiteral("K1"));
    EXPECT_EQ(prompts(), QStringList{"Kann nicht aus Tabelle ASTMSampleDetail lesen"});
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSamples"));
    platform::script::clearShown();
    load(QStringLiteral("K1"));
    EXPECT_EQ(prompts(), QStringList{"Kann aus Tabelle ASTMSamples nicht lesen !"});

    // Nothing of it reached the entry.
    EXPECT_EQ(s->vlxKT_Detail1->cellText(vlxKT_Detail::cellIndex(0, 0)), "x");
    EXPECT_EQ(s->astmSample().pnr, "");
}

TEST_P(CrossmatchTakeover, OfSeveralResultsOnlyTheNewestIsOffered)
{
    unit("K1");
    result(QStringLiteral("K1"), grades("", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    result(QStringLiteral("K1"), grades("Kompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    const QString newest = result(QStringLiteral("K1"), grades("", {"++"}));
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        s->ClearASTMVAR();
        platform::script::clearShown();
        platform::script::answer(platform::vbOK);
        platform::script::answer(answer);
        load(QStringLiteral("K1"));
        const auto& shown = platform::script::shown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.at(0).prompt, "Es gibt mehr als 1 Ergebnis: angeboten wird nur das neueste, 2 ältere bleiben unberücksichtigt");
        EXPECT_EQ(shown.at(0).buttons, platform::vbInformation);
        EXPECT_EQ(shown.at(1).prompt, "Ergebnis von: " + newest + "\r\nDieses Ergebnis verwenden ?");
        EXPECT_EQ(shown.at(1).buttons, platform::vbInformation | platform::vbYesNo);
        EXPECT_EQ(shown.at(1).title, "Load ASTM-Result");
        EXPECT_EQ(s->astmSample().wannein, answer == platform::vbYes ? newest : QString());
    }
    EXPECT_EQ(s->detailCell(Detail::Crossmatch, 0, 0), "++");
}

// The reactions and the analyser's verdict text, by the link mode, on the real entry.
TEST_P(CrossmatchTakeover, TheVerdictComesFromTheCellsOrTheAnalysersText)
{
    unit("K1");
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    struct Case {
        int astm, astm1kp, pairs;
        std::initializer_list<const char*> grades;  // KPD1_1.. in order; "" sends no component
        const char* text;                           // KPERG1, nullptr for none
        const char* verdict;                        // "?": no verdict, the red state and the message
    } cases[] = {
        {3, 0, 3, {"M2+", "", "", "", "1+"}, "", "NEIN"},
        {3, 0, 3, {"-", "-", "-", "-", "-", "-", "-", "-"}, nullptr, "JA"},
        {3, 0, 3, {"-"}, "Inkompatibel", "NEIN"},
        {3, 0, 3, {"-"}, "i", "NEIN"},
        {3, 0, 3, {"+"}, "Positiv", "NEIN"},  // a "+" cell refuses whatever the text
        {1, 1, 3, {"+"}, "vertrÄglich  ", "NEIN"},
        {1, 1, 3, {"-", "-", "-", "-", "-", "-", "-", "-"}, "vertrÄglich  ", "JA"},
        {1, 1, 3, {"-", "-", "-", "-", "-", "-", "-", "-"}, " VERTRÄGLICH", "NEIN"},
        {1, 1, 3, {"-", "-", "-", "-", "-", "-", "-", "-"}, "UNVERTRÄGLICH", "NEIN"},
        {1, 0, 3, {"+"}, "VERTRÄGLICH", "NEIN"},  // ASTM1_KP 0: the reactions stand
        {2, 1, 3, {"+"}, "VERTRÄGLICH", "NEIN"},
        {3, 0, 3, {"-", "-", "-", "+", "-", "-", "-", "+"}, nullptr, "JA"},  // cells 3 and 7 are beyond three pairs
        {3, 0, 3, {"-", "-", "-", "+"}, nullptr, "?"},                      // cells 4 to 6 left empty
        {3, 0, 4, {"-", "-", "-", "+"}, nullptr, "NEIN"},
        {3, 0, 6, {"-", "-", "-", "-", "-", "-", "-", "+"}, nullptr, "NEIN"},  // at most four pairs
        {3, 0, 0, {"+"}, nullptr, "?"},                                        // no cell examined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.astm << "/" << c.astm1kp << "/" << c.pairs << "/" << (c.text ? c.text : "-"));
        platform::script::clearShown();
        settings::setInteger(QStringLiteral("ASTM"), static_cast<short>(c.astm));
        settings::setInteger(QStringLiteral("ASTM1_KP"), static_cast<short>(c.astm1kp));
        settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), static_cast<short>(c.pairs));
        for (int n = 0; n < 8; ++n) s->setDetailCell(Detail::Crossmatch, n % 4, n / 4, QStringLiteral("-"));
        s->setFindingText(QStringLiteral("alt"));
        s->setFollowUpVisible(true);
        CASTMResultDetails results;
        int n = 0;
        for (const char* g : c.grades) {
            ++n;
            if (!*g) continue;
            CASTMResultDetail d;
            d.HemoraDetail = QStringLiteral("KPD1_%1").arg(n);
            d.setResult(QString::fromUtf8(g));
            results.Add(d);
        }
        if (c.text) {
            CASTMResultDetail d;
            d.HemoraDetail = QStringLiteral("KPERG1");
            d.setResult(QString::fromUtf8(c.text));
            results.Add(d);
        }
        bool okay = false;
        mod_astm::Show4KP(results, okay);
        EXPECT_TRUE(okay);
        const bool none = QString::fromLatin1(c.verdict) == "?";
        EXPECT_EQ(s->verdict(), none ? "NEIN" : QString::fromLatin1(c.verdict));
        EXPECT_EQ(prompts(), none ? QStringList{kManualEntry} : QStringList());
        EXPECT_EQ(fontSize(s->CommandButton1), 24);
        if (QString::fromLatin1(c.verdict) == "JA") {
            EXPECT_EQ(back(s), QColor(0, 255, 0));
            EXPECT_EQ(s->findingText(), "");
        } else {
            EXPECT_EQ(back(s), QColor(255, 0, 0));
            EXPECT_TRUE(s->CommandButton1->isEnabled());
            EXPECT_TRUE(s->Check5->isHidden());
        }
    }

    // Grades are converted; one the conversion does not list is shown as sent; an examined cell
    // the result leaves empty loses its earlier reading.
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 1);
    CASTMResultDetails results;
    for (const auto& [name, grade] : {std::pair{"KPD1_1", "M3+"}, {"kpd1_2", "M+"}, {"KPD1_3", "X9"}, {"KPD1_8", "ni"}}) {
        CASTMResultDetail d;
        d.HemoraDetail = QString::fromLatin1(name);
        d.setResult(QString::fromLatin1(grade));
        results.Add(d);
    }
    bool okay = false;
    mod_astm::Show4KP(results, okay);
    EXPECT_EQ(cells(s), (QStringList{"+++", "+", "X9", "-", "", "-", "-", "NI"}));
}

// The analyser's own text never makes a result more compatible than its reactions; a grade or a
// text the program cannot read gives no verdict. Each result comes from the simulator.
TEST_P(CrossmatchTakeover, OnlyNegativeReactionsAndAConfirmingTextGiveJa)
{
    unit("K1");
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    const std::initializer_list<const char*> negative = {"-", "-", "-", "-", "-", "-", "-", "-"};
    struct Case {
        std::initializer_list<const char*> grades;  // KPD1_1..KPD1_8
        const char* text;                           // KPERG1
        const char* verdict;                        // "?": no verdict, the red state and the message
        const char* cell0;                          // what cell 0 shows
    } cases[] = {
        {negative, "", "JA", "-"},
        {negative, "Kompatibel", "JA", "-"},
        {negative, " compatible ", "JA", "-"},
        {negative, "Inkompatibel", "NEIN", "-"},
        {{"+", "-", "-", "-", "-", "-", "-", "-"}, "Positiv", "NEIN", "+"},
        {{"M1+", "-", "-", "-", "-", "-", "-", "-"}, "ERROR", "NEIN", "+"},
        {{"-", "-", "-", "-", "-", "-", "-", "2+"}, "Kompatibel", "NEIN", "-"},
        {{"+", "-", "-", "-", "-", "-", "-", "-"}, "?", "NEIN", "+"},
        {{"+", "-", "-", "-", "-", "-", "-", "-"}, "Unvertraeglich", "NEIN", "+"},
        {negative, "ERROR", "?", "-"},
        {negative, "?", "?", "-"},
        // A text naming a positive reaction or incompatibility refuses whatever the cells say.
        {negative, "Positiv", "NEIN", "-"},
        {negative, "Unvertraeglich", "NEIN", "-"},
        {{"4+ ", "-", "-", "-", "-", "-", "-", "-"}, "", "NEIN", "++++"},  // trimmed before the look-up
        {{" 4+", "-", "-", "-", "-", "-", "-", "-"}, "Kompatibel", "NEIN", "++++"},
        {{"+w", "-", "-", "-", "-", "-", "-", "-"}, "", "NEIN", "+w"},
        {{"DP", "-", "-", "-", "-", "-", "-", "-"}, "", "?", "DP"},
        {{"?", "-", "-", "-", "-", "-", "-", "-"}, "Kompatibel", "?", "?"},
        {{"NI", "-", "-", "-", "-", "-", "-", "-"}, "", "?", "NI"},
        {{"", "-", "-", "-", "-", "-", "-", "-"}, "", "?", ""},  // an examined cell left empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << *c.grades.begin() << "/" << c.text);
        db().execute(QStringLiteral("UPDATE ASTMSamples SET aktiv = 0"));
        QStringList components;
        for (const char* g : c.grades) components << QString::fromUtf8(g);
        components << QString::fromUtf8(c.text);
        result(QStringLiteral("K1"), components);
        for (int n = 0; n < 8; ++n) s->setDetailCell(Detail::Crossmatch, n % 4, n / 4, QStringLiteral("-"));
        platform::script::clearShown();
        EXPECT_TRUE(load(QStringLiteral("K1")));
        const bool none = QString::fromLatin1(c.verdict) == "?";
        EXPECT_EQ(s->verdict(), none ? "NEIN" : QString::fromLatin1(c.verdict));
        EXPECT_EQ(prompts(), none ? QStringList{kManualEntry} : QStringList());
        EXPECT_EQ(s->detailCell(Detail::Crossmatch, 0, 0), QString::fromUtf8(c.cell0));
    }
}

// The analyser's "incompatible" with "-" cells stays with this request: the ring never reaches
// "JA", a "JA" set anyway is not stored, and the gate reading the sample itself refuses it; the
// next run's answer replaces it.
TEST_P(CrossmatchTakeover, TheAnalysersIncompatibleIsNeverRungBackToJa)
{
    unit("K1");
    result(QStringLiteral("K1"), grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    frmKrtst* s = takeOverFirstRow();
    ASSERT_EQ(s->verdict(), "NEIN");
    QStringList rung;
    for (int i = 0; i < 6; ++i) {
        s->CommandButton1->click();
        rung << s->verdict();
    }
    EXPECT_FALSE(rung.contains(QStringLiteral("JA"))) << rung.join(QLatin1Char(',')).toStdString();

    s->setVerdictButton(QStringLiteral("JA"), QColor(0, 255, 0), 24);
    platform::script::clearShown();
    s->Command1->click();
    s->Command8->click();
    EXPECT_TRUE(prompts().contains(QStringLiteral("Der Analysator meldet die Kreuzprobe der Konserve K1 als unverträglich, \"JA\" wird "
                                                  "NICHT gespeichert !")))
        << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K1'"), "RES");
    EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal"), "0");

    // `v` empty: a "JA" entered by hand, naming no run (on this screen or another workstation's).
    const auto gate = [&](const ICrossmatchScreen::AstmSample& v) {
        unitgate::Decision d;
        db().transaction([&] {
            unitgate::Ask ask{QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), unitgate::Road::Verdict};
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            if (!v.pnr.isEmpty())
                ask.sample = unitgate::AnalyserSample{v.pnr, v.aufnahme, v.kisnr, v.wannein, v.hemoratest, v.knr, v.bart};
            d = unitgate::decide(db(), ask);
        });
        return d;
    };
    for (const ICrossmatchScreen::AstmSample& v : {s->astmSample(), ICrossmatchScreen::AstmSample{}}) {
        const unitgate::Decision refused = gate(v);
        EXPECT_FALSE(refused) << v.pnr.toStdString();
        EXPECT_EQ(refused.cause, unitgate::Cause::Crossmatch);
    }
    // The gate reads the latest answer without asking the catalogue whether the analyser's tables
    // exist: every site has them, and on the server each lookup was a round trip.
    static int lookups = 0;
    lookups = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.contains(QLatin1String("sqlite_master"), Qt::CaseInsensitive) ||
            sql.contains(QLatin1String("information_schema"), Qt::CaseInsensitive))
            ++lookups;
    });
    const unitgate::Decision byHand = gate({});
    db::setStatementWatcher(fixtureStatementWatcher());
    EXPECT_FALSE(byHand);
    EXPECT_EQ(lookups, 0);

    // A new run answers "Kompatibel": its own answer stands for the request.
    result(QStringLiteral("K1"), grades("Kompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(load(QStringLiteral("K1")));
    EXPECT_EQ(s->verdict(), "JA");
    EXPECT_EQ(s->analyserVerdict(), unitgate::AnalyserVerdict::Confirms);
    EXPECT_TRUE(gate(s->astmSample()));
    EXPECT_TRUE(gate({}));
}

// The gate reads the analyser's word itself: her newest run of the unit whatever its marker,
// judged by its cells and text as the takeover shows them. A run the screen took that is no longer
// her newest is refused; an order or a cancel never lifts an "incompatible", only a newer run does.
TEST_P(CrossmatchTakeover, AJaStandsOnlyOnHerNewestRunJudgedByItsCellsAndText)
{
    const auto gate = [&](const char* knr, const QString& wannein) {
        unitgate::Decision d;
        db().transaction([&] {
            unitgate::Ask ask{QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), unitgate::Road::Verdict};
            ask.files = QStringLiteral("JA");
            ask.verdict = unitgate::VerdictBasis{true, false, false};
            if (!wannein.isEmpty())
                ask.sample = unitgate::AnalyserSample{QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("FALL1"), wannein,
                                                      QStringLiteral("KP"), QString::fromLatin1(knr), QStringLiteral("EK")};
            d = unitgate::decide(db(), ask);
        });
        return d;
    };
    const QStringList negative = grades("Kompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"});
    for (const char* k : {"K1", "K2", "K3", "K4"}) unit(QString::fromLatin1(k));
    // Positive cells without a text; a "+" with "Positiv"; cells the person might set to "-" after.
    result(QStringLiteral("K2"), grades("", {"M2+", "-", "-", "-", "1+", "-", "-", "-"}));
    result(QStringLiteral("K3"), grades("Positiv", {"+", "-", "-", "-", "-", "-", "-", "-"}));
    const QString taken = result(QStringLiteral("K4"), grades("", {"++", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(gate("K2", {}).cause, unitgate::Cause::Crossmatch);
    EXPECT_EQ(gate("K3", {}).cause, unitgate::Cause::Crossmatch);
    EXPECT_EQ(gate("K4", taken).cause, unitgate::Cause::Crossmatch);
    // All cells negative under a text nobody can read stays the person's entry.
    result(QStringLiteral("K2"), grades("Unklar", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(gate("K2", {}));

    const QString older = result(QStringLiteral("K1"), negative);
    const QString newer = result(QStringLiteral("K1"), grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    const unitgate::Decision outvoted = gate("K1", older);
    EXPECT_EQ(outvoted.text, QStringLiteral("Für die Konserve K1 EK und den Patienten P1 liegt ein neueres Analysenergebnis vom ") +
                                 newer.mid(8, 2) + QLatin1Char('.') + newer.mid(5, 2) + QLatin1Char('.') + newer.left(4) +
                                 QLatin1Char(' ') + newer.mid(10) + QStringLiteral(" vor: \"JA\" wird nicht gespeichert."));
    EXPECT_FALSE(gate("K1", newer));
    EXPECT_FALSE(gate("K1", {}));
    // Retired by a new order or a cancel, the answer still stands.
    db().execute(QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE KNR = 'K1'"));
    db().execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE KNR = 'K1'"));
    EXPECT_EQ(gate("K1", {}).cause, unitgate::Cause::Crossmatch);
    const QString replaced = result(QStringLiteral("K1"), negative);
    EXPECT_TRUE(gate("K1", {}));
    EXPECT_TRUE(gate("K1", replaced));
}

// A "JA" given by hand while her run was still at the analyser: the run answering "incompatible"
// after it is her newest word on the unit, and the ready unit goes nowhere on the older "JA" (nor
// one crossmatched elsewhere on its mark); a newer compatible run lets it go again.
TEST_P(CrossmatchTakeover, ARunAnsweringIncompatibleAfterTheJaKeepsTheReadyUnitIn)
{
    for (const char* k : {"K1", "K2"}) {
        const QString knr = QString::fromLatin1(k);
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "stat", "AKTIV", "bart", "druck", "abldat"},
            {knr, knr, "P1", "1", "A +", "BER", -1, "EK", -1, "2026.04.20"});
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "aktiv", "Status"},
            {"P11" + knr, "P1", "1", knr, "EK", "01.04.2026", "2026.04.01", -1, knr == "K2" ? "FK" : ""});
    }
    row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Wannein", "aktiv"},
        {"P11K1JA", "P1", "1", "K1", "EK", "JA", "2026.03.31", "2026.03.3109:00:30", -1});
    const auto issueOf = [&](const char* knr) {
        unitgate::Decision d;
        db().transaction([&] {
            d = unitgate::decide(db(), {QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), unitgate::Road::Issue});
        });
        return d;
    };
    const auto issue = [&] { return issueOf("K1"); };
    ASSERT_TRUE(issue()) << issue().text.toStdString();
    ASSERT_TRUE(issueOf("K2")) << issueOf("K2").text.toStdString();
    result(QStringLiteral("K2"), grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(issueOf("K2").cause, unitgate::Cause::Crossmatch);
    for (const QStringList& answer : {grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}),
                                      grades("", {"++", "-", "-", "-", "-", "-", "-", "-"})}) {
        result(QStringLiteral("K1"), answer);
        const unitgate::Decision refused = issue();
        EXPECT_EQ(refused.cause, unitgate::Cause::Crossmatch) << answer.join('^').toStdString();
    }
    // A compatible run after them is her newest word again.
    result(QStringLiteral("K1"), grades("Kompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(issue()) << issue().text.toStdString();
    // An incompatible run of the next day: the issue recorded for the day before still stands on
    // what the analyser had said by then.
    now_ = QDateTime(QDate(2026, 4, 1), QTime(9, 0, 0));
    result(QStringLiteral("K1"), grades("Inkompatibel", {"-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(issue().text, QStringLiteral("Die Konserve K1 EK ist für den Patienten P1 (Aufnahme 1) nach ihrer Kreuzprobe vom Analysator "
                                           "\"unverträglich\" gemeldet und wurde nicht ausgegeben."));
    unitgate::Decision recorded;
    db().transaction([&] {
        recorded = unitgate::decide(db(), {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"),
                                           unitgate::Road::Correction, QDate(2026, 3, 31)});
    });
    EXPECT_TRUE(recorded) << recorded.text.toStdString();
}

// The analyser's filed answer is not rewritten, re-dated, set back to an order, moved to another
// unit or product, or deleted by a unit of work no gate granted: the gate still hears its "incompatible".
TEST_P(CrossmatchTakeover, TheAnalysersFiledAnswerChangesOnlyUnderAGrant)
{
    // Each write on a unit of its own, whose newest run answered "Inkompatibel".
    const char* writes[] = {
        "UPDATE ASTMSampleDetail SET DETAILSTATUS = 'NEW' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET ASTMR = 'R|1|^^^XM|-^-^-^-^-^-^-^-^Kompatibel|||N||F' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET WANNEIN = '2020.01.0100:00:00' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET BART = 'TK' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET KNR = 'K9' WHERE KNR = ?",
        "DELETE FROM ASTMSampleDetail WHERE KNR = ?",
        "UPDATE ASTMSamples SET ASTMSTATUS = 'NEW' WHERE KNR = ?",
        "UPDATE ASTMSamples SET BART = 'TK' WHERE KNR = ?",
        "DELETE FROM ASTMSamples WHERE KNR = ?",
    };
    incompatibleUnits(std::size(writes));
    int n = 0;
    for (const char* w : writes) {
        SCOPED_TRACE(w);
        const QString knr = QStringLiteral("K%1").arg(++n);
        EXPECT_NE(inUnit(db(), [&] { db().execute(QString::fromLatin1(w), {knr}); }), 0);
        const unitgate::Decision d = verdictOn(knr);
        EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch);
    }
}

// A filed answer's status, test, patient or unit padded with a blank would no longer be read as
// her newest run: the guard counts it as changed, and the gate still hears the "incompatible".
TEST_P(CrossmatchTakeover, TheAnalysersFiledAnswerIsNotHiddenByABlank)
{
    const char* writes[] = {
        "UPDATE ASTMSampleDetail SET DETAILSTATUS = DETAILSTATUS || ' ' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET HEMORATEST = HEMORATEST || ' ' WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET PNR = ' ' || PNR WHERE KNR = ?",
        "UPDATE ASTMSampleDetail SET KNR = ' ' || KNR WHERE KNR = ?",
    };
    incompatibleUnits(std::size(writes));
    int n = 0;
    for (const char* w : writes) {
        SCOPED_TRACE(w);
        const QString knr = QStringLiteral("K%1").arg(++n);
        const int refused = inUnit(db(), [&] { db().execute(QString::fromLatin1(w), {knr}); });
        const unitgate::Decision d = verdictOn(knr);
        EXPECT_EQ(d.cause, unitgate::Cause::Crossmatch) << "written " << (refused == 0 ? "ungranted" : "refused");
    }
}

HEMORA_DB_TEST_SUITE(CrossmatchTakeover);

}  // namespace
}  // namespace hemora::test
