#include "core/DdeLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace hemora::dde {

namespace {

QString runtimeBase()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(xdg).exists()) return xdg;
    return QDir::tempPath();
}

bool fillAddress(const QString& path, sockaddr_un& addr)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty() || static_cast<size_t>(p.size()) >= sizeof addr.sun_path) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
    return true;
}

// The partner must run as this user.
bool peerIsSameUser(int fd)
{
#ifdef SO_PEERCRED
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(fd, &uid, &gid) != 0) return false;
    return uid == getuid();
#endif
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events);
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Reads one line (without its LF); false on timeout, end or a line over 1 MiB. It looks ahead and
// takes what it has seen only up to the LF, so nothing after the line is consumed.
bool readLine(int fd, QByteArray& line, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    line.clear();
    char buf[4096];
    while (true) {
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0 || !waitFor(fd, POLLIN, left)) return false;
        const ssize_t seen = ::recv(fd, buf, sizeof buf, MSG_PEEK);
        if (seen < 0 && errno == EINTR) continue;
        if (seen <= 0) return false;
        const void* lf = std::memchr(buf, '\n', static_cast<size_t>(seen));
        const size_t wanted = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buf) + 1 : static_cast<size_t>(seen);
        const ssize_t n = ::recv(fd, buf, wanted, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        const bool ended = lf && static_cast<size_t>(n) == wanted;
        line.append(buf, ended ? n - 1 : n);
        if (line.size() > 1 << 20) return false;
        if (ended) return true;
    }
}

QString escape(QString s)
{
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return s;
}

QString unescape(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += n == QLatin1Char('t') ? QChar('\t') : n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

int connectTo(const QString& appname)
{
    sockaddr_un addr{};
    if (!fillAddress(socketPath(appname), addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !peerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QString linkFolder()
{
    const QString dir = runtimeBase() + QStringLiteral("/hemora-dde-") + QString::number(getuid());
    const QByteArray d = QFile::encodeName(dir);
    ::mkdir(d.constData(), 0700);
    // Only a folder of this user that nobody else can open is used.
    struct stat st{};
    if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

QString socketPath(const QString& appname)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]{1,64}")));
    if (!plain.match(appname).hasMatch() || appname.startsWith(QLatin1Char('.'))) return {};
    const QString folder = linkFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + appname.toLower();
}

bool partnerAvailable(const QString& appname)
{
    const int fd = connectTo(appname);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int poke(const QString& appname, const QString& topic, const QString& item, const QString& text, int timeoutMs)
{
    const int fd = connectTo(appname);
    if (fd < 0) return NoPartner;
    const QByteArray msg = (QStringLiteral("POKE\t") + escape(topic) + QLatin1Char('\t') + escape(item) + QLatin1Char('\t') +
                            escape(text) + QLatin1Char('\n')).toUtf8();
    int result = 0;
    QByteArray answer;
    if (!writeAll(fd, msg)) result = Refused;
    else if (!readLine(fd, answer, timeoutMs)) result = Timeout;
    else if (answer != "ACK") result = Refused;
    ::close(fd);
    return result;
}

Partner::Partner(const QString& appname)
{
    path_ = socketPath(appname);
    sockaddr_un addr{};
    if (path_.isEmpty() || !fillAddress(path_, addr)) return;
    ::unlink(QFile::encodeName(path_).constData());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Partner::~Partner()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

QStringList Partner::serve(int count, int timeoutMs)
{
    QStringList received;
    QElapsedTimer t;
    t.start();
    while (fd_ >= 0 && received.size() < count) {
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0 || !waitFor(fd_, POLLIN, left)) break;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        QByteArray line;
        if (peerIsSameUser(c) && readLine(c, line, 2000)) {
            const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (parts.size() == 4 && parts[0] == QLatin1String("POKE")) {
                received << unescape(parts[1]) + QLatin1Char('|') + unescape(parts[2]) + QLatin1Char('|') + unescape(parts[3]);
                writeAll(c, "ACK\n");
            }
        }
        ::close(c);
    }
    return received;
}

}  // namespace hemora::dde
