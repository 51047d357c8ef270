// The result a reaction row's readings give, and its inverse: tables over every rule.
#include "controls/ReactionRules.h"

#include <gtest/gtest.h>

using namespace hemora::reaction;

namespace {

QString derive(const char* code, const QStringList& readings)
{
    // The code must be a known one, as the optional layout is dereferenced without a check.
    const Layout l = *layoutFor(QString::fromLatin1(code));
    return deriveResult(l.rule, l.roles, l.labels, readings);
}

// Joins the readings with bars, so that empty cells remain visible in a failure message: "-", ""
// and "+" print as [-||+].
std::string show(const QStringList& l) { return ("[" + l.join("|") + "]").toStdString(); }

}  // namespace

TEST(ReactionRules, ReadingClasses)
{
    struct Case { const char* r; bool pos; bool neg; };
    // A reading can belong to neither class. Blanks around the sign do not matter and any number
    // of plus signs is positive, but only a single minus is negative, and a plus in brackets or a
    // bare number says nothing.
    const Case cases[] = {
        {"+", true, false}, {"++++", true, false}, {" ++ ", true, false}, {"+x", true, false},
        {"-", false, true}, {" - ", false, true}, {"--", false, false},
        {"", false, false}, {" ", false, false}, {"NAVI", false, false}, {"(+)", false, false}, {"3", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPositive(c.r), c.pos) << '"' << c.r << '"';
        EXPECT_EQ(isNegative(c.r), c.neg) << '"' << c.r << '"';
    }
}

TEST(ReactionRules, Layouts)
{
    struct Case { const char* code; QStringList labels; };
    // The order of the labels is the order in which the other tests pass their readings. The two
    // RHFORM layouts hold the same six cells in a different order, so a rule has to find a cell by
    // its role and not by a fixed position. Labels may repeat, as D and Ctrl do.
    const Case cases[] = {
        {"BGR", {"A", "B", "AB"}},
        {"BGRAB", {"A", "B", "AB"}},
        {"BGRABD", {"A", "B", "D"}},
        {"BGRABD50492", {"A", "B", "D", "D", "Ctrl", "Ctrl"}},
        {"SGP", {"A1", "A2", "B", "0"}},
        {"SGPII", {"A1", "A2", "B", "0", "P1", "P2"}},
        {"SGPAB", {"A1", "A2", "B", "0", "P1", "P2"}},
        {"SGPAB0Z", {"A1", "A2", "B", "0", "P1", "P2"}},
        {"RHFORM", {"C", "Cw", "c", "E", "e", "Kell"}},
        {"RHFORM_CEKELL", {"C", "c", "E", "e", "Kell", "Cw"}},
        {"ICTSGP", {"A1", "A2", "B", "0"}},
    };
    for (const Case& c : cases) {
        const auto l = layoutFor(c.code);
        ASSERT_TRUE(l) << c.code;
        EXPECT_EQ(l->labels, c.labels) << c.code;
        // Roles and labels run in parallel, one role to each cell.
        EXPECT_EQ(l->roles.size(), l->labels.size()) << c.code;
    }
    // Codes are matched exactly: another case, a trailing blank or a missing last digit gives no
    // layout.
    for (const char* bad : {"bgr", "Sgp", "RHFORM ", "", "BGRABD5049"}) EXPECT_FALSE(layoutFor(bad)) << bad;
}

TEST(ReactionRules, ForwardAbo)
{
    struct Case { const char* code; QStringList readings; const char* result; };
    // A result is two characters wide, so a single letter carries a trailing blank. With BGR,
    // "++++" for A and "-" for B give "A "; the AB cell may stay empty there, but once read it
    // must agree. Where readings are missing, unclear or contradictory the result is empty rather
    // than a guess.
    const Case cases[] = {
        {"BGR", {"++++", "-", ""}, "A "},
        {"BGR", {"-", "+++", ""}, "B "},
        {"BGR", {"+", "++", ""}, "AB"},
        {"BGR", {"-", "-", ""}, "0 "},
        {"BGR", {"-", "-", "-"}, "0 "},
        {"BGR", {"++++", "-", "++++"}, "A "},
        {"BGR", {"++++", "-", "-"}, ""},      // anti-A,B negative against an A: contradiction
        {"BGR", {"-", "-", "+"}, ""},         // anti-A,B positive against a 0
        {"BGR", {"++++", "", ""}, ""},        // B not read
        {"BGR", {"NAVI", "-", ""}, ""},
        {"BGR", {"(+)", "-", ""}, ""},
        {"BGR", {"1", "-", ""}, ""},
        {"BGR", {" ", " ", " "}, ""},
        {"BGRAB", {"++++", "-", ""}, ""},     // the AB cell is required here
        {"BGRAB", {"++++", "-", "+++"}, "A "},
        {"BGRABD", {"-", "++++", "-"}, "B "},  // the D cell plays no part
        {"BGRABD", {"-", "++++", "++++"}, "B "},
        {"BGRABD50492", {"++++", "++++", "++++", "++++", "-", "-"}, "AB"},
        {"BGRABD50492", {"++++", "++++", "++++", "++++", "-", "+"}, ""},  // positive control voids it
        {"BGRABD50492", {"++++", "++++", "", "", "", ""}, "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(derive(c.code, c.readings), QString::fromLatin1(c.result)) << c.code << show(c.readings);
}

TEST(ReactionRules, ReverseAbo)
{
    struct Case { const char* code; QStringList readings; const char* result; };
    // Here the reading is on known cells, so the logic is turned round: a group is present where
    // its cells stay negative. A1 and A2 positive with B negative gives "B ", and all negative
    // gives "AB". A1 and B must be read; A2 and 0 may be blank, but if read they must not
    // contradict.
    const Case cases[] = {
        {"SGP", {"++++", "++++", "-", "-"}, "B "},
        {"SGP", {"-", "-", "++++", "-"}, "A "},
        {"SGP", {"+++", "+++", "+++", "-"}, "0 "},
        {"SGP", {"-", "-", "-", "-"}, "AB"},
        {"SGP", {"-", "", "-", ""}, "AB"},        // A2 and 0 cells may stay unread
        {"SGP", {"++++", "", "-", "+"}, ""},      // positive 0 cell
        {"SGP", {"++++", "-", "-", "-"}, ""},     // A1 positive, A2 negative
        {"SGP", {"-", "++", "-", "-"}, ""},       // A1 negative, A2 positive
        {"SGP", {"++++", "++++", "", "-"}, ""},   // B cell not read
        {"SGP", {"++++", "++++", "NAVI", "-"}, ""},
        {"SGPII", {"-", "-", "++++", "-", "++++", "++++"}, "A "},  // P1/P2 never change the group
        {"SGPAB0Z", {"-", "-", "++++", "-", "", "-"}, "A "},
        {"ICTSGP", {"-", "-", "++++", "-"}, ""},  // no rule
    };
    for (const Case& c : cases) EXPECT_EQ(derive(c.code, c.readings), QString::fromLatin1(c.result)) << c.code << show(c.readings);
}

TEST(ReactionRules, RhFormula)
{
    struct Case { const char* code; QStringList readings; const char* result; };
    // RHFORM: C, Cw, c, E, e, Kell
    const Case cases[] = {
        {"RHFORM", {"+", "-", "+", "-", "+", "-"}, "Cc ee"},
        {"RHFORM", {"+", "", "-", "+", "+", ""}, "CC Ee"},
        {"RHFORM", {"-", "-", "+", "+", "-", "+"}, "cc EE"},
        {"RHFORM", {"+", "+", "+", "-", "+", ""}, "Cwc ee"},
        {"RHFORM", {"+", "+", "-", "-", "+", ""}, "CwC ee"},
        {"RHFORM", {"-", "+", "+", "-", "+", ""}, "   ee"},  // Cw without C: no C part
        {"RHFORM", {"+", "", "+", "", "", ""}, "Cc"},
        {"RHFORM", {"", "", "", "-", "+", ""}, "   ee"},
        {"RHFORM", {"-", "", "-", "-", "-", ""}, ""},
        {"RHFORM", {"", "", "", "", "", "+"}, ""},          // Kell is no part of it
        {"RHFORM", {"NAVI", "", "+", "-", "+", ""}, "   ee"},
        // RHFORM_CEKELL: C, c, E, e, Kell, Cw
        {"RHFORM_CEKELL", {"+", "+", "-", "+", "+", "-"}, "Cc ee"},
        {"RHFORM_CEKELL", {"+", "+", "-", "+", "-", "+"}, "Cwc ee"},
    };
    for (const Case& c : cases) EXPECT_EQ(derive(c.code, c.readings), QString::fromLatin1(c.result)) << c.code << show(c.readings);
}

// Fills a row from a result and derives the result again from that row. The filled signs
// themselves are not compared here, only that they lead back to the same text.
TEST(ReactionRules, FillIsTheInverseOfTheResult)
{
    struct Case { const char* code; const char* result; };
    const Case cases[] = {
        {"BGR", "A "}, {"BGR", "B "}, {"BGR", "AB"}, {"BGR", "0 "},
        {"BGRAB", "A "}, {"BGRAB", "0 "},
        {"BGRABD", "AB"}, {"BGRABD50492", "B "},
        {"SGP", "A "}, {"SGP", "B "}, {"SGP", "AB"}, {"SGP", "0 "},
        {"SGPII", "0 "}, {"SGPAB0Z", "AB"},
        {"RHFORM", "CC EE"}, {"RHFORM", "Cc Ee"}, {"RHFORM", "cc ee"}, {"RHFORM", "CwC ee"},
        {"RHFORM", "Cwc Ee"}, {"RHFORM", "Cc"}, {"RHFORM", "   ee"},
        {"RHFORM_CEKELL", "Cwc ee"}, {"RHFORM_CEKELL", "cc EE"},
    };
    for (const Case& c : cases) {
        const Layout l = *layoutFor(c.code);
        QStringList start;
        // The placeholder carries no sign, so a cell that the fill leaves alone cannot help to
        // produce the expected result.
        for (int i = 0; i < l.labels.size(); ++i) start << "x";
        const auto filled = readingsFor(l.rule, l.roles, start, c.result);
        // A refused fill is an empty optional, so the test has to stop here before the value is
        // dereferenced below.
        ASSERT_TRUE(filled) << c.code << " " << c.result;
        EXPECT_EQ(deriveResult(l.rule, l.roles, l.labels, *filled), QString::fromLatin1(c.result)) << c.code << show(*filled);
    }
}

TEST(ReactionRules, FillForms)
{
    const Layout rh = *layoutFor("RHFORM");
    // The last cell is Kell, which the formula does not cover; its "keep" must survive every fill.
    const QStringList blank{"", "", "", "", "", "keep"};
    // The 7-character form of the prefill: C padded right to 3, E padded left to 4.
    EXPECT_EQ(*readingsFor(rh.rule, rh.roles, blank, "Cc   ee"), (QStringList{"++++", "-", "++++", "-", "++++", "keep"}));
    // "Cwc" takes the first three characters and "  ee" the other four. C, Cw and c all become
    // positive, E negative and e positive.
    EXPECT_EQ(*readingsFor(rh.rule, rh.roles, blank, "Cwc  ee"), (QStringList{"++++", "++++", "++++", "-", "++++", "keep"}));
    // A blank result empties the covered cells only.
    EXPECT_EQ(*readingsFor(rh.rule, rh.roles, {"+", "+", "+", "+", "+", "+"}, "       "),
              (QStringList{"", "", "", "", "", "+"}));
    // Letters in the wrong order, a second C part, trailing text and dotted forms are refused as a
    // whole instead of being filled in part.
    for (const char* bad : {"cC ee", "Cc Cc", "Cc ee x", "D.", "CcD.ee"}) EXPECT_FALSE(readingsFor(rh.rule, rh.roles, blank, bad)) << bad;

    const Layout abd = *layoutFor("BGRABD50492");
    // Only the first two cells belong to the group; the D and control cells must come back as they
    // were, both when filling and when clearing.
    const QStringList six{"x", "x", "d", "d", "-", "-"};
    EXPECT_EQ(*readingsFor(abd.rule, abd.roles, six, "A "), (QStringList{"++++", "-", "d", "d", "-", "-"}));
    EXPECT_EQ(*readingsFor(abd.rule, abd.roles, six, "  "), (QStringList{"", "", "d", "d", "-", "-"}));
    // The group 0 is written with the digit, so the letter O is refused, as are a lower-case group
    // and a group with a Rh sign.
    for (const char* bad : {"O", "NB", "A+", "a"}) EXPECT_FALSE(readingsFor(abd.rule, abd.roles, six, bad)) << bad;

    const Layout sgp = *layoutFor("SGPII");
    // The reverse pattern for A: both A cells and the 0 cell negative, B positive. P1 and P2 lie
    // outside the rule and keep their texts.
    EXPECT_EQ(*readingsFor(sgp.rule, sgp.roles, {"", "", "", "", "p1", "p2"}, "A "),
              (QStringList{"-", "-", "++++", "-", "p1", "p2"}));
    const Layout ict = *layoutFor("ICTSGP");
    // This code has a layout but no rule for a result, so there is nothing to invert and the fill
    // refuses even a valid group.
    EXPECT_FALSE(readingsFor(ict.rule, ict.roles, {"", "", "", ""}, "A "));
    // A row cut short of a cell the rule needs refuses.
    EXPECT_FALSE(readingsFor(sgp.rule, sgp.roles, {"", ""}, "A "));
}

TEST(ReactionRules, RhFormulaFillText)
{
    struct Case { const char* c; const char* e; const char* text; };
    // The text is always seven characters: the C part is padded or cut on the right to three, the
    // E part on the left to four. So "CwCx" loses its last letter, "xEEEE" its first, and "Cwc"
    // with "Ee" gets two blanks between.
    const Case cases[] = {{"Cc", "ee", "Cc   ee"}, {"Cwc", "Ee", "Cwc  Ee"}, {"", "ee", "     ee"},
                          {"CC", "", "CC     "}, {"", "", "       "}, {"CwCx", "xEEEE", "CwCEEEE"}};
    for (const Case& k : cases) EXPECT_EQ(rhFormulaFillText(k.c, k.e), QString::fromLatin1(k.text)) << k.c << "/" << k.e;
    // Takes the padded text through the whole chain: "Cwc  ee" fills six empty cells, and the
    // result derived from them has the single blank again.
    const Layout l = *layoutFor("RHFORM");
    EXPECT_EQ(deriveResult(l.rule, l.roles, l.labels,
                           *readingsFor(l.rule, l.roles, QStringList(6, QString()), rhFormulaFillText("Cwc", "ee"))),
              "Cwc ee");
}

TEST(ReactionRules, ReactionCycle)
{
    QString r = "NAVI";
    QStringList seen;
    // Each step feeds the result back in, so seven steps show all six values and the return to the
    // first. The start value is not in the cycle and enters it at "++++".
    for (int i = 0; i < 7; ++i) seen << (r = nextInCycle(r));
    EXPECT_EQ(seen, (QStringList{"++++", "+++", "++", "+", "-", " ", "++++"}));
    // The blank in the cycle is one space, not an empty string; an empty cell is treated like an
    // unknown reading and starts at the top.
    EXPECT_EQ(nextInCycle(""), "++++");
    EXPECT_EQ(nextInCycle("(+)"), "++++");
}
