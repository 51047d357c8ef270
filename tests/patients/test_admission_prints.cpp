// The admission screen's prints: the blood-group work list one package at a time, its reprint, and
// the duplicates of a blood-group finding for a found patient and for a local match of the
// hospital-system search. The lists and the findings print through the recording printers.
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "core/StartupTables.h"
#include "core/Proc.h"
#include "patients/AdmissionFixture.h"
#include "patients/Module6_admission.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Fixture for the print tests. On top of the base it needs a work folder, the setting that names
// the day-number column, and the user table. What SetUp changes outside the database, TearDown
// puts back, because those values are globals that outlive the fixture object.
struct AdmissionPrints : AdmissionTest {
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        // The findings print reads the users: the start-up's user table beside the settings already here.
        if (!c.table(QStringLiteral("pcode"))) {
            // The start-up tables go into a catalog of their own and just this one is copied over.
            // Adding the whole set to c would bring in the settings table a second time.
            schema::Catalog startup;
            schema::addStartupTables(startup);
            c.add(*startup.table(QStringLiteral("pcode")));
        }
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        // A skip raised in the base's SetUp returns from that function alone, so this one has to
        // ask for itself before it goes on to the setting.
        if (IsSkipped()) return;
        // The folder is a member and is deleted with the fixture, so the global path is valid for
        // the length of one test and is cleared again in TearDown.
        gArbplDr = folder.path();
        setSetting(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
    }
    void TearDown() override
    {
        // googletest runs TearDown after a skipped SetUp too, so these lines must also work when
        // nothing was set.
        gArbplDr.clear();
        // The duplicate test installs a handler that holds a reference to one of its local lists.
        // Left in place, it would point to a dead object in the next test.
        reports::setLindgauBefund({});
        AdmissionTest::TearDown();
    }
    // Goes through the real button. QPushButton::click() does nothing on a disabled button, so a
    // test that presses one sees no effect at all, whereas calling the handler directly would
    // still run it.
    void press(const char* name) { child<QPushButton>(name)->click(); }
    QStringList listed() { return column(QStringLiteral("SELECT pnr FROM bgr_az ORDER BY lfdnr")); }
    // An admission of the patient with its day number, ward and a confirmed determination.
    void admission(const QString& pnr, const QString& auf, bool ward = true)
    {
        // The key joins patient and admission, for instance M2403001 and 0002 to M24030010002, so
        // one patient can have several rows. The day number repeats the admission as TG-0002,
        // which lets a printed page tell which admission was chosen.
        row("patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "aktiv"},
            {pnr + auf, pnr, auf, QStringLiteral("TG-") + auf, QStringLiteral("AZ") + auf, -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "aktiv"},
            {pnr + auf, pnr, auf, 12, 14, QStringLiteral("A +"), -1});
        // Without this row the admission exists and has a determination but no ward, which is the
        // case the duplicate's choice of admission has to cope with.
        if (ward)
            row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("ST1"), -1});
    }
    // An index without a job gives an empty text, not an out-of-range access, so a missing print
    // shows up as a failed comparison.
    QString page(int job) const { return printers->jobs().value(job).text.join(QLatin1Char('\n')); }

    QTemporaryDir folder;
};

TEST_P(AdmissionPrints, WorkListOnePackageAtATime)
{
    const QString question =
        QStringLiteral("Es sind weniger als 10 Einträge vorhanden. Wollen Sie trotzdem einen Arbeitsplatzzettel?");
    // One state of the queue with what a single press must do to it: the question asked, if one is
    // due, and the number of entries that move from the queue to the list.
    struct Case {
        const char* name;
        int queued;
        int answer;  // 0: none scripted
        QStringList prompts;
        int listed;
    };
    // The limit of 10 works twice. Below it the question comes, but not for an empty queue; above
    // it the press takes 10 and leaves the rest, so 25 queued give 10 listed and 15 still waiting.
    const Case cases[] = {
        {"3 queued, Yes: all of them", 3, platform::vbYes, {question}, 3},
        {"3 queued, No: nothing", 3, platform::vbNo, {question}, 0},
        {"25 queued: one package of 10", 25, 0, {}, 10},
        {"exactly one package", 10, 0, {}, 10},
        {"empty queue: no question, no list", 0, 0, {}, 0},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM patein"));
        db().execute(QStringLiteral("DELETE FROM bgr_az"));
        printers->clear();
        // The number is padded to seven digits, so 1 becomes P0000001. The running number is the
        // same i, which makes P0000001 the entry that must come first on the list.
        for (int i = 1; i <= c.queued; ++i) queue(QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("0002"), i);
        // The rows were written straight to the database behind the open screen. The reset reads
        // the queue again; without it the grid would still show the previous case.
        s.cancel();
        ASSERT_EQ(s.gridRowCount(S::Grid::PatEinGrid), c.queued);
        // Leaves the first tab on purpose, so that finding tab 0 current at the end proves that
        // the press went back to it.
        s.setCurrentTab(1);
        const QString seriesBefore = s.fieldText(S::Field::TStartSerie);
        platform::script::clearShown();
        // Where no answer is scripted no question is expected either, and an unexpected one fails
        // the comparison of the prompts.
        if (c.answer) platform::script::answer(c.answer);
        press("CArbeitsliste");

        EXPECT_EQ(prompts(), c.prompts);
        if (!c.prompts.isEmpty()) {
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbQuestion | platform::vbYesNo);
        }
        EXPECT_EQ(listed().size(), c.listed);
        // The first of the queue go on the list; the rest stay queued and shown.
        if (c.listed > 0) {
            EXPECT_EQ(listed().first(), "P0000001");
        }
        // Queue, grid and list must agree: what is listed has left both the table and the display.
        // With No at 3 queued, all 3 stay.
        EXPECT_EQ(count(QStringLiteral("patein")), c.queued - c.listed);
        EXPECT_EQ(s.gridRowCount(S::Grid::PatEinGrid), c.queued - c.listed);
        EXPECT_EQ(printers->jobs().size(), c.listed > 0 ? 1 : 0);
        // A new series number is drawn when a list was made and at no other time; an empty queue
        // or a No leaves the old one standing.
        EXPECT_EQ(s.fieldText(S::Field::TStartSerie) != seriesBefore, c.listed > 0);
        EXPECT_EQ(s.caption(S::Caption::Serie), s.fieldText(S::Field::TStartSerie));
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CArbeitsliste));
        EXPECT_EQ(s.currentTab(), 0);
    }
    // The rest of a package goes on the next press.
    db().execute(QStringLiteral("DELETE FROM patein"));
    db().execute(QStringLiteral("DELETE FROM bgr_az"));
    // 12 queued: the first press lists 10 without asking and leaves 2. The second finds 2, which
    // is below 10, so it asks, and after Yes the list holds 12. The second package is therefore
    // added to the first and does not replace it.
    for (int i = 1; i <= 12; ++i) queue(QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("0002"), i);
    s.cancel();
    press("CArbeitsliste");
    EXPECT_EQ(count(QStringLiteral("patein")), 2);
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    press("CArbeitsliste");
    EXPECT_EQ(prompts(), QStringList{question});
    EXPECT_EQ(listed().size(), 12);
    EXPECT_EQ(count(QStringLiteral("patein")), 0);
}

TEST_P(AdmissionPrints, AFailedListGivesTheButtonBack)
{
    // Ten entries are a full package, so no question comes between the press and the step that is
    // made to fail.
    for (int i = 1; i <= 10; ++i) queue(QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("0002"), i);
    frmPateinneux1& s = open();
    s.setCurrentTab(1);
    Proc::failStepForTest(QStringLiteral("CArbeitsliste_Click"), 3);
    // The choice must be scripted before the press, because the error comes up inside the click.
    // Leaving the procedure still has to enable the button and return to the first tab.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    press("CArbeitsliste");
    EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CArbeitsliste));
    EXPECT_EQ(s.currentTab(), 0);
}

TEST_P(AdmissionPrints, ReprintThroughTheWorkListService)
{
    QStringList calls;
    // The service is replaced by a recorder that writes into a local list by reference. It is
    // taken out again further down, before that list goes out of scope.
    lookupServices().bgr_anforderung_druck = [&](short i, short start, db::Database&) {
        calls << QStringLiteral("%1|%2").arg(i).arg(start);
    };
    frmPateinneux1& s = open();
    // In reach on the search tab.
    EXPECT_TRUE(s.isButtonVisible(S::Button::Command4));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command4));
    EXPECT_EQ(child<QPushButton>("Command4")->text(), "Nachdruck BGR ARB-Liste");
    press("Command4");
    // The comparison covers the number of calls as well as the arguments: one call, with zero for
    // both.
    EXPECT_EQ(calls, QStringList{"0|0"});
    EXPECT_TRUE(prompts().isEmpty());

    // The start fills the report engine's list: without it the button is an error of the program, nothing else.
    lookupServices().bgr_anforderung_druck = {};
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    press("Command4");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("bgr_anforderung_druck ist nicht verfügbar")));
}

TEST_P(AdmissionPrints, ReprintPrintsTheWorkPlaceList)
{
    // The entry is put on the list directly and never was in the queue, so the name on the printed
    // page can come from the list table alone.
    row("bgr_az", {"INTBGR_AZ", "pnr", "aufnahme", "Name", "druck", "lfdnr", "aktiv"},
        {QStringLiteral("K1"), QStringLiteral("P0000001"), QStringLiteral("0002"), QStringLiteral("KONTROLLE"), 0, 1, -1});
    open();
    press("Command4");
    // Has to stop the test on failure, since the next lines take the first job by index.
    ASSERT_GE(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs()[0].document.toLower(), "bgrarb.rpt");
    EXPECT_TRUE(page(0).contains(QStringLiteral("KONTROLLE"))) << page(0).toStdString();
}

TEST_P(AdmissionPrints, DuplicateForTheFoundPatientsHighestWardAdmission)
{
    // Both names begin with HUBER, so the one search text used below finds either patient and the
    // row is then picked by its number.
    patient(QStringLiteral("M2403001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"));
    patient(QStringLiteral("M2403002"), QStringLiteral("HUBERT"), QStringLiteral("OTTO"));
    admission(QStringLiteral("M2403001"), QStringLiteral("0002"));
    // Of the admissions with an active ward row, 0002 and 0010, the duplicate must be for 0010;
    // its page therefore shows TG-0010 and not TG-0002.
    admission(QStringLiteral("M2403001"), QStringLiteral("0010"));
    // An earlier ward of the highest admission no longer counts; "9" would win as a text.
    admission(QStringLiteral("M2403001"), QStringLiteral("0009"));
    db().execute(QStringLiteral("UPDATE Pat_stat SET aktiv = 0 WHERE Aufnahme = '0009'"));
    admission(QStringLiteral("M2403002"), QStringLiteral("0003"), false);

    frmPateinneux1& s = open();
    const auto duplicate = [&](const QString& pnr) {
        s.setFieldText(S::Field::Tname, QStringLiteral("HUBER"));
        s.CSuchen_Click();
        int r = 0;
        while (r < s.gridRowCount(S::Grid::PatDat) && s.gridRow(S::Grid::PatDat, r).cell("PNR") != pnr) ++r;
        s.selectGridRow(S::Grid::PatDat, r);
        s.patdat_Click();
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CBefDru));
        // Set to a value the press must change, so that the 0 afterwards was written by the button
        // and is not left over from before.
        gReprintForMpa = -1;
        printers->clear();
        platform::script::clearShown();
        press("CBefDru");
        EXPECT_EQ(gReprintForMpa, 0);
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
        // The search comes back; the button waits for the next click into the list.
        EXPECT_TRUE(s.isPanelVisible(S::Panel::FrameSuche));
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CNeuaufnahme));
        EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru));
        // With any other number of jobs the result is a text such as <0 jobs>, so the checks that
        // look for a page's content fail and name the count.
        return printers->jobs().size() == 1 ? page(0) : QStringLiteral("<%1 jobs>").arg(printers->jobs().size());
    };
    const QString numeric = duplicate(QStringLiteral("M2403001"));
    EXPECT_TRUE(numeric.contains(QStringLiteral("TG-0010"))) << numeric.toStdString();
    EXPECT_TRUE(numeric.contains(QStringLiteral("DUPLIKAT"))) << numeric.toStdString();
    EXPECT_FALSE(numeric.contains(QStringLiteral("TG-0002")));
    // No active ward row: the admission "0", which has no day number.
    const QString none = duplicate(QStringLiteral("M2403002"));
    // Must be checked together with the next line: a page that was never printed would not contain
    // TG- either.
    EXPECT_TRUE(none.contains(QStringLiteral("M2403002"))) << none.toStdString();
    EXPECT_FALSE(none.contains(QStringLiteral("TG-"))) << none.toStdString();
}

TEST_P(AdmissionPrints, DuplicateWithoutAMarkedPatientPrintsNothing)
{
    frmPateinneux1& s = open();
    // The button is normally enabled by a click into the list. Here it is forced, to reach the
    // handler with no row chosen.
    s.setButtonEnabled(S::Button::CBefDru, true);
    // An error over the missing row is answered by going on with the next statement. The handler
    // then still runs to its end, which is why the search must be back although nothing printed.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    press("CBefDru");
    EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_TRUE(s.isPanelVisible(S::Panel::FrameSuche));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
}

TEST_P(AdmissionPrints, DuplicateForTheCurrentLocalMatch)
{
    patient(QStringLiteral("M2403001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"));
    patient(QStringLiteral("M2403002"), QStringLiteral("MAIER"), QStringLiteral("OTTO"));
    admission(QStringLiteral("M2403002"), QStringLiteral("0002"));
    admission(QStringLiteral("M2403002"), QStringLiteral("0004"), false);
    // The association's findings report records what it was handed.
    QStringList handedOver;
    // Keeps patient, admission, duplicate flag and kind of output. An empty admission appears as
    // two bars side by side.
    reports::setLindgauBefund([&](const QString& pnr, QString& auf, QString&, short dup, short, short ausgabe, short, short,
                                  short, db::Database&) { handedOver << QStringLiteral("%1|%2|%3|%4").arg(pnr, auf).arg(dup).arg(ausgabe); });
    // The setting decides who prints: with 0 the screen's own findings report makes a job, with 1
    // the installed handler is called. The screen is closed and opened again in between so that
    // both passes start alike.
    for (const short lindgau : {short(0), short(1)}) {
        SCOPED_TRACE(lindgau);
        setSetting(QStringLiteral("BEFUND_LINDGAU"), lindgau);
        closeScreen();
        frmPateinneux1& s = open();
        Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm ORDER BY pnr"), {}, db());
        s.setGridVisible(S::Grid::SSDataGrid1, true);
        // The row with the focus counts, not the selection.
        s.selectGridRow(S::Grid::SSDataGrid1, 0);
        // Selection on row 0 and focus on row 1 are set apart on purpose. Ordered by number, row 1
        // is M2403002, so a page for M2403001 would mean that the selection was used.
        child<DataGrid>("SSDataGrid1")->setCurrentRow(1);
        s.setButtonVisible(S::Button::CBefDru2, true);
        EXPECT_EQ(child<QPushButton>("CBefDru2")->text(), "&BGR Befund Duplikat drucken");
        // All four start enabled, so the state afterwards shows what the click did: three stay
        // enabled, and the duplicate button is disabled and hidden when the setting is 1.
        for (S::Button b : {S::Button::CBefDru2, S::Button::CKISLOkal, S::Button::Command2, S::Button::Command3})
            s.setButtonEnabled(b, true);
        printers->clear();
        s.CBefDru2_Click();
        if (lindgau == 0) {
            ASSERT_EQ(printers->jobs().size(), 1);
            // No admission handed over: the day number is the findings report's own choice.
            EXPECT_TRUE(page(0).contains(QStringLiteral("M2403002"))) << page(0).toStdString();
            EXPECT_TRUE(page(0).contains(QStringLiteral("DUPLIKAT")));
        }
        for (S::Button b : {S::Button::CKISLOkal, S::Button::Command2, S::Button::Command3}) EXPECT_TRUE(s.isButtonEnabled(b));
        EXPECT_EQ(s.isButtonEnabled(S::Button::CBefDru2), lindgau == 0);
        EXPECT_EQ(s.isButtonVisible(S::Button::CBefDru2), lindgau == 0);
    }
    // One entry for two passes, so the handler was not called with the setting at 0. It got no
    // admission, -1 as the duplicate flag and 3 as the kind of output.
    EXPECT_EQ(handedOver, QStringList{"M2403002||-1|3"});
}

HEMORA_DB_TEST_SUITE(AdmissionPrints);

}  // namespace
}  // namespace hemora::test
