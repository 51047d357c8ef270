#include "instruments/takeover/KellText.h"

#include <QRegularExpression>

namespace mod_astm {

QString ReadKell(const QString& text)
{
    // A sign: "+", "pos…"/"neg…", or "-" not joining a word ("Kell-Antigen") or a number ("K-2");
    // "K-k+" keeps its minus.
    static const QString sign = QStringLiteral("[ \\t:]*(\\+|-(?![A-Za-z0-9])|-(?=k[+\\-])|(?i:pos|neg))");
    // K itself: "K" or "Kell" as a word (a digit after it makes a numbered name).
    static const QRegularExpression kLetter(QStringLiteral("(?<![A-Za-z0-9])(?:K|(?i:kell))(?![A-Za-z0-9])") + sign);
    // A numbered Kell antigen: "K1", "KEL1", "Kell 2", …; 1 is K, 2 is k (Cellano), the others neither.
    static const QRegularExpression numbered(QStringLiteral("(?<![A-Za-z0-9])(?:K|(?i:kell?))[- ]?([0-9]+)(?![0-9])(?:") + sign +
                                             QStringLiteral(")?"));
    bool plus = false, minus = false, otherAntigen = false;
    const auto take = [&](const QString& s) {
        if (s == QLatin1String("+") || s.toLower().startsWith(QLatin1String("pos"))) plus = true;
        else minus = true;
    };
    for (auto it = kLetter.globalMatch(text); it.hasNext();) take(it.next().captured(1));
    for (auto it = numbered.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == QLatin1String("1") && !m.captured(2).isEmpty()) take(m.captured(2));
        else otherAntigen = true;  // k, another antigen, or K without a sign of its own
    }
    if (plus || minus) return plus && minus ? QString() : plus ? QStringLiteral("positiv") : QStringLiteral("negativ");
    // A text of another antigen alone says nothing of K.
    static const QRegularExpression cellano(QStringLiteral("(?<![A-Za-z])k(?![A-Za-z])|(?i:cellano)"));
    if (otherAntigen || cellano.match(text).hasMatch()) return QString();
    // A bare sign says K only where the text names no other antigen: "Kp(a) pos" or "Js(b) neg" is
    // another antigen's reading, not K's; "Kell-Antigen positiv" still is K's.
    static const QRegularExpression signWord(QStringLiteral("(?i)(?<![A-Za-z])(pos|neg)[A-Za-z]*"));
    static const QRegularExpression kName(
        QStringLiteral("(?<![A-Za-z0-9])(?:K|(?i:kell))(?![A-Za-z0-9])|(?i:(?<![A-Za-z])antigen(?![A-Za-z]))"));
    static const QRegularExpression nameLeft(QStringLiteral("[A-Za-z0-9]"));
    QString rest = text;
    rest.remove(signWord);
    rest.remove(kName);
    if (rest.contains(nameLeft)) return QString();
    const QString upper = text.toUpper();
    const bool pos = upper.contains(QLatin1String("POS")), neg = upper.contains(QLatin1String("NEG"));
    if (pos != neg) return pos ? QStringLiteral("positiv") : QStringLiteral("negativ");
    return QString();
}

}  // namespace mod_astm
