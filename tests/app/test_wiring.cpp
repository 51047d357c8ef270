#include "app/Screens.h"
#include "core/Hooks.h"

#include <gtest/gtest.h>

// The program's start fills the hooks through which the common helpers reach higher folders;
// an empty one would stop every ward change with an error.
TEST(Wiring, TheProgramStartFillsTheHooksOfTheCommonHelpers)
{
    hemora::registerScreens();
    EXPECT_TRUE(static_cast<bool>(hemora::hooks::writeToPatStat()));
    EXPECT_TRUE(static_cast<bool>(hemora::hooks::showUnitChoice()));
}
