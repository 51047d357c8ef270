// The history of a known patient on the admission screen: antibody findings or last screening and
// direct Coombs test, crossmatch sample, transfusion incident, the patient's units.
#include "core/Clock.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "core/Settings.h"
#include "data/Module6_summaries.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

#include <cmath>

using namespace hemora;
using lookups::rtrim;
using lookups::ucase;

namespace {

// Used by the service branch and the findings branch of step 2, so both put the same text in the
// history label.
const QString kFindingNote = QStringLiteral("AK-Befund in der Patientenhistorie gefunden");
const QString kSampleNote = QStringLiteral(" Kreuzblut vorhanden! ");


// Date and time of a time stamp "yyyy.mm.ddhh:mm:ss" as "dd.mm.yyyy hh:mm:ss".
QString stampText(const QString& wannein)
{
    // There is no separator between date and time, so both are cut by width: from
    // "2024.03.0714:05:09" the left ten characters are the date and the right eight the time.
    // Blanks at either end would shift the cuts, hence the trim first.
    const QString w = hemora::vb::trim(wannein);
    return Module8::ChangeDat2DDMMYYYY(w.left(10)) + QLatin1Char(' ') + w.right(8);
}

// Rows ordered by product and status as "heading  2 EK BER,  1 EK RES, ".
QString groupText(const QString& heading, db::Recordset rs, const char* bartColumn, const char* statColumn)
{
    // Without rows even the heading is left out, so callers can append the result unconditionally.
    if (rs.isEOF()) return QString();
    QString out = heading;
    QString bart, stat;
    int count = 0;
    const auto flush = [&] {
        // bart and stat go in through one arg call, so a percent sign inside bart cannot be taken
        // for the next placeholder. The count check keeps the first call, made before a group
        // exists, from writing anything.
        if (count > 0) out += QStringLiteral(" %1 %2 %3, ").arg(count).arg(bart, stat);
    };
    for (; !rs.isEOF(); rs.MoveNext()) {
        const QString b = rs.text(QString::fromLatin1(bartColumn));
        const QString s = rs.text(QString::fromLatin1(statColumn));
        // Only neighbouring rows are counted together, so the query must sort by both columns.
        // Rows EK/BER, EK/BER, EK/RES under "Konserven " become "Konserven  2 EK BER,  1 EK RES,
        // "; unsorted rows would list the same pair several times.
        if (count > 0 && b == bart && s == stat) {
            ++count;
            continue;
        }
        flush();
        bart = b;
        stat = s;
        count = 1;
    }
    // No later row closes the last group, so it is written here.
    flush();
    return out;
}

// The twelve digits of patdat.End, stored as text or as a number.
QString momentText(const QVariant& v)
{
    // Rounding to a whole number gives plain digits without fraction or exponent, which the text
    // comparison with the current time in Info_daten relies on.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(static_cast<qlonglong>(std::llround(v.toDouble())));
    return hemora::vb::trim(v.toString());
}

}  // namespace

namespace Module6 {

// Works in numbered steps, and a return inside a step leaves that step only. Step 1 empties the
// labels, step 2 fills the antibody texts from one of three sources, step 3 prepares the sample
// note, and steps 5 and 6 build the units label together, so their order matters.
void Info_daten(const QString& Pnr, const QString& sMAC, Database& db1)
{
    Proc p("[Module6] Sub Info_daten(Pnr As String, sMAC As String, db1 As Database)",
           {{"Pnr", Pnr}, {"sMAC", sMAC}, {"db1", objParam}});
    // Set in step 3 and appended to the units label in steps 5 and 6. It stays empty when the
    // KREUZBLUT setting is off or no admission is still open.
    QString sample;
    p(1, [&] {
        // Nothing of the previous patient may stay on the screen, whichever branch runs below.
        IAdmissionScreen& s = requireAdmissionScreen();
        s.setAntibodyText(QString());
        s.setAntibodyHistoryNote(QString());
        s.setScreeningText(QString());
        s.setCoombsText(QString());
        s.setIncidentText(QString());
        s.setUnitsText(QString());
        // This label goes back to its design text instead of being blanked; step 7 replaces it
        // only when it has at least one unit to list.
        s.setIssuedUnitsText(kAusgegebeneKonserven);
    });
    p(2, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        // With this setting the lookup services supply the texts, and neither ak_befun nor
        // ak_scree is queried in this step.
        if (settings::integer("BEFUND_LINDGAU") == 1) {
            QString akText, aksText;
            service(lookupServices().AKStatus4Patient, "AKStatus4Patient")(Pnr, akText, aksText, sMAC, -1, db1);
            s.setAntibodyText(akText);
            if (!rtrim(akText).isEmpty()) s.setAntibodyHistoryNote(kFindingNote);
            s.setScreeningText(aksText);
            s.setCoombsText(service(lookupServices().LastDCT4Patient, "LastDCT4Patient")(Pnr, db1));
            return;
        }
        // An active finding takes precedence over the screening history: the branch below returns,
        // so the screening and Coombs labels stay empty as step 1 left them.
        const auto findings =
            db1.scalar(QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE pnr = ? AND aktiv = -1"), {Pnr});
        if (findings && findings->toLongLong() > 0) {
            QString t;
            short found = 0;
            if (settings::integer("AKINFO4PATEIN") == 0) get_ak_befund(t, found, Pnr, 1, db1);
            else get_ak_befund_alle(t, found, Pnr, 1, db1);
            const QString suspicion = ucase(kVerdachtText);
            const QString replacement = settings::text("ERSATZTEXT_4_AKIRREGULAER_SCREEN");
            // The replacement comes before the clearing below. Once a configured text has taken
            // the place of the suspicion text, the comparison there no longer matches and the
            // replacement stays on screen.
            if (ucase(t) == suspicion && !rtrim(replacement).isEmpty()) t = replacement;
            if (settings::integer("PATAUF_AKTEXTVERS") == 1) {
                if (ucase(t) == suspicion && !HasAKBefundOhneCode(Pnr, db1)) t.clear();
                // A text of 75 characters is shown as its first 60 plus five dots. Trailing blanks
                // do not count towards the limit.
                if (rtrim(t).size() > 60) t = t.left(60) + QStringLiteral(".....");
            }
            s.setAntibodyText(t);
            // Depends on the flag from the summary call and not on the text, so the note can
            // appear even when the text was cleared above.
            if (found != 0) s.setAntibodyHistoryNote(kFindingNote);
            return;
        }
        // Oldest first, because each later row may overwrite the label and the last write is what
        // the user sees.
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT erg, wannein FROM ak_scree WHERE pnr = ? AND aktiv = -1 ORDER BY wannein"), {Pnr});
        QString lastNegative;
        const int lastVersion = settings::integer("LAST_AKSVERSION");
        for (; !rs.isEOF(); rs.MoveNext()) {
            // Rows without a result or time are passed over and leave the label as it is.
            if (rs.isNull(QStringLiteral("erg")) || rs.isNull(QStringLiteral("wannein"))) continue;
            const QString erg = hemora::vb::trim(rs.text(QStringLiteral("erg")));
            const QString w = hemora::vb::trim(rs.text(QStringLiteral("wannein")));
            // Take negative on 05.01., positive on 10.02. and negative on 01.03. LAST_AKSVERSION 0
            // stops at the positive of 10.02.; 1 goes on and ends with the negative of 01.03.;
            // with another value the positive row blanks the label, and the negative of 01.03.
            // then fills it. Stamps compare as text because year, month and day come in that
            // order.
            if (erg == QLatin1String("negativ") && w > lastNegative) {
                s.setScreeningText(QStringLiteral("Letzter neg. AK-ST vom ") + stampText(w));
                lastNegative = w;
            } else if (erg == QLatin1String("positiv") && (lastVersion == 0 || lastVersion == 1)) {
                s.setScreeningText(QStringLiteral("Letzter AK-ST war POSITIV vom ") + stampText(w));
                if (lastVersion == 0) break;
            } else {
                s.setScreeningText(QString());
            }
        }
        s.setAntibodyHistoryNote(QString());
        s.setCoombsText(service(lookupServices().LastDCT4Patient, "LastDCT4Patient")(Pnr, db1));
    });
    p(3, [&] {
        if (settings::integer("KREUZBLUT") <= 0) return;
        // Same twelve-digit form as patdat.End, so comparing texts compares times: "202403071405"
        // is later than "202403070900".
        const QString now = clock::now().toString(QStringLiteral("yyyyMMddHHmm"));
        // End is an SQL keyword, so the column name is passed through ident for the engine in use.
        db::Recordset rs = db1.query(QStringLiteral("SELECT %1 FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC")
                                         .arg(schema::Catalog::ident(QStringLiteral("End"), db1.engine())),
                                     {Pnr});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QVariant end = rs.field(0);
            // One admission that ends after the present minute is enough. An admission without an
            // end does not count.
            if (!end.isNull() && momentText(end) > now) {
                sample = kSampleNote;
                break;
            }
        }
    });
    p(4, [&] {
        const auto incidents = db1.scalar(
            QStringLiteral("SELECT COUNT(*) FROM verabr_k WHERE pnr = ? AND komplika = -1 AND aktiv = -1"), {Pnr});
        requireAdmissionScreen().setIncidentText(incidents && incidents->toLongLong() > 0 ? QStringLiteral("TRANSFUSIONSZWISCHENFALL")
                                                                          : QString());
    });
    p(5, [&] {
        // groupText needs this sort order to count equal units together.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT bart, stat FROM blutban1 WHERE pnr = ? AND aktiv = -1 ORDER BY bart, stat"), {Pnr});
        // The sample note is added even when the patient has no units, in which case the label
        // consists of the note alone.
        requireAdmissionScreen().setUnitsText(groupText(QStringLiteral("Konserven "), rs, "bart", "stat") + sample);
    });
    p(6, [&] {
        // Finds units that konszu links to this patient while blutban1 holds them under a
        // different patient number. The inequality keeps out the units already counted in step 5.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT k.bart AS kbart, k.stat AS kstat FROM konszu k INNER JOIN blutban1 b ON b.bart = "
                           "k.bart AND b.knr = k.knr WHERE k.pnr = ? AND b.pnr <> k.pnr AND k.aktiv = -1 AND b.aktiv = "
                           "-1 ORDER BY k.bart, k.stat"),
            {Pnr});
        if (rs.isEOF()) return;
        IAdmissionScreen& s = requireAdmissionScreen();
        // Reads the label back and extends it, so step 5 must have written it before.
        s.setUnitsText(s.unitsText() + groupText(QStringLiteral("Konserven (mehrfachgekreuzt) "), rs, "kbart", "kstat") +
                       sample);
    });
    p(7, [&] {
        if (settings::integer("KONS_AUSGABE_ANZEIGE") != 1) return;
        QString issued;
        int count = 0;
        db::Recordset out = db1.query(
            QStringLiteral("SELECT knr, bart FROM blutban1 WHERE pnr = ? AND stat = 'AUS' AND aktiv = -1 ORDER BY bart, stat"),
            {Pnr});
        if (!out.isEOF()) issued = QStringLiteral("Kons.Status AUS:");
        for (; !out.isEOF(); out.MoveNext()) {
            const QString knr = hemora::vb::trim(out.text(QStringLiteral("knr")));
            const db::Recordset moves = db1.query(
                QStringLiteral("SELECT ausdat FROM konsbew WHERE pnr = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                {Pnr, knr, rtrim(out.text(QStringLiteral("bart")))});
            // Only the first movement row is looked at. A unit without one, or without an issue
            // date in it, is neither listed nor counted.
            if (moves.isEOF() || moves.isNull(QStringLiteral("ausdat"))) continue;
            ++count;
            issued += QLatin1Char(' ') + knr + QLatin1Char('-') + hemora::vb::trim(moves.text(QStringLiteral("ausdat"))) +
                      QStringLiteral(", ");
        }
        db::Recordset done = db1.query(
            QStringLiteral("SELECT knr FROM ban1old WHERE pnr = ? AND stat = 'VER' AND aktiv = -1 ORDER BY bart, stat"),
            {Pnr});
        if (!done.isEOF()) issued += QStringLiteral(" Kons.Status VER:");
        for (; !done.isEOF(); done.MoveNext()) {
            ++count;
            issued += QLatin1Char(' ') + hemora::vb::trim(done.text(QStringLiteral("knr"))) + QStringLiteral(", ");
        }
        // The count covers both lists. If the only AUS unit has no issue date, issued holds just
        // its heading and the count is 0, so the label keeps its design text.
        if (count >= 1) requireAdmissionScreen().setIssuedUnitsText(issued);
    });
}

}  // namespace Module6
