#include "data/BloodGroupCheck.h"

#include "core/Clock.h"
#include "core/CurrentRow.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/Schema.h"

namespace bloodgroup {

namespace {

using hemora::vb::trim;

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

// A person's code in code1/code2: 0, Null and the Rh-formula row's -9999 are nobody.
bool personCode(const QVariant& v)
{
    if (v.isNull()) return false;
    const int c = v.toInt();
    return c != 0 && c != -9999;
}

int loggedOn() { return hemora::gUserCode.trimmed().toInt(); }

struct GroupGatePass {
    static constexpr const char* kGate = "group";
};
struct ReaderGatePass {
    static constexpr const char* kGate = "reader";
};
// A reading the gate records takes its row off the analysis list (an acute one confirmed at once).
struct AnalysisGatePass {
    static constexpr const char* kGate = "analysis";
};
struct WithdrawGatePass {
    static constexpr const char* kGate = "withdraw";
};

// Each value once, in order.
QStringList distinctTexts(std::initializer_list<QString> values)
{
    QStringList out;
    for (const QString& v : values)
        if (!out.contains(trim(v))) out << trim(v);
    return out;
}

// The copies of her group beside her requests (the search pattern) and her assignments: the group
// decided or the reading, whole or its first three characters (ABO and sign).
void grantCopiedGroup(hemora::db::Database& db, const QString& pnr, std::initializer_list<QString> texts)
{
    const auto pass = hemora::guard::GatePass<GroupGatePass>::make();
    QStringList values;
    for (const QString& t : texts)
        for (const QString& v : {trim(t), trim(normalised(t).left(3))})
            if (!v.isEmpty() && !values.contains(v)) values << v;
    for (const QString& v : values) {
        hemora::guard::grantValues(pass, db, QStringLiteral("patkr_a"), QStringLiteral("bgrMuster"), {pnr}, {v});
        hemora::guard::grantValues(pass, db, QStringLiteral("konszu"), QStringLiteral("bgr"), {pnr}, {v});
    }
}

// A master value the gate decided: `group` in Bgr, its formula and Kell in rh and kell, each or both
// as the locked row holds them (in its rh and kell, or in its group's text: a writer that leaves them
// as they stand). Nothing else passes.
void grantMasterValue(hemora::db::Database& db, const QString& pnr, const QString& group, const QString& stored,
                      const QString& storedRh, const QString& storedKell)
{
    const auto pass = hemora::guard::GatePass<GroupGatePass>::make();
    const auto [f, k] = formulaAndKell(group);
    const auto [sf, sk] = formulaAndKell(normalised(stored));
    for (const QString& rh : distinctTexts({f, storedRh, sf}))
        for (const QString& kell : distinctTexts({k, storedKell, sk})) {
            hemora::guard::grantValues(pass, db, QStringLiteral("patstamm"), QStringLiteral("Bgr"), {pnr}, {group, rh, kell});
            hemora::guard::grantValues(pass, db, QStringLiteral("patstamm"), QStringLiteral("aktiv"), {pnr}, {-1, group, rh, kell});
        }
}

struct Master {
    bool exists = false;
    QString bgr, rh, kell;
    QVariant mark;
};

Master readMaster(hemora::db::Database& db, const QString& pnr)
{
    requireUnit(db);
    const hemora::db::Recordset rs =
        hemora::db::readCurrentForUpdate(db, QStringLiteral("patstamm"), {pnr},
                                         QStringLiteral("SELECT bgr, rh, kell, RHPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    Master m;
    if (rs.isEOF()) return m;
    m.exists = true;
    const auto text = [&](const char* c) {
        const QString name = QString::fromLatin1(c);
        return rs.isNull(name) ? QString() : rs.text(name);
    };
    m.bgr = text("bgr");
    m.rh = text("rh");
    m.kell = text("kell");
    m.mark = rs.field(QStringLiteral("RHPosNeg"));
    return m;
}

struct Determination {
    QVariant code1, code2;
    QString bgr;
    bool rhRow = false;
    QString rh, kell;
};

// The admission's active determination rows, read under lock.
std::vector<Determination> readDetermination(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    const hemora::db::Recordset rs = hemora::db::readCurrentForUpdate(
        db, QStringLiteral("patbgr_a"), {pnr, aufnahme},
        QStringLiteral("SELECT code1, code2, BGR, AB0D3, rh, kell FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
        {pnr, aufnahme});
    std::vector<Determination> rows;
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    for (const QVariantList& r : rs.rows())
        rows.push_back({r.value(0), r.value(1), text(r.value(2)), trim(r.value(3).toString()) == QLatin1String("RH"), text(r.value(4)),
                        text(r.value(5))});
    return rows;
}

// The checked group's grant in the deciding unit of work, by value: the master only on a road that
// may write it and only with the group decided; the determination rows of this admission only on a
// road that records a reading, with that reading (its formula and Kell, or the row's own) and only
// the person the gate read as the reader its road records.
void openGrant(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, const Checked& c,
               const std::vector<Determination>& rows)
{
    const auto pass = hemora::guard::GatePass<GroupGatePass>::make();
    const Road road = c.road();
    // A second reading onto the master's own ABO and sign (a confirmation, or a further admission's
    // reading standing alone) writes the master only through the text its writer composes
    // (derived): its bare group would drop a formula or Kell the master holds.
    const bool secondReading = road == Road::Confirmation ||
                               (road == Road::SingleEntry && (c.single() == Single::FurtherAdmission || c.single() == Single::OwnFirstReading));
    const bool alignsOnly = secondReading && !trim(c.stored()).isEmpty() &&
                            (c.group() + QStringLiteral("   ")).left(3) == (normalised(c.stored()) + QStringLiteral("   ")).left(3);
    if (c.reachesMaster() && !alignsOnly) grantMasterValue(db, pnr, c.group(), c.stored(), c.storedRh(), c.storedKell());
    const bool records = road == Road::FirstReading || road == Road::Confirmation || road == Road::SingleEntry || road == Road::Reentry;
    const int person = c.person();
    const bool first = road == Road::FirstReading || road == Road::SingleEntry;
    const bool second = road == Road::Confirmation || road == Road::SingleEntry;
    if (records) {
        const QString reading = c.reading();
        const auto [fr, kr] = formulaAndKell(reading);
        const auto [fg, kg] = formulaAndKell(c.group());
        for (const Determination& r : rows)
            for (const QString& rh : distinctTexts({fr, fg, r.rh}))
                for (const QString& kell : distinctTexts({kr, kg, r.kell})) {
                    hemora::guard::grantValues(pass, db, QStringLiteral("patbgr_a"), QStringLiteral("BGR"), {pnr, aufnahme},
                                               {reading, rh, kell});
                    // The row as it stands current after the road: its readers the road's or its own.
                    QVariantList code1s{r.code1}, code2s{r.code2};
                    if (first && person != 0) code1s << person;
                    if (second && person != 0) code2s << person;
                    // Its reading guard holds BGR to the reading; a code written alone leaves the row's.
                    for (const QString& bgr : distinctTexts({reading, r.bgr}))
                        for (const QVariant& c1 : code1s)
                            for (const QVariant& c2 : code2s)
                                hemora::guard::grantValues(pass, db, QStringLiteral("patbgr_a"), QStringLiteral("aktiv"),
                                                           {pnr, aufnahme}, {-1, bgr, rh, kell, c1, c2});
                }
    }
    if (records) hemora::guard::grant(hemora::guard::GatePass<AnalysisGatePass>::make(), db, QStringLiteral("patbgr_a"), {pnr, aufnahme});
    const auto reader = hemora::guard::GatePass<ReaderGatePass>::make();
    if (person != 0 && first) hemora::guard::grantValues(reader, db, QStringLiteral("patbgr_a"), QStringLiteral("code1"), {pnr, aufnahme}, {person});
    if (person != 0 && second) hemora::guard::grantValues(reader, db, QStringLiteral("patbgr_a"), QStringLiteral("code2"), {pnr, aufnahme}, {person});
    // Her requests' search pattern and her assignments' group follow what was checked, and only it.
    grantCopiedGroup(db, pnr, {c.group(), c.reading()});
}

QString changedText()
{
    return QStringLiteral("Die Blutgruppenbestimmung wurde inzwischen an einem anderen Arbeitsplatz geändert, das Ergebnis wird NICHT gespeichert !");
}

// The master's ABO group when it holds none the gate reads: blank and "NB" hold none, anything
// else is not compared with.
std::optional<QString> unreadable(const QString& stored)
{
    const QString a = trim(normalised(stored).left(2));
    if (a.isEmpty() || a == QLatin1String("NB") || !abo(normalised(stored)).isEmpty()) return std::nullopt;
    return QStringLiteral("Die Blutgruppe im Patientenstamm (") + trim(stored) +
           QStringLiteral(") ist nicht lesbar, das Ergebnis wird NICHT gespeichert !");
}

// A text whose places 1-3 the gate reads: ABO left-aligned ("A ", "B ", "AB", "0 ", "NB") and a sign
// ("+", "-", "N", blank), or a blank head before a formula or Kell. " A+", "a +" or "A+" is none.
bool readableHead(const QString& text)
{
    const QString head = (text + QStringLiteral("   ")).left(3);
    const QString a = head.left(2);
    const QChar s = head.at(2);
    if (a == QLatin1String("  ")) return s == QLatin1Char(' ');
    const bool aboKnown = a == QLatin1String("A ") || a == QLatin1String("B ") || a == QLatin1String("AB") || a == QLatin1String("0 ") ||
                          a == QLatin1String("NB");
    return aboKnown && (s == QLatin1Char('+') || s == QLatin1Char('-') || s == QLatin1Char('N') || s == QLatin1Char(' '));
}

// A group text with the formula and Kell its row keeps in columns (rh, kell) where the text holds none.
QString withColumns(const QString& text, const QString& rh, const QString& kell)
{
    const auto [f, k] = formulaAndKell(text);
    if (!f.isEmpty() && !k.isEmpty()) return text;
    if (trim(rh).isEmpty() && trim(kell).isEmpty()) return text;
    return composed(text.left(3), f.isEmpty() ? trim(rh) : f, k.isEmpty() ? trim(kell) : k);
}

// The master as the BGRNB_OVERWRITE answers have it: "NB" with the reading's ABO, "N" with its sign.
QString overwritten(const QString& stored, const QString& reading, const Ask& ask)
{
    QString s = (stored + QStringLiteral("   ")).left(std::max<qsizetype>(3, stored.size()));
    if (ask.overwriteAbo && s.left(2) == QLatin1String("NB") && !abo(reading).isEmpty()) s = reading.left(2) + s.mid(2);
    if (ask.overwriteSign && s.mid(2, 1) == QLatin1String("N") && !sign(reading).isEmpty()) s = s.left(2) + sign(reading) + s.mid(3);
    return trim(stored).isEmpty() ? stored : s;
}

QString firstReadingText() { return QStringLiteral("Die Blutgruppe stimmt nicht mit der Ersteingabe überein!"); }

// A formula or Kell of the reading against one the master holds, naming both; empty when none differs.
std::optional<QString> tailAgainstMaster(const QString& stored, const QString& reading)
{
    const auto [sf, sk] = formulaAndKell(stored);
    const auto [rf, rk] = formulaAndKell(reading);
    const auto differs = [](const QString& a, const QString& b) { return !a.isEmpty() && !b.isEmpty() && a != b; };
    if (!differs(sf, rf) && !differs(sk, rk)) return std::nullopt;
    return QStringLiteral("Rh-Formel oder Kell stimmen nicht mit dem Patientenstamm überein, das Ergebnis wird NICHT gespeichert !"
                          "\r\nPatientenstamm: ") +
           trim(stored) + QStringLiteral("  Eingabe: ") + trim(reading);
}

// A second reading against the first: ABO and sign equal, formula and Kell where both hold them.
std::optional<QString> againstFirst(const QString& first, const QString& reading)
{
    if (abo(reading).isEmpty() || abo(reading) != abo(first) || reading.mid(2, 1) != first.mid(2, 1)) return firstReadingText();
    const auto [f1, k1] = formulaAndKell(first);
    const auto [f2, k2] = formulaAndKell(reading);
    if ((!f1.isEmpty() && !f2.isEmpty() && f1 != f2) || (!k1.isEmpty() && !k2.isEmpty() && k1 != k2))
        return QStringLiteral("Die Rhesusformel und/oder Kell stimmt nicht mit der Ersteingabe überein!");
    return std::nullopt;
}

// The one-reading road a SingleEntry names, as the gate finds it.
bool singleRoadStands(hemora::db::Database& db, const Ask& ask, const QString& stored,
                      bool masterExists)
{
    const QString auf = trim(ask.aufnahme);
    switch (ask.single) {
    case Single::None: return false;
    case Single::FurtherAdmission:
    case Single::OwnFirstReading:
        // A reading stands alone only against a group the master holds: onto "NB" or "N" it is one
        // person's word and waits for another's.
        return hemora::settings::integer(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN")) == 1 && !auf.isEmpty() &&
               auf != QLatin1String("0001") && !aboAndSign(normalised(stored)).isEmpty();
    case Single::Acute: return acuteStandsAlone(db, ask.pnr, auf);
    case Single::RhFormula:
        // A formula goes only onto the master's own ABO and sign: an Rh-formula row is one person's
        // reading and never becomes a group.
        return !aboAndSign(normalised(stored)).isEmpty();
    case Single::WeakD:
        // A weak-D mode's formula goes only onto the master's own ABO and sign, never becomes a group.
        return !aboAndSign(normalised(stored)).isEmpty();
    case Single::Admission: {
        // A new patient's group, or an acute admission's onto a master without ABO and sign; else
        // the master's own group is what it is compared with.
        // New means no master row of hers at all: a retired one leaves her someone known whose
        // group needs its second reading.
        if (!masterExists)
            return !db.scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = 0"), {trim(ask.pnr)}).has_value();
        if (!aboAndSign(normalised(stored)).isEmpty()) return true;
        if (auf.isEmpty()) return false;
        const auto akut = db.scalar(QStringLiteral("SELECT akut FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                    {trim(ask.pnr), auf});
        return akut && !akut->isNull() && akut->toInt() != 0;
    }
    case Single::Archive: return true;
    }
    return false;
}

}  // namespace

QString normalised(const QString& group)
{
    // Positions carry the parts (ABO 1-2, sign 3, formula, Kell): only the right is trimmed.
    QString g = hemora::vb::rtrim(group);
    if (g.startsWith(QLatin1Char('O')) && (g.size() == 1 || g.at(1) == QLatin1Char(' ') || g.at(1) == QLatin1Char('+') ||
                                           g.at(1) == QLatin1Char('-')))
        g[0] = QLatin1Char('0');
    return g;
}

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

std::pair<QString, QString> formulaAndKell(const QString& group)
{
    QString rest = trim(group.mid(3));
    QString kell;
    if (rest.endsWith(QLatin1Char('+')) || rest.endsWith(QLatin1Char('-'))) {
        kell = rest.right(1);
        rest.chop(1);
    }
    return {trim(rest), kell};
}

QString composed(const QString& head, const QString& formula, const QString& kell)
{
    const QString h = (head + QStringLiteral("   ")).left(3);
    // Without a formula its six places stay blank, so the Kell keeps its tenth place.
    if (formula.isEmpty()) return kell.isEmpty() ? h : h + QString(6, QLatin1Char(' ')) + kell;
    return h + formula + kell;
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

QString sameReaderText()
{
    return QStringLiteral("Die Zweiteingabe muss eine andere Person vornehmen als die Ersteingabe, das Ergebnis wird NICHT gespeichert !");
}

QString masterChangedText(const QString& stored, const QString& shown)
{
    return QStringLiteral("Die Blutgruppe im Patientenstamm wurde inzwischen an einem anderen Arbeitsplatz geändert, "
                          "das Ergebnis wird NICHT gespeichert !\r\nPatientenstamm: ") +
           trim(stored) + QStringLiteral("  angezeigt: ") + trim(shown);
}

TailDifference tailDifference(const QString& master, const QString& reading)
{
    const auto [mf, mk] = formulaAndKell(normalised(master));
    const auto [rf, rk] = formulaAndKell(normalised(reading));
    return {!mf.isEmpty() && !rf.isEmpty() && mf != rf, !mk.isEmpty() && !rk.isEmpty() && mk != rk};
}

QString masterAsCompared(hemora::db::Database& db, const QString& pnr)
{
    const hemora::db::Recordset rs =
        db.query(QStringLiteral("SELECT bgr, rh, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(pnr)});
    if (rs.isEOF()) return {};
    const auto text = [&](const char* c) {
        const QString name = QString::fromLatin1(c);
        return rs.isNull(name) ? QString() : rs.text(name);
    };
    const QString full = withColumns(normalised(text("bgr")), text("rh"), text("kell"));
    return full.isNull() ? QString("") : full;
}

QString keptFromMaster(const QString& stored, const QString& group)
{
    const QString head = (group + QStringLiteral("   ")).left(3);
    const QString a = abo(group).isEmpty() && !abo(stored).isEmpty() ? stored.left(2) : head.left(2);
    const QString s = sign(group).isEmpty() && !sign(stored).isEmpty() ? sign(stored) : head.mid(2, 1);
    if (a == head.left(2) && s == head.mid(2, 1)) return group;
    return a + s + group.mid(3);
}

std::optional<QString> checkAgainstGroup(const QString& storedText, const QString& groupText, Road road)
{
    const QString stored = normalised(storedText), group = normalised(groupText);
    switch (road) {
    case Road::Clear:
    case Road::Keep: return std::nullopt;
    case Road::Correction: return signContradiction(group);
    default: break;
    }
    const QString a1 = abo(stored), a2 = abo(group), s1 = sign(stored), s2 = sign(group);
    if ((!a1.isEmpty() && !a2.isEmpty() && a1 != a2) || (!s1.isEmpty() && !s2.isEmpty() && s1 != s2))
        return againstMasterText(stored, group);
    // The D part against the sign the group is stored with, its own or the master's.
    return signContradiction(keptFromMaster(stored, group));
}

bool acuteStandsAlone(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    if (hemora::settings::integer(QStringLiteral("BGR_AKUT_IN_ARBPL")) != 0) return false;
    const auto akut = db.scalar(QStringLiteral("SELECT akut FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                {trim(pnr), trim(aufnahme)});
    return akut && !akut->isNull() && akut->toInt() != 0;
}

bool masterRestsOnFirstReading(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    const QString p = hemora::vb::trim(pnr);
    const QString master = aboAndSign(normalised(readMaster(db, p).bgr));
    if (master.isEmpty()) return false;
    bool firstHolds = false;
    for (const Determination& r : readDetermination(db, p, hemora::vb::trim(aufnahme)))
        firstHolds = firstHolds || (!r.rhRow && personCode(r.code1) && !personCode(r.code2) && aboAndSign(normalised(r.bgr)) == master);
    if (!firstHolds) return false;
    const hemora::db::Recordset confirmed =
        db.query(QStringLiteral("SELECT BGR, code1, code2, AB0D3 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {p});
    for (const auto& row : confirmed.rows()) {
        const bool rh = hemora::vb::trim(row.at(3).toString()).compare(QLatin1String("RH"), Qt::CaseInsensitive) == 0;
        if (!rh && personCode(row.at(1)) && personCode(row.at(2)) && aboAndSign(normalised(row.at(0).toString())) == master)
            return false;
    }
    return true;
}

QString storedGroup(hemora::db::Database& db, const QString& pnr)
{
    const Master m = readMaster(db, hemora::vb::trim(pnr));
    return m.bgr;
}

void lockMasterAndDetermination(hemora::db::Database& db, const QString& pnr, const QString& aufnahme)
{
    readMaster(db, trim(pnr));
    readDetermination(db, trim(pnr), trim(aufnahme));
}

int withdrawDetermination(hemora::db::Database& db, const QString& pnr, const QString& aufnahme, const QString& where,
                          const hemora::db::Params& params)
{
    requireUnit(db);
    // The rows under lock; the master rule (masterRestsOnFirstReading) is its caller's, in this unit.
    readDetermination(db, trim(pnr), trim(aufnahme));
    hemora::guard::grant(hemora::guard::GatePass<WithdrawGatePass>::make(), db, QStringLiteral("patbgr_a"), {trim(pnr), trim(aufnahme)});
    hemora::db::Params values{pnr, aufnahme};
    values << params;
    return db.execute(QStringLiteral("UPDATE patbgr_a SET aktiv = 0 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                          (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
                      values);
}

Checked Checked::copy() const
{
    Checked c;
    c.db_ = db_;
    c.unit_ = unit_;
    c.pnr_ = pnr_;
    c.aufnahme_ = aufnahme_;
    c.group_ = group_;
    c.reading_ = reading_;
    c.stored_ = stored_;
    c.storedRh_ = storedRh_;
    c.storedKell_ = storedKell_;
    c.storedMark_ = storedMark_;
    c.road_ = road_;
    c.single_ = single_;
    c.master_ = master_;
    c.recorded_ = recorded_;
    c.person_ = person_;
    return c;
}

QString Checked::masterRh() const { return road_ == Road::Keep ? storedRh_ : formulaAndKell(group_).first; }

QString Checked::masterKell() const { return road_ == Road::Keep ? storedKell_ : formulaAndKell(group_).second; }

Verdict Checked::withTail(const QString& tail) const
{
    return derived(group_.left(3) + tail);
}

Verdict Checked::derived(const QString& text) const
{
    Verdict v;
    switch (road_) {
    case Road::Correction: v.refusal_ = signContradiction(text); break;
    case Road::Keep:
    case Road::Clear:
        if (text.left(3) != group_.left(3)) throw misuse(QStringLiteral("Eine übernommene Blutgruppe wird nicht geändert."));
        break;
    default:
        v.refusal_ = checkAgainstGroup(stored_, text, Road::FirstReading);
        if (!v.refusal_) v.refusal_ = checkAgainstGroup(group_, text, Road::FirstReading);
        break;
    }
    if (!v.refusal_ && road_ != Road::Keep && road_ != Road::Clear && !readableHead(normalised(text)))
        v.refusal_ = QStringLiteral("Die eingegebene Blutgruppe (") + trim(text) + QStringLiteral(") ist nicht lesbar, das Ergebnis wird NICHT gespeichert !");
    if (!v.refusal_) {
        Checked c = copy();
        c.group_ = text;
        // The text it composed is what its writer may put into the master, in the unit it was checked in.
        if (db_ && db_->inTransaction() && db_->unitSerial() == unit_) {
            if (master_) grantMasterValue(*db_, pnr_, text, stored_, storedRh_, storedKell_);
            grantCopiedGroup(*db_, pnr_, {text});
        }
        v.checked_ = std::move(c);
    }
    return v;
}

void Checked::require(hemora::db::Database& db, const QString& pnr) const
{
    if (db_ != &db || !db.inTransaction() || db.unitSerial() != unit_ || hemora::vb::trim(pnr) != hemora::vb::trim(pnr_))
        throw misuse(QStringLiteral("Blutgruppe ohne Prüfung in dieser Arbeitseinheit: ") + hemora::vb::trim(pnr));
}

void Checked::requireMaster(hemora::db::Database& db) const
{
    require(db, pnr_);
    if (!master_) throw misuse(QStringLiteral("Diese Blutgruppe ist nicht für den Patientenstamm geprüft: ") + pnr_);
}

const Checked& Verdict::checked() const
{
    if (!checked_) throw misuse(QStringLiteral("Eine abgelehnte Blutgruppe wird nicht geschrieben."));
    return *checked_;
}

void openRecipientMark(hemora::db::Database& db, const Checked& decided, const QVariant& mark)
{
    decided.require(db, decided.pnr());
    hemora::guard::grantValues(hemora::guard::GatePass<GroupGatePass>::make(), db, QStringLiteral("patstamm"), QStringLiteral("RHPosNeg"),
                               {decided.pnr()}, {mark});
}

void openNewMasterRow(hemora::db::Database& db, const Checked& decided)
{
    decided.requireMaster(db);
    hemora::guard::grantValues(hemora::guard::GatePass<GroupGatePass>::make(), db, QStringLiteral("patstamm"), QStringLiteral("RHPosNeg"),
                               {decided.pnr()}, {decided.storedMark(), -1});
}

bool openRecipientMarkOfReading(hemora::db::Database& db, const QString& pnr_, const QString& aufnahme_, bool first, const QVariant& mark)
{
    requireUnit(db);
    const QString pnr = trim(pnr_), aufnahme = trim(aufnahme_);
    const hemora::db::Recordset row = db.query(QStringLiteral("SELECT code1, code2 FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                                                   db.forUpdate(),
                                               {pnr, aufnahme});
    bool stands = false;
    for (const auto& r : row.rows()) stands = stands || personCode(r.at(first ? 0 : 1));
    if (!stands) return false;
    hemora::guard::grantValues(hemora::guard::GatePass<GroupGatePass>::make(), db, QStringLiteral("patstamm"), QStringLiteral("RHPosNeg"), {pnr},
                               {mark});
    return true;
}

Verdict checkAgainstStored(hemora::db::Database& db, const Ask& ask)
{
    requireUnit(db);
    const QString pnr = trim(ask.pnr), auf = trim(ask.aufnahme);
    const Master master = readMaster(db, pnr);
    const QString stored = master.bgr;
    // What a reading is compared with: the master's text with its formula and Kell columns.
    const QString full = withColumns(normalised(stored), master.rh, master.kell);
    const QString reading = normalised(ask.reading);
    Verdict v;
    const auto refuse = [&](const QString& text) {
        v.refusal_ = text;
        return std::move(v);
    };
    // A reading that disagrees with what it is compared with (the first reading, the master).
    const auto disagree = [&](const QString& text) {
        v.disagrees_ = true;
        return refuse(text);
    };
    const bool reads = ask.road == Road::FirstReading || ask.road == Road::Confirmation || ask.road == Road::SingleEntry ||
                       ask.road == Road::Tail || ask.road == Road::Reentry;
    if (reads)
        if (const auto r = unreadable(stored)) return refuse(*r);
    // A formula goes only onto the master's own ABO and sign: said so before its text is read.
    if (ask.road == Road::SingleEntry && ask.single == Single::WeakD && !singleRoadStands(db, ask, stored, master.exists))
        return refuse(QStringLiteral("Patient ") + pnr +
                      QStringLiteral(" hat keine Blutgruppe im Patientenstamm: die Rh-Formel des Coombs-Befunds wird nicht übernommen."));
    if (ask.road == Road::SingleEntry && ask.single == Single::RhFormula && !singleRoadStands(db, ask, stored, master.exists))
        return refuse(QStringLiteral("Patient ") + pnr +
                      QStringLiteral(" hat keine Blutgruppe im Patientenstamm: die Rh-Formel wird erst nach der Blutgruppenbestimmung übernommen."));
    if ((reads || ask.road == Road::Correction) && !readableHead(reading))
        return refuse(QStringLiteral("Die eingegebene Blutgruppe (") + trim(ask.reading) +
                      QStringLiteral(") ist nicht lesbar, das Ergebnis wird NICHT gespeichert !"));

    Checked c;
    c.db_ = &db;
    c.unit_ = db.unitSerial();
    c.pnr_ = pnr;
    c.aufnahme_ = auf;
    c.stored_ = stored;
    c.storedRh_ = master.rh;
    c.storedKell_ = master.kell;
    c.storedMark_ = master.mark.isNull() ? QVariant() : QVariant(master.mark.toInt());
    c.road_ = ask.road;
    c.single_ = ask.single;
    c.reading_ = reading;
    c.person_ = loggedOn();

    std::vector<Determination> rows;
    if (ask.road == Road::FirstReading || ask.road == Road::Confirmation || ask.road == Road::SingleEntry ||
        ask.road == Road::Reentry)
        rows = readDetermination(db, pnr, auf);
    // A confirming reading against the master as the BGRNB_OVERWRITE answers have it; it may write it.
    const auto agreeWithMaster = [&]() -> std::optional<QString> {
        const QString effective = overwritten(stored, reading, ask);
        if (const auto r = checkAgainstGroup(effective, reading)) return r;
        c.group_ = keptFromMaster(normalised(effective), reading);
        c.master_ = true;
        return std::nullopt;
    };
    const auto groupRows = [&] {
        std::vector<const Determination*> out;
        for (const Determination& r : rows)
            if (!r.rhRow) out.push_back(&r);
        return out;
    };

    switch (ask.road) {
    case Road::FirstReading: {
        // A reading on nobody's word is no reading: without its reader no second person can be told apart.
        if (c.person_ == 0)
            return refuse(QStringLiteral("Eine Ersteingabe wird nur von einer angemeldeten Person gespeichert, das Ergebnis wird NICHT gespeichert !"));
        // Another workstation's first reading stored since this one was loaded stands.
        const auto own = groupRows();
        // Withdrawn meanwhile: recorded nowhere, the reading would be lost or stand in the master alone.
        if (own.empty()) return refuse(changedText());
        // Every row of the admission is open, or holds this person's unconfirmed reading: the writer
        // records into all of them, so one row's reading by another person (or confirmed) stands.
        bool open = true, foreign = false;
        for (const Determination* r : own) {
            if (personCode(r->code1)) open = false;
            if ((personCode(r->code1) && r->code1.toInt() != c.person_) || personCode(r->code2)) foreign = true;
        }
        // The same person's first reading, recorded in this row, on its way to the master.
        bool recorded = false;
        for (const Determination* r : own)
            recorded = recorded || (personCode(r->code1) && r->code1.toInt() == c.person_ && !personCode(r->code2) &&
                                    aboAndSign(normalised(r->bgr)) == aboAndSign(reading) && !aboAndSign(reading).isEmpty());
        c.recorded_ = !open && recorded;
        if (foreign || (!open && !recorded))
            return refuse(QStringLiteral("Für diese Aufnahme wurde inzwischen an einem anderen Arbeitsplatz eine Blutgruppe "
                                         "eingetragen, die Eingabe wird NICHT gespeichert !"));
        if (const auto r = checkAgainstGroup(stored, reading)) return disagree(*r);
        c.group_ = keptFromMaster(normalised(stored), reading);
        // Only a site that selects units on the first reading puts it into a master that holds no
        // text at all: a master's "NB" or "N" is replaced only on a person's answer, never here.
        c.master_ = hemora::settings::integer(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE")) == 1 && trim(stored).isEmpty();
        break;
    }
    case Road::Confirmation: {
        // The writer confirms every active row of the admission: each holds a first reading, none
        // is this person's, and the reading agrees with each.
        const auto own = groupRows();
        if (own.empty()) return refuse(changedText());
        for (const Determination* r : own)
            if (personCode(r->code2) || !personCode(r->code1)) return refuse(changedText());
        for (const Determination* r : own)
            if (c.person_ == 0 || r->code1.toInt() == c.person_) return refuse(sameReaderText());
        for (const Determination* r : own)
            if (const auto d = againstFirst(normalised(r->bgr), reading)) return disagree(*d);
        if (const auto r = agreeWithMaster()) return disagree(*r);
        // Two people's readings of one tube still replace a formula or Kell the master holds only on
        // the answer to the question that showed it: a wrong tube of the same ABO and sign would
        // otherwise decide alone which antigen-negative and K- units she gets.
        if (tailDifference(full, reading)) {
            if (!ask.shown.isNull() && formulaAndKell(full) != formulaAndKell(normalised(ask.shown)))
                return refuse(masterChangedText(full, ask.shown));
            if (ask.shown.isNull() || !ask.tailAccepted)
                return refuse(QStringLiteral("Rh-Formel oder Kell weichen vom Patientenstamm ab und wurden nicht als gültig bestätigt, "
                                             "das Ergebnis wird NICHT gespeichert !\r\nPatientenstamm: ") +
                              trim(full) + QStringLiteral("  Eingabe: ") + trim(reading));
        }
        break;
    }
    case Road::SingleEntry: {
        // The formula mode's questions showed the master's formula and Kell: one stored since is
        // not replaced unasked.
        if (ask.single == Single::RhFormula && !ask.shown.isNull()) {
            const QString s = full, shown = normalised(ask.shown);
            if (formulaAndKell(s) != formulaAndKell(shown) || aboAndSign(s) != aboAndSign(shown))
                return refuse(masterChangedText(s, shown));
        }
        if (!singleRoadStands(db, ask, stored, master.exists)) return refuse(QStringLiteral("Diese Blutgruppe braucht eine Zweiteingabe durch eine andere Person, das Ergebnis wird NICHT als bestätigt gespeichert !"));
        // Another person's reading, or a confirmation, stored since this one was compared.
        for (const Determination* r : groupRows())
            if ((ask.single == Single::FurtherAdmission || ask.single == Single::OwnFirstReading) &&
                (personCode(r->code2) || (personCode(r->code1) && r->code1.toInt() != c.person_)))
                return refuse(changedText());
        // The reading recorded in the unit before stands in every row still: withdrawn meanwhile,
        // it is not stored anew as confirmed on the determination that replaced it.
        if (ask.single == Single::OwnFirstReading) {
            const auto own = groupRows();
            if (own.empty()) return refuse(changedText());
            for (const Determination* r : own)
                if (!personCode(r->code1) || aboAndSign(normalised(r->bgr)) != aboAndSign(reading)) return refuse(changedText());
        }
        // Standing alone the reading is one person's word: it adds what the master lacks, never
        // changes a formula or Kell the master holds (its second reading does, by another person).
        if (ask.single == Single::FurtherAdmission || ask.single == Single::OwnFirstReading)
            if (tailAgainstMaster(full, reading))
                return refuse(QStringLiteral("Rh-Formel oder Kell weichen vom Patientenstamm ab: die Eingabe wird NICHT als bestätigt "
                                             "gespeichert, sie braucht eine Zweiteingabe durch eine andere Person !\r\nPatientenstamm: ") +
                              trim(full) + QStringLiteral("  Eingabe: ") + trim(reading));
        if (const auto r = agreeWithMaster()) return disagree(*r);
        // An admission's entry onto her own ABO and sign is stored as read, but the master keeps the
        // formula and Kell it holds: the entry is no second reading of them.
        if (ask.single == Single::Admission && !aboAndSign(normalised(stored)).isEmpty()) {
            const auto [sf, sk] = formulaAndKell(full);
            const auto [rf, rk] = formulaAndKell(reading);
            c.group_ = composed(full.left(3), sf.isEmpty() ? rf : sf, sk.isEmpty() ? rk : sk);
        }
        break;
    }
    case Road::Tail: {
        const QString s = full;
        if (aboAndSign(s).isEmpty())
            return refuse(QStringLiteral("Patient ") + pnr + QStringLiteral(" hat keine Blutgruppe im Patientenstamm: ") +
                          (ask.tailName.isEmpty() ? QStringLiteral("Rh-Formel und Kell werden") : ask.tailName) +
                          QStringLiteral(" nicht übernommen."));
        if (const auto r = checkAgainstGroup(s, reading)) return refuse(*r);
        const auto [sf, sk] = formulaAndKell(s);
        const auto [rf, rk] = formulaAndKell(reading);
        if (!ask.shown.isNull()) {
            // The screen showed the master's text; its columns are compared with the reading below.
            const QString text = normalised(stored), shown = normalised(ask.shown);
            const auto [tf, tk] = formulaAndKell(text);
            const auto [hf, hk] = formulaAndKell(shown);
            if (aboAndSign(shown) != aboAndSign(text) || (!tf.isEmpty() && tf != hf) || (!tk.isEmpty() && tk != hk))
                return refuse(masterChangedText(text, shown));
        }
        if (const auto r = tailAgainstMaster(s, reading)) return refuse(*r);
        c.group_ = composed(s.left(3), sf.isEmpty() ? rf : sf, sk.isEmpty() ? rk : sk);
        if (const auto r = signContradiction(c.group_)) return refuse(*r);
        c.master_ = true;
        break;
    }
    case Road::Reentry: {
        const auto own = groupRows();
        if (own.empty()) return refuse(changedText());
        // The writer re-enters every active row of the admission: each is read.
        for (const Determination* row : own) {
            if (personCode(row->code2)) {
                // A confirmed ABO or sign, formula or Kell changes only by withdrawal and a new determination;
                // a part the confirmed row lacks may be added.
                const QString confirmed = withColumns(normalised(row->bgr), row->rh, row->kell);
                const auto [cf, ck] = formulaAndKell(confirmed);
                const auto [rf, rk] = formulaAndKell(reading);
                if (abo(reading) != abo(confirmed) || reading.mid(2, 1) != confirmed.mid(2, 1) || (!cf.isEmpty() && cf != rf) ||
                    (!ck.isEmpty() && ck != rk))
                    return refuse(QStringLiteral("Die bestätigte Blutgruppe ") + trim(confirmed) +
                                  QStringLiteral(" wird durch eine Neueingabe nicht geändert: die Bestimmung zurücknehmen und neu bestimmen."));
                if (const auto r = tailAgainstMaster(full, reading)) return refuse(*r);
            } else if (personCode(row->code1) && row->code1.toInt() != c.person_) {
                // An unconfirmed row is its first reader's word: another person's entry of it would let
                // that reader confirm formula, Kell or group read by one person alone. Hers is the second reading.
                return refuse(QStringLiteral("Die Ersteingabe dieser Blutgruppe hat eine andere Person vorgenommen: Ihre Eingabe ") +
                              trim(reading) + QStringLiteral(" ist die Zweiteingabe und wird hier NICHT gespeichert !"));
            }
        }
        if (const auto r = checkAgainstGroup(stored, reading)) return refuse(*r);
        c.group_ = keptFromMaster(normalised(stored), reading);
        break;
    }
    case Road::Correction:
        if (const auto r = signContradiction(reading)) return refuse(*r);
        c.group_ = reading;
        c.master_ = true;
        break;
    case Road::Keep:
        c.group_ = stored;
        c.master_ = true;
        break;
    case Road::Clear:
        // The withdrawal's empty group or a blank placeholder, never a group.
        if (!trim(ask.reading).isEmpty()) throw misuse(QStringLiteral("Eine Blutgruppe wird nicht als geleert geschrieben."));
        c.group_ = ask.reading.isNull() ? QString("") : ask.reading;
        c.master_ = true;
        break;
    }
    openGrant(db, pnr, auf, c, rows);
    v.checked_ = std::move(c);
    return v;
}

void writeMaster(hemora::db::Database& db, const Checked& group, const std::optional<QString>& rh,
                 const std::optional<QString>& kell, const Columns& more)
{
    group.requireMaster(db);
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
    group.requireMaster(db);
    const QString key = group.pnr() + hemora::clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    return mod_hemorauh::DuplicateDBRowOnlyPNRDerived(
        QStringLiteral("PATSTAMM"), group.pnr(), QStringList{QStringLiteral("BGR"), QStringLiteral("INTPST")} + fields,
        [&](const hemora::db::Recordset& row, QStringList& out) {
            // The row copied is the one the gate read under lock.
            const QString bgr = row.isNull(QStringLiteral("BGR")) ? QString() : row.text(QStringLiteral("BGR"));
            if (hemora::vb::rtrim(bgr) != hemora::vb::rtrim(group.stored())) return false;
            out = QStringList{hemora::vb::rtrim(group.group()), key} + values;
            return true;
        },
        db);
}

namespace {

void updateRows(hemora::db::Database& db, const Checked& group, QStringList columns, hemora::db::Params values, const Columns& more,
                const QString& where)
{
    for (const auto& [c, v] : more) {
        columns << c;
        values << v;
    }
    values << group.pnr() << group.aufnahme();
    db.execute(QStringLiteral("UPDATE patbgr_a SET ") + setList(columns) + QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                   (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
               values);
}

// The keys of the determination rows a confirmation goes into, read under lock in its unit: only
// these are validated after it, never a row another workstation adds to the admission later.
QStringList lockedRows(hemora::db::Database& db, const Checked& group, const QString& where)
{
    QStringList keys;
    db.forEachRow(QStringLiteral("SELECT Intpatbgr FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                      (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where) + db.forUpdate(),
                  {group.pnr(), group.aufnahme()}, [&](const QVariantList& v) {
                      const QString k = hemora::vb::trim(v.at(0).toString());
                      if (!k.isEmpty() && !keys.contains(k)) keys << k;
                  });
    return keys;
}

}  // namespace

void recordFirstReading(hemora::db::Database& db, const Checked& group, const Columns& more)
{
    group.require(db, group.pnr());
    if (group.road() != Road::FirstReading || group.recorded_)
        throw misuse(QStringLiteral("Eine Ersteingabe wird nur als Ersteingabe geprüft eingetragen."));
    updateRows(db, group, {QStringLiteral("code1"), QStringLiteral("BGR")}, {group.person(), group.reading()}, more, {});
}

QStringList confirm(hemora::db::Database& db, const Checked& group, const Columns& more, const QString& where)
{
    group.require(db, group.pnr());
    if (group.road() != Road::Confirmation && group.road() != Road::SingleEntry)
        throw misuse(QStringLiteral("Eine Blutgruppe wird nur als Zweiteingabe oder auf einem Weg mit einer Eingabe bestätigt."));
    if (group.person() == 0) throw misuse(QStringLiteral("Eine Blutgruppe wird nur von einer angemeldeten Person bestätigt."));
    QStringList keys = lockedRows(db, group, where);
    // A confirmation that gives the rows a new key names them by it.
    for (const auto& [c, v] : more)
        if (c.compare(QLatin1String("Intpatbgr"), Qt::CaseInsensitive) == 0 && !keys.isEmpty()) keys = {hemora::vb::trim(v.toString())};
    // A reading standing alone is its person's first reading too: no confirmed row without its reader.
    if (group.road() == Road::SingleEntry)
        db.execute(QStringLiteral("UPDATE patbgr_a SET code1 = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND (code1 IS NULL OR code1 = 0) "
                                  "AND (AB0D3 IS NULL OR AB0D3 <> 'RH')") +
                       (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
                   {group.person(), group.pnr(), group.aufnahme()});
    updateRows(db, group, {QStringLiteral("code2"), QStringLiteral("BGR")}, {group.person(), group.reading()}, more, where);
    retireWaitingOrders(db, group.pnr(), group.aufnahme());
    return keys;
}

int reenter(hemora::db::Database& db, const Checked& group, const QString& rh, const QString& kell, const QString& listed)
{
    group.require(db, group.pnr());
    if (group.road() != Road::Reentry) throw misuse(QStringLiteral("Eine Neueingabe wird nur als Neueingabe geprüft eingetragen."));
    const int n = db.execute(QStringLiteral("UPDATE patbgr_a SET BGR = ?, rh = ?, kell = ? WHERE pnr = ? AND aufnahme = ? AND "
                                            "aktiv = -1 AND (AB0D3 IS NULL OR AB0D3 <> 'RH') AND TRIM(COALESCE(BGR, '')) = ?"),
                             {group.reading(), rh, kell, group.pnr(), group.aufnahme(), trim(listed)});
    if (n > 0)
        db.execute(QStringLiteral("UPDATE patbgr_a SET BGR = ?, rh = ?, kell = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND "
                                  "AB0D3 = 'RH'"),
                   {group.reading(), rh, kell, group.pnr(), group.aufnahme()});
    return n;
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
