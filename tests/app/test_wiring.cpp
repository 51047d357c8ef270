#include "app/Screens.h"
#include "core/Hooks.h"
#include "core/ScreenRegistry.h"

#include <gtest/gtest.h>

// The program's start fills the hooks through which the common helpers reach higher folders;
// an empty one would stop every ward change with an error.
TEST(Wiring, TheProgramStartFillsTheHooksOfTheCommonHelpers)
{
    hemora::registerScreens();
    EXPECT_TRUE(static_cast<bool>(hemora::hooks::writeToPatStat()));
    EXPECT_TRUE(static_cast<bool>(hemora::hooks::showUnitChoice()));
}

// Issuing from the ready list first repairs units without an admission: the command finds the check.
TEST(Wiring, TheProgramStartRegistersTheStockCheckOfTheIssueCommand)
{
    hemora::registerScreens();
    EXPECT_TRUE(hemora::screens::hasProcedure(QStringLiteral("Module8.Blutban1_check")));
}
