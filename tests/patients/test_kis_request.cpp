// The hospital-system case search as plain functions: the request program's reply file, the case
// number preparation, the choice of lookup and the newest-value rule of the red blood count.
#include "core/AnsiFile.h"
#include "patients/KisLabValues.h"
#include "patients/KisRequest.h"

#include <gtest/gtest.h>

namespace hemora::test {
namespace {

using kis::Reply;

TEST(KisReplyFile, ValuesOfRealReplies)
{
    struct Case {
        QByteArray bytes;
        QStringList values;
        Reply kind;
    };
    const Case cases[] = {
        {"0,\"muster\",Anna,01.02.1960,w,AZ123,L77,ST9,1234567890,Dr,Bauer\r\n",
         {"0", "muster", "Anna", "01.02.1960", "w", "AZ123", "L77", "ST9", "1234567890", "Dr", "Bauer"}, Reply::Data},
        // A quoted value holds commas; blanks before a value are skipped, values may end at a line end.
        {"0,  \"Muster, Dr.\",  Anna\r\n01.02.1960\r\nw,AZ1,L1,ST,12,,\"Huber\"\r\n",
         {"0", "Muster, Dr.", "Anna", "01.02.1960", "w", "AZ1", "L1", "ST", "12", "", "Huber"}, Reply::Data},
        {"0,M\xfcller,J\xf6rg,01.01.1950,m,A,L,S,1,,\r\n",
         {"0", "Müller", "Jörg", "01.01.1950", "m", "A", "L", "S", "1", "", ""}, Reply::Data},
        {"0,muster,Anna,01.02.1960,w,AZ123,L77,ST9,1234567890,Dr\r\n",
         {"0", "muster", "Anna", "01.02.1960", "w", "AZ123", "L77", "ST9", "1234567890", "Dr"}, Reply::Short},
        {"0,FEHLER 17\r\n", {"0", "FEHLER 17"}, Reply::Error},
        {"0,Fehler 17\r\n", {"0", "Fehler 17"}, Reply::Short},
        {"0,FEHLE,a,b,c,d,e,f,g,h,i\r\n", {"0", "FEHLE", "a", "b", "c", "d", "e", "f", "g", "h", "i"}, Reply::Data},
        {"", {}, Reply::Short},
    };
    for (const Case& c : cases) {
        const QStringList v = kis::readDelimited(c.bytes);
        EXPECT_EQ(v, c.values) << c.bytes.constData();
        EXPECT_EQ(kis::classify(v), c.kind) << c.bytes.constData();
    }
}

TEST(KisReplyFile, NamesOnlyPlainFilesOfTheWorkstationFolder)
{
    EXPECT_TRUE(kis::plainReplyName(QStringLiteral("AZ123")));
    EXPECT_TRUE(kis::plainReplyName(QStringLiteral("12345678    90123456")));
    for (const char* bad : {"", "..", "..\\ERG", "../x", "a/b", "a\\b", "c:x", "AB..\\CD"})
        EXPECT_FALSE(kis::plainReplyName(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(kis::widened(QStringLiteral("1234567890123456")), "12345678    90123456");
    EXPECT_EQ(kis::widened(QStringLiteral("123456789012345")), "123456789012345");
    EXPECT_EQ(kis::signedNumber(2000), " 2000");
    EXPECT_EQ(kis::signedNumber(0), " 0");
    EXPECT_EQ(kis::signedNumber(-1), "-1");
}

TEST(KisCaseNumber, RegionalPreparation)
{
    struct Case {
        const char* typed;
        const char* number;
        bool classLetter;
        const char* prefix;
        const char* casePart;
        bool refused = false;
    };
    // A case part with a letter is no number: refused, never read as case 2000000000.
    const Case cases[] = {
        {"1234567", "12034567", false, "", "2012034567"},
        {"AB98123456", "AB98123456", true, "AB", "98123456"},
        {"K1234567", "K1234567", true, "", "K1234567", true},
        {"9912345X", "9912345X", false, "", "9912345X", true},
        {"05123456", "05123456", false, "", "2005123456"},
        {"abc30000000", "abc30000000", false, "abc", "30000000"},
    };
    for (const Case& c : cases) {
        const kis::CaseNumber n = kis::prepareRegional(QString::fromLatin1(c.typed));
        EXPECT_EQ(n.number, c.number) << c.typed;
        EXPECT_EQ(n.classLetter, c.classLetter) << c.typed;
        EXPECT_EQ(n.prefix, c.prefix) << c.typed;
        EXPECT_EQ(n.casePart, c.casePart) << c.typed;
        EXPECT_EQ(n.refused, c.refused) << c.typed;
    }
}

TEST(KisCaseNumber, LookupBySettings)
{
    using L = kis::Lookup;
    struct Case {
        const char* number;
        kis::LookupSettings s;
        L lookup;
    };
    const Case cases[] = {
        {"1234567", {0, 0, 0, 0, 0}, L::Request},
        {"1234567", {1, 0, 0, 0, 0}, L::Duko},
        {"1234567", {3, 0, 0, 0, 0}, L::Systema},
        {"1234567", {0, 1, 0, 0, 0}, L::Systema},
        {"123456", {1, 0, 0, 0, 0}, L::None},
        {"12345678901234", {1, 0, 0, 0, 0}, L::None},
        {"12345678901234", {1, 0, 1, 0, 0}, L::Pcs},
        {"123456", {0, 0, 2, 0, 0}, L::PcsMerant},
        {"1234567", {0, 0, 0, 1, 0}, L::Sap},
        {"1234567", {0, 0, 0, 0, 1}, L::Hl7},
        {"1234567", {0, 0, 1, 1, 1}, L::Pcs},
        {"1234567", {0, 2, 0, 0, 1}, L::Hl7},
    };
    for (const Case& c : cases) EXPECT_EQ(kis::chooseLookup(QString::fromLatin1(c.number), c.s), c.lookup) << c.number;
}

// The red blood count: one newest-time mark for the three analyses of all orders.
TEST(KisLabValues, NewestMarkRule)
{
    using R = kislab::ResultRow;
    const auto v = [](const char* x) { return QVariant(QString::fromLatin1(x)); };
    struct Pos {
        QString value, key;
    };
    // Orders as the server returns them; each a list of (analysis position, rows).
    struct Order {
        int pos;
        std::vector<R> rows;
    };
    const auto run = [](const std::vector<Order>& orders) {
        QString mark;
        bool found = false;
        std::array<Pos, 3> p;
        for (const Order& o : orders) kislab::takeNewest(o.rows, mark, p[o.pos].value, p[o.pos].key, found);
        return std::make_pair(p, found);
    };
    const std::vector<Order> older = {{0, {{"01.03.2024", "08:00", v("12.1")}}}, {1, {{"01.03.2024", "08:00", v("36")}}},
                                      {2, {{"01.03.2024", "08:00", v("4.1")}}}};
    const std::vector<Order> newerWithoutEry = {{0, {{"02.03.2024", "09:00", v("13.0")}}},
                                                {1, {{"02.03.2024", "09:00", v("39")}}}};
    // Oldest first: the newer order replaces HB and HCT, ERY stays from the older one.
    std::vector<Order> oldestFirst = older;
    oldestFirst.insert(oldestFirst.end(), newerWithoutEry.begin(), newerWithoutEry.end());
    auto [a, foundA] = run(oldestFirst);
    EXPECT_TRUE(foundA);
    EXPECT_EQ(a[0].value, "13.0");
    EXPECT_EQ(a[0].key, "2024030209:00");
    EXPECT_EQ(a[2].value, "4.1");
    // Newest first: the older order's results are older than the mark, ERY stays empty.
    std::vector<Order> newestFirst = newerWithoutEry;
    newestFirst.insert(newestFirst.end(), older.begin(), older.end());
    auto [b, foundB] = run(newestFirst);
    EXPECT_EQ(b[0].value, "13.0");
    EXPECT_EQ(b[1].value, "39");
    EXPECT_EQ(b[2].value, "");
    EXPECT_EQ(b[2].key, "");
    // A first row without value sets the mark; older values after it are not taken.
    auto [c, foundC] = run({{0, {{"05.03.2024", "10:00", QVariant()}, {"04.03.2024", "10:00", v("11")}}}});
    EXPECT_FALSE(foundC);
    EXPECT_EQ(c[0].value, "");
}

}  // namespace
}  // namespace hemora::test
