// Writes cut off by a killed workstation and workstations racing on one database: afterwards the
// site keeps every rule of a consistent site (hemora-check's), every write a workstation
// acknowledged after its commit is there, and no number is handed out twice.
// HEMORA_KILLS sets the kills per write (default: a short form for the test suite).
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

struct Case {
    DbEngine engine;
    const char* write;
};

class Site {
public:
    explicit Site(DbEngine engine) : engine_(engine)
    {
        fillSiteSchema();
        if (engine == DbEngine::SQLite) {
            path_ = dir_.filePath(QStringLiteral("site.db"));
        } else {
            server_ = std::make_unique<test::ServerSchema>(QStringLiteral("reliab"));
        }
        db::Database db = open(true);
        setup::createSite(db);
        // Ten patients whose admissions the versioned-row write copies.
        for (int i = 0; i < 10; ++i) {
            const QString pnr = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES (?, ?, 'Kill', 'Test', -1)"),
                       {pnr, pnr});
        }
    }
    db::Database open(bool create = false) const
    {
        return engine_ == DbEngine::SQLite ? db::Database::openSqlite(path_, create) : db::Database::openOdbc(server_->connect());
    }
    // A workstation doing `write` `count` times (-1: until it is killed).
    std::unique_ptr<QProcess> start(const QString& write, int count = -1) const
    {
        auto p = std::make_unique<QProcess>();
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/hemora-reliability-child");
        QStringList args = engine_ == DbEngine::SQLite ? QStringList{QStringLiteral("--sqlite"), path_}
                                                       : QStringList{QStringLiteral("--odbc"), QStringLiteral("-")};
        args << write;
        if (count >= 0) args << QString::number(count);
        p->start(child, args);
        // The connect string goes in on standard input, never on the command line.
        if (server_) p->write((server_->connect() + QLatin1Char('\n')).toUtf8());
        p->closeWriteChannel();
        return p;
    }

private:
    DbEngine engine_;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<test::ServerSchema> server_;
};

QStringList lines(QProcess& p)
{
    QStringList out;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (!l.isEmpty()) out << QString::fromUtf8(l);
    return out;
}

int kills()
{
    const int n = qEnvironmentVariableIntValue("HEMORA_KILLS");
    return n > 0 ? n : 12;
}

void expectConsistent(db::Database& db, const QString& when)
{
    for (const sitecheck::Violation& v : sitecheck::check(db))
        ADD_FAILURE() << when.toStdString() << ": " << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
}

class KillTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

TEST_P(KillTest, AWorkstationKilledMidWriteLeavesTheSiteWhole)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    QSet<QString> handedOut;               // numbers acknowledged, over all kills
    QHash<QString, qint64> lastCopy;         // patient -> last acknowledged version of its admission
    auto* rng = QRandomGenerator::global();
    for (int k = 0; k < kills(); ++k) {
        // Each round's copies are numbered apart, so a lost one shows.
        const QString arg = write == QLatin1String("patdat") ? write + QStringLiteral(":%1").arg(qint64(k + 1) * 1000000) : write;
        auto child = site.start(arg);
        ASSERT_TRUE(child->waitForStarted(10000));
        // Killed only once it writes, at a random moment of its work.
        QElapsedTimer t;
        t.start();
        while (child->bytesAvailable() == 0 && child->state() == QProcess::Running && t.elapsed() < 30000)
            child->waitForReadyRead(100);
        QThread::usleep(rng->bounded(0, 30000));
        child->kill();
        child->waitForFinished(10000);
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the workstation stopped by itself: "
                                                            << child->readAllStandardError().toStdString();
        const QStringList acked = lines(*child);
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1));
        for (const QString& a : acked) {
            if (write == QLatin1String("patdat")) {
                lastCopy[a.section(QLatin1Char(' '), 0, 0)] = a.section(QLatin1Char(' '), 1).toLongLong();
            } else {
                EXPECT_FALSE(handedOut.contains(a)) << a.toStdString() << " handed out twice";
                handedOut.insert(a);
            }
        }
        if (write == QLatin1String("patdat")) {
            // The current row of each admission is the last acknowledged copy or a later one.
            for (auto it = lastCopy.cbegin(); it != lastCopy.cend(); ++it) {
                const auto v = db.scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND aufnahme = '0001' AND aktiv = -1"),
                                         {it.key()});
                ASSERT_TRUE(v.has_value()) << it.key().toStdString();
                EXPECT_GE(v->toString().toLongLong(), it.value()) << it.key().toStdString() << ": an acknowledged copy is lost";
            }
        } else if (write == QLatin1String("patnr")) {
            for (const QString& a : acked) {
                const auto n = db.scalar(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM = ?"), {a.left(5)});
                ASSERT_TRUE(n.has_value()) << a.toStdString();
                EXPECT_GE(n->toInt(), a.mid(5).toInt()) << a.toStdString() << ": the counter fell below it";
            }
        } else {
            const auto n = db.scalar(QStringLiteral("SELECT LFDNR FROM lfdnr WHERE Aktiv = -1"));
            ASSERT_TRUE(n.has_value());
            for (const QString& a : acked) {
                if (a.left(8) == n->toString().left(8)) {
                    EXPECT_GE(n->toString(), a) << "the day counter fell below " << a.toStdString();
                }
            }
            // A day has 999 numbers: each round is a day of its own (the counter's day set back, as
            // at midnight), checked against the numbers of that round.
            db.execute(QStringLiteral("UPDATE lfdnr SET DATUM = '20000101' WHERE Aktiv = -1"));
            handedOut.clear();
        }
        // A month has 999 patient numbers a key letter.
        if (write == QLatin1String("patnr") && handedOut.size() > 20000) break;
        db.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, KillTest,
                         testing::Values(Case{DbEngine::SQLite, "patdat"}, Case{DbEngine::SQLite, "patnr"},
                                         Case{DbEngine::SQLite, "lfdnr"}, Case{DbEngine::Odbc, "patdat"},
                                         Case{DbEngine::Odbc, "patnr"}, Case{DbEngine::Odbc, "lfdnr"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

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
    for (int i = 0; i < workstations; ++i) children.push_back(site.start(write == QLatin1String("patnr") ? QStringLiteral("patnr:R") : write, each));
    QStringList all;
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(300000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
        all << lines(*c);
    }
    EXPECT_EQ(all.size(), workstations * each);
    const QSet<QString> distinct(all.cbegin(), all.cend());
    EXPECT_EQ(distinct.size(), all.size()) << "a number was handed out twice";
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (write == QLatin1String("patnr")) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM LIKE 'R%'"))->toInt(), workstations * each);
    } else {
        const QString last = *std::max_element(all.cbegin(), all.cend());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM lfdnr WHERE Aktiv = -1"))->toString(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, RaceTest,
                         testing::Values(Case{DbEngine::SQLite, "patnr"}, Case{DbEngine::SQLite, "lfdnr"},
                                         Case{DbEngine::Odbc, "patnr"}, Case{DbEngine::Odbc, "lfdnr"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

}  // namespace
