/*
 * Turns a stored blood group text and Rh mark into a Reference that can be compared. reference()
 * reads the active master row under a lock and passes both columns to referenceOf(), which does
 * the parsing without a database. shown() reverses the split for display.
 */
#include "data/GroupReference.h"

#include "core/CurrentRow.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"

namespace bloodgroup {

QString Reference::shown() const
{
    if (standing != Standing::Known) return text;
    if (d.isEmpty()) return abo;
    // Padding ABO to two places keeps the sign third: "A" and "+" give "A +", "AB" and "-" give
    // "AB-".
    return (abo + QStringLiteral("  ")).left(2) + d;
}

Reference referenceOf(const QString& bgr, const QVariant& rhPosNeg)
{
    Reference r;
    r.text = hemora::vb::trim(bgr);
    // Set before the empty-text return, so the mark survives without a stored group; null counts
    // as not negative.
    r.recipientNegative = !rhPosNeg.isNull() && rhPosNeg.toInt() == -1;
    if (r.text.isEmpty()) return r;
    // Holds for the early returns below; only text that passes every check becomes Known.
    r.standing = Reference::Standing::Unreadable;
    QString rest;
    const QString two = r.text.left(2);
    // Tested before single letters, otherwise "AB" would split into "A" and "B" and end
    // Unreadable.
    if (two == QLatin1String("AB") || two == QLatin1String("NB")) {
        r.abo = two;
        rest = r.text.mid(2);
    } else {
        const QChar c = r.text.at(0);
        if (c == QLatin1Char('A') || c == QLatin1Char('B')) r.abo = c;
        else if (c == QLatin1Char('0') || c == QLatin1Char('O')) r.abo = QStringLiteral("0");
        else {
            r.abo.clear();
            return r;
        }
        rest = r.text.mid(1);
        // One-letter groups keep the sign in the third place: "A +"; "A+" reads alike.
        if (rest.startsWith(QLatin1Char(' '))) rest = rest.mid(1);
    }
    if (!rest.isEmpty()) {
        const QChar s = rest.at(0);
        if (s == QLatin1Char('+') || s == QLatin1Char('-') || s == QLatin1Char('N')) r.d = s;
        else if (s != QLatin1Char(' ')) {
            r.abo.clear();
            return r;
        }
    }
    r.standing = Reference::Standing::Known;
    return r;
}

Reference reference(hemora::db::Database& db, const QString& pnr)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError,
                                  QStringLiteral("Die Blutgruppe des Patientenstamms wird nur in einer Arbeitseinheit gelesen."));
    const hemora::db::Recordset rs = hemora::db::readCurrentForUpdate(
        db, QStringLiteral("patstamm"), {pnr}, QStringLiteral("SELECT bgr, RHPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1"),
        {hemora::vb::trim(pnr)});
    // No active row leaves inMaster false; a row with a null bgr is also Empty but sets it true.
    if (rs.isEOF()) return {};
    Reference r = referenceOf(rs.isNull(QStringLiteral("bgr")) ? QString() : rs.text(QStringLiteral("bgr")), rs.field(QStringLiteral("RHPosNeg")));
    r.inMaster = true;
    return r;
}

}  // namespace bloodgroup
