#include "instruments/takeover/KellText.h"

#include <QRegularExpression>

namespace mod_astm {

QString ReadKell(const QString& text)
{
    // A sign of K itself: "K" as a word of its own or "Kell" in any case, then blanks or ":", then
    // "+", "-" or a word starting "pos" or "neg". Case kept for the K: k (Cellano) is the other antigen.
    static const QRegularExpression kSign(
        QStringLiteral("(?<![A-Za-z])(?:K|(?i:kell))(?![A-Za-z])[ \\t:]*(\\+|-|(?i:pos|neg))"));
    bool plus = false, minus = false;
    for (auto it = kSign.globalMatch(text); it.hasNext();) {
        const QString sign = it.next().captured(1).toLower();
        if (sign == QLatin1String("+") || sign.startsWith(QLatin1String("pos"))) plus = true;
        else minus = true;
    }
    if (plus || minus) return plus && minus ? QString() : plus ? QStringLiteral("positiv") : QStringLiteral("negativ");
    // A text of the other antigen alone says nothing of Kell.
    static const QRegularExpression cellano(QStringLiteral("(?<![A-Za-z])k(?![A-Za-z])|(?i:cellano)"));
    if (cellano.match(text).hasMatch()) return QString();
    const QString upper = text.toUpper();
    if (upper.contains(QLatin1String("POS"))) return QStringLiteral("positiv");
    if (upper.contains(QLatin1String("NEG"))) return QStringLiteral("negativ");
    return QString();
}

}  // namespace mod_astm
