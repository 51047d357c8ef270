#include "core/Clock.h"
#include "core/ClockMoving.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdlib>
#include <limits>
#include <optional>

namespace hemora::clock {

namespace {
std::function<QDateTime()>& slot()
{
    static std::function<QDateTime()> c;
    return c;
}

// Without TZ the C library looks at /etc/localtime again (a stat) at every local time Qt asks
// for. Naming that very file in TZ gives the same zone and rules, read once; a TZ that is set
// stays as it is, and one taken away meanwhile is named again.
void settleZone()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
#endif
}
}  // namespace

QDateTime now()
{
    if (slot()) return slot()();
    settleZone();
    return QDateTime::currentDateTime();
}
QDate today() { return now().date(); }

namespace {
QString stampOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime time = t.time();
    if (d.year() < 1000 || d.year() > 9999 || !time.isValid())
        return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss"));
    // Written out by hand: Qt's formatter goes through the locale.
    char text[18];
    const auto two = [&](int at, int v) {
        text[at] = char('0' + v / 10);
        text[at + 1] = char('0' + v % 10);
    };
    two(0, d.year() / 100);
    two(2, d.year() % 100);
    text[4] = text[7] = '.';
    two(5, d.month());
    two(8, d.day());
    two(10, time.hour());
    text[12] = text[15] = ':';
    two(13, time.minute());
    two(16, time.second());
    return QString::fromLatin1(text, 18);
}
}  // namespace

QString stampText()
{
    if (slot()) return stampOf(slot()());
    // Kept for the second and the zone it was read in: a zone named anew within the second (TZ set by
    // the program) reads the time again.
    struct Last {
        qint64 second = std::numeric_limits<qint64>::min();
        std::optional<QByteArray> zone;  // TZ as it was, none when unset
        QString text;
    };
    thread_local Last last;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // TZ read once: only where it is unset has the zone to be settled first.
    const char* zone = std::getenv("TZ");
    if (!zone) {
        settleZone();
        zone = std::getenv("TZ");
    }
    const bool sameZone = zone ? last.zone && *last.zone == zone : !last.zone;
    if (second != last.second || !sameZone) {
        last.text = stampOf(QDateTime::fromSecsSinceEpoch(second));
        last.second = second;
        last.zone = zone ? std::optional<QByteArray>(zone) : std::nullopt;
    }
    return last.text;
}
bool& heldFlag()
{
    static bool held = false;
    return held;
}
bool fixed() { return static_cast<bool>(slot()) && heldFlag(); }
void setForTest(std::function<QDateTime()> clock)
{
    heldFlag() = true;
    slot() = std::move(clock);
}
void setMovingForTest(std::function<QDateTime()> clock)
{
    heldFlag() = false;
    slot() = std::move(clock);
}

}  // namespace hemora::clock
