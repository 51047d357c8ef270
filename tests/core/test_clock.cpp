// The workstation's clock reads the local zone once: without TZ the C library would look at
// /etc/localtime again at every reading. The local times it gives stay those of that file.
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace hemora;

namespace {
// Local wall times and offsets of instants around the year (both sides of a summer time change).
QStringList localReadings()
{
    QStringList out;
    for (const qint64 secs : {1767225600LL, 1774746000LL, 1774747800LL, 1782864000LL, 1792972800LL, 1792976400LL}) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(secs);
        out << t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + QString::number(t.offsetFromUtc());
    }
    return out;
}
}  // namespace

TEST(Clock, ReadsTheZoneOnceWhenTzIsUnset)
{
    const QByteArray before = qgetenv("TZ");
    if ((!before.isEmpty() && before != ":/etc/localtime") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        GTEST_SKIP() << "the environment names its own zone";
    qunsetenv("TZ");
    const QStringList unset = localReadings();
    const QDateTime now = clock::now();
    // The zone is named once; the C library then keeps what it read.
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(localReadings(), unset);
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
}
