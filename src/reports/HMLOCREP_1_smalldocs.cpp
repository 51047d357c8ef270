// The transfusion complication report, the list of units assigned for antigen typing and the
// release list of returned units.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "platform/Platform.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace smalldocs {

using namespace unitdoc;

// The pairs set on the report's parameter fields: "{?" + name + "}" compared trimmed and in upper
// case; the value trimmed. The engine prints a value as data, so no quotes go round it.
void fillParameters(reports::Report& report, const Pairs& pairs)
{
    for (reports::Field& field : report.ParameterFields()) {
        const QString fieldName = field.name(true).trimmed().toUpper();
        for (const auto& [name, value] : pairs) {
            if (hemora::vb::trim(name).isEmpty()) continue;
            if (fieldName == QStringLiteral("{?") + hemora::vb::trim(name).toUpper() + QLatin1Char('}'))
                field.value = hemora::vb::trim(value);
        }
    }
}

void printOnSet1(const hemora::Released& r, const char* form, short otherConnect, Opened& o)
{
    reports::PrinterSet printer = reports::printerSet(1);
    report_out(r, QString::fromLatin1(form), 1, 1, printer.name, printer.port, printer.driver, otherConnect, 0, o.report, o.app);
}

std::function<void()>& retourBetweenPrintAndMark()
{
    static std::function<void()> f;
    return f;
}

}  // namespace smalldocs

void setRetourMarkHookForTest(std::function<void()> hook) { smalldocs::retourBetweenPrintAndMark() = std::move(hook); }

void komplika_druck(const QString& knr, const QString& bart, const QString& Aufnahme, const QString& PNR, const QString& verdat,
                    const QString& gebdat, const QString& verend, const QString& indikation, const QString& Arzt, short komplika,
                    short st_verni, const QString& abdat, const QString& anmerkung, const QString& name, Database& db1)
{
    using namespace smalldocs;
    using hemora::vb::trim;
    Proc p("[HMLOCREP_1] Sub komplika_druck(knr As String, bart As String, Aufnahme As String, PNR As String, verdat As String, "
           "gebdat As String, verend As String, indikation As String, Arzt As String, komplika As Integer, st_verni As Integer, "
           "abdat As String, anmerkung As String, name As String)",
           {{"knr", knr}, {"bart", bart}, {"Aufnahme", Aufnahme}, {"PNR", PNR}, {"verdat", verdat}, {"gebdat", gebdat},
            {"verend", verend}, {"indikation", indikation}, {"Arzt", Arzt}, {"komplika", int(komplika)},
            {"st_verni", int(st_verni)}, {"abdat", abdat}, {"anmerkung", anmerkung}, {"name", name}, {"db1", hemora::objParam}});
    // Without an active master row the name pair stays empty and names no parameter.
    std::pair<QString, QString> patientName;
    p(1, [&] {
        const Recordset rs =
            db1.query(QStringLiteral("SELECT name, vorname FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(PNR)});
        if (!rs.isEOF())
            patientName = {QStringLiteral("name"), trimmed(rs, "name") + QLatin1Char(' ') + trimmed(rs, "vorname")};
    });
    Opened o;
    p(2, [&] { o = openTemplate(QStringLiteral("KONS_KOMPLIKATIONEN.rpt")); });
    Pairs pairs;
    p(3, [&] {
        pairs = {{QStringLiteral("trafudatum"), verdat}, patientName,
                 {QStringLiteral("gebdatum"), gebdat},   {QStringLiteral("ablaufdatum"), abdat},
                 {QStringLiteral("anmerkung"), anmerkung}, {QStringLiteral("Konservenr"), knr}};
        QString kreuzprobe;
        const Recordset rs = db1.query(QStringLiteral("SELECT anadatum FROM kr_anal WHERE pnr = ? AND aufnahme = ? AND knr = ? "
                                                      "AND bart = ? AND aktiv = -1"),
                                       {trim(PNR), trim(Aufnahme), trim(knr), trim(bart)});
        if (!rs.isEOF()) kreuzprobe = trimmed(rs, "anadatum");
        pairs.emplace_back(QStringLiteral("datumkreuzprobe"), kreuzprobe);
    });
    // The log line stands before the print, so it is there also when the print fails.
    p(4, [&] {
        hemora::appendAnsi(platform::ProgramFile(hemora::gWorkstation + QStringLiteral("_befu.log")),
                           QStringLiteral("REPORT-KOMPLIKATIONEN ") + PNR + QLatin1Char(' ') + Aufnahme + QLatin1Char(' ') + name +
                               QLatin1Char(' ') + hemora::gWorkstation + QStringLiteral("\r\n"));
    });
    p(5, [&] { platform::DoEvents(); });
    p(6, [&] { fillParameters(*o.report, pairs); });
    p.release(7, [&](const hemora::Released& r) {
        printOnSet1(r, "KONS_KOMPLIKATIONEN.rpt", 1, o);
    });
}

void antigen_konserven_druck(const QString& Pnr, const QString& AUFNAHME)
{
    using namespace smalldocs;
    Proc p("[HMLOCREP_1] Sub antigen_konserven_druck(Pnr As String, AUFNAHME As String)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}});
    Opened o;
    p(1, [&] { o = openTemplate(QStringLiteral("antigen_konserven.rpt")); });
    p(2, [&] {
        reports::fillFormulas(*o.report, {{QStringLiteral("Pnr"), Pnr},
                                          {QStringLiteral("Aufnahme"), AUFNAHME},
                                          {QStringLiteral("instname"), hemora::gInstName},
                                          {QStringLiteral("abteilung"), hemora::gDeptName}});
    });
    p.release(3, [&](const hemora::Released& r) { printOnSet1(r, "antigen_konserven.rpt", 1, o); });
}

void kons_retour_print(Database& db1)
{
    using namespace smalldocs;
    Proc p("[HMLOCREP_1] Sub kons_retour_print(db1 As Database)", {{"db1", hemora::objParam}});
    // The returns pending now are the ones the list shows; only they are marked afterwards, so a
    // return written meanwhile waits for the next list instead of being marked unseen.
    std::vector<hemora::db::Params> listed;
    p(1, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT intkranal, knr FROM retour WHERE aktiv = -2"));
        for (const auto& row : rs.rows()) listed.push_back({row.at(0), row.at(1)});
    });
    Opened o;
    p.release(2, [&](const hemora::Released& r) {
        o = openTemplate(QStringLiteral("FreigabeKonserven.rpt"));
        printOnSet1(r, "FreigabeKonserven.rpt", 1, o);
    });
    p(3, [&] { platform::DoEvents(); });
    if (retourBetweenPrintAndMark()) retourBetweenPrintAndMark()();
    // Marked only when the list printed: after a failed print the returns wait for the next list.
    p.release(4, [&] {
        db1.transaction([&] {
            for (const hemora::db::Params& key : listed)
                db1.execute(QStringLiteral("UPDATE retour SET aktiv = -1 WHERE intkranal = ? AND knr = ? AND aktiv = -2"), key);
        });
    });
}

}  // namespace HMLOCREP_1
