// The workstation's clock reads the local zone once: without TZ the C library would look at
// /etc/localtime again at every reading. The local times it gives stay those of that file.
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimeZone>

#include <ctime>
#include <utility>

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

// The stamp the stock and its log keep is the local wall time as Qt gives it, to the second, and
// a held clock's time where a test holds one, on either side of a change to summer time.
TEST(Clock, TheStampIsTheLocalTimeToTheSecond)
{
    const auto qtStamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss")); };
    bool compared = false;
    for (int tries = 0; tries < 5 && !compared; ++tries) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString stamp = clock::stampText(), again = clock::stampText();
        const QDateTime after = QDateTime::currentDateTime();
        if (before.toSecsSinceEpoch() != after.toSecsSinceEpoch()) continue;
        EXPECT_EQ(stamp, qtStamp(before));
        EXPECT_EQ(again, stamp);
        compared = true;
    }
    EXPECT_TRUE(compared);

    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid()) GTEST_SKIP() << "no zone database";
    qint64 at = 0;
    clock::setForTest([&] { return QDateTime::fromSecsSinceEpoch(at, berlin); });
    for (const auto& [secs, text] : {std::pair{1774745999LL, "2026.03.2901:59:59"}, std::pair{1774746000LL, "2026.03.2903:00:00"},
                                     std::pair{1792889999LL, "2026.10.2502:59:59"}, std::pair{1792890000LL, "2026.10.2502:00:00"}}) {
        at = secs;
        EXPECT_EQ(clock::stampText(), QString::fromLatin1(text)) << secs;
    }
    clock::setForTest({});
    EXPECT_NE(clock::stampText(), QStringLiteral("2026.10.2502:00:00"));
}

// The stamp is now() to the second also when the zone is named anew within that second (a
// workstation's TZ set by the program or a test): the text follows the zone it is read in.
TEST(Clock, TheStampFollowsAZoneNamedAnewWithinTheSecond)
{
    if (!QTimeZone("Asia/Tokyo").isValid() || !QTimeZone("UTC").isValid()) GTEST_SKIP() << "no zone database";
    const QByteArray before = qgetenv("TZ");
    const auto restore = [&] {
        if (before.isNull()) qunsetenv("TZ");
        else qputenv("TZ", before);
        tzset();
    };
    const auto qtStamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss")); };
    bool compared = false;
    for (int tries = 0; tries < 5 && !compared; ++tries) {
        qputenv("TZ", "UTC");
        tzset();
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        const QString utc = clock::stampText();
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        const QString tokyo = clock::stampText();
        const QDateTime now = clock::now();
        if (QDateTime::currentSecsSinceEpoch() != second) continue;
        EXPECT_NE(utc.toStdString(), tokyo.toStdString());
        EXPECT_EQ(tokyo.toStdString(), qtStamp(now).toStdString());
        compared = true;
    }
    restore();
    EXPECT_TRUE(compared);
}
