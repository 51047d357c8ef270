/*
 * Runs the Module8 string helpers on fixed inputs and compares the whole result, which
 * StripLeadingEquals returns and the others write into a QString argument.
 */
#include "LookupFixture.h"

#include "data/Module8_checks.h"

using namespace hemora;

namespace {

struct Texts : test::PlainLookupTest {};

TEST_F(Texts, CommaCheckBlanksSeparatorsWithoutChangingTheLength)
{
    QString t = QStringLiteral("eins,zwei;drei\r\nvier");
    Module8::commacheck(t);
    // CR and LF each become a blank of their own, hence two before "vier" and 20 characters before
    // and after.
    EXPECT_EQ(t, QStringLiteral("eins zwei drei  vier"));
    QString t2 = QStringLiteral("eins,zwei;drei\r\nvier");
    Module8::commacheck2(t2);
    EXPECT_EQ(t2, QStringLiteral("eins,zwei;drei  vier"));
}

TEST_F(Texts, NameCheck)
{
    // Letters outside the German set are dropped, not folded ("José" gives "JOS"); ß stays, where
    // QString::toUpper would make it "SS", and inner double blanks survive.
    const std::pair<const char*, const char*> cases[] = {
        {"  müller-lüdenscheidt ", "MÜLLER-LÜDENSCHEIDT"},
        {"O'Brien", "OBRIEN"},
        {"Anna2", "ANNA"},
        {"straße", "STRAßE"},
        {"José", "JOS"},
        {"12345", ""},
        {"van  der--berg", "VAN  DER--BERG"},
        {"Dr. Ötzi", "DR ÖTZI"},
    };
    for (const auto& [typed, cleaned] : cases) {
        QString t = QString::fromUtf8(typed);
        Module8::namencheck(t);
        EXPECT_EQ(t, QString::fromUtf8(cleaned)) << typed;
    }
}

TEST_F(Texts, InitialWithUmlautsFolded)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ÖZTÜRK", "O"}, {"ÄBI", "A"}, {"ÜBEL", "U"}, {"", ""}, {"äbi", "ä"}, {"MEIER", "M"}};
    for (const auto& [name, key] : cases) {
        // Starts filled so that the empty name proves the key is cleared, not left alone.
        QString k = QStringLiteral("x");
        Module8::umlaut_chg(QString::fromUtf8(name), k);
        EXPECT_EQ(k, QString::fromUtf8(key)) << name;
    }
}

TEST_F(Texts, StripLeadingEquals)
{
    EXPECT_EQ(Module8::StripLeadingEquals(QStringLiteral("=A99992612345600  ")), QStringLiteral("A99992612345600"));
    // A lone "=" stays, even with a blank behind it, and so does text whose "=" is not the first
    // character.
    for (const char* same : {"=", "", "A999926123456", " =A99992612345", "= "})
        EXPECT_EQ(Module8::StripLeadingEquals(QString::fromUtf8(same)), QString::fromUtf8(same)) << same;
}

}  // namespace
