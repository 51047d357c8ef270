// A further admission of a known local patient: the proposed admission number, the history and the
// presets of the screen.
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "patients/AdmissionFixture.h"

namespace hemora::test {
namespace {

// Seeds admissions straight into patdat, then takes the screen's own path to a further admission:
// search by name, mark a row, click. The tests read the outcome mainly from captions, buttons,
// panels and tabs.
struct FurtherAdmission : AdmissionTest {
    // The key intPd is pnr plus auf, for example M24030010001 for admission 0001 of M2403001, so a
    // patient can have several rows as long as auf differs. Without a day, tagesnumm stays null.
    void admission(const QString& pnr, const QString& auf, const QVariant& day = QVariant())
    {
        row("patdat", {"intPd", "pnr", "Aufnahme", "tagesnumm", "aktiv"}, {pnr + auf, pnr, auf, day, -1});
    }
    // Finds the patient by name and takes the marked row over.
    void takeOver(frmPateinneux1& s, const QString& name = QStringLiteral("MUSTER"))
    {
        s.setFieldText(S::Field::Tname, name);
        s.search();
        // ASSERT_GE leaves this helper only, not the calling test: with an empty grid nothing is
        // clicked and the caller runs on into its own expectations. Row 0 is taken unseen, so the
        // name must bring the wanted patient to the top.
        ASSERT_GE(s.gridRowCount(S::Grid::PatDat), 1);
        s.selectGridRow(S::Grid::PatDat, 0);
        s.CAufnehmen_Click();
    }
};

TEST_P(FurtherAdmission, ProposedAdmissionNumber)
{
    struct Case {
        const char* name;
        std::vector<const char*> patdat;
        const char* transfused;  // last verabr_k admission, "" none
        bool queued;
        bool bloodGroup;
        const char* expected;
    };
    // The expected number is one above the highest found in patdat, the queue or verabr_k, padded
    // to four digits: patdat 0002 with a transfusion at 0005 gives 0006, patdat 0006 with the same
    // transfusion gives 0007. Text such as ABCD does not count as a number, so that patient starts
    // at 0001.
    const Case cases[] = {
        {"nine admissions", {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009"}, "", false, true, "0010"},
        {"no admission", {}, "", false, true, "0001"},
        {"not a number", {"ABCD"}, "", false, true, "0001"},
        {"queued first", {}, "", true, true, "0002"},
        {"queued later", {"0002"}, "", true, true, "0003"},
        {"transfused ahead", {"0002"}, "0005", false, true, "0006"},
        {"transfused behind", {"0006"}, "0005", false, true, "0007"},
        // A number once used is never proposed again, whatever the blood group shows.
        {"no blood group", {"0005"}, "", false, false, "0006"},
        {"no blood group, two admissions", {"0001", "0002"}, "", false, false, "0003"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("M24030%1").arg(++n, 2, 10, QLatin1Char('0'));
        // The line above has already raised n, so the first case is PATB. The queued cases are the
        // fourth and fifth, hence PATE and PATF in the closing check of the prompts; a case
        // inserted ahead of them shifts those letters.
        const QString name = QStringLiteral("PAT%1").arg(QChar(u'A' + n));
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "aktiv"},
            {pnr + name, pnr, name, QStringLiteral("EVA"), QStringLiteral("01.02.1970"),
             c.bloodGroup ? QVariant(QStringLiteral("A +")) : QVariant(), -1});
        for (const char* auf : c.patdat) admission(pnr, QString::fromLatin1(auf));
        // For "" the first character is the terminating zero, so no transfusion row is written.
        if (*c.transfused)
            row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme"},
                {pnr + c.transfused, QStringLiteral("K1"), QStringLiteral("EK"), pnr, QString::fromLatin1(c.transfused)});
        if (c.queued) queue(pnr, QStringLiteral("0001"), n, name);
        frmPateinneux1& s = open();
        takeOver(s, name);
        EXPECT_EQ(s.caption(S::Caption::LAufnahme), c.expected) << c.name;
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter)) << c.name;
        closeScreen();
    }
    // Only the search's notes on the queued patients.
    EXPECT_EQ(prompts(), (QStringList{"Ein Patient mit dem Namen PATE befindet sich bereits in Ihrer Arbeitsliste",
                                      "Ein Patient mit dem Namen PATF befindet sich bereits in Ihrer Arbeitsliste"}));
}

// 9999 has no successor of four digits. The takeover must then end without a proposal, whichever
// way the user leaves the error message.
TEST_P(FurtherAdmission, NoNumberAfterTheLastOne)
{
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    admission(QStringLiteral("M2403001"), QStringLiteral("9999"));
    frmPateinneux1& s = open();
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        // The answer has to be scripted before the takeover, because the error comes up during the
        // click.
        ErrDesk::instance().scriptChoices({choice});
        takeOver(s);
        EXPECT_FALSE(s.isButtonEnabled(S::Button::CWeiter)) << choice;
        // 0000 is what 10000 would become if it were cut to its last four digits.
        EXPECT_NE(s.caption(S::Caption::LAufnahme), "0000") << choice;
        // Both choices run on the same screen. Cancelling gives "&Weiter" back, so the second pass
        // starts from an enabled button and its check for a disabled one means something.
        s.cancel();
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CWeiter)) << choice;
    }
}

TEST_P(FurtherAdmission, HistoryNoticesAndPresets)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("AK_SCR_VALUE"), 1);
    setSetting(QStringLiteral("MUKI"), 1);
    setSetting(QStringLiteral("KREUZBLUT"), 2);
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    patient(QStringLiteral("M2403002"), QStringLiteral("MUSTERKIND"), QStringLiteral("EVA"));
    admission(QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("20240301007"));
    // Wannein holds date and time with nothing between them: 2024.03.01 followed by 09:00:00. The
    // caption l_DCT is expected to show the date part alone, turned round to 01.03.2024.
    row("dCoombs", {"INTDC", "pnr", "aufnahme", "erg", "Wannein", "aktiv"},
        {QStringLiteral("D1"), QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("negativ"),
         QStringLiteral("2024.03.0109:00:00"), -1});
    row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
        {QStringLiteral("A1"), QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("Anti-K"), -1});
    // The link row joins the two patients created above, M2403001 in PNRMU and M2403002 in PNRKI.
    // It is what Command_MUKI needs to be shown and enabled; BAUER further down has no such row.
    row("muki", {"INTMUKI", "PNRMU", "PNRKI", "AKTIV"},
        {QStringLiteral("MK1"), QStringLiteral("M2403001"), QStringLiteral("M2403002"), -1});
    frmPateinneux1& s = open();
    s.setBoxState(S::Box::Ch_Kreuzblut, 1);  // the previous patient's crossmatch sample
    // Proves that the tick really changed the value. Otherwise the "0" expected after the takeover
    // could have been there from the start.
    ASSERT_NE(s.sKreuzblutBis(), "0");
    takeOver(s, QStringLiteral("MUSTER"));

    EXPECT_EQ(s.sKreuzblutBis(), "0");
    EXPECT_EQ(s.caption(S::Caption::LAufnahme), "0002");
    EXPECT_TRUE(s.isPanelVisible(S::Panel::Frame1));
    EXPECT_EQ(s.caption(S::Caption::Label7), "20240301007");
    EXPECT_EQ(s.caption(S::Caption::l_DCT), "letzter DCT: negativ 01.03.2024");
    // Only the end of the text is compared, so what stands before it in LabelInfo is left open.
    EXPECT_TRUE(s.caption(S::Caption::LabelInfo).endsWith(QStringLiteral(" AK-Anmerkungen gefunden!")));
    EXPECT_TRUE(s.isButtonVisible(S::Button::Command_MUKI) && s.isButtonEnabled(S::Button::Command_MUKI));
    EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 1);
    EXPECT_EQ(s.boxState(S::Box::ChBgrBest), 0);
    // The takeover swaps the panels, moves to tab 2 and locks tab 0, so no other patient can be
    // searched for until the admission is cancelled or finished.
    EXPECT_TRUE(s.isPanelVisible(S::Panel::PicPatN2));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::PicNeuaufnahme));
    EXPECT_EQ(s.currentTab(), 2);
    EXPECT_FALSE(s.isTabEnabled(0));
    EXPECT_TRUE(s.timer1()->isActive());
    EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403001");
    s.cancel();

    // Without a link, without a day number, and the first admission keeps its presets.
    setSetting(QStringLiteral("PAT_LFDNR"), 0);
    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "aktiv"},
        {QStringLiteral("B1"), QStringLiteral("B2403001"), QStringLiteral("BAUER"), QStringLiteral("MAX"),
         QStringLiteral("01.02.1970"), QStringLiteral("0 -"), -1});
    takeOver(s, QStringLiteral("BAUER"));
    EXPECT_EQ(s.caption(S::Caption::LAufnahme), "0001");
    EXPECT_FALSE(s.isButtonVisible(S::Button::Command_MUKI) || s.isButtonEnabled(S::Button::Command_MUKI));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::Frame1));
    // The Coombs result of MUSTER must not remain standing for the next patient.
    EXPECT_EQ(s.caption(S::Caption::l_DCT), "");
}

// "&Markierten Patienten aufnehmen" without a marked row: the read of the marked patient fails, the
// further admission does not start and "&Weiter" stores nothing.
TEST_P(FurtherAdmission, NoAdmissionWithoutAMarkedPatient)
{
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    account(QStringLiteral("K1"), QStringLiteral("STAT1"));
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
    s.search();
    ASSERT_GE(s.gridRowCount(S::Grid::PatDat), 1);
    s.findChild<DataGrid*>(QStringLiteral("PatDat"))->clearSelection();
    // A negative index means that no row is marked. The search did find the patient, so the
    // failure below comes from the missing mark and not from an empty grid.
    ASSERT_LT(s.selectedGridRow(S::Grid::PatDat), 0);
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        ErrDesk::instance().scriptChoices({choice});
        // Read before the click, so that exactly one new error is counted in each pass, however
        // many came earlier.
        const int before = ErrDesk::instance().errorsShown();
        s.CAufnehmen_Click();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1) << choice;
        // The search page stays: no known-patient panel with a proposal was prepared.
        EXPECT_TRUE(s.isTabEnabled(0)) << choice;
        EXPECT_EQ(s.currentTab(), 0) << choice;
        // 0001 is the number this patient would be offered, as he has no row in patdat. Its
        // absence shows that no proposal was made.
        EXPECT_NE(s.caption(S::Caption::LAufnahme), "0001") << choice;
        EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "") << choice;
    }
    s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
    // Two answers are laid ready for commit(), since the errors are answered from the script and
    // not by a user.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure, ErrDesk::LeaveProcedure});
    EXPECT_NE(s.commit(), S::CommitOutcome::Stored);
    // The setup wrote no admission, so a single row here could only have come from the clicks or
    // from commit().
    EXPECT_EQ(count(QStringLiteral("patdat")), 0);
    EXPECT_EQ(count(QStringLiteral("Pat_stat")), 0);
}

HEMORA_DB_TEST_SUITE(FurtherAdmission);

}  // namespace
}  // namespace hemora::test
