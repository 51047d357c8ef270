// The analyser takeover of the Coombs screen: which samples the screen's test offers, the one the
// user chooses, its grades in the result fields, the messages when there is none, and the store
// marking the sample taken over. The samples come from the instrument server's intake.
#include "AnalyserSimulator.h"
#include "InstrumentSimulator.h"
#include "core/Clock.h"
#include "core/StartupTables.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "serology/CoombFixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

struct CoombAstm : CoombTest {
    void addTables(schema::Catalog& c) override
    {
        CoombTest::addTables(c);
        schema::addInstrumentTables(c);
        // The sender id of the analyser orders.
        if (!c.table(QStringLiteral("syspara"))) {
            schema::Catalog startup;
            schema::addStartupTables(startup);
            c.add(*startup.table(QStringLiteral("syspara")));
        }
    }
    void SetUp() override
    {
        CoombTest::SetUp();
        if (IsSkipped()) return;
        clock::setForTest([this] { return t; });
        setSetting(QStringLiteral("ASTM"), 3);
        patient(QStringLiteral("P1"), QStringLiteral("Muster"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"));
        const auto def = [&](const char* test, int pos, const char* detail) {
            row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail"}, {QString::fromLatin1(test), pos, QString::fromLatin1(detail)});
        };
        def("DCT", 1, "TERG1");
        def("DCT", 2, "terg2");
        def("DCT2", 1, "TERG2");
        def("MCT", 1, "TID4");
        def("MCT", 2, "TID1");
        def("ICT", 1, "ICTD2");
        def("ICT", 2, "ICTD3");
        def("BAD", 3, "TERG1");  // a position its results do not have
    }
    // A result as the instrument server stores it from an Ortho analyser, one second after the last.
    void result(const char* test, const char* value, const char* pnr = "P1", const char* kisnr = "K1")
    {
        sim::InstrumentSimulator server(QStringLiteral("S"));
        ASSERT_TRUE(server.storeOrthoResult(QString::fromLatin1(pnr), QString::fromLatin1(test), QString::fromLatin1(kisnr),
                                            QStringLiteral("R|1|^^^X|") + QString::fromLatin1(value), db()));
        t = t.addSecs(1);
    }
    // Opens the request of P1 in the screen's analyser view (the takeover runs on opening).
    frmCoomb* openInView(const char* item, const char* table)
    {
        request(table, QStringLiteral("P1"), QStringLiteral("0001"));
        frmCoomb* s = open(item);
        if (!s) return nullptr;
        s->pbCheckASTM_Click();
        s->Timer1_Timer();
        platform::script::clearShown();
        openRequests(s, {QStringLiteral("P1")});
        return s;
    }
    static QString fields(frmCoomb* s)
    {
        QStringList out;
        for (int i = 0; i < 2; ++i) out << s->T_Erg[i]->text();
        for (int i = 0; i < 6; ++i) out << s->T_ID[i]->text();
        for (int i = 0; i < 4; ++i) out << s->vlxICTSGP->cellValue(i);
        return out.join(QLatin1Char(','));
    }

    QDateTime t{QDate(2024, 3, 15), QTime(14, 22, 1)};
};

TEST_P(CoombAstm, TheDirectTestOffersBothCodesAndTakesTheChosenOne)
{
    result("DCT", "M3+^M-");
    result("DCT2", "M+");
    result("MCT", "M+");
    struct Case {
        int first, second;      // the answers to the two samples
        const char* hemoratest;  // remembered
        const char* wannein;
        const char* fields;
    } cases[] = {{platform::vbNo, platform::vbYes, "DCT2", "2024.03.1514:22:02", ",+,,,,,,,,,,"},
                 {platform::vbYes, platform::vbNo, "DCT", "2024.03.1514:22:01", "+++,-,,,,,,,,,,"},
                 {platform::vbYes, platform::vbYes, "DCT2", "2024.03.1514:22:02", ",+,,,,,,,,,,"}};  // the last Yes
    for (const Case& c : cases) {
        if (frmCoomb* old = screen()) closeScreen(old);
        db().executePassThrough(QStringLiteral("DELETE FROM dCoombs"));
        for (int a : {int(platform::vbOK), c.first, c.second}) platform::script::answer(a);
        frmCoomb* s = openInView("dcoombs", "dCoombs");
        ASSERT_TRUE(s);
        EXPECT_EQ(platform::script::shownPrompts(),
                  (QStringList{"Es gibt mehr als 1 Ergebnis, entscheiden Sie welches verwendet wird",
                               "Ergebnis von: 2024.03.1514:22:01\r\nDieses Ergebnis verwenden ?",
                               "Ergebnis von: 2024.03.1514:22:02\r\nDieses Ergebnis verwenden ?"}));
        EXPECT_EQ(fields(s), c.fields) << c.hemoratest;
        const CoombsScreen::AstmSample a = s->astmSample();
        EXPECT_EQ(QStringList({a.pnr, a.aufnahme, a.kisnr, a.wannein, a.hemoratest}),
                  QStringList({"P1", "", "K1", c.wannein, c.hemoratest}));
        EXPECT_EQ(s->SSIndexTab1->currentIndex(), 0);
    }
}

TEST_P(CoombAstm, GradesGoToTheirFieldsAndUnknownGradesLeaveThem)
{
    result("MCT", "M+^1+");
    result("ICT", "4+^??");
    frmCoomb* s = openInView("mcoombs", "MCoombs");
    ASSERT_TRUE(s);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{});
    EXPECT_EQ(fields(s), ",,+,,,+,,,,,,");  // TID4 "M+" into C3c, TID1 "1+" into IgG
    EXPECT_EQ(s->astmSample().hemoratest, "MCT");

    // Directly, on the open screen: the ICT cells; an unlisted grade keeps what the cell held.
    s->vlxICTSGP->setCellValue(2, QStringLiteral("x"));
    s->T_ID[3]->setText(QStringLiteral("kept"));
    bool okay = false;
    mod_astm::LoadResult4Coombs(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("ICT"), okay, db());
    EXPECT_TRUE(okay);
    EXPECT_EQ(s->vlxICTSGP->cellValue(1), "++++");
    EXPECT_EQ(s->vlxICTSGP->cellValue(2), "x");
    EXPECT_EQ(s->T_ID[3]->text(), "kept");
    EXPECT_EQ(s->astmSample().hemoratest, "ICT");

    // A definition beyond the result's components: the mapping's message, nothing changes.
    result("BAD", "M-");
    platform::script::clearShown();
    okay = true;
    mod_astm::LoadResult4Coombs(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BAD"), okay, db());
    EXPECT_FALSE(okay);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Position von Result lt. Definition ist NICHT vorhanden"});
    EXPECT_EQ(s->astmSample().hemoratest, "ICT");
    EXPECT_EQ(s->T_Erg[0]->text(), "");
}

TEST_P(CoombAstm, EachEndingHasItsMessageAndChangesNothing)
{
    result("DCT", "M-");
    result("MCT", "M+");
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    const CoombsScreen::AstmSample before{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"),
                                          QStringLiteral("X")};
    struct Case {
        const char* test;
        const char* aufnahme;
        std::function<void()> arrange;
        const char* text;
        int buttons;
        const char* caption;  // nullptr: the program's own
    };
    const QList<Case> cases = {
        {"MCT", "0009", [] {}, "Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !", platform::vbOKOnly, nullptr},
        {"", "0001", [] {}, "Kein Eintrag in ASTMSamples vorhanden", platform::vbCritical, "Load ASTM-Result"},
        {"dct", "0001", [] {}, "Kein Eintrag in ASTMSamples vorhanden", platform::vbCritical, "Load ASTM-Result"},
        {"ICT", "0001", [] {}, "Kein Eintrag in ASTMSamples vorhanden", platform::vbCritical, "Load ASTM-Result"},
        {"DCT", "0001", [&] { db().executePassThrough(QStringLiteral("UPDATE ASTMSampleDetail SET ASTMR = '' WHERE HEMORATEST = 'DCT'")); },
         "Kein Result vorhanden", platform::vbCritical, "Load ASTM-Result"},
        {"MCT", "0001", [&] { hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSampleDetail")); },
         "Kann nicht aus Tabelle ASTMSampleDetail lesen", platform::vbCritical, "Load ASTM-Result"},
        {"MCT", "0001", [&] { hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSamples")); },
         "Kann aus Tabelle ASTMSamples nicht lesen !", platform::vbCritical, "Load ASTM-Result"},
    };
    for (const Case& c : cases) {
        c.arrange();
        s->setAstmSample(before);
        platform::script::clearShown();
        bool okay = false;
        mod_astm::LoadResult4Coombs(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme), QString::fromLatin1(c.test), okay, db());
        ASSERT_EQ(platform::script::shown().size(), 1) << c.test;
        EXPECT_EQ(platform::script::shown().at(0).prompt, c.text) << c.test;
        EXPECT_EQ(platform::script::shown().at(0).buttons, c.buttons) << c.test;
        EXPECT_EQ(platform::script::shown().at(0).title, c.caption ? QString::fromLatin1(c.caption) : QCoreApplication::applicationName());
        EXPECT_EQ(s->astmSample().pnr, "X") << c.test;
        EXPECT_FALSE(okay) << c.test;
        EXPECT_EQ(fields(s), ",,,,,,,,,,,") << c.test;
    }
}

// The lookup reads the day number, the samples with the newer order waiting for each and whether the
// analyser corrected it, the offered run's line and its definitions; a newer order or a correction still
// keeps the run from being offered (a correction's rows are read only then, for its message). It runs on
// the screen's own session, whose statements stay prepared while the screen is open: what another
// workstation filed since the last lookup decides the next.
TEST_P(CoombAstm, TheTakeoverReadsFourStatementsAndStillSeesANewerOrderOrACorrection)
{
    result("DCT", "M3+^M-");
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    static QStringList seen;
    db::setStatementWatcher([](const db::Database&, const QString& sql) { seen << sql.simplified(); });
    const auto unwatch = qScopeGuard([] { db::setStatementWatcher(nullptr); });
    struct Case {
        const char* name;
        const char* arrange;  // nullptr: the run as filed
        const char* shown;    // nullptr: taken over
    } cases[] = {
        {"filed", nullptr, nullptr},
        {"corrected",
         "INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, KISNR, WANNEIN, DETAILSTATUS, ASTMR, AKTIV) SELECT PNR, AUFNAHME, "
         "HEMORATEST, KNR, KISNR, WANNEIN, 'KORR', 'R|1|^^^X|M-^M-|||||C', -1 FROM ASTMSamples WHERE HEMORATEST = 'DCT'",
         "hat der Analysator korrigiert"},
        {"correction gone", "DELETE FROM ASTMSampleDetail WHERE DETAILSTATUS = 'KORR'", nullptr},
        {"ordered again",
         "INSERT INTO ASTMSamples (PNR, HEMORATEST, ASTMSTATUS, WANNEIN, KISNR, AKTIV) VALUES ('P1', 'DCT', 'WAITR', "
         "'2024.03.1514:30:00', 'K2', -1)",
         "gehört zu einem älteren Auftrag und wird nicht angeboten: der Auftrag vom 2024.03.1514:30:00 wartet"},
    };
    for (const Case& c : cases) {
        if (c.arrange) db().executePassThrough(QString::fromUtf8(c.arrange));
        s->ClearASTMVAR();
        platform::script::clearShown();
        seen.clear();
        bool okay = false;
        mod_astm::LoadResult4Coombs(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("DCT"), okay, s->dbCoomb);
        EXPECT_GT(db::KeepStatements::kept(s->dbCoomb), 0) << c.name;
        const QString prompts = platform::script::shownPrompts().join(QLatin1Char('|'));
        if (!c.shown) {
            EXPECT_TRUE(okay) << c.name << prompts.toStdString();
            EXPECT_EQ(s->astmSample().hemoratest, "DCT") << c.name;
            EXPECT_EQ(seen.size(), 4) << c.name << seen.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_FALSE(okay) << c.name;
            EXPECT_TRUE(prompts.contains(QString::fromUtf8(c.shown))) << c.name << prompts.toStdString();
            EXPECT_EQ(s->astmSample().hemoratest, "") << c.name;
        }
    }
}

// The road on the site: the admission's order, the server's work file, the analyser's answer with
// its M records, the server's Ortho intake, the takeover and the store marking it "RESOK".
TEST_P(CoombAstm, AnOrthoRunEndsTakenOverAfterTheStore)
{
    QTemporaryDir exchange;
    setSetting(QStringLiteral("ASTM_COMM_DIR"), exchange.path() + QLatin1Char('/'));
    setSetting(QStringLiteral("ASTMORTHOLOGDIR"), exchange.path() + QLatin1Char('/'));
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV"}, {QStringLiteral("ASTM_SENDERID1"), QStringLiteral("S"), -1});
    db().executePassThrough(QStringLiteral("DELETE FROM ASTMResultDef WHERE HEMORATEST = 'DCT'"));
    row("ASTMResultDef", {"HEMORATEST", "TestPos", "HemoraDetail", "OTestGr", "OTest", "OPos"},
        {QStringLiteral("DCT"), 1, QStringLiteral("TERG1"), QStringLiteral("DAT"), QStringLiteral("IgG"), 1});
    astm::AnalyserOrder o;
    o.pnr = QStringLiteral("P1");
    o.aufnahme = QStringLiteral("0001");
    o.hemoraTest = QStringLiteral("DCT");
    o.astmTest1 = QStringLiteral("DAT");
    o.dayNumber = QStringLiteral("K1");
    o.patientId = QStringLiteral("Muster Eva");
    o.userCode = QStringLiteral("12");
    ASSERT_EQ(astm::writeAnalyserOrder(o, db()), astm::OrderResult::Written);
    t = t.addSecs(1);
    sim::InstrumentSimulator server(QStringLiteral("S"));
    ASSERT_TRUE(server.sendOpenOrders(db()));
    sim::AnalyserSimulator analyser(QStringLiteral("AN1"), exchange.path(), QStringLiteral("*.UPL"));
    analyser.answer(QStringLiteral("DAT"), {{QStringLiteral("POS")}, QStringLiteral("^^^DAT^IgG"), {{QStringLiteral("1"), QStringLiteral("40")}}});
    ASSERT_EQ(analyser.work(server.workFile()).size(), 1);
    t = t.addSecs(1);
    ASSERT_EQ(server.collectResults(db()), 1) << server.errors().join(QLatin1Char(' ')).toStdString();

    frmCoomb* s = openInView("dcoombs", "dCoombs");
    ASSERT_TRUE(s);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{});
    EXPECT_EQ(s->T_Erg[0]->text(), "++++");
    s->Text_AK_Screening->setText(QStringLiteral("positiv"));
    s->CWeiter_Click();
    EXPECT_EQ(count(QStringLiteral("ASTMSamples"), QStringLiteral("ASTMSTATUS = 'RESOK' AND AUFNAHME = '0001' AND WerEinErg = 12")), 1);
    EXPECT_EQ(count(QStringLiteral("ASTMSampleDetail"), QStringLiteral("DETAILSTATUS = 'RESOK' AND AUFNAHME = '0001'")), 1);
}

HEMORA_DB_TEST_SUITE(CoombAstm);

}  // namespace
}  // namespace hemora::test
