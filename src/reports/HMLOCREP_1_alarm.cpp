#include "reports/HMLOCREP_1_alarm.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "reports/HMLOCREP_1_output.h"
#include "platform/Platform.h"

#include <QApplication>

namespace HMLOCREP_1 {

namespace reports = hemora::reports;

void kons_alarm_druck(const QString& report, hemora::db::Database& db)
{
    hemora::Proc p("[HMLOCREP_1] Sub kons_alarm_druck()");
    bool any = false;
    p(2, [&] { any = db.scalar(QStringLiteral("SELECT COUNT(*) FROM kalarm"))->toInt() > 0; });
    if (any && hemora::gKonsAusSilent != -1) {
        auto app = std::make_shared<reports::Application>();
        reports::ReportPtr rpt;
        p(4, [&] { rpt = app->OpenReport(reports::templatePath(report)); });
        p(5, [&] {
            std::vector<std::pair<QString, QString>> formulas = {{QStringLiteral("instname"), hemora::gInstName},
                                                                 {QStringLiteral("abteilung"), hemora::gDeptName}};
            // The pharmacy list names the workstation whose alarms it shows.
            if (report != QLatin1String("kaalarm.rpt")) formulas.push_back({QStringLiteral("compname"), hemora::gWorkstation});
            reports::fillFormulas(*rpt, formulas);
        });
        p.release(6, [&](const hemora::Released& r) {
            reports::PrinterSet set = reports::printerSet(1);
            report_out(r, report, 1, 1, set.name, set.port, set.driver, 1, 0, rpt, app);
        });
    }
    p(7, [&] { platform::DoEvents(); });
}

}  // namespace HMLOCREP_1
