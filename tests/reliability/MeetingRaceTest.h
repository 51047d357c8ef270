// Workstations meeting head on over the same units, rows or numbers.
#pragma once
#include "Site.h"

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace hemora::reliability {

// Two workstations meeting on one unit, started together on the same numbers, and the site
// checked afterwards.
class MeetingRaceTest : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
    // HEMORA_MEETINGS: rounds per workstation (the short form's on the server is shorter, as every
    // screen there reads over the network).
    int rounds(int sqlite, int server) const
    {
        const int n = qEnvironmentVariableIntValue("HEMORA_MEETINGS");
        return n > 0 ? n : GetParam() == DbEngine::SQLite ? sqlite : server;
    }
    // The workstations' acknowledged steps, each list one workstation's; a workstation that stopped
    // by itself fails the test with its cause.
    std::vector<QStringList> race(const Site& site, const QStringList& writes, int each)
    {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int w = 0; w < writes.size(); ++w) children.push_back(site.start(writes[w], each, QStringLiteral("WS%1").arg(w + 1)));
        std::vector<QStringList> acked;
        if (!site.go(int(writes.size()))) {
            ADD_FAILURE() << "the workstations did not come up";
            return acked;
        }
        if (!finishAll(children, 300000)) ADD_FAILURE() << "a workstation did not finish";
        for (int w = 0; w < writes.size(); ++w) {
            QProcess& c = *children[size_t(w)];
            acked.push_back(lines(c));
            if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0)
                ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked.back());
        }
        return acked;
    }
    // The units the race meets on, made by one workstation alone beforehand.
    static void prepare(const Site& site, const QString& write, int each)
    {
        auto p = site.start(write, each, QStringLiteral("WS0"));
        ASSERT_TRUE(p->waitForFinished(std::max(300000, each * 2000))) << "the units were not made in time";
        const QStringList acked = lines(*p);
        ASSERT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << stopped(QStringLiteral("WS0"), *p, acked);
    }
    // One line for the script's table: each workstation's steps by kind, so a race that never met
    // shows.
    void figures(const char* write, const std::vector<QStringList>& acked) const
    {
        QStringList out;
        for (size_t w = 0; w < acked.size(); ++w) {
            QMap<QString, int> steps;
            for (const QString& a : acked[w]) ++steps[a.section(QLatin1Char(' '), 0, 0)];
            QStringList counted;
            for (auto it = steps.cbegin(); it != steps.cend(); ++it) counted << it.key() + QLatin1Char('=') + QString::number(it.value());
            out << QStringLiteral("WS%1: ").arg(w + 1) + counted.join(QLatin1Char(' '));
        }
        std::printf("[ FIGURES  ] %s/%s %s\n", GetParam() == DbEngine::SQLite ? "SQLite" : "Odbc", write, qPrintable(out.join(QStringLiteral("; "))));
    }
};

}  // namespace hemora::reliability
