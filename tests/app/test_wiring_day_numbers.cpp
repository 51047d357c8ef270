#include "app/Screens.h"
#include "core/ScreenRegistry.h"
#include "data/LookupServices.h"

#include <gtest/gtest.h>

// The admission store reaches the archive's day numbers and its window through the program's
// start; an empty slot would fail every store of a site with association numbering.
TEST(Wiring, TheProgramStartFillsTheDayNumberSlotsAndWindow)
{
    hemora::registerScreens();
    const hemora::LookupServices& s = hemora::lookupServices();
    EXPECT_TRUE(bool(s.AskQRMTagesnummer));
    EXPECT_TRUE(bool(s.DrawQRMTagesnummer));
    EXPECT_TRUE(bool(s.GetStandKst4Tagesnummer));
    EXPECT_TRUE(bool(s.GetStandKst4Aufnahme));
    EXPECT_TRUE(hemora::screens::isRegistered(QStringLiteral("frmShowQRMTagesnummer")));
}
