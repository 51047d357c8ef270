// A group writer's answer is one answer of its caller's unit: its refusal is never dropped, a road
// or one-reading standing is never picked from a setting beside the gate, and a determination is
// withdrawn only where the master's rule for a first reading decides in the same procedure.
#include "SourceScan.h"
#include "CallLiterals.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// The writers whose result is their refusal (or whether they stood).
const QStringList kAnswering = {QStringLiteral("bgr_zweitergebnis_eintrag"), QStringLiteral("firstReadingToMaster"),
                                QStringLiteral("StoreErgRhFormel"), QStringLiteral("takeOver")};
// Every group writer: one that throws its refusal through a caller's unit too.
const QStringList kWriters = kAnswering + QStringList{QStringLiteral("bgr_erstergebnis_eintrag"), QStringLiteral("edit_patstamm_bgr")};

const std::vector<Allowed> kGate = {
    {QStringLiteral("src/data/BloodGroupCheck.cpp"), QStringLiteral("the gate itself")},
};

bool punct(const Token& t, const char* p) { return isPunct(t, p); }

// The token index of the partner of the bracket at `close` (")" or "}"), searching back.
size_t openerOf(const SourceFile& f, size_t close)
{
    const char* open = punct(f.tokens[close], ")") ? "(" : "{";
    const char* shut = punct(f.tokens[close], ")") ? ")" : "}";
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (punct(f.tokens[i], shut)) ++depth;
        else if (punct(f.tokens[i], open) && --depth == 0) return i;
    }
    return 0;
}

// The token index of the partner of the bracket at `open`, searching on.
size_t closerOf(const SourceFile& f, size_t open)
{
    const char* o = punct(f.tokens[open], "(") ? "(" : "{";
    const char* c = punct(f.tokens[open], "(") ? ")" : "}";
    int depth = 0;
    for (size_t i = open; i < f.tokens.size(); ++i) {
        if (punct(f.tokens[i], o)) ++depth;
        else if (punct(f.tokens[i], c) && --depth == 0) return i;
    }
    return f.tokens.size() - 1;
}

// Whether the call whose name is token `i` stands as a statement of its own, its value unused: after
// a statement's end, a block's brace, a control head or "else", or cast to void / tied to ignore.
bool valueDropped(const SourceFile& f, size_t i)
{
    size_t k = i;
    // Qualifiers and member access before the name: Module10::x(, CASTMWork::takeOver(, obj.x(.
    while (k >= 2 && (punct(f.tokens[k - 1], "::") || punct(f.tokens[k - 1], ".") || punct(f.tokens[k - 1], "->")) &&
           f.tokens[k - 2].kind == Token::Identifier)
        k -= 2;
    if (k == 0) return true;
    const Token& before = f.tokens[k - 1];
    if (punct(before, ";") || punct(before, "{") || punct(before, "}")) return true;
    if (before.kind == Token::Identifier && before.text == QLatin1String("else")) return true;
    if (punct(before, "=") && k >= 2 && f.tokens[k - 2].text == QLatin1String("ignore")) return true;
    if (punct(before, ")")) {
        const size_t open = openerOf(f, k - 1);
        if (open + 2 == k - 1 && f.tokens[open + 1].text == QLatin1String("void")) return true;  // (void)x(
        if (open > 0) {
            const QString& head = f.tokens[open - 1].text;
            if (head == QLatin1String("if") || head == QLatin1String("while") || head == QLatin1String("for")) return true;
        }
    }
    if (punct(before, "(") && k >= 5 && f.tokens[k - 2].text == QLatin1String(">") && f.tokens[k - 3].text == QLatin1String("void") &&
        f.tokens[k - 5].text == QLatin1String("static_cast"))
        return true;
    return false;
}

// Whether the call whose name is token `i` is a call, not the function's own definition or declaration.
bool isCall(const SourceFile& f, size_t i)
{
    if (i + 1 >= f.tokens.size() || !punct(f.tokens[i + 1], "(")) return false;
    size_t k = i;
    while (k >= 2 && punct(f.tokens[k - 1], "::") && f.tokens[k - 2].kind == Token::Identifier) k -= 2;
    if (k == 0) return true;
    const Token& before = f.tokens[k - 1];
    // A type before the name: its definition or declaration ("bool x(", "std::optional<QString> x(").
    if (before.kind == Token::Identifier && before.text != QLatin1String("return") && before.text != QLatin1String("else")) return false;
    if (punct(before, ">") || punct(before, "&") || punct(before, "*")) {
        // "RhFormelStore& x(" or "optional<QString> x(" at namespace level; a comparison is no call either.
        const size_t close = closerOf(f, i + 1);
        return !(close + 1 < f.tokens.size() && (punct(f.tokens[close + 1], "{") || punct(f.tokens[close + 1], ";")) &&
                 k >= 2 && f.tokens[k - 2].kind == Token::Identifier);
    }
    return true;
}

// A handler's text: "catch (decl) { body }" from the token of "catch".
struct Handler {
    QString declaration;
    QString body;
    size_t bodyOpen = 0, bodyClose = 0;
};

Handler handlerAt(const SourceFile& f, size_t c)
{
    Handler h;
    if (c + 1 >= f.tokens.size() || !punct(f.tokens[c + 1], "(")) return h;
    const size_t close = closerOf(f, c + 1);
    for (size_t i = c + 2; i < close; ++i) h.declaration += f.tokens[i].text + QLatin1Char(' ');
    if (close + 1 >= f.tokens.size() || !punct(f.tokens[close + 1], "{")) return h;
    h.bodyOpen = close + 1;
    h.bodyClose = closerOf(f, h.bodyOpen);
    for (size_t i = h.bodyOpen + 1; i < h.bodyClose; ++i) h.body += f.tokens[i].text + QLatin1Char(' ');
    return h;
}

// The token indices of the try block a handler belongs to (the first handler after "try {…}").
std::pair<size_t, size_t> tryBlockOf(const SourceFile& f, size_t c)
{
    size_t k = c;
    // Back over earlier handlers of the same try.
    while (k >= 1 && punct(f.tokens[k - 1], "}")) {
        const size_t open = openerOf(f, k - 1);
        if (open >= 1 && punct(f.tokens[open - 1], ")")) {
            const size_t head = openerOf(f, open - 1);
            if (head >= 1 && f.tokens[head - 1].text == QLatin1String("catch")) {
                k = head - 1;
                continue;
            }
        }
        if (open >= 1 && f.tokens[open - 1].text == QLatin1String("try")) return {open, k - 1};
        break;
    }
    return {0, 0};
}

bool callsWriter(const SourceFile& f, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < f.tokens.size(); ++i)
        if (f.tokens[i].kind == Token::Identifier && kWriters.contains(f.tokens[i].text) && isCall(f, i)) return true;
    return false;
}

const QRegularExpression kSetting(QStringLiteral("\\bsettings\\s*::|\\bGetSetting\\b|\\bbgrSettingOn\\b|\\bsettingOn\\b"));
// The group gate's roads (another gate's Road is not meant).
const QRegularExpression kRoadChoice(QStringLiteral("(?<![A-Za-z0-9_:])(bloodgroup\\s*::\\s*)?(Road|Single)\\s*::\\s*[A-Z]"));
// A local flag or number: what a setting decides and a road may then be picked by (a group's own
// text is no such choice).
const QRegularExpression kLocalInit(
    QStringLiteral("\\b(?:bool|int|short|long|unsigned|qint16|qint32)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(=|\\{)"));
const QRegularExpression kWithdrawal(QStringLiteral("update\\s+patbgr_a\\s+set\\b[^;]*\\baktiv\\s*=\\s*(0|\\?|") + kGlue +
                                         QStringLiteral(")"),
                                     QRegularExpression::CaseInsensitiveOption);

std::vector<Finding> findings(const std::vector<SourceFile>& files, const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow)) continue;
        const auto add = [&](int line, const QString& what) { out.push_back({f.path, line, what}); };
        for (size_t i = 0; i < f.tokens.size(); ++i) {
            const Token& t = f.tokens[i];
            // A writer's answer dropped.
            if (t.kind == Token::Identifier && kAnswering.contains(t.text) && isCall(f, i) && valueDropped(f, i))
                add(t.line, QStringLiteral("a group writer's answer dropped: ") + t.text);
            // A refusal caught and left unsaid: its handler neither rethrows nor uses what it caught.
            if (t.kind == Token::Identifier && t.text == QLatin1String("catch")) {
                const Handler h = handlerAt(f, i);
                if (h.bodyOpen == 0 || h.body.contains(QLatin1String("throw"))) continue;
                const QStringList decl = h.declaration.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // The writers' refusal, not a procedure's own local one of that name.
                const bool ownRefused = f.code.contains(QRegularExpression(QStringLiteral("\\bstruct\\s+Refused\\b")));
                if (decl.contains(QStringLiteral("Refused")) && (decl.contains(QStringLiteral("bloodgroup")) || !ownRefused)) {
                    // Named and used (its text said after the unit), or it is dropped.
                    if (!h.body.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(decl.last()) || decl.last() == QLatin1String("&"))
                        add(t.line, QStringLiteral("a group writer's refusal caught and dropped"));
                } else if (decl.join(QString()) == QLatin1String("...")) {
                    const auto [from, to] = tryBlockOf(f, i);
                    if (to > from && callsWriter(f, from, to)) add(t.line, QStringLiteral("a group writer's refusal swallowed by catch (...)"));
                }
            }
        }
        for (const SourceFile::Function& fn : f.functions()) {
            const QString body = fn.body(f);
            // The locals a setting decides, then any road or one-reading standing they or a setting pick.
            QSet<QString> fromSetting;
            const QStringList statements = body.split(QLatin1Char(';'));
            const auto mentions = [&](const QString& text) {
                if (kSetting.match(text).hasMatch()) return true;
                for (const QString& v : fromSetting)
                    if (QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(v) + QStringLiteral("\\b")).match(text).hasMatch())
                        return true;
                return false;
            };
            for (const QString& s : statements) {
                const auto m = kLocalInit.match(s);
                if (!m.hasMatch() || s.mid(m.capturedEnd()).startsWith(QLatin1Char('='))) continue;
                if (mentions(s.mid(m.capturedEnd())) && !kRoadChoice.match(s).hasMatch()) fromSetting.insert(m.captured(1));
            }
            // A case label names a road a switch already has, it picks none.
            static const QRegularExpression caseLabel(QStringLiteral("\\bcase\\s+[A-Za-z0-9_:]+\\s*:(?!:)"));
            qsizetype at = 0;
            for (const QString& s : statements) {
                if (kRoadChoice.match(QString(s).remove(caseLabel)).hasMatch() && mentions(s))
                    add(f.lineOf(fn.bodyBegin + at), QStringLiteral("a group road chosen from a setting in ") + fn.qualified);
                at += s.size() + 1;
            }
        }
        // A determination withdrawn where the master's rule for a first reading does not decide.
        for (const SourceFile::Function& fn : f.functions()) {
            bool withdraws = false;
            for (const Statement& s : f.statements)
                if (s.offset >= fn.bodyBegin && s.offset < fn.bodyEnd && kWithdrawal.match(s.text).hasMatch()) withdraws = true;
            if (withdraws && !fn.body(f).contains(QLatin1String("masterRestsOnFirstReading")))
                add(fn.line, QStringLiteral("a determination withdrawn without the master's rule in ") + fn.qualified);
        }
    }
    return out;
}

}  // namespace

TEST(GroupWriterUnits, NoWriterAnswerIsDroppedNoRoadComesFromASetting)
{
    std::vector<SourceFile> files;
    for (const char* folder : {"src/serology", "src/data", "src/patients", "src/hospital", "src/units", "src/instruments"})
        for (SourceFile& f : loadAll(QString::fromLatin1(folder))) files.push_back(std::move(f));
    const std::vector<Finding> found = findings(files, kGate);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The rules catch the class, whatever the writer, spelling or setting.
TEST(GroupWriterUnits, TheRulesCatchEachShape)
{
    const struct {
        const char* code;
        bool caught;
    } cases[] = {
        {"void f() { Module10::bgr_zweitergebnis_eintrag(p, a, b, db); }", true},
        {"void f() { if (ok) firstReadingToMaster(p, a, b, db); }", true},
        {"void f() { (void)mod_rhformel::StoreErgRhFormel(p, a, b, db, run, shown); }", true},
        {"void f() { std::ignore = CASTMWork::takeOver(db, t); }", true},
        {"void f() { if (!Module10::bgr_zweitergebnis_eintrag(p, a, b, db)) return; }", false},
        {"void f() { if (const auto r = CASTMWork::takeOver(db, t)) show(*r); }", false},
        {"std::optional<QString> firstReadingToMaster(const QString& p, Database& db) { return {}; }", false},
        {"void f() { try { atomically(db, [&] { Module10::bgr_erstergebnis_eintrag(p, a, b, 0, db, {}); }); } catch (...) { } }", true},
        {"void f() { try { g(); } catch (...) { } }", false},
        {"void f() { try { Module9::edit_patstamm_bgr(c, w, db); } catch (...) { throw; } }", false},
        {"void f() { try { g(); } catch (const bloodgroup::Refused&) { } }", true},
        {"void f() { try { g(); } catch (const bloodgroup::Refused& r) { n = 1; } }", true},
        {"void f() { try { g(); } catch (const bloodgroup::Refused& r) { text = r.text; } }", false},
        {"void f() { const bool one = settings::integer(\"BGR_KONTROLLE_ANZ_EINGABEN\") == 1; "
         "Ask ask{p, a, one ? Road::SingleEntry : Road::Confirmation, b}; }",
         true},
        {"void f() { const int n = hemora::settings::integer(\"X\"); const bool alone = n == 1 && akut; if (alone) ask.single = Single::Acute; }",
         true},
        {"void f() { ask.single = hemora::settings::integer(\"X\") ? Single::FurtherAdmission : Single::None; }", true},
        {"void f() { const bool single = alone != Single::None; Ask ask{p, a, single ? Road::SingleEntry : Road::Confirmation, b}; }",
         false},
        {"void f() { db.execute(QStringLiteral(\"UPDATE patbgr_a SET aktiv = 0 WHERE pnr = ?\"), {p}); }", true},
        {"void f() { const bool rests = bloodgroup::masterRestsOnFirstReading(db, p, a); "
         "db.execute(QStringLiteral(\"UPDATE Patbgr_a SET aktiv = 0 WHERE pnr = ?\"), {p}); }",
         false},
    };
    for (const auto& c : cases) {
        const SourceFile f = parse(QStringLiteral("src/x/x.cpp"), QString::fromUtf8(c.code));
        EXPECT_EQ(!findings({f}, {}).empty(), c.caught) << c.code;
    }
}
