// A unit is issued, made ready or recorded for a patient only through the issue gate: the program's
// sources are read as text, and a state written outside the gate's writers, a writer called with an
// issued or ready state and no permit, or a permit made anywhere but in the gate fails here.
#include "SourceScan.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// The gate and the writers that check its permit.
const std::vector<Allowed> kWriters = {
    {QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the gate")},
    {QStringLiteral("src/data/DB_UPDATE_status.cpp"), QStringLiteral("the stock and assignment writers, each checking the permit")},
    {QStringLiteral("src/data/Module5_Crossmatch.cpp"), QStringLiteral("the assignment writers, checking the permit")},
    {QStringLiteral("src/data/Write_spec_for_hemora_status.cpp"),
     QStringLiteral("the receipt: a unit stored reserved, made ready only with the gate's permit")},
};

// A statement that writes a unit's or an assignment's state, or a new stock row.
bool writesState(const Statement& s)
{
    static const QRegularExpression update(QStringLiteral(R"(\bUPDATE\s+(blutban1|konszu)\s+SET\s+(.*?)(\bWHERE\b|$))"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression statColumn(QStringLiteral(R"((^|[\s,(])stat\s*=)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insert(QStringLiteral(R"(\bINSERT\s+INTO\s+blutban1\b)"), QRegularExpression::CaseInsensitiveOption);
    if (insert.match(s.text).hasMatch()) return true;
    for (auto it = update.globalMatch(s.text); it.hasNext();)
        if (statColumn.match(it.next().captured(2)).hasMatch()) return true;
    return false;
}

// The writers of a state and their number of arguments without the permit.
struct Writer {
    const char* name;
    int arity;
};
const Writer kStateWriters[] = {
    {"update_blutban1", 7},       {"Update_Blutban1_STAT_BY_KNR_BART", 4}, {"write_to_konszu", 8},
    {"Update_Blutban1_STAT_OWNER", 7}, {"Update_Blutban1_Leaving", 7},     {"Update_Konszu_STAT", 6},
    {"Update_Blutban1_STAT_AUFNAHME", 5}, {"write_to_konszu_all", 5},
};

// The arguments of the call whose name ends at `at` (top-level commas apart), or none when it is no
// call.
std::optional<QStringList> argumentsAt(const SourceFile& f, qsizetype at)
{
    qsizetype open = f.code.indexOf(QLatin1Char('('), at);
    if (open < 0) return std::nullopt;
    QStringList args;
    QString current;
    int depth = 0;
    bool inLiteral = false;
    for (qsizetype i = open + 1; i < f.code.size(); ++i) {
        const QChar c = f.code.at(i);
        if (inLiteral) {
            current += c;
            if (c == QLatin1Char('\\') && i + 1 < f.code.size()) current += f.code.at(++i);
            else if (c == QLatin1Char('"')) inLiteral = false;
            continue;
        }
        if (c == QLatin1Char('"')) inLiteral = true;
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (depth == 0) {
                if (!current.trimmed().isEmpty() || !args.isEmpty()) args << current.trimmed();
                return args;
            }
            --depth;
        }
        if (c == QLatin1Char(',') && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return std::nullopt;
}

// A writer called with an issued, ready or administered state written out, and no permit.
std::vector<Finding> unpermittedWriterCalls(const SourceFile& f)
{
    static const QRegularExpression guarded(
        QStringLiteral(R"("(AUS|AUE|WTG|BER|BEE|VER)\s*"|KonsStat::(AUS|AUE|WTG|BER|BEE|VER)\b)"));
    std::vector<Finding> out;
    for (const Writer& w : kStateWriters) {
        for (const qsizetype at : callsOf(f, QString::fromLatin1(w.name))) {
            const auto args = argumentsAt(f, at);
            if (!args) continue;
            if (!guarded.match(args->join(QLatin1Char(','))).hasMatch()) continue;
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
    for (size_t i = 0; i + 3 < f.tokens.size(); ++i) {
        const Token& t = f.tokens[i];
        if (t.kind != Token::Identifier || (t.text != QLatin1String("insertRow") && t.text != QLatin1String("Bulk"))) continue;
        for (size_t j = i + 1; j < f.tokens.size() && j < i + 8; ++j)
            if (f.tokens[j].kind == Token::Literal && f.tokens[j].text.compare(QLatin1String("blutban1"), Qt::CaseInsensitive) == 0) {
                out.push_back({f.path, t.line, QStringLiteral("a new stock row outside the gate's writers")});
                break;
            }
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
        if (t.kind != Token::Identifier || t.text != QLatin1String("Permit") || next.kind != Token::Punct) continue;
        if (next.text != QLatin1String("(") && next.text != QLatin1String("{")) continue;
        out.push_back({f.path, t.line, QStringLiteral("a unitgate::Permit made outside the gate")});
    }
    return out;
}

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

TEST(UnitGate, TheDetectorsSeeWhatTheyGuard)
{
    const auto statements = [](const char* code) {
        const SourceFile f = parse(QStringLiteral("x.cpp"), QString::fromUtf8(code));
        return statementsMatching({f}, writesState).size();
    };
    EXPECT_EQ(statements(R"x(db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE knr = ?"), {k});)x"), 1u);
    EXPECT_EQ(statements(R"x(q("UPDATE konszu " "SET aktiv = 0, stat = ? WHERE knr = ?");)x"), 1u);
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET npnr = ?, naufn = ?, stat = ? WHERE knr = ?");)x"), 1u);
    EXPECT_EQ(statements(R"x(q("INSERT INTO blutban1 (") + cols + ") VALUES (?)";)x"), 1u);
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET status = 'FK' WHERE knr = ? AND stat = 'RES'");)x"), 0u);
    EXPECT_EQ(statements(R"x(q("UPDATE blutban1 SET druck = 0 WHERE stat IN ('BER', 'BEE')");)x"), 0u);
    EXPECT_EQ(statements(R"x(q("UPDATE konsbew SET stat = 'X'");)x"), 0u);

    const auto calls = [](const char* code) {
        return unpermittedWriterCalls(parse(QStringLiteral("x.cpp"), QString::fromUtf8(code))).size();
    };
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db);)x"), 1u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(code(KonsStat::BER), knr, bart, db, nullptr);)x"), 1u);
    EXPECT_EQ(calls(R"x(update_blutban1(-1, kons::text(hemora::KonsStat::AUS), knr, bart, f(p, a), auf, db1);)x"), 1u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("AUS"), knr, bart, db, &*gate.permit);)x"), 0u);
    EXPECT_EQ(calls(R"x(DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(QStringLiteral("RES"), knr, bart, db);)x"), 0u);
    EXPECT_EQ(calls(R"x(update_blutban1(-1, stat, knr, bart, pnr, auf, db1, permit);)x"), 0u);

    const auto made = [](const char* code) { return permitsMade(parse(QStringLiteral("x.cpp"), QString::fromUtf8(code))).size(); };
    EXPECT_EQ(made("unitgate::Permit p = unitgate::Permit();"), 1u);
    EXPECT_EQ(made("auto p = Permit{};"), 1u);
    EXPECT_EQ(made("const unitgate::Permit* permit = gate ? &*gate.permit : nullptr; std::optional<unitgate::Permit> kept;"), 0u);
}

TEST(UnitGate, NoStateIsWrittenOutsideTheGatesWriters)
{
    const auto found = statementsMatching(loadAll(QStringLiteral("src")), writesState, kWriters);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitGate, NoStockRowIsInsertedOutsideTheGatesWriters)
{
    std::vector<Allowed> allow = kWriters;
    allow.push_back({QStringLiteral("src/core/CDBTblBkutban1.cpp"),
                     QStringLiteral("the stock table's gateway, which refuses a new row issued or ready")});
    allow.push_back({QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("a generated demo site's first rows, no patient's road")});
    const auto found = inProgram(stockRowsInserted, allow);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
    EXPECT_EQ(stockRowsInserted(parse(QStringLiteral("x.cpp"), QStringLiteral(R"x(insertRow(db, QStringLiteral("blutban1"), f);)x"))).size(), 1u);
}

TEST(UnitGate, NoWriterIsCalledWithAnIssuedOrReadyStateWithoutThePermit)
{
    const auto found = inProgram(unpermittedWriterCalls, {});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(UnitGate, OnlyTheGateMakesAPermit)
{
    const auto found = inProgram(permitsMade, {{QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the gate")},
                                               {QStringLiteral("src/data/UnitGate.h"), QStringLiteral("the gate's own declaration")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}
