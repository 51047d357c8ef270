// Deleting a patient while another workstation reserves a unit for them.
#include "PatEditFixture.h"

#include "support/AfterStatement.h"

using namespace hemora;
using namespace hemora::test;

namespace {

struct PatientDelete : PatEditTest {};

// The unit is reserved after the screen's first look at the stock, while the question is open: the
// delete reads the stock again in its unit of work and refuses, and the patient stays.
TEST_P(PatientDelete, UnitReservedWhileAskingStopsTheDelete)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"));
    show(QStringLiteral("A2401001"), QStringLiteral("HUBER"));
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    db::Database other = openAnother();
    AfterStatement between(QStringLiteral("FROM blutban1"), [&] {
        other.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, Pnr, AUFNAHME, AKTIV) "
                                     "VALUES ('EKK1', 'K1', 'EK', 'RES', 'A2401001', '1', -1)"));
    });
    press("CLoeschen");
    ASSERT_TRUE(between.fired());
    const QStringList shown = prompts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ACHTUNG: Das "))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Für diesen Patienten sind in der aktuellen Blutbank Konserven zugeteilt!")));
    EXPECT_EQ(activeMaster(QStringLiteral("A2401001")).size(), 1);
    EXPECT_TRUE(w("Picture11")->isVisible());
    EXPECT_FALSE(readLog().contains(QStringLiteral("frmPatListNew_CLoeschen_50060")));
}

}  // namespace

HEMORA_DB_TEST_SUITE(PatientDelete);
