#include "instruments/astm/CASTMParser.h"

#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMRecords.h"

#include <QStringList>

namespace CASTMWork {

namespace {

using hemora::vb::rtrim;

// The delimiters the start-up sets; the fixed characters should a caller run before it.
QString fieldDelim() { return hemora::gAstmFieldDelim.isEmpty() ? QStringLiteral("|") : hemora::gAstmFieldDelim; }
QString componentDelim()
{
    return hemora::gAstmComponentDelim.isEmpty() ? QStringLiteral("^") : hemora::gAstmComponentDelim;
}

// Every piece between the delimiters, empty ones included: k delimiters give k + 1 pieces, at most
// `limit` of them. The same cut as NextDeliPos in a loop, without copying the rest each time.
QStringList cut(const QString& text, const QString& deli, int limit = -1)
{
    QStringList pieces;
    qsizetype from = 0;
    for (;;) {
        if (limit >= 0 && pieces.size() == limit) break;
        const qsizetype p = text.indexOf(deli, from, Qt::CaseSensitive);
        if (p < 0) {
            pieces << text.mid(from);
            break;
        }
        pieces << text.mid(from, p - from);
        from = p + deli.size();
    }
    return pieces;
}

template <int N>
CASTMRecord<N> fields(const QString& line)
{
    CASTMRecord<N> r;
    const QStringList pieces = cut(line, fieldDelim(), N);
    for (int i = 0; i < pieces.size(); ++i) r.setF(i + 1, pieces.at(i));
    return r;
}

// Component n (1-based) into `out` when the text has it.
void component(const QString& text, int n, QString& out)
{
    const QStringList pieces = cut(text, componentDelim(), n);
    if (pieces.size() >= n) out = pieces.at(n - 1);
}

bool orthoR()
{
    return hemora::settings::integer(QStringLiteral("ASTM")) == 3 &&
           hemora::settings::text(QStringLiteral("ASTMORTHORESULTTYP")) == QLatin1String("R");
}

}  // namespace

int NextDeliPos(const QString& sTemp, const QString& sDeli, QString& sSubstr)
{
    const qsizetype p = sDeli.isEmpty() ? -1 : sTemp.indexOf(sDeli, 0, Qt::CaseSensitive);
    sSubstr = p < 0 ? sTemp : sTemp.left(p);
    return static_cast<int>(p + 1);
}

void GetQPatID(const QString& sRecord, QString& sQPAtID) { component(sRecord, 2, sQPAtID); }
void AnalyseKisNrOrthoR(const QString& sRecord, QString& sKISNR) { component(sRecord, 1, sKISNR); }

void AnalyseTestID(const QString& sRecord, QString& sASTMTest1, QString& sASTMTest2)
{
    const QStringList pieces = cut(sRecord, componentDelim(), 5);
    if (pieces.size() >= 4) sASTMTest1 = pieces.at(3);
    if (pieces.size() >= 5) sASTMTest2 = pieces.at(4);
}

void AnalyseTestIDOrthoR(const QString& sRecord, QString& sASTMTest1, QString& sASTMTest2)
{
    AnalyseTestID(sRecord, sASTMTest1, sASTMTest2);
}

void GetKNRFromTest(QString& sknr, const QString& sSearchstring) { component(sSearchstring, 2, sknr); }

void AnalyseHeader(const QString& sRecord, QString& sSenderID) { sSenderID = fields<14>(sRecord).F(5); }

void AnalyseRequest(const QString& sRecord, QString& sStartRank, QString& sIDTest)
{
    const CASTMRequest q = fields<13>(sRecord);
    sStartRank = q.F(3);
    sIDTest = q.F(5);
}

void AnalysePatientOrtho(const QString& sRecord, QString& sTagesnummer)
{
    const CASTMPatientID p = fields<35>(sRecord);
    sTagesnummer = orthoR() ? p.F(4) : p.F(3);
}

void AnalysePatient(const QString& sRecord, QString& sPNR, QString& sAufnahme)
{
    Q_UNUSED(sRecord);
    sPNR.clear();
    sAufnahme.clear();
}

void AnalyseTestOrder(const QString& sRecord, QString& sOrderStatus, QString& sOrderTestID, QString& sOrderKISNr)
{
    const CASTMTestOrder o = fields<31>(sRecord);
    sOrderStatus = o.F(26);
    sOrderTestID = o.F(5);
    sOrderKISNr = o.F(3);
    if (orthoR()) {
        AnalyseKisNrOrthoR(o.F(4), sOrderKISNr);
        QString unused;
        AnalyseTestIDOrthoR(o.F(5), sOrderTestID, unused);
    }
}

void AnalyseResult(const QString& sRecord, QString& sResult) { sResult = fields<14>(sRecord).F(4); }

void GetKNR4IH1000(QString& sknr, const QString& sSearchstring)
{
    const QStringList f = cut(sSearchstring, fieldDelim(), 4);
    const QString field4 = f.size() >= 4 ? f.at(3) : sknr;
    sknr.clear();
    component(field4, 3, sknr);
    if (sknr.startsWith(QLatin1Char('='))) sknr.remove(0, 1);
    sknr = rtrim(sknr);
    if (sknr.startsWith(QLatin1Char('A')) && sknr.size() == 15) sknr.truncate(13);
}

void AnalyseResultOrtho(const QString& sRecord, QString& sResult, QString& sOrthoTest, QString& sOrthoErg1_3,
                        QString& sOrthoErg5_Ende)
{
    const CASTMResult r = fields<14>(sRecord);
    sOrthoTest = r.F(3);
    sResult = r.F(4);
    const QChar bar = QLatin1Char('|');
    sOrthoErg1_3 = r.F(1) + bar + r.F(2) + bar + r.F(3) + bar;
    sOrthoErg5_Ende.clear();
    for (int n = 5; n <= 14; ++n) sOrthoErg5_Ende += bar + r.F(n);
    if (orthoR()) {
        QString unused;
        AnalyseTestIDOrthoR(r.F(3), sOrthoTest, unused);
    }
    if (rtrim(sOrthoTest).toUpper() != QLatin1String("RESULT") &&
        hemora::settings::text(QStringLiteral("ASTMGERAET")) == QLatin1String("DIAMED1"))
        AnalyseResultDetailR1(r.F(4), sResult, true);
}

void AnalyseResultDetailROPos(const QString& sRecord, QString& sOPos) { sOPos = fields<6>(sRecord).F(2); }

void AnalyseResultDetailR(const QString& sRecord, QString& sResult, bool bFirst)
{
    sResult.clear();
    for (const QString& c : cut(sRecord, componentDelim())) {
        if (rtrim(c).isEmpty()) continue;
        sResult = c;
        if (bFirst) return;
    }
}

void AnalyseResultDetailR1(const QString& sRecord, QString& sResult, bool bFirst)
{
    AnalyseResultDetailR(sRecord, sResult, bFirst);
}

void AnalyseResultDetailM(const QString& sRecord, QString& sResult, QString& sOPos)
{
    const CASTMResultDetailM m = fields<6>(sRecord);
    sResult = m.F(6);
    sOPos = m.F(2);
}

void AnalyseResultDetailC6(const QString& sRecord, QString& sResult, const QString& sOPos)
{
    bool ok = false;
    const int n = sOPos.toInt(&ok);
    // Only "1" to "10" exactly: no blank, sign or leading zero.
    if (!ok || n < 1 || n > 10 || sOPos != QString::number(n)) return;
    CASTMResultDetail10 c;
    const QStringList pieces = cut(sRecord, componentDelim(), 10);
    for (int i = 0; i < pieces.size(); ++i) c.setF(i + 1, pieces.at(i));
    sResult = c.F(n);
}

}  // namespace CASTMWork
