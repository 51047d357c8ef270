/*
 * Runs mod_hemorauh::StationsWechsel against a test database and compares the pat_stat rows it
 * leaves behind. SetUp installs a hook that inserts the new row and counts its calls, so a test
 * can tell a skipped write from one that happened. The tests seed rows through ward(), trigger the
 * move through change() and read the table back as joined strings through rows().
 */
#include "core/ErrDesk.h"
#include "core/Hooks.h"
#include "core/Module2.h"
#include "core/mod_hemorauh.h"
#include "data/WriterTables.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

struct WardChange : test::DbTest {
    int writes = 0;
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addWriterTables(all);
        test::takeTables(c, all, {"Pat_stat"});
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A stand-in for the table writer of pat_stat.
        hooks::setWriteToPatStat([this](const QString& pnr, const QString& auf, const QString& stat, db::Database& db) {
            ++writes;
            // The key is built from the arguments, so P1 and 0002 give zP10002, which sorts after
            // the seeded a, b and c in rows(). A second write for the same pair would repeat that
            // key.
            Module2::DBExecute(QStringLiteral("insert into pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) values (?, ?, ?, ?, -1)"),
                               db, {QStringLiteral("z") + pnr + auf, pnr, auf, stat});
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        hooks::setWriteToPatStat(nullptr);
        ErrDesk::instance().resetForTest();
        test::DbTest::TearDown();
    }
    void ward(const QString& key, const QVariant& stat, int aktiv)
    {
        // The fixed P1 and 0002 must match the values in change(), or the seeded rows would belong
        // to another stay.
        db().execute(QStringLiteral("insert into pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) values (?, 'P1', '0002', ?, ?)"),
                     {key, stat, aktiv});
    }
    QStringList rows()
    {
        QStringList out;
        db::Recordset rs = db().query(QStringLiteral("select Intpstat, stat, aktiv, verdatum, verdat from pat_stat order by Intpstat"));
        for (; !rs.isEOF(); rs.MoveNext())
            out << QStringList{rs.text(QStringLiteral("Intpstat")), rs.text(QStringLiteral("stat")), rs.text(QStringLiteral("aktiv")),
                               rs.text(QStringLiteral("verdatum")), rs.text(QStringLiteral("verdat"))}
                       .join(QLatin1Char('|'));
        return out;
    }
    void change(const QString& to)
    {
        // Both date arguments are the same day: the first is expected in verdatum, the second in
        // verdat.
        mod_hemorauh::StationsWechsel(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("06.05.2024"),
                                      QStringLiteral("2024.05.06"), to);
    }
};

TEST_P(WardChange, ClosesTheCurrentWardAndWritesTheNewOne)
{
    ward(QStringLiteral("a"), QStringLiteral("W1 "), -1);  // differs only by a trailing blank: a change
    ward(QStringLiteral("b"), QStringLiteral("W2"), -1);
    ward(QStringLiteral("c"), QStringLiteral("W0"), 0);
    change(QStringLiteral("W1"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("a|W1 |0|06.05.2024|2024.05.06"), QStringLiteral("b|W2|0|06.05.2024|2024.05.06"),
                                   QStringLiteral("c|W0|0||"), QStringLiteral("zP10002|W1|-1||")}));
}

TEST_P(WardChange, NothingWrittenWithoutChange)
{
    change(QStringLiteral("W1"));  // no current row
    ward(QStringLiteral("a"), QStringLiteral("W1"), -1);
    change(QStringLiteral("W1"));
    // The remaining row stays current but its ward is now NULL, and moving to W2 from there must
    // not write either.
    db().execute(QStringLiteral("update pat_stat set stat = NULL"));
    change(QStringLiteral("W2"));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(rows().size(), 1);
}

TEST_P(WardChange, FailedWriteLeavesTheOldWardCurrent)
{
    ward(QStringLiteral("a"), QStringLiteral("W1"), -1);
    // The snapshot includes aktiv and both closing dates, so a half-done change would show up in
    // the comparison.
    const QStringList before = rows();
    // The writer reports its failure itself and returns without a row.
    hooks::setWriteToPatStat([](const QString&, const QString&, const QString&, db::Database&) {});
    ErrDesk::instance().scriptChoices({2});
    change(QStringLiteral("W2"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(rows(), before);

    // Second failure: no writer is installed at all, and the old row must still be untouched.
    hooks::setWriteToPatStat(nullptr);
    ErrDesk::instance().scriptChoices({2});
    change(QStringLiteral("W2"));
    EXPECT_EQ(rows(), before);
}

HEMORA_DB_TEST_SUITE(WardChange);

}  // namespace
