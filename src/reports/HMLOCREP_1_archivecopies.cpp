// The archive copies of the findings: the crossmatch finding and the transfusion finding (or its
// cancellation), printed as the settings say and written as the PDF that the archive interface
// hands on. Both keep the error-protocol name of the single crossmatch finding.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/UnitOfWork.h"
#include "reports/FindingHead.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace archivecopy {

using namespace unitdoc;

using namespace finding;

// "yyyy.mm.dd" (a dot as fifth character) becomes "dd.mm.yyyy"; any other text stays.
QString dayFirst(const QString& d)
{
    if (d.mid(4, 1) != QLatin1String(".")) return d;
    return d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
}

// The transfusion finding's own values; absent for the crossmatch finding.
struct Administration {
    QString datum, arzt, komplika, anm, ktDatum;
    short storno = 0;
};

struct Copy {
    const char* templateName;
    const char* form;
    const Administration* administration;  // null: the crossmatch finding
};

// The PDF the archive takes is made where its row is written; the paper goes once that row stands.
enum class Output { Pdf, Paper };

void archiveCopy(const Copy& doc, const FindingLabels& l, const QStringList& bText, short bTextAnzahl,
                 const QString& sFileName, const QString& sPATAZ, Database& db1, Output output = Output::Pdf)
{
    Proc p("[HMLOCREP_1] Sub kt_einzelbef_druck(Label7, Label9, Label8, Label23,Labldat, Label4, Label1,Label2, Label3, "
           "Label28,LGeschl, Label26, LStation,LKonto, Label10, bText() As String)",
           {{"Label7", l.value(L7)}, {"Label9", l.value(L9)}, {"Label8", l.value(L8)}, {"Label23", l.value(L23)},
            {"Labldat", l.value(Labldat)}, {"Label4", l.value(L4)}, {"Label1", l.value(L1)}, {"Label2", l.value(L2)},
            {"Label3", l.value(L3)}, {"Label28", l.value(L28)}, {"LGeschl", l.value(LGeschl)}, {"Label26", l.value(L26)},
            {"LStation", l.value(LStation)}, {"LKonto", l.value(LKonto)}, {"Label10", l.value(L10)},
            {"bText()", "[ARRAY]"}});
    // Who she is as stored (name, birth date, sex, group), never the caller's copy. Without her row
    // there is no document: an error, so the caller hands nothing over.
    StoredPatient pat;
    p.guard(2, [&] {
        pat = readStoredPatient(l.value(L9), db1);
        if (!pat.found)
            throw hemora::HemoraError(hemora::err::NoCurrentRecord,
                                      QStringLiteral("Patient ") + hemora::vb::trim(l.value(L9)) + QStringLiteral(" nicht gefunden"));
    });
    if (!pat.found) return;

    const Administration* a = doc.administration;
    Opened o;
    p(4, [&] { o = openTemplate(QString::fromLatin1(doc.templateName)); });
    p(5, [&] {
        Pairs pairs = head(l, {dayFirst(l.value(Labldat)), pat.name, pat.vorname, pat.gebDat, pat.bgr, pat.geschlecht, l.value(L26),
                               l.value(LStation), l.value(LKonto)});
        if (a) {
            pairs.emplace_back(QStringLiteral("VerabWann"), a->datum);
            pairs.emplace_back(QStringLiteral("Verabarzt"), a->arzt);
            pairs.emplace_back(QStringLiteral("Verabkomplika"), a->komplika);
            pairs.emplace_back(QStringLiteral("VerabAnm"), a->anm);
        }
        // Lines beyond the seventh are never read; a counted line the caller does not hold is an error (9).
        for (int i = 1; i <= bTextAnzahl && i <= 7; ++i) {
            if (i > bText.size()) throw hemora::HemoraError(hemora::err::SubscriptOutOfRange);
            pairs.emplace_back(QStringLiteral("Zustext") + QString::number(i), bText.at(i - 1));
        }
        pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
        pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
        pairs.emplace_back(QStringLiteral("KTDatum"), a ? dayFirst(a->ktDatum)
                                                        : hemora::clock::now().toString(QStringLiteral("dd.MM.yyyy")));
        pairs.emplace_back(QStringLiteral("PATSVNR"), pat.svnr);
        pairs.emplace_back(QStringLiteral("PATAZ"), sPATAZ);
        if (a) pairs.emplace_back(QStringLiteral("STORNO"), a->storno == -1 ? QStringLiteral("STORNIERT") : QString());
        pairs.emplace_back(QStringLiteral("Uebermittler"), hemora::gUserDisplayName);
        reports::fillFormulas(*o.report, pairs);
    });
    p.release(7, [&](const hemora::Released& r) {
        reports::PrinterSet printer = reports::printerSet(1);
        short desti = 1;
        // The transfusion finding goes to paper only when the site asks for it; its PDF is always written.
        const short copies = static_cast<short>(setting("KT_BEFUND_ANZAHL"));
        const bool paper = !(a && setting("LDGA_VERABMELDUNG_PRINT_JA") != 1);
        if (output == Output::Paper) {
            short anzahl = copies;
            report_out_Lindgau(r, QString::fromLatin1(doc.form), desti, 1, printer.name, printer.port, printer.driver, 0, anzahl,
                               o.report, o.app, QString(), false);
            return;
        }
        short anzahl = -1;
        report_out_Lindgau(r, QString::fromLatin1(doc.form), desti, 1, printer.name, printer.port, printer.driver, 0, anzahl,
                           o.report, o.app, sFileName, false);
        if (!paper) return;
        // Printed once the unit of work that writes the document's row has committed: an undone
        // cancellation or hand-over leaves no paper, and a retry prints none twice.
        const Administration own = a ? *a : Administration{};
        const bool transfusion = a != nullptr;
        hemora::db::afterCommit([doc, l, bText, bTextAnzahl, sPATAZ, own, transfusion, &db1] {
            Copy again = doc;
            again.administration = transfusion ? &own : nullptr;
            archiveCopy(again, l, bText, bTextAnzahl, QString(), sPATAZ, db1, Output::Paper);
        });
    });
}

}  // namespace archivecopy

void kt_einzelbef_druck_Lindgau(const FindingLabels& labels, const QStringList& bText, short bTextAnzahl,
                                const QString& sFileName, const QString& sPATAZ, Database& db1)
{
    archivecopy::archiveCopy({"KONSBEF.rpt", "Konsbef.rpt", nullptr}, labels, bText, bTextAnzahl, sFileName, sPATAZ, db1);
}

void kt_verabbef_druck_Lindgau(const FindingLabels& labels, const QStringList& bText, short bTextAnzahl,
                               const QString& sFileName, const QString& sVerabDatum, const QString& sVerabarzt,
                               const QString& sVerabkomplika, const QString& sVerabAnm, const QString& sKTDatum,
                               const QString& sPATAZ, short iStorno, Database& db1)
{
    const archivecopy::Administration a{sVerabDatum, sVerabarzt, sVerabkomplika, sVerabAnm, sKTDatum, iStorno};
    archivecopy::archiveCopy({"KONSVERAB.rpt", "konsverab.rpt", &a}, labels, bText, bTextAnzahl, sFileName, sPATAZ, db1);
}

}  // namespace HMLOCREP_1
