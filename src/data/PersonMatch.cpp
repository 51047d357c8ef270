#include "data/PersonMatch.h"

#include "core/CurrentRow.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/CaseNumbers.h"

#include <QStringList>
#include <algorithm>

using namespace hemora;

namespace person {

// The short case number's own grant: a case number's grant never lets it through, nor the reverse.
struct ShortCase {
    static constexpr const char* kGate = "shortcase";
};

// The gate's own maker of a Taken, and the one place where it allows a write for a patient's rows.
struct Gate {
    static Taken make(const QString& pnr, const QString& lic, const QString& caseNo, bool fresh = false, const QString& internal = {})
    {
        return Taken(pnr, lic, caseNo, fresh, internal);
    }
    // Every decision a writer's unit writes under ends here (newPatient, admit, corrected, grant):
    // the database guard's grant for this patient's rows in the open unit belongs at this place.
    static Decided granted(db::Database& db, Taken t)
    {
        // Her master and queue rows may carry this hospital number, her admission this case, and
        // no other row nor number.
        const auto pass = guard::GatePass<Gate>::make();
        guard::grant(pass, db, QStringList{QStringLiteral("patstamm"), QStringLiteral("patein")}, {t.pnr()}, {t.lic()});
        guard::grant(pass, db, QStringLiteral("Patdat"), {t.pnr()}, {t.caseNo()});
        if (!t.internal().isEmpty())
            guard::grant(guard::GatePass<ShortCase>::make(), db, QStringLiteral("Patdat"), {t.pnr()}, {t.internal()});
        return Decided{std::move(t), QString()};
    }
    static constexpr const char* kGate = "person";
    static Decided refused(const QString& text) { return Decided{std::nullopt, text}; }
    static bool fresh(const Taken& t) { return t.fresh_; }
    // Chosen by name and birth date: the row's name and date as the decision read them.
    static Taken byName(db::Database& db, Taken t)
    {
        const db::Recordset r =
            db.query(QStringLiteral("SELECT name, vorname, gdat, gebdat, dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {t.pnr()});
        if (r.isEOF()) return t;
        t.byName_ = true;
        t.ownNumber_ = !t.lic_.isEmpty() && sameNumber(r.text(QStringLiteral("dvnr1")), t.lic_);
        t.seenName_ = personName(r);
        t.seenBirth_ = personBirth(r);
        return t;
    }
    // A decision made again for the write keeps what the first one read of her.
    static Taken again(const Taken& from, Taken t)
    {
        t.byName_ = from.byName_;
        t.ownNumber_ = from.ownNumber_;
        t.byNumber_ = from.byNumber_;
        t.seenName_ = from.seenName_;
        t.seenBirth_ = from.seenBirth_;
        return t;
    }
    static const QString& seenName(const Taken& t) { return t.seenName_; }
    static bool ownNumber(const Taken& t) { return t.ownNumber_; }
    static Taken foundByNumber(Taken t)
    {
        t.byNumber_ = true;
        return t;
    }
    static bool byNumber(const Taken& t) { return t.byNumber_; }
    static const QString& seenBirth(const Taken& t) { return t.seenBirth_; }
    static QString personName(const db::Recordset& r)
    {
        return nameKey(r.text(QStringLiteral("name"))) + QLatin1Char('|') + nameKey(r.text(QStringLiteral("vorname")));
    }
    static QString personBirth(const db::Recordset& r);
};

Taken::Taken(QString pnr, QString lic, QString caseNo, bool fresh, QString internal)
    : pnr_(vb::trim(pnr)), lic_(vb::trim(lic)), case_(vb::trim(caseNo)), internal_(vb::trim(internal)), fresh_(fresh)
{
}

namespace {

QString numbers(const QList<Candidate>& rows, const QList<int>& which)
{
    QStringList out;
    for (const int i : which) out << rows.at(i).pnr;
    return out.join(QStringLiteral(", "));
}

QString queuedText(const Candidate& c)
{
    return QStringLiteral("Patient %1 trägt die KIS-Patientennummer %2 und wartet auf die Blutgruppen-Arbeitsliste.").arg(c.pnr, c.lic);
}

// The rule over what find read: a person carrying the outside number is the person; a row carrying
// another number never is; a single remaining row without a number is; several are a choice.
Match rule(const QString& outsideLic, QList<Candidate> rows)
{
    const QString lic = vb::trim(outsideLic);
    Match m;
    m.candidates = std::move(rows);
    const QList<Candidate>& c = m.candidates;
    QList<int> equal, open, other;
    for (int i = 0; i < c.size(); ++i) {
        const QString r = vb::trim(c.at(i).lic);
        if (!lic.isEmpty() && sameNumber(r, lic)) equal << i;
        else if (!lic.isEmpty() && !r.isEmpty()) other << i;
        else open << i;
    }
    // Several rows of one number: the master itself is in doubt, a person decides among them only.
    const QList<int>& eligible = equal.isEmpty() ? open : equal;
    if (eligible.size() == 1) {
        m.kind = Match::Kind::Person;
        m.row = eligible.front();
        if (c.at(m.row).queued()) m.text = queuedText(c.at(m.row));
        return m;
    }
    if (eligible.size() > 1) {
        m.kind = Match::Kind::Choose;
        m.rows = eligible;
        return m;
    }
    m.kind = Match::Kind::Nobody;
    if (c.isEmpty()) {
        m.text = QStringLiteral("Kein Patient im Patientenstamm gefunden.");
    } else {
        QStringList carried;
        for (const int i : other) carried << QStringLiteral("%1 (%2)").arg(c.at(i).pnr, c.at(i).lic);
        m.text = QStringLiteral("Kein lokaler Patient trägt die KIS-Patientennummer %1; gefunden: %2.")
                     .arg(lic, carried.join(QStringLiteral(", ")));
    }
    return m;
}

QString carrierText(const QString& lic, const QStringList& who, const QString& tail)
{
    return QStringLiteral("Die KIS-Patientennummer %1 trägt bereits Patient %2: ").arg(lic, who.join(QStringLiteral(", "))) + tail;
}

}  // namespace

QString numberKey(const QString& text)
{
    QString out = vb::trim(text);
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool sameNumber(const QString& a, const QString& b) { return numberKey(a) == numberKey(b); }

bool carriesOther(const QString& outsideLic, const QString& rowLic)
{
    const QString o = numberKey(outsideLic), r = numberKey(rowLic);
    return !o.isEmpty() && !r.isEmpty() && o != r;
}

QString nameKey(const QString& name)
{
    const QString upper = vb::trim(name).toUpper();
    QString out;
    out.reserve(upper.size() + 4);
    for (const QChar c : upper) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@' || u == '-') out += c;
        else if (u == 0x00C4) out += QStringLiteral("AE");
        else if (u == 0x00D6) out += QStringLiteral("OE");
        else if (u == 0x00DC) out += QStringLiteral("UE");
        else if (u == 0x00DF || u == 0x1E9E) out += QStringLiteral("SS");
        else if (c.isSpace() && !out.isEmpty() && !out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
        else if (c.isLetter()) {
            // Another accented letter reads as its base letter: a hospital's "JOSE" is "JOSÉ".
            for (const QChar base : QString(c).normalized(QString::NormalizationForm_KD))
                if (base.unicode() >= 'A' && base.unicode() <= 'Z') out += base;
        }
    }
    return out.trimmed();
}

bool sameName(const QString& a, const QString& b) { return nameKey(a) == nameKey(b); }

// ---- the one road from outside to a master row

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

// The newest number the rows carried, "" when none did.
QString newestLic(const db::Recordset& rs, const QList<int>& order)
{
    for (const int i : order)
        if (const QString l = licOf(rs, i); !l.isEmpty()) return l;
    return {};
}

// The case from the active rows `rs` holds: its newest, or nobody when two numbers meet.
Case decideCase(const db::Recordset& rs, const QString& mac, bool openOnly)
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
        if (!l.isEmpty() && std::none_of(lics.begin(), lics.end(), [&](const QString& k) { return sameNumber(k, l); })) lics << l;
    }
    if (lics.size() > 1) {
        c.kind = Case::Kind::Conflict;
        c.text = QStringLiteral("Der KIS-Fall %1 ist mehreren KIS-Patienten zugeordnet (%2): er wird keinem Patienten zugeordnet.")
                     .arg(vb::trim(mac), lics.join(QStringLiteral(", ")));
        return c;
    }
    c.kind = Case::Kind::Found;
    c.row = db::Recordset(rs.columns(), {rs.rows().at(rows.front())});
    c.lic = newestLic(rs, rows);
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

// Her birth date in one form, from either column the master holds it in.
QString Gate::personBirth(const db::Recordset& r)
{
    const QString d = ddmmyyyy(r.text(QStringLiteral("gdat")));
    return d.isEmpty() ? ddmmyyyy(r.text(QStringLiteral("gebdat"))) : d;
}

namespace {

// The queued new patients carrying `lic`: active queue rows whose patient has no active master yet
// (her master row is written when the work list takes the entry).
db::Recordset queuedCarriers(db::Database& db, const QString& lic)
{
    return db.query(QStringLiteral("SELECT DISTINCT q.pnr, q.LIC FROM patein q WHERE q.aktiv = -1 AND TRIM(q.LIC) <> '' AND UPPER(TRIM(q.LIC)) = ? "
                                   "AND NOT EXISTS (SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1) ORDER BY q.pnr"),
                    {numberKey(lic)});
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
    const db::Recordset rs = db.query(QStringLiteral("SELECT * FROM InPat WHERE UPPER(TRIM(MAC)) = ? AND Aktiv = -1"), {numberKey(m)});
    Case c = decideCase(rs, m, false);
    if (c.kind == Case::Kind::Conflict || (c.found() && !c.lic.isEmpty())) return c;
    // A message without number leaves the case its number: the newest its rows carried, active or
    // not; a case without active row is still the patient's its rows named (the feed never changes
    // or deletes a row but its active flag).
    const db::Recordset any = db.query(QStringLiteral("SELECT * FROM InPat WHERE UPPER(TRIM(MAC)) = ?"), {numberKey(m)});
    if (c.found()) {
        c.lic = newestLic(any, newestFirst(any));
        return c;
    }
    if (any.isEOF()) return c;
    const QList<int> order = newestFirst(any);
    c.kind = Case::Kind::Retired;
    c.row = db::Recordset(any.columns(), {any.rows().at(order.front())});
    c.lic = newestLic(any, order);
    return c;
}

Case caseOfItsPatient(db::Database& db, const QString& mac)
{
    const QString m = vb::trim(mac);
    if (m.isEmpty()) return {};
    const db::Recordset any = db.query(QStringLiteral("SELECT * FROM InPat WHERE UPPER(TRIM(MAC)) = ?"), {numberKey(m)});
    const QString lic = newestLic(any, newestFirst(any));
    if (lic.isEmpty()) return {};
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT * FROM InPat WHERE UPPER(TRIM(LIC)) = ? AND Aktiv = -1"), {numberKey(lic)});
    return decideCase(rs, m, true);
}

QList<Candidate> find(db::Database& db, const Outside& outside)
{
    const QString lic = vb::trim(outside.lic);
    const QString birth = ddmmyyyy(outside.birth);
    QList<Candidate> out;
    QStringList seen;
    const auto add = [&](const QVariantList& r, Candidate::Standing standing) {
        const QString pnr = vb::trim(r.value(0).toString());
        if (seen.contains(pnr)) return;
        seen << pnr;
        out << Candidate{pnr, vb::trim(r.value(1).toString()), standing};
    };
    if (!lic.isEmpty()) {
        // Compared as the unique index holds it: "L1 " and " L1" are L1.
        const db::Recordset byLic =
            db.query(QStringLiteral("SELECT pnr, dvnr1 FROM patstamm WHERE aktiv = -1 AND TRIM(dvnr1) <> '' AND UPPER(TRIM(dvnr1)) = ? ORDER BY pnr"),
                     {numberKey(lic)});
        for (const QVariantList& r : byLic.rows()) add(r, Candidate::Standing::Master);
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
            if (nameKey(r.value(2).toString()) == name && nameKey(r.value(3).toString()) == first) add(r, Candidate::Standing::Master);
    }
    if (!lic.isEmpty()) {
        const db::Recordset queue = queuedCarriers(db, lic);
        for (const QVariantList& r : queue.rows()) add(r, Candidate::Standing::Queued);
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.pnr < b.pnr; });
    return out;
}

Match decide(db::Database& db, const Outside& outside) { return rule(outside.lic, find(db, outside)); }

Match decideAlone(db::Database& db, const Outside& outside)
{
    Match m = decide(db, outside);
    if (!m.isChoose()) return m;
    m.kind = Match::Kind::Nobody;
    m.text = QStringLiteral("Mehrere Patienten passen: %1. Keiner wird genommen.").arg(numbers(m.candidates, m.rows));
    m.rows.clear();
    return m;
}

namespace {
// The number a row takes for the outside one: the row's own where both are one number, so a
// spelling never rewrites her row.
QString spelled(const QString& outsideLic, const QString& rowLic)
{
    const QString lic = vb::trim(outsideLic);
    return lic.isEmpty() || sameNumber(lic, rowLic) ? vb::trim(rowLic) : lic;
}

// Found by the number she carries, or else by name and birth date.
Taken madeFor(db::Database& db, const Candidate& c, const Outside& outside, Taken t)
{
    const QString lic = vb::trim(outside.lic);
    if (!lic.isEmpty() && sameNumber(c.lic, lic)) return Gate::foundByNumber(std::move(t));
    return Gate::byName(db, std::move(t));
}
}  // namespace

Decided take(db::Database& db, const Outside& outside)
{
    const Match m = decide(db, outside);
    if (m.isChoose())
        return Gate::refused(QStringLiteral("Mehrere Patienten passen: %1. Bitte den Patienten auswählen.").arg(numbers(m.candidates, m.rows)));
    if (!m.isPerson()) return Gate::refused(m.text);
    const Candidate& c = *m.person();
    if (c.queued()) return Gate::refused(queuedText(c));
    return {madeFor(db, c, outside, Gate::make(c.pnr, spelled(outside.lic, c.lic), outside.caseNo)), QString()};
}

Decided chosen(db::Database& db, const Outside& outside, const QString& pnr)
{
    const QString who = vb::trim(pnr), lic = vb::trim(outside.lic);
    const Match m = decide(db, outside);
    for (int i = 0; i < m.candidates.size(); ++i) {
        const Candidate& c = m.candidates.at(i);
        if (c.pnr != who) continue;
        const bool offered = (m.isPerson() && m.row == i) || (m.isChoose() && m.rows.contains(i));
        if (!offered) break;
        if (c.queued()) return Gate::refused(queuedText(c));
        return {madeFor(db, c, outside, Gate::make(c.pnr, spelled(lic, c.lic), outside.caseNo)), QString()};
    }
    // Not offered: a row the user marked in a typed search, or one the rule passed over.
    const std::optional<QVariant> own =
        db.scalar(QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {who});
    if (!own)
        return Gate::refused(QStringLiteral("Patient %1 ist nicht im Patientenstamm: es wird keine Aufnahme unter diesem KIS-Fall begonnen.")
                                 .arg(who));
    const QString rowLic = own->isNull() ? QString() : vb::trim(own->toString());
    if (carriesOther(lic, rowLic))
        return Gate::refused(QStringLiteral("Der LIC vom KIS (") + lic + QStringLiteral(") und der von Patient ") + who + QStringLiteral(" (") +
                             rowLic +
                             QStringLiteral(") stimmen NICHT überein: ein anderer Patient, es wird keine Aufnahme unter diesem KIS-Fall "
                                            "begonnen."));
    QStringList carriers;
    for (const Candidate& c : m.candidates)
        if (!lic.isEmpty() && sameNumber(c.lic, lic) && c.pnr != who) carriers << c.pnr;
    if (!carriers.isEmpty()) {
        QString text = carrierText(lic, carriers, QStringLiteral("Patient %1 wird nicht übernommen.").arg(who));
        for (const Candidate& c : m.candidates)
            if (c.queued() && sameNumber(c.lic, lic)) text += QLatin1Char(' ') + queuedText(c);
        return Gate::refused(text);
    }
    return {madeFor(db, Candidate{who, rowLic}, outside, Gate::make(who, spelled(lic, rowLic), outside.caseNo)), QString()};
}

namespace {

// The refusal while active rows other than `pnr` (unless empty) carry `lic`, or a new patient other
// than `self` waits in the admission queue with it, decided under the master's table lock that
// every taker of a number holds; "" when none does. `tail` ends the text.
QString carriedRefusal(db::Database& db, const QString& lic, const QString& pnr, const QString& self, const QString& tail)
{
    db::lockTables(db, QStringLiteral("patstamm"));
    const db::Recordset rs =
        pnr.isEmpty()
            ? db.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 AND TRIM(dvnr1) <> '' AND UPPER(TRIM(dvnr1)) = ? ORDER BY pnr"), {numberKey(lic)})
            : db.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 AND TRIM(dvnr1) <> '' AND UPPER(TRIM(dvnr1)) = ? AND pnr <> ? ORDER BY pnr"),
                       {numberKey(lic), vb::trim(pnr)});
    QStringList who;
    for (const QVariantList& r : rs.rows()) who << vb::trim(r.value(0).toString());
    const db::Recordset queue = queuedCarriers(db, lic);
    for (const QVariantList& r : queue.rows()) {
        const QString q = vb::trim(r.value(0).toString());
        if (q != vb::trim(self) && !who.contains(q)) who << q;
    }
    if (who.isEmpty()) return {};
    return carrierText(lic, who, tail);
}

// The case of an admission against the number its patient carries or takes: "" when it may go on.
// A patient without number never goes under a case whose number another person carries.
QString caseRefusal(db::Database& db, const QString& pnr, const QString& own, const QString& caseNo,
                    const QString& outcome = QStringLiteral(": die Aufnahme wird nicht gespeichert."),
                    const QString& carriedOutcome = QStringLiteral("die Aufnahme unter dem KIS-Fall %1 wird nicht gespeichert."))
{
    if (vb::trim(caseNo).isEmpty()) return {};
    const Case c = caseOf(db, caseNo);
    if (c.kind == Case::Kind::Conflict) return c.text;
    // Whose the case is, current or retired by a newer case of its patient.
    const QString owner = c.owner();
    if (carriesOther(owner, own))
        return QStringLiteral("Der KIS-Fall ") + vb::trim(caseNo) + QStringLiteral(" gehört zur KIS-Patientennummer ") + owner +
               QStringLiteral(", Patient ") + vb::trim(pnr) + QStringLiteral(" trägt ") + vb::trim(own) + outcome;
    if (vb::trim(own).isEmpty() && !owner.isEmpty()) return carriedRefusal(db, owner, pnr, pnr, carriedOutcome.arg(vb::trim(caseNo)));
    return {};
}

// One case, one spelling on the site: a case the feed holds is written as the feed's newest row of it
// spells it (a typed "AZ7" is the feed's "az7"); one it never delivered as typed.
QString caseSpelled(db::Database& db, const QString& caseNo)
{
    const QString typed = vb::trim(caseNo);
    if (typed.isEmpty()) return typed;
    const QString fed = caseOf(db, typed).field("MAC");
    return !fed.isEmpty() && sameNumber(fed, typed) ? fed : typed;
}

// The short case number against the other patients' current admissions: "" when no other carries it.
// The admissions' table lock keeps a second workstation from giving it to another patient meanwhile.
QString internalRefusal(db::Database& db, const QString& pnr, const QString& internal)
{
    const QString number = vb::trim(internal);
    if (number.isEmpty()) return {};
    db::lockTables(db, QStringLiteral("patdat"));
    QStringList who;
    db.forEachRow(QStringLiteral("SELECT pnr FROM Patdat WHERE aktiv = -1 AND UPPER(TRIM(INTNUMMER)) = ? ORDER BY pnr"), {numberKey(number)},
                  [&](const QVariantList& r) {
                      const QString other = vb::trim(r.value(0).toString());
                      if (other != vb::trim(pnr) && !who.contains(other)) who << other;
                  });
    if (who.isEmpty()) return {};
    return QStringLiteral("Die kurze Fallnummer %1 gehört zu Patient %2, nicht zu Patient %3: es wird nichts gespeichert.")
        .arg(number, who.join(QStringLiteral(", ")), vb::trim(pnr));
}

void requireUnit(db::Database& db, const char* what)
{
    if (!db.inTransaction()) throw HemoraError(err::InternalError, QString::fromLatin1(what) + QStringLiteral(" außerhalb einer Transaktion"));
}

// The number the active master row carries, read under its lock; nothing when the row is not there.
std::optional<QString> lockedLic(db::Database& db, const QString& pnr)
{
    const db::Recordset row =
        db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {vb::trim(pnr)},
                                 QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)});
    if (row.isEOF()) return std::nullopt;
    return row.isNull(QStringLiteral("dvnr1")) ? QString() : vb::trim(row.text(QStringLiteral("dvnr1")));
}

QString goneText(const QString& pnr)
{
    return QStringLiteral("Patient %1 ist nicht mehr im Patientenstamm: es wird nichts gespeichert.").arg(vb::trim(pnr));
}

}  // namespace

QString findingCaseRefusal(db::Database& db, const QString& pnr, const QString& caseNo)
{
    if (vb::trim(caseNo).isEmpty()) return {};
    // The admission's own check, in a unit of its own for the carriers' lock.
    QString refusal;
    db.transaction([&] {
        const QVariant own =
            db.scalar(QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)}).value_or(QVariant());
        refusal = caseRefusal(db, pnr, own.isNull() ? QString() : vb::trim(own.toString()), caseNo,
                              QStringLiteral(": der Befund wird nicht an das KIS gesendet."),
                              QStringLiteral("der Befund unter dem KIS-Fall %1 wird nicht an das KIS gesendet."));
    });
    return refusal;
}

Decided newPatient(db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo, const QString& internal)
{
    requireUnit(db, "Neuer Patient");
    const QString lic = vb::trim(outsideLic);
    QString refusal;
    if (!lic.isEmpty()) refusal = carriedRefusal(db, lic, pnr, pnr, QStringLiteral("es wird kein neuer Patient angelegt."));
    if (refusal.isEmpty()) refusal = caseRefusal(db, pnr, lic, caseNo);
    if (refusal.isEmpty()) refusal = internalRefusal(db, pnr, internal);
    if (!refusal.isEmpty()) return Gate::refused(refusal);
    return Gate::granted(db, Gate::make(pnr, lic, caseSpelled(db, caseNo), true, internal));
}

Decided admit(db::Database& db, const QString& pnr, const QString& caseNo, const QString& internal)
{
    requireUnit(db, "Aufnahme");
    // A number without a current master row is nobody's (merged, deleted or never stored): nothing
    // is admitted under it.
    const std::optional<QString> locked = lockedLic(db, pnr);
    if (!locked) return Gate::refused(goneText(pnr));
    const QString own = *locked;
    if (const QString refusal = caseRefusal(db, pnr, own, caseNo); !refusal.isEmpty()) return Gate::refused(refusal);
    if (const QString refusal = internalRefusal(db, pnr, internal); !refusal.isEmpty()) return Gate::refused(refusal);
    return Gate::granted(db, Gate::make(pnr, own, caseSpelled(db, caseNo), false, internal));
}

namespace {

// The row of the case the question compares with: its newest active row, or a retired case's newest.
QString caseRowKey(db::Database& db, const QString& caseNo)
{
    const Case c = caseOf(db, caseNo);
    if (c.kind != Case::Kind::Found && c.kind != Case::Kind::Retired) return {};
    return vb::trim(c.row.field(QStringLiteral("IntPatPK")).toString());
}

const QString kMasterColumns = QStringLiteral("SELECT name, vorname, gdat, gebdat, dvnr1, Geschlecht FROM patstamm WHERE pnr = ? AND aktiv = -1");

}  // namespace

Compared compared(db::Database& db, const QString& pnr, const QString& caseNo)
{
    Compared out;
    out.pnr_ = vb::trim(pnr);
    out.case_ = vb::trim(caseNo);
    const db::Recordset r = db.query(kMasterColumns, {out.pnr_});
    out.caseRow_ = caseRowKey(db, out.case_);
    if (r.isEOF()) return out;
    out.onMaster_ = true;
    out.name_ = vb::trim(r.text(QStringLiteral("name")));
    out.vorname_ = vb::trim(r.text(QStringLiteral("vorname")));
    out.birth_ = Gate::personBirth(r);
    out.sex_ = vb::trim(r.text(QStringLiteral("Geschlecht")));
    out.seenName_ = Gate::personName(r);
    out.seenBirth_ = out.birth_;
    return out;
}

Decided admit(db::Database& db, const Compared& asked, const QString& internal)
{
    requireUnit(db, "Aufnahme");
    const db::Recordset r = db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {asked.pnr()}, kMasterColumns, {asked.pnr()});
    if (r.isEOF() || !asked.onMaster()) return Gate::refused(goneText(asked.pnr()));
    if (Gate::personName(r) != asked.seenName_ || Gate::personBirth(r) != asked.seenBirth_)
        return Gate::refused(QStringLiteral("Patient %1 wurde nach dem Vergleich geändert (Name oder Geburtsdatum): bitte erneut prüfen.")
                                 .arg(asked.pnr()));
    // The case's row as the feed holds it now, its messages kept out meanwhile.
    db::lockKey(db, QStringLiteral("InPat"), {QStringLiteral("feed")});
    if (caseRowKey(db, asked.caseNo()) != asked.caseRow_)
        return Gate::refused(QStringLiteral("Der KIS-Fall %1 wurde nach dem Vergleich geändert: bitte erneut prüfen.").arg(asked.caseNo()));
    return admit(db, asked.pnr(), asked.caseNo(), internal);
}

namespace {

// What an unattended run left out of a case, naming whose the case is now.namespace {

// What an unattended run left out of a case, naming whose the case is now.
QString caseLeftText(db::Database& db, const QString& pnr, const QString& caseNo, const QString& done)
{
    const Case c = caseOf(db, caseNo);
    QString head;
    if (c.kind == Case::Kind::Conflict) head = c.text.left(c.text.indexOf(QStringLiteral(": er wird")));
    else head = QStringLiteral("Der KIS-Fall %1 gehört inzwischen zur KIS-Patientennummer %2").arg(vb::trim(caseNo), c.owner());
    return head + QStringLiteral(": %1 wird ohne diesen Fall %2; den Fall im Patientenfenster über „AZ ändern“ eintragen.").arg(vb::trim(pnr), done);
}

Leaving leaving(db::Database& db, const QString& pnr, QString lic, const QString& own, QString caseNo, QString internal, bool fresh,
                const QString& done)
{
    Leaving out;
    QStringList left;
    lic = vb::trim(lic);
    caseNo = vb::trim(caseNo);
    internal = vb::trim(internal);
    if (fresh && !lic.isEmpty())
        if (const QString carried = carriedRefusal(db, lic, pnr, pnr, QStringLiteral("%1 wird ohne diese Nummer %2.").arg(vb::trim(pnr), done));
            !carried.isEmpty()) {
            left << carried;
            lic.clear();
        }
    // Without her number, a case its owner carries is not hers either (caseRefusal asks the carriers).
    if (!caseNo.isEmpty() && !caseRefusal(db, pnr, fresh ? lic : own, caseNo).isEmpty()) {
        left << caseLeftText(db, pnr, caseNo, done);
        caseNo.clear();
        out.withoutCase = true;
    }
    if (const QString refusal = internalRefusal(db, pnr, internal); !refusal.isEmpty()) {
        left << refusal.left(refusal.indexOf(QStringLiteral(": es wird nichts"))) +
                    QStringLiteral(": %1 wird ohne sie %2.").arg(vb::trim(pnr), done);
        internal.clear();
    }
    out.left = left.join(QLatin1Char(' '));
    out.decided = Gate::granted(db, Gate::make(pnr, fresh ? lic : own, caseSpelled(db, caseNo), fresh, internal));
    return out;
}

}  // namespace

Leaving newPatientLeaving(db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo, const QString& internal)
{
    requireUnit(db, "Neuer Patient");
    return leaving(db, pnr, outsideLic, QString(), caseNo, internal, true, QStringLiteral("angelegt"));
}

Leaving admitLeaving(db::Database& db, const QString& pnr, const QString& caseNo, const QString& internal)
{
    requireUnit(db, "Aufnahme");
    const std::optional<QString> own = lockedLic(db, pnr);
    if (!own) return Leaving{Gate::refused(goneText(pnr)), QString(), false};
    return leaving(db, pnr, QString(), *own, caseNo, internal, false, QStringLiteral("in die Blutgruppen-Arbeitsliste gestellt"));
}

Decided corrected(db::Database& db, const QString& pnr, const QString& lic)
{
    requireUnit(db, "Korrektur des Patientenstamms");
    const QString l = vb::trim(lic);
    if (!l.isEmpty())
        if (const QString refusal = carriedRefusal(db, l, pnr, pnr, QStringLiteral("Ihre Änderung wurde nicht gespeichert.")); !refusal.isEmpty())
            return Gate::refused(refusal);
    return Gate::granted(db, Gate::make(pnr, l, QString()));
}

QString takenChanged(db::Database& db, const Taken& t)
{
    requireUnit(db, "Schreiben für einen übernommenen Patienten");
    if (!t.byName() && !Gate::byNumber(t)) return {};
    const db::Recordset r = db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {t.pnr()},
                                                     QStringLiteral("SELECT name, vorname, gdat, gebdat, dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                                                     {t.pnr()});
    if (r.isEOF()) return goneText(t.pnr());
    // Taken for the number she carried: taken off her row meanwhile, she is not that patient (a row
    // carrying another number is refused by the case and number checks).
    if (Gate::byNumber(t))
        return r.isNull(QStringLiteral("dvnr1")) || vb::trim(r.text(QStringLiteral("dvnr1"))).isEmpty()
                   ? QStringLiteral("Patient %1 trägt die KIS-Patientennummer %2 nicht mehr: es wird nichts gespeichert.").arg(t.pnr(), t.lic())
                   : QString();
    // Carrying the number the hospital named, she is that person whatever her name says now; a
    // number her row carried already named nobody outside, so her name and date still decide.
    if (!t.lic().isEmpty() && !Gate::ownNumber(t) && sameNumber(r.text(QStringLiteral("dvnr1")), t.lic())) return {};
    if (Gate::personName(r) == Gate::seenName(t) && Gate::personBirth(r) == Gate::seenBirth(t)) return {};
    return QStringLiteral("Patient %1 wurde nach der Übernahme geändert (Name oder Geburtsdatum): bitte erneut übernehmen.").arg(t.pnr());
}

// The hospital feed's own grant: what its message says of a case and a patient, the only writer of
// their feed rows.
struct Feed {
    static constexpr const char* kGate = "feed";
};

void feedRows(db::Database& db, const QString& mac, const QString& lic)
{
    requireUnit(db, "Schreiben einer Meldung des Krankenhaussystems");
    // One message at a time: another message's row of her or the case, committed after the read
    // below, would otherwise be retired by this one's unit without its grant.
    db::lockKey(db, QStringLiteral("InPat"), {QStringLiteral("feed")});
    const auto pass = guard::GatePass<Feed>::make();
    guard::grant(pass, db, QStringLiteral("InPat"), {vb::trim(mac)});
    // The current rows its row retires: the case's, and hers under other cases, in the spellings
    // they are stored in.
    QString where = QStringLiteral("UPPER(TRIM(MAC)) = ?");
    db::Params params{numberKey(mac)};
    if (!vb::trim(lic).isEmpty()) {
        where += QStringLiteral(" OR UPPER(TRIM(LIC)) = ?");
        params << numberKey(lic);
    }
    const db::Recordset rows =
        db.query(QStringLiteral("SELECT MAC FROM InPat WHERE Aktiv = -1 AND (") + where + QLatin1Char(')') + db.forUpdate(), params);
    for (const QVariantList& r : rows.rows()) guard::grant(pass, db, QStringLiteral("InPat"), {vb::trim(r.at(0).toString())});
}

// The acute admission's own grant: its mark lets the admission's one reading stand.
struct Acute {
    static constexpr const char* kGate = "acute";
};

void acuteAdmission(db::Database& db, const Taken& t, const QString& aufnahme)
{
    requireUnit(db, "Akutaufnahme");
    if (hemora::gAcuteIssueMode == 0)
        throw HemoraError(err::InternalError, QStringLiteral("Akutaufnahme außerhalb des akuten Blutausgangs: ") + t.pnr());
    guard::grantValues(guard::GatePass<Acute>::make(), db, QStringLiteral("Patdat"), QStringLiteral("akut"), {t.pnr(), vb::trim(aufnahme)},
                       {-1});
}

Decided grant(db::Database& db, const Taken& t)
{
    requireUnit(db, "Schreiben für einen übernommenen Patienten");
    if (Gate::fresh(t)) return newPatient(db, t.pnr(), t.lic(), t.caseNo(), t.internal());
    const std::optional<QString> own = lockedLic(db, t.pnr());
    if (!own) return Gate::refused(goneText(t.pnr()));
    if (const QString changed = takenChanged(db, t); !changed.isEmpty()) return Gate::refused(changed);
    // The row was taken for one hospital number: carrying another now, it is another person's.
    if (carriesOther(t.lic(), *own))
        return Gate::refused(QStringLiteral("Patient %1 trägt inzwischen die KIS-Patientennummer %2 statt %3: es wird nichts gespeichert.")
                                 .arg(t.pnr(), *own, t.lic()));
    const QString lic = spelled(t.lic(), *own);
    QString refusal;
    if (!sameNumber(lic, *own)) refusal = carriedRefusal(db, lic, t.pnr(), t.pnr(), QStringLiteral("es wird nichts gespeichert."));
    if (refusal.isEmpty()) refusal = caseRefusal(db, t.pnr(), lic, t.caseNo());
    if (refusal.isEmpty()) refusal = internalRefusal(db, t.pnr(), t.internal());
    if (!refusal.isEmpty()) return Gate::refused(refusal);
    return Gate::granted(db, Gate::again(t, Gate::make(t.pnr(), lic, caseSpelled(db, t.caseNo()), false, t.internal())));
}

QString gatewayCase(db::Database& db, const QString& id, const QString& az)
{
    const QString compact = vb::rtrim(compactCaseNumber(az));
    const QString wide = vb::rtrim(widenCaseNumber(compact));
    QString lic;
    bool found = false;
    db.forEachRow(QStringLiteral("SELECT az, LIC FROM LINDGAUPatientKommunikation WHERE BefundId = ?"), {vb::rtrim(id)},
                  [&](const QVariantList& v) {
                      if (found || v.at(0).isNull()) return;
                      const QString a = vb::rtrim(v.at(0).toString());
                      if (a.isEmpty() || (!sameNumber(a, compact) && !sameNumber(a, wide))) return;
                      found = true;
                      lic = v.at(1).isNull() ? QString() : vb::trim(v.at(1).toString());
                  });
    return lic;
}

QString gatewayRefusal(db::Database& db, const QString& pnr, const QString& id, const QString& az)
{
    requireUnit(db, "Aufnahme");
    const std::optional<QString> own = lockedLic(db, pnr);
    if (!own) return goneText(pnr);
    const QString theirs = gatewayCase(db, id, az);
    if (carriesOther(theirs, *own))
        return QStringLiteral("Der KIS-Fall %1 gehört laut LGAPortwerk zur KIS-Patientennummer %2, Patient %3 trägt %4: die Aufnahme wird nicht gespeichert.")
            .arg(vb::trim(az), theirs, vb::trim(pnr), *own);
    // Without a number of her own, a case whose number another patient carries is not hers.
    if (own->isEmpty() && !theirs.isEmpty())
        return carriedRefusal(db, theirs, pnr, pnr, QStringLiteral("die Aufnahme unter dem KIS-Fall %1 wird nicht gespeichert.").arg(vb::trim(az)));
    return {};
}

}  // namespace person
