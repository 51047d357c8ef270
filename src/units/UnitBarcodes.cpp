#include "units/UnitBarcodes.h"

#include "core/VbStrings.h"

#include <QDate>

namespace hemora::unitbarcode {

QString withoutIdentifier(const QString& code, const QString& identifier)
{
    return code.left(2) == identifier ? code.mid(2) : code;
}

BloodGroupParts splitBloodGroup(const QString& lookupAnswer)
{
    BloodGroupParts parts;
    // A code without table entry is no group at all, never a group text of its own.
    if (lookupAnswer == QLatin1String("NOFOUND")) return parts;
    QString r = lookupAnswer;
    if (vb::rtrim(r).size() > 9) {
        parts.kell = r.mid(9, 1);
        r = r.left(9);
    }
    if (vb::rtrim(r).size() == 9) {
        parts.formula = r.mid(3, 6);
        r = r.left(3);
    }
    parts.group = vb::rtrim(r);
    return parts;
}

Expiry expiryFromCode(const QString& scanned, const QString& identifier)
{
    Expiry e;
    e.code = withoutIdentifier(scanned, identifier);
    if (vb::rtrim(e.code).size() > 6) e.code = e.code.left(6);
    const QString digits = vb::rtrim(e.code);
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return e;
    const int year = (QLatin1Char('2') + digits.left(3)).toInt();
    const int day = digits.mid(3).toInt();
    const QDate first(year, 1, 1);
    if (day < 1 || day > first.daysInYear()) return e;
    e.date = first.addDays(day - 1).toString(QStringLiteral("dd.MM.yyyy"));
    return e;
}

}  // namespace hemora::unitbarcode
