#include <QCryptographicHash>
#include <map>
#include "app/SiteSchema.h"
#include "core/Schema.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace hemora;

// A blood-group text in its merged form ("A pos" + blanks + Kell sign) is 11 characters; the table
// writers refuse a text longer than its column, so a narrower column would refuse every such group.
TEST(SiteCatalogue, BloodGroupColumnsHoldTheKellSign)
{
    fillSiteSchema();
    static const QRegularExpression bgr(QStringLiteral("^(pat|kons)?bgr$"), QRegularExpression::CaseInsensitiveOption);
    int seen = 0;
    for (const auto& t : schema::site().tables()) {
        for (const auto& c : t.columns) {
            if (c.type != schema::Type::Text || !bgr.match(c.name).hasMatch() || c.width == 3) continue;
            ++seen;
            EXPECT_GE(c.width, 11) << t.name.toStdString() << "." << c.name.toStdString();
        }
    }
    EXPECT_GT(seen, 0);
}

// The history receives whole stock rows: the same columns in the same order, types and widths.
TEST(SiteCatalogue, UnitHistoryMirrorsTheStock)
{
    fillSiteSchema();
    const auto* stock = schema::site().table(QStringLiteral("blutban1"));
    const auto* history = schema::site().table(QStringLiteral("ban1old"));
    ASSERT_TRUE(stock && history);
    ASSERT_EQ(history->columns.size(), stock->columns.size());
    for (size_t i = 0; i < stock->columns.size(); ++i) {
        const auto& s = stock->columns[i];
        const auto& h = history->columns[i];
        EXPECT_EQ(h.name.toLower(), s.name.toLower()) << i;
        EXPECT_EQ(h.type, s.type) << s.name.toStdString();
        EXPECT_EQ(h.width, s.width) << s.name.toStdString();
    }
}

// Each step brings the version one further, and the catalogue's version is the last step's.
TEST(SiteCatalogue, UpgradeStepsFollowEachOther)
{
    fillSiteSchema();
    std::vector<int> versions;
    for (const auto& u : schema::site().upgrades()) versions.push_back(u.version);
    std::sort(versions.begin(), versions.end());
    for (size_t i = 0; i < versions.size(); ++i) EXPECT_EQ(versions[i], static_cast<int>(i) + 2);
    EXPECT_EQ(schema::site().version(), static_cast<int>(versions.size()) + 1);
}

// The guard set belongs to its schema version: a site keeps the newest set it was given, and an
// older program is refused by the version, so a set changed without a step of its own would be
// replaced by every program of the same version in turn. A changed set takes a new step, and its
// hash a new line here.
TEST(SiteCatalogue, EachGuardSetHasItsOwnVersion)
{
    fillSiteSchema();
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const schema::Engine e : {schema::Engine::SQLite, schema::Engine::PostgreSQL})
        for (const auto& g : schema::site().guardTriggers(e)) h.addData(g.name.toUtf8() + '\n');
    const std::map<int, QByteArray> pinned = {
        {68, QByteArrayLiteral("2c85efca11cf")},
        {69, QByteArrayLiteral("d00c2f62fb8e")},
        {70, QByteArrayLiteral("55900ab1acd7")},
        {71, QByteArrayLiteral("b042d29883b2")},
        {72, QByteArrayLiteral("f764d16ff44c")},
        {73, QByteArrayLiteral("f764d16ff44c")},
        {74, QByteArrayLiteral("ecb6fe6d9899")},
        {75, QByteArrayLiteral("8b596d3c0a19")},
        {76, QByteArrayLiteral("c8551e772fc8")},
        {77, QByteArrayLiteral("adc985342570")},
        {78, QByteArrayLiteral("54818b85808c")},
        {79, QByteArrayLiteral("b50754f9720d")},
        {80, QByteArrayLiteral("b50754f9720d")},
        {81, QByteArrayLiteral("6d3574afc64a")},
        {82, QByteArrayLiteral("6d3574afc64a")},
        {83, QByteArrayLiteral("815f72409a0d")},
        {84, QByteArrayLiteral("dbf03a70acb7")},
        {85, QByteArrayLiteral("1dc39db3fb2b")},
        {86, QByteArrayLiteral("3b2c744a0c98")},
        {87, QByteArrayLiteral("2fa83b2c34f5")},
        {88, QByteArrayLiteral("b35478b62761")},
        {89, QByteArrayLiteral("879d9da62f96")},
        {90, QByteArrayLiteral("43a82ae1656c")},
        {91, QByteArrayLiteral("cdbcb44bfd34")},
        {92, QByteArrayLiteral("e81b4e9b2e0d")},
        {93, QByteArrayLiteral("15191af8b0fd")},
        {94, QByteArrayLiteral("cdaa7fa7ab20")},
        {95, QByteArrayLiteral("fe1119703ee0")},
        {96, QByteArrayLiteral("fe1119703ee0")},
        {97, QByteArrayLiteral("fe1119703ee0")},
        {98, QByteArrayLiteral("fe1119703ee0")},
        {99, QByteArrayLiteral("fe1119703ee0")},
        {100, QByteArrayLiteral("1deea40467fc")},
        {101, QByteArrayLiteral("1b21090e6f7f")},
        {102, QByteArrayLiteral("1b21090e6f7f")},
    };
    const auto it = pinned.find(schema::site().version());
    ASSERT_NE(it, pinned.end()) << "guard set of version " << schema::site().version() << ": " << h.result().toHex().left(12).constData();
    EXPECT_EQ(h.result().toHex().left(12), it->second) << "the guard set changed without a schema step of its own";
}

// The analyser exchange tables with the columns the settings editor and the analyser link use.
TEST(SiteCatalogue, AnalyserExchangeTables)
{
    fillSiteSchema();
    const QStringList common = {"PNR", "AUFNAHME", "HEMORATEST", "KNR", "BART", "WEREIN", "WANNEIN", "KISNR", "AKTIV",
                                "WannEinErg", "WerEinErg"};
    const struct {
        const char* table;
        QStringList own;
    } tables[] = {{"ASTMSamples", {"ASTMSTATUS", "SENDERID"}},
                  {"ASTMSampleDetail", {"DETAILSTATUS", "SENDETYP", "ASTMP", "ASTMO", "ASTMR", "ASTMT"}}};
    for (const auto& t : tables) {
        const auto* def = schema::site().table(QString::fromLatin1(t.table));
        ASSERT_TRUE(def) << t.table;
        EXPECT_EQ(def->columns.size(), static_cast<size_t>(common.size() + t.own.size())) << t.table;
        for (const QString& c : common + t.own) {
            const auto* col = def->column(c);
            ASSERT_TRUE(col) << t.table << "." << c.toStdString();
            const bool number = c == "WEREIN" || c == "WerEinErg" || c == "AKTIV";
            EXPECT_EQ(col->type != schema::Type::Text && col->type != schema::Type::Memo, number) << c.toStdString();
        }
    }
}
