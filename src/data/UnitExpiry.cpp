#include "data/UnitExpiry.h"

namespace hemora {

QDate unitExpiryDate(const QString& abldat)
{
    const QString a = abldat.trimmed();
    if (a.size() != 10) return {};
    if (a.at(2) == QLatin1Char('.') && a.at(5) == QLatin1Char('.')) return QDate::fromString(a, QStringLiteral("dd.MM.yyyy"));
    if (a.at(4) == QLatin1Char('.') && a.at(7) == QLatin1Char('.')) return QDate::fromString(a, QStringLiteral("yyyy.MM.dd"));
    return {};
}

bool unitExpired(const QString& abldat, const QDate& today)
{
    const QDate d = unitExpiryDate(abldat);
    return !d.isValid() || d < today;
}

QString unitExpiryShown(const QString& abldat)
{
    const QDate d = unitExpiryDate(abldat);
    if (d.isValid()) return d.toString(QStringLiteral("dd.MM.yyyy"));
    return abldat.trimmed().isEmpty() ? QStringLiteral("fehlt") : abldat.trimmed();
}

QString unitExpiredText(const QString& knr, const QString& bart, const QString& abldat)
{
    return QStringLiteral("Die Konserve ") + knr.trimmed() + QLatin1Char(' ') + bart.trimmed() + QStringLiteral(" ist abgelaufen (Ablaufdatum ") +
           unitExpiryShown(abldat) + QStringLiteral(") und wurde nicht ausgegeben.");
}

}  // namespace hemora
