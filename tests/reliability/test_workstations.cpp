// Workstations racing on one database: no number handed out twice, no change of a versioned row
// lost, no unit in two places and no request count lost; afterwards every rule of a consistent
// site holds.
#include "Site.h"
#include "SiteChecks.h"
#include "GateChecks.h"

#include "data/Module7_lookups.h"
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "hospital/PcsCatalog.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace hemora;
using namespace hemora::reliability;

namespace {

class RaceTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

// Four workstations draw numbers at the same time: every number once, the counter at the last.
TEST_P(RaceTest, WorkstationsDrawingAtOnceNeverShareANumber)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    const int workstations = qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") > 0 ? qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") : 4;
    // HEMORA_DRAWS: draws per workstation (a day has 999 day numbers, a month 999 patient numbers a letter).
    const int wanted = qEnvironmentVariableIntValue("HEMORA_DRAWS");
    const int each = std::min(wanted > 0 ? wanted : (write == QLatin1String("lfdnr") ? 300 : 200) / workstations, 990 / workstations);
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int i = 0; i < workstations; ++i)
        children.push_back(site.start(write == QLatin1String("patnr") ? QStringLiteral("patnr:R") : write, each, QStringLiteral("WS%1").arg(i + 1)));
    ASSERT_TRUE(site.go(workstations)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    QStringList all;
    for (int w = 0; w < workstations; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList drawn = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, drawn);
        all << drawn;
    }
    EXPECT_EQ(all.size(), workstations * each);
    const QSet<QString> distinct(all.cbegin(), all.cend());
    EXPECT_EQ(distinct.size(), all.size()) << "a number was handed out twice";
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (write == QLatin1String("patnr")) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM LIKE 'R%'"))->toInt(), workstations * each);
    } else if (write == QLatin1String("reagent")) {
        expectWholeLots(db, all);
    } else {
        const QString last = *std::max_element(all.cbegin(), all.cend());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM lfdnr WHERE Aktiv = -1"))->toString(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, RaceTest,
                         testing::Values(Case{DbEngine::SQLite, "patnr"}, Case{DbEngine::SQLite, "lfdnr"},
                                         Case{DbEngine::Odbc, "patnr"}, Case{DbEngine::Odbc, "lfdnr"},
                                         Case{DbEngine::SQLite, "reagent"}, Case{DbEngine::Odbc, "reagent"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

// Workstations versioning one admission row at once, each changing a column of its own: one
// current row stays, and it carries the last value each workstation acknowledged (a version built
// from a row read before another's was stored would take that one's value back).
class CopyRaceTest : public RaceTest {};

TEST_P(CopyRaceTest, VersionedCopiesAtOnceLoseNoChange)
{
    Site site(GetParam().engine);
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS")
                                                                      : GetParam().engine == DbEngine::SQLite ? 60 : 25;
    // Two columns no gate holds (a case number, long or short, goes only as the person gate takes it).
    const QStringList columns{QStringLiteral("TAGESNUMM"), QStringLiteral("Klasse")};
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < columns.size(); ++w)
        children.push_back(site.start(QStringLiteral("rowcopy:") + columns[w], each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(int(columns.size()))) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    for (int w = 0; w < columns.size(); ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT TAGESNUMM, Klasse FROM Patdat WHERE pnr = 'K0000000' AND aufnahme = '0001' AND aktiv = -1"));
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.field(0).toString(), QString::number(each)) << "a change of WS1 was lost";
    EXPECT_EQ(rs.field(1).toString(), QString::number(each)) << "a change of WS2 was lost";
}

// Workstations withdrawing one admission's blood-group result at once: each replaces the current
// request, so one stays current, never two beside each other.
TEST_P(CopyRaceTest, WithdrawalsAtOnceLeaveOneCurrentRequest)
{
    Site site(GetParam().engine);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('K0000000b', 'K0000000', '0002', -1)"));
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 'STAT1', -1)"));
        db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 0, -1)"));
    }
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS")
                                                                      : GetParam().engine == DbEngine::SQLite ? 60 : 25;
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < 3; ++w) children.push_back(site.start(QStringLiteral("withdraw"), each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(3)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    for (int w = 0; w < 3; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND Aufnahme = '0002' AND aktiv = -1")), 1);
    EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND Aufnahme = '0002'")), 3 * each + 1);
}

// Another person's confirmation of a first reading that stands in her master (a site choosing units
// on the first reading) meeting its withdrawal on another workstation: the confirmation comes first
// and the master keeps the confirmed group, or the withdrawal empties the master and the
// confirmation finds no first reading; never a master resting on a withdrawn first reading alone.
TEST_P(CopyRaceTest, AWithdrawalMeetingAConfirmationOfTheFirstReadingInTheMaster)
{
    Site site(GetParam().engine);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +', rh = NULL, kell = NULL WHERE pnr = 'K0000000'"));
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('K0000000b', 'K0000000', '0002', -1)"));
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 'STAT1', -1)"));
        db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) "
                                  "VALUES ('K0000000b', 'K0000000', '0002', 'A +', 12, 0, -1)"));
    }
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    children.push_back(site.start(QStringLiteral("withdraw"), 1, QStringLiteral("WS1")));
    children.push_back(site.start(QStringLiteral("secondreading:0002:A +"), 1, QStringLiteral("WS2")));
    ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    QStringList acked;
    for (int w = 0; w < 2; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList l = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, l);
        acked << l;
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const bool confirmed = !acked.filter(QStringLiteral("confirmed 0002")).isEmpty();
    const db::Recordset m = db.query(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'K0000000' AND aktiv = -1"));
    ASSERT_FALSE(m.isEOF());
    EXPECT_EQ(m.field(0).toString().trimmed().left(3), confirmed ? QStringLiteral("A +") : QString()) << acked.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND Aufnahme = '0002' AND code2 > 0")), confirmed ? 1 : 0);
}

// Two workstations confirming two admissions of one patient at once, read with different groups
// (a mislabelled tube) while the master held none: one confirms and sets the stored group, the
// other is refused against it; never two confirmed groups, never the master over a confirmation.
TEST_P(CopyRaceTest, SecondReadingsOfTwoGroupsAtOnceConfirmOne)
{
    Site site(GetParam().engine);
    const int rounds = GetParam().engine == DbEngine::SQLite ? 4 : 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // Every other round the second tube is read without Rh sign: its ABO alone decides.
        const QString other = round % 2 == 0 ? QStringLiteral("B +        -") : QStringLiteral("B N        -");
        {
            db::Database db = site.open();
            db.execute(QStringLiteral("DELETE FROM Patbgr_a WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("UPDATE patstamm SET Bgr = NULL, rh = NULL, kell = NULL WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("DELETE FROM Patdat WHERE pnr = 'K0000000' AND Aufnahme = '0002'"));
            db.execute(QStringLiteral("DELETE FROM Pat_stat WHERE pnr = 'K0000000' AND Aufnahme = '0002'"));
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('K0000000b', 'K0000000', '0002', -1)"));
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 'STAT1', -1)"));
            for (const char* a : {"0001", "0002"})
                db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES (?, 'K0000000', ?, ?, 12, 0, -1)"),
                           {QStringLiteral("K0000000") + QString::fromLatin1(a), QString::fromLatin1(a),
                            qstrcmp(a, "0001") == 0 ? QStringLiteral("A +        -") : other});
        }
        std::vector<std::unique_ptr<QProcess>> children;
        site.startTogether();
        children.push_back(site.start(QStringLiteral("secondreading:0001:A +        -"), 1, QStringLiteral("WS1")));
        children.push_back(site.start(QStringLiteral("secondreading:0002:") + other, 1, QStringLiteral("WS2")));
        ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
        ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
        QStringList acked;
        for (int w = 0; w < 2; ++w) {
            QProcess& c = *children[size_t(w)];
            const QStringList l = lines(c);
            if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, l);
            acked << l;
        }
        ASSERT_EQ(acked.size(), 2);
        EXPECT_EQ(acked.filter(QStringLiteral("confirmed")).size(), 1) << acked.join(QLatin1Char(',')).toStdString();
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the race"));
        EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND aktiv = -1 AND code2 > 0")), 1);
        const QString winner = acked.filter(QStringLiteral("confirmed")).value(0).section(QLatin1Char(' '), 1);
        const db::Recordset m = db.query(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'K0000000' AND aktiv = -1"));
        ASSERT_FALSE(m.isEOF());
        EXPECT_EQ(m.field(0).toString().left(3), winner == QLatin1String("0001") ? QStringLiteral("A +") : other.left(3));
    }
}

// Two workstations confirming one first reading at once, one of them by its reader (WS1's person
// 1): only the other person's confirmation stands, whichever comes first.
TEST_P(CopyRaceTest, OnlyAnotherPersonConfirmsAFirstReading)
{
    Site site(GetParam().engine);
    const int rounds = GetParam().engine == DbEngine::SQLite ? 4 : 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        {
            db::Database db = site.open();
            db.execute(QStringLiteral("DELETE FROM Patbgr_a WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("UPDATE patstamm SET Bgr = NULL, rh = NULL, kell = NULL WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) "
                                      "VALUES ('K00000000001', 'K0000000', '0001', 'A +        -', 1, 0, -1)"));
        }
        std::vector<std::unique_ptr<QProcess>> children;
        site.startTogether();
        // Every other round the reader starts first.
        for (const char* ws : round % 2 == 0 ? std::array{"WS1", "WS2"} : std::array{"WS2", "WS1"})
            children.push_back(site.start(QStringLiteral("secondreading:0001:A +        -"), 1, QString::fromLatin1(ws)));
        ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
        ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
        QStringList acked;
        for (auto& c : children) {
            const QStringList l = lines(*c);
            if (c->exitStatus() != QProcess::NormalExit || c->exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS"), *c, l);
            acked << l;
        }
        ASSERT_EQ(acked.size(), 2);
        EXPECT_EQ(acked.filter(QStringLiteral("confirmed")).size(), 1) << acked.join(QLatin1Char(',')).toStdString();
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the race"));
        const db::Recordset r = db.query(QStringLiteral("SELECT code1, code2 FROM Patbgr_a WHERE pnr = 'K0000000' AND aktiv = -1"));
        ASSERT_EQ(r.RecordCount(), 1);
        EXPECT_EQ(r.field(0).toInt(), 1);
        EXPECT_EQ(r.field(1).toInt(), 2);  // WS2's person, never the reader
        EXPECT_EQ(rows(db, QStringLiteral("patstamm"), QStringLiteral("pnr = 'K0000000' AND aktiv = -1 AND Bgr LIKE 'A +%'")), 1);
    }
}

// Two workstations committing antibody identifications from the top of the same work list: each
// request is finished by one of them, with one finding, one remark and one screening deactivation.
TEST_P(CopyRaceTest, IdentificationsAtOnceFinishEachRequestOnce)
{
    Site site(GetParam().engine);
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS") : 20;
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < 2; ++w) children.push_back(site.start(QStringLiteral("antibody"), each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    QStringList stored;
    for (int w = 0; w < 2; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
        for (const QString& a : acked)
            if (!a.startsWith(QLatin1String("lost "))) stored << a;
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeIdentifications(db, stored);
    EXPECT_EQ(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size()) << "a request stored by both workstations";
    EXPECT_EQ(rows(db, QStringLiteral("ak_befun"), QStringLiteral("pnr LIKE 'A000%' AND code IS NOT NULL")), stored.size());
    EXPECT_EQ(rows(db, QStringLiteral("Ak_anm"), QStringLiteral("pnr LIKE 'A000%'")), stored.size());
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyRaceTest, testing::Values(Case{DbEngine::SQLite, "rowcopy"}, Case{DbEngine::Odbc, "rowcopy"}),
                         [](const auto& info) { return std::string(info.param.engine == DbEngine::SQLite ? "SQLite" : "Odbc"); });

class JourneyRaceTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

// Workstations at once on one database, each on its own patient and units and on shared ones (the
// shared request, the pool of free units; the admissions draw from the same counters): afterwards
// no count update lost, no unit held for two patients or taken twice, every admission whole and
// its number its own.
TEST_P(JourneyRaceTest, WorkstationsAtOnceKeepEveryUnitAndRequestWhole)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    if (write == QLatin1String("road")) {
        db::Database db = site.open();
        seedServices(db);
    }
    const int workstations = qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") > 0 ? qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") : 4;
    // HEMORA_JOURNEYS: journeys (or admissions) per workstation; the short form's on the server is
    // shorter, as every screen there reads over the network.
    int each = qEnvironmentVariableIntValue("HEMORA_JOURNEYS") > 0 ? qEnvironmentVariableIntValue("HEMORA_JOURNEYS")
                     : GetParam().engine == DbEngine::SQLite                 ? 40
                                                                             : 5;
    // New patients: a month has 999 numbers a name's first letter (every other round draws one more
    // for the admission the person gate refuses).
    if (write == QLatin1String("admission")) each = std::min(each, 13000 / workstations);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 0; w < workstations; ++w)
        children.push_back(site.start(write == QLatin1String("admission")
                                          ? QStringLiteral("admission:RACE:%1").arg(w * 7)
                                          : write + QStringLiteral(":%1%2:").arg(write == QLatin1String("road") ? QLatin1Char('F') : QLatin1Char('J')).arg(qint64(w + 1) * 10000000, 8, 10, QLatin1Char('0')) +
                                                Site::requestPatient(w + 1),
                                      each, QStringLiteral("WS%1").arg(w + 1)));
    // Ten minutes without a journey acknowledged by any workstation is a hang; the long forms run
    // for hours.
    // The road's pace, a line a minute: the units received in it (a site that grows slows the road
    // when a rebuild or check grows with it).
    QElapsedTimer since;
    since.start();
    qint64 minutes = 0, receivedBefore = 0;
    const auto pace = [&] {
        if (since.elapsed() < (minutes + 1) * 60000) return;
        ++minutes;
        qint64 received = 0;
        for (const auto& c : children) received += c->peek(c->bytesAvailable()).count("received ");
        std::printf("[ PACE     ] minute %lld: %lld units received\n", minutes, received - receivedBefore);
        std::fflush(stdout);
        receivedBefore = received;
    };
    ASSERT_TRUE(finishAll(children, 600000, pace)) << "a workstation did not finish";
    QStringList all;
    for (int w = 0; w < workstations; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        all << acked;
        // A workstation that stopped by itself names its cause: its error protocol (or what the
        // screen did not do) and the steps it had done last.
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0)
            ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        else if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
            std::printf("WS%d: %lld steps, %lld bytes of error output\n", w + 1, qint64(acked.size()), qint64(c.readAllStandardError().size()));
    }
    // One line for the script's table: the steps done, and the conflicts a workstation met (a unit
    // taken by another, the crossmatch screen held by another, its lock read while another took it
    // over, an issue refused as another workstation issued the unit first).
    QMap<QString, int> steps;
    for (const QString& a : all) ++steps[a.section(QLatin1Char(' '), 0, 0)];
    QStringList counted;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) counted << it.key() + QLatin1Char('=') + QString::number(it.value());
    std::printf("[ FIGURES  ] %s/%s workstations=%d journeys=%d conflicts=%d%s\n", GetParam().engine == DbEngine::SQLite ? "SQLite" : "Odbc",
                GetParam().write, workstations, workstations * each, steps.value(QStringLiteral("lost")) + steps.value(QStringLiteral("locked")) +
                    steps.value(QStringLiteral("refused")),
                write == QLatin1String("admission") ? "" : qPrintable(QStringLiteral(" steps: ") + counted.join(QLatin1Char(' '))));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (write == QLatin1String("admission")) {
        EXPECT_EQ(all.size(), workstations * each);
        QSet<QString> patients;
        for (const QString& a : all) patients.insert(a.section(QLatin1Char('/'), 0, 0));
        EXPECT_EQ(patients.size(), all.size()) << "a patient number was handed out twice";
        expectWholeAdmissions(db, all);
        expectNoHospitalGroupOverACorrection(db);
        // Every fourth turn of a workstation (counted from its name offset) met a takeover onto a
        // corrected group, and every fourth was an acute issue under presets set at random.
        // Every sixth met a hospital takeover, by turns refused or her own row admitted further.
        const auto turns = [&](const std::function<bool(int)>& event) {
            qint64 n = 0;
            for (int w = 0; w < workstations; ++w)
                for (int i = 0; i < each; ++i) n += event(w * 7 + i);
            return n;
        };
        EXPECT_EQ(rows(db, QStringLiteral("patstamm"), QStringLiteral("pnr LIKE 'TO%'")), turns([](int t) { return t % 4 == 2; }));
        EXPECT_EQ(expectAcuteAsEntered(db), turns([](int t) { return t % 4 == 3; }));
        EXPECT_EQ(expectHospitalTakeoversWhole(db), turns([](int t) { return t % 6 == 1 && (t / 6) % 5 == 2; }));
        expectNoCancelledSapOrders(db);
    } else {
        expectJourneys(db, all);
        if (write == QLatin1String("road")) {
            // Every recorded unit has its line in one of the transfusion message files: no number
            // drawn twice (the site check), no line lost between workstations.
            expectEdiHeads(db, site.sharedDir());
            qint64 lines = 0;
            for (const QString& f : QDir(site.sharedDir() + QStringLiteral("/edi")).entryList({QStringLiteral("T*.edi")}, QDir::Files)) {
                QFile file(site.sharedDir() + QStringLiteral("/edi/") + f);
                if (file.open(QIODevice::ReadOnly)) lines += file.readAll().count("\r\nWB08\t");
            }
            // Each standing administration's line went or stays due for the next opening; one the
            // status correction took back goes only if it went before (the file cannot take it back),
            // and nothing goes twice.
            const int due = rows(db, QStringLiteral("KonsVerabMeldung"), QStringLiteral("MELDUNG = 'EDI'"));
            const int standing = rows(db, QStringLiteral("verabr_k"), QStringLiteral("st_verni = 0 AND aktiv = -1"));
            const int ever = rows(db, QStringLiteral("verabr_k"), QStringLiteral("st_verni = 0"));
            EXPECT_GE(lines + due, standing) << due << " still due";
            EXPECT_LE(lines + due, ever) << due << " still due";
        }
        QHash<QString, int> taken;
        for (const QString& a : all)
            if (a.startsWith(QLatin1String("assigned S"))) ++taken[a.section(QLatin1Char(' '), 1, 1)];
        for (auto it = taken.cbegin(); it != taken.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " assigned by " << it.value() << " workstations";
        // A unit is issued once in its life here (a return puts it back into the free stock, from
        // which it is destroyed): two workstations issuing it at once, one is refused. A unit given
        // back ready for her may go once more.
        QHash<QString, int> issued, readyAgain;
        for (const QString& a : all)
            if (a.startsWith(QLatin1String("issued "))) ++issued[a.section(QLatin1Char(' '), 1, 1)];
        for (const QString& a : all)
            if (a.startsWith(QLatin1String("returnedready "))) ++readyAgain[a.section(QLatin1Char(' '), 1, 1)];
        for (auto it = issued.cbegin(); it != issued.cend(); ++it)
            EXPECT_LE(it.value(), 1 + readyAgain.value(it.key())) << it.key().toStdString() << " issued by " << it.value() << " workstations";
        // Every journey received its unit; the road's expired units ("Y…"), the units her corrected
        // group forbids ("G…", refused by the workstation itself when issued) and the red cells of its
        // adversarial events ("H…", "W…", "I…", "V…", "A…", "B…", "Q…", "M…", "U…") come on top.
        EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^received (?![YGHWIVABQMU])"))).size(), workstations * each);
        if (write == QLatin1String("road")) {
            EXPECT_FALSE(all.filter(QRegularExpression(QStringLiteral("^received G"))).isEmpty());
            // None of them went out; the analyser's incompatible never became "JA"; a bag found
            // incompatible after its emergency release is on her ward's list, and its ward recorded it.
            EXPECT_TRUE(all.filter(QRegularExpression(QStringLiteral("^issued [HWIABQU]"))).isEmpty());
            EXPECT_EQ(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr LIKE 'I%' AND KR_OK = 'JA'")), 0);
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("(knr LIKE 'W%' OR knr LIKE 'I%') AND vonwo LIKE 'AUSGABE%'")), 0);
            EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr LIKE 'H%' AND st_verni = 0 AND COALESCE(komplika, 0) <> -1")), 0)
                << "an incompatible emergency unit recorded as transfused without its complication";
            for (const QString& a : all.filter(QRegularExpression(QStringLiteral("^rejected H")))) {
                const QString knr = a.section(QLatin1Char(' '), 1, 1), pnr = a.section(QLatin1Char(' '), 2, 2);
                EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND pnr = ? AND aktiv = -1"), {knr, pnr}), 1)
                    << a.toStdString() << ": not recorded by her ward";
                EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0)
                    << a.toStdString() << ": its assignment outlived the record";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyRaceTest,
                         testing::Values(Case{DbEngine::SQLite, "journey"}, Case{DbEngine::SQLite, "road"},
                                         Case{DbEngine::SQLite, "admission"}, Case{DbEngine::Odbc, "journey"},
                                         Case{DbEngine::Odbc, "road"}, Case{DbEngine::Odbc, "admission"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });
}  // namespace
