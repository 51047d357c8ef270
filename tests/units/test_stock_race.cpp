// Two workstations (two processes, each its own connection) moving and returning the same units
// at the same moment: each unit moves once, and no delivery-note number is given twice.
#include "StockFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

namespace hemora::test {
namespace {

// Runs this test program twice more as child processes, so that two real processes compete for the
// same units. StockRace fills the tables, and race() starts both children with a filter for
// StockRaceWorker and hands them the database and the action in environment variables. Each child
// walks through all units in the same order and prints one "UNIT" line per unit. The parent then
// counts the successes in these lines and compares them with the tables. The constant sets the
// number of units for parent and children alike.
constexpr int kUnits = 12;

// Pads to two digits, so 3 becomes "R03".
QString unitNr(int i) { return QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')); }

struct StockRace : StockTest {
    // Starts both workers on `what` ("MOVE" or "RETURN") and returns their output lines.
    QList<QByteArray> race(const char* what)
    {
        QList<QProcess*> workers;
        // Both processes are started before either is waited for; waiting inside this loop would
        // run them one after the other and there would be no race.
        for (int i = 0; i < 2; ++i) {
            auto* w = new QProcess;
            // Starts from the parent's environment, so the child keeps what it needs to run, such
            // as its library paths.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HEMORA_RACE_ART"), dbArt());
            env.insert(QStringLiteral("HEMORA_RACE_NAME"), dbName());
            env.insert(QStringLiteral("HEMORA_RACE_CONNECT"), dbConnect());
            env.insert(QStringLiteral("HEMORA_RACE_WHAT"), QString::fromLatin1(what));
            w->setProcessEnvironment(env);
            w->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StockRaceWorker.*")});
            workers << w;
        }
        QList<QByteArray> lines;
        for (auto* w : workers) {
            // Allows each child two minutes. A child still running after that fails the test and
            // is killed when its QProcess is deleted below.
            EXPECT_TRUE(w->waitForFinished(120000));
            EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
            // The output also contains the test framework's own lines, so only those starting with
            // "UNIT " are kept; trimming removes a trailing carriage return.
            for (const QByteArray& line : w->readAllStandardOutput().split('\n'))
                if (line.startsWith("UNIT ")) lines << line.trimmed();
            delete w;
        }
        return lines;
    }
};

TEST_P(StockRace, TwoWorkstationsForwardingTheSameUnitsMoveEachOnce)
{
    for (int i = 0; i < kUnits; ++i) unit(unitNr(i), QStringLiteral("EK"));
    const QList<QByteArray> lines = race("MOVE");
    // Both workers must report on every unit, 2 * 12 = 24 lines, so a child that stopped early is
    // noticed.
    EXPECT_EQ(lines.size(), 2 * kUnits);
    int moved = 0;
    for (const QByteArray& l : lines) moved += l.endsWith(" MOVED") ? 1 : 0;
    // Of the two reports per unit exactly one may say MOVED; the totals in the tables below would
    // expose a unit moved twice.
    EXPECT_EQ(moved, kUnits);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    EXPECT_EQ(count(QStringLiteral("ban1old")), kUnits);
    EXPECT_EQ(count(QStringLiteral("kons_anm")), kUnits);
    const QStringList numbers = dbColumn(QStringLiteral("SELECT lsnr FROM liefer_daten"));
    EXPECT_EQ(numbers.size(), kUnits);
    // The set drops duplicates, so it reaches 12 only if all numbers differ.
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), kUnits);
}

TEST_P(StockRace, TwoWorkstationsReturningTheSameUnitsTakeEachBackOnce)
{
    row("patstamm", {"pnr", "Name", "Vorname", "aktiv"}, {QStringLiteral("P2"), QStringLiteral("Muster"), QStringLiteral("Eva"), -1});
    for (int i = 0; i < kUnits; ++i) {
        unit(unitNr(i), QStringLiteral("EK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
        // The open issue record for the unit. The return is expected to set its aktiv to 0, which
        // the last check counts.
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "was", "aktiv"},
            {unitNr(i), QStringLiteral("P1"), QStringLiteral("1"), unitNr(i), QStringLiteral("EK"), QStringLiteral("AUSGABE"), -1});
    }
    const QList<QByteArray> lines = race("RETURN");
    EXPECT_EQ(lines.size(), 2 * kUnits);
    int back = 0;
    for (const QByteArray& l : lines) back += l.endsWith(" RETURNED") ? 1 : 0;
    EXPECT_EQ(back, kUnits);
    EXPECT_EQ(count(QStringLiteral("retour")), kUnits);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("stat = 'AUS'")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("aktiv = 0")), kUnits);
}

HEMORA_DB_TEST_SUITE(StockRace);

// Runs only inside the race tests' child processes.
TEST(StockRaceWorker, Run)
{
    const QString art = qEnvironmentVariable("HEMORA_RACE_ART");
    // In an ordinary run the variable is missing and the test skips itself, since it has no
    // database of its own.
    if (art.isEmpty()) GTEST_SKIP() << "only as a child of the race tests";
    db::Database db = db::Database::open(art, qEnvironmentVariable("HEMORA_RACE_NAME"), qEnvironmentVariable("HEMORA_RACE_CONNECT"));
    // This is a plain TEST without the fixture, so the globals and settings the stock functions
    // rely on are set here, in the child process.
    gUserCode = QStringLiteral("12");
    gLogKonserven = QStringLiteral("\\RACE.LOG");
    // With both settings on, each forwarding draws a delivery-note number, which is what the
    // parent checks for duplicates.
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    const bool move = qEnvironmentVariable("HEMORA_RACE_WHAT") == QLatin1String("MOVE");
    for (int i = 0; i < kUnits; ++i) {
        if (move) {
            stock::StockMove m;
            m.knr = unitNr(i);
            m.bart = QStringLiteral("EK");
            m.recipient = QStringLiteral("200");
            m.remark = QStringLiteral("weiter");
            const stock::MoveResult r = stock::moveUnitOutOfStock(m, db);
            // Losing the race is a normal result. Anything else fails the test, and the parent
            // sees that in the exit code.
            ASSERT_TRUE(r == stock::MoveResult::Moved || r == stock::MoveResult::Gone);
            // The parent matches the prefix "UNIT " and the ending " MOVED" or " RETURNED", so the
            // format has to be changed on both sides together.
            printf("UNIT %s %s\n", qPrintable(m.knr), r == stock::MoveResult::Moved ? "MOVED" : "GONE");
        } else {
            const stock::ReturnOutcome r =
                stock::returnIssuedUnit({unitNr(i), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1")}, 0, true, db);
            printf("UNIT %s %s\n", qPrintable(unitNr(i)), r.returned ? "RETURNED" : "NOTFOUND");
        }
    }
    ASSERT_EQ(ErrDesk::instance().errorsShown(), 0);
    // Standard output is a pipe here and buffered in blocks; this hands the lines over to the
    // parent.
    fflush(stdout);
}

}  // namespace
}  // namespace hemora::test
