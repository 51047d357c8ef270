// The assignment screen from the request list to the completion: a unit's journey through every
// table, the counts, the checks before assigning, release, unit count and scanned numbers, the
// completion's documents and the clean-up when the screen closes.
#include "units/KonsZuweisFixture.h"
#include "support/AfterStatement.h"
#include "support/MasterReads.h"

#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/StartupTables.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "reports/Printers.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "data/LookupServices.h"

namespace hemora::test {
namespace {

const QString P1 = QStringLiteral("00000001");
const QString P2 = QStringLiteral("00000002");
const QString A1 = QStringLiteral("0001");

struct UnitAssignment : KonsZuweisTest {
    // K1 and K2 (group A +) assigned to P1's request of two, the request opened again.
    void reserveTwo()
    {
        patient(P1, QStringLiteral("A +"));
        request(P1, A1, "EK3", 2, 2);
        unit("K1", "EK3", QStringLiteral("A +"));
        unit("K2", "EK3", QStringLiteral("A +"));
        openScreen();
        openRequest();
        selectCandidate(QStringLiteral("K1"));
        selectCandidate(QStringLiteral("K2"));
        zu_->Command4->click();
        ASSERT_EQ(counts(P1), QStringLiteral("2|0"));
        openRequest();
    }

    void addTables(schema::Catalog& c) override
    {
        KonsZuweisTest::addTables(c);
        schema::addStartupTables(c);
    }
    // Opens the request of that patient and product from the list.
    void openRequestOf(const QString& pnr, const char* bart = "EK3")
    {
        for (int r = 0; r < zu_->SSDBGrid1->rowCount(); ++r)
            if (zu_->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr &&
                zu_->SSDBGrid1->cell(r, QStringLiteral("BART")) == QString::fromLatin1(bart)) {
                openRequest(r);
                return;
            }
        ADD_FAILURE() << "no request of " << pnr.toStdString();
    }
    QString konszu(const QString& knr)
    {
        return rowOf(QStringLiteral("SELECT pnr, Aufnahme, stat, new, konsbgr, abldat FROM konszu WHERE knr = ? AND aktiv = -1"), {knr});
    }
    QString konsbew(const QString& knr)
    {
        return rowOf(QStringLiteral("SELECT pnr, Aufnahme, was, aladatum, aladat, Werein, Status FROM konsbew WHERE knr = ? "
                                    "AND aktiv = -1"),
                     {knr});
    }
    int konsbewCount(const QString& knr) { return dbColumn(QStringLiteral("SELECT knr FROM konsbew WHERE knr = ?"), {knr}).size(); }
    // P1's plasma request with F1 to assign, and the mark a workstation left on K8 (EK3, reserved for
    // her) before its completion, stored with the keys as given.
    void plasmaRequestWithMarkLeftOnK8(const QString& pnr, const QString& bart, const QString& knr)
    {
        patient(P1, QStringLiteral("A +"));
        request(P1, A1, "FFP", 1, 1);
        unit("F1", "FFP", QStringLiteral("A +"));
        unit("K8", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P1, A1);
        row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new", "aktiv"},
            {pnr, A1, bart, knr, QStringLiteral("RES"), QStringLiteral("A +"), QStringLiteral("2026.04.20"), -1, -1});
    }
    // K1 (A +) assigned to P1's request of `units`, its completion still to come.
    void assignK1(int units)
    {
        patient(P1, QStringLiteral("A +"));
        request(P1, A1, "EK3", units, units);
        unit("K1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"));
        openScreen();
        openRequest();
        selectCandidate(QStringLiteral("K1"));
        zu_->Command4->click();
    }
};

TEST_P(UnitAssignment, AUnitAssignedElsewhereDuringACompletionKeepsItsMarkForItsOwnCompletion)
{
    assignK1(2);
    // While this completion waits for its work sheet, another workstation assigns a unit to its
    // own patient: that row was not read here, so its movement is its own completion's to write.
    konsZuweisServices().pause = [this](int) {
        db().execute(QStringLiteral("INSERT INTO konszu (pnr, Aufnahme, KNR, bart, stat, new, aktiv) "
                                    "VALUES ('00000002', '0001', 'K9', 'EK3', 'RES', -1, -1)"));
    };
    zu_->Command3->click();
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    EXPECT_EQ(konszu(QStringLiteral("K9")), QStringLiteral("00000002|0001|RES|-1|<NULL>|<NULL>"));
    EXPECT_EQ(konsbewCount(QStringLiteral("K9")), 0);
}

// Another workstation opens the assignment screen (the admission screen opens it without the
// module lock) between this one's assignment and its completion: the opening leaves this
// assignment's mark, so the completion writes its movement; a bag without one would never reach
// the ward's recording list. A mark left by a completion that never ran is another completion's to write.
TEST_P(UnitAssignment, AnotherWorkstationOpeningTheScreenLeavesThisAssignmentsMovementDue)
{
    patient(P2, QStringLiteral("A +"));
    assignK1(1);
    ASSERT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|-1|A +|2026.04.20"));
    // The other workstation's screen, on its own connection, while this one's completion is due.
    auto other = std::make_unique<frmKonsZuweis>();
    other->show();
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|-1|A +|2026.04.20"));
    zu_->Command3->click();
    EXPECT_EQ(konsbew(QStringLiteral("K1")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12|"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    // A mark whose completion never ran (its workstation ended): the other workstation's next
    // completion writes that movement too, under the unit's own admission.
    db().execute(QStringLiteral("INSERT INTO konszu (pnr, Aufnahme, KNR, bart, stat, konsbgr, new, aktiv) "
                                "VALUES ('00000002', '0001', 'K8', 'EK3', 'RES', 'A +', -1, -1)"));
    unit("K8", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"));
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = '00000002', AUFNAHME = '0001' WHERE KNR = 'K8'"));
    other->Command3->setEnabled(true);
    other->Command3_Click();
    EXPECT_EQ(konsbewCount(QStringLiteral("K8")), 1);
    other->close();
}

// A mark its workstation left (it ended before its completion) on a unit of the same admission but
// of a product that must be crossmatched, completed by an assignment of plasma: the unit is booked
// as one awaiting its crossmatch, with its alarm date, and gets no note "JA" of a unit that needs none.
TEST_P(UnitAssignment, AMarkLeftOnAnotherProductOfTheAdmissionIsCompletedByItsOwnProduct)
{
    plasmaRequestWithMarkLeftOnK8(P1, QStringLiteral("EK3"), QStringLiteral("K8"));
    konsZuweisRecord().clear();
    openScreen();
    openRequestOf(P1, "FFP");
    selectCandidate(QStringLiteral("F1"));
    zu_->Command4->click();
    EXPECT_EQ(konsbew(QStringLiteral("F1")), QStringLiteral("00000001|0001|MANUKONS|||12|"));
    EXPECT_EQ(konsbew(QStringLiteral("K8")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12|"));
    EXPECT_EQ(konsZuweisRecord().filter(QStringLiteral("konsbegleitschein_bar")),
              QStringList{QStringLiteral("konsbegleitschein_bar|F1|FFP|00000001|0001|JA|0")});
    EXPECT_EQ(konszu(QStringLiteral("K8")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
}

// The mark as a peer stores it, its keys padded with blanks: the completion still finds it among the
// current assignments and writes the unit's movement.
TEST_P(UnitAssignment, AMarkWithPaddedKeysIsCompleted)
{
    plasmaRequestWithMarkLeftOnK8(P1 + QStringLiteral("  "), QStringLiteral("EK3  "), QStringLiteral("K8   "));
    openScreen();
    openRequestOf(P1, "FFP");
    selectCandidate(QStringLiteral("F1"));
    zu_->Command4->click();
    EXPECT_EQ(konsbewCount(QStringLiteral("K8")), 1);
}

// The completion's movement fails and the person answers "go on": the row keeps its mark, so the
// next completion writes its movement instead of leaving the bag without one.
TEST_P(UnitAssignment, AMovementThatFailedKeepsItsMarkForTheNextCompletion)
{
    assignK1(1);
    Proc::failStepForTest(QStringLiteral("write_to_konsbew"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    zu_->Command3->click();
    EXPECT_EQ(konsbewCount(QStringLiteral("K1")), 0);
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|-1|A +|2026.04.20"));
    zu_->Command3->setEnabled(true);
    zu_->Command3_Click();
    EXPECT_EQ(konsbew(QStringLiteral("K1")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12|"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
}

// Between the assignment and the movement its completion writes, another workstation issues the
// unit (a unit without crossmatch is ready at once) or releases it: no reservation movement follows,
// which would stand as the current movement of an issued unit without its issue booking, or of a
// free one.
TEST_P(UnitAssignment, AUnitIssuedOrReleasedElsewhereBeforeItsMovementGetsNone)
{
    struct Case {
        const char* name;
        const char* elsewhere;
    } cases[] = {{"issued", "UPDATE blutban1 SET stat = 'AUS' WHERE KNR = ?"},
                 {"released", "UPDATE blutban1 SET stat = ' ', Pnr = NULL, AUFNAHME = NULL WHERE KNR = ?"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pnr = QStringLiteral("0000020%1").arg(n), knr = QStringLiteral("F%1").arg(n);
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "FFP", 1, 1);
        unit(knr, "FFP", QStringLiteral("A +"));
        openScreen();
        openRequestOf(pnr, "FFP");
        selectCandidate(knr);
        // Between the completion's read of the flagged rows and the movement the other workstation books.
        static std::function<void()> elsewhere;
        elsewhere = [&] {
            db().execute(QString::fromLatin1(c.elsewhere), {knr});
            db().execute(QStringLiteral("DELETE FROM konszu WHERE KNR = ?"), {knr});
        };
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (!elsewhere || !sql.startsWith(QStringLiteral("SELECT pnr, Aufnahme, KNR, bart, konsbgr, abldat FROM konszu"))) return;
            const auto once = std::exchange(elsewhere, nullptr);
            once();
        });
        zu_->Command4->click();
        db::setStatementWatcher(nullptr);
        EXPECT_EQ(konsbewCount(knr), 0);
        zu_.reset();
        ++n;
    }
}

// The screen keeps its statements prepared while it is open: once one completion ran, the next
// patients' prepare none anew, and each still decides on the rows as another workstation left them.
TEST_P(UnitAssignment, CompletionsOnKeptStatementsPrepareNoneAnewAndSeeWhatChangedElsewhere)
{
    const QStringList patients{QStringLiteral("00000301"), QStringLiteral("00000302"), QStringLiteral("00000303"),
                               QStringLiteral("00000304")};
    for (int i = 0; i < patients.size(); ++i) {
        patient(patients[i], QStringLiteral("A +"));
        request(patients[i], A1, "EK3", 2, 2);
        unit(QStringLiteral("K30%1").arg(i + 1), "EK3", QStringLiteral("A +"));
    }
    openScreen();
    int kept = 0;
    for (int i = 0; i < patients.size(); ++i) {
        SCOPED_TRACE(patients[i].toStdString());
        const QString knr = QStringLiteral("K30%1").arg(i + 1);
        openRequestOf(patients[i]);
        selectCandidate(knr);
        zu_->Command4->click();
        const bool released = i == patients.size() - 1;
        // The last unit goes back to the stock elsewhere between its assignment and its completion.
        if (released) {
            db::Database other = openAnother();
            other.transaction([&] {
                other.execute(QStringLiteral("DELETE FROM konszu WHERE KNR = ?"), {knr});
                other.execute(QStringLiteral("UPDATE blutban1 SET stat = ' ', Pnr = NULL, AUFNAHME = NULL WHERE KNR = ?"), {knr});
            });
        }
        zu_->Command3->click();
        EXPECT_EQ(konsbewCount(knr), released ? 0 : 1);
        const int now = db::KeepStatements::kept(zu_->connection());
        EXPECT_GT(now, 0);
        if (i == 2) {
            EXPECT_EQ(now, kept);
        }
        kept = now;
    }
}

// Each unit's movement is written under the stock row's lock its unit took first, and read after
// it: the lock is taken once a unit, not again by the movement's writer.
namespace {
int gStockLocks = 0;
}
TEST_P(UnitAssignment, ACompletionLocksEachUnitsStockRowOnceForItsMovement)
{
    patient(P1, QStringLiteral("A +"));
    const QStringList units{QStringLiteral("F1"), QStringLiteral("F2")};
    request(P1, A1, "FFP", int(units.size()), int(units.size()));
    for (const QString& knr : units) unit(knr, "FFP", QStringLiteral("A +"));
    openScreen();
    openRequestOf(P1, "FFP");
    for (const QString& knr : units) selectCandidate(knr);
    gStockLocks = 0;
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        test::fixtureStatementWatcher()(db, sql);
        // The unit's first read in the movement's unit of work, and the writer's own lock read.
        if (sql.startsWith(QLatin1String("SELECT stat FROM blutban1 WHERE knr = ?")) ||
            sql.startsWith(QLatin1String("SELECT knr FROM blutban1 WHERE knr = ?")))
            ++gStockLocks;
    });
    zu_->Command4->click();
    db::setStatementWatcher(test::fixtureStatementWatcher());
    EXPECT_EQ(gStockLocks, int(units.size()));
    for (const QString& knr : units) EXPECT_EQ(konsbewCount(knr), 1) << knr.toStdString();
}

// A crossmatched unit's movement is decided on the gate's reads: its stock row locked and her
// movements read once, by the gate, and a unit that holds her movement already gets no second one.
namespace {
int gGatedStockReads = 0, gMovementReads = 0;
}
TEST_P(UnitAssignment, ACompletionWritesACrossmatchedUnitsMovementOnTheGatesReads)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A +"));
    openScreen();
    openRequestOf(P1);
    selectCandidate(QStringLiteral("K1"));
    selectCandidate(QStringLiteral("K2"));
    zu_->Command4->click();
    ASSERT_FALSE(zu_->Frame2->isHidden());
    // K2's movement stands already (written by a completion whose mark was not cleared).
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "was", "aktiv"},
        {QStringLiteral("K2LEFT"), P1, A1, QStringLiteral("K2"), QStringLiteral("EK3"), QStringLiteral("MANUKONS"), -1});
    gGatedStockReads = gMovementReads = 0;
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        test::fixtureStatementWatcher()(db, sql);
        if (sql.startsWith(QLatin1String("SELECT stat")) && sql.contains(QLatin1String(" FROM blutban1 WHERE knr = ?"))) ++gGatedStockReads;
        if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String(" FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ?")))
            ++gMovementReads;
    });
    zu_->Command3->click();
    db::setStatementWatcher(test::fixtureStatementWatcher());
    EXPECT_EQ(gGatedStockReads, 2);
    EXPECT_EQ(gMovementReads, 2);
    EXPECT_EQ(konsbewCount(QStringLiteral("K1")), 1);
    EXPECT_EQ(konsbewCount(QStringLiteral("K2")), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTKRANAL FROM konsbew WHERE knr = 'K2'")), QStringList{"K2LEFT"});
}

// The completion a person starts reads the flagged assignments once: the status line counts this
// admission's among those rows (another admission's flagged row not), and with no analyser taking
// the units nobody reads them again.
namespace {
int gAssignmentReads = 0;
}
TEST_P(UnitAssignment, ACompletionReadsTheFlaggedAssignmentsOnce)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A +"));
    // Left by a completion of another admission that never ran; its unit left the stock.
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new", "aktiv"},
        {P2, A1, QStringLiteral("EK3"), QStringLiteral("K9"), QStringLiteral("RES"), QStringLiteral("A +"), QStringLiteral("2026.05.01"), -1, -1});
    openScreen();
    openRequestOf(P1);
    selectCandidate(QStringLiteral("K1"));
    selectCandidate(QStringLiteral("K2"));
    zu_->Command4->click();
    ASSERT_FALSE(zu_->Frame2->isHidden());
    gAssignmentReads = 0;
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        test::fixtureStatementWatcher()(db, sql);
        if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String(" FROM konszu WHERE"))) ++gAssignmentReads;
    });
    zu_->Command3->click();
    db::setStatementWatcher(test::fixtureStatementWatcher());
    // The read of the flagged rows, and each unit's assignment under its stock row's lock.
    EXPECT_EQ(gAssignmentReads, 3);
    EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Zuweisung gespeichert: 2 Konserven für Patient 00000001, Aufnahme 0001")))
        << menus::said().toStdString();
    for (const char* knr : {"K1", "K2"}) EXPECT_EQ(konsbewCount(QString::fromLatin1(knr)), 1) << knr;
    EXPECT_EQ(konsbewCount(QStringLiteral("K9")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konszu WHERE new = -1")), QStringList{});
}

// Releasing several reserved units takes every unit's stock row and assignment before the
// request's count, as every unit of work takes them: never a stock row after the request.
namespace {
QStringList gLockedReads;
}
TEST_P(UnitAssignment, AReleaseLocksEveryUnitBeforeTheRequest)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite takes the whole file for every writer";
    reserveTwo();
    ASSERT_FALSE(HasFatalFailure());
    selectReserved(QStringLiteral("K1"));
    selectReserved(QStringLiteral("K2"));
    gLockedReads.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (!sql.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive)) return;
        for (const char* table : {"blutban1", "konszu", "patkr_a"})
            if (sql.contains(QLatin1String(" FROM ") + QLatin1String(table), Qt::CaseInsensitive)) gLockedReads << QString::fromLatin1(table);
    });
    zu_->Command5->click();
    db::setStatementWatcher(nullptr);
    const qsizetype lastStock = gLockedReads.lastIndexOf(QStringLiteral("blutban1")), firstRequest = gLockedReads.indexOf(QStringLiteral("patkr_a"));
    EXPECT_EQ(gLockedReads.count(QStringLiteral("blutban1")), 2) << gLockedReads.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(firstRequest < 0 || lastStock < firstRequest) << gLockedReads.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(counts(P1), QStringLiteral("2|2"));
    EXPECT_EQ(konszu(QStringLiteral("K2")), QStringLiteral("<none>"));
}

// Brought forward again by an admission's store, the list shows the request stored meanwhile; an
// opened assignment stays as it stands.
TEST_P(UnitAssignment, BroughtForwardAgainTheListShowsTheRequestStoredMeanwhile)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    openScreen();
    ASSERT_EQ(cells(zu_->SSDBGrid1, "PNR"), QStringList{P1});
    const QString p2 = QStringLiteral("00000002");
    patient(p2, QStringLiteral("0 -"));
    request(p2, QStringLiteral("0002"), "EK3", 1, 1);
    zu_->showRequestsAnew();
    EXPECT_EQ(cells(zu_->SSDBGrid1, "PNR"), (QStringList{P1, p2}));

    openRequest(0);
    ASSERT_TRUE(zu_->Frame1->isHidden());
    const QString header = zu_->Label6->text();
    request(QStringLiteral("00000003"), QStringLiteral("0003"), "EK3", 1, 1);
    zu_->showRequestsAnew();
    EXPECT_TRUE(zu_->Frame1->isHidden());
    EXPECT_EQ(zu_->Label6->text(), header);
    EXPECT_EQ(zu_->SSDBGrid1->rowCount(), 2) << "the list behind an opened assignment read again";
}

TEST_P(UnitAssignment, UnitJourneyWithCrossmatchFromCandidateToMovementAndBack)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    unit("K1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"));
    unit("K2", "EK3", QStringLiteral("0 -"), QStringLiteral("2026.04.25"));
    unit("K3", "EK3", QStringLiteral("B +"));
    unit("K4", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.10"), QStringLiteral("+++"));

    openScreen();
    ASSERT_EQ(zu_->SSDBGrid1->rowCount(), 1);
    EXPECT_EQ(zu_->SSDBGrid1->row(0).cells.join(QLatin1Char('|')),
              QStringLiteral("00000001|0001|Huber|Eva|14.07.1980|M|A +|EK3|2|2|0"));
    openRequest();
    EXPECT_TRUE(zu_->Frame1->isHidden());
    EXPECT_FALSE(zu_->Frame2->isHidden());
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("2"));
    EXPECT_EQ(zu_->Label8->text(), QStringLiteral("14.07.1980"));
    EXPECT_EQ(candidates(), QStringList{QStringLiteral("K1")});
    // "0 -" is the second alternative of "A +": ticking it searches again.
    EXPECT_EQ(zu_->Check_BGR[1]->text(), QStringLiteral("0 -"));
    zu_->Check_BGR[1]->setChecked(true);
    EXPECT_EQ(candidates(), (QStringList{QStringLiteral("K2"), QStringLiteral("K1")}));

    selectCandidate(QStringLiteral("K1"));
    EXPECT_TRUE(zu_->Command4->isEnabled());
    zu_->Command4->click();
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|-1|A +|2026.04.20"));
    EXPECT_EQ(counts(P1), QStringLiteral("2|1"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("1"));
    EXPECT_EQ(cells(zu_->SSDBGrid2, "KNR"), QStringList{QStringLiteral("K1")});
    EXPECT_EQ(cells(zu_->SSDBGrid2, "ABLDAT"), QStringList{QStringLiteral("20.04.2026")});
    EXPECT_EQ(candidates(), QStringList{QStringLiteral("K2")});
    EXPECT_EQ(konsbewCount(QStringLiteral("K1")), 0);
    EXPECT_FALSE(zu_->Frame2->isHidden());  // needs a crossmatch: no completion by itself

    zu_->Command3->click();
    EXPECT_EQ(konsbew(QStringLiteral("K1")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12|"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    EXPECT_EQ(konsZuweisRecord(), QStringList{QStringLiteral("kreuz_dru|00000001")});
    EXPECT_EQ(paused_, 2000);
    EXPECT_FALSE(zu_->Frame1->isHidden());
    EXPECT_TRUE(zu_->Frame2->isHidden());
    ASSERT_EQ(zu_->SSDBGrid1->rowCount(), 1);
    EXPECT_EQ(zu_->SSDBGrid1->cell(0, QStringLiteral("K_REST")), QStringLiteral("1"));

    // Release: the unit is free again, one more unit to provide, the assignment row gone.
    openRequest();
    selectReserved(QStringLiteral("K1"));
    EXPECT_TRUE(zu_->Command5->isEnabled());
    zu_->Command5->click();
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("|||-1"));
    EXPECT_EQ(counts(P1), QStringLiteral("2|2"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("2"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("<none>"));
    EXPECT_EQ(konsbewCount(QStringLiteral("K1")), 1);  // a release writes no movement
    EXPECT_TRUE(candidates().contains(QStringLiteral("K1")));
}

TEST_P(UnitAssignment, UnitsWithoutCrossmatchAreReadyAndCompletedAtOnceInHouseAndExternal)
{
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external);
        const QString pnr = external ? P2 : P1;
        const QString knr = external ? QStringLiteral("F2") : QStringLiteral("F1");
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "FFP", 1, 1);
        unit(knr, "FFP", QStringLiteral("A +"));
        if (external) {
            settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
            settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
            settings::setInteger(QStringLiteral("LS_EINZEL_DRUCK"), 1);
            row("konten", {"stat", "ext_kurz", "aktiv"}, {QStringLiteral("EXT1"), QStringLiteral("HAUS2"), -1});
            row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {pnr, A1, QStringLiteral("EXT1"), -1});
        }
        konsZuweisRecord().clear();
        openScreen();
        openRequestOf(pnr, "FFP");
        selectCandidate(knr);
        zu_->Command4->click();
        EXPECT_EQ(stock(knr, "FFP"), pnr + QStringLiteral("|0001|") + (external ? QStringLiteral("BEE") : QStringLiteral("BER")) +
                                         QStringLiteral("|-1"));
        EXPECT_EQ(konszu(knr), pnr + QStringLiteral("|0001|") + (external ? QStringLiteral("BEE") : QStringLiteral("BER")) +
                                   QStringLiteral("|0|A +|2026.04.20"));
        EXPECT_EQ(konsbew(knr), pnr + QStringLiteral("|0001|MANUKONS|||12|"));
        QStringList expected{QStringLiteral("konsbegleitschein_bar|%1|FFP|%2|0001|JA|0").arg(knr, pnr)};
        if (external) expected << QStringLiteral("LS_EINZEL_DRUCK_START|KONSZU|%1|FFP|%2|0001|EXT1|HAUS2").arg(knr, pnr);
        expected << QStringLiteral("kreuz_dru|") + pnr;  // no analyser step: the completion was not the user's
        EXPECT_EQ(konsZuweisRecord(), expected);
        // The status line names the completed assignment, not the store before it.
        EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Zuweisung gespeichert: 1 Konserve für Patient ") + pnr +
                                             QStringLiteral(", Aufnahme 0001")))
            << menus::said().toStdString();
        EXPECT_FALSE(zu_->Frame1->isHidden());
        EXPECT_EQ(counts(pnr, "FFP"), QStringLiteral("1|0"));
    }
}

TEST_P(UnitAssignment, CountsFollowTheUnitsBooked)
{
    struct C {
        int rest, selected;
        const char* label9;
        const char* counts;  // Kanz|K_rest of the product's row, Kanz 2 before
        bool minus;
    } cases[] = {{3, 2, "1", "2|1", true}, {2, 3, "0", "3|0", false}, {0, 1, "0", "3|0", false}};
    int n = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(n);
        const QString pnr = QStringLiteral("0000010%1").arg(n);
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "EK3", 2, c.rest);
        // A request row of another product of the admission keeps its counts.
        request(pnr, A1, "FFP", 5, 5);
        // Listed with k_rest 0 while the admission holds a reserved unit.
        if (c.rest == 0)
            row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"},
                {pnr, A1, QStringLiteral("EK3"), QStringLiteral("R0"), QStringLiteral("RES"), -1});
        QStringList units;
        for (int i = 0; i < c.selected; ++i) {
            units << QStringLiteral("C%1%2").arg(n).arg(i);
            unit(units.last(), "EK3", QStringLiteral("A +"));
        }
        openScreen();
        openRequestOf(pnr);
        for (const QString& u : units) zu_->SSDBGrid3->addToSelection(zu_->SSDBGrid3->bookmark(static_cast<int>(candidates().indexOf(u))));
        zu_->zuweisung_start();
        EXPECT_EQ(zu_->Label9->text(), QString::fromLatin1(c.label9));
        EXPECT_EQ(counts(pnr), QString::fromLatin1(c.counts));
        EXPECT_EQ(counts(pnr, "FFP"), QStringLiteral("5|5"));
        EXPECT_EQ(zu_->Command7->isEnabled(), c.minus);
        for (const QString& u : units) EXPECT_EQ(stock(u), pnr + QStringLiteral("|0001|RES|0"));
        ++n;
        zu_.reset();
    }
}

TEST_P(UnitAssignment, UnitThatLostItsStockRowIsNotCountedAndNoSelectionChangesNothing)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 3, 3);
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A +"));
    openScreen();
    openRequest();
    zu_->zuweisung_start();  // none selected
    EXPECT_EQ(counts(P1), QStringLiteral("3|3"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("3"));
    selectCandidate(QStringLiteral("K1"));
    selectCandidate(QStringLiteral("K2"));
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'K2'"));
    zu_->Command4->click();
    EXPECT_EQ(counts(P1), QStringLiteral("3|2"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("2"));
    EXPECT_EQ(konszu(QStringLiteral("K2")), QStringLiteral("<none>"));
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0"));
}

// Another workstation changed the stock or the request since this one read its lists: a unit it
// took meanwhile is not assigned a second time, and the counts go on from the stored ones.
TEST_P(UnitAssignment, ChangesOfAnotherWorkstationSinceTheListWasReadAreNotOverwritten)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 5, 5);
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A +"));
    unit("K3", "EK3", QStringLiteral("A +"));
    openScreen();
    openRequest();
    selectCandidate(QStringLiteral("K1"));
    selectCandidate(QStringLiteral("K2"));
    selectCandidate(QStringLiteral("K3"));
    // Meanwhile: K2 reserved for another patient, K3 deleted from the stock, and one more unit of
    // this request assigned elsewhere.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = '00000002', AUFNAHME = '0001' WHERE KNR = 'K2'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET aktiv = 0 WHERE KNR = 'K3'"));
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 4 WHERE pnr = ?"), {P1});
    platform::script::clearShown();
    zu_->Command4->click();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().first(),
              QStringLiteral("Die Konserve K2, K3 wurde inzwischen an einem anderen Arbeitsplatz vergeben und nicht zugewiesen."));
    EXPECT_EQ(konszu(QStringLiteral("K3")), QStringLiteral("<none>"));
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("00000001|0001|RES|0"));
    EXPECT_EQ(stock(QStringLiteral("K2")), QStringLiteral("00000002|0001|RES|-1"));
    EXPECT_EQ(konszu(QStringLiteral("K2")), QStringLiteral("<none>"));
    EXPECT_EQ(counts(P1), QStringLiteral("5|3"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("3"));
    // The release counts up from the stored count too.
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 1 WHERE pnr = ?"), {P1});
    selectReserved(QStringLiteral("K1"));
    zu_->Command5->click();
    EXPECT_EQ(counts(P1), QStringLiteral("5|2"));
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("<none>"));
}

// The reserved list was read at opening: a unit crossmatched and issued elsewhere since still shows,
// but releasing it frees nothing and counts nothing back; the unit still reserved is released.
TEST_P(UnitAssignment, ReleaseFreesOnlyAUnitStillReservedForThisPatient)
{
    for (const int several : {0, 1}) {
        SCOPED_TRACE(several);
        settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), several);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM konszu"));
        db().execute(QStringLiteral("DELETE FROM Patkr_a"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        reserveTwo();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(cells(zu_->SSDBGrid2, "KNR").size(), 2);
        // Meanwhile on another workstation: K1 crossmatched and issued to this patient.
        db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K1'"));
        db().execute(QStringLiteral("UPDATE konszu SET stat = 'AUS' WHERE knr = 'K1'"));
        selectReserved(QStringLiteral("K1"));
        selectReserved(QStringLiteral("K2"));
        platform::script::clearShown();
        zu_->Command5->click();
        EXPECT_EQ(prompts(), QStringList{QStringLiteral(
                                 "Die Konserve K1 wurde inzwischen an einem anderen Arbeitsplatz weiterbearbeitet und nicht freigegeben.")});
        EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("00000001|0001|AUS|0"));
        EXPECT_EQ(konszu(QStringLiteral("K1")).left(18), QStringLiteral("00000001|0001|AUS|"));
        EXPECT_EQ(stock(QStringLiteral("K2")), QStringLiteral("|||-1"));
        EXPECT_EQ(konszu(QStringLiteral("K2")), QStringLiteral("<none>"));
        EXPECT_EQ(counts(P1), QStringLiteral("2|1"));
        EXPECT_EQ(zu_->Label9->text(), QStringLiteral("1"));
        EXPECT_TRUE(cells(zu_->SSDBGrid2, "KNR").isEmpty());
        zu_.reset();
    }
}

// The lab corrects the patient's group after the list was read: the request opens only as the
// master stands (said, list read again), and an assignment started on the old group assigns nothing.
TEST_P(UnitAssignment, AGroupCorrectedElsewhereIsNeverAssignedForAsItWas)
{
    patient(P1, QStringLiteral("0 +"));
    request(P1, A1, "EK3", 2, 2, QStringLiteral("0 +"));
    unit("K1", "EK3", QStringLiteral("0 +"));
    unit("K2", "EK3", QStringLiteral("0 +"));
    openScreen();
    openAnother().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = ?"), {P1});
    platform::script::clearShown();
    openRequest();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("anderen Arbeitsplatz"))) << prompts().first().toStdString();
    EXPECT_EQ(zu_->SSDBGrid1->cell(0, QStringLiteral("BGR")), QStringLiteral("A +"));

    // Opened as it now stands, then corrected again before the assignment.
    openAnother().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = ?"), {P1});
    zu_->ssdbgrid1_fill();
    openRequest();
    selectCandidate(QStringLiteral("K1"));
    openAnother().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = ?"), {P1});
    const QString before = stock(QStringLiteral("K1"));
    platform::script::clearShown();
    zu_->Command4->click();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("jetzt A +"))) << prompts().first().toStdString();
    EXPECT_EQ(stock(QStringLiteral("K1")), before);
    EXPECT_EQ(konszu(QStringLiteral("K1")), QStringLiteral("<none>"));
    EXPECT_EQ(counts(P1), QStringLiteral("2|2"));
}


// With several crossmatches allowed the list also shows units reserved or prepared for other
// patients; under the row lock only those still are, and a unit issued meanwhile or found
// incompatible for this patient meanwhile is named and not reserved again.
TEST_P(UnitAssignment, MultipleCrossmatchReservesOnlyUnitsTheListCouldStillShow)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 5, 5);
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P2, A1);
    unit("K3", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("BER"), P2, A1);
    unit("K4", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P2, A1);
    unit("K5", "EK3", QStringLiteral("A +"));
    openScreen();
    openRequest();
    zu_->Check_Mehrfachkreuzen->setChecked(true);
    for (const char* k : {"K1", "K2", "K3", "K4", "K5"}) selectCandidate(QString::fromLatin1(k));
    // Meanwhile: K4 issued to patient 2, K5 found incompatible for this patient.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'K4'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET NPNR = ? WHERE KNR = 'K5'"), {P1});
    platform::script::clearShown();
    zu_->Command4->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral(
                             "Die Konserve K4, K5 wurde inzwischen an einem anderen Arbeitsplatz vergeben und nicht zugewiesen.")});
    EXPECT_EQ(stock(QStringLiteral("K4")), QStringLiteral("00000002|0001|AUS|-1"));
    EXPECT_EQ(stock(QStringLiteral("K5")), QStringLiteral("<NULL>|<NULL>|<NULL>|-1"));
    for (const char* k : {"K1", "K2", "K3"}) EXPECT_EQ(konszu(QString::fromLatin1(k)).left(18), QStringLiteral("00000001|0001|RES|")) << k;
    EXPECT_EQ(konszu(QStringLiteral("K4")), QStringLiteral("<none>"));
    EXPECT_EQ(konszu(QStringLiteral("K5")), QStringLiteral("<none>"));
    EXPECT_EQ(counts(P1), QStringLiteral("5|2"));
}

// An expired unit never reaches a patient: it is not offered (a unit is usable on its expiry day),
// and a unit whose expiry day passed while the list stood open is named and not reserved.
TEST_P(UnitAssignment, AnExpiredUnitIsNeitherOfferedNorReserved)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 3, 3);
    unit("OLD", "EK3", QStringLiteral("A +"), QStringLiteral("2020.01.01"));
    unit("YDAY", "EK3", QStringLiteral("A +"), QStringLiteral("2026.03.30"));
    unit("TODAY", "EK3", QStringLiteral("A +"), QStringLiteral("2026.03.31"));
    unit("LATER", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"));
    openScreen();
    openRequest();
    EXPECT_EQ(candidates(), (QStringList{QStringLiteral("TODAY"), QStringLiteral("LATER")}));
    selectCandidate(QStringLiteral("TODAY"));
    selectCandidate(QStringLiteral("LATER"));
    // The list was read on the last day of TODAY; the assignment comes after midnight.
    clock::setForTest([] { return QDateTime(QDate(2026, 4, 1), QTime(0, 5, 0)); });
    platform::script::clearShown();
    zu_->Command4->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Konserve TODAY ist am 31.03.2026 abgelaufen und wurde nicht zugewiesen.")});
    EXPECT_EQ(stock(QStringLiteral("TODAY")), QStringLiteral("<NULL>|<NULL>|<NULL>|-1"));
    EXPECT_EQ(konszu(QStringLiteral("TODAY")), QStringLiteral("<none>"));
    EXPECT_EQ(stock(QStringLiteral("LATER")), QStringLiteral("00000001|0001|RES|0"));
    EXPECT_EQ(counts(P1), QStringLiteral("3|2"));
    EXPECT_EQ(candidates(), QStringList());
}

// A patient group the rules cannot evaluate lists every group; assigning from that list asks
// first, naming the group, and No (the default) assigns nothing.
TEST_P(UnitAssignment, AnUnusablePatientGroupAsksBeforeAssigning)
{
    // A text no rule reads: searched without group condition, asked, and still refused by the gate
    // (her road is the master's correction), never a unit made ready on it.
    patient(P1, QStringLiteral("X+"));
    request(P1, A1, "FFP", 2, 2, QStringLiteral("X+"));
    unit("F1", "FFP", QStringLiteral("0 +"));
    unit("F2", "FFP", QStringLiteral("B -"));
    openScreen();
    openRequest();
    ASSERT_FALSE(zu_->TxtAlarm->isHidden());
    EXPECT_EQ(candidates().size(), 2);
    const QString question = QStringLiteral("Die Blutgruppe des Patienten \"X+\" ist nicht verwendbar: die Konserven wurden ohne "
                                            "Blutgruppenbedingung gesucht.\r\nWollen Sie die Konserven trotzdem zuweisen?");
    for (int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        selectCandidate(QStringLiteral("F1"));
        platform::script::clearShown();
        platform::script::answer(answer);
        zu_->Command4->click();
        ASSERT_EQ(platform::script::shown().size(), answer == platform::vbYes ? 2 : 1);
        EXPECT_EQ(platform::script::shown()[0].prompt, question);
        EXPECT_EQ(platform::script::shown()[0].buttons, platform::vbYesNo + platform::vbDefaultButton2 + platform::vbCritical);
        if (answer == platform::vbYes) {
            EXPECT_EQ(platform::script::shown()[1].prompt,
                      QStringLiteral("Die Konserve F1 FFP passt nicht zur unlesbaren Blutgruppe \"X+\" des Patienten ") + P1 +
                          QStringLiteral(" (im Patientenstamm zu berichtigen) und wurde nicht bereitgestellt."));
        }
        EXPECT_EQ(stock(QStringLiteral("F1"), "FFP").section(QLatin1Char('|'), 2, 2), "<NULL>");
        EXPECT_EQ(counts(P1, "FFP"), QStringLiteral("2|2"));
    }
}

// Her group without its sign, or with the letter O, or her recipient mark: searched as the gate
// judges it, so the list's first choice is only what may go to her.
TEST_P(UnitAssignment, TheSearchReadsHerGroupAsTheGateDoes)
{
    struct Case {
        const char* group;
        int mark;
        const char* product;
        QStringList offered;
    };
    const Case cases[] = {
        {"A", 0, "EK3", {QStringLiteral("E3")}},
        {"O +", 0, "EK3", {QStringLiteral("E1")}},
        {"A +", -1, "EK3", {QStringLiteral("E3")}},
    };
    unit("E1", "EK3", QStringLiteral("0 +"));
    unit("E2", "EK3", QStringLiteral("0 -"));
    unit("E3", "EK3", QStringLiteral("A -"));
    unit("E4", "EK3", QStringLiteral("A +"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QString pnr = QStringLiteral("PS%1").arg(++n);
        patient(pnr, QString::fromLatin1(c.group));
        db().execute(QStringLiteral("UPDATE patstamm SET RHPosNeg = ? WHERE pnr = ?"), {c.mark, pnr});
        request(pnr, A1, c.product, 1, 1, QString::fromLatin1(c.group));
        openScreen();
        openRequestOf(pnr);
        QStringList shown = candidates();
        shown.sort();
        EXPECT_EQ(shown, c.offered);
    }
}

// A failing autologous check counts as "No": the request is not opened for foreign units.
TEST_P(UnitAssignment, AFailingAutologousCheckCountsAsNo)
{
    settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    konsZuweisServices().EigenblutVorhanden4Patient = [](const QString&, KonsZuweisServices::Db&) -> bool {
        throw HemoraError(err::InternalError, QStringLiteral("Eigenblutmodul nicht erreichbar"));
    };
    openScreen();
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        ErrDesk::instance().scriptChoices({choice});
        openRequest();
        EXPECT_TRUE(zu_->Frame2->isHidden());
        EXPECT_FALSE(zu_->Frame1->isHidden());
    }
}

TEST_P(UnitAssignment, ReTestPendingKeepsTheAssignmentRowReservedOnAssignAndRelease)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "FFP", 1, 1);
    unit("F1", "FFP", QStringLiteral("A +"));
    row("ktstbef", {"PNR", "AUFNAHME", "KNR", "BART", "NACHTEST"}, {P1, A1, QStringLiteral("F1"), QStringLiteral("FFP"), -1});
    openScreen();
    openRequest();
    selectCandidate(QStringLiteral("F1"));
    zu_->Command4->click();
    EXPECT_EQ(stock(QStringLiteral("F1"), "FFP"), QStringLiteral("00000001|0001|BER|-1"));
    EXPECT_EQ(konszu(QStringLiteral("F1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    // The reserved list shows it; released as an emergency with its crossmatch to follow it stays
    // hers whole: neither its stock row freed for another patient nor her request counted back.
    const QString before = counts(P1);
    openRequest();
    selectReserved(QStringLiteral("F1"));
    platform::script::clearShown();
    zu_->Command5->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Konserve F1 wurde ohne Kreuzprobe für den Patienten freigegeben, die Kreuzprobe "
                                                    "steht noch aus: sie bleibt ihm zugeordnet und wurde nicht freigegeben.")});
    EXPECT_EQ(stock(QStringLiteral("F1"), "FFP"), QStringLiteral("00000001|0001|BER|-1"));
    EXPECT_EQ(konszu(QStringLiteral("F1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    EXPECT_EQ(counts(P1), before);
    // Once its crossmatch followed, the release frees it as any other.
    db().execute(QStringLiteral("UPDATE ktstbef SET NACHTEST = 0 WHERE KNR = 'F1'"));
    openRequest();
    selectReserved(QStringLiteral("F1"));
    zu_->Command5->click();
    EXPECT_EQ(stock(QStringLiteral("F1"), "FFP"), QStringLiteral("|||-1"));
    EXPECT_EQ(konszu(QStringLiteral("F1")), QStringLiteral("<none>"));
}

TEST_P(UnitAssignment, ForeignCrossmatchedBoxDecidesTheStatus)
{
    settings::setText(QStringLiteral("FK_REPORT"), QStringLiteral("KONSBEF_FK.rpt"));
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        const QString pnr = ticked ? P1 : P2;
        const QString knr = ticked ? QStringLiteral("K1") : QStringLiteral("K2");
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "EK3", 1, 1);
        unit(knr, "EK3", QStringLiteral("A +"));
        konsZuweisRecord().clear();
        openScreen();
        openRequestOf(pnr);
        ASSERT_FALSE(zu_->chkFK->isHidden());
        EXPECT_FALSE(zu_->chkFK->isChecked());
        zu_->chkFK->setChecked(ticked);
        selectCandidate(knr);
        zu_->Command4->click();
        if (ticked) {
            EXPECT_EQ(stock(knr), pnr + QStringLiteral("|0001|BER|-1"));
            // Crossmatched elsewhere: status "FK", the expiry as alarm date, the stock unit marked.
            EXPECT_EQ(konsbew(knr), pnr + QStringLiteral("|0001|MANUKONS|20.04.2026|2026.04.20|12|FK"));
            EXPECT_EQ(rowOf(QStringLiteral("SELECT status FROM blutban1 WHERE KNR = ?"), {knr}), QStringLiteral("FK"));
            EXPECT_EQ(konsZuweisRecord(), QStringList{QStringLiteral("kreuz_dru|") + pnr});
            EXPECT_FALSE(zu_->Frame1->isHidden());
        } else {
            EXPECT_EQ(stock(knr), pnr + QStringLiteral("|0001|RES|0"));
            EXPECT_TRUE(zu_->chkFK->isHidden());
            EXPECT_EQ(zu_->iFK, 1);
        }
    }
}

TEST_P(UnitAssignment, KellQuestionForWomenUnder50AndTheDailyJobRefusal)
{
    patient(P1, QStringLiteral("A + CcDee  +"), QStringLiteral("1996.05.01"), QStringLiteral("W"));
    request(P1, A1, "EK3", 3, 3, QStringLiteral("A + CcDee  +"));
    unit("K1", "EK3", QStringLiteral("A + CcDee  +"));
    unit("K2", "EK3", QStringLiteral("A +"));
    unit("K3", "EK3", QStringLiteral("A + ccddee +"), QStringLiteral("2026.04.21"));
    openScreen();
    zu_->SSDBGrid1->setCurrentRow(0);
    zu_->SSdbGrid1_DblClick();
    EXPECT_EQ(zu_->bFrauUnter50, -1);  // "yyyy.mm.dd" birth date read by its year
    for (const char* k : {"K1", "K2", "K3"}) selectCandidate(QString::fromLatin1(k));
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    zu_->Command4->click();
    const auto& shown = platform::script::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Sie wollen einer Frau unter 50 Jahren eine Kell positive Konserve zuweisen. \r\n"
                                              "(Blutgruppe Konserve: A + CcDee  +, Konservennummer: K1) \r\nIst das Richtig?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Kell bei FRAUEN!"));
    EXPECT_EQ(shown[0].buttons, platform::vbYesNo + platform::vbDefaultButton2 + platform::vbCritical);
    EXPECT_TRUE(shown[1].prompt.contains(QStringLiteral("Konservennummer: K3")));
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("<NULL>|<NULL>|<NULL>|-1"));
    EXPECT_FALSE(zu_->Command4->isEnabled());
    EXPECT_FALSE(zu_->Command3->isEnabled());

    // The daily job has not run today: refused, and the closing completes instead of closing.
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 1);
    platform::script::clearShown();
    zu_->Command4_Click();
    ASSERT_GE(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt,
              QStringLiteral("Für heute wurde das Programm DAYLY noch nicht gestartet\r\nKonserven können deswegen nicht zugewiesen werden !!"));
    EXPECT_EQ(platform::script::shown()[0].title, QStringLiteral("Konservenzuweisung"));
    EXPECT_EQ(stock(QStringLiteral("K1")), QStringLiteral("<NULL>|<NULL>|<NULL>|-1"));
    EXPECT_FALSE(zu_->Frame1->isHidden());
    EXPECT_TRUE(zu_->isVisible());
}

TEST_P(UnitAssignment, OpeningShowsTheHeaderAndAsksTheAutologousQuestions)
{
    settings::setText(QStringLiteral("FK_REPORT"), QStringLiteral("X"));
    settings::setInteger(QStringLiteral("PATNEG_BLUTPOS"), 1);
    blutart("EIG", -1, 3, "", -1);
    patient(P1, QStringLiteral("A -"), QStringLiteral("1980.07.14"));
    request(P1, A1, "EK3", 2, 2, QStringLiteral("A -"));
    row("AK_SCREE", {"pnr", "aufnahme", "aktiv", "erg", "wannein"}, {P1, A1, -1, QStringLiteral("negativ"), QStringLiteral("2024.03.0514:22:10")});
    row("Patdat", {"pnr", "Aufnahme", "kisnr", "aktiv"}, {P1, A1, QStringLiteral("KIS-77"), -1});
    // An autologous unit is reserved for the patient: the question, No closes as the user would.
    unit("E1", "EIG", QStringLiteral("A -"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P1, A1);
    openScreen();
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    openRequest();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt, QStringLiteral("Für den Patienten sind bereits Eigenblut - Konserven vorhanden !!!!\r\n"
                                                                   "wollen Sie wirklich Fremdblutkonserven zuweisen ?"));
    EXPECT_EQ(platform::script::shown()[0].buttons, platform::vbYesNo + platform::vbInformation);
    EXPECT_FALSE(zu_->Frame1->isHidden());  // the closing completed and showed the list
    EXPECT_TRUE(zu_->isVisible());
    platform::script::answer(platform::vbYes);
    openRequest();
    EXPECT_FALSE(zu_->Frame2->isHidden());
    EXPECT_EQ(zu_->Label8->text(), QStringLiteral("14.07.1980"));
    EXPECT_EQ(zu_->LAK->text(), QStringLiteral("Letzter neg. AK-ST vom 05.03.2024 14:22:10"));
    EXPECT_EQ(zu_->Label15->text(), QStringLiteral("KIS-77"));
    EXPECT_EQ(zu_->LBgr->text(), QStringLiteral("A -"));
    EXPECT_FALSE(zu_->chkFK->isHidden());
    EXPECT_EQ(zu_->iFK, 1);
    EXPECT_FALSE(zu_->Check_Pos_by_Neg->isHidden());
    EXPECT_FALSE(zu_->Check_Pos_by_Neg->isChecked());
    EXPECT_EQ(zu_->bFrauUnter50, 0);  // a man
}

// The antibody status of the request opened now, never the one before: a status that fails
// leaves the red line empty, whichever answer the person gives the error window.
TEST_P(UnitAssignment, AStatusThatFailsShowsNoAntibodiesOfThePatientBefore)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    const auto saved = lookupServices().AKStatus4Patient;
    const auto restore = qScopeGuard([&] { lookupServices().AKStatus4Patient = saved; });
    lookupServices().AKStatus4Patient = [](const QString& pnr, QString& text, QString&, const QString&, short, db::Database&) {
        if (pnr == P2) throw HemoraError(err::InternalError, QStringLiteral("Schreibfehler"));
        text = QStringLiteral("Anti-D");
    };
    patient(P1, QStringLiteral("A +"));
    patient(P2, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    request(P2, A1, "EK3", 1, 1);
    openScreen();
    for (const int choice : {int(ErrDesk::ContinueNext), int(ErrDesk::LeaveProcedure)}) {
        openRequestOf(P1);
        ASSERT_EQ(zu_->LAK->text(), "Anti-D");
        ErrDesk::instance().scriptChoices({choice});
        openRequestOf(P2);
        EXPECT_EQ(zu_->Label6->text(), P2) << choice;
        EXPECT_NE(zu_->LAK->text(), "Anti-D") << choice;
    }
}

TEST_P(UnitAssignment, FindingsTextPageWritesItsRemarksForTheFirstUnitThenAssigns)
{
    settings::setInteger(QStringLiteral("ANM_BEI_KONSERVENZUWEISUNG"), 1);
    settings::setText(QStringLiteral("KR_BEFUND_TEXT_1"), QStringLiteral("Kreuzprobe"));
    settings::setText(QStringLiteral("KR_BEFUND_TEXT_2"), QStringLiteral("verträglich"));
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "FFP", 2, 2);
    unit("F1", "FFP", QStringLiteral("A +"));
    unit("F2", "FFP", QStringLiteral("A +"), QStringLiteral("2026.04.21"));
    openScreen();
    openRequestOf(P1, "FFP");
    selectCandidate(QStringLiteral("F1"));
    selectCandidate(QStringLiteral("F2"));
    zu_->Command4->click();
    EXPECT_FALSE(zu_->Picture12->isHidden());
    EXPECT_TRUE(zu_->Frame2->isHidden());
    EXPECT_EQ(stock(QStringLiteral("F1"), "FFP"), QStringLiteral("<NULL>|<NULL>|<NULL>|-1"));
    // A box whose lines are empty says nothing: hidden, it stores no blank line.
    EXPECT_FALSE(zu_->Check11->isHidden());
    EXPECT_TRUE(zu_->Check10->isHidden());
    EXPECT_TRUE(zu_->Check9->isHidden());
    zu_->Check11->setChecked(true);
    zu_->Text1->setPlainText(QStringLiteral("frei,text;\nzwei"));
    zu_->Command1->click();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || ':' || anm || ':' FROM KT_BEF_A ORDER BY Intktbefa")).size(), 2);
    QStringList remarks = dbColumn(QStringLiteral("SELECT knr || ':' || anm || ':' FROM KT_BEF_A"));
    remarks.sort();
    EXPECT_EQ(remarks, (QStringList{QStringLiteral("F1:Kreuzprobe verträglich:"), QStringLiteral("F1:frei,text;\nzwei:")}));
    EXPECT_EQ(stock(QStringLiteral("F2"), "FFP"), QStringLiteral("00000001|0001|BER|-1"));
    EXPECT_TRUE(zu_->Picture12->isHidden());
    EXPECT_FALSE(zu_->Frame1->isHidden());
    EXPECT_FALSE(zu_->Check11->isChecked());
    EXPECT_TRUE(zu_->Text1->toPlainText().isEmpty());
}

TEST_P(UnitAssignment, CompletionDocumentsFollowTheSettings)
{
    settings::setText(QStringLiteral("FK_REPORT"), QStringLiteral("X"));
    struct C {
        bool fk;
        int ohne, beglFk, befFk;
        QStringList docs;  // besides the work sheet
    } cases[] = {
        {true, 0, 0, 0, {}},
        {true, 0, 1, 1, {QStringLiteral("konsbegleitschein_bar|K%1|EK3|%2|0001|JA|1"),
                         QStringLiteral("PrintKonsBefFK|K%1|%2|EK3|0001|2026.04.20|A +|14.07.1980|JA")}},
        {true, 1, 1, 1, {QStringLiteral("PrintKonsBefFK|K%1|%2|EK3|0001|2026.04.20|A +|14.07.1980|JA")}},
    };
    int n = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(n);
        settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), static_cast<short>(c.ohne));
        settings::setInteger(QStringLiteral("KONSBEGL_FK_NUR_BEI_ZUWEISUNG"), static_cast<short>(c.beglFk));
        settings::setInteger(QStringLiteral("KONSBEF_FK_JA"), static_cast<short>(c.befFk));
        const QString pnr = QStringLiteral("0000020%1").arg(n);
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "EK3", 1, 1);
        unit(QStringLiteral("K%1").arg(n), "EK3", QStringLiteral("A +"));
        openScreen();
        openRequestOf(pnr);
        zu_->chkFK->setChecked(c.fk);
        selectCandidate(QStringLiteral("K%1").arg(n));
        konsZuweisRecord().clear();
        zu_->Command4->click();
        QStringList expected;
        for (const QString& d : c.docs) expected << d.arg(n).arg(pnr);
        expected << QStringLiteral("kreuz_dru|") + pnr;
        EXPECT_EQ(konsZuweisRecord(), expected);
        zu_.reset();
        ++n;
    }
}

// The documents of a completion print only once every movement of it stands: a read or a movement
// that fails before them ("go on" or "leave") prints none, and the units keep their mark for the
// next completion.
TEST_P(UnitAssignment, AFailedReadOrMovementBeforeTheDocumentsPrintsNoneAndNoWorkSheet)
{
    settings::setText(QStringLiteral("FK_REPORT"), QStringLiteral("X"));
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 0);
    settings::setInteger(QStringLiteral("KONSBEGL_FK_NUR_BEI_ZUWEISUNG"), 1);
    settings::setInteger(QStringLiteral("KONSBEF_FK_JA"), 1);
    settings::setInteger(QStringLiteral("KONSETIK_BEI_KONSZUWEIS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    struct C {
        const char* procedure;
        int step;
        int choice;
        bool assignedAfter = false;
    } cases[] = {
        {"get_station_extern", 1, ErrDesk::ContinueNext},  // the station's read of the first unit
        {"get_station_extern", 1, ErrDesk::LeaveProcedure},
        {"write_to_konsbew", 1, ErrDesk::ContinueNext},  // the movement of the first unit
        {"write_to_konsbew", 1, ErrDesk::LeaveProcedure},
        {"ssdbgrid2_fill", 1, ErrDesk::ContinueNext, true},  // the assignment's list read after its units
    };
    int n = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(n);
        const QString pnr = QStringLiteral("0000030%1").arg(n);
        const QString k1 = QStringLiteral("K%1a").arg(n), k2 = QStringLiteral("K%1b").arg(n);
        patient(pnr, QStringLiteral("A +"));
        request(pnr, A1, "EK3", 2, 2);
        unit(k1, "EK3", QStringLiteral("A +"));
        unit(k2, "EK3", QStringLiteral("A +"));
        openScreen();
        openRequestOf(pnr);
        zu_->chkFK->setChecked(true);
        selectCandidate(k1);
        selectCandidate(k2);
        konsZuweisRecord().clear();
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({c.choice});
        zu_->Command4->click();
        Proc::failStepForTest(QString(), 0);
        const QStringList printed = konsZuweisRecord();
        if (!c.assignedAfter) {
            // Neither a unit's document nor the crossmatch work sheet.
            EXPECT_TRUE(printed.isEmpty()) << printed.join(QLatin1Char('\n')).toStdString();
        } else {
            // The assignment went on after its failed read: its whole completion wrote the movements
            // and their documents, read by it; the sheet vouches for the assignment too and waits
            // for the next completion.
            EXPECT_EQ(printed.filter(QStringLiteral("kreuz_dru")), QStringList());
            EXPECT_EQ(printed.filter(QStringLiteral("konsbegleitschein_bar")).size(), 2);
            EXPECT_EQ(konsbewCount(k1), 1);
            EXPECT_EQ(konsbewCount(k2), 1);
            konsZuweisRecord().clear();
            zu_->Command3_Click();
            EXPECT_EQ(konsZuweisRecord(), QStringList{QStringLiteral("kreuz_dru|") + pnr});
        }
        zu_.reset();
        ++n;
    }
}

// A completion of several units reads the patient's master once, and every unit's note prints the
// patient as read there.

TEST_P(UnitAssignment, ACompletionOfSeveralUnitsReadsThePatientsMasterOnce)
{
    settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 0);
    konsZuweisServices().konsbegleitschein_bar = &HMLOCREP_1::konsbegleitschein_bar;
    gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
    const auto restoreLog = qScopeGuard([saved = gLogKonserven] { gLogKonserven = saved; });
    gLogKonserven = QStringLiteral("\\PC07_kons.log");
    auto printers = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{"P1", "drv", "LPT1"}});
    reports::setPrinterSystem(printers);
    db().execute(QStringLiteral("UPDATE blutart SET konsben = 'KONSBEN1.RPT', bezeichnun = 'Plasma' WHERE blutart = 'FFP'"));
    patient(P1, QStringLiteral("B -"));
    const QStringList units{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")};
    request(P1, A1, "FFP", int(units.size()), int(units.size()));
    for (const QString& knr : units) unit(knr, "FFP", QStringLiteral("B -"));
    openScreen();
    openRequestOf(P1, "FFP");
    for (const QString& knr : units) selectCandidate(knr);
    // From the completion's read of the flagged rows on; the assignment before it reads for itself.
    test::watchMasterReads(QStringLiteral("SELECT pnr, Aufnahme, KNR, bart, konsbgr, abldat FROM konszu"));
    zu_->Command4->click();
    const test::MasterReads& reads = test::stopMasterReads();
    EXPECT_TRUE(reads.counting);
    EXPECT_EQ(reads.all, 1);
    QStringList printed;
    for (const auto& job : printers->jobs()) {
        const QString text = job.text.join('\n');
        for (const QString& knr : units)
            if (text.contains(knr)) printed << knr;
        EXPECT_TRUE(text.contains(QStringLiteral("Huber")) && text.contains(QStringLiteral("Eva")) && text.contains(QStringLiteral("B -")))
            << text.toStdString();
    }
    EXPECT_EQ(printed, units);
    reports::setPrinterSystem(nullptr);
}

TEST(UnitAssignmentRules, WomanUnder50ByBothDateForms)
{
    struct C {
        const char* sex;
        const char* gdat;
        short expected;
    } cases[] = {{"W", "01.01.1977", -1}, {"W", "01.01.1976", 0}, {"W", "01.01.1975", 0}, {"-", "01.01.1996", -1},
                 {"", "01.01.1996", -1},  {" ", "01.01.1996", -1}, {"M", "01.01.1996", 0}, {"w", "01.01.1996", 0},
                 {"W", "1977.12.31", -1}, {"W", "1976.01.01", 0},  {"W", "", 0},          {"W", "1977", -1}};
    for (const C& c : cases)
        EXPECT_EQ(frmKonsZuweis::frauUnter50(QString::fromLatin1(c.sex), QString::fromLatin1(c.gdat), 2026), c.expected)
            << c.sex << " " << c.gdat;
}

TEST_P(UnitAssignment, RequestListJoinsBothSelectionsOnce)
{
    patient(P1, QStringLiteral("A +"));
    patient(P2, QStringLiteral("0 -"));
    patient(QStringLiteral("00000003"), QStringLiteral("B +"));
    patient(QStringLiteral("00000004"), QStringLiteral("B +"), QStringLiteral("01.01.1950"), QStringLiteral("M"), 0);
    blutart("EB", -1, 3, "", -1);
    blutart("OLD", -1, 3, "", 0, 0);
    blutart("APO1", 0, 0, " APO ");
    blutart("KNO1", 0, 0, "kno");
    request(P1, A1, "EK3", 2, 0);  // nothing left, but a reserved unit of another product
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"}, {P1, A1, QStringLiteral("FFP"), QStringLiteral("X"), QStringLiteral("RES"), -1});
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"}, {P1, A1, QStringLiteral("FFP"), QStringLiteral("Y"), QStringLiteral("RES"), -1});
    request(P2, A1, "EK3", 2, 1, QVariant());  // no pattern: not listed
    request(P2, QStringLiteral("0004"), "EK3", 2, 1, QStringLiteral("   "));  // a blank one neither
    request(P2, QStringLiteral("0002"), "APO1", 2, 1, QVariant());  // pharmacy product: listed
    request(P2, QStringLiteral("0003"), "KNO1", 2, 1, QVariant());  // case counts
    request(QStringLiteral("00000003"), A1, "EB", 1, 1);
    request(QStringLiteral("00000003"), QStringLiteral("0002"), "OLD", 1, 1);
    request(QStringLiteral("00000004"), A1, "EK3", 1, 1);
    request(QStringLiteral("00000003"), QStringLiteral("0003"), "EK3", 2, 0);  // neither to provide nor reserved
    openScreen();
    QStringList rows;
    for (int r = 0; r < zu_->SSDBGrid1->rowCount(); ++r)
        rows << zu_->SSDBGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + zu_->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME"));
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("00000001/0001"), QStringLiteral("00000002/0002")}));
    // The requests it does not show are not read either.
    QStringList read;
    const db::Recordset list = frmKonsZuweis::requestList(db());
    for (const QVariantList& r : list.rows())
        read << r.at(0).toString().trimmed() + QLatin1Char('/') + r.at(7).toString().trimmed();
    read.sort();
    EXPECT_EQ(read, rows);
}

TEST_P(UnitAssignment, UnitCountAndScannedNumbers)
{
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 1, 1);
    unit("12345678", "EK3", QStringLiteral("A +"));
    unit("87654321", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.22"));
    openScreen();
    openRequest();
    EXPECT_EQ(zu_->Label13->text(), QStringLiteral("1"));
    zu_->Command6->click();
    EXPECT_EQ(counts(P1), QStringLiteral("2|2"));
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("2"));
    EXPECT_EQ(zu_->Label13->text(), QStringLiteral("2"));
    // A scanned number with "=" in front and the delimiter inside selects its unit.
    zu_->txt_knr->setText(QStringLiteral("=1234.5678"));
    zu_->txt_knr_LostFocus();
    EXPECT_EQ(zu_->SSDBGrid3->selectedCount(), 1);
    EXPECT_TRUE(zu_->txt_knr->text().isEmpty());
    zu_->txt_knr->setText(QStringLiteral("87654321"));
    zu_->txt_knr_LostFocus();
    EXPECT_EQ(zu_->SSDBGrid3->selectedCount(), 2);
    EXPECT_TRUE(zu_->Command4->isEnabled());
    // Not in the list: the unit is named with its standing, the number stays selected, nothing is chosen.
    unit("44444444", "EK3", QStringLiteral("B +"));
    unit("55555555", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), QStringLiteral("00000009"), A1);
    unit("66666666", "EK3", QStringLiteral("A +"), QStringLiteral("2020.01.01"));
    unit("77777777", "TK", QStringLiteral("A +"));
    const struct {
        const char* knr;
        const char* said;
    } refused[] = {
        {"99999999", "Die Konserve 99999999 ist nicht im Bestand und wird nicht zugewiesen."},
        {"44444444", "Die Konserve 44444444 EK3 (B +) passt nicht zur Auswahl für Huber (A +) (Blutgruppe, Kell oder angekreuzte "
                     "Alternativen) und wird nicht zugewiesen."},
        {"55555555", "Die Konserve 55555555 EK3 (A +) hat den Status RES und ist nicht frei: sie wird nicht zugewiesen."},
        {"66666666", "Die Konserve 66666666 EK3 (A +) ist abgelaufen (Ablaufdatum 01.01.2020) und wird nicht zugewiesen."},
        {"77777777", "Die Konserve 77777777 TK (A +) ist kein EK3 und wird für Huber (A +) nicht angeboten."},
    };
    for (const auto& c : refused) {
        platform::script::clearShown();
        zu_->txt_knr->setText(QString::fromLatin1(c.knr));
        zu_->txt_knr_LostFocus();
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{QString::fromUtf8(c.said)});
        EXPECT_EQ(zu_->txt_knr->text(), QString::fromLatin1(c.knr));
        EXPECT_EQ(zu_->txt_knr->selectedText(), QString::fromLatin1(c.knr));
        EXPECT_EQ(zu_->SSDBGrid3->selectedCount(), 2);
    }
    zu_->Command7->click();
    EXPECT_EQ(counts(P1), QStringLiteral("1|1"));
    zu_->Command7->click();
    zu_->Command7->click();  // "-1" at 0 does nothing
    EXPECT_EQ(zu_->Label9->text(), QStringLiteral("0"));
    EXPECT_EQ(counts(P1), QStringLiteral("0|0"));
    // Selecting more than still to provide: the warning, and the button stays off.
    platform::script::clearShown();
    selectCandidate(QStringLiteral("12345678"));
    EXPECT_EQ(platform::script::shownPrompts().value(0),
              QStringLiteral("W A R N U N G !\r\nSie vergeben bereits mehr Konserven als angefordert wurden!\r\n"
                             "Sie müssen die Konservenanzahl erhöhen um die Zuweisung zu ermöglichen!"));
    EXPECT_FALSE(zu_->Command4->isEnabled());
}

TEST_P(UnitAssignment, CompletionDocumentsBySettingsAndRowsOfOtherAdmissions)
{
    settings::setInteger(QStringLiteral("KONSETIK_BEI_KONSZUWEIS"), 1);
    settings::setText(QStringLiteral("ORA_VERSION"), QStringLiteral("10+"));
    patient(P1, QStringLiteral("A +"));
    patient(P2, QStringLiteral("0 +"));
    request(P1, A1, "EK3", 1, 1);
    unit("K1", "EK3", QStringLiteral("A +"));
    // A flagged row of another admission, one with its movement already there, and one without;
    // one whose unit left the stock gets none.
    unit("K7", "EK3", QStringLiteral("0 +"), QStringLiteral("2026.05.01"), QStringLiteral("RES"), P2, A1);
    unit("K8", "EK3", QStringLiteral("0 +"), QStringLiteral("2026.05.01"), QStringLiteral("RES"), P2, A1);
    unit("K9", "FFP", QStringLiteral("0 +"), QStringLiteral("2026.05.01"), QStringLiteral("BER"), P2, A1);
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new_ora10", "aktiv"},
        {P2, A1, QStringLiteral("EK3"), QStringLiteral("K7"), QStringLiteral("RES"), QStringLiteral("0 +"), QStringLiteral("2026.05.01"), -1, -1});
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new_ora10", "aktiv"},
        {P2, A1, QStringLiteral("EK3"), QStringLiteral("K6"), QStringLiteral("RES"), QStringLiteral("0 +"), QStringLiteral("2026.05.01"), -1, -1});
    // Left by a completion that never ran: the loading keeps its mark, the next completion writes it.
    openScreen();
    EXPECT_EQ(rowOf(QStringLiteral("SELECT new_ora10 FROM konszu WHERE knr = 'K7'")), QStringLiteral("-1"));
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new_ora10", "aktiv"},
        {P2, A1, QStringLiteral("FFP"), QStringLiteral("K9"), QStringLiteral("BER"), QStringLiteral("0 +"), QStringLiteral("2026.05.01"), -1, -1});
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "konsbgr", "abldat", "new_ora10", "aktiv"},
        {P2, A1, QStringLiteral("EK3"), QStringLiteral("K8"), QStringLiteral("RES"), QStringLiteral("0 +"), QStringLiteral("2026.05.01"), -1, -1});
    row("konsbew", {"pnr", "Aufnahme", "knr", "bart", "was", "aktiv"}, {P2, A1, QStringLiteral("K8"), QStringLiteral("EK3"), QStringLiteral("MANUKONS"), -1});
    openRequestOf(P1);
    selectCandidate(QStringLiteral("K1"));
    zu_->Command4->click();
    zu_->Command3->click();
    EXPECT_EQ(konsbew(QStringLiteral("K1")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12|"));
    EXPECT_EQ(konsbewCount(QStringLiteral("K7")), 1);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT new_ora10 FROM konszu WHERE knr = 'K7'")), QStringLiteral("0"));
    EXPECT_EQ(konsbewCount(QStringLiteral("K6")), 0);
    EXPECT_EQ(konsbew(QStringLiteral("K9")), QStringLiteral("00000002|0001|MANUKONS|||12|"));
    EXPECT_EQ(konsbewCount(QStringLiteral("K8")), 1);
    QStringList rec = konsZuweisRecord();
    EXPECT_TRUE(rec.contains(QStringLiteral("kons_ein_etikette|K1|EK3|A +|2026.04.20")));
    for (const QString& line : rec) EXPECT_FALSE(line.contains(QStringLiteral("K9")) || line.contains(QStringLiteral("K8"))) << line.toStdString();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konszu WHERE new_ora10 = -1")), QStringList{});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konszu WHERE new = -1")), QStringList{});
}

TEST_P(UnitAssignment, ClosingRepairsStaleReservationsAndCompletesAnOpenRequestFirst)
{
    blutart("TK3", -1, 3);
    patient(P1, QStringLiteral("A +"));
    request(P1, A1, "EK3", 2, 2);
    unit("U1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P1, A1);  // row missing
    unit("U2", "TK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P1, A1);  // row missing
    unit("U3", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), QStringLiteral(""), A1);
    unit("U4", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P1, QStringLiteral("001"));
    unit("U5", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("RES"), P2, A1);  // patient gone
    patient(P2, QStringLiteral("0 +"), QStringLiteral("01.01.1950"), QStringLiteral("M"), 0);
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"}, {P2, A1, QStringLiteral("EK3"), QStringLiteral("U5"), QStringLiteral("RES"), 0});
    row("konsbew", {"pnr", "Aufnahme", "knr", "bart", "aktiv"}, {P2, A1, QStringLiteral("U5"), QStringLiteral("EK3"), -1});
    gUserCode = QStringLiteral("12345");
    openScreen();
    openRequest();
    zu_->close();  // page 2: the clean-up, then the completion instead of closing
    EXPECT_TRUE(zu_->isVisible());
    EXPECT_FALSE(zu_->Frame1->isHidden());
    EXPECT_EQ(konszu(QStringLiteral("U1")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    EXPECT_EQ(konszu(QStringLiteral("U2")), QStringLiteral("00000001|0001|RES|0|A +|2026.04.20"));
    // The repaired rows were completed under their own admission.
    EXPECT_EQ(konsbew(QStringLiteral("U1")), QStringLiteral("00000001|0001|MANUKONS|04.04.2026|2026.04.04|12345|"));
    EXPECT_EQ(stock(QStringLiteral("U3")), QStringLiteral("|||-1"));
    EXPECT_EQ(stock(QStringLiteral("U4")), QStringLiteral("|||-1"));
    EXPECT_EQ(stock(QStringLiteral("U5")), QStringLiteral("|||-1"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konszu WHERE knr = 'U5'")), QStringList{});
    EXPECT_EQ(rowOf(QStringLiteral("SELECT vonwo, aktiv FROM konsbew WHERE knr = 'U5'")), QStringLiteral("CHK_EXIT1234510:15:0|0"));
    EXPECT_EQ(counts(P1), QStringLiteral("2|2"));
    zu_->close();
    EXPECT_FALSE(zu_->isVisible());
}

TEST_P(UnitAssignment, SecondWorkstationIsRefusedFromMenuAndAdmissionRoadWhileTheFirstHoldsTheScreen)
{
    QTemporaryDir shared;
    gDaylyPath = shared.path();
    row("pcode", {"CODE", "NAME", "aktiv"}, {25, QStringLiteral("BERG"), -1});
    auto* main = new MDIForm1;
    menus::resetMenuService();
    screens::ScreenHooks hooks;
    hooks.create = [] { return new frmKonsZuweis; };
    screens::registerScreen(QStringLiteral("frmKonsZuweis"), hooks);
    // The first workstation works on an assignment: its flagged row must survive the refusals.
    gWorkstation = QStringLiteral("PC3");
    gUserCode = QStringLiteral("25");
    ASSERT_TRUE(Module10::write_konszu_login());
    patient(P1, QStringLiteral("A +"));
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "new", "aktiv"}, {P1, A1, QStringLiteral("EK3"), QStringLiteral("K1"), QStringLiteral("RES"), -1, -1});
    gWorkstation = QStringLiteral("PC5");
    gUserCode = QStringLiteral("7");
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        platform::script::clearShown();
        // The menu item and the admission screen run the same command.
        if (road == 0) menus::item(QStringLiteral("Konservenzuweisung"), main)->trigger();
        else commands::run(QStringLiteral("Konservenzuweisung"));
        EXPECT_EQ(screens::instance(QStringLiteral("frmKonsZuweis")), nullptr);
        EXPECT_TRUE(platform::script::shownPrompts().value(0).contains(
            QStringLiteral(" das Modul Konservenzuweisung BERG auf dem Rechner PC3 seit ")))
            << platform::script::shownPrompts().value(0).toStdString();
        EXPECT_EQ(rowOf(QStringLiteral("SELECT new FROM konszu WHERE knr = 'K1'")), QStringLiteral("-1"));
    }
    // Once the first workstation has left, this one enters; the loading keeps the left mark for the
    // next completion, which writes its movement.
    gWorkstation = QStringLiteral("PC3");
    gUserCode = QStringLiteral("25");
    Module10::konszu_check_on_login();
    gWorkstation = QStringLiteral("PC5");
    gUserCode = QStringLiteral("7");
    QFile::remove(Module10::LockAttemptFile());
    commands::run(QStringLiteral("Konservenzuweisung"));
    QWidget* w = screens::instance(QStringLiteral("frmKonsZuweis"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT new FROM konszu WHERE knr = 'K1'")), QStringLiteral("-1"));
    // The item stays: chosen again while another window is in front, it brings the open assignment
    // forward and opens no second one (nor asks for the module's lock again).
    QMdiSubWindow* other = main->mdiArea()->addSubWindow(new QWidget);
    other->show();
    main->mdiArea()->setActiveSubWindow(other);
    const qsizetype windows = main->mdiArea()->subWindowList().size();
    QAction* again = menus::item(QStringLiteral("Konservenzuweisung"), main);
    ASSERT_TRUE(again->isEnabled());
    const qsizetype asked = platform::script::shownPrompts().size();
    again->trigger();
    EXPECT_EQ(screens::instance(QStringLiteral("frmKonsZuweis")), w);
    EXPECT_EQ(main->mdiArea()->currentSubWindow(), w->parentWidget());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
    EXPECT_EQ(platform::script::shownPrompts().size(), asked);
    delete other;
    // Closing from the request list releases the lock and enables the menu item.
    w->parentWidget() ? w->parentWidget()->close() : w->close();
    EXPECT_EQ(screens::instance(QStringLiteral("frmKonsZuweis")), nullptr);
    EXPECT_FALSE(QFile::exists(Module10::ModuleLockFile(QStringLiteral("konszu.txt"))));
    EXPECT_TRUE(menus::item(QStringLiteral("Konservenzuweisung"), main)->isEnabled());
    screens::resetRegistry();
    delete main;
    gDaylyPath.clear();
}

}  // namespace
HEMORA_DB_TEST_SUITE(UnitAssignment);
}  // namespace hemora::test
