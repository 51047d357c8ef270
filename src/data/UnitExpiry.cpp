#include "data/UnitExpiry.h"

#include "core/Db.h"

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

namespace {
const ExpiryCopy kCopies[] = {
    {"konszu", "knr", "bart", "abldat", "aktiv = -1"},
    {"ktstbef", "KNR", "BART", "Abldat", ""},
    {"blutaust", "KNR", "Bart", "Abldatum", ""},
};
}  // namespace

const ExpiryCopy* unitExpiryCopies(int& count)
{
    count = static_cast<int>(std::size(kCopies));
    return kCopies;
}

void writeUnitExpiryCopies(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry)
{
    const QString dmy = expiry.toString(QStringLiteral("dd.MM.yyyy")), ymd = expiry.toString(QStringLiteral("yyyy.MM.dd"));
    for (const ExpiryCopy& c : kCopies) {
        const QString column = QString::fromLatin1(c.expiry);
        // Trimmed keys: a copy written with a blank behind the number is still this unit's.
        db.execute(QStringLiteral("UPDATE ") + QString::fromLatin1(c.table) + QStringLiteral(" SET ") + column +
                       QStringLiteral(" = CASE WHEN SUBSTR(TRIM(") + column + QStringLiteral("), 3, 1) = '.' THEN CAST(? AS VARCHAR(10)) ELSE CAST(? AS VARCHAR(10)) END WHERE TRIM(") +
                       QString::fromLatin1(c.knr) + QStringLiteral(") = ? AND TRIM(") + QString::fromLatin1(c.bart) + QStringLiteral(") = ?") +
                       (*c.current ? QStringLiteral(" AND ") + QString::fromLatin1(c.current) : QString()),
                   {dmy, ymd, knr.trimmed(), bart.trimmed()});
    }
}

}  // namespace hemora
