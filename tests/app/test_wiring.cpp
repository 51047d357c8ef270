#include "app/Screens.h"
#include "core/ErrDesk.h"
#include "app/ServiceSlots.h"
#include "core/Hooks.h"
#include "core/ScreenRegistry.h"
#include "core/StartupScreens.h"
#include "data/LookupServices.h"
#include "hospital/exports/FindingsExports.h"
#include "hospital/sap/mod_SAPMAT_bookings.h"
#include "reports/HMLOCREP_1_befund.h"
#include "units/StockServices.h"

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

// The checks and the admission reach the blood-group readings, the work list and its print
// through their lookup slots; an empty slot raises error 51 in the middle of a commit.
TEST(Wiring, TheProgramStartFillsTheBloodGroupSlots)
{
    hemora::registerScreens();
    const hemora::LookupServices& s = hemora::lookupServices();
    const bool filled[] = {bool(s.bgr_erstergebnis_eintrag), bool(s.bgr_zweitergebnis_eintrag), bool(s.WriteErgDWLang4BGR),
                           bool(s.WriteRhPosNeg),           bool(s.bgr_startserie),            bool(s.bgr_arbeitsliste),
                           bool(s.arbpl_count),             bool(s.bgr_anforderung_druck),     bool(s.Killbgraz_liste),
                           bool(s.makePatbgr),              bool(s.Write2RhFormelAnf)};
    for (size_t i = 0; i < std::size(filled); ++i) EXPECT_TRUE(filled[i]) << i;
}

// The admission search reaches the regional and systema lookups, and the transfusion recording the
// transfused-unit export, through their slots.
TEST(Wiring, TheProgramStartFillsTheHospitalLookupAndExportSlots)
{
    hemora::registerScreens();
    const hemora::LookupServices& s = hemora::lookupServices();
    EXPECT_TRUE(bool(s.get_from_duko_land_xrb));
    EXPECT_TRUE(bool(s.get_from_systema));
    EXPECT_TRUE(bool(s.write_konserven_to_pcs));
}

// Every slot through which a lower folder reaches a higher one is filled by the program's start,
// so no user action ends on an empty slot; the start-up check names any that is not.
TEST(Wiring, TheProgramStartLeavesNoServiceSlotUnfilled)
{
    hemora::registerScreens();
    EXPECT_EQ(hemora::unfilledServiceSlots(), QStringList()) << hemora::unfilledServiceSlots().join(u' ').toStdString();
}

// The check names what the start left empty, among them the slots that start empty by design.
TEST(Wiring, TheStartUpCheckNamesAnEmptySlot)
{
    hemora::registerScreens();
    hemora::stock::resetStockHooks();
    hemora::reports::setBefundExports(nullptr);
    const QStringList empty = hemora::unfilledServiceSlots();
    EXPECT_EQ(empty, (QStringList{"sh.SAPMATBuchung4KonsVernichten", "sh.SAPMATBuchung4KonsRetour", "sh.SAPMATBuchung4KonsLoeschen",
                                  "reports::befundExports"}))
        << empty.join(u' ').toStdString();
    // Filled again as the start fills them, for the tests after this one.
    mod_SAPMAT::installBookingHooks();
    hemora::findings::installFindingsExports();
    EXPECT_EQ(hemora::unfilledServiceSlots(), QStringList());
}

// The windows that buttons open and that the start always registers: a missing one is an error of
// the program (error 51), so each must be there.
TEST(Wiring, TheProgramStartRegistersTheWindowsTheButtonsOpen)
{
    hemora::registerScreens();
    hemora::registerStartupScreens();
    for (const char* name : {"frmPatListnew", "frmPatEdit1", "frmHonorarnote", "FrmAdress", "frmAntikUnt", "frmAnforderungen",
                             "frmAnforderungen_SAP", "frmStatInfo", "frmCoomb"})
        EXPECT_TRUE(hemora::screens::isRegistered(QString::fromLatin1(name))) << name;
}
