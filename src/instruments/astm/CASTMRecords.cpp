/*
 * Builds ASTM lines by filling a numbered record, joining its fields and either returning the text
 * or writing it to a file. Header and end lines go straight into the output file, while patient
 * and order lines are handed back as text and written later by separate calls. WriteNewRequestfile
 * relies on that split: it writes the header, then each order's patient and order line, then the
 * end. Two helpers supply a time stamp and a folder test.
 */
#include "instruments/astm/CASTMRecords.h"

#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "instruments/takeover/mod_astm.h"

#include <QFileInfo>

namespace CASTMWork {

template <int N>
QString WriteLine(const CASTMRecord<N>& r)
{
    // Field 1 stands outside the loop so that no bar leads the line. Empty fields still add
    // theirs, giving N - 1 bars and keeping every later field at its number.
    QString line = hemora::vb::rtrim(r.F(1));
    for (int n = 2; n <= N; ++n) line += QLatin1Char('|') + hemora::vb::rtrim(r.F(n));
    return line + r.FEnd;
}
// The template body is visible only here, so a record width used elsewhere needs its own
// instantiation or linking fails. CASTMResult shares width 14, hence this one.
template QString WriteLine<14>(const CASTMHeader&);
template QString WriteLine<35>(const CASTMPatientID&);
template QString WriteLine<31>(const CASTMTestOrder&);
template QString WriteLine<13>(const CASTMRequest&);
template QString WriteLine<6>(const CASTMResultDetailM&);
template QString WriteLine<3>(const CASTMEnd&);

void WritePatient2String(const CASTMPatientID& cPat, QString& sTemp) { sTemp = WriteLine(cPat); }
void WriteTestOrder2String(const CASTMTestOrder& cTestOrder, QString& sTemp) { sTemp = WriteLine(cTestOrder); }

namespace {
void writeLine(const QString& line, hemora::BesideFile& out) { out.write(hemora::toAnsi(line + QStringLiteral("\r\n"))); }
}  // namespace

void WriteHeader(const CASTMHeader& CHeader, hemora::BesideFile& out) { writeLine(WriteLine(CHeader), out); }
void WriteEnd(const CASTMEnd& cEnd, hemora::BesideFile& out) { writeLine(WriteLine(cEnd), out); }
void WritePatient(const QString& sTemp, hemora::BesideFile& out) { writeLine(sTemp, out); }
void WriteTestOrder(const QString& sTemp, hemora::BesideFile& out) { writeLine(sTemp, out); }

}  // namespace CASTMWork

namespace cDiamed {

void CreateHeader(const QString& sSenderID, hemora::BesideFile& out)
{
    CASTMHeader h;
    h.setF(1, QStringLiteral("H"));
    h.setF(2, QStringLiteral("\\^&"));
    h.setF(5, sSenderID);
    h.setF(12, QStringLiteral("P"));
    h.setF(13, QStringLiteral("1"));
    h.setF(14, mod_astm::DateTime1());
    CASTMWork::WriteHeader(h, out);
}

void CreateEnd(hemora::BesideFile& out)
{
    CASTMEnd e;
    e.setF(1, QStringLiteral("L"));
    e.setF(2, QStringLiteral("1"));
    e.setF(3, QStringLiteral("N"));
    CASTMWork::WriteEnd(e, out);
}

void CreatePatient(const QString& sSequence, const QString& sPID, QString& sTemp)
{
    CASTMPatientID p;
    p.setF(1, QStringLiteral("P"));
    // WriteNewRequestfile renumbers a P line by replacing its third character alone, so a line
    // meant for it needs a one-character sequence.
    p.setF(2, sSequence);
    p.setF(3, sPID);
    CASTMWork::WritePatient2String(p, sTemp);
}

void CreateTestOrder(const QString& sSequence, const QString& sSampleNr, const QString& sTestName,
                     const QString& sTestTemplateName, QString& sTemp)
{
    CASTMTestOrder o;
    o.setF(1, QStringLiteral("O"));
    o.setF(2, sSequence);
    o.setF(3, sSampleNr);
    // Both parts are trimmed here because WriteLine trims only the end of the whole field: "AB "
    // and "X " give "^^^AB^X", components 4 and 5.
    o.setF(5, QStringLiteral("^^^") + hemora::vb::rtrim(sTestName) + QLatin1Char('^') + hemora::vb::rtrim(sTestTemplateName));
    CASTMWork::WriteTestOrder2String(o, sTemp);
}

}  // namespace cDiamed

namespace mod_GenLibs {

QString GetDateTime1()
{
    hemora::Proc p("[mod_GenLibs] Public Function GetDateTime1() As String");
    QString result;
    p(1, [&] {
        // One clock reading serves both halves, so midnight cannot fall between date and time.
        const QDateTime t = hemora::clock::now();
        result = t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss"));
    });
    return result;
}

bool FolderExists(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hemora::vb::trim(p).isEmpty()) return false;
    return QFileInfo(p).isDir();
}

}  // namespace mod_GenLibs
