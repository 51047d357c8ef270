// The crossmatch finding from the screen's values, and the finding of a unit crossmatched elsewhere.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Globals.h"
#include "data/HeldPatientRow.h"
#include "data/Module7_lookups.h"
#include "reports/FindingHead.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace finding {

// Fetches the patient's stored data for the findings below. Without a row, found is false and the
// text fields are not filled, so callers must test found before using them.
StoredPatient readStoredPatient(const QString& key, Database& db)
{
    StoredPatient pat;
    const QString pnr = hemora::vb::trim(key);
    // A row already held for this number takes precedence and saves the query. It is copied, so
    // the reads below work on a Recordset of their own.
    const Recordset* held = hemora::heldPatientRow(pnr);
    const Recordset rs = held ? *held : hemora::readPatientMasterRow(pnr, db);
    pat.found = !rs.isEOF();
    if (pat.found) {
        pat.name = unitdoc::trimmed(rs, "name");
        pat.vorname = unitdoc::trimmed(rs, "vorname");
        // As the screens show it: gebdat (yyyy.mm.dd) as dd.mm.yyyy, else gdat.
        const QString gebdat = unitdoc::trimmed(rs, "gebdat");
        // The length test comes first because at(4) needs a fifth character. "yyyy.mm.dd" is
        // turned round to "dd.mm.yyyy", while an empty, short or otherwise separated value falls
        // back to gdat.
        pat.gebDat = gebdat.size() >= 10 && gebdat.at(4) == QLatin1Char('.')
                         ? gebdat.mid(8, 2) + QLatin1Char('.') + gebdat.mid(5, 2) + QLatin1Char('.') + gebdat.left(4)
                         : unitdoc::trimmed(rs, "gdat");
        pat.bgr = unitdoc::trimmed(rs, "bgr");
        pat.geschlecht = unitdoc::trimmed(rs, "geschlecht");
        pat.svnr = unitdoc::trimmed(rs, "svnr");
    }
    return pat;
}

}  // namespace finding

namespace crossfinding {

using namespace unitdoc;

using namespace finding;

using Patient = StoredPatient;

// Of the screen's values just this one, the patient number, is used to find the patient.
Patient readPatient(const FindingLabels& l, Database& db) { return readStoredPatient(l.value(L9), db); }

// Rows 1 to 17 of the finding's formula table: who the patient is and her group as stored, never
// a screen's or list's copy of them; the unit and the rest as the screen wrote them.
Pairs head(const FindingLabels& l, const Patient& pat, const QString& productName, const QString& station, const QString& konto)
{
    // The nine values are matched by position, so their order must not change. Product name,
    // station and account are parameters because the two findings get them from different sources.
    return finding::head(l, {l.value(Labldat), pat.name, pat.vorname, pat.gebDat, pat.bgr, pat.geschlecht, productName, station, konto});
}

// Opens the template, fills its formulas and then sends it out; the formulas must be set before
// report_out gets the report. templateName is the file to open, form the name given to the output.
void print(const hemora::Released& r, const QString& templateName, const QString& form, const Pairs& pairs)
{
    Opened o = openTemplate(templateName);
    reports::fillFormulas(*o.report, pairs);
    reports::PrinterSet printer = reports::printerSet(1);
    report_out(r, form, 1, 1, printer.name, printer.port, printer.driver, 0, static_cast<short>(setting("KT_BEFUND_ANZAHL")),
               o.report, o.app);
}

}  // namespace crossfinding

// Prints the finding with the product, station and account shown on the screen, plus up to six
// additional text lines from the caller. Nothing is printed if crossmatch printing is switched off
// or the patient has no stored row.
void kt_einzelbef_druck(const hemora::Released& r, const FindingLabels& l, const QStringList& bText, short bTextAnzahl, Database& db1)
{
    // Asked before any setting or table is read, so it also applies to calls that end up printing
    // nothing.
    r.require();
    using namespace unitdoc;
    using namespace crossfinding;
    Proc p("[HMLOCREP_1] Sub kt_einzelbef_druck(Label7, Label9, Label8, Label23,Labldat, Label4, Label1,Label2, Label3, "
           "Label28,LGeschl, Label26, LStation,LKonto, Label10, bText() As String)",
           {{"Label7", l.value(L7)}, {"Label9", l.value(L9)}, {"Label8", l.value(L8)}, {"Label23", l.value(L23)},
            {"Labldat", l.value(Labldat)}, {"Label4", l.value(L4)}, {"Label1", l.value(L1)}, {"Label2", l.value(L2)},
            {"Label3", l.value(L3)}, {"Label28", l.value(L28)}, {"LGeschl", l.value(LGeschl)}, {"Label26", l.value(L26)},
            {"LStation", l.value(LStation)}, {"LKonto", l.value(LKonto)}, {"Label10", l.value(L10)},
            {"bText()", "[ARRAY]"}});
    // Any value other than 0 switches the print off, and the call returns without a message.
    if (setting("NO_KREUZTEST_DRUCK") != 0) return;
    Patient pat;
    p(3, [&] { pat = readPatient(l, db1); });
    if (!pat.found) return;
    Pairs pairs;
    p(7, [&] {
        pairs = head(l, pat, l.value(L26), l.value(LStation), l.value(LKonto));
        QString zustext1;
        bool hasFirst = false;
        // Lines beyond the sixth are never read; a line the caller does not hold is an error (9).
        for (int i = 1; i <= bTextAnzahl && i <= 6; ++i) {
            // i counts from 1 and the list from 0, so line i is at i - 1. With a count of 5 and
            // four lines held, the fifth pass throws; with a count of 8 and six lines held, the
            // loop ends after the sixth without an error.
            if (i > bText.size()) throw hemora::HemoraError(hemora::err::SubscriptOutOfRange);
            if (i == 1) {
                zustext1 = bText.at(0);
                // Tells an empty first line, which is still passed on, from no line at all, where
                // Zustext1 is left out of the pairs.
                hasFirst = true;
            } else {
                pairs.emplace_back(QStringLiteral("Zustext") + QString::number(i), bText.at(i - 1));
            }
        }
        pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
        pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
        if (hasFirst) pairs.emplace_back(QStringLiteral("Zustext1"), zustext1);
    });
    // The caller's release: a failed read here or in the caller stops the print.
    p(9, [&] { print(r, QStringLiteral("KONSBEF.rpt"), QStringLiteral("Konsbef.rpt"), pairs); });
}

// Same course as kt_einzelbef_druck, but with its own template and no additional text lines.
// Station, account and product name are looked up and not taken from the screen.
void PrintKonsBefFK(const hemora::Released& r, const FindingLabels& l, Database& db1)
{
    r.require();
    using namespace unitdoc;
    using namespace crossfinding;
    Proc p("[HMLOCREP_1] Sub PrintKonsBefFK(Label7, Label9, Label8, Label23,Labldat, Label4, Label1,Label2, Label3, "
           "Label28,LGeschl, Label26, LStation,LKonto)",
           {{"Label7", l.value(L7)}, {"Label9", l.value(L9)}, {"Label8", l.value(L8)}, {"Label23", l.value(L23)},
            {"Labldat", l.value(Labldat)}, {"Label4", l.value(L4)}, {"Label1", l.value(L1)}, {"Label2", l.value(L2)},
            {"Label3", l.value(L3)}, {"Label28", l.value(L28)}, {"LGeschl", l.value(LGeschl)}, {"Label26", l.value(L26)},
            {"LStation", l.value(LStation)}, {"LKonto", l.value(LKonto)}, {"Label10", l.value(L10)}});
    // Has to be switched on: any value other than 1 prints nothing. NO_KREUZTEST_DRUCK is not
    // consulted here.
    if (setting("KONSBEF_FK_JA") != 1) return;
    Patient pat;
    p(3, [&] { pat = readPatient(l, db1); });
    if (!pat.found) return;
    QString station, konto, productName;
    p(5, [&] {
        // Both lookups return their results through the reference arguments, konto before station,
        // whereas head takes station before konto. Both are strings, so the compiler would not
        // notice a swap.
        Module7::get_aktual_konto(l.value(L9), l.value(L23), konto, station, db1);
        Module7::get_blutart_langbezeichnung(l.value(L8), productName, db1);
    });
    Pairs pairs;
    p(7, [&] {
        pairs = head(l, pat, productName, station, konto);
        pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
        pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
    });
    // The caller's release: a failed read here or in the caller stops the print.
    p(9, [&] { print(r, QStringLiteral("KONSBEF_FK.rpt"), QStringLiteral("Konsbef_fk.rpt"), pairs); });
}

}  // namespace HMLOCREP_1
