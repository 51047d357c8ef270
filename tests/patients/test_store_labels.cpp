// What an admission prints and orders once it is stored: day-number, DiaMed and unit-request
// labels, the findings print of an acute issue with the antibody differentiation screen, and the
// Ortho orders for single tests.
#include "patients/CommitFixture.h"
#include "core/ErrDesk.h"
#include "core/MDIForm1.h"
#include "core/Proc.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/StartupTables.h"
#include "support/TestEnv.h"

namespace hemora::test {
namespace {

// Stores admissions through the admission form and checks what the commit sends out: print jobs at
// the recording printers, and orders at a replaced Ortho export. The fixture turns both into short
// strings that the tests compare whole, so a surplus, missing or misplaced output shows up. A test
// sets its switches first, fills the form, clears what was recorded and then commits. A second
// fixture adds a main window for the acute issue, where a screen opens between storing and
// printing the finding. The last test makes a step of the store fail and checks that nothing has
// gone out.
struct StoreLabels : CommitTest {
    // The findings print of an acute issue names its user.
    void addTables(schema::Catalog& c) override
    {
        CommitTest::addTables(c);
        // The startup tables go into a throwaway catalog from which only pcode is taken, and only
        // if the base fixture has not brought it already. The other startup tables stay out of the
        // test schema.
        schema::Catalog startup;
        schema::addStartupTables(startup);
        if (!c.table(QStringLiteral("pcode"))) c.add(*startup.table(QStringLiteral("pcode")));
    }
    void SetUp() override
    {
        CommitTest::SetUp();
        if (IsSkipped()) return;
        // Takes the place of the export and notes each call as one string: patient/admission,
        // field11, the test's patient number, text2, and the flags with X for -1 and a dot for
        // anything else. "M2403001/0002||M2403001||.X........" thus means both texts empty and the
        // second of ten flags set. An empty patient or test list would throw at at(0). The 0
        // returned is the export's result to the caller.
        lookupServices().Ortho_Export = [this](std::vector<OrthoPatient>& p, std::vector<OrthoTest>& t, db::Database&) -> short {
            QString flags;
            for (short f : t.at(0).flags) flags += f == -1 ? QLatin1Char('X') : QLatin1Char('.');
            orders << p.at(0).pnr + QLatin1Char('/') + p.at(0).aufnahme + QLatin1Char('|') + p.at(0).field11 +
                          QLatin1Char('|') + t.at(0).pnr + QLatin1Char('|') + t.at(0).text2 + QLatin1Char('|') + flags;
            return 0;
        };
    }
    // Each print job as "document xcopies".
    QStringList jobs() const
    {
        QStringList out;
        for (const reports::PrintJob& j : printers->jobs()) out << QStringLiteral("%1 x%2").arg(j.document).arg(j.copies);
        return out;
    }
    // An index past the last job gives an empty text instead of a failed assertion, because
    // value() falls back to a default job.
    QString jobText(int i) const { return printers->jobs().value(i).text.join(QLatin1Char('\n')); }
    // The emergency group with its formula and a positive screen, as the acute issue enters it.
    static void emergencyGroup(frmPateinneux1& s, const char* group, const char* c, const char* d)
    {
        s.sBgrAkut() = QString::fromLatin1(group);
        s.setEmergencyValue(S::Emergency::vlxRhC1, QString::fromLatin1(c));
        s.setEmergencyValue(S::Emergency::vlxRhD_1_m1, QString::fromLatin1(d));
        s.setEmergencyValue(S::Emergency::vlxRhE1, QStringLiteral("ee"));
        // The two results are fixed and opposed, so each caller gets a positive screen whatever
        // group and formula it passes.
        s.setEmergencyValue(S::Emergency::vlxPosNegNT2, QStringLiteral("negativ"));
        s.setEmergencyValue(S::Emergency::vlxPosNegNT1, QStringLiteral("positiv"));
    }

    // Filled by the export replacement, one entry per call. A test that commits more than once and
    // compares per case has to clear it.
    QStringList orders;
};

TEST_P(StoreLabels, DayNumberLabels)
{
    // The two label counts differ on purpose: x2 in the result shows that the ordinary count was
    // used, x3 that of the order extension.
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("ANZAHL_TAGESETIKETTEN"), 2);
    setSetting(QStringLiteral("ANZ_PATETIK_B_AUFTR_ERW"), 3);
    struct Case {
        const char* name;
        bool further, extension;
        const char* units;
        int keineBeiKonserven;
        QStringList printed;
    };
    // With the switch at 1, requested units suppress the day label for first and further
    // admissions alike, but not for an order extension. With the switch at 0 the units make no
    // difference.
    const Case cases[] = {
        {"first admission", false, false, "", 0, {"TAGETIK.rpt x2"}},
        {"first admission with units", false, false, "2", 1, {}},
        {"units without the switch", false, false, "2", 0, {"TAGETIK.rpt x2"}},
        {"order extension", true, true, "2", 1, {"TAGETIK.rpt x3"}},
        {"further admission with units", true, false, "2", 1, {}},
    };
    for (const Case& c : cases) {
        // Both tables are emptied, so no patient or admission stored by one case is there to
        // influence the next.
        db().execute(QStringLiteral("DELETE FROM patdat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        setSetting(QStringLiteral("KEINE_ETIK_BEI_KONSERVEN"), c.keineBeiKonserven);
        frmPateinneux1& s = c.further ? knownPatient() : newPatient();
        s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ5"));
        if (c.extension) {
            s.setBoxState(S::Box::C_auftrag, 1);
            s.setCaption(S::Caption::Label7, QStringLiteral("20240314009"));
        }
        // Looks at the first character only: an empty text means no unit request, and the product
        // list is left alone.
        if (*c.units) {
            s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK"));
            s.setFieldText(S::Field::TKonsanzahl, QString::fromLatin1(c.units));
        }
        printers->clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << c.name;
        EXPECT_EQ(jobs(), c.printed) << c.name;
        if (!c.printed.isEmpty()) {
            const QString text = jobText(0);
            // An extension prints the number standing in Label7, here one of 14 March. Other
            // admissions get a number of the current day, and only its beginning 2024031500 is
            // compared.
            EXPECT_TRUE(text.contains(c.extension ? QStringLiteral("20240314009") : QStringLiteral("2024031500"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("AZ5"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("MUSTER, EVA"))) << text.toStdString();
        }
    }
}

// A printer that says where each print went, as a workstation without one does.
struct NotingPrinters : reports::RecordingPrinters {
    using RecordingPrinters::RecordingPrinters;
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        // The base class records the job first, so jobs() works as usual; the note is added to the
        // status line after that.
        RecordingPrinters::print(released, report, printer, paperSource, copies);
        menus::sayToo(QStringLiteral("gedruckt"));
    }
};

// The status line names the admission stored first, then each of its labels' prints.
TEST_P(StoreLabels, TheAdmissionIsSaidBeforeItsLabelsAddTheirNotes)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    auto noting = std::make_shared<NotingPrinters>(QList<reports::InstalledPrinter>{{"P1", "drv", "LPT1"}});
    // Replaces the fixture's printers for this test, so the jobs are found in noting and not in
    // printers. The fixture's object is put back at the end.
    reports::setPrinterSystem(noting);
    frmPateinneux1& s = newPatient();
    s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ5"));
    // Clears the status line, so that what is read afterwards comes from the commit alone.
    menus::say(QString());
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    ASSERT_FALSE(noting->jobs().isEmpty());
    // The whole line is compared: the admission's sentence to the left of the dash, and one note
    // for the one label printed.
    EXPECT_EQ(menus::said(), QStringLiteral("Aufnahme 0001 für Patient ") + gAdmPnr + QStringLiteral(" gespeichert \u2013 gedruckt"));
    reports::setPrinterSystem(printers);
}

// The DiaMed label carries the DiaMed number; with ASTM_ETIK_VERSION 1 every label carries the
// admission's STAND_KST number in the place of the case number, the first one drawing it.
TEST_P(StoreLabels, DiaMedLabelsAndTheLabelNumber)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 2);
    // Both rounds store a new patient and nothing is deleted between them, so the second round
    // continues the numbering of the first.
    for (int version : {0, 1}) {
        setSetting(QStringLiteral("ASTM_ETIK_VERSION"), version);
        frmPateinneux1& s = newPatient();
        s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ5"));
        printers->clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        ASSERT_EQ(jobs(), (QStringList{"TAGETIK.rpt x1", "DIAMEDETIK.RPT x2"})) << version;
        const QString number = version == 1 ? QStringLiteral("1") : QStringLiteral("AZ5");
        for (int i : {0, 1}) {
            const QStringList lines = printers->jobs().at(i).text;
            // The number may be printed between asterisks or as a line of its own. The list's
            // contains() compares whole lines, so the short number 1 is not found by chance inside
            // a longer one.
            EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("*%1*").arg(number)) ||
                        lines.contains(number))
                << version << " " << lines.join(QLatin1Char('|')).toStdString();
        }
        // The round gives the last two digits: version 0 expects 2024031501, version 1 expects
        // 2024031502.
        EXPECT_TRUE(jobText(1).contains(QStringLiteral("20240315%1").arg(version + 1, 2, 10, QLatin1Char('0'))))
            << jobText(1).toStdString();
    }
    // The second patient's number is still 1 although two kinds of label carried it, so it was
    // drawn once and then reused.
    EXPECT_EQ(value(QStringLiteral("SELECT STAND_KST FROM Patdat WHERE pnr = 'M2403002'")), "1");
}

// Association numbering: the labels print only for a number this admission created.
TEST_P(StoreLabels, AssociationNumberTakenPrintsNoLabels)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("TAGESNUMMER_QRM"), 1);
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    // The order of the rounds matters. The first creates the association number and needs no
    // answer; the second meets the same case number AZ9 again, and Yes takes over the existing
    // number.
    for (int answer : {0, int(platform::vbYes)}) {
        frmPateinneux1& s = newPatient();
        s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ9"));
        // Has to be laid ready before the commit, since the question comes up while it runs.
        if (answer) platform::script::answer(answer);
        printers->clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        if (!answer) {
            EXPECT_EQ(jobs(), (QStringList{"TAGETIK.rpt x1", "DIAMEDETIK.RPT x1"}));
            // The DiaMed label carries the admission's day number.
            EXPECT_TRUE(jobText(1).contains(QStringLiteral("BB-24-00001"))) << jobText(1).toStdString();
        } else {
            EXPECT_EQ(jobs(), QStringList{});
        }
    }
}

TEST_P(StoreLabels, UnitRequestLabels)
{
    setSetting(QStringLiteral("KONS_ETIK_BEI_ANFORDERUNG"), 1);
    setSetting(QStringLiteral("TAGETIK_FUER_KONSERVEN"), 1);
    product(QStringLiteral("TK"), 2);
    product(QStringLiteral("FFP"), 3);
    // The trailing blank makes sure that a padded product type is still recognised.
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'BT ' WHERE blutart = 'EK'"));
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'PL' WHERE blutart = 'TK'"));
    struct Case {
        const char* product;
        int tagesetiketten;
        QStringList printed;
    };
    // The request label is printed once per unit, so three units give x3. The day label for units
    // follows ANZAHL_TAGESETIKETTEN, disappears at 0, and comes for the type of EK but not for
    // that of TK.
    const Case cases[] = {
        {"EK", 2, {"KONSETIK_ANF.RPT x3", "TAGETIK_KONS.rpt x2"}},
        {"EK", 0, {"KONSETIK_ANF.RPT x3"}},
        {"TK", 2, {"KONSETIK_ANF.RPT x3"}},
        {"FFP", 2, {}},  // no product type: no label, no message
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("ANZAHL_TAGESETIKETTEN"), c.tagesetiketten);
        frmPateinneux1& s = newPatient();
        s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ5"));
        s.setBoxState(S::Box::ChBgrBest, 0);
        ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, QString::fromLatin1(c.product)));
        s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("3"));
        printers->clear();
        // Earlier prompts are dropped, so the check after the commit also proves that a product
        // without a type is passed over silently.
        platform::script::clearShown();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << c.product;
        EXPECT_EQ(jobs(), c.printed) << c.product << " " << c.tagesetiketten;
        EXPECT_TRUE(prompts().isEmpty());
        if (!c.printed.isEmpty()) {
            EXPECT_TRUE(jobText(0).contains(QStringLiteral("MUSTER"))) << jobText(0).toStdString();
        }
    }
}

// Acute issue on the main window: after the commit the differentiation screen opens in the top
// left corner for a positive screen, its menu item off, and the findings print follows.
struct StoreLabelsMenu : StoreLabels {
    void SetUp() override
    {
        StoreLabels::SetUp();
        if (IsSkipped()) return;
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        // The item must be on beforehand; otherwise finding it off when the screen opens would
        // prove nothing about the commit.
        menus::item(QStringLiteral("AKSUCHE"), main)->setVisible(true);
        menus::item(QStringLiteral("AKSUCHE"), main)->setEnabled(true);
    }
    void TearDown() override
    {
        // The admission form is closed while the main window still exists, and the menu service is
        // reset only after that window is gone. After a skipped SetUp main is null, and deleting a
        // null pointer does nothing.
        closeScreen();
        delete main;
        menus::resetMenuService();
        StoreLabels::TearDown();
    }
    MDIForm1* main = nullptr;
};

TEST_P(StoreLabelsMenu, AcuteFindingsPrintAndDifferentiationScreen)
{
    setSetting(QStringLiteral("AK_VERD_DIREKT"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 1);
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    int opened = 0;
    // Starts as true, so only the hook can turn it false, by reading the menu item at the moment
    // the screen opens.
    bool menuOn = true;
    QWidget* antik = nullptr;
    screens::ScreenHooks h;
    // A plain widget stands in for the examination screen; the test is about when and where it
    // opens, not about its content.
    h.create = [] { return new QWidget; };
    h.opened = [&](QWidget* w) {
        ++opened;
        antik = w;
        menuOn = menus::item(QStringLiteral("AKSUCHE"), main)->isEnabled();
        // The admission stands when the screen opens.
        EXPECT_EQ(count(QStringLiteral("ak_befun")), 1);
    };
    screens::registerScreen(QStringLiteral("frmAntikUnt"), h);
    // A leftover patient number from an earlier examination, which the commit is expected to
    // replace with an empty one.
    gAkPnr = QStringLiteral("OLD");
    gAcuteIssueMode = -1;
    frmPateinneux1& s = newPatient();
    emergencyGroup(s, "A +", "Cc", "D.");
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    ASSERT_EQ(opened, 1);
    EXPECT_FALSE(menuOn);
    EXPECT_EQ(gAkPnr, "");
    ASSERT_TRUE(antik && antik->parentWidget());
    // The position is read from the parent, the frame in the main window, because a widget's own
    // pos() is relative to its parent.
    EXPECT_EQ(antik->parentWidget()->pos(), QPoint(0, 0));
    const QStringList printed = jobs();
    // The day label comes first and the finding second. Only the beginning of the finding's report
    // name is compared, in any case of letters.
    ASSERT_EQ(printed.size(), 2) << printed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(printed.at(0), "TAGETIK.rpt x1");
    EXPECT_TRUE(printed.at(1).startsWith(QStringLiteral("bgrbef"), Qt::CaseInsensitive)) << printed.at(1).toStdString();
    EXPECT_TRUE(jobText(1).contains(QStringLiteral("MUSTER"))) << jobText(1).toStdString();
}

HEMORA_DB_TEST_SUITE(StoreLabelsMenu);

// The start registers the examination: without it the store is an error of the program, and the
// finding is still printed.
TEST_P(StoreLabels, AcuteDifferentiationScreenMissingIsAnInternalError)
{
    setSetting(QStringLiteral("AK_VERD_DIREKT"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 1);
    gAcuteIssueMode = -1;
    frmPateinneux1& s = newPatient();
    emergencyGroup(s, "0 -", "cc", "dd");
    platform::script::clearShown();
    // Removes the screen that the commit wants to open. The scripted choice below answers the
    // resulting error, so it must be set before the commit.
    screens::unregisterScreen(QStringLiteral("frmAntikUnt"));
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    // The error goes to the error desk's protocol and not to a message box, and the store still
    // counts as successful.
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmAntikUnt ist nicht verfügbar")));
    // The one job is the finding: PAT_LFDNR is not set in this test, and no day label is expected.
    EXPECT_EQ(jobs().size(), 1);
}

TEST_P(StoreLabels, OrthoOrdersForSingleTests)
{
    for (const char* key : {"ORTHO_AUTOVIEW", "ORTHO_AKS_ALLEINE", "ORTHO_AKS_EXTRAPROFIL4BGKURZ", "ORTHO_DCT_ALLEINE", "ORTHO_RHFO_ALLEINE"})
        setSetting(QString::fromLatin1(key), 1);
    struct Case {
        const char* name;
        bool further, bgr;
        QStringList sent;
    };
    // The three orders differ only in the flag that is set: the second for the antibody screen,
    // the seventh for the direct Coombs test, the eighth for the Rhesus formula. Admission 0002
    // shows that the patient already had one.
    const QString aks = QStringLiteral("M2403001/0002||M2403001||.X........"), dct = QStringLiteral("M2403001/0002||M2403001||......X..."),
                  rh = QStringLiteral("M2403001/0002||M2403001||.......X..");
    // The same three boxes are ticked in each case. A blood group ordered with them leaves only
    // the antibody order, and a first admission sends none.
    const Case cases[] = {
        {"single tests", true, false, {aks, dct, rh}},
        {"with blood group", true, true, {aks}},
        {"first admission", false, false, {}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patdat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        frmPateinneux1& s = c.further ? knownPatient() : newPatient();
        s.setBoxState(S::Box::ChBgrBest, c.bgr ? 1 : 0);
        for (S::Box b : {S::Box::C_AK_scr, S::Box::CdirCoombs, S::Box::Rhesus}) {
            // The box is enabled before it is ticked, so its state does not depend on what the
            // form allows at the start.
            s.setBoxEnabled(b, true);
            s.setBoxState(b, 1);
        }
        orders.clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored) << c.name;
        EXPECT_EQ(orders, c.sent) << c.name;
    }
}

// A store undone after a failure prints and orders nothing.
TEST_P(StoreLabels, AStoreUndonePrintsNothing)
{
    setSetting(QStringLiteral("PAT_LFDNR"), 1);
    setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    setSetting(QStringLiteral("KONS_ETIK_BEI_ANFORDERUNG"), 1);
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    setSetting(QStringLiteral("ORTHO_AKS_EXTRAPROFIL4BGKURZ"), 1);
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'BT'"));
    frmPateinneux1& s = knownPatient();
    s.setBoxState(S::Box::ChBgrBest, 1);
    ASSERT_TRUE(s.chooseListEntry(S::List::ComboBart, QStringLiteral("EK")));
    s.setFieldText(S::Field::TKonsanzahl, QStringLiteral("1"));
    s.setFieldText(S::Field::TDiagnose, QStringLiteral("D"));
    // Makes the named step of the store fail. The two choices scripted below let the run go on
    // past the errors without a user.
    Proc::failStepForTest(QStringLiteral("write_to_diagnose"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    ASSERT_EQ(s.commit(), S::CommitOutcome::Failed);
    EXPECT_EQ(jobs(), QStringList{});
    EXPECT_EQ(orders, QStringList{});
    // These tables must be empty again, so rows written before the failing step are taken back
    // along with the rest.
    for (const char* t : {"patein", "bgr_arbeitsplatzliste", "Patkr_a", "Patbgr_a"}) EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    // The same entries store whole on the next press, with every print.
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(jobs(), (QStringList{"TAGETIK.rpt x1", "DIAMEDETIK.RPT x1", "KONSETIK_ANF.RPT x1"}));
    // One order after two commits: the failed one has sent nothing, and the repeated one has not
    // sent twice.
    EXPECT_EQ(orders.size(), 1);
}

HEMORA_DB_TEST_SUITE(StoreLabels);

}  // namespace
}  // namespace hemora::test
