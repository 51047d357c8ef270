// The detail buttons of the admission screen: the patient number handed to the patient-data
// program, and the mother-child button.
#include "core/Module10_files.h"
#include "patients/AdmissionFixture.h"
#include "core/DdeLink.h"

#include <thread>

namespace hemora::test {
namespace {

struct AdmissionDetails : AdmissionTest {
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        setSetting(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("c:\\programme\\pat_data.exe"));
        Module10::setPartnerWaitForTest(100);
        platform::clearShellCalls();
    }
    void TearDown() override
    {
        platform::clearShellCalls();
        Module10::setPartnerWaitForTest(5000);
        AdmissionTest::TearDown();
    }
    // Presses a button while the patient-data program answers one poke; what it received.
    QStringList pressAnswered(const std::function<void()>& press)
    {
        dde::Partner partner(QStringLiteral("pat_data"));
        QStringList received;
        std::thread program([&] { received = partner.serve(1, 5000); });
        press();
        program.join();
        return received;
    }
};

TEST_P(AdmissionDetails, PatientNumberReachesThePatientDataProgram)
{
    frmPateinneux1& s = open();
    s.setKnownPatient(S::Known::PatientNumber, QStringLiteral("M2403001"));

    // Started on every press, also while the program answers.
    for (int press = 1; press <= 2; ++press) {
        EXPECT_EQ(pressAnswered([&] { s.Command1_Click(); }), QStringList{"Frm_pat_data|Text1|M2403001"});
        EXPECT_EQ(platform::shellCalls().size(), press);
    }
    EXPECT_EQ(platform::shellCalls().front().target, "c:/programme/pat_data.exe");
    EXPECT_TRUE(prompts().isEmpty());

    // Nobody answers: one more start, then the message.
    platform::clearShellCalls();
    s.Command1_Click();
    EXPECT_EQ(platform::shellCalls().size(), 2);
    EXPECT_EQ(prompts(), QStringList{"Kann leider keine Verbindung aufbauen!"});

    // The local patient marked among the matches.
    s.addGridRow(S::Grid::SSDataGrid1, {QStringLiteral(" M2403009 "), QStringLiteral("MUSTER")});
    s.selectGridRow(S::Grid::SSDataGrid1, 0);
    EXPECT_EQ(pressAnswered([&] { s.Command5_Click(); }), QStringList{"Frm_pat_data|Text1|M2403009"});
    EXPECT_EQ(child<QLabel>("lPNR3")->text(), "M2403009");
}

TEST_P(AdmissionDetails, MotherChildButtonNotYetAvailable)
{
    frmPateinneux1& s = open();
    s.Command_MUKI_Click();
    EXPECT_EQ(prompts(), QStringList{"\"Mutter/Kind Informationen vorhanden\" ist in dieser Version nicht verfügbar."});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

HEMORA_DB_TEST_SUITE(AdmissionDetails);

}  // namespace
}  // namespace hemora::test
