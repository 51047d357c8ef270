/*
 * Builds a plain-text mail, hands it over in one of two ways and tells how that went. send checks
 * the release and the address, has message build the bytes and asks the registry for a program.
 * With a program, the bytes go to its standard input and its exit code decides the result; without
 * one, they become a file in the outbox folder. The entries are looked up for each message.
 */
#include "core/MailLayer.h"

#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Module3.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>

namespace hemora::mail {

namespace {
const char* const kSection = "SOFTWARE\\VELDMARK\\HEMORA\\MAIL";

QString registryValue(const char* name)
{
    return Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE, QString::fromLatin1(kSection), QString::fromLatin1(name)).trimmed();
}

// sendmail's exit codes for a recipient or message it will not take.
bool refusedExit(int code) { return code == 65 || code == 67 || code == 68; }
}  // namespace

QString transferProgram() { return registryValue("PROGRAM"); }

QString outboxFolder()
{
    const QString configured = registryValue("OUTBOX");
    return configured.isEmpty() ? platform::ProgramFile(QStringLiteral("outbox")) : localPath(configured);
}

// Neither side of the pattern admits an @, so there is exactly one: "a@b" passes, while "a@b,c@d"
// and an empty text do not. A leading hyphen is refused as well.
bool validAddress(const QString& to)
{
    static const QRegularExpression mailbox(QStringLiteral("^[^\\s@<>,;\"()\\[\\]\\\\]+@[^\\s@<>,;\"()\\[\\]\\\\]+$"));
    return !to.startsWith(QLatin1Char('-')) && mailbox.match(to).hasMatch();
}

QByteArray message(const QString& to, const QString& subject, const QString& body)
{
    QString subjectLine = subject;
    // A line break left in the subject would end its header line, and the rest would be read as
    // further headers or body.
    subjectLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString text = body;
    // CR LF pairs are folded to LF first; otherwise the LF of a pair would be replaced again and
    // give CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString headers = QStringLiteral("To: ") + to + QStringLiteral("\r\nSubject: ") + subjectLine
                            + QStringLiteral("\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1252\r\n"
                                             "Content-Transfer-Encoding: 8bit\r\n\r\n");
    return toAnsi(headers + text + QStringLiteral("\r\n"));
}

Outcome send(const Released& r, const QString& to, const QString& subject, const QString& body)
{
    r.require();
    if (!validAddress(to)) return {Result::Refused, QStringLiteral("Ungültige Adresse")};
    const QByteArray bytes = message(to, subject, body);
    const QString program = transferProgram();
    if (!program.isEmpty()) {
        QProcess p;
        // Recipients are read from the To line; "-i": a line of one dot does not end the message.
        p.start(localPath(program), {QStringLiteral("-t"), QStringLiteral("-i")});
        if (!p.waitForStarted(10000)) return {Result::Failed, p.errorString()};
        p.write(bytes);
        // Closing the channel marks the end of the message; a program that reads to the end of its
        // input would otherwise wait until the time limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(1000);
            return {Result::Failed, QStringLiteral("Zeitüberschreitung")};
        }
        // Asked before the exit code, which has a meaning only after a normal exit.
        if (p.exitStatus() != QProcess::NormalExit) return {Result::Failed, p.errorString()};
        if (p.exitCode() == 0) return {Result::Sent, QString()};
        return {refusedExit(p.exitCode()) ? Result::Refused : Result::Failed, QString::fromLocal8Bit(p.readAllStandardError())};
    }
    const QString folder = outboxFolder();
    if (!QDir().mkpath(folder)) return {Result::Failed, folder};
    // Tells apart messages of one process written in the same millisecond: their names end in, for
    // example, _4711_1.eml and _4711_2.eml.
    static std::atomic<int> sequence{0};
    const QString name = clock::now().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QLatin1Char('_')
                         + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + QString::number(++sequence)
                         + QStringLiteral(".eml");
    // The pickup takes whole messages only: written beside and moved in.
    try {
        BesideFile f(QDir(folder).filePath(name));
        f.write(bytes);
        f.moveIn(r);
    } catch (const HemoraError& e) {
        return {Result::Failed, e.description()};
    }
    return {Result::Sent, QString()};
}

}  // namespace hemora::mail
