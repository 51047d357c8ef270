#include "instruments/takeover/KellText.h"

namespace mod_astm {

QString ReadKell(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper.contains(QLatin1String("POS"))) return QStringLiteral("positiv");
    if (upper.contains(QLatin1String("NEG"))) return QStringLiteral("negativ");
    // Case kept: K and k are two antigens.
    const bool plus = text.contains(QLatin1String("K+")), minus = text.contains(QLatin1String("K-"));
    if (plus == minus) return QString();
    return plus ? QStringLiteral("positiv") : QStringLiteral("negativ");
}

}  // namespace mod_astm
