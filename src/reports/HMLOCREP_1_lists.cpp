/*
 * Prints the blood-group request lists through report_out and marks the control requests as
 * printed. The work runs as the numbered steps of one Proc: the control list goes first and its
 * requests are marked, then the requests still pending are counted, and the work lists follow only
 * when that count is above zero. The order matters, because control requests already marked no
 * longer count as pending. printList is the common way from a template name to the printer, and
 * orderNumber supplies the series number that both work lists carry.
 */
#include "reports/HMLOCREP_1_lists.h"

#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "reports/HMLOCREP_1_output.h"

#include <cmath>

namespace HMLOCREP_1 {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
namespace settings = hemora::settings;
namespace reports = hemora::reports;

namespace {

const QString kControl = QStringLiteral("BLUTGRUPPENKONTROLLE");

// Prints one list from its template; with ALDRUCK_STOP set the template is opened and filled but
// not printed.
void printList(const hemora::Released& r, const QString& form, const std::vector<std::pair<QString, QString>>& formulas, int printer, short copies)
{
    auto app = std::make_shared<reports::Application>();
    reports::ReportPtr report = app->OpenReport(reports::templatePath(form));
    reports::fillFormulas(*report, formulas);
    if (settings::integer(QStringLiteral("ALDRUCK_STOP")) != 0) return;
    reports::PrinterSet set = reports::printerSet(printer);
    // Destination 1 with 0 or more copies makes report_out print on paper; 0 leaves the number to
    // the template. set is a local, so a printer that report_out assigns in its place does not
    // carry over to the next list.
    report_out(r, form, 1, 1, set.name, set.port, set.driver, 1, copies, report, app);
}

}  // namespace

QString orderNumber(short start, int perSeries)
{
    if (start < 1) return QString("");
    // The division below is in floating point, where a zero divisor raises no error by itself.
    if (perSeries == 0) throw HemoraError(11, QStringLiteral("Division durch Null"));
    // The added 0.9999999 rounds up but keeps whole quotients: with 10 per series, start 10 gives
    // 1.9999999 and so 1, start 11 gives 2.0999999 and so 2.
    return QString::number(static_cast<long long>(std::floor(double(start) / perSeries + 0.9999999)));
}

void bgr_anforderung_druck(short i, short start, hemora::db::Database& db)
{
    Proc p("[HMLOCREP_1] Sub bgr_anforderung_druck(i As Integer, start As Integer)",
           {{"start", int(start)}, {"i", int(i)}});
    const std::pair<QString, QString> inst{QStringLiteral("instname"), hemora::gInstName};
    const std::pair<QString, QString> dept{QStringLiteral("abteilung"), hemora::gDeptName};
    const int requestPrinter = settings::integer(QStringLiteral("ANFORDERUNGDRUCKER"));
    QString auftrNr;
    p(1, [&] { auftrNr = orderNumber(start, settings::integer(QStringLiteral("BGR_ARBPL_ANZAHL"))); });

    const QString controlForm = settings::text(QStringLiteral("BGR_ARBPL_REP_3"));
    if (!controlForm.trimmed().isEmpty()) {
        QStringList keys;
        p(2, [&] {
            const auto rs = db.query(QStringLiteral("SELECT INTBGR_AZ FROM bgr_az WHERE druck = 0 AND aktiv <> 0 AND ANM2 = ?"),
                                     {kControl});
            for (const auto& row : rs.rows()) keys << row.at(0).toString();
        });
        if (!keys.isEmpty()) {
            // A list that failed to print leaves its requests unprinted for the next list.
            bool printed = false;
            p.release(3, [&](const hemora::Released& r) {
                printed = Proc::outcomeOf([&] {
                    printList(r, controlForm, {inst, dept, {QStringLiteral("AufNr"), QStringLiteral("3")}},
                              requestPrinter == 5 ? 5 : 1, 1);
                }) == Proc::Completed;
            });
            // Only the requests read before the print: one stored meanwhile waits for the next list.
            if (printed) p.release(4, [&](const hemora::Released& r) {
                db.transaction([&] {
                    for (const QString& k : keys) r.grant(db, QStringLiteral("bgr_az"), {k});
                    // Blocks of 500 bound the placeholders of one statement: 1200 keys give 500,
                    // 500 and 200. They share one transaction, so the requests are marked together
                    // or not at all.
                    for (qsizetype from = 0; from < keys.size(); from += 500) {
                        const QStringList part = keys.mid(from, 500);
                        hemora::db::Params values;
                        for (const QString& k : part) values << k;
                        // kControl is bound first because its placeholder precedes the key list.
                        // The conditions of step 2 are repeated, so a request that is no longer
                        // pending stays untouched.
                        Module2::DBExecute(
                            QStringLiteral("UPDATE bgr_az SET druck = -1 WHERE druck = 0 AND aktiv <> 0 AND ANM2 = ? AND "
                                           "INTBGR_AZ IN (") +
                                QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'),
                            db, hemora::db::Params{kControl} + values);
                    }
                });
            });
        }
    }

    bool pending = false;
    p(5, [&] {
        // ANM2 is not tested here, so control requests that are still unprinted count as well.
        pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM bgr_az WHERE druck = 0 AND aktiv <> 0"))->toInt() > 0;
    });
    if (!pending || p.left()) return;
    const int onlyOne = settings::integer(QStringLiteral("ONLY_ONE_BGARBLISTE"));
    if (onlyOne != 0 && onlyOne != 1) return;
    // i chooses the work lists: 0 both, 1 the first, 2 the second. With ONLY_ONE_BGARBLISTE 1 the
    // second is left out, so i 2 prints neither.
    if (i == 0 || i == 1) {
        p.release(6, [&](const hemora::Released& r) {
            printList(r, settings::text(QStringLiteral("BGR_ARBPL_REP_1")),
                      {inst, dept, {QStringLiteral("AufNr"), QStringLiteral("1")}, {QStringLiteral("AuftrNr"), auftrNr}},
                      requestPrinter == 5 ? 5 : 1, 0);
        });
    }
    if (onlyOne != 0 || (i != 0 && i != 2)) return;
    p.release(7, [&](const hemora::Released& r) {
        int printer = 1;
        short copies = 0;
        // Printer 2 applies to the second list only; the first goes to 5 or 1. The setting for two
        // copies counts only while this list stays on printer 1.
        if (requestPrinter == 2) printer = 2;
        else if (requestPrinter == 5) printer = 5;
        else if (settings::integer(QStringLiteral("ZWEITE_ZWEITE_ARBEITSPLATZLISTE")) == 1) copies = 2;
        printList(r, settings::text(QStringLiteral("BGR_ARBPL_REP_2")),
                  {inst, dept, {QStringLiteral("AufNr"), QStringLiteral("2")}, {QStringLiteral("AuftrNr"), auftrNr}},
                  printer, copies);
    });
}

}  // namespace HMLOCREP_1
