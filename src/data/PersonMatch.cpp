#include "data/PersonMatch.h"

#include "core/CurrentRow.h"
#include "core/HemoraError.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"

#include <QStringList>
#include <algorithm>

using namespace hemora;

namespace person {

namespace {

QString numbers(const QList<Candidate>& rows, const QList<int>& which)
{
    QStringList out;
    for (const int i : which) out << vb::trim(rows.at(i).pnr);
    return out.join(QStringLiteral(", "));
}

}  // namespace

bool carriesOther(const QString& outsideLic, const QString& rowLic)
{
    const QString o = vb::trim(outsideLic), r = vb::trim(rowLic);
    return !o.isEmpty() && !r.isEmpty() && o != r;
}

Match match(const QString& outsideLic, const QList<Candidate>& rows)
{
    const QString lic = vb::trim(outsideLic);
    Match m;
    QList<int> equal, open, other;
    for (int i = 0; i < rows.size(); ++i) {
        const QString r = vb::trim(rows.at(i).lic);
        if (!lic.isEmpty() && r == lic) equal << i;
        else if (!lic.isEmpty() && !r.isEmpty()) other << i;
        else open << i;
    }
    if (equal.size() == 1) {
        m.kind = Match::Kind::Person;
        m.row = equal.front();
        return m;
    }
    // Several rows of one number: the master itself is in doubt, a person decides among them only.
    const QList<int>& eligible = equal.isEmpty() ? open : equal;
    if (eligible.size() == 1) {
        m.kind = Match::Kind::Person;
        m.row = eligible.front();
        return m;
    }
    if (eligible.size() > 1) {
        m.kind = Match::Kind::Choose;
        m.rows = eligible;
        return m;
    }
    m.kind = Match::Kind::Nobody;
    if (rows.isEmpty()) {
        m.text = QStringLiteral("Kein Patient im Patientenstamm gefunden.");
    } else {
        QStringList carried;
        for (const int i : other)
            carried << QStringLiteral("%1 (%2)").arg(vb::trim(rows.at(i).pnr), vb::trim(rows.at(i).lic));
        m.text = QStringLiteral("Kein lokaler Patient trägt die KIS-Patientennummer %1; gefunden: %2.")
                     .arg(lic, carried.join(QStringLiteral(", ")));
    }
    return m;
}

Match decideAlone(const QString& outsideLic, const QList<Candidate>& rows)
{
    Match m = match(outsideLic, rows);
    if (!m.isChoose()) return m;
    m.kind = Match::Kind::Nobody;
    m.text = QStringLiteral("Mehrere Patienten passen: %1. Keiner wird genommen.").arg(numbers(rows, m.rows));
    m.rows.clear();
    return m;
}

QString nameKey(const QString& name)
{
    QString t = name;
    Module8::namencheck(t);
    QString out;
    out.reserve(t.size() + 4);
    for (const QChar c : t) {
        switch (c.unicode()) {
        case 0x00C4: out += QStringLiteral("AE"); break;
        case 0x00D6: out += QStringLiteral("OE"); break;
        case 0x00DC: out += QStringLiteral("UE"); break;
        case 0x00DF: out += QStringLiteral("SS"); break;
        default: out += c;
        }
    }
    return out;
}

bool sameName(const QString& a, const QString& b) { return nameKey(a) == nameKey(b); }

}  // namespace person

// ---- the one road from outside to a master row

namespace person {

namespace {

// The feed's key as a number, for "newest": keys of one writer grow.
qlonglong keyOf(const QVariantList& row, int column)
{
    return column < 0 ? 0 : vb::trim(row.value(column).toString()).toLongLong();
}

// The rows of `rs` sorted newest first (entry time, then key).
QList<int> newestFirst(const db::Recordset& rs)
{
    int key = -1, whenCol = -1;
    for (int i = 0; i < rs.columns().size(); ++i) {
        if (rs.columns().at(i).compare(QLatin1String("IntPatPK"), Qt::CaseInsensitive) == 0) key = i;
        if (rs.columns().at(i).compare(QLatin1String("wannein"), Qt::CaseInsensitive) == 0) whenCol = i;
    }
    QList<int> order;
    for (int i = 0; i < int(rs.rows().size()); ++i) order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QVariantList& ra = rs.rows().at(a);
        const QVariantList& rb = rs.rows().at(b);
        const QString wa = whenCol < 0 ? QString() : vb::trim(ra.value(whenCol).toString());
        const QString wb = whenCol < 0 ? QString() : vb::trim(rb.value(whenCol).toString());
        if (wa != wb) return wa > wb;
        return keyOf(ra, key) > keyOf(rb, key);
    });
    return order;
}

QString licOf(const db::Recordset& rs, int row)
{
    for (int i = 0; i < rs.columns().size(); ++i)
        if (rs.columns().at(i).compare(QLatin1String("LIC"), Qt::CaseInsensitive) == 0)
            return vb::trim(rs.rows().at(row).value(i).toString());
    return {};
}

// The case from the active rows `rs` holds: its newest, or nobody when two numbers meet.
Case decide(const db::Recordset& rs, const QString& mac, bool openOnly)
{
    Case c;
    QList<int> rows;
    for (const int i : newestFirst(rs)) {
        if (openOnly) {
            db::Recordset one(rs.columns(), {rs.rows().at(i)});
            if (vb::trim(one.text(QStringLiteral("StatusUebernahme"))) == QLatin1String("1")) continue;
        }
        rows << i;
    }
    if (rows.isEmpty()) return c;
    QStringList lics;
    for (const int i : rows) {
        const QString l = licOf(rs, i);
        if (!l.isEmpty() && !lics.contains(l)) lics << l;
    }
    if (lics.size() > 1) {
        c.kind = Case::Kind::Conflict;
        c.text = QStringLiteral("Der KIS-Fall %1 ist mehreren KIS-Patienten zugeordnet (%2): er wird keinem Patienten zugeordnet.")
                     .arg(vb::trim(mac), lics.join(QStringLiteral(", ")));
        return c;
    }
    c.kind = Case::Kind::Found;
    c.row = db::Recordset(rs.columns(), {rs.rows().at(rows.front())});
    c.lic = licOf(rs, rows.front());
    return c;
}

// Birth date as the master's gdat holds it ("dd.mm.yyyy").
QString ddmmyyyy(const QString& birth)
{
    const QString b = vb::trim(birth);
    if (b.size() == 10 && b.at(4) == QLatin1Char('.')) return b.mid(8, 2) + QLatin1Char('.') + b.mid(5, 2) + QLatin1Char('.') + b.left(4);
    return b;
}

}  // namespace

bool Case::takenOver() const { return found() && vb::trim(row.text(QStringLiteral("StatusUebernahme"))) == QLatin1String("1"); }

QString Case::field(const char* column) const
{
    if (!found()) return {};
    const QVariant v = row.field(QString::fromLatin1(column));
    return v.isNull() ? QString() : vb::trim(v.toString());
}

Case caseOf(db::Database& db, const QString& mac)
{
    const QString m = vb::trim(mac);
    if (m.isEmpty()) return {};
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT * FROM InPat WHERE (MAC = ? OR TRIM(MAC) = ?) AND Aktiv = -1"), {m, m});
    return decide(rs, m, false);
}

Case caseOfItsPatient(db::Database& db, const QString& mac)
{
    const QString m = vb::trim(mac);
    if (m.isEmpty()) return {};
    const db::Recordset any = db.query(QStringLiteral("SELECT * FROM InPat WHERE MAC = ? OR TRIM(MAC) = ?"), {m, m});
    const QList<int> order = newestFirst(any);
    if (order.isEmpty()) return {};
    const QString lic = licOf(any, order.front());
    if (lic.isEmpty()) return {};
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT * FROM InPat WHERE (LIC = ? OR TRIM(LIC) = ?) AND Aktiv = -1"), {lic, lic});
    return decide(rs, m, true);
}

QList<Candidate> find(db::Database& db, const Outside& outside)
{
    const QString lic = vb::trim(outside.lic);
    const QString birth = ddmmyyyy(outside.birth);
    QList<Candidate> out;
    QStringList seen;
    const auto add = [&](const QVariantList& r) {
        const QString pnr = vb::trim(r.value(0).toString());
        if (seen.contains(pnr)) return;
        seen << pnr;
        out << Candidate{pnr, vb::trim(r.value(1).toString())};
    };
    if (!lic.isEmpty()) {
        const db::Recordset byLic =
            db.query(QStringLiteral("SELECT pnr, dvnr1 FROM patstamm WHERE aktiv = -1 AND dvnr1 = ? ORDER BY pnr"), {lic});
        for (const QVariantList& r : byLic.rows()) add(r);
    }
    if (!birth.isEmpty() && !nameKey(outside.name).isEmpty()) {
        const QString name = nameKey(outside.name), first = nameKey(outside.vorname);
        // The master holds the birth date in both forms; either found is the date.
        const QString ymd = birth.size() == 10 ? birth.mid(6, 4) + QLatin1Char('.') + birth.mid(3, 2) + QLatin1Char('.') + birth.left(2)
                                               : birth;
        const db::Recordset byBirth = db.query(QStringLiteral("SELECT pnr, dvnr1, name, vorname FROM patstamm WHERE aktiv = -1 AND "
                                                              "(gdat = ? OR gebdat = ?) ORDER BY pnr"),
                                               {birth, ymd});
        for (const QVariantList& r : byBirth.rows())
            if (nameKey(r.value(2).toString()) == name && nameKey(r.value(3).toString()) == first) add(r);
    }
    return out;
}

Taken::Taken(QString pnr, QString lic, QString caseNo)
    : pnr_(vb::trim(pnr)), lic_(vb::trim(lic)), case_(vb::trim(caseNo))
{
}

std::optional<Taken> take(const Match& m, const QList<Candidate>& rows, const QString& outsideLic, const QString& caseNo)
{
    if (!m.isPerson() || m.row < 0 || m.row >= rows.size()) return std::nullopt;
    const Candidate& c = rows.at(m.row);
    const QString lic = vb::trim(outsideLic).isEmpty() ? c.lic : outsideLic;
    return Taken(c.pnr, lic, caseNo);
}

std::optional<Taken> chosen(const Match& m, const QList<Candidate>& rows, int index, const QString& outsideLic,
                            const QString& caseNo)
{
    if (m.isPerson()) return index == m.row ? take(m, rows, outsideLic, caseNo) : std::nullopt;
    if (!m.isChoose() || !m.rows.contains(index) || index >= rows.size()) return std::nullopt;
    const Candidate& c = rows.at(index);
    if (carriesOther(outsideLic, c.lic)) return std::nullopt;
    return Taken(c.pnr, vb::trim(outsideLic).isEmpty() ? c.lic : outsideLic, caseNo);
}

namespace {

// The case of an admission against the number its patient carries or takes: "" when it may go on.
QString caseRefusal(db::Database& db, const QString& pnr, const QString& own, const QString& caseNo)
{
    if (vb::trim(caseNo).isEmpty()) return {};
    const Case c = caseOf(db, caseNo);
    if (c.kind == Case::Kind::Conflict) return c.text;
    if (!carriesOther(c.lic, own)) return {};
    return QStringLiteral("Der KIS-Fall ") + vb::trim(caseNo) + QStringLiteral(" gehört zur KIS-Patientennummer ") + c.lic +
           QStringLiteral(", Patient ") + vb::trim(pnr) + QStringLiteral(" trägt ") + vb::trim(own) +
           QStringLiteral(": die Aufnahme wird nicht gespeichert.");
}

// The refusal while active rows other than `pnr` (unless empty) carry `lic`, or a new patient other
// than `self` waits in the admission queue with it (the master row of a queued new patient is
// written only when the work list takes the entry, and the number is taken all the same), decided
// under the master's table lock that every taker of a number holds; "" when none does. `tail` ends
// the text.
QString carriedRefusal(db::Database& db, const QString& lic, const QString& pnr, const QString& self, const QString& tail)
{
    db::lockTables(db, QStringLiteral("patstamm"));
    const db::Recordset rs =
        pnr.isEmpty() ? db.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 AND dvnr1 = ? ORDER BY pnr"), {lic})
                      : db.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 AND dvnr1 = ? AND pnr <> ? ORDER BY pnr"),
                                 {lic, vb::trim(pnr)});
    QStringList who;
    for (const QVariantList& r : rs.rows()) who << vb::trim(r.value(0).toString());
    const db::Recordset queued = db.query(QStringLiteral("SELECT DISTINCT q.pnr FROM patein q WHERE q.aktiv = -1 AND q.LIC = ? AND q.pnr <> ? "
                                                         "AND NOT EXISTS (SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1) "
                                                         "ORDER BY q.pnr"),
                                          {lic, vb::trim(self)});
    for (const QVariantList& r : queued.rows())
        if (!who.contains(vb::trim(r.value(0).toString()))) who << vb::trim(r.value(0).toString());
    if (who.isEmpty()) return {};
    return QStringLiteral("Die KIS-Patientennummer %1 trägt bereits Patient %2: ").arg(lic, who.join(QStringLiteral(", "))) + tail;
}

void requireUnit(db::Database& db, const char* what)
{
    if (!db.inTransaction()) throw HemoraError(err::InternalError, QString::fromLatin1(what) + QStringLiteral(" außerhalb einer Transaktion"));
}

}  // namespace

NewPatient newPatient(db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo)
{
    NewPatient out;
    const QString lic = vb::trim(outsideLic);
    if (!lic.isEmpty()) out.refusal = carriedRefusal(db, lic, QString(), pnr, QStringLiteral("es wird kein neuer Patient angelegt."));
    else requireUnit(db, "Neuer Patient");
    if (out.refusal.isEmpty()) out.refusal = caseRefusal(db, pnr, lic, caseNo);
    if (out.refusal.isEmpty()) out.taken = Taken(pnr, lic, caseNo);
    return out;
}

NewPatient admit(db::Database& db, const QString& pnr, const QString& caseNo)
{
    requireUnit(db, "Aufnahme");
    NewPatient out;
    const db::Recordset row =
        db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {vb::trim(pnr)},
                                 QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)});
    const QString own = row.isEOF() || row.isNull(QStringLiteral("dvnr1")) ? QString() : vb::trim(row.text(QStringLiteral("dvnr1")));
    out.refusal = caseRefusal(db, pnr, own, caseNo);
    if (out.refusal.isEmpty()) out.taken = Taken(pnr, own, caseNo);
    return out;
}

NewPatient corrected(db::Database& db, const QString& pnr, const QString& lic)
{
    requireUnit(db, "Korrektur des Patientenstamms");
    NewPatient out;
    const QString l = vb::trim(lic);
    if (!l.isEmpty()) out.refusal = carriedRefusal(db, l, pnr, pnr, QStringLiteral("Ihre Änderung wurde nicht gespeichert."));
    if (out.refusal.isEmpty()) out.taken = Taken(pnr, l, QString());
    return out;
}

std::optional<Taken> underLock(const Taken& t, const QString& lockedRowLic)
{
    if (carriesOther(t.lic(), lockedRowLic)) return std::nullopt;
    return Taken(t.pnr(), t.lic().isEmpty() ? vb::trim(lockedRowLic) : t.lic(), t.caseNo());
}

std::optional<QString> movedSince(const Taken& t, const QString& lockedRowLic)
{
    if (!carriesOther(t.lic(), lockedRowLic)) return std::nullopt;
    return QStringLiteral("Patient %1 trägt inzwischen die KIS-Patientennummer %2 statt %3: es wird nichts gespeichert.")
        .arg(t.pnr(), vb::trim(lockedRowLic), t.lic());
}

}  // namespace person
