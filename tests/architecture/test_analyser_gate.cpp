// An analyser result is filed only under the sample, test, unit and person its records name: one
// gate (CASTMWork::orderForResult) finds its order, and nobody else calls the result writers, looks
// up a waiting order by sample number, writes a "RESULT" row, reads a sample, unit or test out of
// an O or R record, or compares O or R lines as whole texts.
#include "SourceScan.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

const std::vector<Allowed> kAllowed = {
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.h"), QStringLiteral("the gate and the result writers")},
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), QStringLiteral("the gate, the result writers and their rows")},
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

// Where an O or R record's fields are cut: the gate, the record readers, and the readers of what a
// stored record says that no decision of the gate's is made on.
const std::vector<Allowed> kRecordCutters = {
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), QStringLiteral("the filing gate")},
    {QStringLiteral("src/instruments/astm/CASTMResultIntake.h"), QStringLiteral("the filing gate's declarations")},
    {QStringLiteral("src/instruments/astm/CASTMParser.h"), QStringLiteral("the record readers")},
    {QStringLiteral("src/instruments/astm/CASTMParser.cpp"), QStringLiteral("the record readers")},
    {QStringLiteral("src/instruments/astm/CASTMCut.h"), QStringLiteral("the field cutter itself")},
    {QStringLiteral("src/instruments/astm/CASTMCut.cpp"), QStringLiteral("the field cutter itself")},
    {QStringLiteral("src/instruments/astm/CASTMResultDetail.cpp"), QStringLiteral("the value components of a stored R line, for the takeover")},
    {QStringLiteral("src/app/SiteCheck.cpp"), QStringLiteral("the site check, reading as the filing gate reads")},
};
const QStringList kMarkers = {QStringLiteral("markTaken"), QStringLiteral("WriteHemoraErgEinOrtho"), QStringLiteral("WriteHemoraErgEinKTOrtho")};
// Calls that mark a run, file a result or compare a person: no link setting may decide them.
const QStringList kDeciders = {QStringLiteral("takeOver"), QStringLiteral("markTaken"), QStringLiteral("WriteHemoraErgEinOrtho"),
                               QStringLiteral("WriteHemoraErgEinKTOrtho"), QStringLiteral("WriteFinalResult2Hemora"),
                               QStringLiteral("WriteFinalResult2HemoraOrtho"), QStringLiteral("otherPerson"), QStringLiteral("sameName"),
                               QStringLiteral("store")};

// A cut of an O or R record by field: the record named as such in the expression before the cut.
bool cutsARecord(const SourceFile& f, qsizetype at)
{
    const QString before = f.code.mid(std::max<qsizetype>(0, at - 60), std::min<qsizetype>(at, 60));
    static const QRegularExpression record(QStringLiteral("(\\bASTM[OR]\\b|\\bsASTM[OR]\\b|\\b[xn]\\.[or]\\b|\\b[orOR]Line\\b|\\b[or]\\s*[,)]|\\b[or]\\.section)"));
    return record.match(before).hasMatch();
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
        if (!allowed(f.path, kRecordCutters)) {
            for (const QString& w : {QStringLiteral("resultNames"), QStringLiteral("orderNames")})
                for (const qsizetype at : callsOf(f, w)) add(f.lineOf(at), QStringLiteral("a result's names read: ") + w);
            // The O's names kept for the results after it: its reader is called by the name of its object.
            for (const Token& t : f.tokens)
                if (t.kind == Token::Identifier && t.text == QLatin1String("OrderNamesOf"))
                    add(t.line, QStringLiteral("a result's names read: OrderNamesOf"));
            static const QRegularExpression fields(QStringLiteral("\\bCASTMFields\\s*<|\\bCASTMCut\\s*::\\s*at\\s*\\("));
            for (auto it = fields.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                if (cutsARecord(f, m.capturedEnd())) add(f.lineOf(m.capturedStart()), QStringLiteral("an O or R record cut: ") + m.captured());
            }
            static const QRegularExpression section(QStringLiteral("section\\s*\\(\\s*(QLatin1Char\\s*\\(\\s*)?'\\|'"));
            for (auto it = section.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                if (cutsARecord(f, m.capturedStart())) add(f.lineOf(m.capturedStart()), QStringLiteral("an O or R record cut: section('|'"));
            }
        }
        if (!allowed(f.path, {{QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), QStringLiteral("the takeover gate's writer")}}))
            for (const Token& t : f.tokens)
                if (t.kind == Token::Identifier && kMarkers.contains(t.text)) add(t.line, QStringLiteral("a run marked outside takeOver: ") + t.text);
        // The link's setting deciding a mark, a filing or a person check.
        for (const SourceFile::Function& fn : f.functions()) {
            bool readsLink = false, decides = false;
            int line = fn.line;
            for (const Token& t : f.tokens) {
                if (t.offset < fn.bodyBegin || t.offset >= fn.bodyEnd) continue;
                if (t.kind == Token::Literal && t.text == QLatin1String("ASTM")) readsLink = true, line = t.line;
                if (t.kind == Token::Identifier && kDeciders.contains(t.text)) decides = true;
            }
            if (readsLink && decides) add(line, QStringLiteral("the setting ASTM read where a run is marked, filed or a person compared: ") + fn.qualified);
        }
        // An answer is known by what it says: O or R lines compared whole (a sequence number or a
        // blank makes a copy new) only inside sameAnswer, which compares what they name.
        {
            static const QString rec = QStringLiteral("(\\bs?ASTM[OR]\\b|(\\.|->)[or]\\b(?!\\s*\\()|\\b[orOR]Line\\b)");
            static const QRegularExpression whole(rec + QStringLiteral("\\s*[!=]=(?!=)|(?<![<>!=])[!=]=\\s*") + rec);
            static const QRegularExpression sql(QStringLiteral("\\bASTM[OR]\\s*(=|<>|\\bLIKE\\b)\\s*\\?"), QRegularExpression::CaseInsensitiveOption);
            const auto inSameAnswer = [&](qsizetype at) {
                if (f.path != QLatin1String("src/instruments/astm/CASTMResultIntake.cpp")) return false;
                for (const SourceFile::Function& fn : f.functions())
                    if (fn.qualified.endsWith(QLatin1String("sameAnswer")) && at >= fn.bodyBegin && at < fn.bodyEnd) return true;
                return false;
            };
            for (auto it = whole.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                if (!inSameAnswer(m.capturedStart())) add(f.lineOf(m.capturedStart()), QStringLiteral("O or R lines compared whole: ") + m.captured());
            }
            for (const Statement& st : f.statements)
                if (sql.match(st.text).hasMatch()) add(st.line, QStringLiteral("O or R lines compared whole: ") + st.text.simplified());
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
    EXPECT_TRUE(findings({parse(QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), f.code)}).empty());
    EXPECT_EQ(findings({parse(QStringLiteral("src/instruments/astm/CASTMParser.cpp"), f.code)}).size(), 7u);
}

// A record cut by field, a run marked, or the link's setting deciding a mark, a filing or a person.
TEST(AnalyserGate, DetectorSeesRecordCutsMarksAndTheLinkDeciding)
{
    const SourceFile f = parse(QStringLiteral("src/instruments/astm/CASTMServer.cpp"), QStringLiteral(R"src(
        const QString testId = x.r.section(QLatin1Char('|'), 2, 2);
        const CASTMWork::ResultNames n = CASTMWork::resultNames(o, r, rules);
        const auto sample = CASTMCut::at(rLine, fieldDelimiter(), 3);
        const CASTMFields<31> of(x.o);
        gw.WriteHemoraErgEinKTOrtho(a, p, a2, t, k, w, u, knr, bart, db);
        void mark(Database& db) {
            if (settings::integer(QStringLiteral("ASTM")) != 3) return;
            takeOver(db, t);
        }
        void person(Database& db) {
            if (settings::integer(QStringLiteral("ASTM")) == 3) return;
            ok = person::sameName(a, b);
        }
        const QString ward = key.section(QLatin1Char('|'), 0, 0);
        void show() { if (settings::integer(QStringLiteral("ASTM")) == 3) LoadResult4RHFO(); }
        if (a.o == x.o && a.r == rLine) return;
        db.query(QStringLiteral("SELECT PNR FROM ASTMSampleDetail WHERE ASTMR = ?"), {x.r});
        if (d.ASTMO != sent || count == n.unit) return;
        const CASTMWork::OrderNames order = CASTMWork::orderNames(x.o, rules);
        CASTMWork::OrderNamesOf ordersRead(rules);
    )src"));
    const std::vector<Finding> got = findings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(lines, (QStringList{"2", "3", "4", "5", "6", "8", "12", "17", "17", "18", "19", "20", "21"})) << describe(got).toStdString();
    // Inside sameAnswer a compare is the gate's own.
    const SourceFile gate = parse(QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"), QStringLiteral(R"src(
        bool sameAnswer(const AnswerLines& stored, const AnswerLines& received, const ResultReading& rules) { return stored.r == received.r; }
        bool other(const AnswerLines& stored, const AnswerLines& received) { return stored.r == received.r; }
    )src"));
    const std::vector<Finding> own = findings({gate});
    ASSERT_EQ(own.size(), 1u) << describe(own).toStdString();
    EXPECT_EQ(own.front().line, 3);
}

TEST(AnalyserGate, OnlyTheGateFilesAnAnalyserResult)
{
    std::vector<SourceFile> files = loadAll();
    for (const QString& t : filesUnder(QStringLiteral("tools"))) files.push_back(load(t));
    const std::vector<Finding> got = findings(files);
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}

namespace {

// A name that holds a file or folder as some machine names it.
bool namesAPath(const QString& identifier)
{
    static const QRegularExpression path(QStringLiteral("^(file|dir|folder|path)_?$|path|folder"), QRegularExpression::CaseInsensitiveOption);
    return path.match(identifier).hasMatch();
}

// The identifiers of the code from `from` to the end of its statement.
QStringList identifiersToEnd(const SourceFile& f, qsizetype from)
{
    QStringList out;
    for (const Token& t : f.tokens) {
        if (t.offset < from) continue;
        if (t.kind == Token::Punct && t.text == QLatin1String(";")) break;
        if (t.kind == Token::Identifier) out << t.text;
    }
    return out;
}

// Around the exchange: a run known by its file's time, a work file written outside the folder's
// claim, a lock keyed by a path (one folder or file has as many names as machines reach it by).
std::vector<Finding> exchangeFindings(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    static const QRegularExpression fromTime(QStringLiteral("\\b(\\w+)\\s*=[^;]*\\blastModified\\s*\\("));
    static const QRegularExpression takes(QStringLiteral("\\b(Take|AutoVueRun|autoVueRun_)\\b"));
    for (const SourceFile& f : files) {
        const auto add = [&](int line, const QString& what) { out.push_back({f.path, line, what}); };
        QStringList timed;
        for (auto it = fromTime.globalMatch(f.code); it.hasNext();) timed << it.next().captured(1);
        for (auto it = takes.globalMatch(f.code); it.hasNext();) {
            const auto m = it.next();
            const qsizetype end = f.code.indexOf(QLatin1Char(';'), m.capturedEnd());
            const QString rest = f.code.mid(m.capturedStart(), end < 0 ? -1 : end - m.capturedStart());
            bool fed = rest.contains(QRegularExpression(QStringLiteral("\\blastModified\\s*\\(")));
            for (const QString& n : timed) fed = fed || rest.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(n)));
            if (fed) add(f.lineOf(m.capturedStart()), QStringLiteral("a file's time handed to a takeover: ") + rest.simplified().left(80));
        }
        if (f.path != QLatin1String("src/instruments/astm/CASTMRequestFile.cpp") && f.path != QLatin1String("src/instruments/astm/CASTMRequestFile.h")) {
            const auto fns = f.functions();
            for (const qsizetype at : callsOf(f, QStringLiteral("WriteNewRequestfile"))) {
                const SourceFile::Function* in = nullptr;
                for (const auto& fn : fns)
                    if (at >= fn.bodyBegin && at < fn.bodyEnd) in = &fn;
                const bool claimed = in && in->qualified == QLatin1String("CASTMServer::sendOpenOrders") &&
                                     f.code.mid(in->bodyBegin, at - in->bodyBegin).contains(QStringLiteral("claimFolder("));
                if (!claimed) add(f.lineOf(at), QStringLiteral("the work file written without the folder's claim"));
            }
        }
        for (const Statement& s : f.statements)
            if (s.text.contains(QStringLiteral("hashtext(")))
                for (const QString& id : identifiersToEnd(f, s.offset))
                    if (namesAPath(id)) add(s.line, QStringLiteral("a lock keyed by a path: ") + id);
        for (const QString& call : {QStringLiteral("lockKey"), QStringLiteral("lockKeys")})
            for (const qsizetype at : callsOf(f, call))
                for (const QString& id : identifiersToEnd(f, at))
                    if (namesAPath(id)) add(f.lineOf(at), QStringLiteral("a lock keyed by a path: ") + id);
    }
    return out;
}

}  // namespace

TEST(AnalyserGate, DetectorSeesFileTimesUnclaimedWorkFilesAndPathLocks)
{
    const SourceFile f = parse(QStringLiteral("src/serology/x.cpp"), QStringLiteral(R"src(
        void read(const QString& path) { stamp_ = QFileInfo(path).lastModified().toString(); }
        void show() { autoVueRun_ = {file_, key, stamp_}; }
        const CASTMWork::Take t{p, a, r, {}, {}, k, test, QFileInfo(f).lastModified().toString(), u};
        void send(const Released& r) { CASTMWork::WriteNewRequestfile(r, s, w, sent, 0, db); }
        db.scalar(QStringLiteral("SELECT pg_try_advisory_lock(hashtext('hemora-astm-folder'), hashtext(CAST(? AS text)))"), {folder_});
        hemora::db::lockKey(db, QStringLiteral("ASTMSamples"), {kisnr, test, file});
        db.scalar(QStringLiteral("SELECT pg_try_advisory_lock(hashtext('hemora-astm-folder'), hashtext(CAST(? AS text)))"), {id_});
        hemora::db::lockKey(db, QStringLiteral("ASTMSamples"), {kisnr, test, digest});
        const QString when = QDateTime::currentDateTime().toString(); autoVueRun_ = {path_, key, when, digest};
    )src"));
    const std::vector<Finding> got = exchangeFindings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(lines, (QStringList{"3", "4", "5", "6", "7"})) << describe(got).toStdString();
    // The server's work file under its claim.
    const SourceFile server = parse(QStringLiteral("src/instruments/astm/CASTMServer.cpp"), QStringLiteral(R"src(
        bool CASTMServer::sendOpenOrders(db::Database& db, bool repeat)
        {
            if (!run_ && !(own = claimFolder(db))) return false;
            releasedHere("x", [&](const Released& r) { CASTMWork::WriteNewRequestfile(r, sender_, workFile(), sent, 0, db); });
        }
    )src"));
    EXPECT_TRUE(exchangeFindings({server}).empty()) << describe(exchangeFindings({server})).toStdString();
}

TEST(AnalyserGate, ARunIsKnownByItsRecordsAndAFolderByItsId)
{
    std::vector<SourceFile> files = loadAll();
    for (const QString& t : filesUnder(QStringLiteral("tools"))) files.push_back(load(t));
    const std::vector<Finding> got = exchangeFindings(files);
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}
