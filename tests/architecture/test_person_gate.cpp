// A person from outside reaches a master row or an admission only through the person gate: nobody
// else reads the master by name, birth date or number, reads the feed's cases, writes a person's
// identifying columns, or offers a writer of outside data that takes anything but a taken person.
#include "SourceScan.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// An entry excuses its file from the findings reported through add() in findings(), whatever rule
// they come from, not only the one its reason speaks of. Two rules do not ask this list: a
// person::Candidate built outside the gate, and a writer without the taken person.
const std::vector<Allowed> kAllowed = {
    {QStringLiteral("src/data/PersonMatch.h"), QStringLiteral("the gate")},
    {QStringLiteral("src/data/PersonMatch.cpp"), QStringLiteral("the gate")},
    {QStringLiteral("src/patients/Module6_search.cpp"), QStringLiteral("a typed search: the user marks the person")},
    {QStringLiteral("src/patients/frmPatListnew_search.cpp"), QStringLiteral("a typed search: the user marks the person")},
    {QStringLiteral("src/patients/Frm_MutterKind.cpp"), QStringLiteral("a typed search for mother or child, marked by the user")},
    {QStringLiteral("src/serology/frmHepaFunktion.cpp"), QStringLiteral("a typed search, marked by the user")},
    {QStringLiteral("src/patients/frmPatListnew_master.cpp"), QStringLiteral("a person's own correction of the master")},
    {QStringLiteral("src/hospital/CDBInPat.cpp"), QStringLiteral("the feed itself, writing and retiring its rows")},
    {QStringLiteral("src/patients/Module6_kis.cpp"), QStringLiteral("writer of outside data, taking a person::Taken")},
    {QStringLiteral("src/patients/Module6_kis.h"), QStringLiteral("the master version its writers take")},
    {QStringLiteral("src/hospital/Module7_patstamm.cpp"), QStringLiteral("writer of outside data, taking a person::Taken")},
    {QStringLiteral("src/data/Module5_Patient.cpp"), QStringLiteral("the master's table writer")},
    {QStringLiteral("src/patients/Module6_store.cpp"), QStringLiteral("the admission store, deciding the person again in its unit")},
    {QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("a new site's first rows")},
    {QStringLiteral("src/app/SiteCheck.cpp"), QStringLiteral("the site checker's rules, reading the feed's rows whole")},
    {QStringLiteral("src/hospital/CDBSAPANF.cpp"), QStringLiteral("the schema's view over the feed, read by case number")},
    {QStringLiteral("src/units/Mod_Write_and_Check_Leistung.cpp"),
     QStringLiteral("the ward of a billing line from the feed, no person taken")},
};

// Lines of a file the gate allows: the extended search lists candidates the user marks.
struct AllowedLines {
    QString path;
    // Both ends belong to the range.
    int from, to;
    QString reason;
};
// The range is tied to the file's present line numbers. When lines are added or removed above the
// extended search, move the range with it, or its reads are reported and other code falls under
// the excuse.
const std::vector<AllowedLines> kAllowedLines = {
    {QStringLiteral("src/patients/frmPateinneux1_kis.cpp"), 400, 460, QStringLiteral("the extended search: a list the user marks")},
};

bool lineAllowed(const QString& path, int line)
{
    return std::any_of(kAllowedLines.begin(), kAllowedLines.end(),
                       [&](const AllowedLines& a) { return a.path == path && line >= a.from && line <= a.to; });
}

// A bare alternation without parentheses of its own: put it into a pattern as (%1), or the anchors
// and boundaries around it bind to the first and last name only. The sex column, geschlecht, is
// added by the rules for writing and copying and plays no part in the rules for reading.
const QString kPersonColumns = QStringLiteral("name|vorname|gdat|gebdat|geburtsname|dvnr1|svnr");

// The SELECT must open the text, so a status message that merely quotes one ("SQL abgesetzt SELECT
// * FROM InPat ...") is no read. The dot matches line breaks too, for statements written over
// several lines. The pattern depends on the table and is therefore built anew on each call.
bool isRead(const QString& s, const char* table)
{
    const QRegularExpression re(QStringLiteral("^\\s*SELECT\\b.*\\bFROM\\s+%1\\b").arg(QString::fromLatin1(table)),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(s).hasMatch();
}

// Closing parentheses may stand between column and operator, so "UCASE(name) LIKE ?" is caught:
// name, then ")", then "LIKE ?". Equality and LIKE need a placeholder behind them, so a join such
// as a.name = b.name is no condition on a person.
bool personCondition(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("\\b(%1)\\b\\s*\\)*\\s*(=\\s*\\?|LIKE\\s*\\?|IN\\s*\\()").arg(kPersonColumns),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

// Looser than personCondition: "=" counts whatever follows it, and so does "<>". A statement that
// passes here names a person's number already, and findings() then does not report it as a search
// for a person.
bool pnrCondition(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("\\bpnr\\b\\s*\\)*\\s*(=|<>|IN\\s*\\()"), QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

// A SET list ("name = ?, vorname = ?") is no condition.
bool conditionPiece(const QString& s)
{
    // The comma behind a placeholder tells the two apart: "name = ?, vorname = ?" is a list, "Name
    // = ? AND vorname = ?" a condition. A lone "name = ?" has no such comma and is taken for a
    // condition.
    static const QRegularExpression list(QStringLiteral("\\?\\s*,"));
    return !list.match(s).hasMatch();
}

// Tells a whole statement from a loose piece of one, so that the rule for pieces does not judge an
// UPDATE's SET list or report a SELECT that the rule for reads has let through.
bool isStatement(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(SELECT|UPDATE|INSERT|DELETE)\\b"), QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

// namesColumn: the file names a person's column as a literal of its own (a built list may carry it).
bool identityWrite(const QString& s, bool namesColumn)
{
    // A new master row counts as an identity write whatever columns it lists.
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\s+INTO\\s+patstamm\\b"), QRegularExpression::CaseInsensitiveOption);
    // The lazy group stops at the first WHERE or at the end of the text, so a column that is only
    // compared is not taken for a written one: "SET Bgr = ? WHERE name = ?" captures just "Bgr =
    // ?".
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+patstamm\\s+SET\\b(.*?)(\\bWHERE\\b|$)"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("\\b(%1|geschlecht)\\s*=").arg(kPersonColumns),
                                           QRegularExpression::CaseInsensitiveOption);
    if (insert.match(s).hasMatch()) return true;
    const QRegularExpressionMatch m = update.match(s);
    if (!m.hasMatch()) return false;
    // When the text between SET and WHERE is blank or starts with the glue mark, the columns are
    // not readable from the statement, and namesColumn decides. A list with legible columns is
    // judged by those alone, so "SET Bgr = ?" passes even in a file that names a person's column
    // elsewhere.
    const QString set = m.captured(1);
    // A built column list may name any of them.
    const bool built = set.trimmed().isEmpty() || set.trimmed().startsWith(kGlue);
    return column.match(set).hasMatch() || (built && namesColumn);
}

// The writers of outside data: each takes the person the gate took.
const QStringList kWriters = {QStringLiteral("replacePatstamm"), QStringLiteral("kis_abgleich"),
                              QStringLiteral("Patientenstamm_Aendern"), QStringLiteral("Patientenstamm_Aendern4BGR"),
                              QStringLiteral("storeCase"), QStringLiteral("write_to_patstamm"),
                              QStringLiteral("write_to_patstamm_version"), QStringLiteral("write_to_Patdat"),
                              QStringLiteral("Write2SAPOrder"), QStringLiteral("storeNumber")};

// Findings come out file by file and, within a file, rule by rule, not by line. The detector test
// below compares the lines in just that order, so moving a rule changes its expected list.
std::vector<Finding> findings(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    // Captures the variable's name from a plain declaration such as "CDBInPat gw;"; the loop below
    // then looks for gw.Query( behind it.
    static const QRegularExpression inpatGateway(QStringLiteral("\\bCDBInPat\\s+(\\w+)\\s*;"));
    static const QRegularExpression duplicate(QStringLiteral("\\bDuplicateDBRow\\w*\\s*\\("));
    static const QRegularExpression duplicateColumn(QStringLiteral("^(%1|geschlecht)$").arg(kPersonColumns),
                                                    QRegularExpression::CaseInsensitiveOption);
    // Two shapes: a Candidate made on the spot, with a brace or parenthesis behind the type, and a
    // named list of them. A reference in a loop, "const person::Candidate& c", fits neither, so
    // reading the gate's candidates is free.
    static const QRegularExpression candidateBuilt(
        QStringLiteral("\\bperson::Candidate\\s*[{(]|\\b(?:QList|QVector|std::vector)\\s*<\\s*(?:person::)?Candidate\\s*>\\s+\\w+\\s*[;{=(]"));
    // The return type in front marks a declaration or definition; a plain call has none and is not
    // judged. Group 1 is the writer's name, group 2 its parameters up to the first closing
    // parenthesis. A writer returning something other than void, bool or QString is not matched
    // until its type is added here.
    static const QRegularExpression writerDecl(
        QStringLiteral("\\b(?:void|bool|QString)\\s+(?:\\w+::)*(%1)\\s*\\(([^)]*)\\)").arg(kWriters.join(QLatin1Char('|'))));
    for (const SourceFile& f : files) {
        const bool allowedFile = allowed(f.path, kAllowed);
        // The way out for findings that the two allow lists may excuse. Rules that hold in allowed
        // files too push into out directly.
        const auto add = [&](int line, const QString& what) {
            if (!allowedFile && !lineAllowed(f.path, line)) out.push_back({f.path, line, what});
        };
        static const QRegularExpression columnLiteral(QStringLiteral("^(%1|geschlecht)$").arg(kPersonColumns),
                                                      QRegularExpression::CaseInsensitiveOption);
        // Looks at the whole file, because a built column list is often put together away from its
        // UPDATE. The literal must be the column's name and nothing more: "DVNR1" counts, "dvnr1 =
        // ?" does not.
        const bool namesColumn = std::any_of(f.tokens.begin(), f.tokens.end(), [](const Token& t) {
            return t.kind == Token::Literal && columnLiteral.match(t.text).hasMatch();
        });
        // A loose piece like "Name = ?" does not say which table it is for. It is held against a
        // file only if a master read stands somewhere in it, before or after the piece.
        const bool readsMaster = std::any_of(f.statements.begin(), f.statements.end(),
                                             [](const Statement& s) { return isRead(s.text, "patstamm"); });
        for (const Statement& s : f.statements) {
            const QString text = s.text.simplified();
            // "WHERE pnr = ? AND dvnr1 = ?" is let through, as the person is already known there;
            // "WHERE aktiv = -1 AND dvnr1 = ?" is reported. The second branch takes the pieces
            // that are no statement of their own.
            if (isRead(s.text, "patstamm") && personCondition(s.text) && !pnrCondition(s.text))
                add(s.line, QStringLiteral("master read by name, birth date or number: ") + text);
            else if (readsMaster && !isStatement(s.text) && conditionPiece(s.text) && personCondition(s.text) && !pnrCondition(s.text))
                add(s.line, QStringLiteral("a condition on a person's name or number beside a master read: ") + text);
            // Not part of the chain above: a read of the feed is reported whatever its condition,
            // a case number included.
            if (isRead(s.text, "InPat")) add(s.line, QStringLiteral("the feed's cases read outside person::caseOf: ") + text);
            if (identityWrite(s.text, namesColumn)) add(s.line, QStringLiteral("a person's identifying columns written: ") + text);
        }
        for (auto it = inpatGateway.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The captured name consists of word characters only, so it goes into the pattern
            // without escaping.
            const QRegularExpression query(QStringLiteral("\\b%1\\s*\\.\\s*Query\\s*\\(").arg(m.captured(1)));
            // The search starts behind the declaration and takes the first call, so one declared
            // gateway gives at most one finding, placed at the call and not at the declaration.
            const QRegularExpressionMatch q = query.match(f.code, m.capturedEnd());
            if (q.hasMatch()) add(f.lineOf(q.capturedStart()), QStringLiteral("the feed's cases read through CDBInPat::Query"));
        }
        // Covers the qualified spelling, which needs no variable. The prefix exempts the class's
        // header as well as its source, whereas kAllowed lists the source alone. At most one
        // finding for a file, at the first place.
        if (f.code.contains(QStringLiteral("CDBInPat::Query")) && !f.path.startsWith(QStringLiteral("src/hospital/CDBInPat.")))
            add(f.lineOf(f.code.indexOf(QStringLiteral("CDBInPat::Query"))), QStringLiteral("CDBInPat::Query"));
        // A copy of a master row naming PATSTAMM and one of the identifying columns.
        for (auto it = duplicate.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The call is taken to reach to the next semicolon; without one, end is -1 and the
            // tokens up to the end of the file count. Token offsets and positions in f.code are
            // compared directly, so both must refer to the same text.
            const qsizetype end = f.code.indexOf(QLatin1Char(';'), m.capturedEnd());
            bool master = false, column = false;
            for (const Token& t : f.tokens) {
                if (t.offset < m.capturedEnd() || (end >= 0 && t.offset > end) || t.kind != Token::Literal) continue;
                master = master || t.text.compare(QLatin1String("PATSTAMM"), Qt::CaseInsensitive) == 0;
                column = column || duplicateColumn.match(t.text).hasMatch();
            }
            // Both literals are needed: "PATSTAMM" with "DVNR1" is reported, "PATSTAMM" with "BGR"
            // is not, since the blood group does not identify a person.
            if (master && column) add(f.lineOf(m.capturedStart()), QStringLiteral("a master row copied with a person's column changed"));
        }
        // The gate lists its candidates itself: a list built elsewhere decides over what its caller chose.
        if (!f.path.startsWith(QStringLiteral("src/data/PersonMatch.")))
            for (auto it = candidateBuilt.globalMatch(f.code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // Pushed past add(), so only the gate's own files may build a candidate, not the
                // others in kAllowed.
                out.push_back({f.path, f.lineOf(m.capturedStart()), QStringLiteral("a person::Candidate built outside the gate")});
            }
        if (f.code.contains(QRegularExpression(QStringLiteral("\\bPatstammVersion\\b"))))
            add(f.lineOf(f.code.indexOf(QStringLiteral("PatstammVersion"))), QStringLiteral("a master version composed outside its writers"));
        // Writers declared or defined without the taken person (allowed files included).
        for (auto it = writerDecl.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // It is enough that the word Taken stands somewhere in the parameter list, with or
            // without its namespace.
            if (!m.captured(2).contains(QStringLiteral("Taken")))
                out.push_back({f.path, f.lineOf(m.capturedStart()),
                               QStringLiteral("writer of outside data without person::Taken: ") + m.captured(1)});
        }
    }
    return out;
}

}  // namespace

TEST(PersonGate, DetectorSeesTheGuardedThings)
{
    const SourceFile f = parse(QStringLiteral("src/hospital/x.cpp"), QStringLiteral(R"(
        db.query(QStringLiteral("SELECT Pnr FROM patstamm WHERE aktiv = -1 AND dvnr1 = ?"), {lic});
        db.query(QStringLiteral("SELECT * FROM patstamm WHERE aktiv = -1 AND ") + QStringLiteral("Name = ? AND gdat = ?"), {n, g});
        where = QStringLiteral("Name = ? AND vorname = ?");
        db.query(QStringLiteral("SELECT * FROM patstamm WHERE UCASE(name) LIKE ?"), {n});
        db.query(QStringLiteral("SELECT * FROM InPat WHERE MAC = ? AND Aktiv = -1"), {mac});
        CDBInPat gw;
        const CInPats rows = gw.Query(w, o, db);
        db.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = ? WHERE pnr = ?"), {l, p});
        db.execute(QStringLiteral("UPDATE patstamm SET ") + sets.join(", ") + QStringLiteral(" WHERE pnr = ?"), v);
        mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), pnr, true, QStringLiteral("DVNR1"), lic, db1);
        Module6::PatstammVersion v;
        void Patientenstamm_Aendern4BGR(const QString& sPNR, const QString& sBGR, Database& db1);
        db.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {p});
        db.query(QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND dvnr1 = ?"), {p, l});
        status(QStringLiteral("SQL abgesetzt SELECT * FROM InPat WHERE MAC = '") + mac + QStringLiteral("'"));
        db.execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ?"), {b, p});
        const QString set = QStringLiteral("name = ?, vorname = ?, gebdat = ?");
        mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), pnr, true, QStringLiteral("BGR"), b, db1);
        QString Patientenstamm_Aendern4BGR(const person::Taken& who, const QString& sBGR, Database& db1);
        // db.query("SELECT * FROM InPat") in a comment
        void write_to_patstamm(const QString& Pnr, const QString& zuname, const QString& LIC, Database& db1);
        void write_to_Patdat(const QString& Pnr, const QString& aufnahme, const QString& kisnr, Database& db1);
        void Module6::Write2SAPOrder(const QString& pnr, const QString& aufnahme, Database& db1)
        void write_to_patstamm_version(const person::Taken& who, const QString& zuname, Database& db1);
        void write_to_Patdat(const person::Taken& who, const QString& aufnahme, Database& db1);
        const QList<person::Candidate> self{{pnr, QString()}};
        found.push_back(person::Candidate{n, QString()});
        void frmPatEdit1::storeNumber(const char* column, const QString& pnr, const QString& aufnahme, const QString& number)
        for (const person::Candidate& c : m.candidates) out << c.pnr;
    )"));
    const std::vector<Finding> got = findings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    // Statements come first (2 to 10), then the gateway's call (8), the copied row (11), the
    // candidates (27, 28), the master version (12) and the writers (13 to 29). The lines left out
    // are the counterexamples: reads by pnr, the blood group's write and copy, a SET list, a
    // quoted or commented read, and writers that take a person::Taken.
    EXPECT_EQ(lines, (QStringList{"2", "3", "4", "5", "6", "9", "10", "8", "11", "27", "28", "12", "13", "22", "23", "24", "29"}))
        << describe(got).toStdString();
}

// A failure lists the places found. The remedy is to go through the gate, or to add the file to
// kAllowed with its reason; for a candidate or a writer without the taken person only the first
// will do.
TEST(PersonGate, OnlyThePersonGateTakesAPersonFromOutside)
{
    const std::vector<Finding> got = findings(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}

namespace {

// An admission's case is its current row's: a read of its case, short case or day number that names
// no version reads a corrected case as well (the last of every version is no "current" on either
// engine), so a sample, order, bill or finding may go under a case she no longer has.
const std::vector<Allowed> kCaseReadsAllowed = {
    {QStringLiteral("src/app/SiteCheck.cpp"), QStringLiteral("the site checker's rules, naming rows of any version")},
    {QStringLiteral("src/patients/Module6_further.cpp"),
     QStringLiteral("the further admission's screen shows the last admission's day number, its current version first; nothing is "
                    "stored or sent under it")},
};

// Reports a SELECT on patdat that fetches a case column without asking for the current row. It has
// its own allow list; an entry in kAllowed does not help here.
std::vector<Finding> caseReads(const std::vector<SourceFile>& files)
{
    // The lazy group holds the column list up to the first "FROM patdat".
    static const QRegularExpression read(QStringLiteral("^\\s*SELECT\\b(.*?)\\bFROM\\s+patdat\\b"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression caseColumn(QStringLiteral("\\b(kisnr|INTNUMMER|TAGESNUMM)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression current(QStringLiteral("\\baktiv\\s*=\\s*-1\\b"), QRegularExpression::CaseInsensitiveOption);
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, kCaseReadsAllowed)) continue;
        for (const Statement& s : f.statements) {
            const QRegularExpressionMatch m = read.match(s.text);
            // The case column is looked for in the column list only, the current mark in the whole
            // statement. So "SELECT pnr FROM patdat WHERE kisnr = ?" passes: it searches by a case
            // but does not fetch one.
            if (m.hasMatch() && caseColumn.match(m.captured(1)).hasMatch() && !current.match(s.text).hasMatch())
                out.push_back({f.path, s.line, QStringLiteral("an admission's case read of every version: ") + s.text.simplified()});
        }
    }
    return out;
}

}  // namespace

TEST(PersonGate, DetectorSeesACaseReadOfEveryVersion)
{
    const SourceFile f = parse(QStringLiteral("src/instruments/x.cpp"), QStringLiteral(R"(
        db.query(QStringLiteral("SELECT kisnr FROM patdat WHERE PNR = ? ORDER BY aufnahme"), {p});
        db.query(QStringLiteral("SELECT TAGESNUMM, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {p, a});
        db.query(QStringLiteral("SELECT d.INTNUMMER FROM Patdat d WHERE d.pnr = ?"), {p});
        db.query(QStringLiteral("SELECT pnr FROM patdat WHERE kisnr = ?"), {k});
        db.query(QStringLiteral("SELECT kisnr FROM Patdat d WHERE d.pnr = ? AND d.aktiv = -1 ORDER BY aufnahme, wannein"), {p});
    )"));
    const std::vector<Finding> got = caseReads({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    EXPECT_EQ(lines, (QStringList{"2", "4"})) << describe(got).toStdString();
}

TEST(PersonGate, AnAdmissionsCaseIsReadFromItsCurrentRow)
{
    const std::vector<Finding> got = caseReads(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}
