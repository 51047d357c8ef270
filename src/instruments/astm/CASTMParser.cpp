#include "instruments/astm/CASTMParser.h"
#include "data/Module8_checks.h"

#include "core/HemoraError.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMCut.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace CASTMWork {

namespace {

// Component n (1-based) as text when the text has it.
std::optional<QString> component(QStringView text, int n)
{
    if (const auto c = CASTMCut::at(text, componentDelimiter(), n)) return c->toString();
    return std::nullopt;
}

// Components 4 and 5 of a universal test id, those the text has.
struct TestId {
    std::optional<QString> test1, test2;
};
TestId testId(QStringView text)
{
    TestId t;
    CASTMCut cut(text, componentDelimiter());
    QStringView piece;
    for (int n = 1; n <= 5 && cut.next(piece); ++n) {
        if (n == 4) t.test1 = piece.toString();
        if (n == 5) t.test2 = piece.toString();
    }
    return t;
}

// A setting's catalogue entry, looked up once: the readers ask at every line of a message.
const hemora::settings::Def& entry(const char16_t* key)
{
    const hemora::settings::Def* d = hemora::settings::find(QString::fromUtf16(key));
    if (!d) throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Unbekannte Einstellung: ") + QString::fromUtf16(key));
    return *d;
}

bool orthoR()
{
    static const hemora::settings::Def& astm = entry(u"ASTM");
    static const hemora::settings::Def& resultType = entry(u"ASTMORTHORESULTTYP");
    return hemora::settings::integer(astm) == 3 && hemora::settings::text(resultType) == QLatin1String("R");
}

bool diamed1()
{
    static const hemora::settings::Def& device = entry(u"ASTMGERAET");
    return hemora::settings::text(device) == QLatin1String("DIAMED1");
}

// rtrim(test).toUpper() == "RESULT"; plain ASCII needs no case mapping.
bool isResultTest(QStringView test)
{
    const QStringView t = rtrimmed(test);
    for (const QChar c : t)
        if (c.unicode() >= 0x80) return t.toString().toUpper() == QLatin1String("RESULT");
    return t.size() == 6 && t.compare(QLatin1String("RESULT"), Qt::CaseInsensitive) == 0;
}

// The first (bFirst) or last component that holds more than blanks; null when none does.
QStringView nonBlankComponent(QStringView text, bool bFirst)
{
    QStringView found;
    CASTMCut cut(text, componentDelimiter());
    QStringView c;
    while (cut.next(c)) {
        if (rtrimmed(c).isEmpty()) continue;
        found = c;
        if (bFirst) break;
    }
    return found;
}

// Where the line is written with "|", the fields from..to it has stand in it as they are joined:
// the first and last character of that stretch, and the "|" to add for each field it does not reach.
struct Stretch {
    const QChar *first, *last;
    qsizetype bars;
};
template <int N>
std::optional<Stretch> stretchOf(const CASTMFields<N>& r, int from, int to, bool barFirst)
{
    const int have = std::min(to, r.count());
    if (have < from || !r.barred()) return std::nullopt;
    const QChar* first = r.F(from).data() - (barFirst ? 1 : 0);
    const QChar* last = r.F(have).data() + r.F(have).size() + (!barFirst && have < r.count() ? 1 : 0);
    return Stretch{first, last, (to - have) + (!barFirst && have == r.count() ? 1 : 0)};
}

// Fields from..to, each with a "|" after it (or, with `barFirst`, before it); one string.
template <int N>
QString joined(const CASTMFields<N>& r, int from, int to, bool barFirst)
{
    if (const auto s = stretchOf(r, from, to, barFirst)) {
        // One copy of the stretch, then a "|" for each field the line does not reach.
        const qsizetype stretch = s->last - s->first;
        QString text(stretch + s->bars, Qt::Uninitialized);
        QChar* out = text.data();
        if (stretch > 0) std::memcpy(static_cast<void*>(out), s->first, static_cast<size_t>(stretch) * sizeof(QChar));
        for (qsizetype i = stretch; i < stretch + s->bars; ++i) out[i] = QLatin1Char('|');
        return text;
    }
    qsizetype size = to - from + 1;
    for (int n = from; n <= to; ++n) size += r.F(n).size();
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (int n = from; n <= to; ++n) {
        if (barFirst) *out++ = QLatin1Char('|');
        const QStringView f = r.F(n);
        if (!f.isEmpty()) std::memcpy(static_cast<void*>(out), f.data(), static_cast<size_t>(f.size()) * sizeof(QChar));
        out += f.size();
        if (!barFirst) *out++ = QLatin1Char('|');
    }
    return text;
}

// The result value and the test of an R line under the rules (views into the line).
struct ValueAndTest {
    QStringView result, test;
};
ValueAndTest valueAndTest(const CASTMResultFields& r, const CASTMRules& rules)
{
    QStringView test = r.F(3);
    if (rules.orthoR) {
        if (const auto c = CASTMCut::at(test, componentDelimiter(), 4)) test = *c;
    }
    // The DiaMed reader's first non-blank component keeps the null of a value without one; the test
    // is looked at only under that reader.
    return {rules.diamed1 && !isResultTest(test) ? nonBlankComponent(r.F(4), true) : r.F(4), test};
}

}  // namespace

int NextDeliPos(QStringView sTemp, QStringView sDeli, QString& sSubstr)
{
    const qsizetype p = sDeli.isEmpty() ? -1 : sTemp.indexOf(sDeli, 0, Qt::CaseSensitive);
    sSubstr = (p < 0 ? sTemp : sTemp.first(p)).toString();
    return static_cast<int>(p + 1);
}

void GetQPatID(QStringView sRecord, QString& sQPAtID)
{
    if (auto c = component(sRecord, 2)) sQPAtID = std::move(*c);
}

void AnalyseKisNrOrthoR(QStringView sRecord, QString& sKISNR)
{
    if (auto c = component(sRecord, 1)) sKISNR = std::move(*c);
}

void AnalyseTestID(QStringView sRecord, QString& sASTMTest1, QString& sASTMTest2)
{
    TestId t = testId(sRecord);
    if (t.test1) sASTMTest1 = std::move(*t.test1);
    if (t.test2) sASTMTest2 = std::move(*t.test2);
}

void AnalyseTestIDOrthoR(QStringView sRecord, QString& sASTMTest1, QString& sASTMTest2)
{
    AnalyseTestID(sRecord, sASTMTest1, sASTMTest2);
}

void GetKNRFromTest(QString& sknr, QStringView sSearchstring)
{
    if (auto c = component(sSearchstring, 2)) sknr = std::move(*c);
}

void AnalyseHeader(QStringView sRecord, QString& sSenderID) { sSenderID = CASTMFields<14>(sRecord).F(5).toString(); }

void AnalyseRequest(QStringView sRecord, QString& sStartRank, QString& sIDTest)
{
    const CASTMFields<13> q(sRecord);
    QString startRank = q.F(3).toString(), idTest = q.F(5).toString();
    sStartRank = std::move(startRank);
    sIDTest = std::move(idTest);
}

void AnalysePatientOrtho(QStringView sRecord, QString& sTagesnummer)
{
    const CASTMFields<35> p(sRecord);
    sTagesnummer = (orthoR() ? p.F(4) : p.F(3)).toString();
}

void AnalysePatient(QStringView sRecord, QString& sPNR, QString& sAufnahme)
{
    Q_UNUSED(sRecord);
    sPNR.clear();
    sAufnahme.clear();
}

void AnalyseTestOrder(QStringView sRecord, QString& sOrderStatus, QString& sOrderTestID, QString& sOrderKISNr)
{
    const CASTMFields<31> o(sRecord);
    QString status = o.F(26).toString();
    QStringView kisnr = o.F(3), test = o.F(5);
    if (orthoR()) {
        // The order number is component 1 of field 4, which every text has.
        kisnr = *CASTMCut::at(o.F(4), componentDelimiter(), 1);
        if (const auto c = CASTMCut::at(test, componentDelimiter(), 4)) test = *c;
    }
    QString testText = test.toString(), kisnrText = kisnr.toString();
    sOrderStatus = std::move(status);
    sOrderTestID = std::move(testText);
    sOrderKISNr = std::move(kisnrText);
}

void AnalyseResult(QStringView sRecord, QString& sResult) { sResult = CASTMFields<14>(sRecord).F(4).toString(); }

void GetKNR4IH1000(QString& sknr, QStringView sSearchstring)
{
    const CASTMFields<4> f(sSearchstring);
    const QStringView field4 = f.count() >= 4 ? f.F(4) : QStringView(sknr);
    QString knr;
    if (auto c = CASTMCut::at(field4, componentDelimiter(), 3)) {
        // A donation number loses its "=" and flags only when they agree with it; any other text
        // stays as read and so names no unit of ours.
        const QString v = rtrimmed(*c).toString();
        const Module8::DinReading din = Module8::isbtDin(v);
        knr = din.kind == Module8::DinReading::Din ? din.din : v;
    }
    sknr = std::move(knr);
}

void AnalyseResultOrtho(QStringView sRecord, QString& sResult, QString& sOrthoTest, QString& sOrthoErg1_3,
                        QString& sOrthoErg5_Ende)
{
    AnalyseResultOrtho(CASTMResultFields(sRecord), CASTMRules::current(), sResult, sOrthoTest, sOrthoErg1_3,
                       sOrthoErg5_Ende);
}

CASTMRules CASTMRules::current() { return {CASTMWork::orthoR(), CASTMWork::diamed1()}; }

void AnalyseResultOrtho(const CASTMResultFields& r, const CASTMRules& rules, QString& sResult, QString& sOrthoTest,
                        QString& sOrthoErg1_3, QString& sOrthoErg5_Ende)
{
    // The record around field 4, written with "|" whatever the delimiter.
    QString head = joined(r, 1, 3, false), tail = joined(r, 5, 14, true);
    const ValueAndTest v = valueAndTest(r, rules);
    QString result = v.result.toString(), orthoTest = v.test.toString();
    sResult = std::move(result);
    sOrthoTest = std::move(orthoTest);
    sOrthoErg1_3 = std::move(head);
    sOrthoErg5_Ende = std::move(tail);
}

void AnalyseResultDetailROPos(QStringView sRecord, QString& sOPos) { sOPos = CASTMFields<6>(sRecord).F(2).toString(); }

void AnalyseResultDetailR(QStringView sRecord, QString& sResult, bool bFirst)
{
    sResult = nonBlankComponent(sRecord, bFirst).toString();
}

void AnalyseResultDetailR1(QStringView sRecord, QString& sResult, bool bFirst)
{
    AnalyseResultDetailR(sRecord, sResult, bFirst);
}

void AnalyseResultDetailM(QStringView sRecord, QString& sResult, QString& sOPos)
{
    const CASTMFields<6> m(sRecord);
    QString result = m.F(6).toString(), pos = m.F(2).toString();
    sResult = std::move(result);
    sOPos = std::move(pos);
}

void AnalyseResultDetailC6(QStringView sRecord, QString& sResult, QStringView sOPos)
{
    // Only "1" to "10" exactly: no blank, sign or leading zero.
    int n = 0;
    if (sOPos.size() == 1 && sOPos.at(0) >= QLatin1Char('1') && sOPos.at(0) <= QLatin1Char('9'))
        n = sOPos.at(0).unicode() - u'0';
    else if (sOPos == u"10")
        n = 10;
    else
        return;
    sResult = component(sRecord, n).value_or(QString());
}

}  // namespace CASTMWork
