// The program's small mail layer. A message is handed to the workstation's mail transfer program
// when the registry names one (machine section MAIL, value PROGRAM: a sendmail-compatible program,
// started without a shell, the message on its standard input); otherwise it is written as a file
// into the outbox folder (value OUTBOX, else the folder "outbox" beside the program), from which
// the site's mail system takes it.
#pragma once
#include <QString>

namespace hemora {
class Released;
}

namespace hemora::mail {

enum class Result {
    Sent,     // handed over
    Refused,  // the recipient or the message was refused (the desktop mail program's error 287)
    Failed,   // any other failure
};

struct Outcome {
    Result result = Result::Failed;
    QString detail;
};

// The message as handed over: headers, an empty line, the plain-text body; Windows-1252, CR LF.
QByteArray message(const QString& to, const QString& subject, const QString& body);
// An address the layer accepts: one mailbox without line breaks or control characters.
bool validAddress(const QString& to);

// A message leaving is an output: it takes the release of the procedure that read what it says.
Outcome send(const Released& r, const QString& to, const QString& subject, const QString& body);

// The configured program and outbox ("" when none is configured / the default).
QString transferProgram();
QString outboxFolder();

}  // namespace hemora::mail
