// The analyser's record lines (ASTM H, P, O, R, M, Q, L) as the result intake and takeover read
// them. The first byte picks the site's analyser rule (plain, Ortho "R" results, DIAMED1), the
// rest is the records, one a line, in Windows-1252.
#include "FuzzTarget.h"

#include "core/AnsiFile.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMCut.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/takeover/mod_astm_grades.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QStringList>

#include <cstdlib>

namespace {

void setRule(unsigned char pick)
{
    namespace settings = hemora::settings;
    settings::setInteger(QStringLiteral("ASTM"), pick % 3 == 1 ? 3 : 1);
    settings::setText(QStringLiteral("ASTMORTHORESULTTYP"), pick % 3 == 1 ? QStringLiteral("R") : QString());
    settings::setText(QStringLiteral("ASTMGERAET"), pick % 3 == 2 ? QStringLiteral("DIAMED1") : QStringLiteral("AUTOVUE"));
}

void readRecord(const QString& line)
{
    using namespace CASTMWork;
    QString a, b, c, d;
    switch (line.isEmpty() ? char16_t(0) : line.front().toUpper().unicode()) {
    case u'H': AnalyseHeader(line, a); break;
    case u'Q':
        AnalyseRequest(line, a, b);
        GetQPatID(b, c);
        break;
    case u'P':
        AnalysePatientOrtho(line, a);
        AnalysePatient(line, b, c);
        break;
    case u'O':
        AnalyseTestOrder(line, a, b, c);
        AnalyseTestID(b, c, d);
        AnalyseKisNrOrthoR(c, d);
        GetKNRFromTest(a, b);
        break;
    case u'M': {
        AnalyseResultDetailM(line, a, b);
        AnalyseResultDetailROPos(line, c);
        for (const QString& pos : {b, c, QStringLiteral("1"), QStringLiteral("10")}) AnalyseResultDetailC6(a, d, pos);
        break;
    }
    default: {
        // R lines and anything else: every result reader, then the grade conversions on the value.
        AnalyseResult(line, a);
        AnalyseResultOrtho(line, a, b, c, d);
        {
            // A reader that cut the line once gets the same four texts.
            QString once[4];
            AnalyseResultOrtho(CASTMResultFields(line), CASTMRules::current(), once[0], once[1], once[2], once[3]);
            if (once[0] != a || once[1] != b || once[2] != c || once[3] != d) std::abort();
        }
        QString knr = b;
        GetKNR4IH1000(knr, line);
        GetKNRFromTest(knr, b);
        AnalyseResultDetailR(a, c, true);
        AnalyseResultDetailR1(a, d, false);
        QString orig = a, grade, ergC, ergD, ergE;
        mod_astm::CreateResult1(orig, grade);
        mod_astm::CreateResult2(a, grade, ergC, ergD, ergE);
        break;
    }
    }
    QString rest;
    NextDeliPos(line, QStringLiteral("|"), rest);
}

}  // namespace

HEMORA_FUZZ_TARGET(astm_records)
{
    if (size == 0) return;
    setRule(data[0]);
    const QByteArray bytes = hemora::fuzz::bytes(data + 1, size - 1);
    const QString text = hemora::fromAnsi(bytes);
    // The table decode gives what the code page's converter gives; the message cut as views the
    // same lines, the empty ones left out.
    if (text != QTextCodec::codecForName("Windows-1252")->toUnicode(bytes)) std::abort();
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")));
    CASTMWork::CASTMLines cut(text);
    QStringView viewed;
    for (const QString& line : lines) {
        readRecord(line);
        if (line.isEmpty()) continue;
        if (!cut.next(viewed) || viewed != line) std::abort();
    }
    if (cut.next(viewed)) std::abort();
}
