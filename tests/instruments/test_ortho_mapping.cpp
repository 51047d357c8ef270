// The Ortho mapping: scores as strengths, test groups as program test codes, tests and positions
// as result positions, with the order the rows are taken in and the general log line.
#include "AstmFilesFixture.h"
#include "instruments/astm/COrtho.h"

namespace hemora::test {
namespace {

// The scores are compared as text, not as numbers: "5", "05" and "50" are three different results.
// "5" fills only the R side with "+", "05" only the other side with "-", and "100" fills both.
// Trailing blanks are dropped, and a text that is not in the table, such as "15" or "x0", leaves
// both sides empty.
TEST(OrthoMapping, ScoresBecomeStrengths)
{
    const COrtho o;
    struct Case {
        const char* score;
        const char* staerke;
        const char* staerkeR;
    } cases[] = {{"0", "", "-"},   {"0 ", "", "-"},   {"5", "", "+"},     {"05", "-", ""}, {"50", "+", ""},
                 {"100", "+", "+"}, {"40", "++++", "++++"}, {"30", "+++", "+++"}, {"20 ", "++", "++"}, {"", "", ""},
                 {"15", "", ""},   {"x0", "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(o.OrthoDetailStaerke(QString::fromLatin1(c.score)), c.staerke) << '"' << c.score << '"';
        EXPECT_EQ(o.OrthoDetailStaerkeR(QString::fromLatin1(c.score)), c.staerkeR) << '"' << c.score << '"';
    }
}

// The number is read from the start of the text, so "3a" gives 3 and "a3" gives 0. A half goes to
// the even neighbour: 2.5 becomes 2, but 3.5 becomes 4.
TEST(OrthoMapping, ATestPositionIsItsLeadingNumberRoundedToEven)
{
    struct Case {
        const char* text;
        short pos;
    } cases[] = {{"3", 3}, {"3a", 3}, {"", 0}, {"a3", 0}, {"2.5", 2}, {"3.5", 4}, {"-1", -1}, {" 7", 7}, {"32767", 32767}};
    for (const Case& c : cases) EXPECT_EQ(COrtho::TestPosNumber(QString::fromLatin1(c.text)), c.pos) << c.text;
    // 32768 and -32769 are the first values outside a short on either side.
    for (const char* t : {"99999", "32768", "-32769"}) {
        // Caught by hand because the error number is checked too, which EXPECT_THROW alone would
        // not do.
        try {
            COrtho::TestPosNumber(QString::fromLatin1(t));
            ADD_FAILURE() << t;
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::Overflow) << t;
        }
    }
}

// Adds four definition rows to the fixture. Group DAT has three of them, two for the same test and
// position, so that a lookup must choose by the detail name.
struct OrthoLookups : AstmFilesTest {
    void SetUp() override
    {
        AstmFilesTest::SetUp();
        if (IsSkipped()) return;
        // The arguments follow the column order of the insert. The positions are variants so that
        // a fraction like 2.5 can be stored.
        const auto def = [&](const char* test, const char* detail, const QVariant& pos, const char* gr, const char* otest,
                             const QVariant& opos, const char* test2) {
            db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, HemoraDetail, TestPos, OTestGr, OTest, OPos, "
                                        "OHemoraTest2) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {QString::fromLatin1(test), QString::fromLatin1(detail), pos, QString::fromLatin1(gr),
                          QString::fromLatin1(otest), opos, QString::fromLatin1(test2)});
        };
        // Stored in this order: the later detail name first, so sorting is seen.
        def("DCT", "TERG2", 5, "DAT", "IgG", 1, "");
        def("DCT", "TERG1", 2, "DAT", "IgG", 1, "DCT2");
        def("DCT", "TID1", 2.5, "DAT", "C3d", 2, "DCTX");
        def("MCT", "TID4", 4, "MONO", "C3c", 1, "");
    }
};

TEST_P(OrthoLookups, FindTheirRowsInTheTableOrder)
{
    const COrtho o;
    // The group upper-cased; the test as it stands but for trailing blanks.
    EXPECT_EQ(o.GetHemoraTestID4Ortho(QStringLiteral("dat "), db()), "DCT");
    // Each lookup has its own answer for no row: "NOFOUND" here, an empty text for the second
    // test, 0 for the count and -1 for a position.
    EXPECT_EQ(o.GetHemoraTestID4Ortho(QStringLiteral("NONE"), db()), "NOFOUND");
    // By detail name TERG1 comes first of the DAT rows and carries DCT2. Storage order would give
    // the empty text of TERG2.
    EXPECT_EQ(o.GetOrthoHemoraTest2(QStringLiteral("DAT"), db()), "DCT2");
    EXPECT_EQ(o.GetOrthoHemoraTest2(QStringLiteral("MONO"), db()), "");
    EXPECT_EQ(o.GetOrthoHemoraTest2(QStringLiteral("NONE"), db()), "");
    EXPECT_EQ(o.GetOrthoDefs4OAnz(QStringLiteral("Dat"), db()), 3);
    EXPECT_EQ(o.GetOrthoDefs4OAnz(QStringLiteral("NONE"), db()), 0);

    // Two rows for one test and position: the greatest detail name, or the smallest.
    EXPECT_EQ(o.GetOrthoHemoraPos(QStringLiteral("dat"), QStringLiteral("IgG   "), QStringLiteral("1 "), db()), 5);
    // The same two rows as in the call before: TERG2 holds 5 and TERG1 holds 2, so the two methods
    // differ only in which end of the sort they take.
    EXPECT_EQ(o.GetOrthoHemoraPos99(QStringLiteral("dat"), QStringLiteral("IgG"), QStringLiteral("1"), db()), 2);
    // The test name keeps its case, unlike the group, so "igg" does not find "IgG".
    EXPECT_EQ(o.GetOrthoHemoraPos(QStringLiteral("DAT"), QStringLiteral("igg"), QStringLiteral("1"), db()), -1);
    EXPECT_EQ(o.GetOrthoHemoraPos99(QStringLiteral("DAT"), QStringLiteral("IgG"), QStringLiteral("9"), db()), -1);
    EXPECT_EQ(o.GetOrthoHemoraPos(QStringLiteral("DAT"), QStringLiteral("C3d"), QStringLiteral("2"), db()), 2);  // 2.5 to even
    EXPECT_EQ(o.GetOrthoHemoraPosResult(QStringLiteral("mono"), QStringLiteral("C3c"), QStringLiteral("MCT "), db()), 4);
    // Only the position lookup with the test code upper-cases it.
    EXPECT_EQ(o.GetOrthoHemoraPosResult(QStringLiteral("MONO"), QStringLiteral("C3c"), QStringLiteral("mct"), db()), -1);
    EXPECT_EQ(o.GetOrthoHemoraPosWithHemoraTest(QStringLiteral("mct"), QStringLiteral("mono"), QStringLiteral("C3c"),
                                                QStringLiteral("1"), db()),
              4);
    EXPECT_EQ(o.GetOrthoHemoraPosWithHemoraTest(QStringLiteral("DCT"), QStringLiteral("DAT"), QStringLiteral("IgG"),
                                                QStringLiteral("7"), db()),
              -1);
    // The log holds exactly two lines, one for each call of the lookup with the test code, found
    // or not; the other lookups above wrote none. The texts show the upper-cased "mct" and "mono".
    EXPECT_EQ(genLog(), "\"HemoraPos bestimmen -  WHERE HEMORATEST = 'MCT' AND OTESTGR = 'MONO' AND OTEST = 'C3c' AND OPOS = 1 "
                        "order by hemoradetail Pos = 4 -- 20200930140509\"\r\n"
                        "\"HemoraPos bestimmen -  WHERE HEMORATEST = 'DCT' AND OTESTGR = 'DAT' AND OTEST = 'IgG' AND OPOS = 7 "
                        "order by hemoradetail Pos = -1 -- 20200930140509\"\r\n");

    // A position beyond 16 bits raises to the caller.
    db().executePassThrough(QStringLiteral("UPDATE ASTMResultDef SET TestPos = 99999 WHERE HemoraDetail = 'TID4'"));
    // 99999 does not fit a short. The lookup passes the error on and does not turn it into the -1
    // that stands for no row.
    EXPECT_THROW(o.GetOrthoHemoraPos(QStringLiteral("MONO"), QStringLiteral("C3c"), QStringLiteral("1"), db()), HemoraError);
}

HEMORA_DB_TEST_SUITE(OrthoLookups);

}  // namespace
}  // namespace hemora::test
