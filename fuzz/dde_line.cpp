// The link partner's side of a conversation: the bytes another program of this user sends over
// the link socket ("POKE\t<topic>\t<item>\t<text>\n", escaped), read and unescaped by the partner.
#include "FuzzTarget.h"

#include "core/DdeLink.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A connection to the partner with these bytes sent and its writing side shut; -1 if it failed.
int sendLine(const sockaddr_un& addr, const void* data, size_t n)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        (n > 0 && ::send(fd, data, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))) {
        ::close(fd);
        return -1;
    }
    ::shutdown(fd, SHUT_WR);
    return fd;
}

}  // namespace

HEMORA_FUZZ_TARGET(dde_line)
{
    // A name of this process: two fuzzers of one user would otherwise take each other's socket.
    static const QString name = QStringLiteral("HemoraFuzz%1").arg(QCoreApplication::applicationPid());
    static hemora::dde::Partner partner(name);
    static const QByteArray path = QFile::encodeName(hemora::dde::socketPath(name));
    if (!partner.listening()) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Small inputs fit the socket's buffer; the end of the data ends the partner's read.
    const int fd = sendLine(addr, data, size < 60000 ? size : 60000);
    if (fd < 0) return;
    // The partner waits for a message until its timeout, and most inputs carry none: a well-formed
    // closing message queued behind the input ends the wait at once. The partner takes its
    // connections in order, so one that did not come back with the first serve comes with the second.
    static unsigned long long serial = 0;
    const QByteArray closing = "POKE\tfuzz\tend\t" + QByteArray::number(++serial) + '\n';
    const QString closingRead = QStringLiteral("fuzz|end|") + QString::number(serial);
    const int closer = sendLine(addr, closing.constData(), static_cast<size_t>(closing.size()));
    const QStringList first = partner.serve(1, 5);
    if (closer >= 0 && !first.contains(closingRead)) (void)partner.serve(1, 5);
    ::close(fd);
    if (closer >= 0) ::close(closer);
}
