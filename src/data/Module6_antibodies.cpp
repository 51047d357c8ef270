// The one-line summary of a patient's antibody findings.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module6_summaries.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;
using lookups::ucase;

namespace {

// Which findings a summary takes: Befund the antibody entries with their titres, OhneTiter the
// same with the titre entries cut out first, Alle every entry. OhneTiter alone heeds
// ONLY_LAST_AK_BEI_AUSDRUCK.
enum class Family { Befund, OhneTiter, Alle };

const QString kSemi = QStringLiteral(";");

// Adds entry e to summary s; list style separates new entries by "; ", single style by ";".
void addEntry(QString& s, const QString& e, bool listStyle)
{
    // A plain substring test comes first, so an entry already in the summary is not added again.
    // The branches below handle an e that is found only as part of a longer entry.
    if (!s.contains(e)) {
        if (hemora::vb::trim(s).isEmpty()) s = e;
        else s += (listStyle ? QStringLiteral("; ") : kSemi) + e;
    } else if (s.contains(kSemi)) {
        // With the semicolon added to both, e must end where an entry ends: "Anti-C" is found
        // inside "Anti-D; Anti-Ce" but "Anti-C;" is not, so it is still added.
        if (!(s + kSemi).contains(e + kSemi)) s += kSemi + e;
    } else if (s != e) {
        s += kSemi + e;
    }
}

// Takes out the entry that holds the first "Titer", one per pass.
QString withoutTitres(QString f)
{
    // The search is case-sensitive. Each pass removes the "Titer" it found, so the loop ends.
    while (f.contains(QLatin1String("Titer"))) {
        const qsizetype t = f.indexOf(QLatin1String("Titer"));
        const qsizetype a = f.lastIndexOf(kSemi, t);       // -1: none before
        const qsizetype b = f.indexOf(kSemi, t);           // -1: none after
        // A middle entry goes with the semicolon before it and leaves the one after: "Anti-D;
        // Titer 1:8; Anti-K" becomes "Anti-D; Anti-K". A leading entry goes with its semicolon and
        // the blank behind it, hence b + 2.
        if (a < 0 && b < 0) f.clear();
        else if (b < 0) f = f.left(a);
        else if (a < 0) f = f.mid(b + 2);
        else f = f.left(a) + f.mid(b);
    }
    return f;
}

// Every entry, in list style.
void takeAll(QString& s, QString f)
{
    for (;;) {
        const qsizetype semi = f.indexOf(kSemi);
        if (semi < 0) {
            addEntry(s, f, true);
            return;
        }
        addEntry(s, f.left(semi), true);
        f = hemora::vb::trim(f.mid(semi + 1));
    }
}

// Only the antibody entries: those naming "ANTI" or "AUTO". An antibody written with a hyphen
// ("Anti-E") names one as "Anti E" does: dropped, it would leave the summary naming her other
// antibodies as if they were all.
void takeAntibodies(QString& s, QString f, bool wholeWithoutTest)
{
    // Reads f as it stands at the call, so the answer changes as the loop below shortens f.
    const auto has = [&](const char* word) {
        const QString u = ucase(f);
        if (qstrcmp(word, "ANTI ") == 0) return u.contains(QLatin1String("ANTI ")) || u.contains(QLatin1String("ANTI-"));
        return u.contains(QLatin1String(word));
    };
    // A finding that names no antibody adds nothing, unless the caller wants it whole.
    if (!wholeWithoutTest && !has("ANTI ") && !has("AUTO")) return;
    // A finding taken whole is one entry for addEntry, even with semicolons in it.
    if (wholeWithoutTest || !f.contains(kSemi)) {
        addEntry(s, f, false);
        return;
    }
    for (;;) {
        const bool semi = f.contains(kSemi);
        // Must be worked out before takeFrom shortens f: it tells whether this pass took an entry
        // and another pass is due.
        const bool more = semi && (has("ANTI ") || has("AUTO"));
        const auto takeFrom = [&](const char* word) {
            // The entry starts at the word itself, so text before it in the same entry is dropped.
            const qsizetype k = ucase(f).indexOf(QLatin1String(word));
            const qsizetype end = f.indexOf(kSemi, k);
            const QString entry = end < 0 ? f.mid(k) : f.mid(k, end - k);
            // Cuts behind the first semicolon of f, not behind the entry just taken. In
            // "Kontrolle; Anti-D; NaCl" the first pass takes "Anti-D" and leaves "Anti-D; NaCl";
            // the second meets it again, and addEntry drops the repeat.
            f = hemora::vb::trim(f.mid(f.indexOf(kSemi) + 1));
            addEntry(s, entry, true);
        };
        // ANTI goes before AUTO. The last piece, with no semicolon left, is added whole, and there
        // "ANTI" counts even without a blank or hyphen behind it.
        if (semi && has("ANTI ")) takeFrom("ANTI");
        else if (semi && has("AUTO")) takeFrom("AUTO");
        else if (!semi && (has("AUTO") || has("ANTI"))) addEntry(s, f, true);
        if (!more) return;
    }
}

// The shared body of the three get_ak_befund variants: read the active findings, reset the flag,
// build the text, then append the last screening test if asked. Without any finding ak_text keeps
// what the caller passed in.
void summary(Family family, const char* signature, QString& ak_text, short& ak_gefunden, const QString& Pnr,
             short akscreen, db::Database& db1)
{
    Proc p(signature, {{"ak_text", ak_text}, {"ak_gefunden", int(ak_gefunden)}, {"Pnr", Pnr},
                       {"akscreen", int(akscreen)}, {"db1", objParam}});
    db::Recordset rs;
    p(1, [&] {
        rs = db1.query(QStringLiteral("SELECT aktiv, verdacht, gefunden, befund FROM ak_befun WHERE pnr = ? AND "
                                      "aktiv = -1 ORDER BY aufnahme"),
                       {Pnr});
    });
    p(2, [&] { ak_gefunden = 0; });
    p(3, [&] {
        if (rs.isEOF()) return;
        ak_text.clear();
        const int onlyLast = settings::integer("ONLY_LAST_AK_BEI_AUSDRUCK");
        // From the last row on the loop runs once, so that row alone decides both the text and
        // ak_gefunden.
        if (family == Family::OhneTiter && onlyLast > 0) rs.MoveLast();
        for (; !rs.isEOF(); rs.MoveNext()) {
            const auto minusOne = [&](const char* c) {
                const QVariant v = rs.field(QString::fromLatin1(c));
                return !v.isNull() && v.toInt() == -1;
            };
            // Judged before the null test below, so a finding without text still sets the flag.
            if (minusOne("aktiv") && (minusOne("gefunden") || minusOne("verdacht"))) ak_gefunden = -1;
            if (rs.isNull(QStringLiteral("befund"))) continue;
            QString f = hemora::vb::trim(rs.text(QStringLiteral("befund")));
            switch (family) {
            case Family::Alle: takeAll(ak_text, f); break;
            case Family::Befund: takeAntibodies(ak_text, f, false); break;
            case Family::OhneTiter:
                f = withoutTitres(f);
                // With the setting at 2 the last finding goes in whole, less its titres; at 1 it
                // is still filtered for antibodies. One that held nothing but titres adds nothing.
                if (!f.isEmpty()) takeAntibodies(ak_text, f, onlyLast == 2);
                break;
            }
        }
        // A patient flagged as found or suspected never ends this step with a blank text, even
        // when the filters dropped every entry.
        if (hemora::vb::trim(ak_text).isEmpty() && ak_gefunden == -1) ak_text = Module6::kVerdachtText;
    });
    p(4, [&] {
        if (akscreen != 1 || settings::integer("POS_AK_SUCHTEST_ANZEIGE") != 1) return;
        const db::Recordset last = db1.query(
            QStringLiteral("SELECT wannein, erg FROM ak_scree WHERE pnr = ? AND aktiv = -1 ORDER BY wannein"), {Pnr});
        if (last.isEOF()) return;
        db::Recordset r = last;
        r.MoveLast();
        // Only the newest test counts: if its time or result is null, no older one takes its
        // place. A blank summary stays blank.
        if (r.isNull(QStringLiteral("wannein")) || r.isNull(QStringLiteral("erg")) || hemora::vb::trim(ak_text).isEmpty()) return;
        const QString w = hemora::vb::trim(r.text(QStringLiteral("wannein")));
        // The first ten characters of wannein are the date to convert, the last eight the time,
        // taken as stored.
        ak_text = hemora::vb::trim(ak_text) + QStringLiteral("; Letzter AK-ST ") + hemora::vb::trim(r.text(QStringLiteral("erg"))) +
                  QStringLiteral(" vom ") + Module8::ChangeDat2DDMMYYYY(w.left(10)) + QLatin1Char(' ') + w.right(8);
    });
}

}  // namespace

namespace Module6 {

void get_ak_befund(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1)
{
    summary(Family::Befund,
            "[Module6] Sub get_ak_befund(ak_text As String, ak_gefunden As Integer, Pnr As String, akscreen As "
            "Integer, db1 As Database)",
            ak_text, ak_gefunden, Pnr, akscreen, db1);
}

void get_ak_befund_ohne_Titer(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1)
{
    summary(Family::OhneTiter,
            "[Module6] Sub get_ak_befund_ohne_Titer(ak_text As String, ak_gefunden As Integer, Pnr As String, "
            "akscreen As Integer, db1 As Database)",
            ak_text, ak_gefunden, Pnr, akscreen, db1);
}

void get_ak_befund_alle(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1)
{
    summary(Family::Alle,
            "[Module6] Sub get_ak_befund_alle(ak_text As String, ak_gefunden As Integer, Pnr As String, akscreen As "
            "Integer, db1 As Database)",
            ak_text, ak_gefunden, Pnr, akscreen, db1);
}

// Only a null code counts; an empty one does not. A query that yields no value answers false.
bool HasAKBefundOhneCode(const QString& Pnr, Database& db1)
{
    const auto n = db1.scalar(
        QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE pnr = ? AND aktiv = -1 AND code IS NULL"),
        {lookups::rtrim(Pnr)});
    return n && n->toLongLong() > 0;
}

}  // namespace Module6
