// A unit is what its label says: its ABO/RhD code is read by the published table alone (a site's
// BCCode2BGR rows only by its one lookup), its donation number by the one reader with its flags and
// check character, and a request's count changes only through its writer for the request served.
#include "SourceScan.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// Files that findings() passes over whole: the path is tested before a token or statement is
// looked at, so an entry here also lifts the count, BCCode2BGR and cut checks from that file, not
// only the code check. The scans further down, for stripped numbers, presence reads and Readings,
// keep their own exceptions and do not ask this list.
const std::vector<Allowed> kAllowed = {
    {QStringLiteral("src/data/Isbt128.cpp"), QStringLiteral("the published table of ABO/RhD codes")},
    {QStringLiteral("src/data/Module8_units.cpp"), QStringLiteral("the one reader of a donation number")},
    {QStringLiteral("src/data/Module8_texts.cpp"), QStringLiteral("StripLeadingEquals, only ever before tstknr (AStrippedNumberIsAlwaysReadByTheOneReader)")},
};

// The writers of a request's count: the one for a unit (requests::count), the request's own
// screens, and the antigen typing's own lists.
const std::vector<Allowed> kCountWriters = {
    {QStringLiteral("src/data/Module8_requests.cpp"), QStringLiteral("requests::count, the one writer of a unit's count")},
    {QStringLiteral("src/data/DB_UPDATE_status.cpp"), QStringLiteral("update_patkr_a, the request's own screen")},
    {QStringLiteral("src/serology/frmAnaAK4Kons_commit.cpp"), QStringLiteral("the typing request closing its ordinary request, and its own list")},
    {QStringLiteral("src/serology/frmAnaAK4Kons.cpp"), QStringLiteral("the typing request's own list (aktiv -2)")},
    {QStringLiteral("src/serology/frmAK4KonsZuweis_units.cpp"), QStringLiteral("the typing request's own list (aktiv -2)")},
};

// The folders that read unit numbers: a number is cut or stripped there only by the reader.
const QStringList kUnitFolders = {QStringLiteral("src/data/"), QStringLiteral("src/units/"), QStringLiteral("src/instruments/"),
                                  QStringLiteral("src/serology/"), QStringLiteral("src/patients/")};

// The pattern is anchored at both ends and minds its case, so the literal must be the code and
// nothing else: "5100" and "Mq00" match, "51000" and "MQ00" do not.
bool isAboRhCodeLiteral(const QString& literal)
{
    static const QRegularExpression code(
        QStringLiteral("^(5100|9500|6200|0600|7300|1700|8400|2800|5500|6600|7700|8800|M[a-z]00)$"));
    return code.match(literal).hasMatch();
}

// An UPDATE of a request row's count.
bool countChange(const QString& statement)
{
    // The lazy capture stops at the first WHERE or at the end of the text, so only the SET list is
    // handed on; a count merely compared in the condition is no change. Dots match line breaks
    // too, since a statement may run over several lines.
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+patkr_a\\s+SET\\s+(.*?)(\\bWHERE\\b|$)"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // An equals sign must follow the name: "k_rest = k_rest + 1" matches at its first k_rest,
    // while "aktiv = 0" holds nothing to find.
    static const QRegularExpression count(QStringLiteral("\\b(k_rest|kanz)\\s*="), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = update.match(statement);
    return m.hasMatch() && count.match(m.captured(1)).hasMatch();
}

// A read of the site's code table: only its one lookup reads it.
bool readsSiteCodes(const QString& statement)
{
    // FROM or JOIN must stand right before the name, so a message text that only mentions the
    // table is not taken for a read.
    static const QRegularExpression read(QStringLiteral("\\b(FROM|JOIN)\\s+BCCode2BGR\\b"), QRegularExpression::CaseInsensitiveOption);
    return read.match(statement).hasMatch();
}

// An UPDATE of a request row's count whose condition does not name the product.
bool countWithoutProduct(const QString& statement)
{
    // Unlike in countChange, the capture runs to the end, because both the SET list and the
    // condition are needed here.
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+patkr_a\\s+SET\\s+(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = update.match(statement);
    if (!m.hasMatch()) return false;
    const QString rest = m.captured(1);
    // The first WHERE parts the two halves; -1 means there is no condition and the whole rest is
    // the SET list.
    const qsizetype where = rest.indexOf(QStringLiteral("WHERE"), 0, Qt::CaseInsensitive);
    const QString set = where < 0 ? rest : rest.left(where);
    static const QRegularExpression count(QStringLiteral("\\b(k_rest|kanz)\\s*="), QRegularExpression::CaseInsensitiveOption);
    if (!count.match(set).hasMatch()) return false;
    static const QRegularExpression bart(QStringLiteral("\\bbart\\b"), QRegularExpression::CaseInsensitiveOption);
    // Without a condition the change hits every row of patkr_a, which counts as a missing product.
    // Otherwise bart is sought from WHERE on, since a bart that is only assigned does not narrow
    // the rows. "SET kanz = ?, k_rest = ? WHERE pnr = ?" gives true; with "AND RTRIM(BART) = ?"
    // added it gives false.
    return where < 0 || !bart.match(rest.mid(where)).hasMatch();
}

// Within a file the findings come as code literals first, then statements, then cuts. The detector
// test compares the lines in just that order, so swapping the loops changes its expected list.
std::vector<Finding> findings(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    // A cut is left(13) or first(13); a strip is known by its question, startsWith with an equals
    // sign, in the spellings listed here, and a further spelling has to be added to be seen. The
    // pattern runs over f.code, which must still hold the literals but no comments for the
    // detector test to pass.
    static const QRegularExpression cut(QStringLiteral(
        "\\b(left|first)\\s*\\(\\s*13\\s*\\)|startsWith\\s*\\(\\s*(QLatin1Char\\s*\\(\\s*'='\\s*\\)|u'='|'='|QStringLiteral\\s*\\(\\s*\"=\"\\s*\\)|"
        "QLatin1String\\s*\\(\\s*\"=\"\\s*\\)|\"=\")\\s*\\)"));
    for (const SourceFile& f : files) {
        if (allowed(f.path, kAllowed)) continue;
        for (const Token& t : f.tokens)
            if (t.kind == Token::Literal && isAboRhCodeLiteral(t.text))
                out.push_back({f.path, t.line, QStringLiteral("ABO/RhD code \"%1\" read outside the published table").arg(t.text)});
        for (const Statement& s : f.statements) {
            // The product is asked first and without regard to kCountWriters: being a listed
            // writer does not excuse a condition without bart. The else keeps one statement from
            // being reported for both reasons.
            if (countWithoutProduct(s.text))
                out.push_back({f.path, s.line, QStringLiteral("request count changed without its product: ") + s.text.simplified()});
            else if (countChange(s.text) && !allowed(f.path, kCountWriters))
                out.push_back({f.path, s.line, QStringLiteral("request count changed outside requests::count: ") + s.text.simplified()});
            // This check stands apart from the chain above, so a count change that also selects
            // from BCCode2BGR yields two findings.
            if (readsSiteCodes(s.text) && f.path != QLatin1String("src/archive/mod_ldgaqrm.cpp"))
                out.push_back({f.path, s.line, QStringLiteral("BCCode2BGR read outside its lookup: ") + s.text.simplified()});
        }
        const bool unitFolder = std::any_of(kUnitFolders.begin(), kUnitFolders.end(),
                                            [&](const QString& d) { return f.path.startsWith(d); });
        // Elsewhere a length of 13 or a leading "=" may belong to some other text, so files
        // outside the unit folders get the literal and statement checks only.
        if (!unitFolder) continue;
        for (auto it = cut.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.push_back({f.path, f.lineOf(m.capturedStart()),
                           QStringLiteral("a unit number cut or stripped by hand: ") + m.captured(0)});
        }
    }
    return out;
}

}  // namespace

TEST(UnitIdentity, DetectorSeesTheGuardedThings)
{
    const SourceFile f = parse(QStringLiteral("src/units/x.cpp"), QStringLiteral(R"(
        const char* k = "5100";
        auto q = QStringLiteral("Mq00");
        db.execute(QStringLiteral("UPDATE patkr_a SET k_rest = k_rest + 1 WHERE pnr = ? AND aufnahme = ?"), {p, a});
        db.execute(QStringLiteral("UPDATE patkr_a SET kanz = ?, ") + QStringLiteral("k_rest = ? WHERE pnr = ?"), {k, r, p});
        db.execute(QStringLiteral("UPDATE patkr_a SET k_rest = 0 WHERE pnr = ? AND RTRIM(BART) = ?"), {p, b});
        db.execute(QStringLiteral("UPDATE patkr_a SET aktiv = 0 WHERE pnr = ?"), {p});
        knr = knr.left(13);
        if (v.startsWith(QLatin1Char('='))) v = v.mid(1);
        // "6200" in a comment, knr.left(13) too
        QString s = "51000";
        db.execute(QStringLiteral("UPDATE patkr_a SET K_rest = K_rest + 1 WHERE pnr = ? AND RTRIM(BART) = ? OR 1 = 1"), {p, b});
        auto k = db.query(QStringLiteral("SELECT BGR FROM BCCode2BGR WHERE BCCode = ?"), {c});
        if (v.startsWith(QLatin1String("="))) v = v.mid(1);
        platform::MsgBox(QStringLiteral("steht nicht in der Tabelle BCCode2BGR!"));
    )"));
    const std::vector<Finding> got = findings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    // In the sample, 2 and 3 are codes, 4 and 5 lack the product, 6 and 12 name it but stand
    // outside the writers, 13 reads the table, and 8, 9 and 14 are cuts. Silent are 7, which sets
    // no count, the comment in 10, the five digits in 11 and the message in 15.
    EXPECT_EQ(lines, (QStringList{"2", "3", "4", "5", "6", "12", "13", "8", "9", "14"})) << describe(got).toStdString();
}

TEST(UnitIdentity, OnlyTheIsbtReaderReadsCodesAndNumbersAndCountsNameTheirProduct)
{
    const std::vector<Finding> got = findings(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}

// The stripped "=" is only half of a scanned number's reading: each function that strips it hands
// the number to the reader after, so its flags and check character are read too.
std::vector<Finding> strippedWithoutReader(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        // Its definition, and its declaration in a header, are no use of it.
        if (f.path == QLatin1String("src/data/Module8_texts.cpp") || f.path.endsWith(QLatin1String(".h"))) continue;
        const std::vector<SourceFile::Function> fns = f.functions();
        for (const qsizetype at : callsOf(f, QStringLiteral("StripLeadingEquals"))) {
            // The body range includes its begin and excludes its end. A call that lies in no known
            // body finds no function and is reported as unread.
            const auto fn = std::find_if(fns.begin(), fns.end(), [&](const auto& g) { return g.bodyBegin <= at && at < g.bodyEnd; });
            // Only the text from the call to the end of the same body is searched, so a tstknr
            // standing before the strip, or one in the calling function, does not count. The order
            // in the text decides, not the branch taken at run time.
            const bool read =
                fn != fns.end() && f.code.mid(at, fn->bodyEnd - at).contains(QRegularExpression(QStringLiteral("\\btstknr\\s*\\(")));
            if (!read) out.push_back({f.path, f.lineOf(at), QStringLiteral("StripLeadingEquals without tstknr after it")});
        }
    }
    return out;
}

TEST(UnitIdentity, AStrippedNumberIsAlwaysReadByTheOneReader)
{
    const std::vector<Finding> self = strippedWithoutReader(
        {parse(QStringLiteral("src/units/x.cpp"), QStringLiteral("void a() { QString n = Module8::StripLeadingEquals(t); find(n); }\n"
                                                                   "void b() { QString n = Module8::StripLeadingEquals(t); Module8::tstknr(n, b, f, db); }\n"))});
    // The ASSERT ends the test on a wrong size, so front() is not called on an empty vector.
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self.front().line, 1);
    const std::vector<Finding> got = strippedWithoutReader(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}

// A bag's identity is one: the delivery-file setting picks only the file's reader, and the
// receipt asks whether a unit is held only through Module8::unitHeld (the identity index's key).
namespace {

// The frmKonsEin files go by prefix, so a new one of that family is covered at once. The others
// are compared whole: a renamed or split file has to be entered here again.
bool receiptFile(const QString& path)
{
    return path.startsWith(QLatin1String("src/units/frmKonsEin")) || path == QLatin1String("src/units/konseinbest.cpp") ||
           path == QLatin1String("src/units/frmLiDi.cpp") || path == QLatin1String("src/units/DeliveryFiles.cpp") ||
           path == QLatin1String("src/data/Write_spec_for_hemora_status.cpp") || path == QLatin1String("src/data/Module8_units.cpp");
}

// A read of the stock or its history by a raw number comparison.
bool rawPresenceRead(const QString& statement)
{
    // The number must be compared after the FROM of one of the two tables, either with a bound
    // value or with v.k, the column of a VALUES list. The same comparison on another table, such
    // as konsein, does not match.
    static const QRegularExpression read(QStringLiteral("^\\s*(SELECT|WITH)\\b.*\\bFROM\\s+(blutban1|ban1old)\\b.*\\bknr\\s*=\\s*(\\?|v\\.k\\b)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return read.match(statement).hasMatch();
}

// The two checks reach differently: the setting is looked for in every source file but one, the
// raw presence read only in the receipt files.
std::vector<Finding> identityFindings(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (f.path.endsWith(QLatin1String(".h"))) continue;
        // This exemption covers the setting alone; frmLiDi.cpp is a receipt file as well, so its
        // statements are still checked below.
        if (f.path != QLatin1String("src/units/frmLiDi.cpp"))
            for (const qsizetype at : callsOf(f, QStringLiteral("isbtSupplierSet")))
                out.push_back({f.path, f.lineOf(at), QStringLiteral("the delivery-file setting read outside the file's reader choice")});
        if (!receiptFile(f.path)) continue;
        for (const Statement& s : f.statements)
            if (rawPresenceRead(s.text))
                out.push_back({f.path, s.line, QStringLiteral("a unit's presence read by its raw number: ") + s.text.simplified()});
    }
    return out;
}

}  // namespace

TEST(UnitIdentity, DetectorSeesARawPresenceReadAndTheSettingRead)
{
    // The raw string needs the SRC delimiter because its SQL contains a closing parenthesis
    // followed by a quote, which would end a plain one. The path matches the frmKonsEin prefix,
    // without which the presence check would not run.
    const SourceFile f = parse(QStringLiteral("src/units/frmKonsEin_x.cpp"), QStringLiteral(R"SRC(
        if (Module8::isbtSupplierSet()) n = cut(n);
        db.scalar(QStringLiteral("SELECT knr FROM blutban1 WHERE aktiv = -1 AND bart = ? AND knr = ?"), {b, k});
        db.query(QStringLiteral("WITH v (i, k, b) AS (VALUES (0, ?, ?)) SELECT v.i FROM v WHERE EXISTS (SELECT knr FROM ban1old ") +
                 QStringLiteral("WHERE knr = v.k AND bart = v.b)"), p);
        Module8::unitHeld(db, QStringLiteral("blutban1"), k, b);
        db.query(QStringLiteral("SELECT bgr FROM konsein WHERE knr = ? AND bart = ?"), {k, b});
    )SRC"));
    const std::vector<Finding> got = identityFindings({f});
    QStringList lines;
    for (const Finding& g : got) lines << QString::number(g.line);
    // The WITH statement is split over two literals, its FROM in the first and its knr comparison
    // in the second. It is found only when both are joined into one statement, and is reported
    // once, at its start in 4.
    EXPECT_EQ(lines, (QStringList{"2", "3", "4"})) << describe(got).toStdString();
}

TEST(UnitIdentity, OneReaderAndOnePresenceCheckWhateverTheSetting)
{
    const std::vector<Finding> got = identityFindings(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}

// A unit's Reading is made from the bag alone: no function that makes one reads the donor's
// stored group shown in Label11.
namespace {
std::vector<Finding> readingFromTheDonor(const std::vector<SourceFile>& files)
{
    std::vector<Finding> out;
    static const QRegularExpression maker(QStringLiteral("\\b(fromEntry|fromLine)\\s*\\("));
    // The trailing underscore is optional, so both the plain name and the member spelling match;
    // the word boundaries keep out longer names such as Label110.
    static const QRegularExpression donor(QStringLiteral("\\bLabel11_?\\b"));
    for (const SourceFile& f : files) {
        if (f.path.endsWith(QLatin1String(".h"))) continue;
        for (const SourceFile::Function& fn : f.functions()) {
            const QString body = fn.body(f);
            // Both names anywhere in one body are enough, in either order and whether or not the
            // group reaches the Reading. A function that needs Label11 for something else must
            // therefore leave the making of the Reading to another one. The finding points at the
            // start of the body, not at the use.
            if (maker.match(body).hasMatch() && donor.match(body).hasMatch())
                out.push_back({f.path, f.lineOf(fn.bodyBegin), QStringLiteral("a Reading made beside the donor's group: ") + fn.name});
        }
    }
    return out;
}
}  // namespace

TEST(UnitIdentity, NoReadingIsMadeFromTheDonorsGroup)
{
    // Both functions make a Reading; only a() reads Label11_, while b() takes its text from
    // Label6_ and must stay silent.
    const std::vector<Finding> self = readingFromTheDonor({parse(
        QStringLiteral("src/units/x.cpp"),
        QStringLiteral("void a() { QString g = Label11_->text(); unitlabel::fromEntry(k, b, t, g, r, f, kl, e); }\n"
                       "void b() { unitlabel::fromEntry(k, b, t, Label6_->text(), r, f, kl, e); }\n"))});
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self.front().line, 1);
    const std::vector<Finding> got = readingFromTheDonor(loadAll());
    EXPECT_TRUE(got.empty()) << describe(got).toStdString();
}
