// The issue screen: the rebuilt list of prepared units, the confirmation with its refusals and
// questions, the booking of each unit as one unit of work, the release of other patients, the
// delivery notes of an external house, and the movement sweep when the screen closes.
#include "core/Guard.h"
#include "data/Requests.h"
#include "units/IssueFixture.h"
#include "support/MasterReads.h"
#include "core/MainMenu.h"

#include "core/ErrDesk.h"
#include "core/ErrDeskWindow.h"
#include "platform/Platform.h"
#include "core/MDIForm1_menus.h"
#include "core/Proc.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/Module9.h"
#include "units/IssueTables.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmStatInfo.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace hemora::test {
namespace {

// ---- the list

TEST_P(UnitIssue, ListShowsPreparedUnitsWithTheirCellsAndColumns)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "APO1", "100", "0001");
    prepared(QStringLiteral("U3"), "EK", "100", "0001", "BER", QString(" "));  // no blood group: not listed
    prepared(QStringLiteral("U4"), "EK", "100", "0001", "RES");                  // reserved only
    prepared(QStringLiteral("U5"), "EK", "200", "0001", "BEE");
    // A second assignment row of U1 for the same admission: marked "***", never shown.
    addAssignment(QStringLiteral("U1"), "EK", "100", "0001", "BER", QStringLiteral("A +"), "x");
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    open();
    EXPECT_EQ(listColumn("KNR"), (QStringList{"U2", "U1", "U5"}));
    EXPECT_EQ(listColumn("PNR"), (QStringList{" 100", " 100", " 200"}));
    EXPECT_EQ(listColumn("BGR"), (QStringList{" ", "A +", "A +"}));
    EXPECT_EQ(listColumn("GDAT"), (QStringList{"01.01.1950", "01.01.1950", "01.01.1950"}));
    EXPECT_EQ(listColumn("ABLDATUM"), (QStringList{"20.04.2026", "20.04.2026", "20.04.2026"}));
    // The external house's code stands where the operation date would.
    EXPECT_EQ(listColumn("OPDATUM"), (QStringList{"2026.04.02", "2026.04.02", "H1"}));
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("Name = '***'")), 1);
    EXPECT_EQ(list().columnAt(5).caption, QStringLiteral("G"));
    EXPECT_EQ(list().columnAt(2).widthTwips, 2600);
    EXPECT_FALSE(list().columnAt(8).visible);
    EXPECT_FALSE(c<QPushButton>("schliessen")->isEnabled());
    EXPECT_TRUE(c<QPushButton>("pbExit")->isEnabled());
    EXPECT_EQ(issue_->mIssueRunning, 0);
    // A click on marked rows enables the actions.
    mark({QStringLiteral("U1")});
    EXPECT_TRUE(c<QPushButton>("schliessen")->isEnabled());
}

TEST_P(UnitIssue, EmptyListSaysSo)
{
    open();
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_FALSE(c<QLabel>("LBerStatus")->isHidden());
    EXPECT_EQ(c<QLabel>("LBerStatus")->text(), QStringLiteral("Keine Konserven mit dem Status BEREIT gefunden!"));
}

TEST_P(UnitIssue, CrossmatchDateColumns)
{
    struct Case {
        int xTest;
        const char *c7, *c8, *stored;
    };
    for (const Case& k : {Case{0, "2026.04.02", " ", "2026.04.02"}, Case{1, "30.03.2026", " ", "30.03.2026"},
                          Case{2, "2026.04.02", "30.03.2026", "30.03.2026"}}) {
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM konszu"));
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        db().execute(QStringLiteral("DELETE FROM konsbew"));
        settings::setInteger(QStringLiteral("X_TEST_DATUM"), k.xTest);
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        open();
        EXPECT_EQ(list().cell(0, QStringLiteral("OPDATUM")), QString::fromLatin1(k.c7)) << k.xTest;
        EXPECT_EQ(list().cell(0, QStringLiteral("XDATUM")), QString::fromLatin1(k.c8)) << k.xTest;
        EXPECT_EQ(list().columnAt(8).visible, k.xTest == 2) << k.xTest;
        EXPECT_EQ(list().columnAt(7).caption, k.xTest == 1 ? QStringLiteral("X-DATUM") : QStringLiteral("OPDATUM"));
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT opdatum FROM blutaust")), QStringList{QString::fromLatin1(k.stored)});
        issue_.reset();
    }
}

TEST_P(UnitIssue, ExternalHouseCheckOfTheMarkedRows)
{
    open();
    struct Case {
        QStringList codes;
        short expected;
    };
    const Case cases[] = {{{}, 0},
                          {{"2026.04.02", "-"}, 0},
                          {{"H1", "H1"}, 1},
                          {{"H1", "H2"}, 2},
                          {{"2026.04.02", "H1"}, 2},
                          {{"H1", "2026.04.02"}, 2},
                          {{"H9"}, 0}};
    for (const Case& k : cases) {
        list().removeAll();
        c<QLabel>("LStatus")->setText(QStringLiteral("Status"));
        for (const QString& code : k.codes) {
            QStringList cells(13, QStringLiteral(" "));
            cells[7] = code;
            list().addToSelection(list().addRow(cells));
        }
        short result = -1;
        issue_->check_externe_haeuser(result);
        EXPECT_EQ(result, k.expected) << k.codes.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(c<QLabel>("LStatus")->text(),
                  k.codes.isEmpty() ? QStringLiteral("Status") : QStringLiteral("Konserven für externe Häuser prüfen!"));
    }
}

// ---- the confirmation's refusals: nothing is written

TEST_P(UnitIssue, RefusalsLeaveEverythingAsItWas)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U5"), "EK", "200", "0001", "BEE");
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    open();
    const auto unchanged = [&](const char* why, bool ready = true) {
        EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER")) << why;
        EXPECT_EQ(stockStat(QStringLiteral("U5")), QStringLiteral("BEE")) << why;
        EXPECT_EQ(count(QStringLiteral("blutaust")), 2) << why;
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0) << why;
        EXPECT_EQ(issue_->mIssueRunning, 0) << why;
        EXPECT_EQ(c<QPushButton>("schliessen")->isEnabled(), ready) << why;
    };
    // Nothing marked (the button is enabled by a click that marked rows, which were unmarked since).
    issue_->schliessen_Click();
    EXPECT_EQ(prompts(), QStringList{"Keine Konserve markiert!"});
    unchanged("none marked");

    platform::script::clearShown();
    mark({QStringLiteral("U1"), QStringLiteral("U5")});
    click("schliessen");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral(" Sie haben Konserven für unterschiedliche Standorte markiert - dies ist nicht "
                                                    "gestattet. Markieren Sie zur Ausgabe immer nur Konserven eines Standorts und "
                                                    "geben Sie diese aus!")});
    unchanged("two locations");

    // A ward of an external house is served through the delivery-note module.
    platform::script::clearShown();
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 0);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    list().clearSelection();
    mark({QStringLiteral("U5")});
    click("schliessen");
    EXPECT_EQ(prompts(), QStringList{"Die Ausgabe für Beta Bert muss mittels Lieferscheinmodul erfolgen, da es eine "
                                     "Konservenausgabe nach extern ist!!"});
    // A dropped issue refills the list, which waits for the next marking.
    unchanged("external ward", false);
    // Marked before a unit of an own ward, the external ward is refused all the same.
    platform::script::clearShown();
    list().clearSelection();
    mark({QStringLiteral("U5"), QStringLiteral("U1")});
    click("schliessen");
    EXPECT_EQ(prompts(), QStringList{"Die Ausgabe für Beta Bert muss mittels Lieferscheinmodul erfolgen, da es eine "
                                     "Konservenausgabe nach extern ist!!"});
    unchanged("external ward among others", false);
}

TEST_P(UnitIssue, AutologousUnitsAskOncePerUnitAndNoDropsTheWholeIssue)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("E1"), "EB", "100", "0001", "RES");
    prepared(QStringLiteral("E2"), "EB", "100", "0001", "RES");
    open();
    mark({QStringLiteral("U1")});
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    click("schliessen");
    const QString q = QStringLiteral("In Ihrem Kühlschrank befinden sich noch autologe Konserven für  Patient(in) Alpha Anna. "
                                     "Wollen Sie dennoch eine nicht Autologe-Konserve ausgeben?");
    EXPECT_EQ(prompts(), (QStringList{q, q}));
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 1);
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

// An archived row of an autologous unit is no unit in the refrigerator: nothing is asked for it.
TEST_P(UnitIssue, AnArchivedAutologousRowAsksNothing)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("E3"), "EB", "100", "0001", "RES");
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'E3'"));
    open();
    mark({QStringLiteral("U1")});
    click("schliessen");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
}

// With the taker asked first the warnings still come before it: No drops the issue, no taker asked.
TEST_P(UnitIssue, TheWarningsAreAnsweredBeforeTheTakerIsAsked)
{
    settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("E1"), "EB", "100", "0001", "RES");
    prepared(QStringLiteral("E2"), "EB", "100", "0001", "RES");
    open();
    mark({QStringLiteral("U1")});
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    click("schliessen");
    EXPECT_EQ(prompts().size(), 2);
    EXPECT_TRUE(c<QGroupBox>("Frm_Uebernehmer")->isHidden());
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    EXPECT_EQ(issue_->mIssueRunning, 0);

    // Answered Yes twice: the taker is asked, and its OK issues the unit.
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbYes);
    mark({QStringLiteral("U1")});
    click("schliessen");
    EXPECT_EQ(prompts().size(), 2);
    ASSERT_FALSE(c<QGroupBox>("Frm_Uebernehmer")->isHidden());
    c<QLineEdit>("Text1")->setText(QStringLiteral("Pfleger Paul"));
    click("Command1");
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
}

TEST_P(UnitIssue, AutologousModuleQuestionAndItsAbsence)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), -1);
    open();
    // Not wired in this version: the check fails and the issue is dropped, never made unwarned.
    mark({QStringLiteral("U1")});
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));

    lookupServices().EigenblutVorhanden4Patient = [](const QString& pnr, db::Database&) { return pnr == QLatin1String("100"); };
    mark({QStringLiteral("U1")});
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    click("schliessen");
    EXPECT_EQ(prompts(), QStringList{"Für den Patienten sind bereits Eigenblut - Konserven im Eigenblutmodul vorhanden !!!!\r\n"
                                     "wollen Sie wirklich Fremdblutkonserven ausgeben ?"});
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    mark({QStringLiteral("U1")});
    platform::script::answer(platform::vbYes);
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
}

TEST_P(UnitIssue, DailyJobNotRunRefusesAndClosesTheScreen)
{
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 1);
    row("heute", {"intheute", "datum", "lfdnr"}, {"1", "30.03.2026", 1});
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1")});
    click("schliessen");
    EXPECT_EQ(prompts(), QStringList{"Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                     "Konserven können deswegen nicht ausgegeben werden !!"});
    EXPECT_EQ(platform::script::shown().first().title, QString::fromUtf8(frmKonsAusgabe::kCaption));
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    EXPECT_TRUE(issue_->isHidden());
}

// ---- the booking

TEST_P(UnitIssue, IssueOfAWardUnitWithEmergencyMarkAndDuplicateRowSkipped)
{
    settings::setInteger(QStringLiteral("KONSAUS_NOTFALL"), 1);
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U1"), "EK", "200", "0001");  // the same unit prepared for a second patient
    open();
    ASSERT_EQ(list().rowCount(), 2);
    c<QCheckBox>("chk_notfallausgabe")->setChecked(true);
    userClickRow(list(), 0, Qt::ControlModifier);
    userClickRow(list(), 1, Qt::ControlModifier);
    click("schliessen");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(issue_->mUnitCount, 1);
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT ausdatum || '|' || ausdat || '|' || vonwo || '|' || NOTFALLAUSGABE FROM konsbew "
                                      "WHERE aktiv = -1")),
              QStringList{"31.03.2026|2026.03.31|AUSGABE1210:15:00|-1"});
    EXPECT_EQ(count(QStringLiteral("blutaust")), 0);
    EXPECT_EQ(notes_, QStringList{"U1 EK 100 0001"});
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

// Counts the paints of a widget.
struct PaintCount : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// A booking's update points paint nothing: the list is painted once, after the booking's unit of
// work, and shows the list as it stands then; directly and through the taker dialog alike. It is
// read once after the last unit (the closing refill finds it standing) and stands as a refill
// leaves it.
TEST_P(UnitIssue, ABookingPaintsItsListOnceWhenItHasEnded)
{
    static int reads = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.contains(QStringLiteral("FROM blutaust b WHERE"))) ++reads;
    });
    const auto unwatch = qScopeGuard([] { db::setStatementWatcher(nullptr); });
    for (const int taker : {0, 1}) {
        SCOPED_TRACE(taker);
        settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), taker);
        const QString a = QStringLiteral("P%1A").arg(taker), b = QStringLiteral("P%1B").arg(taker);
        prepared(a, "EK", "100", "0001");
        prepared(b, "EK", "100", "0001");
        open();
        QCoreApplication::processEvents();
        PaintCount paints;
        list().tableView()->viewport()->installEventFilter(&paints);
        mark({a});
        paints.n = 0;
        reads = 0;
        click("schliessen");
        if (taker == 1) {
            c<QLineEdit>("Text1")->setText(QStringLiteral("Schwester Eva"));
            click("Command1");
        }
        EXPECT_EQ(stockStat(a), QStringLiteral("AUS"));
        EXPECT_FALSE(listColumn("KNR").contains(a));
        EXPECT_TRUE(listColumn("KNR").contains(b));
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(list().selectedCount(), 0);
        // The road through the taker ends as the refill leaves it; the direct one enables it again.
        EXPECT_EQ(c<QPushButton>("schliessen")->isEnabled(), taker == 0);
        EXPECT_TRUE(c<QPushButton>("Command2")->isEnabled());
        EXPECT_EQ(paints.n, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.n, 1) << "a paint was left for later";
        list().tableView()->viewport()->removeEventFilter(&paints);
        issue_.reset();
    }
}

// The unit's note prints the patient as the booking read the master, inside its unit of work after
// the unit's lock; no read of the master follows the booking.

TEST_P(UnitIssue, TheNotePrintsThePatientAsTheBookingReadIt)
{
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
    Module9::statusServices().konsbegleitschein_bar = [this](const QString& knr, const QString&, const QString& pnr, const QString&,
                                                            const QString&, short, db::Database& db) {
        // The note's own read, as the report module makes it when no row is held.
        const db::Recordset* held = heldPatientRow(pnr);
        const db::Recordset rs =
            held ? *held : db.query(QStringLiteral("SELECT name FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
        notes_ << knr + QLatin1Char(' ') + (held ? QStringLiteral("held ") : QStringLiteral("read ")) + vb::trim(rs.text(QStringLiteral("name")));
    };
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    test::watchMasterReads();
    click("schliessen");
    const test::MasterReads& reads = test::stopMasterReads();
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(notes_, (QStringList{"U1 held Alpha", "U2 held Alpha"}));
    EXPECT_EQ(reads.outsideAUnit, 0);
}

// The issue's log lines go once its unit has ended: an unwritable log ("go on") undoes nothing and
// is no failure of the issue. The unit stands issued, the issue is said and its note prints, and a
// second try is not needed (it would be refused as not ready).
TEST_P(UnitIssue, AnUnwritableIssueLogLeavesTheIssueSaidWithItsNote)
{
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
    const QString log = platform::ProgramFile(QStringLiteral("TEST_KONSERVEN.LOG"));
    QFile::remove(log);
    ASSERT_TRUE(QDir().mkpath(log));
    const auto removeLog = qScopeGuard([log] { QDir(log).removeRecursively(); });
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1")});
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    const int shownBefore = ErrDesk::instance().errorsShown();
    menus::say(QString());
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(menus::said(), QStringLiteral("Konserve U1 EK ausgegeben an Patient 100, Aufnahme 0001"));
    EXPECT_EQ(notes_, QStringList{"U1 EK 100 0001"});
    EXPECT_GT(ErrDesk::instance().errorsShown(), shownBefore);
    EXPECT_TRUE(ErrDesk::instance().window()->report().number.startsWith(QStringLiteral("75 ")))
        << ErrDesk::instance().window()->report().number.toStdString();
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

TEST_P(UnitIssue, AFailureMidwayLeavesTheUnitWhollyUnbooked)
{
    settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    click("schliessen");
    ASSERT_FALSE(c<QGroupBox>("Frm_Uebernehmer")->isHidden());
    c<QRadioButton>("OptionButton1_1")->click();
    EXPECT_EQ(issue_->mLocationKind, QStringLiteral("SUBDEPOT"));
    c<QLineEdit>("Text1")->setText(QStringLiteral("Pfleger Paul"));
    // The hand-over record of the first unit fails after its status and movement were written;
    // the user goes on each time.
    Proc::failStepForTest(QStringLiteral("write_to_subdepot"), 7);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    menus::say(QString());
    click("Command1");
    // Only the unit that was issued is said.
    EXPECT_EQ(menus::said(), QStringLiteral("Konserve U2 EK ausgegeben an Patient 100, Aufnahme 0001"));
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND aktiv = -1 AND ausdat IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 1);
    EXPECT_EQ(count(QStringLiteral("kons_subdepot"), QStringLiteral("KNR = 'U1'")), 0);
    // The second unit stands booked whole, and only its note was printed.
    EXPECT_EQ(stockStat(QStringLiteral("U2")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT subdepot || '|' || UEBERNOMMEN FROM kons_subdepot")), QStringList{"SUBDEPOT|Pfleger Paul"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT UEBERNOMMEN FROM konsbew WHERE knr = 'U2' AND aktiv = -1")), QStringList{"PFLEGER PAUL"});
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U2'")), 0);
    EXPECT_EQ(notes_, QStringList{"U2 EK 100 0001"});
    EXPECT_EQ(listColumn("KNR"), QStringList{"U1"});
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

TEST_P(UnitIssue, AUnitNoLongerReadyForThePatientIsNotHandedOver)
{
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    open();
    // Meanwhile another workstation issued the unit.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'U1'"));
    mark({QStringLiteral("U1")});
    click("schliessen");
    c<QRadioButton>("OptionButton1_1")->click();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    menus::say(QString());
    click("Command1");
    EXPECT_EQ(menus::said(), QString());
    EXPECT_EQ(count(QStringLiteral("kons_subdepot")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu")), 1);
}

TEST_P(UnitIssue, AUnitBeingIssuedOnAnotherWorkstationIsRefusedWhenThatBookingEnds)
{
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1")});
    click("schliessen");
    c<QRadioButton>("OptionButton1_1")->click();
    // The other workstation's booking of the same unit is under way and ends a little later; this
    // one's check must wait for it instead of reading the unit as still prepared.
    std::atomic<bool> booking{false};
    std::thread other([&] {
        db::Database own = openAnother();
        // Its booking as its own gate granted it: only its timing matters here.
        const guard::SetUp booked(own);
        own.transaction([&] {
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'U1'"));
            booking = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!booking) std::this_thread::yield();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    click("Command1");
    other.join();
    EXPECT_EQ(count(QStringLiteral("kons_subdepot")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'U1'")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu")), 1);
}

// The list was read before another workstation released the unit from patient 100 and prepared it
// for 200: the booking hands it to nobody, 200's preparation stands, and the list shows it for 200.
TEST_P(UnitIssue, AUnitPreparedMeanwhileForAnotherPatientIsNotIssuedFromTheOldList)
{
    for (int multiple : {0, 1}) {
        SCOPED_TRACE(multiple);
        for (const char* t : {"blutban1", "konszu", "konsbew", "kr_anal", "blutaust"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), multiple);
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        open();
        ASSERT_EQ(listColumn("PNR"), QStringList{" 100"});
        db::Database other = openAnother();
        {
        // The other workstation's assignment as its gate granted it.
        const guard::SetUp assigned(other);
        other.transaction([&] {
            other.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
            other.execute(QStringLiteral("UPDATE blutban1 SET Pnr = '200', AUFNAHME = '0001' WHERE KNR = 'U1'"));
        });
        }
        other.close();
        addAssignment(QStringLiteral("U1"), "EK", "200", "0001", "BER");
        mark({QStringLiteral("U1")});
        platform::script::clearShown();
        const QString protocol = ErrDesk::instance().protocolText();
        click("schliessen");
        // A refusal, not a failure: no error window, the gate's text said.
        EXPECT_EQ(ErrDesk::instance().protocolText(), protocol);
        EXPECT_TRUE(platform::script::shownPrompts().contains(
            QStringLiteral("Die Konserve U1 EK ist für den Patienten 100 nicht zur Ausgabe bereit und wurde nicht ausgegeben.")))
            << platform::script::shownPrompts().join(u'|').toStdString();
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || Pnr FROM blutban1 WHERE KNR = 'U1'")), QStringList{"BER|200"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || '|' || stat FROM konszu WHERE knr = 'U1' AND aktiv = -1")), QStringList{"200|BER"});
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0);
        EXPECT_EQ(listColumn("PNR"), QStringList{" 200"});
        issue_.reset();
    }
}

// An expired unit is refused at the booking and nothing is booked for it; it is usable on its
// expiry day, and the expiry is read in either stored form. The other marked unit is issued.
TEST_P(UnitIssue, AnExpiredUnitIsRefusedAndTheOthersAreIssued)
{
    struct Case {
        const char* abldat;
        const char* shown;  // nullptr: issued
    };
    const Case cases[] = {{"2026.03.30", "30.03.2026"}, {"30.03.2026", "30.03.2026"}, {"2026.03.31", nullptr},
                          {"31.03.2026", nullptr},      {"", "fehlt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abldat);
        for (const char* t : {"blutban1", "konszu", "konsbew", "kr_anal", "blutaust"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        platform::script::clearShown();
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        prepared(QStringLiteral("U2"), "EK", "100", "0001");
        db().execute(QStringLiteral("UPDATE blutban1 SET abldat = ? WHERE KNR = 'U1'"), {QString::fromLatin1(c.abldat)});
        open();
        mark({QStringLiteral("U1"), QStringLiteral("U2")});
        click("schliessen");
        EXPECT_EQ(stockStat(QStringLiteral("U2")), QStringLiteral("AUS"));
        if (c.shown) {
            EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Konserve U1 EK ist abgelaufen (Ablaufdatum ") + QString::fromLatin1(c.shown) +
                                             QStringLiteral(") und wurde nicht ausgegeben.")});
            EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
            EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND ausdat IS NOT NULL")), 0);
            EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 1);
            EXPECT_EQ(listColumn("KNR"), QStringList{"U1"});
            EXPECT_EQ(issue_->mUnitCount, 1);
        } else {
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
            EXPECT_EQ(issue_->mUnitCount, 2);
        }
        issue_.reset();
    }
}

// A mislabelled tube typed her "A +" and the A unit was crossmatched "JA" from it; the lab has
// corrected her stored group to "0 +" since. The list shows the stored group, and the booking
// refuses the unit; a crossmatch past its validity, without a date or without a compatible
// verdict is refused too. The fitting unit marked with it goes out.
TEST_P(UnitIssue, TheGateRefusesAGroupHerStoredGroupForbidsAndALapsedCrossmatch)
{
    struct Case {
        const char* name;
        const char* bgr;        // of U1
        const char* aladat;     // of U1's movement
        const char* verdict;    // of U1's crossmatch, nullptr: none
        const char* movement;   // the movement's Status
        const char* refusal;    // nullptr: issued
        const char* day = nullptr;  // the crossmatch's day, where it matters
    };
    const Case cases[] = {
        {"stored group forbids it", "A +", "2026.04.03", "JA", "",
         "Die Konserve U1 EK (A +) passt nicht zur Blutgruppe 0 + des Patienten 100 und wurde nicht ausgegeben."},
        {"crossmatch lapsed", "0 +", "2026.03.27", "JA", "",
         "Die Kreuzprobe der Konserve U1 EK für den Patienten 100 (Aufnahme 0001) ist seit 27.03.2026 abgelaufen, bitte erneut kreuzen."},
        {"crossmatch valid today", "0 -", "2026.03.31", "JA", "", nullptr},
        {"no date", "0 +", "", "JA", "",
         "Die Kreuzprobe der Konserve U1 EK für den Patienten 100 (Aufnahme 0001) hat kein Gültigkeitsdatum und gilt als abgelaufen, "
         "bitte erneut kreuzen."},
        {"incompatible verdict", "0 +", "2026.04.03", "NEIN", "",
         "Die Konserve U1 EK hat für den Patienten 100 (Aufnahme 0001) keine verträgliche Kreuzprobe und wurde nicht ausgegeben."},
        {"no verdict", "0 +", "2026.04.03", nullptr, "",
         "Die Konserve U1 EK hat für den Patienten 100 (Aufnahme 0001) keine verträgliche Kreuzprobe und wurde nicht ausgegeben."},
        {"released without crossmatch today", "0 +", "2026.04.03", "O_KT", "", nullptr, "2026.03.31"},
        {"released without crossmatch the day before", "0 +", "2026.04.03", "O_KT", "",
         "Die Konserve U1 EK für den Patienten 100 (Aufnahme 0001) wurde ohne Kreuzprobe freigegeben: bitte kreuzen oder erneut "
         "freigeben und wurde nicht ausgegeben.",
         "2026.03.30"},
        {"crossmatched elsewhere, valid", "0 +", "2026.04.03", nullptr, "FK", nullptr},
        {"crossmatched elsewhere, lapsed", "0 +", "2026.03.30", nullptr, "FK",
         "Die Kreuzprobe der Konserve U1 EK für den Patienten 100 (Aufnahme 0001) ist seit 30.03.2026 abgelaufen, bitte erneut kreuzen."},
    };
    db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EK'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"blutban1", "konszu", "konsbew", "kr_anal", "blutaust"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = '100'"));
        platform::script::clearShown();
        prepared(QStringLiteral("U1"), "EK", "100", "0001", "BER", QString::fromLatin1(c.bgr));
        prepared(QStringLiteral("U2"), "EK", "100", "0001", "BER", QStringLiteral("0 +"));
        db().execute(QStringLiteral("UPDATE konsbew SET aladat = ?, Status = ? WHERE knr = 'U1'"),
                     {QString::fromLatin1(c.aladat), QString::fromLatin1(c.movement)});
        if (c.verdict) db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = ? WHERE knr = 'U1'"), {QString::fromLatin1(c.verdict)});
        else db().execute(QStringLiteral("DELETE FROM kr_anal WHERE knr = 'U1'"));
        if (c.day) db().execute(QStringLiteral("UPDATE kr_anal SET Anadatum = ? WHERE knr = 'U1'"), {QString::fromLatin1(c.day)});
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = '100'"));
        open();
        EXPECT_EQ(listColumn("PATBGR"), (QStringList{"0 +", "0 +"}));
        mark({QStringLiteral("U1"), QStringLiteral("U2")});
        click("schliessen");
        EXPECT_EQ(stockStat(QStringLiteral("U2")), QStringLiteral("AUS"));
        if (c.refusal) {
            EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
            EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND (ausdat IS NOT NULL OR vonwo IS NOT NULL)")), 0);
            EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 1);
            EXPECT_EQ(listColumn("KNR"), QStringList{"U1"});
            EXPECT_EQ(issue_->mUnitCount, 1);
        } else {
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
        }
        issue_.reset();
    }
}

TEST_P(UnitIssue, MultipleCrossmatchReleaseRaisesOnlyTheActiveRequestOnce)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    admission("300", "0001", "-", "S1");
    patient("300", "Gamma", "Gert");
    prepared(QStringLiteral("U1"), "EK", "300", "0001");
    request("300", "EK", 2, 0, -1);
    request("300", "EK", 5, 3, 0);
    open();
    ASSERT_EQ(list().rowCount(), 2);
    // Patient 300's finding asks for a re-test: the assignment stays, met again by the second pass.
    row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "NACHTEST"}, {"k300", "U1", "EK", "300", "0001", -1});
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, QStringLiteral("PNR")) == QLatin1String(" 100")) userClickRow(list(), r, Qt::ControlModifier);
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Kanz || '/' || K_rest || '/' || aktiv FROM Patkr_a ORDER BY aktiv")),
              (QStringList{"2/1/-1", "5/3/0"}));
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("pnr = '300'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutaust")), 0);
}

// While the unit is issued to 100, another workstation assigns patient 300 a further unit (its
// count 1 -> 0). Giving 300 this unit back counts on the row as it then stands: 1, not 2.
TEST_P(UnitIssue, MultipleCrossmatchReleaseCountsOnTheRequestAsItStands)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    admission("300", "0001", "-", "S1");
    patient("300", "Gamma", "Gert");
    prepared(QStringLiteral("U1"), "EK", "300", "0001");
    request("300", "EK", 2, 1, -1);
    open();
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, QStringLiteral("PNR")) == QLatin1String(" 100")) userClickRow(list(), r, Qt::ControlModifier);
    std::atomic<bool> assigning{false};
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            // Its assignment screen's own write of the request.
            requests::grantOwnRow(own, QStringLiteral("300"), QStringLiteral("0001"), QStringLiteral("EK"));
            own.execute(QStringLiteral("UPDATE Patkr_a SET K_rest = K_rest - 1 WHERE pnr = '300'"));
            assigning = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!assigning) std::this_thread::yield();
    click("schliessen");
    other.join();
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Kanz || '/' || K_rest FROM Patkr_a")), QStringList{"2/1"});
}

TEST_P(UnitIssue, JourneyWithOneDatabaseForTheAssociation) { journey(1); }
TEST_P(UnitIssue, JourneyWithExternalHousesOfTheirOwn) { journey(0); }

TEST_P(UnitIssue, DeliveryNoteNumbersOfTwoWorkstationsDiffer)
{
    db::Database other = openAnother();
    QString first, second;
    Write_spec_for_hemora::write_to_Lieferschein_neu(first, QStringLiteral("U1"), QStringLiteral("EK"), "", "", "", "100", "0001", "", db());
    Write_spec_for_hemora::write_to_Lieferschein_neu(second, QStringLiteral("U2"), QStringLiteral("EK"), "", "", "", "200", "0001", "", other);
    EXPECT_EQ(first, QStringLiteral("2026/00001"));
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(count(QStringLiteral("liefer_daten")), 2);
    // A failed line takes its number back with it.
    Proc::failStepForTest(QStringLiteral("write_to_Lieferschein"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    QString third;
    Write_spec_for_hemora::write_to_Lieferschein_neu(third, QStringLiteral("U3"), QStringLiteral("EK"), "", "", "", "200", "0001", "", db());
    EXPECT_TRUE(third.isEmpty());
    EXPECT_EQ(count(QStringLiteral("liefer_daten")), 2);
}

// ---- closing

TEST_P(UnitIssue, ClosingIsRefusedWhileAnIssueRuns)
{
    open();
    issue_->mIssueRunning = -1;
    EXPECT_FALSE(issue_->Form_Unload());
    EXPECT_EQ(prompts(), QStringList{"Fenster kann nicht geschlossen werden,\r\nda Computer mit Ausgabe noch nicht fertig ist\r\n"
                                     "Bitte versuchen Sie es später noch einmal"});
    EXPECT_EQ(platform::script::shown().first().title, QStringLiteral("Ausgabe"));
    issue_->mIssueRunning = 0;
    EXPECT_TRUE(issue_->Form_Unload());
}

TEST_P(UnitIssue, SweepRepairsIssuedUnitsWithoutMovementRow)
{
    settings::setText(QStringLiteral("DB_TRIM"), QStringLiteral("TRIM"));
    // X: issued to 100/0001 without its movement row; 200 holds an issue row and a dropped one.
    row("blutban1", {"INTB1OLD", "KNR", "bart", "stat", "Pnr", "AUFNAHME", "AKTIV"}, {"EKX", "X", "EK", "AUS", "100", "0001", -1});
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "vonwo", "aktiv"}, {"b1", "200", "0001", "X", "EK", "AUSGABE1208:00:00", -1});
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "vonwo", "aktiv"}, {"b2", "200", "0002", "X", "EK", "CHK_EXIT", -1});
    // Y: issued with its movement row in place; Z: holder blank.
    row("blutban1", {"INTB1OLD", "KNR", "bart", "stat", "Pnr", "AUFNAHME", "AKTIV"}, {"EKY", "Y", "EK", "AUS", "100", "0001", -1});
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "vonwo", "aktiv"}, {"y1", "100", "0001", "Y", "EK", "AUSGABE", -1});
    row("blutban1", {"INTB1OLD", "KNR", "bart", "stat", "Pnr", "AUFNAHME", "AKTIV"}, {"EKZ", "Z", "EK", "AUS", " ", "0001", -1});
    open();
    EXPECT_TRUE(issue_->Form_Unload());
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT was || '|' || ausdatum || '|' || vonwo FROM konsbew WHERE knr = 'X' AND pnr = '100' "
                                      "AND aktiv = -1")),
              QStringList{"MANUKONS|31.03.2026|AUSGABE1210:15:00"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Aufnahme || '|' || aktiv FROM konsbew WHERE knr = 'X' AND pnr = '200' ORDER BY Aufnahme")),
              (QStringList{"0001|0", "0002|-1"}));
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr IN ('Y', 'Z')")), 1);
}

// With the emergency setting the sweep's booking carries its own value, so it can be told from an
// issue at the counter (-1 or 0).
TEST_P(UnitIssue, SweepMarksItsBookingAsTheSweeps)
{
    settings::setInteger(QStringLiteral("KONSAUS_NOTFALL"), 1);
    row("blutban1", {"INTB1OLD", "KNR", "bart", "stat", "Pnr", "AUFNAHME", "AKTIV"}, {"EKX", "X", "EK", "AUS", "100", "0001", -1});
    open();
    EXPECT_TRUE(issue_->Form_Unload());
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT was || '|' || NOTFALLAUSGABE FROM konsbew WHERE knr = 'X' AND aktiv = -1")),
              QStringList{"MANUKONS|-10"});
}

// A workstation that stopped between an assignment and its completion leaves a ready unit without
// its movement row: the booking writes it, or the unit would stand issued with no issue booked.
TEST_P(UnitIssue, AReadyUnitWithoutItsMovementRowIsBookedWithOne)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    db().execute(QStringLiteral("DELETE FROM konsbew"));
    open();
    mark({QStringLiteral("U1")});
    click("schliessen");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || '|' || Aufnahme || '|' || was || '|' || vonwo FROM konsbew WHERE knr = 'U1' "
                                      "AND aktiv = -1")),
              QStringList{"100|0001|MANUKONS|AUSGABE1210:15:00"});
}

// The assignment's completion on another workstation writes the movement while this booking waits
// for the unit's lock: the booking marks that movement and writes none of its own, or the unit would
// stand issued on two movements.
TEST_P(UnitIssue, AMovementWrittenWhileTheBookingWaitsForTheUnitIsTheOneMarked)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    db().execute(QStringLiteral("DELETE FROM konsbew"));
    open();
    mark({QStringLiteral("U1")});
    std::atomic<bool> completing{false};
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            own.query(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1' AND aktiv = -1") + own.forUpdate());
            own.execute(QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, was, aktiv) "
                                       "VALUES ('OTHER', '100', '0001', 'U1', 'EK', 'MANUKONS', -1)"));
            completing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!completing) std::this_thread::yield();
    click("schliessen");
    other.join();
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTKRANAL || '|' || vonwo FROM konsbew WHERE knr = 'U1' AND aktiv = -1")),
              QStringList{"OTHER|AUSGABE1210:15:00"});
}

TEST_P(UnitIssue, WardInformationOfTheFirstMarkedUnitsPatient)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U5"), "EK", "200", "0001", "BEE");
    open();

    // The start registers the window: without it the button is an error of the program, protocolled.
    mark({QStringLiteral("U5")});
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    click("Command2");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmStatInfo ist nicht verfügbar")));

    registerStatInfoWindow();
    QStringList seen;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmStatInfo*>(screens::instance(QStringLiteral("frmStatInfo")));
        ASSERT_TRUE(w);
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->activations() > 0; }, 5000));
        modal = QApplication::activeModalWidget() == w;
        seen = {w->Label2->text(), w->Label3->text(), w->Label6->text(), w->Label7->text(), w->Label4->text(), w->Label5->text()};
        w->close();
    });
    click("Command2");
    EXPECT_TRUE(modal);
    EXPECT_EQ(seen, (QStringList{"200", "0001", "Beta", "01.01.1950", "EXT1", "KEXT1"}));
    EXPECT_EQ(screens::instance(QStringLiteral("frmStatInfo")), nullptr);
}

TEST_P(UnitIssue, DsnLogLeavesThePasswordsOut)
{
    if (isServer()) GTEST_SKIP() << "the log line reads the local file's connect text";
    gDbConnect = QStringLiteral("ODBC;DSN=blut;UID=u;PWD=geheim1;Pwd=geheim2;PASSWORD=geheim3");
    settings::setInteger(QStringLiteral("LOG_DSN_BEI_KONS_AUSGABE"), 1);
    const QString path = platform::ProgramFile(QStringLiteral("DSN_AUSGABE.Log"));
    QFile::remove(path);
    open();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(line.startsWith(QStringLiteral("2026.03.3110:15:00\t"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("DSN=blut"))) << line.toStdString();
    for (const char* secret : {"geheim1", "geheim2", "geheim3"}) EXPECT_FALSE(line.contains(QString::fromLatin1(secret))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("\r\n")));
}

HEMORA_DB_TEST_SUITE(UnitIssue);

}  // namespace
}  // namespace hemora::test
