// An analyser result is filed only under the sample, test, unit and person its records name: one
// gate (CASTMWork::orderForResult) finds its order, and nobody else calls the result writers, looks
// up a waiting order by sample number, writes a "RESULT" row, or reads a sample, unit or test out of
// an O or R record.
#include "SourceScan.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

const std::vector<Allowed> kAllowed = {
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.h"), QStringLiteral("the gate and the result writers")},
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), QStringLiteral("the gate, the result writers and their rows")},
    {QStringLiteral("src/instruments/astm/CASTMServer.cpp"), QStringLiteral("the writers' one caller, with what the gate filed")},
};
const std::vector<Allowed> kReaders = {
    {QStringLiteral("src/instruments/astm/CASTMParser.h"), QStringLiteral("the record readers")},
    {QStringLiteral("src/instruments/astm/CASTMParser.cpp"), QStringLiteral("the record readers")},
};

const QStringList kWriters = {QStringLiteral("WriteFinalResult2Hemora"), QStringLiteral("WriteFinalResult2HemoraOrtho")};
const QStringList kRecordReaders = {QStringLiteral("AnalyseTestOrder"), QStringLiteral("GetKNRFromTest"),
                                    QStringLiteral("AnalyseKisNrOrthoR")};

bool names(const QString& s, const char* word)
{
    return s.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QString::fromLatin1(word)), QRegularExpression::CaseInsensitiveOption));
}

// SQL that writes a "RESULT" row: an insert naming it, or an update setting it.
bool writesResult(const QString& s)
{
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\b.*'RESULT'"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\b.*?\\bSET\\b(.*?)(\\bWHERE\\b|$)"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (insert.match(s).hasMatch()) return true;
    const QRegularExpressionMatch m = update.match(s);
    return m.hasMatch() && m.captured(1).contains(QStringLiteral("'RESULT'"), Qt::CaseInsensitive);
}

std::vector<Finding> findings(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    static const QRegularExpression resultAssigned(
        QStringLiteral("\\b(ASTMStatus|DetailStatus)\\s*=\\s*(QStringLiteral|QString::fromLatin1|QLatin1String)?\\s*\\(?\\s*\"RESULT\""),
        QRegularExpression::CaseInsensitiveOption);
    for (const SourceFile& f : files) {
        const bool gate = allowed(f.path, kAllowed);
        const auto add = [&](int line, const QString& what) { out.push_back({f.path, line, what}); };
        if (!gate) {
            for (const QString& w : kWriters)
                for (const qsizetype at : callsOf(f, w)) add(f.lineOf(at), QStringLiteral("a result writer called: ") + w);
            for (const Statement& s : f.statements)
                if (names(s.text, "KISNR") && names(s.text, "WAITR"))
                    add(s.line, QStringLiteral("a waiting order looked up by sample number: ") + s.text.simplified());
            // Conditions added one by one: a function naming both the sample number and "WAITR".
            for (const SourceFile::Function& fn : f.functions()) {
                const QString body = fn.body(f);
                if (!body.contains(QStringLiteral("CSQLWheres"))) continue;
                bool kisnr = false, waitr = false;
                int line = fn.line;
                for (const Token& t : f.tokens) {
                    if (t.kind != Token::Literal || t.offset < fn.bodyBegin || t.offset >= fn.bodyEnd) continue;
                    if (names(t.text, "KISNR")) kisnr = true, line = t.line;
                    if (names(t.text, "WAITR")) waitr = true;
                }
                if (kisnr && waitr) add(line, QStringLiteral("conditions on sample number and \"WAITR\" in ") + fn.qualified);
            }
            for (auto it = resultAssigned.globalMatch(f.code); it.hasNext();)
                add(f.lineOf(it.next().capturedStart()), QStringLiteral("a \"RESULT\" status set"));
            for (const Statement& s : f.statements)
                if (writesResult(s.text)) add(s.line, QStringLiteral("a \"RESULT\" row written: ") + s.text.simplified());
        }
        if (!gate && !allowed(f.path, kReaders))
            for (const QString& r : kRecordReaders)
                for (const qsizetype at : callsOf(f, r)) add(f.lineOf(at), QStringLiteral("an O record's sample, unit or test read: ") + r);
    }
    return out;
}

}  // namespace

TEST(AnalyserGate, DetectorSeesTheGuardedThings)
{
    const SourceFile f = parse(QStringLiteral("src/serology/x.cpp"), QStringLiteral(R"src(
        CASTMWork::WriteFinalResult2Hemora(pnr, auf, test, s, k, knr, b, o, p, r, t, db);
        ok = WriteFinalResult2HemoraOrtho(pnr, auf, test, s, k, o, p, r, t, knr, b, c, db);
        db.query(QStringLiteral("SELECT * FROM ASTMSamples WHERE KISNR = ? AND ") + QStringLiteral("ASTMSTATUS = 'WAITR'"), {k});
        void find(const QString& k, Database& db) {
            CSQLWheres w;
            w.Add(QStringLiteral("KISNR = ?"), QString(), {k});
            w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
        }
        s.ASTMStatus = QStringLiteral("RESULT");
        db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, ASTMSTATUS) VALUES (?, 'RESULT')"), {p});
        db.execute(QStringLiteral("UPDATE ASTMSampleDetail SET DETAILSTATUS = 'RESULT' WHERE PNR = ?"), {p});
        CASTMWork::AnalyseTestOrder(o, status, test, kisnr);
        CASTMWork::GetKNRFromTest(knr, specimen);
        AnalyseKisNrOrthoR(specimen, kisnr);
        db.query(QStringLiteral("SELECT * FROM ASTMSamples WHERE PNR = ? AND ASTMSTATUS = 'RESULT'"), {p});
        db.execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK' WHERE ASTMSTATUS = 'RESULT'"));
        db.query(QStringLiteral("SELECT * FROM ASTMSamples WHERE KISNR = ? AND ASTMSTATUS = 'RESULT'"), {k});
        void other(Database& db) {
            CSQLWheres w;
            w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
        }
        // WriteFinalResult2Hemora(a) in a comment, and "KISNR WAITR" there too
        bool same = s.ASTMStatus == QStringLiteral("RESULT");
    )src"));
    const std::vector<Finding> got = findings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    EXPECT_EQ(lines, (QStringList{"2", "3", "4", "7", "10", "11", "12", "13", "14", "15"})) << describe(got).toStdString();
    // The gate's own files may; the readers only read.
    EXPECT_TRUE(findings({parse(QStringLiteral("src/instruments/astm/CASTMServer.cpp"), f.code)}).empty());
    EXPECT_EQ(findings({parse(QStringLiteral("src/instruments/astm/CASTMParser.cpp"), f.code)}).size(), 7u);
}

TEST(AnalyserGate, OnlyTheGateFilesAnAnalyserResult)
{
    std::vector<SourceFile> files = loadAll();
    for (const QString& t : filesUnder(QStringLiteral("tools"))) files.push_back(load(t));
    const std::vector<Finding> got = findings(files);
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}
