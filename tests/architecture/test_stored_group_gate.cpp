// A blood group reaches the patient master or is confirmed only through the stored-group gate
// (data/BloodGroupCheck): no other code writes the master's group columns, inserts a master row,
// versions the master with a group, or writes a confirmation code.
#include "CallLiterals.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace srcscan;

namespace {

const std::vector<Allowed> kGate = {
    {QStringLiteral("src/data/BloodGroupCheck.cpp"), QStringLiteral("the gate and its three writers")},
    {QStringLiteral("src/data/Module5_Patient.cpp"), QStringLiteral("the one master insert (its group a Checked) and the carry-over of the columns no writer sets")},
    {QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("a new site's first rows, no patient's group compared")},
};

const QRegularExpression kMasterUpdate(QStringLiteral("update\\s+patstamm\\s+set\\b(.*)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
const QRegularExpression kGroupColumn(QStringLiteral("\\b(bgr|rh|kell)\\s*="), QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kMasterInsert(QStringLiteral("insert\\s+into\\s+patstamm\\b"), QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kMasterRow(QStringLiteral("\\bRow\\s*\\(\\s*(QStringLiteral\\s*\\(\\s*)?\"patstamm\""),
                                    QRegularExpression::CaseInsensitiveOption);
// A confirmation code given anything but a literal number (a reset's 0, the empty request's -9999):
// a bound value, a glued expression, another column ("code2 = code1").
const QRegularExpression kConfirmUpdate(QStringLiteral("update\\s+patbgr_a\\s+set\\b.*\\bcode2\\s*+=\\s*+(?!-?\\d+\\b)"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

// A statement that writes the master's group: its columns named, or a column list built at run time.
bool writesMasterGroup(const QString& statement)
{
    const QRegularExpressionMatch m = kMasterUpdate.match(statement);
    if (!m.hasMatch()) return false;
    const QString sets = m.captured(1).section(QRegularExpression(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption), 0, 0);
    return kGroupColumn.match(sets).hasMatch() || sets.trimmed().isEmpty() || sets.trimmed().startsWith(kGlue);
}

bool is(const Token& t, const char* p) { return isPunct(t, p); }

std::vector<Finding> findings(const std::vector<SourceFile>& files, const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    const auto add = [&](const SourceFile& f, int line, const QString& what) { out.push_back({f.path, line, what}); };
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow)) continue;
        for (const Statement& s : f.statements) {
            if (writesMasterGroup(s.text)) add(f, s.line, QStringLiteral("master group written: ") + s.text);
            if (kMasterInsert.match(s.text).hasMatch()) add(f, s.line, QStringLiteral("master row inserted: ") + s.text);
            if (kConfirmUpdate.match(s.text).hasMatch()) add(f, s.line, QStringLiteral("confirmation written: ") + s.text);
        }
        for (auto it = kMasterRow.globalMatch(f.code); it.hasNext();) {
            const auto m = it.next();
            add(f, f.lineOf(m.capturedStart()), QStringLiteral("master row inserted: ") + m.captured(0));
        }
        for (size_t i = 0; i < f.tokens.size(); ++i) {
            const Token& t = f.tokens[i];
            if (t.kind == Token::Identifier && t.text.startsWith(QLatin1String("DuplicateDBRow")) && i + 1 < f.tokens.size() &&
                is(f.tokens[i + 1], "(")) {
                QStringList lits;
                for (const QString& l : callLiterals(f, i, 1000, [](size_t) { return true; })) lits << l.trimmed().toLower();
                if (lits.contains(QStringLiteral("patstamm")) &&
                    (lits.contains(QStringLiteral("bgr")) || lits.contains(QStringLiteral("rh")) || lits.contains(QStringLiteral("kell"))))
                    add(f, t.line, QStringLiteral("master versioned with a group: ") + t.text);
            }
            // "code2" given a value: only a literal number (the empty request's -9999, a reset's 0).
            if (t.kind == Token::Literal && t.text.compare(QLatin1String("code2"), Qt::CaseInsensitive) == 0) {
                // Only where it names a column to set: a set list's pair, an added item, a row's field.
                size_t k = i;
                if (k >= 2 && is(f.tokens[k - 1], "(") && f.tokens[k - 2].text.startsWith(QLatin1String("QString"))) k -= 2;
                if (k < 2) continue;
                const Token& before = f.tokens[k - 1];
                const Token& callee = f.tokens[k - 2];
                const bool setting = is(before, "{") ||
                                     (is(before, "(") && (callee.text == QLatin1String("emplace_back") ||
                                                          callee.text == QLatin1String("push_back") || is(callee, ")")));
                if (!setting) continue;
                size_t j = i + 1;
                if (j < f.tokens.size() && is(f.tokens[j], ")")) ++j;
                if (j >= f.tokens.size() || !is(f.tokens[j], ",")) continue;
                ++j;
                if (j < f.tokens.size() && is(f.tokens[j], "-")) ++j;
                if (j < f.tokens.size() && f.tokens[j].kind == Token::Number) continue;
                add(f, t.line, QStringLiteral("confirmation code given a value that is no literal number"));
            }
        }
    }
    return out;
}

}  // namespace

TEST(StoredGroupGate, NoGroupReachesTheMasterOrAConfirmationOutsideTheGate)
{
    const std::vector<Finding> found = findings(loadAll(QStringLiteral("src")), kGate);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The rules catch the shapes the program used before its roads moved onto the gate.
TEST(StoredGroupGate, TheRulesCatchEveryShapeOfAGroupWrite)
{
    struct Case {
        const char* code;
        bool caught;
    } cases[] = {
        {R"x(db.execute(QStringLiteral("UPDATE patstamm SET Wannein = ?, Bgr = ?, rh = ? " "WHERE pnr = ?"), v);)x", true},
        {R"x(exec(db1, QStringLiteral("UPDATE patstamm SET ") + set.join(", ") + QStringLiteral(" WHERE pnr = ?"), v);)x", true},
        {R"x(db.execute(QStringLiteral("update PATSTAMM set KELL=? where pnr = ?"), v);)x", true},
        {R"x(db.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = ? AND bgr = ?"), v);)x", false},
        {R"x(db.execute(QStringLiteral("UPDATE patstamm SET DWLang = ? WHERE PNR = ?"), v);)x", false},
        {R"x(db.execute(QStringLiteral("INSERT INTO patstamm (pnr, bgr) VALUES (?, ?)"), v);)x", true},
        {R"x(Row(QStringLiteral("patstamm"))("pnr", p).insert(db);)x", true},
        {R"x(mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), pnr, true, QStringLiteral("BGR"), g, db);)x", true},
        {R"x(mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), pnr, true, QStringLiteral("DVNR1"), l, db);)x", false},
        {R"x(exec(db1, QStringLiteral("UPDATE patbgr_a SET bgr = ?, code1 = ?, code2 = ? WHERE pnr = ?"), v);)x", true},
        {R"x(sets.emplace_back(QStringLiteral("code2"), userCode());)x", true},
        {R"x(db1.execute(QStringLiteral("UPDATE patbgr_a SET code2 = code1 WHERE pnr = ?"), v);)x", true},
        {R"x(db1.execute(QStringLiteral("UPDATE patbgr_a SET code2 = 0, code1 = 0 WHERE pnr = ?"), v);)x", false},
        {R"x(Row(QStringLiteral("patbgr_a"))("code2", -9999)("code3", 0);)x", false},
        {R"x(const QString c = rs.text(QStringLiteral("code2"));)x", false},
    };
    for (const Case& c : cases) {
        const SourceFile f = parse(QStringLiteral("src/x/x.cpp"), QString::fromUtf8(c.code));
        EXPECT_EQ(!findings({f}, {}).empty(), c.caught) << c.code;
    }
}
