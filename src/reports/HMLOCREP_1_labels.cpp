#include "reports/HMLOCREP_1_labels.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "reports/HMLOCREP_1_output.h"

#include <QDate>

#include <utility>
#include <vector>

namespace HMLOCREP_1 {

using hemora::Proc;
namespace settings = hemora::settings;
namespace reports = hemora::reports;

// Named, not anonymous: the unity build joins this file with the module's others.
namespace label {

using Fields = std::vector<std::pair<QString, QString>>;

QString barcode(const QString& value) { return QLatin1Char('*') + value + QLatin1Char('*'); }

// The label printer of the DiaMed labels and the admission's day-number label.
int diamedPrinter() { return settings::integer(QStringLiteral("DIAMED_ETIKDRUCKER")) == 5 ? 5 : 4; }

// The label pattern: open the template, set the fields, print on the given printer. Steps
// first..first+2 of the calling procedure.
void printLabel(Proc& p, int first, const QString& templateName, const QString& form, const Fields& fields,
                reports::PrinterSet printer, short otherConnect, short count)
{
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(first, [&] {
        app = std::make_shared<reports::Application>();
        report = app->OpenReport(reports::templatePath(templateName), 1);
    });
    p(first + 1, [&] { if (report) reports::fillFormulas(*report, fields); });
    // A template that could not be opened has nothing to print.
    p.release(first + 2, [&](const hemora::Released& r) {
        if (report) report_out(r, form, 1, 1, printer.name, printer.port, printer.driver, otherConnect, count, report, app);
    });
}

Fields patientFields(const QString& n_name, const QString& n_vorname, const QString& n_gebdat, const QString& n_geschl,
                     const QString& mac)
{
    return {{QStringLiteral("PatName"), n_name},
            {QStringLiteral("PatVorname"), n_vorname},
            {QStringLiteral("PatGebDat"), n_gebdat},
            {QStringLiteral("PatGeschl"), n_geschl},
            {QStringLiteral("PatMAC"), mac}};
}

Fields dayNumberFields(const QString& tagesnummer, const QString& mac, const QString& stat, const QString& n_name,
                       const QString& n_vorname, const QString& n_gebdat, const QString& n_geschl)
{
    Fields f = patientFields(n_name, n_vorname, n_gebdat, n_geschl, mac);
    f.insert(f.end(), {{QStringLiteral("PATTAGNR"), tagesnummer},
                       {QStringLiteral("PATTAGNRBC"), barcode(tagesnummer)},
                       {QStringLiteral("PATMACBC"), barcode(mac)},
                       {QStringLiteral("PatStat"), stat}});
    return f;
}

}  // namespace label

void tagesnummer_etikette(const QString& tagesnummer, const QString& Pnr, const QString& aufnahme, const QString& mac,
                          const QString& stat, const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                          const QString& n_geschl, short anzahl)
{
    Proc p("[HMLOCREP_1] Sub tagesnummer_etikette(tagesnummer As String, Pnr As String, aufnahme As String, mac As String, "
           "stat As String, n_name As String, n_vorname As String, n_gebdat As String, n_geschl As String, anzahl As Integer)",
           {{"tagesnummer", tagesnummer}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"mac", mac}, {"stat", stat},
            {"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_geschl", n_geschl},
            {"anzahl", static_cast<int>(anzahl)}});
    label::printLabel(p, 1, QStringLiteral("TAGETIK.rpt"), QStringLiteral("TAGETIK.RPT"),
               label::dayNumberFields(tagesnummer, mac, stat, n_name, n_vorname, n_gebdat, n_geschl),
               reports::printerSet(label::diamedPrinter()), 0, anzahl);
}

void tagesnummer_etikette_konserve(const QString& tagesnummer, const QString& Pnr, const QString& aufnahme,
                                   const QString& mac, const QString& stat, const QString& n_name,
                                   const QString& n_vorname, const QString& n_gebdat, const QString& n_geschl)
{
    Proc p("[HMLOCREP_1] Sub tagesnummer_etikette_konserve(tagesnummer As String, Pnr As String, aufnahme As String, "
           "mac As String, stat As String, n_name As String, n_vorname As String, n_gebdat As String, n_geschl As String)",
           {{"tagesnummer", tagesnummer}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"mac", mac}, {"stat", stat},
            {"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_geschl", n_geschl}});
    label::printLabel(p, 1, QStringLiteral("TAGETIK_KONS.rpt"), QStringLiteral("TAGETIK_KONS.RPT"),
               label::dayNumberFields(tagesnummer, mac, stat, n_name, n_vorname, n_gebdat, n_geschl), reports::printerSet(4), 0,
               settings::integer(QStringLiteral("ANZAHL_TAGESETIKETTEN")));
}

void kons_ein_etikette(const QString& KNR, const QString& bart, const QString& bgr, const QString& abldat)
{
    Proc p("[HMLOCREP_1] Sub kons_ein_etikette(KNR As String, bart As String, bgr As String, abldat As String)",
           {{"KNR", KNR}, {"bart", bart}, {"bgr", bgr}, {"abldat", abldat}});
    label::printLabel(p, 1, QStringLiteral("KONSETIK.rpt"), QStringLiteral("KONSETIK.RPT"),
               {{QStringLiteral("KNR"), KNR},
                {QStringLiteral("BART"), bart},
                {QStringLiteral("ABLDAT"), abldat},
                {QStringLiteral("BGR"), bgr},
                {QStringLiteral("KNRBAR"), label::barcode(KNR)}},
               reports::printerSet(4), 0, settings::integer(QStringLiteral("KONSEINETIK_ANZAHL")));
}

void print_KONS_ETIK_BEI_ANFORDERUNG(const QString& Pnr, const QString& AUFNAHME, short anzahl, const QString& name,
                                     const QString& vorname, const QString& gebdat, const QString& geschl)
{
    Proc p("[HMLOCREP_1] Sub print_KONS_ETIK_BEI_ANFORDERUNG(Pnr As String, AUFNAHME As String, anzahl As Integer, "
           "name As String, vorname As String, gebdat As String, geschl As String)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"anzahl", static_cast<int>(anzahl)}, {"name", name},
            {"vorname", vorname}, {"gebdat", gebdat}, {"geschl", geschl}});
    // The other label printer than the DiaMed labels'.
    label::printLabel(p, 1, QStringLiteral("KONSETIK_ANF.RPT"), QStringLiteral("KONSETIK_ANF.RPT"),
               {{QStringLiteral("PatName"), name},
                {QStringLiteral("PatVorname"), vorname},
                {QStringLiteral("PatGebDat"), gebdat},
                {QStringLiteral("PatGeschl"), geschl}},
               reports::printerSet(label::diamedPrinter() == 5 ? 4 : 5), 0, anzahl);
}

void KONS_BEGL_ETIKETT_DRUCK(const QString& s_KNR, const QString& s_bart, const QString& s_Label1,
                             const QString& s_Label2, const QString& s_Label3, const QString& s_LGeschl,
                             const QString& s_LStation)
{
    Proc p("[HMLOCREP_1] Sub KONS_BEGL_ETIKETT_DRUCK(s_KNR As String, s_bart As String, s_Label1 As String, "
           "s_Label2 As String, s_Label3 As String, s_LGeschl As String, s_LStation As String)",
           {{"s_KNR", s_KNR}, {"s_bart", s_bart}, {"s_Label1", s_Label1}, {"s_Label2", s_Label2},
            {"s_Label3", s_Label3}, {"s_LGeschl", s_LGeschl}, {"s_LStation", s_LStation}});
    label::printLabel(p, 1, QStringLiteral("kbegletk.rpt"), QStringLiteral("kbegletk.RPT"),
               {{QStringLiteral("BKNR"), s_KNR},
                {QStringLiteral("BBart"), s_bart},
                {QStringLiteral("PatName"), s_Label1},
                {QStringLiteral("PatVorname"), s_Label2},
                {QStringLiteral("PatGebDat"), s_Label3},
                {QStringLiteral("PatGeschl"), s_LGeschl},
                {QStringLiteral("PatStat"), s_LStation}},
               reports::printerSet(4), 1, settings::integer(QStringLiteral("KONS_BEGL_ETIKETT")));
}

void DiaMed_etikette(const QString& DiaMedNr, const QString& Pnr, const QString& aufnahme, const QString& mac,
                     const QString& stat, const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                     const QString& n_geschl)
{
    Proc p("[HMLOCREP_1] Sub DiaMed_etikette(DiaMedNr As String, Pnr As String, aufnahme As String, mac As String, "
           "stat As String, n_name As String, n_vorname As String, n_gebdat As String, n_geschl As String)",
           {{"DiaMedNr", DiaMedNr}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"mac", mac}, {"stat", stat},
            {"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_geschl", n_geschl}});
    QString form = QStringLiteral("DIAMEDETIK.RPT");
    QString alternativePrinter;
    bool alternative = false;
    // A step of its own: after a refused or unreadable entry the standard label prints.
    p(1, [&] {
        if (settings::integer(QStringLiteral("ALTERNATIVDRUCK")) != 1) return;
        QString vorlage, drucker;
        GetDruckAlternativReport(QStringLiteral("DIAMEDETIK"), hemora::vb::rtrim(hemora::gWorkstation), vorlage, drucker);
        if (vorlage == QLatin1String("NO") || drucker == QLatin1String("NO")) return;
        form = vorlage;
        alternativePrinter = drucker;
        alternative = true;
    });
    reports::PrinterSet printer = reports::printerSet(label::diamedPrinter());
    if (alternative) {
        printer = reports::printerSet(5);
        printer.name = alternativePrinter;
    }
    label::Fields fields = label::patientFields(n_name, n_vorname, n_gebdat, n_geschl, mac);
    fields.insert(fields.end(), {{QStringLiteral("DiaMedNr"), DiaMedNr},
                                 {QStringLiteral("DiaMedNrBC"), label::barcode(DiaMedNr)},
                                 {QStringLiteral("PatMACBC"), label::barcode(mac)},
                                 {QStringLiteral("PatStat"), stat}});
    label::printLabel(p, 2, hemora::vb::rtrim(form), form, fields, printer, 0,
               settings::integer(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN")));
}

// ---- Receipt labels of KNO and APO products ----------------------------------------------------

namespace label {

// One receipt label: the five fields, printer set 4, the template's own copies; the exported-file
// route when APO_EINGANG_ETIK_PRINTPDF is 1 (for both templates).
void receiptLabel(Proc& p, const QString& templateName, const QString& sbart, const QString& sknr, const QString& sLfdNr,
                  const QString& sabldat, const QString& sHersteller)
{
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(1, [&] {
        app = std::make_shared<reports::Application>();
        report = app->OpenReport(reports::templatePath(templateName), 1);
    });
    p(2, [&] {
        if (report)
            reports::fillFormulas(*report, {{QStringLiteral("BART"), sbart},
                                            {QStringLiteral("KNR"), sknr},
                                            {QStringLiteral("LfdNr"), sLfdNr},
                                            {QStringLiteral("AblDat"), sabldat},
                                            {QStringLiteral("Hersteller"), sHersteller}});
    });
    p.release(3, [&](const hemora::Released& r) {
        if (!report) return;
        reports::PrinterSet printer = reports::printerSet(4);
        if (settings::integer(QStringLiteral("APO_EINGANG_ETIK_PRINTPDF")) == 1)
            report_out_with_pdf(r, templateName, 1, 1, printer.name, printer.port, printer.driver, 0, 0, report, app);
        else
            report_out(r, templateName, 1, 1, printer.name, printer.port, printer.driver, 0, 0, report, app);
    });
}

}  // namespace label

void KNO_EINGANG_ETIKETTE(const QString& sbart, const QString& sknr, const QString& sLfdNr, const QString& sabldat,
                          const QString& sHersteller)
{
    Proc p("[HMLOCREP_1] Sub KNO_EINGANG_ETIKETTE(sbart As String, sknr As String, sLfdNr As String, sabldat As String, "
           "sHersteller As String)",
           {{"sbart", sbart}, {"sknr", sknr}, {"sLfdNr", sLfdNr}, {"sabldat", sabldat}, {"sHersteller", sHersteller}});
    label::receiptLabel(p, QStringLiteral("KNO_EINGANG_ETIK.RPT"), sbart, sknr, sLfdNr, sabldat, sHersteller);
}

void APO_EINGANG_ETIKETTE(const QString& sbart, const QString& sknr, const QString& sLfdNr, const QString& sabldat,
                          const QString& sHersteller)
{
    Proc p("[HMLOCREP_1] Sub APO_EINGANG_ETIKETTE(sbart As String, sknr As String, sLfdNr As String, sabldat As String, "
           "sHersteller As String)",
           {{"sbart", sbart}, {"sknr", sknr}, {"sLfdNr", sLfdNr}, {"sabldat", sabldat}, {"sHersteller", sHersteller}});
    label::receiptLabel(p, QStringLiteral("APO_EINGANG_ETIK.RPT"), sbart, sknr, sLfdNr, sabldat, sHersteller);
}

// ---- Autologous-blood labels -------------------------------------------------------------------

namespace label {

label::Fields patientOfDonation(const QString& n_name, const QString& n_vorname, const QString& n_gebdat, const QString& n_bgr)
{
    return {{QStringLiteral("Name"), n_name},
            {QStringLiteral("Vorname"), n_vorname},
            {QStringLiteral("Geburtsdatum"), n_gebdat},
            {QStringLiteral("Blutgruppe"), n_bgr}};
}

// A unit label of a split donation: the suffixed unit number, the product text and the expiry
// `days` after the collection date "yyyy.mm.dd". Steps 1 to 5 of the calling procedure.
void donationUnitLabel(Proc& p, const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                       const QString& n_bgr, const QString& datum_abnahme, const QString& KNR, const QString& suffix,
                       const QString& product, int days)
{
    QString expiry, collected;
    bool dated = false;
    p(1, [&] {
        const QDate d = QDate::fromString(datum_abnahme.trimmed(), QStringLiteral("yyyy.MM.dd"));
        if (!d.isValid())
            throw hemora::HemoraError(hemora::err::TypeMismatch,
                                      QStringLiteral("Kein Abnahmedatum: ") + datum_abnahme);
        expiry = d.addDays(days).toString(QStringLiteral("dd.MM.yyyy"));
        dated = true;
    });
    // Without a collection date there is no expiry to print: the label is left out.
    if (!dated) return;
    p(2, [&] { collected = datum_abnahme.right(2) + QLatin1Char('.') + datum_abnahme.mid(5, 2) + QLatin1Char('.') + datum_abnahme.left(4); });
    label::Fields fields = patientOfDonation(n_name, n_vorname, n_gebdat, n_bgr);
    fields.insert(fields.end(), {{QStringLiteral("Abnahmedatum"), collected},
                                 {QStringLiteral("KNR"), KNR + suffix},
                                 {QStringLiteral("KNR_BAR"), barcode(KNR + suffix)},
                                 {QStringLiteral("BLUTART"), product},
                                 {QStringLiteral("Verfalldatum"), expiry}});
    printLabel(p, 3, QStringLiteral("EBETIK_1.RPT"), QStringLiteral("EBETIK_1.RPT"), fields, reports::printerSet(4), 0, 0);
}

}  // namespace label

void EIGENBLUT_ETIKETTE(const QString& n_name, const QString& n_vorname, const QString& n_gebdat, const QString& n_bgr)
{
    Proc p("[HMLOCREP_1] Sub EIGENBLUT_ETIKETTE(n_name As String, n_vorname As String, n_gebdat As String, n_bgr As String)",
           {{"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_bgr", n_bgr}});
    label::printLabel(p, 1, QStringLiteral("EBETIK.RPT"), QStringLiteral("EBETIK.RPT"),
                      label::patientOfDonation(n_name, n_vorname, n_gebdat, n_bgr), reports::printerSet(6), 0, 0);
}

void EIGENBLUT_ETIKETTE_ERY_PLASMA(const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                                   const QString& n_bgr, const QString& datum_abnahme, const QString& KNR)
{
    Proc p("[HMLOCREP_1] Sub EIGENBLUT_ETIKETTE_ERY_PLASMA(n_name As String, n_vorname As String, n_gebdat As String, "
           "n_bgr As String, datum_abnahme As String, KNR As String)",
           {{"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_bgr", n_bgr},
            {"datum_abnahme", datum_abnahme}, {"KNR", KNR}});
    label::donationUnitLabel(p, n_name, n_vorname, n_gebdat, n_bgr, datum_abnahme, KNR, QStringLiteral("-E"),
                             QStringLiteral("AUTOLOGES ERY"), 49);
    if (p.left()) return;
    p(6, [&] { EIGENBLUT_ETIKETTE_PLASMA(n_name, n_vorname, n_gebdat, n_bgr, datum_abnahme, KNR); });
}

void EIGENBLUT_ETIKETTE_PLASMA(const QString& n_name, const QString& n_vorname, const QString& n_gebdat,
                               const QString& n_bgr, const QString& datum_abnahme, const QString& KNR)
{
    Proc p("[HMLOCREP_1] Sub EIGENBLUT_ETIKETTE_PLASMA(n_name As String, n_vorname As String, n_gebdat As String, "
           "n_bgr As String, datum_abnahme As String, KNR As String)",
           {{"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat}, {"n_bgr", n_bgr},
            {"datum_abnahme", datum_abnahme}, {"KNR", KNR}});
    label::donationUnitLabel(p, n_name, n_vorname, n_gebdat, n_bgr, datum_abnahme, KNR, QStringLiteral("-P"),
                             QStringLiteral("AUTOLOGES PLASMA"), 365);
}

}  // namespace HMLOCREP_1
