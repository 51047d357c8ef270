#include "data/BloodGroupCheck.h"

#include "core/Clock.h"
#include "core/CurrentRow.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/Schema.h"

namespace bloodgroup {

namespace {

hemora::HemoraError misuse(const QString& text)
{
    return hemora::HemoraError(hemora::err::InternalError, text);
}

void requireUnit(hemora::db::Database& db)
{
    if (!db.inTransaction()) throw misuse(QStringLiteral("Die Blutgruppe des Patientenstamms wird nur in einer Arbeitseinheit gelesen."));
}

QString setList(const QStringList& columns)
{
    QStringList items;
    for (const QString& c : columns) items << hemora::schema::Catalog::checkedName(c) + QStringLiteral(" = ?");
    return items.join(QStringLiteral(", "));
}

}  // namespace

QString abo(const QString& group)
{
    const QString a = hemora::vb::trim(group.left(2));
    const bool known = a == QLatin1String("A") || a == QLatin1String("B") || a == QLatin1String("AB") || a == QLatin1String("0");
    return known ? a : QString();
}

QString sign(const QString& group)
{
    const QString s = group.mid(2, 1);
    return s == QLatin1String("+") || s == QLatin1String("-") ? s : QString();
}

QString aboAndSign(const QString& group)
{
    if (abo(group).isEmpty() || sign(group).isEmpty()) return {};
    return group.left(3);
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

QString keptFromMaster(const QString& stored, const QString& group)
{
    const QString head = (group + QStringLiteral("   ")).left(3);
    const QString a = abo(group).isEmpty() && !abo(stored).isEmpty() ? stored.left(2) : head.left(2);
    const QString s = sign(group).isEmpty() && !sign(stored).isEmpty() ? sign(stored) : head.mid(2, 1);
    if (a == head.left(2) && s == head.mid(2, 1)) return group;
    return a + s + group.mid(3);
}

std::optional<QString> checkAgainstGroup(const QString& stored, const QString& group, Road road)
{
    switch (road) {
    case Road::Clear:
    case Road::Keep: return std::nullopt;
    case Road::Correction: return signContradiction(group);
    case Road::Reading: break;
    }
    const QString a1 = abo(stored), a2 = abo(group), s1 = sign(stored), s2 = sign(group);
    if ((!a1.isEmpty() && !a2.isEmpty() && a1 != a2) || (!s1.isEmpty() && !s2.isEmpty() && s1 != s2))
        return againstMasterText(stored, group);
    // The D part against the sign the group is stored with, its own or the master's.
    return signContradiction(keptFromMaster(stored, group));
}

QString storedGroup(hemora::db::Database& db, const QString& pnr)
{
    requireUnit(db);
    const hemora::db::Recordset rs = hemora::db::readCurrentForUpdate(
        db, QStringLiteral("patstamm"), {pnr}, QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {hemora::vb::trim(pnr)});
    if (rs.isEOF() || rs.isNull(QStringLiteral("bgr"))) return {};
    return rs.text(QStringLiteral("bgr"));
}

Checked::Checked(hemora::db::Database& db, QString pnr, QString group, QString stored, Road road)
    : db_(&db), pnr_(std::move(pnr)), group_(std::move(group)), stored_(std::move(stored)), road_(road)
{
}

Verdict Checked::withTail(const QString& tail) const
{
    return derived(group_.left(3) + tail);
}

Verdict Checked::derived(const QString& text) const
{
    Verdict v;
    const QString& group = text;
    switch (road_) {
    case Road::Reading:
        v.refusal_ = checkAgainstGroup(stored_, text, Road::Reading);
        if (!v.refusal_) v.refusal_ = checkAgainstGroup(group_, text, Road::Reading);
        break;
    case Road::Correction: v.refusal_ = signContradiction(text); break;
    case Road::Keep:
    case Road::Clear:
        if (text.left(3) != group_.left(3)) throw misuse(QStringLiteral("Eine übernommene Blutgruppe wird nicht geändert."));
        break;
    }
    if (!v.refusal_) {
        Checked c = *this;
        c.group_ = group;
        v.checked_ = c;
    }
    return v;
}

void Checked::require(hemora::db::Database& db, const QString& pnr) const
{
    if (db_ != &db || !db.inTransaction() || hemora::vb::trim(pnr) != hemora::vb::trim(pnr_))
        throw misuse(QStringLiteral("Blutgruppe ohne Prüfung in dieser Arbeitseinheit: ") + hemora::vb::trim(pnr));
}

const Checked& Verdict::checked() const
{
    if (!checked_) throw misuse(QStringLiteral("Eine abgelehnte Blutgruppe wird nicht geschrieben."));
    return *checked_;
}

Verdict checkAgainstStored(hemora::db::Database& db, const QString& pnr, const QString& group, Road road)
{
    const QString stored = storedGroup(db, pnr);
    Verdict v;
    v.refusal_ = checkAgainstGroup(stored, group, road);
    if (v.refusal_) return v;
    QString text;
    switch (road) {
    case Road::Reading: text = keptFromMaster(stored, group); break;
    case Road::Correction: text = group; break;
    case Road::Keep: text = stored; break;
    case Road::Clear:
        // The withdrawal's empty group or a blank placeholder, never a group.
        if (!hemora::vb::trim(group).isEmpty()) throw misuse(QStringLiteral("Eine Blutgruppe wird nicht als geleert geschrieben."));
        text = group.isNull() ? QString("") : group;
        break;
    }
    v.checked_ = Checked(db, hemora::vb::trim(pnr), text, stored, road);
    return v;
}

void writeMaster(hemora::db::Database& db, const Checked& group, const std::optional<QString>& rh,
                 const std::optional<QString>& kell, const Columns& more)
{
    group.require(db, group.pnr());
    QStringList columns{QStringLiteral("Bgr")};
    hemora::db::Params values{group.group()};
    if (rh) {
        columns << QStringLiteral("rh");
        values << *rh;
    }
    if (kell) {
        columns << QStringLiteral("kell");
        values << *kell;
    }
    for (const auto& [c, v] : more) {
        columns << c;
        values << v;
    }
    values << group.pnr();
    db.execute(QStringLiteral("UPDATE patstamm SET ") + setList(columns) + QStringLiteral(" WHERE pnr = ? AND aktiv = -1"), values);
}

bool versionMaster(hemora::db::Database& db, const Checked& group, const QStringList& fields, const QStringList& values)
{
    group.require(db, group.pnr());
    const QString key = group.pnr() + hemora::clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    return mod_hemorauh::DuplicateDBRowOnlyPNRDerived(
        QStringLiteral("PATSTAMM"), group.pnr(), QStringList{QStringLiteral("BGR"), QStringLiteral("INTPST")} + fields,
        [&](const hemora::db::Recordset& row, QStringList& out) {
            // The row copied is the one the gate read under lock.
            if (hemora::vb::rtrim(row.text(QStringLiteral("BGR"))) != hemora::vb::rtrim(group.stored())) return false;
            out = QStringList{hemora::vb::rtrim(group.group()), key} + values;
            return true;
        },
        db);
}

void confirm(hemora::db::Database& db, const Checked& group, const QString& aufnahme, const QVariant& code2,
             const Columns& more, const QString& where)
{
    group.require(db, group.pnr());
    QStringList columns{QStringLiteral("code2"), QStringLiteral("BGR")};
    hemora::db::Params values{code2, group.group()};
    for (const auto& [c, v] : more) {
        columns << c;
        values << v;
    }
    values << group.pnr() << hemora::vb::trim(aufnahme);
    db.execute(QStringLiteral("UPDATE patbgr_a SET ") + setList(columns) +
                   QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                   (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
               values);
    retireWaitingOrders(db, group.pnr(), aufnahme);
}

const QStringList& groupTests()
{
    static const QStringList tests{QStringLiteral("BGR"), QStringLiteral("BGR2"), QStringLiteral("BGRO50"), QStringLiteral("BGRNB"),
                                   QStringLiteral("BGRNB2")};
    return tests;
}

bool determinationClosed(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    const hemora::db::Params key{hemora::vb::trim(pnr), hemora::vb::trim(aufnahme)};
    if (!db.scalar(QStringLiteral("SELECT 1 FROM patbgr_a WHERE pnr = ? AND aufnahme = ?"), key)) return false;
    return !db.scalar(QStringLiteral("SELECT 1 FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND (code2 = 0 OR code2 IS NULL)"), key);
}

void retireWaitingOrders(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    if (!determinationClosed(db, pnr, aufnahme)) return;
    hemora::db::Params params{hemora::vb::trim(pnr), hemora::vb::trim(aufnahme)};
    for (const QString& t : groupTests()) params << t;
    const QString tests = QLatin1Char('(') + QStringList(groupTests().size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST IN ") + tests +
                   QStringLiteral(" AND ASTMSTATUS IN ('NEW', 'WAITR') AND AKTIV = -1"),
               params);
    db.execute(QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST IN ") + tests +
                   QStringLiteral(" AND DETAILSTATUS IN ('NEW', 'WAITR') AND AKTIV = -1"),
               params);
}

}  // namespace bloodgroup
