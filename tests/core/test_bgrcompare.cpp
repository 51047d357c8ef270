#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/mod_hemorauh.h"

#include <gtest/gtest.h>

namespace {

TEST(BgrCompare, Parts)
{
    const struct { const char* bgr; const char* formula; const char* kell; } cases[] = {
        {"A +", "", ""},                   // the third sign is Rh D, not Kell
        {"0 -", "", ""},
        {"A +CcDdee +", "CcDdee ", "+"},   // the blank before Kell stays
        {"A +CcDee+", "", "+"},            // five characters: no formula
        {"A +      -", "", "-"},           // six blanks: no formula
        {"B -ccddee", "ccddee", ""},
        {"B -ccddee  ", "ccddee  ", ""},   // trailing blanks stay with no Kell sign
        {"AB+ccDEee -  ", "ccDEee ", "-"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mod_hemorauh::GetRHFormel(QString::fromLatin1(c.bgr)), QString::fromLatin1(c.formula)) << c.bgr;
        EXPECT_EQ(mod_hemorauh::GetKell(QString::fromLatin1(c.bgr)), QString::fromLatin1(c.kell)) << c.bgr;
    }
}

TEST(BgrCompare, ComparisonCodes)
{
    const struct { const char* kis; const char* hmr; bool v1; bool nb; int more; } cases[] = {
        {"NB", "A +", true, true, 0},
        {"0 +CcDdee +", "NB", true, true, 0},
        {"A +NB", "B +", false, true, 0},                // NB does not stop the comparison in V1
        {"A +nb", "A +", true, false, 0},                // lower case is no mark
        {"A", "B +", true, false, 0},                    // too short to compare
        {"A +CcDdee +", "", true, false, 0},
        {"A +", "B +", false, false, 0},
        {"A +CcDdee +", "B +", false, false, 0},          // different ABO: nothing else matters
        {"A +CcDdee ", "A +ccddee", false, false, 0},
        {"A +CcDdee +", "A +CcDdee -", false, false, 0},
        {"A +CcDdee +", "A +", true, false, 3},
        {"A +CcDdee ", "A +", true, false, 1},
        {"A +      +", "A +", true, false, 2},
        {"A +", "A +      +", true, false, 0},           // Kell only locally
        {"A +CcDdee   ", "A +CcDdee", true, false, 0},     // formulas differing by trailing blanks are equal
        {"A +CcDdee +", "A +CcDdee  ", true, false, 2},
    };
    for (const auto& c : cases) {
        bool nb = !c.nb;
        EXPECT_EQ(mod_hemorauh::CheckBGR_KIS2HMR_V1(QString::fromLatin1(c.kis), QString::fromLatin1(c.hmr), nb), c.v1)
            << c.kis << " / " << c.hmr;
        EXPECT_EQ(nb, c.nb) << c.kis << " / " << c.hmr;
        EXPECT_EQ(mod_hemorauh::CheckBGR_KIS2HMR_4MOREKISDATEN(QString::fromLatin1(c.kis), QString::fromLatin1(c.hmr)), c.more)
            << c.kis << " / " << c.hmr;
    }
}

// Left through the error window, each returns the empty value of its type; the comparison keeps
// bNB as far as it had been set.
TEST(BgrCompare, LeavingAfterAnErrorGivesTheEmptyValue)
{
    using hemora::ErrDesk;
    using hemora::Proc;
    const auto leaving = [](const char* procedure, int step) {
        ErrDesk::instance().resetForTest();
        Proc::failStepForTest(QString::fromLatin1(procedure), step);
        ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    };
    leaving("GetRHFormel", 1);
    EXPECT_EQ(mod_hemorauh::GetRHFormel(QStringLiteral("A +CcDdee +")), QString(""));
    leaving("GetKell", 1);
    EXPECT_EQ(mod_hemorauh::GetKell(QStringLiteral("A +CcDdee +")), QString(""));
    bool nb = false;
    leaving("CheckBGR_KIS2HMR_V1", 2);
    EXPECT_FALSE(mod_hemorauh::CheckBGR_KIS2HMR_V1(QStringLiteral("NB"), QStringLiteral("A +"), nb));
    EXPECT_TRUE(nb);  // set in the step before
    nb = true;
    leaving("CheckBGR_KIS2HMR_V1", 1);
    EXPECT_FALSE(mod_hemorauh::CheckBGR_KIS2HMR_V1(QStringLiteral("A +"), QStringLiteral("A +"), nb));
    EXPECT_TRUE(nb);  // not reached
    leaving("CheckBGR_KIS2HMR_4MOREKISDATEN", 1);
    EXPECT_EQ(mod_hemorauh::CheckBGR_KIS2HMR_4MOREKISDATEN(QStringLiteral("A +CcDdee +"), QStringLiteral("A +")), 0);
    EXPECT_EQ(mod_hemorauh::CheckBGR_KIS2HMR_4MOREKISDATEN(QStringLiteral("A +CcDdee +"), QStringLiteral("A +")), 3);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    ErrDesk::instance().resetForTest();
}

}  // namespace
