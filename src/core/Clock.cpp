#include "core/Clock.h"
#include "core/ClockMoving.h"

#include <QFileInfo>
#include <QtGlobal>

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
