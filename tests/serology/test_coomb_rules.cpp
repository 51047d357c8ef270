// The rules of the Coombs entry page: the reaction cycle, the direct Coombs and monospecific
// results, the IgG-subclass list and the weak-D and D-variant proposals.
#include "serology/coombs/CoombsRules.h"

#include <gtest/gtest.h>

namespace serology::coombs {
namespace {

// List position stands for the box position, so an empty text stays in the list as an entry of its
// own instead of being dropped.
QStringList boxes(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// The box text is matched whole and untrimmed: " +" and "- " are not steps of the cycle and
// restart it at "++++", just as "pos" and an empty box do.
TEST(CoombsRules, ReactionCycleIsExact)
{
    struct Case {
        const char* box;
        const char* next;
    } cases[] = {{"++++", "+++"}, {"+++", "++"}, {"++", "+"}, {"+", "-"}, {"-", " "}, {" ", "++++"}, {"", "++++"},
                 {"pos", "++++"}, {" +", "++++"}, {"- ", "++++"}};
    for (const Case& c : cases) EXPECT_EQ(nextReaction(QString::fromUtf8(c.box)), QString::fromUtf8(c.next)) << c.box;
    // From empty: six clicks end on " ", the seventh starts again.
    QString box;
    // The clicks give "++++", "+++", "++", "+", "-" and " ". A clicked box therefore comes back to
    // a single blank, not to the empty text it started with.
    for (int i = 0; i < 6; ++i) box = nextReaction(box);
    EXPECT_EQ(box, QStringLiteral(" "));
    EXPECT_EQ(nextReaction(box), QStringLiteral("++++"));
}

// A detail other than "-", " " or "" makes the result positive, even free text such as "DEF", and
// it outranks a "-" in the other detail. Without one, a single "-" is enough for "negativ", and
// two blank details leave the result empty.
TEST(CoombsRules, DirectCoombsResultOfTheTwoDetails)
{
    struct Case {
        const char* t0;
        const char* t1;
        const char* result;
    } cases[] = {{"-", "-", "negativ"}, {"-", " ", "negativ"}, {"", "-", "negativ"},   {" ", "", ""},
                 {"", "", ""},          {"-", "+", "positiv"}, {"++++", "", "positiv"}, {"DEF", "-", "positiv"},
                 {"  ", "", "positiv"}};  // two blanks are no "blank" of this rule
    for (const Case& c : cases)
        EXPECT_EQ(directCoombsResult(QString::fromUtf8(c.t0), QString::fromUtf8(c.t1)), QString::fromUtf8(c.result))
            << c.t0 << "|" << c.t1;
}

TEST(CoombsRules, MonospecificResult)
{
    EXPECT_EQ(monospecificResult(boxes({"", "", "", "", "", "+"})), "positiv");  // the control counts
    EXPECT_EQ(monospecificResult(boxes({"", "", "", "", "", ""})), "");
    // Blank boxes do not block a result: one "-" among them already gives "negativ".
    EXPECT_EQ(monospecificResult(boxes({" ", "-", "", " ", "", ""})), "negativ");
    EXPECT_EQ(monospecificResult(boxes({"-", "-", "+++", "-", "-", "-"})), "positiv");
}

// Each label belongs to a fixed box position, and blank boxes are left out together with their
// label and separator.
TEST(CoombsRules, IgGSubclassList)
{
    EXPECT_EQ(iggSubclassList(boxes({"++", "-", "", " ", "", ""})), "IgG1 1:1 = ++, IgG1 1:100 = -");
    // Only the sixth box is filled, yet it keeps its own label, so labels must not be assigned by
    // counting filled boxes.
    EXPECT_EQ(iggSubclassList(boxes({"", "", "", "", "", "+"})), "Anti-IgG 1:10 = +");
    EXPECT_EQ(iggSubclassList(boxes({"", "", "", "", "-", ""})), "ctl = -");
    EXPECT_EQ(iggSubclassList(boxes({"", "", "", "", "", ""})), "");
    EXPECT_EQ(iggSubclassList(boxes({"+", "+", "+", "+", "+", "+"})),
              "IgG1 1:1 = +, IgG1 1:100 = +, IgG3 1:1 = +, IgG3 1:100 = +, ctl = +, Anti-IgG 1:10 = +");
}

// Each filled box adds one character to the pattern: "++++" becomes "+", "-" stays "-", and a
// weaker reaction from "+" to "+++" becomes "*". A blank adds nothing, so the pattern gets
// shorter. With "-++-" in the last four places, the first two decide: "**" is Dweak, "++" Rh pos,
// "--" Rh neg.
TEST(CoombsRules, WeakDSearchPatterns)
{
    struct Case {
        QStringList boxes;  // T_ID(17) down to T_ID(12)
        const char* pattern;
        const char* proposal;
    } cases[] = {
        {boxes({"+++", "++", "-", "++++", "++++", "-"}), "**-++-", "Dweak"},
        {boxes({"+", "+", "-", "++++", "++++", "-"}), "**-++-", "Dweak"},
        {boxes({"++++", "++++", "-", "++++", "++++", "-"}), "++-++-", "Rh pos"},
        {boxes({"-", "-", "-", "++++", "++++", "-"}), "---++-", "Rh neg"},
        {boxes({"-", "-", "-", "+++", "++++", "-"}), "---*+-", ""},  // a weaker control: no proposal
        {boxes({"++++", "++++", "-", "++++", "++++", " "}), "++-++", ""},  // five boxes filled
    };
    for (const Case& c : cases) {
        const Proposal r = weakDSearch(c.boxes);
        EXPECT_EQ(r.pattern, QString::fromLatin1(c.pattern)) << c.boxes.join('|').toStdString();
        EXPECT_EQ(r.proposal, QString::fromLatin1(c.proposal)) << c.boxes.join('|').toStdString();
    }
}

// Only positive or negative counts here, not strength: "++++", "+++", "++", "+", "++", "+" is six
// positives and gives D III. A proposal needs all six boxes filled, so "+", "+", "-", "-", "-"
// with an empty sixth box gives none, although a "-" there would make it D VI. The proposal is
// appended to the list text only when there is one.
TEST(CoombsRules, DVariantPatterns)
{
    struct Case {
        QStringList boxes;
        const char* proposal;
        const char* list;
    } cases[] = {
        {boxes({"+", "+", "-", "-", "-", "-"}), "D VI",
         "D1 = +, D2 = +, D3 = -, D4 = -, D5 = -, D6 = - Ergebnisvorschlag = D VI"},
        {boxes({"-", "-", "-", "-", "-", "-"}), "R0 Har", nullptr},
        {boxes({"-", "-", "-", "-", "-", "++"}), "R0 Har", nullptr},
        {boxes({"++++", "+++", "++", "+", "++", "+"}), "D III", nullptr},
        {boxes({"+", "-", "++", "+", "+", "+"}), "D II", nullptr},
        {boxes({"-", "-", "-", "++", "+", "+"}), "D IV a/b", nullptr},
        {boxes({"+", "+", "-", "+", "+", "+"}), "D V", nullptr},
        {boxes({"+", "+", "+", "-", "+", "+"}), "D VII", nullptr},
        {boxes({"+", "+", "-", "-", "+", "-"}), "DFR", nullptr},
        {boxes({"-", "-", "-", "+", "-", "+"}), "DBT", nullptr},
        {boxes({"+", "+", "-", "-", "-", ""}), "", "D1 = +, D2 = +, D3 = -, D4 = -, D5 = -"},
        {boxes({"+", "+", "-", "", "", ""}), "", "D1 = +, D2 = +, D3 = -"},
        {boxes({"+", "-", "+", "-", "+", "-"}), "", "D1 = +, D2 = -, D3 = +, D4 = -, D5 = +, D6 = -"},
    };
    for (const Case& c : cases) {
        const Proposal r = dVariants(c.boxes);
        EXPECT_EQ(r.proposal, QString::fromLatin1(c.proposal)) << c.boxes.join('|').toStdString();
        // A nullptr marks a row whose list text is not compared; an empty string would instead
        // demand an empty list.
        if (c.list) {
            EXPECT_EQ(r.list, QString::fromLatin1(c.list)) << c.boxes.join('|').toStdString();
        }
    }
}

}  // namespace
}  // namespace serology::coombs
