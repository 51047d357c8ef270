// Our stand-in for the DDE client links of the original: a conversation with another program of
// the same user on this machine, over a local socket in a folder only that user can open. A
// partner program serves the application name by listening on "<link folder>/<appname>" and
// answers each poke "POKE\t<topic>\t<item>\t<text>\n" (UTF-8) with "ACK\n"; a partner that does
// not belong to the same user is not talked to.
#pragma once
#include <QString>

namespace hemora::dde {

// DDE error numbers the callers tell apart.
inline constexpr int NoPartner = 282;      // no program answered the conversation request
inline constexpr int Refused = 285;        // the partner would not perform the operation
inline constexpr int Timeout = 286;        // no answer in time

// The folder of this user's link sockets (created with mode 0700).
QString linkFolder();
// The socket path of an application name; empty when the name is not a plain name.
QString socketPath(const QString& appname);

// Opens a conversation, hands the text over, waits for the answer, closes. 0 or an error number.
int poke(const QString& appname, const QString& topic, const QString& item, const QString& text, int timeoutMs = 2000);
// Whether a partner of this user answers under the application name.
bool partnerAvailable(const QString& appname);

// A partner for tests and for our own programs: serves one application name; each poke
// received is handed to the callback (topic, item, text).
class Partner {
public:
    explicit Partner(const QString& appname);
    ~Partner();
    Partner(const Partner&) = delete;
    Partner& operator=(const Partner&) = delete;
    bool listening() const { return fd_ >= 0; }
    // Serves pokes until `count` were received or the time is up; returns the pokes received.
    QStringList serve(int count, int timeoutMs);

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace hemora::dde
