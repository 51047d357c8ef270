// The detail buttons of the admission screen: the patient number handed to the patient-data
// program, and the mother-child button.
#include "patients/Frm_MutterKind.h"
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
        // A skip in the base set-up returns only from that function, so it has to be checked again
        // here before settings are touched.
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
        // The partner serves on its own thread because the press runs on this one; `received` may
        // be read only after the join.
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
        // The calls add up from set-up on, so one start per press gives 1, then 2.
        EXPECT_EQ(platform::shellCalls().size(), press);
    }
    // The setting's backslashes arrive as forward slashes.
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
    // The marked row wins over the known patient M2403001, and its surrounding blanks are dropped
    // before the number is sent and shown.
    EXPECT_EQ(pressAnswered([&] { s.Command5_Click(); }), QStringList{"Frm_pat_data|Text1|M2403009"});
    EXPECT_EQ(child<QLabel>("lPNR3")->text(), "M2403009");
}

TEST_P(AdmissionDetails, MotherChildButtonOpensTheDisplay)
{
    frmPateinneux1& s = open();
    QString mode;
    screens::ScreenHooks h;
    h.create = [] { return new Frm_MutterKind; };
    h.setMode = [&](QWidget* w, const QString& m) {
        mode = m;
        static_cast<Frm_MutterKind*>(w)->setMode(m);
    };
    // The operation's name is ignored: whichever one is requested runs `formstart`.
    h.operation = [](QWidget* w, const QString&) { static_cast<Frm_MutterKind*>(w)->formstart(); };
    screens::registerScreen(Frm_MutterKind::Name, h);
    s.setKnownPatient(IAdmissionScreen::Known::PatientNumber, QStringLiteral(" M2403009 "));
    s.Command_MUKI_Click();
    EXPECT_EQ(mode, "ANZEIGEN");
    auto* w = static_cast<Frm_MutterKind*>(screens::instance(Frm_MutterKind::Name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LBL_PNR"))->text(), "M2403009");
    // The number has no mother-child link here, so the message appears while the window still
    // opens with the trimmed number.
    EXPECT_EQ(prompts(), QStringList{"Die Patientennummer wurde in der MUKI-Verknüpfung nicht gefunden M2403009"});
    w->close();
    // Deferred deletions are delivered now, so a closed window waiting for one does not outlive
    // the test body.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

HEMORA_DB_TEST_SUITE(AdmissionDetails);

}  // namespace
}  // namespace hemora::test
