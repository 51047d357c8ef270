// Which unit blood groups a patient may get: every row of both tables, the rule words, the product
// kinds, the length and lookup errors, and a second evaluation on the same object.
#include "data/CHemoraPatBGR_to_KonsBGR.h"

#include <gtest/gtest.h>

namespace {

using R = CHemoraPatBGR_to_KonsBGR;

struct Case {
    const char* patbgr;
    const char* kind;
    const char* regel;
    const char* konsbgr;  // expected; the object starts with "<" so "left as it was" shows
    QStringList alternatives;
    QString warnung;
    QString errText;
};

QString s(const char* t) { return QString::fromUtf8(t); }

void PrintTo(const Case& c, std::ostream* os) { *os << c.patbgr << "|" << c.kind << "|" << c.regel; }

class CompatibilityRules : public ::testing::TestWithParam<Case> {};

TEST_P(CompatibilityRules, YieldsGroupAlternativesAndTexts)
{
    const Case& c = GetParam();
    R r;
    r.konsbgr = QStringLiteral("<");
    r.patbgr = s(c.patbgr);
    r.KonsArt = s(c.kind);
    r.Regel = s(c.regel);
    r.Erlaubte_KonsBGR();
    EXPECT_EQ(r.konsbgr.toStdString(), std::string(c.konsbgr));
    EXPECT_EQ(r.alternatives().join(QLatin1Char('|')).toStdString(), c.alternatives.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(r.Count(), c.alternatives.size());
    for (int i = 1; i <= r.Count(); ++i) EXPECT_EQ(r.AlternativBGR(i), c.alternatives[i - 1]);
    EXPECT_EQ(r.Warnung.toStdString(), c.warnung.toStdString());
    EXPECT_EQ(r.ErrText.toStdString(), c.errText.toStdString());
}

const QStringList none;
const QString noText;
const QString tooShort = QStringLiteral("Die Blutgruppe des Patienten muss inklusive des Rhesusfaktors 3 Zeichen lang "
                                        "sein. Übergebene Patientenblutgruppe = ");

INSTANTIATE_TEST_SUITE_P(
    Table, CompatibilityRules,
    ::testing::Values(
        // ABO and Rh D, standard rule.
        Case{"0 -", "3", "0", "0 -", none, noText, noText},
        Case{"0 +", "3", "0", "0 +", {"0 -"}, noText, noText},
        Case{"A -", "3", "0", "A -", {"0 -"}, noText, noText},
        Case{"A +", "3", "0", "A +", {"A -", "0 -", "0 +"}, noText, noText},
        Case{"B -", "3", "0", "B -", {"0 -"}, noText, noText},
        Case{"B +", "3", "0", "B +", {"B -", "0 -", "0 +"}, noText, noText},
        Case{"AB-", "3", "0", "AB-", {"0 -", "A -", "B -"}, noText, noText},
        Case{"AB+", "3", "0", "AB+", {"0 -", "A +", "B +", "0 +", "A -", "B -", "AB-"}, noText, noText},
        Case{"NB+", "3", "0", "**+", {"0 -", "A +", "B +", "0 +", "A -", "B -", "AB-"}, R::W2, noText},
        Case{"NB-", "3", "0", "**-", {"0 -", "A -", "B -", "AB-"}, R::W2, noText},
        Case{"A N", "3", "0", "A *", {"0 -"}, R::W3, noText},
        Case{"B N", "3", "0", "B *", {"0 -"}, R::W3, noText},
        Case{"ABN", "3", "0", "AB*", {"0 -", "A -", "B -"}, R::W3, noText},
        Case{"0 N", "3", "0", "0 *", none, R::W3, noText},
        Case{"NBN", "3", "0", "***", none, R::W4, noText},
        // Rh-positive units for Rh-negative patients, in each row's own order.
        Case{"0 -", "3", "PatNegBlutPos", "0 -", {"0 +"}, noText, noText},
        Case{"A -", "3", "PatNegBlutPos", "A -", {"0 -", "0 +", "A +"}, noText, noText},
        Case{"B -", "3", "PatNegBlutPos", "B -", {"0 -", "B +", "0 +"}, noText, noText},
        Case{"AB-", "3", "PatNegBlutPos", "AB-", {"0 -", "A -", "B -", "AB+", "0 +", "A +", "B +"}, noText, noText},
        Case{"A +", "3", "PatNegBlutPos", "A +", {"A -", "0 -", "0 +"}, noText, noText},
        // "Kell" is the standard rule; "kell" is no rule word at all.
        Case{"A -", "3", "Kell", "A -", {"0 -"}, noText, noText},
        Case{"A -", "3", "kell", "<", none, R::NoAlternatives, noText},
        Case{"A -", "3", "", "<", none, R::NoAlternatives, noText},
        // Kind 10 and a longer patient text (formula and Kell) read by the first three characters.
        Case{"B +", "10", "0", "B +", {"B -", "0 -", "0 +"}, noText, noText},
        Case{"A + CcDee   -", " 3 ", "0", "A +", {"A -", "0 -", "0 +"}, noText, noText},
        // ABO only.
        Case{"0 +", "2", "0", "0 ", {"A ", "B ", "AB"}, noText, noText},
        Case{"0 N", "2", "0", "0 ", {"A ", "B ", "AB"}, noText, noText},
        Case{"A -", "2", "0", "A ", {"AB"}, noText, noText},
        Case{"B +", "2", "0", "B ", {"AB"}, noText, noText},
        Case{"AB-", "2", "PatNegBlutPos", "AB", none, noText, noText},
        Case{"NB+", "2", "0", "NB", {"0 ", "A ", "B ", "AB"}, R::W1, noText},
        // No restriction, and kinds without evaluation.
        Case{"A +", "0", "0", "*", none, R::Unrestricted, noText},
        Case{"A +", "1", "0", "<", none, noText, noText},
        Case{"A +", "-3", "0", "<", none, noText, noText},
        Case{"A +", "", "0", "<", none, noText, noText},
        // Too short for every kind; untrimmed text in the message.
        Case{"AB", "2", "0", "<", none, noText, tooShort + QStringLiteral("AB")},
        Case{"AB", "0", "0", "<", none, noText, tooShort + QStringLiteral("AB")},
        Case{" A ", "3", "0", "<", none, noText, tooShort + QStringLiteral(" A ")},
        Case{"", "3", "0", "<", none, noText, tooShort},
        // A blank in front passes the length check but matches no row.
        Case{" A +", "3", "0", "<", none, noText, QStringLiteral("Keine Auswertbare Patientenblutgruppe =  A  !!")},
        Case{"XY+", "3", "0", "<", none, noText, QStringLiteral("Keine Auswertbare Patientenblutgruppe = XY+ !!")},
        Case{"C +", "2", "0", "<", none, noText, QStringLiteral("Keine Auswertbare Patientenblutgruppe = C !!")},
        Case{"a +", "3", "0", "<", none, noText, QStringLiteral("Keine Auswertbare Patientenblutgruppe = a + !!")}));

TEST(CompatibilityRulesObject, SecondEvaluationReplacesAlternativesAndKeepsTheGroup)
{
    R r;
    r.patbgr = QStringLiteral("AB+");
    r.KonsArt = QStringLiteral("3");
    r.Regel = QStringLiteral("0");
    r.Erlaubte_KonsBGR();
    ASSERT_EQ(r.Count(), 7);
    r.patbgr = QStringLiteral("0 -");
    r.Erlaubte_KonsBGR();
    EXPECT_EQ(r.konsbgr, QStringLiteral("0 -"));
    EXPECT_EQ(r.Count(), 0);
    r.KonsArt = QStringLiteral("1");
    r.patbgr = QStringLiteral("NBN");
    r.Warnung = QStringLiteral("alt");
    r.Erlaubte_KonsBGR();
    EXPECT_EQ(r.konsbgr, QStringLiteral("0 -"));
    EXPECT_TRUE(r.Warnung.isEmpty());
    r.KonsArt = QStringLiteral("3");
    r.patbgr = QStringLiteral("??+");
    r.Erlaubte_KonsBGR();
    EXPECT_EQ(r.konsbgr, QStringLiteral("0 -"));
    EXPECT_EQ(r.ErrText, QStringLiteral("Keine Auswertbare Patientenblutgruppe = ??+ !!"));
}

}  // namespace
