/*
 * Checks the crossmatch lookups against real tables: product flags, remark lines of a day, and
 * service keys. Rows are inserted first and then read back through Module7, with inactive, NULL
 * and blank-padded data mixed in. The remark tests also cover the limits on line count and text
 * length, and the date argument that the functions rewrite for the caller.
 */
#include "LookupFixture.h"

#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

struct CrossmatchLookups : test::LookupTest {
    // The default key joins product EK, number 1234, the date 2026.03.31 and a time, so changing
    // the date part moves a remark to another day.
    void line(const char* anm, const char* key = "EK12342026.03.3110:00:00", int aktiv = -1)
    {
        row("kt_bef_a", {"pnr", "aufnahme", "knr", "bart", "intktbefa", "Anm", "aktiv"},
            {"P1", "0001", "1234", "EK", key, anm, aktiv});
    }
};

TEST_P(CrossmatchLookups, ProductFlags)
{
    row("blutart", {"blutart", "kr_test", "Eigenblut", "aktiv"}, {"EK", -1, 0, -1});
    row("blutart", {"blutart", "kr_test", "Eigenblut", "aktiv"}, {"EB", 0, -1, -1});
    row("blutart", {"blutart", "kr_test", "aktiv"}, {"NU", -1, -1});
    short kr = 5, eb = 5;
    // A blank product leaves both flags at their starting value of 5 and adds nothing to the error
    // count checked at the end.
    Module7::get_krtest_eblut("  ", kr, eb, db());
    EXPECT_EQ(kr, 5);
    EXPECT_EQ(eb, 5);
    Module7::get_krtest_eblut("EB", kr, eb, db());
    EXPECT_EQ(kr, 0);
    EXPECT_EQ(eb, -1);
    ErrDesk::instance().scriptChoices({1});
    kr = eb = 5;
    Module7::get_krtest_eblut("NU", kr, eb, db());  // NULL flag: the error, and the flag keeps its value
    EXPECT_EQ(kr, -1);
    EXPECT_EQ(eb, 5);
    ErrDesk::instance().scriptChoices({2});
    Module7::get_krtest_eblut("XX", kr, eb, db());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
}

TEST_P(CrossmatchLookups, RemarkLines)
{
    // Twelve remarks exceed both limits tested below. The blank one, the one from another day and
    // the inactive one must not take a place in the list.
    for (int i = 1; i <= 12; ++i) line(QStringLiteral("Zeile %1  ").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData());
    line("   ");
    line("anderer Tag", "EK12342026.03.3010:00:00");
    line("alt", "EK12342026.03.3110:00:00", 0);

    QString date = QStringLiteral("31.03.2026");
    QStringList lines;
    short iz = 0;
    Module7::GetKTBefAnmBTest("P1", "0001", "1234", "EK", date, lines, iz, db());
    EXPECT_EQ(date, QStringLiteral("2026.03.31"));
    // The list stops at ten remarks, and index 0 is an empty entry, which makes eleven elements.
    // The remarks are sorted before comparing because their order is not assumed.
    EXPECT_EQ(iz, 10);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QString());
    QStringList got = lines.mid(1);
    got.sort();
    EXPECT_EQ(got.first(), QStringLiteral("Zeile 01"));

    // The previous call turned the date into year-first form, so it is reset to test the
    // conversion again.
    date = QStringLiteral("31.03.2026");
    const QString text = Module7::GetKTBefAnm("P1", "0001", "1234", "EK", date, db());
    EXPECT_EQ(date, QStringLiteral("2026.03.31"));
    // A line break precedes each remark, so eleven breaks mean eleven remarks, one more than the
    // list version returns.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 11);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\nZeile")));
    EXPECT_FALSE(text.endsWith(QLatin1Char(' ')));

    db().execute(QStringLiteral("DELETE FROM kt_bef_a"));
    line("erste");
    line("zweite");
    date = QStringLiteral("2026.03.31");
    const QString two = Module7::GetKTBefAnm("P1", "0001", "1234", "EK", date, db());
    EXPECT_TRUE(two == QStringLiteral("\r\nerste\r\nzweite") || two == QStringLiteral("\r\nzweite\r\nerste"));
    EXPECT_EQ(date, QStringLiteral("2026.03.31"));

    db().execute(QStringLiteral("DELETE FROM kt_bef_a"));
    // Nine remarks of 240 characters make 2160 even without line breaks, so the text is cut at
    // 2000.
    for (int i = 0; i < 9; ++i) line(QString(240, QLatin1Char('a' + i)).toUtf8().constData());
    EXPECT_EQ(Module7::GetKTBefAnm("P1", "0001", "1234", "EK", date, db()).size(), 2000);

    date = QStringLiteral("%");  // a wildcard in the date is taken literally
    EXPECT_EQ(Module7::GetKTBefAnm("P1", "0001", "1234", "EK", date, db()), QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(CrossmatchLookups, ServiceKeys)
{
    // Two active rows share the name, one with a NULL number; the filled one must be returned. An
    // inactive row gives an empty string.
    row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {"NOTTRANS", "R-100", -1});
    row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {"NOTTRANS", QVariant(), -1});
    row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {"ALT", "R-1", 0});
    EXPECT_EQ(Module7::GetRefNr4Leistung("NOTTRANS  ", db()), QStringLiteral("R-100"));
    EXPECT_EQ(Module7::GetRefNr4Leistung("ALT", db()), QString());

    row("patend", {"pnr", "aufnahme", "knr", "indikation", "INTPAEND", "aktiv"}, {"P1", "0001", "1234", "R-100", "K1", -1});
    EXPECT_EQ(Module7::GetIntPaEnd4Patend("P1 ", "0001 ", "1234 ", "R-100 ", db()), QStringLiteral("K1"));
    EXPECT_EQ(Module7::GetIntPaEnd4Patend("P1", "0001", "1234", "R-200", db()), QString());
}

HEMORA_DB_TEST_SUITE(CrossmatchLookups);

}  // namespace
