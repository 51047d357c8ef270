#include "core/Clock.h"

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
bool fixed() { return static_cast<bool>(slot()); }
void setForTest(std::function<QDateTime()> clock) { slot() = std::move(clock); }

}  // namespace hemora::clock
