// The HL7 findings files: the printed finding as PDF in base64 in an ORU^R01 findings message, and
// the blood-group message, written into the report copy folder and handed to HL7BEFUNDDIR.
#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportContext.h"
#include "reports/ReportOutputInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace hemora;
using namespace hemora::reports;
using namespace hemora::reports::out;

namespace hemora {

QString hl7Escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\E\\"); break;
        case '|': out += QLatin1String("\\F\\"); break;
        case '^': out += QLatin1String("\\S\\"); break;
        case '&': out += QLatin1String("\\T\\"); break;
        case '~': out += QLatin1String("\\R\\"); break;
        case '\r':
        case '\n': break;
        default: out += c;
        }
    }
    return out;
}

QString hl7Name(const QString& surname, const QString& firstName)
{
    return hl7Escape(surname) + QLatin1Char('^') + hl7Escape(firstName) + QStringLiteral("^^^^");
}

}  // namespace hemora

namespace hemora::reports {

namespace {
int& toolTimeout()
{
    static int ms = 60000;
    return ms;
}

// "yyyy.mm.dd" or "dd.mm.yyyy" as yyyymmdd; anything else gives an empty PID-7.
QString hl7Date(const QString& stored)
{
    const QString d = vb::trim(stored);
    auto digits = [](const QString& s) { return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }); };
    if (d.size() == 10 && d[4] == QLatin1Char('.') && d[7] == QLatin1Char('.')) {
        const QString r = d.mid(0, 4) + d.mid(5, 2) + d.mid(8, 2);
        if (digits(r)) return r;
    }
    if (d.size() == 10 && d[2] == QLatin1Char('.') && d[5] == QLatin1Char('.')) {
        const QString r = d.mid(6, 4) + d.mid(3, 2) + d.mid(0, 2);
        if (digits(r)) return r;
    }
    return {};
}

// The values are escaped for "|^~\\&": a header declaring other separators would make a reader
// split them where they stand.
QString mshStart(const char* setting)
{
    const QString msh = settings::text(setting);
    if (!msh.startsWith(QLatin1String("MSH|^~\\&|")))
        throw HemoraError(err::InvalidProcedureCall, QString::fromLatin1(setting) +
                                                         QStringLiteral(" beginnt nicht mit \"MSH|^~\\&|\": es wird kein HL7-Befund geschrieben."));
    return msh;
}

// The base64 text of the PDF in the .b64 file: by the configured tool (started without a shell and
// waited for) or, without one, in process. The result is checked against the PDF.
QByteArray encodeBase64(const Released& r, const QString& pdf, const QString& b64)
{
    QFile in(pdf);
    if (!in.open(QIODevice::ReadOnly)) throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + pdf);
    const QByteArray pdfBytes = in.readAll();
    in.close();
    const QString tool = vb::trim(settings::text("HL7BASE64TOOL"));
    if (tool.isEmpty()) {
        BesideFile out(b64);
        out.write(pdfBytes.toBase64());
        out.replace(r);
    } else {
        // The site's command: a program path, or a program with its own arguments (quoted as a
        // command line); started without a shell, each argument apart.
        QStringList command = QFileInfo::exists(localPath(tool)) ? QStringList{localPath(tool)} : QProcess::splitCommand(tool);
        if (command.isEmpty()) throw HemoraError(err::FileNotFound, QStringLiteral("Base64-Programm: ") + tool);
        QProcess process;
        process.setProgram(command.takeFirst());
        process.setArguments(command + QStringList{QStringLiteral("-e"), pdf, b64});
        process.start();
        if (!process.waitForStarted(toolTimeout()))
            throw HemoraError(err::FileNotFound, QStringLiteral("Base64-Programm nicht gestartet: ") + tool);
        if (!process.waitForFinished(toolTimeout())) {
            process.kill();
            process.waitForFinished(1000);
            throw HemoraError(err::PathFileAccess, QStringLiteral("Base64-Programm nicht fertig geworden: ") + tool);
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw HemoraError(err::PathFileAccess, QStringLiteral("Base64-Programm mit Fehler beendet (%1): ").arg(process.exitCode()) + tool);
    }
    QFile f(b64);
    if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + b64);
    QByteArray text = f.readAll();
    text.replace("\r", "");
    text.replace("\n", "");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded != pdfBytes)
        throw HemoraError(err::PathFileAccess, QStringLiteral("Base64-Datei unvollständig oder fehlerhaft: ") + b64);
    return text;
}

}  // namespace

void setBase64ToolTimeoutForTest(int milliseconds) { toolTimeout() = milliseconds > 0 ? milliseconds : 60000; }

}  // namespace hemora::reports

namespace HMLOCREP_1 {

void report_outHL7Befund(const hemora::Released& r, const QString& Form, short desti, short Acti, QString& Printer_Name, const QString& Printer_Port,
                         const QString& Printer_Driver, short Other_ConnectString, short Anzahl, ReportPtr& Report1,
                         ApplicationPtr& crxApplication, const QString& sPNR, const QString& sAufnahme)
{
    Proc p("[HMLOCREP_1] Sub report_outHL7Befund(Form As String, desti As Integer, Acti As Integer, Printer_Name As String,Printer_Port As String, Printer_Driver As String, Other_ConnectString As Integer,Anzahl As Integer, Report1 As CRAXDRT.Report, crxApplication As CRAXDRT.Application, sPNR As String, sAufnahme As String)",
           {HEMORA_REPORT_OUT_PARAMS, {"sPNR", sPNR}, {"sAufnahme", sAufnahme}});
    bool skip = false;
    p(1, [&] { takeAssignedPrinter(Report1, Printer_Name); });
    p(2, [&] {
        platform::DoEvents();
        traceOutput(true);
    });
    // A provisional finding is not sent as a final result.
    p(3, [&] { skip = demoSite() || gHl7BefundBestaetigung <= 0; });
    if (!skip && Report1) {
        Report& report = *Report1;
        QString ts, run, pdf, b64, hl7, bgr;
        QByteArray base64;
        p(4, [&] { selectByName(report, Printer_Name, false, true, {}); });
        p(6, [&] {
            logOnReport(report, Other_ConnectString);
            platform::DoEvents();
        });
        QString findingMsh, groupMsh;
        p(7, [&] {
            r.require();
            findingMsh = mshStart("HL7BEFUNDMSH");
            groupMsh = mshStart("HL7BEFUNDBGRMSH");
            ts = clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
            const QString folder = peerFolder(PeerFolder::ReportCopy);
            const QString head = fileNamePart(gWorkstation) + QStringLiteral("_HL7Befund") + fileNamePart(rtrim(sPNR)) + fileNamePart(rtrim(sAufnahme)) +
                                 QLatin1Char('_');
            // One run id per finding: a second finding within the same second gets "_2" and so on,
            // in its file names and its message control id (the files of a run are never deleted).
            for (int n = 1;; ++n) {
                run = n == 1 ? ts : ts + QLatin1Char('_') + QString::number(n);
                pdf = joinPath(folder, head + run + QStringLiteral(".pdf"));
                b64 = pdf.left(pdf.size() - 3) + QStringLiteral("b64");
                hl7 = pdf.left(pdf.size() - 3) + QStringLiteral("hl7");
                bgr = pdf.left(pdf.size() - 4) + QStringLiteral("BGR.hl7");
                if (!QFile::exists(pdf) && !QFile::exists(hl7) && !QFile::exists(bgr)) break;
            }
            report.Export(r, FormatPdf, pdf);
        });
        p(8, [&] { base64 = encodeBase64(r, pdf, b64); });
        const QString crlf = QStringLiteral("\r\n");
        QString pid, pv1;
        p(9, [&] {
            pid = QStringLiteral("PID|||") + hl7Escape(gHl7BefundPatId) + QStringLiteral("||") + gHl7BefundName + QStringLiteral("||") +
                  hl7Date(gHl7BefundGebdat) + QLatin1Char('|') + hl7Escape(gHl7BefundGeschlecht) + QStringLiteral("||||||||||||||||") + crlf;
            pv1 = QStringLiteral("PV1|||||||||||||||||||") + hl7Escape(gHl7BefundKisNr) + QLatin1Char('|') + crlf;
        });
        // Both messages are handed over only with the PDF they carry, and only together: each is written
        // beside its place and both are moved in once both are whole.
        QString hl7Text, bgrText;
        p.release(10, [&] {
            const QString msh = findingMsh + ts + QStringLiteral("||ORU^R01|") + run + QStringLiteral("|P|2.3|") + crlf;
            const QString obr = QStringLiteral("OBR||") + hl7Escape(gHl7BefundKisNr) + QLatin1Char('|') + hl7Escape(gHl7BefundPatId) +
                                QStringLiteral("^Blutgruppenbefund^||||") + ts + QStringLiteral("||||||||||||||||||||||||") + crlf;
            const QString obx = QStringLiteral("OBX||ST|PACS_BEFTEXT||") + QString::fromLatin1(base64) + QStringLiteral("||||||||||") + crlf;
            hl7Text = msh + pid + pv1 + obr + obx;
        });
        p.release(11, [&] {
            const QString abo = rtrim(gHl7BefundBgr.left(2));
            const QChar sign = gHl7BefundBgr.size() >= 3 ? gHl7BefundBgr[2] : QChar();
            const QString rh = sign == QLatin1Char('+') ? QStringLiteral("pos") : sign == QLatin1Char('-') ? QStringLiteral("neg") : QString();
            // A message control id names one message: the group message's is the run's with "B".
            const QString msh = groupMsh + ts + QStringLiteral("||ORU^R01|") + run + QStringLiteral("B|P|2.3|") + crlf;
            const QString obr = QStringLiteral("OBR||") + hl7Escape(gHl7BefundKisNr) + QLatin1Char('|') + hl7Escape(gHl7BefundPatId) +
                                QStringLiteral("^BLUTGRUPPE^||||") + ts + QStringLiteral("||||||||||||||||||F||||||") + crlf;
            auto obx = [&](const QString& code, const QString& value) {
                return QStringLiteral("OBX||TX|") + code + QStringLiteral("||") + hl7Escape(value) + QStringLiteral("||||||F|||") + ts + QLatin1Char('|') + crlf;
            };
            bgrText = msh + pid + pv1 + obr + obx(QStringLiteral("BGR^Blutgruppe gesamt"), abo + QLatin1Char(' ') + rh) + obr +
                      obx(QStringLiteral("AB0^Blutgruppe"), abo) + obr + obx(QStringLiteral("RHESUS^Rhesusfaktor"), rh);
        });
        p.release(12, [&] {
            r.require();
            const auto handOver = [&](const QString& findingFile, const QString& bgrFile, bool over) {
                BesideFile finding(findingFile), group(bgrFile);
                finding.write(toAnsi(hl7Text));
                group.write(toAnsi(bgrText));
                if (over) {
                    finding.replace(r);
                    group.replace(r);
                } else {
                    finding.moveIn(r);
                    group.moveIn(r);
                }
            };
            handOver(hl7, bgr, false);
            if (!peerFolderSet(PeerFolder::Hl7Befund)) return;
            const QString dir = peerFolder(PeerFolder::Hl7Befund);
            handOver(localPath(dir + QFileInfo(hl7).fileName()), localPath(dir + QFileInfo(bgr).fileName()), true);
        });
    }
    p(13, [&] {
        traceOutput(false);
        release(Report1, crxApplication);
    });
}

}  // namespace HMLOCREP_1
