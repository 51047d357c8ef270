// Which unit groups the issue gate lets through to a patient's stored group, by the product's group
// length: the assignment rule's first choice and every alternative, Rh-positive for Rh-negative
// only by the site's setting, ABO never relaxed.
#include "core/Settings.h"
#include "data/GroupReference.h"
#include "data/UnitGate.h"

#include <gtest/gtest.h>

namespace hemora::test {
namespace {

TEST(UnitGateRules, GroupAllowedByStoredGroupProductAndSetting)
{
    struct Case {
        const char *stored, *unit, *slen;
        int patNegBlutPos;
        bool allowed;
        int mark = 0;       // RHPosNeg
        bool ja = false;    // her compatible crossmatch stands
    };
    const Case cases[] = {
        // ABO and Rh D (group length 3 and more).
        {"0 +", "A +", "10", 0, false},
        {"0 +", "0 +", "10", 0, true},
        {"0 +", "0 -CcddeeK-", "10", 0, true},
        {"A +", "0 -", "10", 0, true},
        {"A +", "B +", "10", 0, false},
        {"A +", "AB+", "10", 0, false},
        {"AB+", "B -", "3", 0, true},
        {"0 -", "0 +", "10", 0, false},
        {"0 -", "0 +", "10", 1, true},   // a person may choose Rh-positive for Rh-negative there
        {"0 -", "A +", "10", 1, false},  // ABO never
        {"A -", "A +", "10", 0, false},
        {"A -", "A +", "10", 1, true},
        {"B -", "A -", "10", 1, false},
        {"A +CcDee", "A +", "10", 0, true},
        {"0 +", "", "10", 0, false},  // a unit without a group never fits a known group
        // ABO only (length 2): plasma rules.
        {"0 +", "A -", "2", 0, true},
        {"A +", "0 +", "2", 0, false},
        {"A -", "AB+", "2", 0, true},
        // No group rule for the product.
        {"0 +", "A +", "0", 0, true},
        // Rh not determinable: held as no sign, ABO kept, never a Rh-positive choice.
        {"A N", "B +", "10", 0, false},
        {"A N", "A +", "10", 0, false},
        {"A N", "A +", "10", 1, false},
        {"A N", "0 +", "10", 1, false},
        {"A N", "A -", "10", 0, true},
        {"A N", "0 -", "10", 0, true},
        {"0 N", "0 +", "10", 0, false},
        {"A N", "0 +", "2", 0, false},
        // No stored ABO: what every recipient tolerates, unless her "JA" stands.
        {"", "A +", "10", 0, false},
        {"", "0 +", "10", 0, false},
        {"", "0 -", "10", 0, true},
        {"", "0 -CcddeeK-", "10", 0, true},
        {"", "0 ", "2", 0, false},
        {"", "AB", "2", 0, true},
        {"", "AB+", "2", 0, true},
        {"", "A +", "10", 0, true, 0, true},
        {"", "0 ", "2", 0, true, 0, true},
        {"", "A +", "0", 0, true},
        // ABO not determinable: what every recipient of the sign tolerates, whatever the crossmatch.
        {"NB+", "AB-", "10", 0, false},
        {"NB+", "A +", "10", 0, false, 0, true},
        {"NB+", "0 +", "10", 0, true},
        {"NB+", "0 -", "10", 0, true},
        {"NB+", "0 +", "10", 0, false, -1},
        {"NB-", "A -", "10", 0, false},
        {"NB-", "0 +", "10", 1, false},
        {"NB-", "0 -", "10", 0, true},
        {"NBN", "0 +", "10", 0, false},
        {"NBN", "0 -", "10", 0, true},
        {"NB", "A ", "2", 0, false, 0, true},
        {"NB", "AB", "2", 0, true},
        // A group without its sign, or written with the letter O: ABO decided, D held as "-"
        // without the Rh-positive alternatives.
        {"0", "A +", "10", 0, false},
        {"0", "0 +", "10", 1, false},
        {"0", "0 -", "10", 0, true},
        {"A", "B +", "10", 0, false},
        {"A", "A +", "10", 0, false},
        {"A", "A -", "10", 0, true},
        {"B", "AB+", "10", 0, false},
        {"O +", "A +", "10", 0, false},
        {"O +", "0 +", "10", 0, true},
        {"A", "0 +", "2", 0, false},  // plasma by ABO alone
        {"0", "AB+", "2", 0, true},
        {"A+", "A +", "10", 0, true},
        // Unreadable texts refuse wherever the product reads the group.
        {"X +", "0 -", "10", 0, false},
        {"A?", "A -", "10", 0, false},
        {"a +", "A +", "2", 0, false},
        {"X +", "A +", "0", 0, true},
        // Her recipient mark holds her to Rh-negative red cells, as a stored "-".
        {"A +", "A +", "10", 0, false, -1},
        {"A +", "A -", "10", 0, true, -1},
        {"A +", "0 -", "10", 0, true, -1},
        {"A +", "A +", "10", 1, true, -1},  // the site's Rh-positive choice stays
        {"A +", "A +", "2", 0, true, -1},   // ABO-only products are not restricted by it
        {"0 N", "0 +", "10", 0, false, -1},
        {"A", "A +", "10", 1, true, -1},
    };
    for (const Case& c : cases) {
        settings::setInteger(QStringLiteral("PATNEG_BLUTPOS"), static_cast<short>(c.patNegBlutPos));
        EXPECT_EQ(unitgate::groupAllowed(bloodgroup::referenceOf(QString::fromLatin1(c.stored), c.mark), QString::fromLatin1(c.unit),
                                         QString::fromLatin1(c.slen), c.ja),
                  c.allowed)
            << c.stored << " / " << c.unit << " / " << c.slen << " / " << c.patNegBlutPos << " / " << c.mark << " / " << c.ja;
    }
    settings::applyBuiltIns();
}

// What every recipient tolerates, from the rule rows of every ABO of the sign.
TEST(UnitGateRules, UniversalGroupsFromTheRuleRows)
{
    struct Case {
        long long kind;
        const char* sign;
        QStringList groups;
    };
    const Case cases[] = {
        {2, "+", {QStringLiteral("AB")}},
        {2, "-", {QStringLiteral("AB")}},
        {3, "-", {QStringLiteral("0 -")}},
        {10, "+", {QStringLiteral("0 -"), QStringLiteral("0 +")}},
        {10, "", {QStringLiteral("0 -")}},
        {10, "N", {QStringLiteral("0 -")}},
        {0, "+", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitgate::universalGroups(c.kind, QString::fromLatin1(c.sign)), c.groups) << c.kind << " / " << c.sign;
}

TEST(UnitGateRules, StoredTextNormalisedOnce)
{
    struct Case {
        const char* text;
        bloodgroup::Reference::Standing standing;
        const char *abo, *d;
    };
    using S = bloodgroup::Reference::Standing;
    const Case cases[] = {
        {"", S::Empty, "", ""},        {"   ", S::Empty, "", ""},       {"0", S::Known, "0", ""},
        {"O +", S::Known, "0", "+"},   {"AB", S::Known, "AB", ""},     {"AB+CcDee", S::Known, "AB", "+"},
        {"A N", S::Known, "A", "N"},   {"NB-", S::Known, "NB", "-"},   {"B  CcDee", S::Known, "B", ""},
        {"X +", S::Unreadable, "", ""}, {"A?", S::Unreadable, "", ""}, {"-", S::Unreadable, "", ""},
    };
    for (const Case& c : cases) {
        const bloodgroup::Reference r = bloodgroup::referenceOf(QString::fromLatin1(c.text), QVariant());
        EXPECT_EQ(r.standing, c.standing) << c.text;
        EXPECT_EQ(r.abo, QString::fromLatin1(c.abo)) << c.text;
        EXPECT_EQ(r.d, QString::fromLatin1(c.d)) << c.text;
    }
}

}  // namespace
}  // namespace hemora::test
