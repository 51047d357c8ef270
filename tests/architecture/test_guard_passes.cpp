// The database's guard lets a write through on a gate's grant only: what no statement shows is kept
// here. A gate's pass is made in its own file alone, the grant's access is the guard's, and the
// set-up that lets every guarded write through belongs to the site's own set-up writers.
#include "SourceScan.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// Matching is by a token's whole text and respects case, so GatePass is a hit while GatePasses or
// gatePass is not. Text inside a string is a Literal token and does not count. Each occurrence
// gives its own finding.
std::vector<Finding> tokensNamed(const std::vector<SourceFile>& files, const QStringList& names, const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        // The file is skipped whole: one listed for its pass may use the other names in the list
        // as well.
        if (allowed(f.path, allow)) continue;
        for (const Token& t : f.tokens)
            if (t.kind == Token::Identifier && names.contains(t.text)) out.push_back({f.path, t.line, t.text});
    }
    return out;
}

}  // namespace

// A new gate needs its file added here with a reason, or this test fails as soon as the gate names
// GatePass. Access is matched as a bare word too, so an unrelated type or enum value of that name
// trips the test in a file that is not listed.
TEST(GuardPasses, OnlyAGateMakesItsPass)
{
    // Tokens, so an alias (namespace hg = hemora::guard) or a using-declaration hides nothing.
    const auto found = tokensNamed(loadAll(), {QStringLiteral("GatePass"), QStringLiteral("Access"), QStringLiteral("grantCopies")},
                                   {{QStringLiteral("src/core/Guard.h"), QStringLiteral("the guard")},
                                    {QStringLiteral("src/core/Guard.cpp"), QStringLiteral("the guard")},
                                    {QStringLiteral("src/core/Db.h"), QStringLiteral("the grant's way into the connection")},
                                    {QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the issue gate's pass")},
                                    {QStringLiteral("src/data/BloodGroupCheck.cpp"), QStringLiteral("the blood-group gate's pass")},
                                    {QStringLiteral("src/data/PersonMatch.cpp"), QStringLiteral("the person gate's and the hospital feed's passes")},
                                    {QStringLiteral("src/data/Module8_requests.cpp"), QStringLiteral("the request count's pass")},
                                    {QStringLiteral("src/data/UnitLabel.cpp"), QStringLiteral("the label gate's pass")},
                                    {QStringLiteral("src/data/UnitExpiry.cpp"), QStringLiteral("the expiry gate's pass")},
                                    {QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"),
                                     QStringLiteral("the filing and the takeover gates' passes")},
                                    {QStringLiteral("src/core/ReleaseGrant.cpp"), QStringLiteral("the release gate's pass")},
                                    {QStringLiteral("src/units/CrossmatchArchiveDue.cpp"),
                                     QStringLiteral("the archive's due gate: a crossmatch document's mark ends with its row or its verdict")},
                                    {QStringLiteral("src/units/UnitPapersDue.cpp"),
                                     QStringLiteral("the unit papers' due gate: a mark ends once its papers went or with its verdict")},
                                    {QStringLiteral("src/data/PendingCancellation.cpp"),
                                     QStringLiteral("the owed cancellation's keeper: what it names, read from the reports themselves")},
                                    {QStringLiteral("src/units/TransfusionDue.cpp"),
                                     QStringLiteral("the due gate's pass: a message's mark ends by its send or with its record")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(GuardPasses, OnlyTheSitesOwnSetUpWritesPastTheGates)
{
    std::vector<Finding> found;
    for (const SourceFile& f : loadAll()) {
        // The dot and the underscore are part of the prefix: Db.h, Db.cpp and Db_*.cpp pass, while
        // a file such as src/core/DbTools.cpp would still be searched.
        if (f.path.startsWith(QLatin1String("src/core/Db.")) || f.path.startsWith(QLatin1String("src/core/Db_"))) continue;  // the layer's own
        if (allowed(f.path, {{QStringLiteral("src/core/Guard.h"), QStringLiteral("the guard")},
                             {QStringLiteral("src/core/Guard.cpp"), QStringLiteral("the guard")},
                             {QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("the sample site's rows")}}))
            continue;
        // Tokens: however it is qualified (an alias of the guard's namespace, a using-declaration).
        for (const Token& t : f.tokens)
            if (t.kind == Token::Identifier &&
                (t.text == QLatin1String("SetUp") || t.text == QLatin1String("setUpOutsideUnits") || t.text == QLatin1String("setUpGuard")))
                found.push_back({f.path, t.line, t.text});
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The engine beneath the layer is the layer's: its handle would let a caller define the guard's
// function, and a statement naming the guard's settings would make up a grant or a set-up.
TEST(GuardPasses, OnlyTheLayerReachesTheEngineAndTheGuardsSettings)
{
    // The database layer: src/core/Db.h, Db.cpp and its Db_* files.
    std::vector<Allowed> layer;
    // The list is read from the directory, so a new Db_* file joins the layer without a change
    // here.
    for (const QString& path : filesUnder(QStringLiteral("src/core")))
        if (path.startsWith(QLatin1String("src/core/Db.")) || path.startsWith(QLatin1String("src/core/Db_")))
            layer.push_back({path, QStringLiteral("the database layer")});
    std::vector<Finding> found;
    // The first branch allows blanks around the parentheses and the arrow. The second has no word
    // boundary at its end, so that the suffixed forms such as sqlite3_create_function_v2 match as
    // well.
    static const QRegularExpression handle(QStringLiteral("\\bdriver\\s*\\(\\s*\\)\\s*->\\s*handle\\b|\\bsqlite3_create_function"));
    for (const SourceFile& f : loadAll()) {
        if (allowed(f.path, layer)) continue;
        for (auto m = handle.globalMatch(f.code); m.hasNext();) {
            const auto hit = m.next();
            found.push_back({f.path, f.lineOf(hit.capturedStart()), hit.captured()});
        }
    }
    // A copy, because Schema.cpp is excused for the settings' texts alone. Adding it to the layer
    // itself before the loop above would also let it use the engine's handle.
    std::vector<Allowed> rendered = layer;
    rendered.push_back({QStringLiteral("src/core/Schema.cpp"), QStringLiteral("the guard's triggers read the settings they render")});
    // Static, so the lambda below can use it without a capture. The dot in the second branch asks
    // for a setting's name such as hemora.setup; the bare word hemora is no hit.
    static const QRegularExpression named(QStringLiteral("set_config|hemora\\.|hemora_g"), QRegularExpression::CaseInsensitiveOption);
    // This half looks at statement texts, not at code, so naming the namespace hemora::guard in
    // C++ is not taken for naming a setting.
    for (const Finding& f : statementsMatching(loadAll(), [](const Statement& s) { return named.match(s.text).hasMatch(); }, rendered))
        found.push_back(f);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The tests above pass when nothing is found, which a scanner that sees nothing would also
// achieve. This one feeds a small source with known hits through the same parser to show that they
// are seen.
TEST(GuardPasses, TheRulesSeeEveryShapeOfAnEngineRoad)
{
    const SourceFile f = parse(QStringLiteral("src/x/y.cpp"),
                               QStringLiteral("namespace hg = hemora::guard;\nvoid f(db::Database& d) {\n"
                                              "  const hg::SetUp s(d);\n"
                                              "  sqlite3_create_function_v2(h, \"hemora_guard\", -1, 0, 0, 0, 0, 0, 0);\n"
                                              "  d.execute(\"SELECT set_config(\" \"'hemora.setup', 'on', true)\");\n}\n"));
    // The count is exactly 1: hg::SetUp yields the identifier SetUp behind its alias, and the
    // literal 'hemora.setup' adds nothing, being neither an identifier nor spelled the same.
    int setUp = 0;
    for (const Token& t : f.tokens) setUp += t.kind == Token::Identifier && t.text == QLatin1String("SetUp");
    EXPECT_EQ(setUp, 1);
    // The searched text runs across the seam of two adjacent literals, "SELECT set_config(" and
    // "'hemora.setup', ...", so it is found only if the parser joins them into one statement.
    int settings = 0;
    for (const Statement& s : f.statements) settings += s.text.contains(QLatin1String("set_config('hemora.setup'"));
    EXPECT_EQ(settings, 1);
    // The fixture calls the _v2 form; the shorter name is found as its beginning.
    EXPECT_TRUE(f.code.contains(QLatin1String("sqlite3_create_function")));
}
