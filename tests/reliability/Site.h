// The site the killed and racing workstations share, and the helpers every case of the
// reliability suite uses.
#pragma once
#include "core/Db.h"
#include "core/Guard.h"
#include "support/DbFixture.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hemora::reliability {

using hemora::test::DbEngine;

// Waits, in an event loop, until `done` or `ms` have passed: the workstations' input and output
// move only there. Whether `done` came true.
bool waitUntil(const std::function<bool()>& done, int ms);

struct Case {
    DbEngine engine;
    const char* write;
};

class Site {
public:
    explicit Site(DbEngine engine);
    // The PCS database the transfused-unit export writes into: a SQLite file over the SQLite ODBC
    // driver, named by a data source of the workstations' ODBC configuration and a 'W' row.
    QString pcsStandIn() const;
    // The folder the workstations share (the road's transfusion message files are in edi/).
    QString sharedDir() const { return dir_.path(); }
    static constexpr int kRequested = 30000;
    static constexpr int poolUnits = 40;
    // `count` open antibody differentiations from patient A<first> on.
    static void seedDifferentiations(db::Database& db, int first, int count);
    static QString requestPatient(int i) { return QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')); }
    static QString poolUnit(int i) { return QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0')); }
    db::Database open(bool create = false) const
    {
        return engine_ == DbEngine::SQLite ? db::Database::openSqlite(path_, create) : db::Database::openOdbc(server_->connect());
    }
    // A workstation doing `write` `count` times (-1: until it is killed).
    std::unique_ptr<QProcess> start(const QString& write, int count = -1, const QString& workstation = QStringLiteral("WS1")) const;

    // The folder the workstations share (their order files, their start marks).
    QString folder() const { return dir_.path(); }
    // The workstations started from now on wait, once they are up, until go() lets all of them
    // begin at the same moment: their start-up no longer spreads their work apart.
    void startTogether() { atOnce_ = true; }
    bool go(int workstations, int ms = 120000) const;

private:
    DbEngine engine_;
    bool atOnce_ = false;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<test::ServerSchema> server_;
    // The test's own rows (between rounds, beside the workstations) go in outside units as a
    // site's set-up; every workstation is a process of its own, guarded whole.
    std::optional<db::Database> keeper_;
    std::optional<guard::SetUp> setUp_;
};

// A workstation's acknowledged steps, one a line.
QStringList lines(QProcess& p);

// What a workstation that stopped by itself left: how it ended, its last acknowledged steps and
// everything it wrote to its error output (the error protocol with its call stack, the messages
// shown), with the protocol's CR LF as plain lines.
std::string stopped(const QString& workstation, QProcess& p, const QStringList& acked);

// Waits for every workstation, reading the output of all of them as it comes: a workstation whose
// pipe has filled up stops at its next message, perhaps inside a unit of work, and would hold the
// others up until they time out. False when one still runs after `ms` in which no workstation
// acknowledged a step: a long form's rounds take their time, a workstation that hangs writes nothing.
// `meanwhile` runs now and then as they work (a pace's count).
bool finishAll(const std::vector<std::unique_ptr<QProcess>>& children, int ms, const std::function<void()>& meanwhile = {});

// Every rule of a consistent site holds; each one broken fails the test, named with `when`.
void expectConsistent(db::Database& db, const QString& when);
// As expectConsistent, with `standing` rows a test set up as an older site left them named by
// `rule`, exactly so many and no more.
void expectConsistent(db::Database& db, const QString& when, const QString& rule, qint64 standing);

// Rows of one table matching a condition.
qint64 rows(db::Database& db, const QString& table, const QString& where, const QVariantList& params = {});
// The rows of each key `select` gives (its columns trimmed and joined by '|'), in one read: a long
// form checks every write acknowledged so far after each kill, and a read per write made its rounds
// grow with the writes.
QHash<QString, qint64> keyCounts(db::Database& db, const QString& select, const QVariantList& params = {});

}  // namespace hemora::reliability
