// A unit is issued, made ready or recorded for a patient only through the issue gate: the program's
// sources are read as text, and a state written outside the gate's writers, a writer called with an
// issued or ready state and no permit, or a permit made anywhere but in the gate fails here.
#include "SourceScan.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// The gate and the writers that check its permit.
const std::vector<Allowed> kWriters = {
    {QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the gate")},
    {QStringLiteral("src/data/DB_UPDATE_status.cpp"),
     QStringLiteral("the stock and assignment writers: a guarded state only under the permit for its unit and the owner written, "
                    "history rows back only under the ReIssue permit asked first")},
    {QStringLiteral("src/data/Module5_Crossmatch.cpp"), QStringLiteral("the assignment writers, checking the permit")},
    {QStringLiteral("src/data/Write_spec_for_hemora_status.cpp"),
     QStringLiteral("the receipt: a unit stored reserved, made ready only with the gate's permit")},
};

// A statement that writes a unit's or an assignment's state, or a new stock row.
bool writesState(const Statement& s)
{
    // The SET list is captured lazily up to the first WHERE or the end of the text, so a column
    // named only in the condition is never looked at: "UPDATE blutban1 SET druck = 0 WHERE stat IN
    // ('BER', 'BEE')" captures just "druck = 0 ". The dot matches line breaks too, because a
    // statement may run over several lines.
    static const QRegularExpression update(QStringLiteral(R"(\bUPDATE\s+(blutban1|konszu)\s+SET\s+(.*?)(\bWHERE\b|$))"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The column must stand at the start of the list or after a blank, a comma or a parenthesis,
    // and only blanks may come before the equals sign. So "naufn = ?, stat = ?" matches, while
    // "status = 'FK'" does not.
    static const QRegularExpression statColumn(QStringLiteral(R"((^|[\s,(])stat\s*=)"), QRegularExpression::CaseInsensitiveOption);
    // An insert counts whatever columns it names, since a new stock row is a matter for the
    // writers even when its state is left out or put together elsewhere.
    static const QRegularExpression insert(QStringLiteral(R"(\bINSERT\s+INTO\s+blutban1\b)"), QRegularExpression::CaseInsensitiveOption);
    if (insert.match(s.text).hasMatch()) return true;
    // One text may hold several updates, so each SET list is tried, and one that sets the column
    // is enough.
    for (auto it = update.globalMatch(s.text); it.hasNext();)
        if (statColumn.match(it.next().captured(2)).hasMatch()) return true;
    return false;
}

// The writers of a state, their number of arguments without the permit and where the state goes.
struct Writer {
    // The bare name as callsOf looks for it; a class or namespace in front of the call is not part
    // of it.
    const char* name;
    // Counted without the permit, this is also the zero-based index at which the permit stands:
    // with 4 here, args->at(4) is the permit. It has to follow the writer's signature, or another
    // argument would be taken for the permit.
    int arity;
    // Zero-based index of the state argument. With -1 no single argument is looked at as the
    // state, and only a guarded state written out somewhere among the arguments makes the call
    // need a permit.
    int state;
};
// Calls are searched by these names alone, so a writer that is not in this table goes unchecked by
// unpermittedWriterCalls. A changed parameter list needs its two numbers changed here as well.
const Writer kStateWriters[] = {
    {"update_blutban1", 7, 1},       {"Update_Blutban1_STAT_BY_KNR_BART", 4, 0}, {"write_to_konszu", 9, 4},
    {"Update_Blutban1_STAT_OWNER", 7, 0}, {"Update_Blutban1_Leaving", 7, 0},     {"Update_Konszu_STAT", 6, 0},
    {"Update_Blutban1_STAT_AUFNAHME", 5, 0}, {"write_to_konszu_all", 6, -1},
};

// The arguments of the call whose name ends at `at` (top-level commas apart), or none when it is no
// call.
std::optional<QStringList> argumentsAt(const SourceFile& f, qsizetype at)
{
    // The next opening parenthesis from `at` on is taken as the call's own, whatever blanks stand
    // before it.
    qsizetype open = f.code.indexOf(QLatin1Char('('), at);
    if (open < 0) return std::nullopt;
    QStringList args;
    QString current;
    // Counts only the brackets opened inside the call. Its own parenthesis is left out, so a
    // closing bracket met at depth 0 is the end of the call.
    int depth = 0;
    // Inside a string, commas and brackets are plain characters; without this flag a text such as
    // "a, b)" would split an argument or end the call early.
    bool inLiteral = false;
    for (qsizetype i = open + 1; i < f.code.size(); ++i) {
        const QChar c = f.code.at(i);
        if (inLiteral) {
            current += c;
            // A backslash takes the next character along with it, so an escaped quote does not end
            // the string.
            if (c == QLatin1Char('\\') && i + 1 < f.code.size()) current += f.code.at(++i);
            else if (c == QLatin1Char('"')) inLiteral = false;
            continue;
        }
        // The opening quote still falls through to the append below and so stays in the argument.
        // The patterns of the callers rely on seeing literals with their quotes.
        if (c == QLatin1Char('"')) inLiteral = true;
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (depth == 0) {
                // A call with nothing between its parentheses gives an empty list, not one empty
                // argument. Once a comma has been seen the last piece is kept even when it is
                // blank, so the positions and the count stay true.
                if (!current.trimmed().isEmpty() || !args.isEmpty()) args << current.trimmed();
                return args;
            }
            --depth;
        }
        // Only commas of the call itself separate arguments. In update_blutban1(-1,
        // kons::text(hemora::KonsStat::AUS), knr, bart, f(p, a), auf, db1) the comma in f(p, a) is
        // met at depth 1, so seven arguments come out and not eight.
        if (c == QLatin1Char(',') && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The text ended before the call was closed. Callers can tell this from a call without
    // arguments, which gives an empty list.
    return std::nullopt;
}

// A writer called with an issued, ready or administered state written out, or a state held in a
// variable (it may be one), and no permit.
std::vector<Finding> unpermittedWriterCalls(const SourceFile& f)
{
    // Matches a guarded state either as a literal or as an enumerator. The code must follow the
    // opening quote at once, but blanks after it are accepted, so "BER  " is caught like "BER".
    static const QRegularExpression guarded(
        QStringLiteral(R"("(AUS|AUE|WTG|BER|BEE|VER)\s*"|KonsStat::(AUS|AUE|WTG|BER|BEE|VER)\b)"));
    // Tells a state written out from one held in a variable: code(KonsStat::RES) contains an
    // enumerator and so counts as written out, while a bare `stat` does not.
    static const QRegularExpression written(QStringLiteral(R"("[^"]*"|KonsStat::\w+)"));
    std::vector<Finding> out;
    for (const Writer& w : kStateWriters) {
        for (const qsizetype at : callsOf(f, QString::fromLatin1(w.name))) {
            const auto args = argumentsAt(f, at);
            if (!args) continue;
            // Stays empty when the writer has no state position or the call has too few arguments;
            // an empty state is never treated as a variable.
            const QString state = w.state >= 0 && w.state < args->size() ? args->at(w.state) : QString();
            // A state that cannot be read from the text is presumed guarded, so the call needs a
            // permit unless the lookup below proves a harmless value. An explicit QString() is no
            // such variable.
            bool variable = w.state >= 0 && !state.isEmpty() && state != QLatin1String("QString()") && !written.match(state).hasMatch();
            // Only a plain name can be looked up, and such a name holds no character that would
            // need escaping in the pattern. An expression such as a member access stays presumed
            // guarded.
            if (variable && QRegularExpression(QStringLiteral(R"(^\w+$)")).match(state).hasMatch()) {
                // A variable set from a state written out just before the call (a writer taking it by reference).
                const QRegularExpression set(QStringLiteral(R"re(\b%1\s*=\s*(QStringLiteral|QString)\("([^"]*)"\)\s*;)re").arg(state));
                // Overwritten by each hit, so after the loop it holds the assignment nearest
                // before the call.
                QRegularExpressionMatch last;
                // Looks back at most 400 characters of text and does not follow branches. An
                // assignment further away is not found, and the variable then stays presumed
                // guarded.
                for (auto it = set.globalMatch(f.code.left(at).right(400)); it.hasNext();) last = it.next();
                // The captured value has lost its quotes, and the guarded pattern needs them, so
                // they are put back. After res = QStringLiteral("RES") the variable no longer
                // counts; after "BER" it still does, and the call must carry a permit.
                if (last.hasMatch()) variable = guarded.match(QLatin1Char('"') + last.captured(2) + QLatin1Char('"')).hasMatch();
            }
            // All arguments are searched together, so a guarded state is found at whatever
            // position it stands. This is the only test that applies to write_to_konszu_all, whose
            // state index is -1.
            if (!variable && !guarded.match(args->join(QLatin1Char(','))).hasMatch()) continue;
            // A call with no more arguments than the arity leaves the permit out, and a written
            // nullptr counts as leaving it out too. Any other text in that place is accepted as a
            // permit, because its value cannot be known from the source text: with arity 4, a
            // fifth argument &*gate.permit passes and a fifth nullptr does not.
            const bool permit = args->size() > w.arity && args->at(w.arity) != QLatin1String("nullptr");
            if (!permit) out.push_back({f.path, f.lineOf(at), QString::fromLatin1(w.name) + QStringLiteral(" without the gate's permit")});
        }
    }
    return out;
}

// A new stock row written through a row helper rather than a statement.
std::vector<Finding> stockRowsInserted(const SourceFile& f)
{
    std::vector<Finding> out;
    // The margin is added to i and not taken from the size, which is unsigned and would wrap round
    // for a file with fewer than three tokens.
    for (size_t i = 0; i + 3 < f.tokens.size(); ++i) {
        const Token& t = f.tokens[i];
        if (t.kind != Token::Identifier || (t.text != QLatin1String("insertRow") && t.text != QLatin1String("Bulk"))) continue;
        // The table's name is looked for in the seven tokens after the helper's name. In
        // insertRow(db, QStringLiteral("blutban1"), f) the literal is the sixth, so a handle and a
        // string wrapper before it still fit.
        for (size_t j = i + 1; j < f.tokens.size() && j < i + 8; ++j)
            if (f.tokens[j].kind == Token::Literal && f.tokens[j].text.compare(QLatin1String("blutban1"), Qt::CaseInsensitive) == 0) {
                out.push_back({f.path, t.line, QStringLiteral("a new stock row outside the gate's writers")});
                // One call is reported once, even if the name stands twice in the window.
                break;
            }
    }
    return out;
}

// The group rule weighed on a text: its first argument must be the gate's reading of a stored group.
std::vector<Finding> groupRuleOnAText(const SourceFile& f)
{
    std::vector<Finding> out;
    for (const qsizetype at : callsOf(f, QStringLiteral("groupAllowed"))) {
        const auto args = argumentsAt(f, at);
        // With no first argument to judge, the call is passed over.
        if (!args || args->isEmpty()) continue;
        const QString first = args->first();
        // A quote in the first argument is enough to fail it, even beside the word "reference";
        // without a quote the argument must contain that word in lower case. So p.text("bgr")
        // fails, and bloodgroup::referenceOf(t(1), row.value(4)) passes. The test goes by
        // spelling, so a variable holding such a reading needs "reference" in its name.
        if (first.contains(QLatin1Char('"')) || !first.contains(QLatin1String("reference")))
            out.push_back({f.path, f.lineOf(at), QStringLiteral("groupAllowed on a text, not on the stored group's reading")});
    }
    return out;
}

// A permit made anywhere but in the gate.
std::vector<Finding> permitsMade(const SourceFile& f)
{
    std::vector<Finding> out;
    for (size_t i = 0; i + 1 < f.tokens.size(); ++i) {
        const Token& t = f.tokens[i];
        const Token& next = f.tokens[i + 1];
        // The token after the name decides. `Permit p`, `Permit*` and `optional<Permit>` only
        // mention the type, whereas a parenthesis or a brace right after it makes a value. A
        // definition of the form `struct Permit {` would match as well, and the gate's header is
        // on the allow list of the test that uses this.
        if (t.kind != Token::Identifier || t.text != QLatin1String("Permit") || next.kind != Token::Punct) continue;
        if (next.text != QLatin1String("(") && next.text != QLatin1String("{")) continue;
        out.push_back({f.path, t.line, QStringLiteral("a unitgate::Permit made outside the gate")});
    }
    return out;
}

// Runs one per-file detector over the sources under src and joins what it finds; files on the
// allow list are skipped before the detector sees them. An empty list exempts no file.
std::vector<Finding> inProgram(const std::function<std::vector<Finding>(const SourceFile&)>& detect, const std::vector<Allowed>& allow)
{
    std::vector<Finding> all;
    for (const SourceFile& f : loadAll(QStringLiteral("src"))) {
        if (allowed(f.path, allow)) continue;
        const auto found = detect(f);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

}  // namespace

// Gives the detectors small samples with known counts. The tests on the real sources pass when
// nothing is found, which a pattern that matches nothing would also achieve; these samples tell
// the two apart.
TEST(UnitGate, TheDetectorsSeeWhatTheyGuard)
{
    // Goes through the same parse and statementsMatching as the test on the real sources, so the
    // joining of literals into one statement is exercised along with the patterns.
    const auto statements = [](const char* code) {
        const SourceFile f = parse(QStringLiteral("x.cpp"), QString::fromUtf8(code));
        return statementsMatching({f}, writesState).size();
    };
    EXPECT_EQ(statements(R"x(db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE knr = ?"), {k});)x"), 1u);
    // The table and the column stand in two neighbouring literals, so this counts only if the scan
    // joins them into one text before matching.
    EXPECT_EQ(statements(R"x(q("UPDATE konszu " "SET aktiv = 0, stat = ? WHERE knr = ?");)x"), 1u);
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET npnr = ?, naufn = ?, stat = ? WHERE knr = ?");)x"), 1u);
    // The column list is added at run time and cannot be read here, so the insert must be
    // recognised by its table alone.
    EXPECT_EQ(statements(R"x(q("INSERT INTO blutban1 (") + cols + ") VALUES (?)";)x"), 1u);
    // Two near misses in one text: `status` is another column, and `stat` stands only after WHERE.
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET status = 'FK' WHERE knr = ? AND stat = 'RES'");)x"), 0u);
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET druck = 0 WHERE stat IN ('BER', 'BEE')");)x"), 0u);
    // The same column in a table outside the two guarded ones is not counted.
    EXPECT_EQ(statements(R"x(q("UPDATE konsbew SET stat = 'X'");)x"), 0u);

    const auto calls = [](const char* code) {
        return unpermittedWriterCalls(parse(QStringLiteral("x.cpp"), QString::fromUtf8(code))).size();
    };
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db);)x"), 1u);
    // The fifth argument is there but is nullptr, which must count the same as a missing one.
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(code(KonsStat::BER), knr, bart, db, nullptr);)x"), 1u);
    // The state sits inside a nested call, and a later argument has a comma of its own; a wrong
    // split would give eight arguments and take db1 for the permit.
    EXPECT_EQ(calls(R"x(update_blutban1(-1, kons::text(hemora::KonsStat::AUS), knr, bart, f(p, a), auf, db1);)x"), 1u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db, &*gate.permit);)x"), 0u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("RES"), knr, bart, db);)x"), 0u);
    // The state is unknown here, but the argument at index 7 is there and is not nullptr, so the
    // call passes. The next sample is the same call without it.
    EXPECT_EQ(calls(R"x(update_blutban1(-1, stat, knr, bart, pnr, auf, db1, permit);)x"), 0u);
    EXPECT_EQ(calls(R"x(update_blutban1(-1, stat, knr, bart, pnr, auf, db1);)x"), 1u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Konszu_STAT(S, knr, bart, p, a, db1, nullptr);)x"), 1u);
    // RES is written out and not guarded, so the call needs no permit.
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_AUFNAHME(code(KonsStat::RES), QString(""), knr, bart, db1);)x"), 0u);
    // This sample and the next differ only in the value assigned before the call, which shows that
    // the look back at the assignment decides.
    EXPECT_EQ(calls(R"x(QString res = QStringLiteral("RES"); Module5::write_to_konszu(p, a, b, k, res, d, g, r, db);)x"), 0u);
    EXPECT_EQ(calls(R"x(QString res = QStringLiteral("BER"); Module5::write_to_konszu(p, a, b, k, res, d, g, r, db);)x"), 1u);

    const auto made = [](const char* code) { return permitsMade(parse(QStringLiteral("x.cpp"), QString::fromUtf8(code))).size(); };
    // The type's name occurs twice, but only the second is followed by a parenthesis, hence one
    // finding.
    EXPECT_EQ(made("unitgate::Permit p = unitgate::Permit();"), 1u);
    EXPECT_EQ(made("auto p = Permit{};"), 1u);
    // A pointer, a dereferenced member and an optional around the type handle a permit without
    // making one, so none of them may be reported.
    EXPECT_EQ(made("const unitgate::Permit* permit = gate ? &*gate.permit : nullptr; std::optional<unitgate::Permit> kept;"), 0u);
}

TEST(UnitGate, NoStateIsWrittenOutsideTheGatesWriters)
{
    const auto found = statementsMatching(loadAll(QStringLiteral("src")), writesState, kWriters);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitGate, NoStockRowIsInsertedOutsideTheGatesWriters)
{
    // A copy, so that the two files added here are exempt for inserted rows only and stay bound by
    // the rule on written states, which uses kWriters as it stands.
    std::vector<Allowed> allow = kWriters;
    allow.push_back({QStringLiteral("src/core/CDBTblBkutban1.cpp"),
                     QStringLiteral("the stock table's gateway, which refuses a new row issued or ready")});
    allow.push_back({QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("a generated demo site's first rows, no patient's road")});
    const auto found = inProgram(stockRowsInserted, allow);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
    // Shows that the detector works on a sample, because the empty result above would prove little
    // by itself.
    EXPECT_EQ(stockRowsInserted(parse(QStringLiteral("x.cpp"), QStringLiteral(R"x(insertRow(db, QStringLiteral("blutban1"), f);)x"))).size(), 1u);
}

TEST(UnitGate, NoWriterIsCalledWithAnIssuedOrReadyStateWithoutThePermit)
{
    // The allow list is empty on purpose: even the files in kWriters must pass a permit on when
    // they call one of the writers in the table.
    const auto found = inProgram(unpermittedWriterCalls, {});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitGate, TheGroupRuleIsWeighedOnTheStoredGroupsReadingOnly)
{
    const auto found = inProgram(groupRuleOnAText, {{QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the gate")},
                                                    {QStringLiteral("src/data/UnitGate.h"), QStringLiteral("the gate's own declaration")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
    const auto on = [](const char* code) { return groupRuleOnAText(parse(QStringLiteral("x.cpp"), QString::fromUtf8(code))).size(); };
    EXPECT_EQ(on(R"x(unitgate::groupAllowed(p.text("bgr"), u, s);)x"), 1u);
    EXPECT_EQ(on(R"x(unitgate::groupAllowed("A +", u, s);)x"), 1u);
    EXPECT_EQ(on(R"x(unitgate::groupAllowed(bloodgroup::referenceOf(t(1), row.value(4)), u, s);)x"), 0u);
}

// The analyser's word on a crossmatch is read by its one reader, which judges cells and text as the
// takeover shows them; no other code weighs a crossmatch text alone.
static std::vector<Finding> crossmatchTextWeighed(const SourceFile& f)
{
    std::vector<Finding> out;
    for (const char* name : {"crossmatchAnswer", "crossmatchAnswerIn"})
        for (const qsizetype at : callsOf(f, QString::fromLatin1(name)))
            out.push_back({f.path, f.lineOf(at), QStringLiteral("the analyser's crossmatch text weighed outside its one reader")});
    return out;
}

TEST(UnitGate, TheAnalysersCrossmatchWordIsReadByItsOneReader)
{
    const auto found = inProgram(crossmatchTextWeighed,
                                 {{QStringLiteral("src/instruments/takeover/mod_astm_takeover.cpp"), QStringLiteral("the one reader and the takeover")},
                                  {QStringLiteral("src/instruments/takeover/mod_astm_takeover.h"), QStringLiteral("their declarations")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
    EXPECT_EQ(crossmatchTextWeighed(parse(QStringLiteral("x.cpp"), QStringLiteral("mod_astm::crossmatchAnswer(t);"))).size(), 1u);
}

// No stored group is read as "the crossmatch decides" only inside the group rule, which knows
// whether her "JA" stands.
TEST(UnitGate, NoStoredGroupIsWeighedOutsideTheGroupRule)
{
    std::vector<Finding> found;
    for (const SourceFile& f : loadAll(QStringLiteral("src"))) {
        // The dot at the end of the prefix covers the header and the source of that one name, and
        // no file whose name merely begins with it.
        if (f.path.startsWith(QLatin1String("src/data/GroupReference."))) continue;
        // Each search starts one character after the last hit, and indexOf gives -1 when there are
        // no more, which ends the loop.
        for (qsizetype at = f.code.indexOf(QLatin1String("Standing::Empty")); at >= 0; at = f.code.indexOf(QLatin1String("Standing::Empty"), at + 1)) {
            // Set afresh for each hit. It can become true only in UnitGate.cpp, and only if the
            // hit lies in the body of a function named groupAllowed; the functions are joined by
            // "or", so overloads of that name count too.
            bool inRule = false;
            if (f.path == QLatin1String("src/data/UnitGate.cpp"))
                for (const auto& fn : f.functions())
                    inRule = inRule || (fn.name == QLatin1String("groupAllowed") && at >= fn.bodyBegin && at < fn.bodyEnd);
            if (!inRule) found.push_back({f.path, f.lineOf(at), QStringLiteral("no stored group weighed outside groupAllowed")});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitGate, OnlyTheGateMakesAPermit)
{
    const auto found = inProgram(permitsMade, {{QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the gate")},
                                               {QStringLiteral("src/data/UnitGate.h"), QStringLiteral("the gate's own declaration")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// ---- Nobody waits inside a unit of work ----
// The bodies given to `.transaction(` and `atomically(`, and every function of src/ they reach by
// name as far as text can tell (a name calls each function so named, to a fixed point), neither ask
// a person nor open a connection of their own; a catch there hands its error on.

namespace {

// A stretch of code that runs inside a unit: either the unit's own lambda body or the body of a
// function reached from one. scanUnits keeps these in its work list and reports from them.
struct Reached {
    // Points into the vector of files handed to scanUnits and owns nothing, so that vector must
    // neither be destroyed nor grow while a Reached is in use.
    const SourceFile* file = nullptr;
    // The allow lists are compared with this name. An entry for a function therefore also covers
    // the unit bodies written inside it.
    QString name;  // the function's; for a unit's body the function that holds it
    int line = 0;
    // Half-open: `begin` is the first character of the body and `end` is one past its last.
    qsizetype begin = 0, end = 0;  // in file->code
    // Built up step by step for the message, for example "x.cpp:7 → go → helper".
    QString via;  // the unit and the names that led here
};

// Functions that may ask or open although a unit reaches them by name, each with its reason.
struct AllowedFunction {
    // Path and function must both match exactly; the reason is there for the reader and plays no
    // part in the comparison.
    QString path;
    QString function;
    QString reason;
};

// In these files a reached function is neither searched for dialogs and opens nor followed into
// the functions it calls. Its writes beside the database are still checked, as that test comes
// first in scanUnits.
const std::vector<Allowed> kUnitWindowFiles = {
    {QStringLiteral("src/platform/Platform.cpp"), QStringLiteral("the dialogs themselves, behind the refusal inside a unit")},
    {QStringLiteral("src/core/ErrDeskWindow.cpp"), QStringLiteral("the error window, shown outside every unit")},
    {QStringLiteral("src/core/Db.cpp"), QStringLiteral("the unit of work itself: rollback and rerun")},
    {QStringLiteral("src/core/Db_connections.cpp"), QStringLiteral("the opens, which refuse inside a unit")},
};

// An entry ends the walk at that function: its asking is not reported, and what it calls is not
// followed through it. It also exempts the catches of unit bodies inside it, so each reason should
// speak for all of that.
const std::vector<AllowedFunction> kUnitFunctions = {
    {QStringLiteral("src/core/ErrDesk.cpp"), QStringLiteral("reportGuarded"),
     QStringLiteral("inside a unit notes the report and rethrows; asks OnError only outside every unit")},
    {QStringLiteral("src/core/ErrDesk.cpp"), QStringLiteral("onError"),
     QStringLiteral("the error window: refuses inside a unit before anything (ErrDeskRefusesInAUnit)")},
    {QStringLiteral("src/core/ErrDesk.cpp"), QStringLiteral("waitForChoice"),
     QStringLiteral("waits through runLoop, which refuses inside a unit, and only after onError's refusal")},
    {QStringLiteral("src/core/ErrDesk.cpp"), QStringLiteral("ReportAlone"),
     QStringLiteral("shows what failed after a unit had ended: runs outside every unit")},
    {QStringLiteral("src/hospital/sap/mod_SAPMAT_outbox.cpp"), QStringLiteral("allocate"),
     QStringLiteral("draws the outbox key in a unit of its own; the journal fallback rethrows")},
    {QStringLiteral("src/hospital/sap/mod_SAPMAT_outbox.cpp"), QStringLiteral("storeRow"),
     QStringLiteral("stores the outbox row in a unit of its own; the journal fallback rethrows")},
    {QStringLiteral("src/core/Module2.cpp"), QStringLiteral("DBExecute"),
     QStringLiteral("reopens a closed connection only outside a unit: inside one the error is rethrown first")},
    {QStringLiteral("src/data/Module7_identity.cpp"), QStringLiteral("get_patstamm_info"),
     QStringLiteral("reopens only outside a unit of work (it checks inTransaction first)")},
    // Names the index confuses.
    {QStringLiteral("src/hospital/frmAuswahlLeist.cpp"), QStringLiteral("pick"),
     QStringLiteral("the service picker; the master's unit calls its own pick of a shown or stored value")},
    {QStringLiteral("src/core/MDIForm1_menus.cpp"), QStringLiteral("has"),
     QStringLiteral("whether the menu holds an item; the units call their own has of a list")},
};

// Units whose rework stands apart, each with its reason; their bodies are not read here for now.
const std::vector<Allowed> kUnitsApart = {};

// The list defaults to the functions that may ask or open; the check of side writes passes
// kSideWriteFunctions in its place.
bool functionAllowed(const QString& path, const QString& name, const std::vector<AllowedFunction>& list = kUnitFunctions)
{
    return std::any_of(std::begin(list), std::end(list), [&](const AllowedFunction& a) { return a.path == path && a.function == name; });
}

// The kind is compared as well as the text, so a string literal that consists of a single
// parenthesis is not taken for a bracket.
bool isPunctTok(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == QLatin1String(p); }

// Index of the first token at or after `offset`.
size_t tokenAt(const SourceFile& f, qsizetype offset)
{
    // A binary search, which needs the tokens in ascending order of offset. When no token is left
    // it gives the number of tokens, so callers must check the bound before they use the index.
    return static_cast<size_t>(std::lower_bound(f.tokens.begin(), f.tokens.end(), offset,
                                                [](const Token& t, qsizetype o) { return t.offset < o; }) -
                               f.tokens.begin());
}

// Whether `offset` lies in a string literal (the literal's token starts before it, the next one after).
bool insideLiteral(const SourceFile& f, qsizetype offset)
{
    // Searching from offset + 1 finds the first token that starts after the offset, so the one
    // before it is the last to start at or before it. With a literal starting at 10 and an offset
    // of 14, that literal is found and 10 < 14 holds. The check for zero covers an offset before
    // the first token.
    const size_t next = tokenAt(f, offset + 1);
    return next > 0 && f.tokens[next - 1].kind == Token::Literal && f.tokens[next - 1].offset < offset;
}

// The arguments of `afterUnit(` and `afterCommit(` in [begin, end): run once the unit has ended.
std::vector<std::pair<qsizetype, qsizetype>> afterTheUnit(const SourceFile& f, qsizetype begin, qsizetype end)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    for (size_t i = tokenAt(f, begin); i + 1 < f.tokens.size() && f.tokens[i].offset < end; ++i) {
        const Token& t = f.tokens[i];
        if (t.kind != Token::Identifier || (t.text != QLatin1String("afterUnit") && t.text != QLatin1String("afterCommit")) ||
            !isPunctTok(f.tokens[i + 1], "("))
            continue;
        // The scan begins on the call's own opening parenthesis, so the depth returns to 0 exactly
        // at the one that closes it.
        int depth = 0;
        for (size_t k = i + 1; k < f.tokens.size(); ++k) {
            if (isPunctTok(f.tokens[k], "(")) ++depth;
            if (isPunctTok(f.tokens[k], ")") && --depth == 0) {
                // Stored as the offsets of the two parentheses. within() compares strictly, so the
                // name before them stays outside: afterUnit itself is still called in the unit,
                // and only its argument runs later.
                out.push_back({f.tokens[i + 1].offset, f.tokens[k].offset});
                // Goes on behind the closing parenthesis; a nested afterUnit already lies in the
                // range just stored and needs none of its own.
                i = k;
                break;
            }
        }
    }
    return out;
}

bool within(const std::vector<std::pair<qsizetype, qsizetype>>& ranges, qsizetype offset)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return offset > r.first && offset < r.second; });
}

// Names called in [begin, end) of the file's code.
QStringList callsIn(const SourceFile& f, qsizetype begin, qsizetype end)
{
    // Collects bare names: svc.ask() gives "ask", whatever object or namespace stands in front. A
    // keyword before a parenthesis, such as `if`, may come along and does no harm, because no
    // function in the index bears that name.
    QStringList out;
    // Calls handed to afterUnit or afterCommit are left out here, so the walk never enters
    // functions that run only once the unit has ended.
    const auto after = afterTheUnit(f, begin, end);
    for (size_t i = tokenAt(f, begin); i + 1 < f.tokens.size() && f.tokens[i].offset < end; ++i)
        if (f.tokens[i].kind == Token::Identifier && isPunctTok(f.tokens[i + 1], "(") && !within(after, f.tokens[i].offset))
            out << f.tokens[i].text;
    // A name called several times in one body leads to the same functions, so one mention is
    // enough.
    out.removeDuplicates();
    return out;
}

// The lambda bodies given to `.transaction(`, `->transaction(` or `atomically(`.
std::vector<Reached> unitBodies(const SourceFile& f)
{
    std::vector<Reached> out;
    const auto functions = f.functions();
    // Finds the function whose body holds the call, or an empty name for a call outside them all.
    // The allow lists need this name, since a lambda has none.
    const auto owner = [&](qsizetype at) {
        for (const auto& fn : functions)
            if (at > fn.bodyBegin && at < fn.bodyEnd) return fn.name;
        return QString();
    };
    const auto& t = f.tokens;
    // Starts at 1 because the token before the name is read below.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || !isPunctTok(t[i + 1], "(")) continue;
        // The arrow is recognised by its last character, so both `.` and `->` pass. A
        // `transaction(` with neither before it, such as a definition, is not a unit being opened.
        // `atomically` needs nothing in front, so its qualified form counts as well.
        const bool member = t[i].text == QLatin1String("transaction") && (isPunctTok(t[i - 1], ".") || isPunctTok(t[i - 1], ">"));
        if (!member && t[i].text != QLatin1String("atomically")) continue;
        // The first lambda among the call's arguments.
        int depth = 0;
        for (size_t k = i + 1; k < t.size(); ++k) {
            if (isPunctTok(t[k], "(")) ++depth;
            // The call closed before a lambda was seen, as when a named function is passed; there
            // is then no body to read at this place.
            if (isPunctTok(t[k], ")") && --depth == 0) break;
            // Depth 1 means directly among the call's own arguments, so an index or a lambda
            // inside a nested call is passed over.
            if (depth == 1 && isPunctTok(t[k], "[")) {
                // Moves from the capture list past any parameters to the first brace, which opens
                // the body.
                size_t b = k;
                while (b < t.size() && !isPunctTok(t[b], "{")) ++b;
                if (b == t.size()) break;
                const QString body = f.bodyFrom(t[b].offset);
                // The body's text begins just after the brace, so adding its length gives the end
                // offset in the file's code.
                const qsizetype begin = t[b].offset + 1;
                out.push_back({&f, owner(t[i].offset), t[i].line, begin, begin + body.size(),
                               f.path + QLatin1Char(':') + QString::number(t[i].line)});
                // One body for each call. The outer loop goes on from the next token, so a unit
                // opened inside this body is found as a unit of its own.
                break;
            }
        }
    }
    return out;
}

// What a person waits for, a turn of the loop, or a connection of its own, in [begin, end).
const QRegularExpression& askingPattern()
{
    // The names count only when a parenthesis follows. A plain `open(` is not enough; it must be
    // written as Database::open, since files and other objects have an open of their own.
    static const QRegularExpression forbidden(QStringLiteral(
        R"(\b(MsgBox|InputBox|ChoosePrinter|GetOpenFileName|GetSaveFileName|execModal|enteringModal|showModal|runLoop|OnError|openSqlite|openOdbc|openReadOnly|ownConnection|openConnection)\s*\(|\bDatabase\s*::\s*open\s*\()"));
    return forbidden;
}

// What leaves the database before the commit: a log line, a file for a peer, a rename, a print.
const QRegularExpression& sideWritePattern()
{
    // BesideFile counts as a bare word with no parenthesis needed, so that declaring such an
    // object is seen in whatever form it is written.
    static const QRegularExpression forbidden(QStringLiteral(R"(\b(appendAnsi|madeWhole|moveWholeIn|rename|print)\s*\(|\bBesideFile\b)"));
    return forbidden;
}

std::vector<std::pair<qsizetype, QString>> matchesOutsideAfter(const SourceFile& f, qsizetype begin, qsizetype end,
                                                               const QRegularExpression& forbidden)
{
    std::vector<std::pair<qsizetype, QString>> out;
    // The range is cut out before matching, so no hit can begin or run beyond the body. Offsets in
    // the hits are relative to the cut, and `begin` is added back wherever the file's offsets are
    // needed.
    const QString code = f.code.mid(begin, end - begin);
    const auto after = afterTheUnit(f, begin, end);
    for (auto it = forbidden.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (within(after, begin + m.capturedStart())) continue;
        if (insideLiteral(f, begin + m.capturedStart())) continue;  // a text, no call
        // Blanks are removed, so `Database :: open (` is reported as `Database::open(`. The hit is
        // then a single word, which the sample test relies on when it takes everything up to the
        // first blank.
        out.push_back({begin + m.capturedStart(), m.captured(0).remove(QRegularExpression(QStringLiteral(R"(\s)")))});
    }
    return out;
}

std::vector<std::pair<qsizetype, QString>> askingOrOpening(const SourceFile& f, qsizetype begin, qsizetype end)
{
    return matchesOutsideAfter(f, begin, end, askingPattern());
}

// A `catch (…) { … }` in [begin, end) whose block throws nothing: the unit would commit after a failure.
std::vector<qsizetype> swallowingCatches(const SourceFile& f, qsizetype begin, qsizetype end)
{
    std::vector<qsizetype> out;
    for (size_t i = tokenAt(f, begin); i + 1 < f.tokens.size() && f.tokens[i].offset < end; ++i) {
        if (f.tokens[i].kind != Token::Identifier || f.tokens[i].text != QLatin1String("catch")) continue;
        // Walks from the word catch over its parenthesis to the brace that opens the block.
        size_t b = i;
        while (b < f.tokens.size() && !isPunctTok(f.tokens[b], "{")) ++b;
        // No brace follows anywhere in the file, so no later catch can have a block either.
        if (b == f.tokens.size()) break;
        static const QRegularExpression throws(QStringLiteral(R"(\bthrow\b)"));
        // The word throw anywhere in the block is enough, whether it hands the same error on or
        // throws another.
        if (!throws.match(f.bodyFrom(f.tokens[b].offset)).hasMatch()) out.push_back(f.tokens[i].offset);
    }
    return out;
}

// The results of one scan, kept apart so that each test judges one rule. The catches come from the
// unit bodies alone; the other two lists also cover the functions those bodies reach.
struct UnitScan {
    std::vector<Finding> asking;
    std::vector<Finding> catches;
    std::vector<Finding> sideWrites;
};

// Functions that write beside the database although a unit reaches them by name, each with its reason.
const std::vector<AllowedFunction> kSideWriteFunctions = {
    {QStringLiteral("src/core/BesideFile.cpp"), QStringLiteral("replace"),
     QStringLiteral("the file helper's own move; each caller is held to the rule where it calls it")},
    {QStringLiteral("src/core/BesideFile.cpp"), QStringLiteral("moveWholeIn"),
     QStringLiteral("the file helper's own move; each caller is held to the rule where it calls it")},
    {QStringLiteral("src/units/ordering/fKonsBedarf_release.cpp"), QStringLiteral("bestEDI"),
     QStringLiteral("the order file: the orders marked sent and their file moved into the send folder last in the unit, "
                    "complete or not at all")},
    {QStringLiteral("src/units/frmKonsVerabreicht_edi.cpp"), QStringLiteral("ediMsg"),
     QStringLiteral("the transfusion message: its line placed last in the unit that marks it, a line the file holds "
                    "already never written again")},
    {QStringLiteral("src/instruments/astm/CASTMRequestFile.cpp"), QStringLiteral("WriteNewRequestfile"),
     QStringLiteral("the request file is written beside inside the unit and moved in only after its commit")},
    {QStringLiteral("src/core/MDIForm1_trafu.cpp"), QStringLiteral("copyOver"),
     QStringLiteral("the claimed file's copy under its claim's lock, renamed over the same target: an undone claim "
                    "copies the same bytes again")},
    {QStringLiteral("src/archive/Lindgau_storno.cpp"), QStringLiteral("StornoKonsVerab"),
     QStringLiteral("the cancellation's PDF, made beside under its row's lock and moved in last in the unit: the row "
                    "never stands without it, and made beside it goes when undone")},
    // Names the index confuses.
    {QStringLiteral("src/archive/report/LindgauBefund.cpp"), QStringLiteral("failed"),
     QStringLiteral("the print run's error log; units reach it only through other functions named failed")},
};



// A name defined in one or two files is followed into all its definitions there; from three files
// on it is not followed at all. A higher number would follow more names into functions that the
// unit does not really call.
constexpr size_t kSameNameFiles = 2;

// Indexes the functions by name, queues the unit bodies, and then works through the queue while
// reached functions are added at its end, so direct calls are read before those further away. The
// files must outlive the call, as the queue points into them.
UnitScan scanUnits(const std::vector<SourceFile>& files)
{
    // A multimap, because overloads and functions of different classes share names, and the text
    // does not tell which of them is meant.
    std::multimap<QString, Reached> byName;
    std::vector<Reached> queue;
    for (const SourceFile& f : files) {
        for (const auto& fn : f.functions())
            byName.insert({fn.name, {&f, fn.name, fn.line, fn.bodyBegin, fn.bodyEnd, QString()}});
        // Stands after the indexing on purpose: a file set apart does not have its own units read,
        // but its functions can still be reached from the units of other files.
        if (allowed(f.path, kUnitsApart)) continue;
        for (Reached& u : unitBodies(f)) queue.push_back(std::move(u));
    }
    // A name that several files define (build, text, open, Form_Load) tells nothing of which one is
    // called: it is not followed.
    std::map<QString, std::set<QString>> definers;
    // Counts different files, not definitions: three overloads in one file count as one, and the
    // name is still followed.
    for (const auto& [name, r] : byName) definers[name].insert(r.file->path);
    UnitScan scan;
    // Must run before the walk below, while the queue holds nothing but unit bodies. Later it also
    // holds reached functions, whose catches this rule does not cover.
    for (const Reached& u : queue)
        if (!functionAllowed(u.file->path, u.name))
            for (const qsizetype at : swallowingCatches(*u.file, u.begin, u.end))
            scan.catches.push_back({u.file->path, u.file->lineOf(at), QStringLiteral("a catch in a unit body that does not rethrow")});
    // Keyed by file and start of body, so overloads stay distinct. It ends the walk when functions
    // call each other in a circle, and it means a function reached from several units is reported
    // once, with the path that got there first.
    std::set<std::pair<const SourceFile*, qsizetype>> seen;
    // Goes by index because the loop appends to the queue it is reading, which could invalidate
    // iterators.
    for (size_t q = 0; q < queue.size(); ++q) {
        // A copy, since push_back may move the queue's storage and leave a reference dangling
        // while r is still in use.
        const Reached r = queue[q];
        // Comes before the stop below, so a function allowed to ask is still checked for side
        // writes. The reverse holds too: one allowed its side writes is still searched for dialogs
        // and followed.
        if (!functionAllowed(r.file->path, r.name, kSideWriteFunctions))
            for (const auto& [at, what] : matchesOutsideAfter(*r.file, r.begin, r.end, sideWritePattern()))
                scan.sideWrites.push_back({r.file->path, r.file->lineOf(at), what + QStringLiteral(" inside the unit of ") + r.via});
        if (allowed(r.file->path, kUnitWindowFiles) || functionAllowed(r.file->path, r.name)) continue;
        for (const auto& [at, what] : askingOrOpening(*r.file, r.begin, r.end))
            scan.asking.push_back({r.file->path, r.file->lineOf(at), what + QStringLiteral(" inside the unit of ") + r.via});
        for (const QString& name : callsIn(*r.file, r.begin, r.end)) {
            // A name that no file defines gets an empty set here, passes this test and then finds
            // an empty range, so library calls simply lead nowhere.
            if (definers[name].size() > kSameNameFiles) continue;
            const auto [lo, hi] = byName.equal_range(name);
            for (auto it = lo; it != hi; ++it) {
                // The insert tells in one step whether the body is new; one already queued is
                // skipped.
                if (!seen.insert({it->second.file, it->second.begin}).second) continue;
                Reached next = it->second;
                next.via = r.via + QStringLiteral(" → ") + name;
                queue.push_back(std::move(next));
            }
        }
    }
    return scan;
}

}  // namespace

TEST(UnitOfWorkGate, TheScanSeesWhatAUnitReaches)
{
    const SourceFile f = parse(QStringLiteral("x.cpp"), QStringLiteral(R"x(
void ask() { if (platform::MsgBox(QStringLiteral("MsgBox(") + t, vbYesNo) == vbYes) go(); }
void say() { platform::MsgBox("x"); }
void go() { helper(); }
void helper() { auto other = db::Database::open(a, b, c); }
void store(Database& db) {
    db.transaction([&] {
        go();
        try { db.execute("x"); } catch (const HemoraError& e) { note(e); }
        try { db.execute("y"); } catch (...) { cleanUp(); throw; }
    });
    say();
}
void later() { Module9::frame::atomically(db, [&] { svc.ask(); db::afterUnit([] { say(); }); }); }
)x"));
    const UnitScan scan = scanUnits({f});
    QStringList asking;
    for (const Finding& x : scan.asking) asking << QString::number(x.line) + QLatin1Char(' ') + x.what.section(QLatin1Char(' '), 0, 0);
    // The findings come in the order of the walk, which is no part of what is tested, so they are
    // sorted as texts.
    asking.sort();
    // open via go → helper; MsgBox in ask via the second unit; say() is called after the unit ends.
    EXPECT_EQ(asking, (QStringList{QStringLiteral("2 MsgBox("), QStringLiteral("5 Database::open(")}));
    ASSERT_EQ(scan.catches.size(), 1u);
    EXPECT_EQ(scan.catches[0].line, 9);

    const SourceFile g = parse(QStringLiteral("y.cpp"), QStringLiteral(R"x(
void log(const QString& l) { appendAnsi(path, l); }
void later(const QString& l) { db::afterCommit([l] { appendAnsi(path, l); }); }
void move(Database& db) {
    db.transaction([&] {
        log(a);
        later(b);
        QFile::rename(x, y);
        db::afterUnit([&] { report.print(); });
        runLoop(loop);
    });
}
)x"));
    const UnitScan sides = scanUnits({g});
    QStringList side;
    for (const Finding& x : sides.sideWrites) side << QString::number(x.line) + QLatin1Char(' ') + x.what.section(QLatin1Char(' '), 0, 0);
    side.sort();
    EXPECT_EQ(side, (QStringList{QStringLiteral("2 appendAnsi("), QStringLiteral("8 rename(")}));
    ASSERT_EQ(sides.asking.size(), 1u);
    EXPECT_EQ(sides.asking[0].line, 10);
}

TEST(UnitOfWorkGate, NoUnitAsksOrOpensAConnection)
{
    const UnitScan scan = scanUnits(loadAll(QStringLiteral("src")));
    EXPECT_TRUE(scan.asking.empty()) << scan.asking.size() << " found:\n" << describe(scan.asking).toStdString();
}

TEST(UnitOfWorkGate, NothingLeavesTheDatabaseInsideAUnit)
{
    const UnitScan scan = scanUnits(loadAll(QStringLiteral("src")));
    EXPECT_TRUE(scan.sideWrites.empty()) << scan.sideWrites.size() << " found:\n" << describe(scan.sideWrites).toStdString();
}

// The error window refuses inside a unit before it shows anything, and waits only through runLoop.
TEST(UnitOfWorkGate, ErrDeskRefusesInAUnit)
{
    const SourceFile f = load(QStringLiteral("src/core/ErrDesk.cpp"));
    // Indexed by name, so of several functions with one name the last is kept. A missing name
    // gives an empty body, on which the positive checks below fail; renaming onError or
    // waitForChoice therefore shows up here.
    std::map<QString, QString> bodies;
    for (const auto& fn : f.functions()) bodies[fn.name] = fn.body(f);
    // Anchored at the start of the body: the refusal must be its very first statement, as anything
    // before it would already run inside the unit.
    static const QRegularExpression refusesFirst(QStringLiteral(R"(^\s*if\s*\(\s*db::unitOpen\(\)\s*\)\s*throw\s+HemoraError\s*\(\s*err::DialogInUnit\b)"));
    // Line comments are taken out first, because one standing above the refusal would otherwise
    // break the anchor.
    EXPECT_TRUE(refusesFirst.match(bodies[QStringLiteral("onError")].remove(QRegularExpression(QStringLiteral(R"(//[^\n]*)")))).hasMatch());
    const QString wait = bodies[QStringLiteral("waitForChoice")];
    EXPECT_TRUE(wait.contains(QStringLiteral("platform::runLoop(loop)")));
    EXPECT_FALSE(wait.contains(QStringLiteral(".exec(")));
}

// Only the platform turns the event loop: DoEvents (nothing inside a unit), execModal and runLoop
// (both refused inside one), paintNow (paints, takes no event).
std::vector<Finding> loopTurns(const std::vector<SourceFile>& files)
{
    // A bare exec() proves nothing, since queries have one too. It counts when its argument begins
    // like that of a loop, menu or drag, or when the object's name ends in one of those words:
    // loop.exec() matches by name, l.exec(QEventLoop::DialogExec) by argument, and query.exec() by
    // neither.
    static const QRegularExpression turn(QStringLiteral(
        R"(\bprocessEvents\s*\(|\bsendPostedEvents\s*\(|\bQProgressDialog\b|\bQ(EventLoop|Menu|Drag)\s*::\s*exec\b|)"
        R"((\.|->)\s*exec\s*\(\s*(QEventLoop::|Qt::|QCursor::|pos\b|point\b|at\b|mapToGlobal)|\b\w*(loop|Loop|menu|Menu|drag|Drag)\s*(\.|->)\s*exec\s*\()"));
    std::vector<Finding> found;
    for (const SourceFile& f : files) {
        if (f.path.startsWith(QLatin1String("src/platform/"))) continue;
        for (auto it = turn.globalMatch(f.code); it.hasNext();) {
            const auto m = it.next();
            if (insideLiteral(f, m.capturedStart())) continue;
            found.push_back({f.path, f.lineOf(m.capturedStart()), m.captured(0).trimmed()});
        }
    }
    return found;
}

TEST(UnitOfWorkGate, OnlyThePlatformTurnsTheLoop)
{
    const auto turns = [](const char* code) { return loopTurns({parse(QStringLiteral("src/x.cpp"), QString::fromUtf8(code))}).size(); };
    EXPECT_EQ(turns("void f() { QCoreApplication::processEvents(); }"), 1u);
    EXPECT_EQ(turns("void f() { qApp->processEvents(QEventLoop::AllEvents, 50); }"), 1u);
    EXPECT_EQ(turns("void f() { QEventLoop loop; loop.exec(); }"), 1u);
    EXPECT_EQ(turns("void f() { QEventLoop l; l.exec(QEventLoop::DialogExec); }"), 1u);
    // contextMenu->exec(pos) fits both by its name and by its argument but is consumed as a single
    // match, so the two calls give two findings.
    EXPECT_EQ(turns("void f() { QMenu m; m.exec(QCursor::pos()); contextMenu->exec(pos); }"), 2u);
    EXPECT_EQ(turns("void f() { auto* d = new QDrag(this); d->exec(Qt::CopyAction); }"), 1u);
    EXPECT_EQ(turns("void f() { QProgressDialog progress(this); }"), 1u);
    // The last item has processEvents as a parameter's name, with no opening parenthesis after it,
    // and so is no call.
    EXPECT_EQ(turns("void f() { platform::DoEvents(); platform::runLoop(loop); query.exec(); clearDetailResults(bool processEvents); }"), 0u);
    EXPECT_EQ(turns(R"x(void f() { say("processEvents()"); })x"), 0u);
    const std::vector<Finding> found = loopTurns(loadAll(QStringLiteral("src")));
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitOfWorkGate, NoCatchInAUnitBodyKeepsItsError)
{
    // The list covers the catches written in the unit bodies themselves, not those in the
    // functions the bodies call.
    const UnitScan scan = scanUnits(loadAll(QStringLiteral("src")));
    EXPECT_TRUE(scan.catches.empty()) << describe(scan.catches).toStdString();
}

TEST(UnitOfWorkGate, DialogsOpenOnlyThroughThePlatform)
{
    // Naming one of these classes is already a finding; no call is needed.
    static const QRegularExpression qtDialog(QStringLiteral(R"(\b(QMessageBox|QInputDialog|QFileDialog|QPrintDialog)\b)"));
    // A dialog's own exec, bare inside its class or on a dialog object; event loops, queries and the
    // application run their own exec.
    static const QRegularExpression dialogExec(QStringLiteral(R"((^|[^\w.>])exec\s*\(\s*\)|\b(dialog|dlg|choice|box)\s*(\.|->)\s*exec\s*\()"));
    const std::vector<Allowed> allow = {
        {QStringLiteral("src/platform/"), QStringLiteral("the dialogs themselves, behind the refusal inside a unit")},
        {QStringLiteral("src/core/frmAbout.cpp"), QStringLiteral("the printer setup of the about box, shown through execModal")},
    };
    std::vector<Finding> found;
    for (const SourceFile& f : loadAll(QStringLiteral("src"))) {
        if (allowed(f.path, allow)) continue;
        // Both patterns run over the whole file, so a dialog that is declared and then run under a
        // name such as `box` gives a finding for each place.
        for (const QRegularExpression* re : {&qtDialog, &dialogExec})
            for (auto it = re->globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                if (insideLiteral(f, m.capturedStart())) continue;
                found.push_back({f.path, f.lineOf(m.capturedStart()), m.captured(0).trimmed()});
            }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}
