// The link partner's side of a conversation: the bytes another program of this user sends over
// the link socket ("POKE\t<topic>\t<item>\t<text>\n", escaped), read and unescaped by the partner.
#include "FuzzTarget.h"

#include "core/DdeLink.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

HEMORA_FUZZ_TARGET(dde_line)
{
    static hemora::dde::Partner partner(QStringLiteral("HemoraFuzz"));
    if (!partner.listening()) return;
    const QByteArray path = QFile::encodeName(hemora::dde::socketPath(QStringLiteral("HemoraFuzz")));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // Small inputs fit the socket's buffer; the end of the data ends the partner's read.
        const size_t n = size < 60000 ? size : 60000;
        if (n == 0 || ::send(fd, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n)) {
            ::shutdown(fd, SHUT_WR);
            (void)partner.serve(1, 5);
        }
    }
    ::close(fd);
}
