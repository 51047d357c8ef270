#include "Workstation.h"

#include "data/BloodGroupCheck.h"
#include "platform/Platform.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace hemora::reliability {

void ack(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, b.constData(), size_t(b.size())) != b.size()) std::exit(4);
}

[[noreturn]] void fail(const QString& why)
{
    std::fputs(qPrintable(why + QLatin1Char('\n')), stderr);
    for (const QString& p : platform::script::shownPrompts()) std::fputs(qPrintable(QStringLiteral("  shown: ") + p + QLatin1Char('\n')), stderr);
    std::exit(3);
}

bool& lostCommit()
{
    static bool lost = false;
    return lost;
}

QSet<QString>& refusedIssues()
{
    static QSet<QString> refused;
    return refused;
}

bool& heparinRefused()
{
    static bool refused = false;
    return refused;
}

void LetterPrinters::print(reports::Report& report, const QString& printer, int paperSource, int copies)
{
    reports::RecordingPrinters::print(report, printer, paperSource, copies);
    if (letters.isEmpty() || !jobs().last().document.contains(QLatin1String("konsbest"), Qt::CaseInsensitive)) return;
    QFile f(letters);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) fail(QStringLiteral("the letters' record cannot be written"));
    static const QRegularExpression order(QStringLiteral("Bestellung Nr\\. (\\d+)"));
    for (auto m = order.globalMatch(jobs().last().text.join(QLatin1Char('\n'))); m.hasNext();)
        f.write(m.next().captured(1).toLatin1() + '\n');
    f.flush();
}

std::shared_ptr<reports::RecordingPrinters>& printers()
{
    static std::shared_ptr<reports::RecordingPrinters> p;
    return p;
}

void correctGroupElsewhere(db::Database& db, const QString& pnr, const QString& group)
{
    db.transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, QString(), bloodgroup::Road::Correction, group});
        if (v) fail(QStringLiteral("the correction elsewhere was refused: ") + *v);
        bloodgroup::writeMaster(db, v.checked(), std::nullopt, std::nullopt);
    });
}

}  // namespace hemora::reliability
