// The further takeovers of a blood-group work where they end early: their messages and what the
// okay flag holds afterwards. No screen is open, so nothing is written anywhere.
#include "AstmDbFixture.h"
#include "InstrumentSimulator.h"
#include "instruments/takeover/KellText.h"
#include "instruments/takeover/mod_astm_bgr.h"

#include <QCoreApplication>

namespace hemora::test {
namespace {

struct AstmTakeover : AstmDbTest {
    void SetUp() override
    {
        AstmDbTest::SetUp();
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("ASTM"), 3);
        db().execute(QStringLiteral("INSERT INTO Patdat (intpd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, ?, ?, ?)"),
                     {QStringLiteral("P10001"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), -1});
        // ABD2 names a fourth component its results do not have.
        db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES (?, ?, ?), (?, ?, ?)"),
                     {QStringLiteral("ABD1"), 1, QStringLiteral("BGRERGD1_RO"), QStringLiteral("ABD2"), 4, QStringLiteral("BGRERGD2_RO")});
    }
    void store(const char* test)
    {
        sim::InstrumentSimulator sim(QStringLiteral("S1"));
        ASSERT_TRUE(sim.storeOrthoResult(QStringLiteral("P1"), QString::fromLatin1(test), QStringLiteral("K1"),
                                         QStringLiteral("R|1|^^^ABD|M2+|||N||F"), db()))
            << sim.lastError().toStdString();
    }
    // Runs the ABD takeover with okay true; returns okay afterwards.
    bool abd(const QString& aufnahme = QStringLiteral("0001"))
    {
        platform::script::clearShown();
        bool okay = true;
        mod_astm::LoadResult4ABD(QStringLiteral("P1"), aufnahme, okay, db());
        return okay;
    }
};

TEST_P(AstmTakeover, ThePartialTakeoverEndsWithItsMessages)
{
    // No sample number for the admission: the plain message, nothing read.
    EXPECT_TRUE(abd(QStringLiteral("0009")));
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, "Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !");
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    EXPECT_EQ(platform::script::shown().at(0).title, QCoreApplication::applicationName());  // the program's own

    // Two results of one stamp: the chosen sample has two result lines.
    store("ABD1");
    store("ABD1");
    for (int a : {platform::vbYes, platform::vbOK, platform::vbYes, platform::vbNo}) platform::script::answer(a);
    EXPECT_TRUE(abd());
    EXPECT_EQ(platform::script::shownPrompts().last(), "Kein Result vorhanden");
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbCritical);
    EXPECT_EQ(platform::script::shown().last().title, "Load ASTM-Result");

    // A definition beyond the result's components: the mapping refuses and okay is false.
    db().executePassThrough(QStringLiteral("UPDATE ASTMSamples SET aktiv = 0"));
    store("ABD2");
    platform::script::answer(platform::vbYes);
    EXPECT_FALSE(abd());
    EXPECT_EQ(platform::script::shownPrompts(), (QStringList{"Es gibt zusätzliche ABD Daten wollen sie diese verwenden ?",
                                                             "Position von Result lt. Definition ist NICHT vorhanden"}));

    // The sample table cannot be read.
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMSamples"));
    EXPECT_TRUE(abd());
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Kann aus Tabelle ASTMSamples nicht lesen !"});
    EXPECT_EQ(platform::script::shown().last().title, "Load ASTM-Result");
}

HEMORA_DB_TEST_SUITE(AstmTakeover);

// A Kell text is read as sent: K (Kell, K1) and k (Cellano, K2) are two antigens, so only a sign of
// K decides, and a text that names both signs of K decides nothing.
TEST(KellText, OnlyTheSignOfTheAntigenKDecides)
{
    const struct {
        const char* text;
        const char* kell;
    } cases[] = {{"K+k-", "positiv"}, {"K-k+", "negativ"}, {"K+", "positiv"}, {"K-", "negativ"}, {"k+", ""},
                 {"k-", ""}, {"kell pos", "positiv"}, {"NEG", "negativ"}, {"Kell: negativ", "negativ"}, {"K+K-", ""},
                 {"", ""},
                 // The Cellano sign never decides, wherever its word stands.
                 {"Kell negativ, Cellano positiv", "negativ"}, {"K-, k pos", "negativ"}, {"K neg / k pos", "negativ"},
                 {"K+, k neg", "positiv"}, {"Kell positiv, Cellano negativ", "positiv"}, {"Cellano negativ", ""},
                 {"k pos", ""}, {"KELL : POS", "positiv"}, {"Kell positiv, K-", ""}, {"POS", "positiv"},
                 // Numbered names: K1/KEL1 are K, K2/KEL2 are k, the others neither.
                 {"K1 neg, K2 pos", "negativ"}, {"KEL1 negativ, KEL2 positiv", "negativ"}, {"kel1 pos, kel2 neg", "positiv"},
                 {"K1+ K2-", "positiv"}, {"Kell 1: neg", "negativ"}, {"K2 pos", ""}, {"KEL2 negativ", ""},
                 {"K3 pos", ""}, {"KEL4 positiv", ""}, {"K10 neg", ""}, {"K1 positiv, K-", ""}, {"KEL1", ""},
                 // A hyphen joining a word or a number is no sign.
                 {"Kell-Antigen positiv", "positiv"}, {"K-Antigen negativ", "negativ"}, {"K-2 positiv", ""},
                 {"Kell-", "negativ"}, {"K-k-", "negativ"},
                 // Another Kell-system antigen's reading says nothing of K; a bare sign alone still reads.
                 {"Kp(a) pos", ""}, {"Kpa positiv", ""}, {"Js(b) neg", ""}, {"Kp(b) negativ", ""},
                 {"Kell pos", "positiv"}, {"K neg", "negativ"}, {"pos", "positiv"}, {"Negativ", "negativ"},
                 {"pos / neg", ""}};
    for (const auto& c : cases) EXPECT_EQ(mod_astm::ReadKell(QString::fromLatin1(c.text)), c.kell) << c.text;
}

}  // namespace
}  // namespace hemora::test
