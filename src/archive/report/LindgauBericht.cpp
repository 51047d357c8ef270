// The report of an archive finding: template, formula fields, the print decision and its runs.
#include "archive/findings/LindgauDruck.h"
#include "archive/report/BefundStatus.h"
#include "archive/report/LindgauLauf.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportEngine.h"

#include <QLabel>

namespace HMLOCREP_1::lindgau {

using namespace hemora;

namespace {

short reportSetting(const char* key) { return settings::integer(QString::fromLatin1(key)); }

void setLabel(const char* name, const QString& value)
{
    QLabel* label = frmBefundVorschau::instance().label(name);
    label->setText(value);
    label->adjustSize();
}

}  // namespace

void reportAndPrint(const hemora::Released& r, Lauf& l)
{
    // Template and formula fields.
    auto app = std::make_shared<reports::Application>();
    reports::ReportPtr report = app->OpenReport(reports::templatePath(l.templateName), 1);

    const short codeBeforeReport = l.secondReading;
    const QString defaultTemplate = settings::text(QStringLiteral("BEFUND_REPORT"));
    std::vector<std::pair<QString, QString>> f{
        {"BPnr", l.pnr},
        {"BAufnahme", l.aufnahme},
        {"PatName", l.name},
        {"PatVorname", l.vorname},
        {"PatGebDat", l.gebdat},
        {"PatBgr", l.abo},
        {"PatGeschl", l.geschlecht},
        {"PatStat", l.station},
        {"PatKonto", l.konto},
        {"instname", gInstName},
        {"abteilung", gDeptName},
        {"PatRh", l.rh},
        {"mac", l.az},
        {"compname", gWorkstation},
        {"jobnr", vb::rtrim(l.befundId)},
        {"tagesnummer", l.tagesnummer},
        {"Hemorauser", gUserDisplayName},
        {"Validname", l.validName},
        {"Validstatus", l.status},
        {"ValidZeitpunkt", l.validZeit},
        {"PATSVNR", l.svnr},
        {"KHKUERZEL", l.duplikat == -1 && !vb::rtrim(Lindgau::gDuplKh).isEmpty() ? Lindgau::gDuplKh : l.kh},
        {"BGRANM", l.rhRemark},
        {"AUFDATUM", l.aufdatum},
        {"SENDENR", l.sendeNr},
    };
    if (reportSetting("LDGA_KELL_AUF_BEFUND_JA") == 1 && !vb::rtrim(l.kell).isEmpty()) f.emplace_back(QStringLiteral("Kell"), l.kell);
    if (!vb::trim(l.rhform).isEmpty() && reportSetting("LDGA_RHFORMEL_AUF_BEFUND_JA") == 1) f.emplace_back(QStringLiteral("Rhform"), l.rhform);
    if (l.duplikat == 0 && defaultTemplate == QLatin1String("bgrbef1.rpt")) {
        f.emplace_back(QStringLiteral("duplikat"), QString());
    } else {
        f.emplace_back(QStringLiteral("duplikat"), QStringLiteral("DUPLIKAT"));
        f.emplace_back(QStringLiteral("Unter"), QString());
        if (reportSetting("BEFUND_DUPLIKAT_ARZTBGR") == 1) f.emplace_back(QStringLiteral("Arzt"), l.validName);
        gMpaFileName.clear();
    }
    if (!vb::rtrim(l.akText).isEmpty()) f.emplace_back(QStringLiteral("ANTIKOERPER"), vb::rtrim(l.akText));
    if (l.secondReading == 0 && (reportSetting("BGR_AKUT_IN_ARBPL") != 0 || gAcuteIssueMode != -1)) {
        f.emplace_back(QStringLiteral("duplikat"), QStringLiteral("VORLÄUFIGER BEFUND"));
        gMpaFileName.clear();
    }
    if (l.secondReading != 0 && vb::trim(l.abo).isEmpty()) {
        f.emplace_back(QStringLiteral("duplikat"), QStringLiteral("VORLÄUFIGER BEFUND  - KEINE BLUTGRUPPE VORHANDEN!"));
        l.secondReading = 0;
        gMpaFileName.clear();
    }
    if (reportSetting("LANGNAME_STATION_BEI_BGR_BEFUND") == 1) f.emplace_back(QStringLiteral("station_langname"), l.abtname);
    reports::fillFormulas(*report, f);

    // Log line, preview labels, print runs.
    const QString line = l.logHead() + QStringLiteral("  ") + vb::trim(l.jobnr);
    l.log(line);
    platform::Pause(0);
    if (l.vorschau == -1) {
        setLabel("lValidWER", l.validName);
        setLabel("lValidStatus", l.status);
    }
    if (l.ausgabe == 1 || l.ausgabe == 3) {
        const short akut = reportSetting("BGR_AKUT_IN_ARBPL");
        const short keinDruck = reportSetting("NO_BEFUND_DRUCK");
        // The print decision sees the second reading as it stood before the report's own checks.
        const short code = codeBeforeReport;
        const QString values = QString::number(akut) + QString::number(gAcuteIssueMode) + QString::number(keinDruck) +
                               QString::number(l.duplikat) + QString::number(code);
        const reports::PrinterSet printer = reports::printerSet(reportSetting("BEFUNDDRUCKER") == 3 ? 3 : 1);
        const auto print = [&](short copies) {
            QString name = printer.name;
            short desti = 1;
            short anzahl = copies;
            reports::ApplicationPtr a = app;
            HMLOCREP_1::report_out_Lindgau(r, defaultTemplate, desti, 1, name, printer.port, printer.driver, 1, anzahl, report, a,
                                           l.pdfName, l.vorschau == -1);
        };
        if (keinDruck == 0 && (code > 0 || (code == 0 && reportSetting("VORL_BEFUNDDRUCK") == 1) || reportSetting("DCOOMBS_DRUCK") == 1)) {
            l.log(line + QStringLiteral(" Druck1") + values);
            const short kind = reportSetting("ANZ_BGRBEFUND_KIND");
            print(l.vorname.startsWith(QLatin1String("@K")) && kind > 0 ? kind : short(1));
        } else {
            l.log(line + QStringLiteral(" Druck2") + values);
            if ((akut == 0 && gAcuteIssueMode == -1) || (keinDruck == 1 && l.duplikat == -1 && code > 0)) {
                l.log(line + QStringLiteral(" Druck3"));
                print(1);
            }
        }
    }
    l.log(line + QStringLiteral(" DruckEnde"));
}

}  // namespace HMLOCREP_1::lindgau
