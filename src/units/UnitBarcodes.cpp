#include "units/UnitBarcodes.h"

#include "core/VbStrings.h"

#include <QDate>

#include <algorithm>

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

QString moreThanOneCode(Box box, const QString& text, const Identifiers& ids)
{
    const QString own = box == Box::Product ? ids.product : box == Box::BloodGroup ? ids.bloodGroup : ids.expiry;
    const QString code = withoutIdentifier(vb::trim(text), own);
    if (code.isEmpty()) return QString();
    bool more = std::any_of(code.begin(), code.end(), [](QChar c) { return c.isSpace(); });
    for (const QString& id : {ids.product, ids.bloodGroup, ids.expiry})
        if (!id.isEmpty() && code.contains(id)) more = true;
    switch (box) {
    case Box::Product:
        if (code.size() > 8 && code.at(0).isLetter() && std::all_of(code.begin() + 1, code.begin() + 5, [](QChar c) { return c >= u'0' && c <= u'9'; })) more = true;
        break;
    case Box::BloodGroup:
        if (code.size() > 4) more = true;
        break;
    case Box::Expiry:
        // A malformed date is no second code: it names no day, and the expiry check refuses the unit.
        if (code.size() > 10) more = true;
        break;
    }
    if (!more) return QString();
    // The box by the label the screen shows beside it.
    const char* name = box == Box::Product ? "Produktcode" : box == Box::BloodGroup ? "Blutgruppe" : "Ablaufdatum";
    const char* what = box == Box::Expiry ? "mehr als Datum und Uhrzeit" : "mehr als einen Code";
    return QStringLiteral("Das Feld \"") + QString::fromLatin1(name) + QStringLiteral("\" enthält ") + QString::fromLatin1(what) +
           QStringLiteral(" (") + vb::trim(text) +
           QStringLiteral(")! Die Konserve wird nicht aufgenommen.");
}

}  // namespace hemora::unitbarcode
