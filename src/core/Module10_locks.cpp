#include "core/Module10_locks.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

using namespace hemora;

namespace {

void checkOnLogin(const char* signature, const char* lockName)
{
    Proc p(signature);
    const QString lockFile = localPath(gDaylyPath + QLatin1Char('\\') + QString::fromLatin1(lockName));
    bool exists = false;
    QString line1;
    p(1, [&] { exists = QFileInfo(lockFile).isFile(); });
    if (!exists) return;
    p(2, [&] {
        QFile f(lockFile);
        if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::PathFileAccess);
        line1 = fromAnsi(f.readLine());
        while (line1.endsWith(QLatin1Char('\n')) || line1.endsWith(QLatin1Char('\r'))) line1.chop(1);
    });
    p(3, [&] {
        if (line1.contains(gWorkstation) && line1.contains(gUserCode)) Module2::DeleteFile(lockFile);
    });
    p(4, [&] {
        const qsizetype tab = line1.indexOf(QLatin1Char('\t'));
        if (tab < 0) throw HemoraError(err::SubscriptOutOfRange);
        const QString name = line1.left(tab) + line1.mid(tab + 1) + QStringLiteral(".txt");
        // The name comes from a shared file: it must stay a file of the program folder.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))) return;
        const QString attempts = platform::ProgramFile(name);
        if (QFileInfo(attempts).isFile()) Module2::DeleteFile(attempts);
    });
}

}  // namespace

namespace Module10 {

void konszu_check_on_login() { checkOnLogin("[Module10] Sub konszu_check_on_login()", "konszu.txt"); }
void krtest_check_on_login() { checkOnLogin("[Module10] Sub krtest_check_on_login()", "krtest.txt"); }

}  // namespace Module10
