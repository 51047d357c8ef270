/*
 * Brings a filled report to paper, preview or file. Each report_out variant takes the printer
 * assigned to the report, selects it, logs the report on to its data, prints or previews, writes
 * the copies that the settings ask for, and finally drops the report and its application. The
 * helpers in the namespace out do the single steps, and the variants differ in how they combine
 * them. Selection and logon must come before any output, because printing uses the printer and
 * tray stored in the report. Hooks set from outside can replace the preview and the file printing.
 */
#include "core/PeerFolders.h"
#include "core/Clock.h"
#include "reports/HMLOCREP_1_output.h"
#include "core/VbStrings.h"

#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/Printers.h"
#include "reports/ReportContext.h"
#include "reports/ReportOutputInternal.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

using namespace hemora;
using namespace hemora::reports;

namespace hemora::reports {

namespace {
// The hooks live in function-local statics, so they are constructed on first use and can be set at
// any time. They start empty, and callers must test them before calling, since an empty
// std::function throws.
BefundVorschau& befundVorschau()
{
    static BefundVorschau f;
    return f;
}
std::function<void()>& bringVidierung()
{
    static std::function<void()> f;
    return f;
}
PrintFile& printFileHook()
{
    static PrintFile f;
    return f;
}
}  // namespace

// The number becomes the suffix of three settings: 4 reads PRINTER_NAME_4, PRINTER_PORT_4 and
// PRINTER_DRIVER_4.
PrinterSet printerSet(int n)
{
    const QString i = QString::number(n);
    return {settings::text(QStringLiteral("PRINTER_NAME_") + i), settings::text(QStringLiteral("PRINTER_PORT_") + i),
            settings::text(QStringLiteral("PRINTER_DRIVER_") + i)};
}

void setBefundVorschau(BefundVorschau show) { befundVorschau() = std::move(show); }
void setBringVidierungToFront(std::function<void()> bring) { bringVidierung() = std::move(bring); }
void setPrintFile(PrintFile print) { printFileHook() = std::move(print); }

namespace out {

bool traceOn() { return settings::integer("TRACE") == 1; }


// A whole number as the system's CInt reads it; anything else is a conversion error (13).
int toWhole(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Empty or blank text fails here too; it is not taken as 0.
    if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch) + QStringLiteral(": \"") + text + QLatin1Char('"'));
    return v;
}

// Folder + "\" + name as the settings write it, with the local separators.
QString joinPath(const QString& folder, const QString& name)
{
    // An empty folder would put the file at the root of the drive; the program's folder takes it.
    if (vb::trim(folder).isEmpty()) return platform::ProgramFile(name);
    return localPath(folder + QLatin1Char('\\') + name);
}

// Selects an installed printer by its name, ignoring case, and with trimmed also trailing blanks.
// The loop goes on after a match, so among several matches the last one stands and onMatch runs
// for each. Without a match the report keeps the printer it had.
void selectByName(Report& report, const QString& printerName, bool trimmed, bool traceEach,
                  const std::function<void()>& onMatch)
{
    for (const InstalledPrinter& p : printerSystem().printers()) {
        if (traceEach && traceOn()) HMLOCREP_1::trace_print(printerName + QStringLiteral(" ---- ") + p.deviceName);
        const bool match = trimmed ? rtrim(printerName).toUpper() == rtrim(p.deviceName).toUpper()
                                   : printerName.toUpper() == p.deviceName.toUpper();
        if (match) {
            report.SelectPrinter(p.driverName, p.deviceName, p.port);
            // Runs after SelectPrinter, so a tray set by the callback belongs to the printer just
            // selected.
            if (onMatch) onMatch();
        }
    }
}

// Connects the report's tables in one of two ways. With OLEDB_REPORT_CONNECT 0 they log on by data
// source, user and password, and after the refresh a second time with gReportLogon if
// otherConnectString is 1 or more. With another value gReportLogon is the connection string and
// must be set before the refresh.
void logOnReport(Report& report, short otherConnectString)
{
    if (settings::integer("OLEDB_REPORT_CONNECT") == 0) {
        if (report.tableCount() >= 1) report.SetLogOnInfo(gDsn, QString(), gUid, gPwd);
        report.Refresh();
        if (report.tableCount() >= 1 && otherConnectString >= 1) report.SetLogOnInfo(gReportLogon, QString(), QString(), QString());
    } else if (report.tableCount() >= 1) {
        report.setConnectionString(gReportLogon);
        report.Refresh();
    }
}

// There is one shared preview window, so a new preview takes the place of the report shown before.
void preview(const ReportPtr& report)
{
    FrmReport& w = FrmReport::instance();
    w.show();
    w.Report1()->setReportSource(report);
    w.Report1()->ViewReport();
    w.raise();
    w.activateWindow();
}

void printReport(const Released& r, Report& report, int copies)
{
    // Prints on the printer and tray that the report holds, so the selection must have run before.
    // A count of 3 prints three copies; 0 or less takes the number designed into the template.
    printerSystem().print(r, report, report.printerName(), report.paperSource(), copies > 0 ? copies : report.design().copies);
}

QString stamp() { return clock::now().toString(QStringLiteral("yyyyMMddHHmmss")); }

// Builds the path of a copy from workstation, form, time and extension. The last four characters
// of the form are cut, so "bgrBEFK.rpt" contributes "bgrBEFK".
QString copyName(const QString& form)
{
    const QString f = vb::trim(form);
    // The lower bound of 0 matters for names under four characters: left() with a negative length
    // would return the whole text instead of none.
    return joinPath(peerFolder(PeerFolder::ReportCopy),
                    fileNamePart(gWorkstation) + QLatin1Char('_') + fileNamePart(f.left(std::max<qsizetype>(0, f.size() - 4))) +
                        QLatin1Char('_') + stamp() + QLatin1Char('.') + settings::text("CREXPORTFORMATTYPE_EXTENSION"));
}

// The PDF of the variants: tried up to six times, a second apart, until the file is there.
void exportPdfWithRetry(const Released& r, Report& report, const QString& fileName)
{
    // counter 0 to 5 makes the six tries. The file is looked for again after the pause, so one
    // that appears late ends the loop without another export. After the last try the loop ends
    // whether or not the file is there.
    for (int counter = 0;; ++counter) {
        report.Export(r, FormatPdf, localPath(fileName));
        if (!QFileInfo::exists(localPath(fileName))) platform::Sleep(1000);
        const QString found = QFileInfo::exists(localPath(fileName)) ? QFileInfo(localPath(fileName)).fileName() : QString();
        if (settings::integer("HEMORA_TESTMODUS") == 1) platform::MsgBox(found);
        if (!found.isEmpty() || counter >= 5) break;
    }
}

// file is only a suffix: "_befu.log" is appended to the workstation name, which gives each
// workstation its own log in the program folder.
void appendLine(const QString& file, const QString& line) { appendAnsi(platform::ProgramFile(gWorkstation + file), line + QStringLiteral("\r\n")); }

// Reads printer and tray in one go and overwrites printerName only when a printer is assigned; "-"
// means none and keeps the caller's choice. A null report is an error here, before anything is
// read.
HMLOCREP_1::PrinterAssignment takeAssignedPrinter(const ReportPtr& report, QString& printerName)
{
    if (!report) throw HemoraError(err::ObjectNotSet);
    const HMLOCREP_1::PrinterAssignment assigned = HMLOCREP_1::GetZuweisung4Report(report);
    if (assigned.printer != QLatin1String("-")) printerName = assigned.printer;
    return assigned;
}

void traceOutput(bool before)
{
    if (!traceOn()) return;
    HMLOCREP_1::trace_print(before ? QStringLiteral("HMLOCREP_1 - REPORT_OUT - VOR report_out")
                                   : QStringLiteral("HMLOCREP_1 - REPORT_OUT - NACH report_out"));
}

bool demoSite() { return settings::integer("DEMO") != 0; }

// A blank folder switches the copies off. Callers must ask this before copyName, because joinPath
// would otherwise put the copy into the program folder.
bool copyWanted() { return !vb::trim(peerFolder(PeerFolder::ReportCopy)).isEmpty(); }

// The option is the number of the paper source, "-" meaning none. It is converted only when the
// printer is found, so a text that is no number raises its error only then.
void selectWithOption(Report& report, const QString& printerName, const QString& option)
{
    selectByName(report, printerName, true, true, [&] {
        if (option != QLatin1String("-")) report.setPaperSource(toWhole(option));
        if (traceOn()) platform::MsgBox(report.printerName() + QLatin1Char(' ') + QString::number(report.paperSource()));
    });
}

// Prints by count when desti is 1: 2 prints two copies, 0 the template's own number, and -1
// nothing while still returning true. It returns false for another desti or a count below -1.
// paperWanted tests the same cases beforehand, so the two must be changed together.
bool printCounted(const Released& r, Report& report, short desti, short count, const QString& logFile)
{
    if (desti != 1) return false;
    if (count > 0) {
        printReport(r, report, count);
        appendLine(logFile, QStringLiteral("REPORT Print 1"));
    } else if (count == 0) {
        printReport(r, report, 0);
        appendLine(logFile, QStringLiteral("REPORT Print 2"));
    } else if (count != -1) {
        return false;
    }
    return true;
}

// Whether printCounted prints (or, for -1, deliberately outputs nothing) rather than leaving it to a preview.
bool paperWanted(short desti, short count) { return desti == 1 && count >= -1; }

// Clears the caller's references, the report before the application it came from. Other holders of
// the same report keep theirs.
void release(ReportPtr& report, ApplicationPtr& application)
{
    report.reset();
    application.reset();
}

}  // namespace out
}  // namespace hemora::reports

namespace HMLOCREP_1 {

using namespace hemora::reports::out;

// Appends two lines per entry, time and user first, then the text. It writes whether or not TRACE
// is set, so callers test traceOn() themselves.
void trace_print(const QString& tracetext)
{
    Proc p("[HMLOCREP_1] Sub trace_print(tracetext As String)", {{"tracetext", tracetext}});
    QString path;
    p(1, [&] { path = platform::ProgramFile(gWorkstation + QStringLiteral("_trace.txt")); });
    p(2, [&] {
        const QDateTime now = clock::now();
        appendAnsi(path, now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QLatin1Char(' ') + gUserDisplayName + QStringLiteral("\r\n") +
                             tracetext + QStringLiteral("\r\n"));
    });
}

namespace {
// A setting that may change at any time: read anew for each print, once for printer and tray.
PrinterAssignment assigned(const ReportPtr& report)
{
    // Index 0 is the printer and index 1 the tray option. specific holds values recorded for this
    // workstation, general those for any workstation.
    QString specific[2], general[2];
    // By definition every error is passed over here: no database or a failed read gives "-", a
    // failure in the middle of the rows what was read up to it.
    try {
        if (report) {
            const QString ws = rtrim(gWorkstation).toUpper();
            const QString key = report->reportName().toUpper();
            if (!rtrim(key).isEmpty()) {
                // A session that only reads: within an output the one its report's query reads on.
                db::Database own;
                db::Database* database = OutputReads::session();
                if (!database) {
                    own = db::Database::openReadOnly(gDbArt, gDbName, gDbConnect);
                    // own is declared outside this block because database points to it until the
                    // rows have been read.
                    database = &own;
                }
                // Rows without a workstation come first, then the others by workstation. Within
                // each kind a later row overwrites an earlier one.
                db::Recordset rs = database->query(
                    QStringLiteral("select workstation, drucker, druckOption1 from DRUCKER4REPORT where aktiv = -1 and reportname = ? "
                                   "order by case when workstation is null then 0 else 1 end, workstation"),
                    {key});
                for (; !rs.isEOF(); rs.MoveNext()) {
                    const QString value[2] = {rs.text(QStringLiteral("drucker")), rs.text(QStringLiteral("druckOption1"))};
                    const QVariant w = rs.field(QStringLiteral("workstation"));
                    // NULL, "-" and an empty text all stand for any workstation.
                    const bool anyStation = w.isNull() || rtrim(w.toString()) == QLatin1String("-") || w.toString().isEmpty();
                    for (int i = 0; i < 2; ++i) {
                        if (anyStation) general[i] = value[i];
                        else if (rtrim(w.toString()).toUpper() == ws) specific[i] = rtrim(value[i]);
                    }
                }
            }
        }
    } catch (const std::exception&) {
    }
    QString result[2];
    // The fallback works for printer and tray separately. If the workstation's row names "LABEL1"
    // with a blank tray and the general row names "LASER1" with tray "2", the result is "LABEL1"
    // and "2". Where both are blank, "-" remains.
    for (int i = 0; i < 2; ++i) {
        result[i] = QStringLiteral("-");
        if (!rtrim(specific[i]).isEmpty()) result[i] = specific[i];
        else if (!rtrim(general[i]).isEmpty()) result[i] = general[i];
        result[i] = rtrim(result[i]);
    }
    return {result[0], result[1]};
}
}  // namespace

PrinterAssignment GetZuweisung4Report(const ReportPtr& Report1) { return assigned(Report1); }
// This and GetDruckOption4Report each read the table anew. A caller that needs both values takes
// GetZuweisung4Report, so that printer and tray come from the same read.
QString GetDrucker4Report(const ReportPtr& Report1) { return assigned(Report1).printer; }
QString GetDruckOption4Report(const ReportPtr& Report1) { return assigned(Report1).option; }

// Looks up the alternative template and printer of a workstation; "NO" stands for a value that is
// not recorded. Both are set before the database is opened, so they are defined even if that
// fails. Unlike the printer assignment, errors here reach the caller.
void GetDruckAlternativReport(const QString& reportname, const QString& workstation, QString& reportvorlage, QString& drucker)
{
    reportvorlage = QStringLiteral("NO");
    drucker = QStringLiteral("NO");
    db::Database database = db::Database::open(gDbArt, gDbName, gDbConnect);
    db::Recordset rs = database.query(
        QStringLiteral("select reportvorlage, drucker from DRUCK_ALTERNATIV_REPORT where REPORTNAME = ? and WORKSTATION = ? and aktiv = -1"),
        {rtrim(reportname), rtrim(workstation)});
    for (; !rs.isEOF(); rs.MoveNext()) {
        if (!rs.isNull(QStringLiteral("reportvorlage"))) {
            // The template name comes from a table: it must name a file in the template folder.
            const QString name = rtrim(rs.text(QStringLiteral("reportvorlage")));
            // Called for its check alone, the result being dropped. It stands before the
            // assignment, so a rejected name never reaches reportvorlage.
            templatePath(name);
            reportvorlage = name;
        }
        if (!rs.isNull(QStringLiteral("drucker"))) drucker = rtrim(rs.text(QStringLiteral("drucker")));
    }
}

// The general output. Form serves for the log, the copy's name and the choice of findings; the
// report itself must already be open and filled. Printer_Name is changed when a printer is
// assigned, and Report1 and crxApplication are empty afterwards, so another output needs the
// template opened again. The step numbers match the next two variants: 7 selects, 9 logs on, 11
// outputs, 13 copies, 17 releases.
void report_out(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                const QString& Printer_Driver, short Other_ConnectString, short Anzahl, ReportPtr& Report1,
                ApplicationPtr& crxApplication)
{
    Proc p("[HMLOCREP_1] Sub report_out(Form As String, desti As Integer, Acti As Integer, Printer_Name As String,Printer_Port As String, Printer_Driver As String, Other_ConnectString As Integer,Anzahl As Integer, Report1 As CRAXDRT.Report, crxApplication As CRAXDRT.Application)",
           {HEMORA_REPORT_OUT_PARAMS});
    QString printer, option = QStringLiteral("-");
    bool demo = false;
    PrinterAssignment assignment;
    // Must exist before step 1, because the printer assignment asks it for the session to read on,
    // and it lives until the procedure ends.
    const OutputReads reads;
    p(1, [&] {
        assignment = takeAssignedPrinter(Report1, Printer_Name);
        printer = assignment.printer;
    });
    // The tray comes from the same read; without a report there is none ("-").
    p(2, [&] { option = assignment.option; });
    p(3, [&] { if (traceOn()) platform::MsgBox(printer + QLatin1Char(' ') + option); });
    p(4, [&] { platform::DoEvents(); });
    p(5, [&] { traceOutput(true); });
    p(6, [&] { demo = demoSite(); });
    // A demo site skips selection, output and copies, but the closing trace and the release still
    // run.
    if (!demo && Report1) {  // without a report (error 91, choice 1) there is nothing to output
        Report& report = *Report1;
        p(7, [&] { selectWithOption(report, Printer_Name, option); });
        // No printer dialog: the selection above is applied as it stands.
        p(9, [&] { logOnReport(report, Other_ConnectString); });
        p(10, [&] { platform::DoEvents(); });
        // The paper only when every step before it completed (its printer, its tray, its data); a
        // preview is no paper and shows as before.
        if (desti == 1 && Anzahl >= 0)
            p.release(11, [&] {
                r.require();
                printReport(r, report, Anzahl);
                mod_tools::PrintOutLogging(QStringLiteral("Drucker: ") + Printer_Name + QStringLiteral(" -- Report: ") + Form);
            });
        else
            p(11, [&] {
                // Reached with a desti other than 1 or a negative Anzahl.
                r.require();
                preview(Report1);
            });
        p(12, [&] { platform::DoEvents(); });
        p.release(13, [&] {
            r.require();
            if (copyWanted()) report.Export(r, settings::integer("CREXPORTFORMATTYPE"), copyName(Form));
        });
        // The MPA copy and the HL7 finding go only with a finding that printed whole.
        p.release(14, [&] {
            r.require();
            const QString mpa = peerFolder(PeerFolder::MpaReport);
            if (vb::trim(mpa).isEmpty() || vb::trim(gMpaFileName).isEmpty()) return;
            // Only the two findings go on from here; labels and lists end the step without a file.
            if (Form != QLatin1String("bgrBEFK.rpt") && Form != settings::text("BEFUND_REPORT")) return;
            for (Field& f : report.FormulaFields()) {
                // This changes the report itself, so the step must stay behind the paper and the
                // copy: both would otherwise carry the duplicate mark and lose the text of the
                // formula UNTER.
                if (f.plainName == QLatin1String("Duplikat")) report.setFormula(f.plainName, QStringLiteral("! K O P I E !"));
                if (f.plainName.toUpper() == QLatin1String("UNTER")) report.setFormula(f.plainName, QString());
            }
            // Converted before the export, so a setting that is no number raises an error and
            // writes no file.
            const int format = toWhole(settings::text("MPA_REPORT_FORMAT_TYPE"));
            report.Export(r, format, joinPath(mpa, fileNamePart(gMpaFileName) + QStringLiteral("_1_1.") + settings::text("MPA_REPORT_EXTENSION")));
        });
        p.release(15, [&] {
            r.require();
            // With the setting at 3, a reprint for the MPA clears the duplicate flag, which lets
            // it pass the condition below like a first finding.
            if (settings::integer("DUKO_BEFUND_DUPLIKAT") == 3 && gReprintForMpa == -1) gHl7BefundDuplikat = 0;
            const QString befundReport = settings::text("BEFUND_REPORT");
            if (Form == befundReport && settings::integer("HL7BEFUND") == 1 && gHl7BefundDuplikat == 0 && !rtrim(gHl7BefundKisNr).isEmpty()) {
                PrinterSet set1 = printerSet(1);
                // Local copies, so the hand-over works on these and not on the globals.
                QString pnr = gHl7BefundPnr, aufnahme = gHl7BefundAufnahme;
                // The output keeps its own reference: the hand-over releases only its arguments.
                ReportPtr own = Report1;
                ApplicationPtr a = crxApplication;
                report_outHL7Befund(r, befundReport, 1, 1, set1.name, set1.port, set1.driver, 1, 0, own, a, pnr, aufnahme);
            }
        });
    }
    p(16, [&] { traceOutput(false); });
    p(17, [&] { release(Report1, crxApplication); });
}

// The variant with a PDF under a name given by the caller. It selects no tray, and it counts
// through printCounted, which notes the print in the workstation's "_bgrausweis.log".
void report_out_BGRAUSWEIS(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                           const QString& Printer_Driver, short Other_ConnectString, short Anzahl, ReportPtr& Report1,
                           ApplicationPtr& crxApplication, const QString& fileName)
{
    Proc p("[HMLOCREP_1] Sub report_out_BGRAUSWEIS(Form As String, desti As Integer, Acti As Integer, Printer_Name As String,Printer_Port As String, Printer_Driver As String, Other_ConnectString As Integer,Anzahl As Integer, Report1 As CRAXDRT.Report, crxApplication As CRAXDRT.Application)",
           {HEMORA_REPORT_OUT_PARAMS});
    bool demo = false;
    p(1, [&] { takeAssignedPrinter(Report1, Printer_Name); });
    p(4, [&] { platform::DoEvents(); });
    p(5, [&] { traceOutput(true); });
    p(6, [&] { demo = demoSite(); });
    if (!demo && Report1) {  // without a report (error 91, choice 1) there is nothing to output
        Report& report = *Report1;
        // Compared without trimming: a name with trailing blanks matches no printer here.
        p(7, [&] { if (!rtrim(Printer_Name).isEmpty()) selectByName(report, Printer_Name, false, true, {}); });
        p(9, [&] { logOnReport(report, Other_ConnectString); });
        p(10, [&] { platform::DoEvents(); });
        // The paper only when every step before it completed; a preview shows as before.
        if (paperWanted(desti, Anzahl))
            p.release(11, [&] {
                r.require();
                // With Anzahl -1 this gives neither paper nor preview, yet the PDF of step 13 can
                // still be written.
                printCounted(r, report, desti, Anzahl, QStringLiteral("_bgrausweis.log"));
            });
        else
            p(11, [&] {
                r.require();
                preview(Report1);
            });
        p(12, [&] { platform::DoEvents(); });
        p.release(13, [&] {
            r.require();
            // The copy folder serves only as the switch here; the file goes to the path in
            // fileName.
            if (copyWanted()) exportPdfWithRetry(r, report, fileName);
        });
    }
    p(16, [&] { traceOutput(false); });
    p(17, [&] { release(Report1, crxApplication); });
}

// The variant for findings with their own preview. desti and Anzahl are references: a requested
// preview changes them, and the caller sees the new values.
void report_out_Lindgau(const hemora::Released& r, const QString& Form, short& desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                        const QString& Printer_Driver, short Other_ConnectString, short& Anzahl, ReportPtr& Report1,
                        ApplicationPtr& crxApplication, const QString& sFileName, bool bBefundVorschau)
{
    Proc p("[HMLOCREP_1] Sub report_out_Lindgau(Form As String, desti As Integer, Acti As Integer, Printer_Name As String,Printer_Port As String, Printer_Driver As String, Other_ConnectString As Integer,Anzahl As Integer, Report1 As CRAXDRT.Report, crxApplication As CRAXDRT.Application, sFileName As String, bBefundVorschau As Boolean)",
           {HEMORA_REPORT_OUT_PARAMS, {"sFileName", sFileName}, {"bBefundVorschau", bBefundVorschau}});
    bool demo = false;
    // The printer assignment and the finding's rows read on one session, as report_out reads them.
    const OutputReads reads;
    p(1, [&] { takeAssignedPrinter(Report1, Printer_Name); });
    p(4, [&] { platform::DoEvents(); });
    p(5, [&] { traceOutput(true); });
    p(6, [&] { demo = demoSite(); });
    if (!demo && Report1) {  // without a report (error 91, choice 1) there is nothing to output
        Report& report = *Report1;
        p(7, [&] { selectByName(report, Printer_Name, false, true, {}); });
        p(8, [&] { if (bringVidierung()) bringVidierung()(); });
        p(9, [&] { logOnReport(report, Other_ConnectString); });
        p(10, [&] {
            platform::DoEvents();
            // Must run before paperWanted is asked below: desti 0 is what turns the output into a
            // preview, even if the caller asked for paper.
            if (bBefundVorschau) {
                Anzahl = 1;
                desti = 0;
            }
        });
        // The paper only when every step before it completed; a preview shows as before.
        if (paperWanted(desti, Anzahl))
            p.release(11, [&] {
                r.require();
                printCounted(r, report, desti, Anzahl, QStringLiteral("_befu.log"));
            });
        else
            p(11, [&] {
                r.require();
                // The preview hook gets the file name together with the report; without a hook the
                // shared preview window is used.
                if (bBefundVorschau && befundVorschau()) befundVorschau()(sFileName, Report1);
                else preview(Report1);
            });
        p(12, [&] { platform::DoEvents(); });
        // A paper printed again after its PDF went has no file to write.
        p.release(13, [&] {
            r.require();
            if (copyWanted() && !sFileName.isEmpty()) exportPdfWithRetry(r, report, sFileName);
        });
    }
    p(16, [&] { traceOutput(false); });
    p(17, [&] { release(Report1, crxApplication); });
}

// Prints by way of an exported file: the report is written to disk once, and that file is sent to
// the printer.
void report_out_with_pdf(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                         const QString& Printer_Driver, short Other_ConnectString, short Anzahl, ReportPtr& Report1,
                         ApplicationPtr& crxApplication)
{
    Proc p("[HMLOCREP_1] Sub report_out_with_pdf(Form As String, desti As Integer, Acti As Integer, Printer_Name As String,Printer_Port As String, Printer_Driver As String, Other_ConnectString As Integer,Anzahl As Integer, Report1 As CRAXDRT.Report, crxApplication As CRAXDRT.Application)",
           {HEMORA_REPORT_OUT_PARAMS});
    QString printer, option;
    bool demo = false;
    p(1, [&] {
        const PrinterAssignment assignment = takeAssignedPrinter(Report1, Printer_Name);
        printer = assignment.printer;
        option = assignment.option;
        if (traceOn()) platform::MsgBox(printer + QLatin1Char(' ') + option);
        platform::DoEvents();
        traceOutput(true);
    });
    p(2, [&] { demo = demoSite(); });
    if (!demo && Report1) {  // without a report (error 91, choice 1) there is nothing to output
        Report& report = *Report1;
        p(3, [&] {
            selectWithOption(report, Printer_Name, option);
            logOnReport(report, Other_ConnectString);
        });
        p(4, [&] { platform::DoEvents(); });
        p.release(5, [&] {
            r.require();
            // The same test as in report_out: any other desti or a negative Anzahl shows the
            // preview instead.
            if (desti == 1 && Anzahl >= 0) {
                const QString file = copyName(Form);
                report.Export(r, settings::integer("CREXPORTFORMATTYPE"), file);
                // The file is sent once per copy, so 3 makes three jobs. 0 means one job here,
                // since a file has no copy count of the template to fall back on.
                const int times = Anzahl > 0 ? Anzahl : 1;
                for (int i = 0; i < times; ++i) {
                    // The hook replaces the system's print command. Without it lp prints the file,
                    // and with no printer name the option -d is left out, so lp uses its default
                    // destination.
                    if (printFileHook()) printFileHook()(file, Printer_Name);
                    else {
                        QStringList args;
                        if (!rtrim(Printer_Name).isEmpty()) args << QStringLiteral("-d") << rtrim(Printer_Name);
                        args << file;
                        platform::StartProgram(QStringLiteral("lp"), args);
                    }
                }
                mod_tools::PrintOutLogging(QStringLiteral("Drucker: ") + Printer_Name + QStringLiteral(" -- Report: ") + Form);
            } else {
                preview(Report1);
            }
        });
        // A step of its own, so it also writes the copy after a preview.
        p.release(8, [&] {
            r.require();
            platform::DoEvents();
            if (copyWanted()) report.Export(r, settings::integer("CREXPORTFORMATTYPE"), copyName(Form));
        });
    }
    p(9, [&] {
        traceOutput(false);
        release(Report1, crxApplication);
    });
}

}  // namespace HMLOCREP_1
