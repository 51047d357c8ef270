#include "reports/HMLOCREP_1_daylists.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "reports/HMLOCREP_1_output.h"

#include <utility>
#include <vector>

namespace HMLOCREP_1 {

using hemora::Proc;
namespace settings = hemora::settings;
namespace reports = hemora::reports;

// Named, not anonymous: the unity build joins this file with the module's others.
namespace daylists {

using Pairs = std::vector<std::pair<QString, QString>>;

Pairs header() { return {{QStringLiteral("instname"), hemora::gInstName}, {QStringLiteral("abteilung"), hemora::gDeptName}}; }

// Opens the template, lets `fill` set its values and hands it to report_out on a copy of printer
// set 1. Steps 1 to 3 of the calling procedure; a template that could not be opened prints nothing.
template <class Fill>
void printList(Proc& p, const QString& templateName, const QString& form, short desti, short otherConnect, Fill&& fill)
{
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(1, [&] {
        app = std::make_shared<reports::Application>();
        report = app->OpenReport(reports::templatePath(templateName), 1);
    });
    p(2, [&] { if (report) fill(*report); });
    p.release(3, [&](const hemora::Released& r) {
        if (!report) return;
        reports::PrinterSet printer = reports::printerSet(1);
        report_out(r, form, desti, 1, printer.name, printer.port, printer.driver, otherConnect, 0, report, app);
    });
}

}  // namespace daylists

void PrintDaylist(short destination, const QString& sDatum)
{
    Proc p("[HMLOCREP_1] Sub PrintDaylist(destination As Integer, sDatum As String)",
           {{"sDatum", sDatum}, {"destination", static_cast<int>(destination)}});
    daylists::printList(p, QStringLiteral("daylist.RPT"), QStringLiteral("DayList.RPT"), destination, 1,
                        [&](reports::Report& r) { reports::fillFormulas(r, {{QStringLiteral("tagesdatum"), sDatum}}); });
}

void kons_best_druck(const QString& bestell_nr)
{
    Proc p("[HMLOCREP_1] Sub kons_best_druck(bestell_nr As String)", {{"bestell_nr", bestell_nr}});
    // A template without the parameter prints unchanged; the letter names the ordering site.
    daylists::printList(p, QStringLiteral("konsbest.rpt"), QStringLiteral("KonsBest.rpt"), 1, 4, [&](reports::Report& r) {
        reports::fillFormulas(r, daylists::header());
        r.setParameter(QStringLiteral("bestell_nr"), bestell_nr);
    });
}

void kons_lager_druck(short ziel, int komprimiert)
{
    Proc p("[HMLOCREP_1] Sub kons_lager_druck(ziel As Integer)", {{"ziel", static_cast<int>(ziel)}});
    const QString name = komprimiert == 1 ? settings::text(QStringLiteral("KOMP_BB_REPORT")) : QStringLiteral("Blutbank.rpt");
    // The list selects the rows this workstation put into kon_temp.
    daylists::printList(p, name, name, ziel, 1, [&](reports::Report& r) {
        daylists::Pairs pairs = daylists::header();
        pairs.emplace_back(QStringLiteral("compname"), hemora::gWorkstation);
        reports::fillFormulas(r, pairs);
    });
}

void LONG_DEPOTREPORT_druck()
{
    Proc p("[HMLOCREP_1] Sub LONG_DEPOTREPORT_druck()");
    daylists::printList(p, QStringLiteral("konservenbericht.rpt"), QStringLiteral("konservenbericht.rpt"), 1, 1,
                        [&](reports::Report& r) {
                            daylists::Pairs pairs{{QStringLiteral("tage"), QString::number(settings::integer(QStringLiteral("TAGE")))}};
                            for (auto& h : daylists::header()) pairs.push_back(std::move(h));
                            reports::fillFormulas(r, pairs);
                        });
}

void kons_subdepot_druck(short ziel)
{
    Proc p("[HMLOCREP_1] Sub kons_subdepot_druck(ziel As Integer)", {{"ziel", static_cast<int>(ziel)}});
    daylists::printList(p, QStringLiteral("Subdepot.rpt"), QStringLiteral("Subdepot.rpt"), ziel, 1,
                        [&](reports::Report& r) { reports::fillFormulas(r, daylists::header()); });
}

void reagenz_status(const QString& testdatum, short destination)
{
    Proc p("[HMLOCREP_1] Sub reagenz_status(testdatum As String, destination As Integer)",
           {{"testdatum", testdatum}, {"destination", static_cast<int>(destination)}});
    daylists::printList(p, QStringLiteral("reagenzien.RPT"), QStringLiteral("reagenzien.RPT"), destination, 1,
                        [&](reports::Report& r) { reports::fillFormulas(r, {{QStringLiteral("pruefdatum"), testdatum}}); });
}

void eigenblut_liste(const QString& abnahmedatum)
{
    Proc p("[HMLOCREP_1] Sub eigenblut_liste(abnahmedatum As String)", {{"abnahmedatum", abnahmedatum}});
    // Every template reads through the program's own connection, so the viewer needs no connection
    // string of its own; the setting still decides the report's second log-on.
    const short conn = settings::integer(QStringLiteral("CONN_DRUCK_EB"));
    daylists::printList(p, QStringLiteral("EB_LISTE_32.RPT"), QStringLiteral("EB_LISTE_32.RPT"), 1, conn,
                        [&](reports::Report& r) {
                            daylists::Pairs pairs{{QStringLiteral("ABNAHMEDATUM"), abnahmedatum}};
                            for (auto& h : daylists::header()) pairs.push_back(std::move(h));
                            reports::fillFormulas(r, pairs);
                        });
}

void vidierungs_liste_druck(const QString& anfangsdatum, const QString& enddatum)
{
    Proc p("[HMLOCREP_1] Sub vidierungs_liste_druck(anfangsdatum As String, enddatum As String)",
           {{"anfangsdatum", anfangsdatum}, {"enddatum", enddatum}});
    daylists::printList(p, QStringLiteral("tagesliste_vidierung.rpt"), QStringLiteral("tagesliste_vidierung.rpt"), 1, 1,
                        [&](reports::Report& r) {
                            reports::fillFormulas(r, daylists::header());
                            // Found by their exact names; our engine never prompts for parameter values.
                            for (reports::Field& f : r.ParameterFields()) {
                                if (f.plainName == QLatin1String("Datum_Von")) f.value = anfangsdatum;
                                else if (f.plainName == QLatin1String("Datum_Bis")) f.value = enddatum;
                            }
                        });
}

}  // namespace HMLOCREP_1
