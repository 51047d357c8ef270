#include "instruments/astm/CASTMRecords.h"

#include "core/Clock.h"
#include "core/VbStrings.h"

#include <QFileInfo>

namespace CASTMWork {

template <int N>
QString WriteLine(const CASTMRecord<N>& r)
{
    QString line = hemora::vb::rtrim(r.F(1));
    for (int n = 2; n <= N; ++n) line += QLatin1Char('|') + hemora::vb::rtrim(r.F(n));
    return line + r.FEnd;
}
template QString WriteLine<14>(const CASTMHeader&);
template QString WriteLine<35>(const CASTMPatientID&);
template QString WriteLine<31>(const CASTMTestOrder&);
template QString WriteLine<3>(const CASTMEnd&);

void WritePatient2String(const CASTMPatientID& cPat, QString& sTemp) { sTemp = WriteLine(cPat); }
void WriteTestOrder2String(const CASTMTestOrder& cTestOrder, QString& sTemp) { sTemp = WriteLine(cTestOrder); }

}  // namespace CASTMWork

namespace cDiamed {

void CreatePatient(const QString& sSequence, const QString& sPID, QString& sTemp)
{
    CASTMPatientID p;
    p.setF(1, QStringLiteral("P"));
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
    o.setF(5, QStringLiteral("^^^") + hemora::vb::rtrim(sTestName) + QLatin1Char('^') + hemora::vb::rtrim(sTestTemplateName));
    CASTMWork::WriteTestOrder2String(o, sTemp);
}

}  // namespace cDiamed

namespace mod_GenLibs {

QString GetDateTime1()
{
    const QDateTime t = hemora::clock::now();
    return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss"));
}

bool FolderExists(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hemora::vb::trim(p).isEmpty()) return false;
    return QFileInfo(p).isDir();
}

}  // namespace mod_GenLibs
