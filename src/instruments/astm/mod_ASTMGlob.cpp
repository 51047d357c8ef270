/*
 * Names the analyser error log after the current day and appends entries to it, so a new file
 * begins with the first error of a day.
 */
#include "instruments/astm/mod_ASTMGlob.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "platform/Platform.h"

namespace mod_ASTMGlob {

QString LogFilePrefix()
{
    const QString dir = hemora::settings::text(QStringLiteral("ASTMORTHOLOGDIR"));
    // "The current folder" of a workstation is its program folder, not wherever it was started.
    if (dir.isEmpty()) return platform::ProgramFolder() + QLatin1Char('/');
    return dir;
}

void WriteASTMErrLog(const QString& sText, const QString& sPNR)
{
    // Read once for both name and entry, so an error at midnight cannot land in one day's file
    // with the other day's time.
    const QDateTime now = hemora::clock::now();
    const QString file = LogFilePrefix() + QStringLiteral("ASTMErr") + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    const QString crlf = QStringLiteral("\r\n");
    hemora::appendAnsi(hemora::localPath(file), now.toString(QStringLiteral("HH:mm:ss")) + crlf + sPNR + crlf + sText + crlf +
                                                    QStringLiteral("-----") + crlf);
}

}  // namespace mod_ASTMGlob
