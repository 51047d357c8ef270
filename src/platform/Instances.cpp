#include "platform/Instances.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_LINUX
namespace {

// The file a process runs; an executable replaced since its start reads as " (deleted)".
QString processExecutable(const QByteArray& procDir)
{
    char buf[4096];
    const ssize_t n = ::readlink((procDir + "/exe").constData(), buf, sizeof buf - 1);
    if (n <= 0) return QString();
    QString path = QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n)));
    if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
    return path;
}

// ":0.0" and ":0" name the same display.
QByteArray displayWithoutScreen(QByteArray display)
{
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    if (colon >= 0 && dot > colon) display.truncate(dot);
    return display;
}

struct Session {
    QByteArray display, wayland, sessionId;
    bool operator==(const Session&) const = default;
};

Session ownSession()
{
    return {displayWithoutScreen(qgetenv("DISPLAY")), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_ID")};
}

std::optional<Session> processSession(const QByteArray& procDir)
{
    QFile f(QString::fromLatin1(procDir + "/environ"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray env = f.read(1024 * 1024);
    Session s;
    for (const QByteArray& entry : env.split('\0')) {
        if (entry.startsWith("DISPLAY=")) s.display = displayWithoutScreen(entry.mid(8));
        else if (entry.startsWith("WAYLAND_DISPLAY=")) s.wayland = entry.mid(16);
        else if (entry.startsWith("XDG_SESSION_ID=")) s.sessionId = entry.mid(15);
    }
    return s;
}

}  // namespace

int CountProgramInstances(const QString& executable)
{
    QFileInfo info(executable);
    const QString target = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const Session session = ownSession();
    const uid_t uid = ::geteuid();
    const QByteArray self = QByteArray::number(::getpid());

    int count = processExecutable("/proc/self") == target ? 1 : 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid.toLatin1() == self) continue;
        const QByteArray dir = "/proc/" + pid.toLatin1();
        struct stat st {};
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != uid) continue;
        if (processExecutable(dir) != target) continue;
        const auto s = processSession(dir);
        if (s && *s == session) ++count;
    }
    return count;
}

int CountProgramInstances()
{
    return qMax(1, CountProgramInstances(processExecutable("/proc/self")));
}

#else

int CountProgramInstances(const QString&) { return 1; }
int CountProgramInstances() { return 1; }

#endif

}  // namespace platform
