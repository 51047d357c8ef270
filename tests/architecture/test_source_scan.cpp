// The source reader the gate tests stand on: what it joins into one statement, what it takes for a
// function, and that it reads the real tree.
#include "SourceScan.h"

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

QStringList statementsOf(const char* code)
{
    QStringList out;
    for (const Statement& s : parse(QStringLiteral("x.cpp"), QString::fromUtf8(code)).statements)
        out << s.text;
    return out;
}

}  // namespace

TEST(SourceScan, JoinsAStatementWrittenInPieces)
{
    struct Case {
        const char* code;
        QStringList want;
    } cases[] = {
        {R"(q.exec(QStringLiteral("UPDATE blutban1 " "SET stat = ? WHERE knr = ?"));)",
         {QStringLiteral("UPDATE blutban1 SET stat = ? WHERE knr = ?")}},
        {R"(auto s = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET stat = ?");)",
         {QStringLiteral("UPDATE \u00a7 SET stat = ?")}},
        {R"(auto s = QStringLiteral("A") % QLatin1String("B");)", {QStringLiteral("AB")}},
        {R"(f("a", "b");)", {QStringLiteral("a"), QStringLiteral("b")}},
        {R"(x = "a"; y = "b";)", {QStringLiteral("a"), QStringLiteral("b")}},
        {R"(// "UPDATE blutban1 SET stat"
            /* "INSERT INTO blutban1" */ q("SELECT 1");)",
         {QStringLiteral("SELECT 1")}},
        {R"(q("it's \"quoted\"" 'x');)", {QStringLiteral("it's \"quoted\"")}},
        {"q(R\"(SELECT \"a\" FROM t)\");", {QStringLiteral("SELECT \"a\" FROM t")}},
        {R"(q(QStringLiteral("SELECT %1 FROM t").arg(col) + "x");)",
         {QStringLiteral("SELECT %1 FROM t"), QStringLiteral("x")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statementsOf(c.code), c.want) << c.code;
}

TEST(SourceScan, FindsFunctionDefinitionsAndTheirBodies)
{
    const SourceFile f = parse(QStringLiteral("x.cpp"), QStringLiteral(R"(
namespace Module9 {
int update(Database& db, const QString& knr) const
{
    if (knr.isEmpty()) { return 0; }
    auto l = [&] { return 1; };
    return l();
}
}
Screen::Screen(QWidget* p) : QWidget(p), m_a{1}, m_b(2)
{
    build();
}
void declared(int x);
)"));
    const auto fns = f.functions();
    ASSERT_EQ(fns.size(), 2u);
    EXPECT_EQ(fns[0].qualified, QStringLiteral("update"));
    EXPECT_TRUE(fns[0].body(f).contains(QStringLiteral("return l();")));
    EXPECT_EQ(fns[1].qualified, QStringLiteral("Screen::Screen"));
    EXPECT_EQ(fns[1].body(f).trimmed(), QStringLiteral("build();"));
    EXPECT_EQ(f.lineOf(fns[1].bodyBegin), 11);
}

TEST(SourceScan, ReadsTheProgramsSources)
{
    const QStringList files = filesUnder(QStringLiteral("src"));
    ASSERT_TRUE(files.contains(QStringLiteral("src/core/Db.cpp"))) << sourceRoot().toStdString();
    const SourceFile db = load(QStringLiteral("src/core/Db.cpp"));
    EXPECT_FALSE(db.statements.empty());
    EXPECT_FALSE(db.functions().empty());
}
