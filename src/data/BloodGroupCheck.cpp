#include "data/BloodGroupCheck.h"

#include "core/CurrentRow.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"

namespace bloodgroup {

QString aboAndSign(const QString& group)
{
    const QString head = group.left(3);
    const QString abo = hemora::vb::trim(head.left(2));
    const QString sign = head.mid(2, 1);
    const bool aboKnown = abo == QLatin1String("A") || abo == QLatin1String("B") || abo == QLatin1String("AB") || abo == QLatin1String("0");
    if (!aboKnown || (sign != QLatin1String("+") && sign != QLatin1String("-"))) return {};
    return head;
}

std::optional<QString> signContradiction(const QString& group)
{
    const QString sign = group.mid(2, 1);
    QString tail = hemora::vb::rtrim(group.mid(3));
    if (tail.endsWith(QLatin1Char('+')) || tail.endsWith(QLatin1Char('-'))) tail.chop(1);
    const QString d = tail.mid(2, 2);
    const bool contradicts = (d == QLatin1String("dd") && sign == QLatin1String("+")) ||
                             (d == QLatin1String("D.") && sign == QLatin1String("-"));
    if (!contradicts) return std::nullopt;
    return QStringLiteral("Der D-Anteil der Rh-Formel (") + d + QStringLiteral(") widerspricht dem Rhesusfaktor (") + sign +
           QStringLiteral("), das Ergebnis wird NICHT gespeichert !\r\nEingabe: ") + hemora::vb::trim(group);
}

QString againstMasterText(const QString& stored, const QString& group)
{
    return QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! \r\nPatientenstamm: ") +
           stored.left(3) + QStringLiteral("  Eingabe: ") + group.left(3);
}

QString storedGroup(hemora::db::Database& db, const QString& pnr)
{
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError,
                                  QStringLiteral("Die Blutgruppe des Patientenstamms wird nur in einer Arbeitseinheit gelesen."));
    const hemora::db::Recordset rs = hemora::db::readCurrentForUpdate(
        db, QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {hemora::vb::trim(pnr)});
    if (rs.isEOF() || rs.isNull(QStringLiteral("bgr"))) return {};
    return rs.text(QStringLiteral("bgr"));
}

std::optional<QString> checkAgainstStored(hemora::db::Database& db, const QString& pnr, const QString& group)
{
    return checkAgainstGroup(storedGroup(db, pnr), group);
}

std::optional<QString> checkAgainstGroup(const QString& stored, const QString& group)
{
    const QString mine = aboAndSign(group), theirs = aboAndSign(stored);
    if (!mine.isEmpty() && !theirs.isEmpty() && mine != theirs) return againstMasterText(theirs, mine);
    return signContradiction(group);
}

}  // namespace bloodgroup
