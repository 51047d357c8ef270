#include "archive/StornoAnswerFile.h"

#include "archive/Lindgau_konsverab.h"
#include "core/VbStrings.h"
#include "data/CaseNumbers.h"
#include "data/Module8_checks.h"

#include <QStringDecoder>

namespace Lindgau {

using namespace hemora;

namespace {

// The field before the first "|" when it stands after the first character ("" else); the rest
// becomes the text after that "|", or stays whole without one.
QString takeField(QString& rest)
{
    const int bar = int(rest.indexOf(QLatin1Char('|')));
    const QString field = bar > 0 ? rest.left(bar) : QString();
    if (bar >= 0) rest = rest.mid(bar + 1);
    return field;
}

}  // namespace

QString stornoDisplayDate(const QString& date)
{
    QString d = date;
    const QString t = vb::rtrim(date);
    if (t.size() == 10) {
        if (t.at(4) == QLatin1Char('-'))
            d = t.left(4) + QLatin1Char('.') + t.mid(5, 2) + QLatin1Char('.') + t.mid(8, 2);
        else
            d = t.left(2) + QLatin1Char('.') + t.mid(3, 2) + QLatin1Char('.') + t.mid(6, 4);
    }
    return Module8::ChangeDat2DDMMYYYY(d);
}

std::vector<StornoTreeNode> stornoAnswerNodes(const QByteArray& bytes)
{
    std::vector<StornoTreeNode> nodes;
    QStringDecoder cp1252("windows-1252");
    const QString all = cp1252(bytes);
    QStringList lines = all.split(QLatin1Char('\n'));
    // A last line break ends the last line; it opens none.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        QString rest = line;
        const QString date = takeField(rest), description = takeField(rest), code = takeField(rest);
        // The document id before the fourth "|", the case number after it up to a further "|".
        QString dokId, az;
        const int bar = int(rest.indexOf(QLatin1Char('|')));
        if (bar > 0) dokId = rest.left(bar);
        // A case number in its 16-character form enters the key in the stored 20-character one,
        // the form its document request is written and polled in.
        if (bar >= 0) az = vb::rtrim(hemora::widenCaseNumber(vb::rtrim(rest.mid(bar + 1).section(QLatin1Char('|'), 0, 0))));
        if (code == QLatin1String("90")) continue;
        QString c = code;
        const QString status = StatusText4Code(c);
        const QString key = dokId + QLatin1Char('|') + az + QLatin1Char('|') + status + QLatin1Char('|');
        nodes.push_back({QStringLiteral("Root"), key,
                         stornoDisplayDate(date) + QLatin1Char(' ') + description + QStringLiteral(" Status: ") + c +
                             QStringLiteral(" / ") + status});
        nodes.push_back({key, key + QStringLiteral("AZ"), QStringLiteral("AZ: ") + az});
        nodes.push_back({key, key + QStringLiteral("DID"), QStringLiteral("DokID: ") + dokId});
    }
    return nodes;
}

}  // namespace Lindgau
