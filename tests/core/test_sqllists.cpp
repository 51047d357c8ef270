/*
 * Checks how lists of conditions and sort terms become SQL text with bound values, first alone and
 * then through a small gateway on a test table. A condition carries its own values, so one list
 * gives a read or an update both its WHERE text and its parameters. A failing gateway call does
 * not throw but keeps the error, which the tests ask for through IsError. RaiseError turns a kept
 * error back into an exception, and that lets a surrounding transaction run its body again.
 */
#include "core/CDBGateway.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

TEST(SqlLists, WhereAndOrderByRendering)
{
    CSQLWheres w;
    CSQLOrderBys o;
    EXPECT_EQ(w.Where(), QString());
    EXPECT_EQ(o.OrderBy(), QString());
    w.RemoveAll();  // on an empty list: nothing
    w.Add(QStringLiteral("C = ?"), {}, {QStringLiteral("c")});
    w.Add(QStringLiteral("A = ? or B = ?"), {}, {1, QStringLiteral("b")});
    // Conditions are joined in the order they were added and their text goes in unchanged, with no
    // brackets put round the one that holds an or.
    EXPECT_EQ(w.Where(), QStringLiteral(" WHERE C = ? AND A = ? or B = ?"));
    // The values of the conditions run together in list order: one from the first, two from the
    // second, matching the three question marks from left to right.
    EXPECT_EQ(w.Parameters(), (QVariantList{QStringLiteral("c"), 1, QStringLiteral("b")}));
    o.Add(QStringLiteral("X"));
    o.Add(QStringLiteral("Y DESC"));
    EXPECT_EQ(o.OrderBy(), QStringLiteral(" ORDER BY X , Y DESC"));
    w.RemoveAll();
    EXPECT_EQ(w.Where(), QString());
    EXPECT_TRUE(w.Parameters().isEmpty());
}

TEST(SqlLists, KeysPositionsAndErrors)
{
    CSQLWheres w;
    w.Add(QStringLiteral("A"));
    w.Add(QStringLiteral("B"));
    w.Add(QStringLiteral("C"), QStringLiteral("knr"));
    EXPECT_EQ(w.Count(), 3);
    // Keys are compared without regard to case, so KNR collides with knr. The try block is used
    // instead of EXPECT_THROW because the error number is checked too.
    try {
        w.Add(QStringLiteral("D"), QStringLiteral("KNR"));
        FAIL() << "duplicate key accepted";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), 457);
    }
    EXPECT_EQ(w.Count(), 3);
    EXPECT_EQ(w.Item(QStringLiteral("Knr"))->Condition(), QStringLiteral("C"));
    // Positions start at 1; with three entries 0 and 4 are the nearest values outside the range.
    EXPECT_THROW(w.Item(0), HemoraError);
    EXPECT_THROW(w.Item(4), HemoraError);
    EXPECT_THROW(w.Remove(QStringLiteral("none")), HemoraError);
    w.Remove(1);
    EXPECT_EQ(w.Item(1)->Condition(), QStringLiteral("B"));
    EXPECT_EQ(w.Where(), QStringLiteral(" WHERE B AND C"));
    QStringList walked;
    for (const auto& item : w) walked << item.Condition();
    EXPECT_EQ(walked, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));

    CSQLOrderBys o;
    o.Add(QStringLiteral("X"), QStringLiteral("k"));
    EXPECT_THROW(o.Add(QStringLiteral("Y"), QStringLiteral("K")), HemoraError);
    EXPECT_EQ(o.OrderBy(), QStringLiteral(" ORDER BY X"));
}

// The number is held as text too, so a NULL can read as an empty string. The table has no column
// for missing; it shows what cell does with an unknown name.
struct GwRow {
    QString name;
    QString num;
    QString missing;
};

// A minimal gateway over a test table, as the real gateways are written.
class CDBGwTest : public CDBGateway {
public:
    // The lambda runs once per record and fills the local collection. A failed read does not
    // throw, so an empty result may mean no hits or an error, and the caller has to ask IsError.
    RecordCollection<GwRow> Query(const CSQLWheres& w, const CSQLOrderBys& o, db::Database& db)
    {
        RecordCollection<GwRow> rows;
        readRows(db, QStringLiteral("Select * from gw_t "), w, o, [&](const db::Recordset& rs) {
            GwRow r;
            r.name = cell(rs, QStringLiteral("NAME"));
            r.num = cell(rs, QStringLiteral("NUM"));
            r.missing = cell(rs, QStringLiteral("NOT_THERE"));
            rows.Add(r);
        });
        return rows;
    }
    void Insert(const GwRow& r, db::Database& db)
    {
        // Columns and values are paired by position, so both lists must be filled in the same
        // order. A text that is no number makes number fail inside the lambda, and this ends up as
        // the gateway's error.
        insertRow(db, QStringLiteral("gw_t"), [&](QStringList& c, QVariantList& v) {
            c << QStringLiteral("NAME") << QStringLiteral("NUM");
            v << r.name.trimmed() << number(r.num);
        });
    }
};

struct Gateway : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("gw_t");
        t.columns = {schema::text("NAME", 40), schema::col("NUM", schema::Type::Short)};
        c.add(t);
    }
};

TEST_P(Gateway, QueryInsertUpdateWithQuotesAndNulls)
{
    CDBGwTest gw;
    gw.Insert({QStringLiteral("  O'Brien "), QStringLiteral("-1"), {}}, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    gw.Insert({QStringLiteral("B"), QStringLiteral("x"), {}}, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_EQ(gw.ErrorNumber(), err::TypeMismatch);
    db().execute(QStringLiteral("INSERT INTO gw_t (NAME, NUM) VALUES (?, NULL)"), {QStringLiteral("Z")});

    CSQLWheres w;
    CSQLOrderBys o;
    w.Add(QStringLiteral("NAME = ?"), {}, {QStringLiteral("O'Brien")});
    auto rows = gw.Query(w, o, db());
    ASSERT_FALSE(gw.IsError());
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Item(1)->num, QStringLiteral("-1"));
    EXPECT_EQ(rows.Item(1)->missing, QString());

    w.RemoveAll();
    o.Add(QStringLiteral("NAME DESC"));
    rows = gw.Query(w, o, db());
    // Two rows, O'Brien and Z: the refused B was never written.
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Item(1)->name, QStringLiteral("Z"));
    EXPECT_EQ(rows.Item(1)->num, QString());

    CDBUpdate up;
    CSQLWheres uw;
    uw.Add(QStringLiteral("NAME = ?"), {}, {QStringLiteral("O'Brien")});
    // The values given last belong to the SET part and are bound ahead of those of the WHERE list:
    // D'Arcy and 3, then O'Brien.
    up.Update(QStringLiteral("NAME = ?, NUM = ?"), QStringLiteral("gw_t"), uw, db(), {QStringLiteral("D'Arcy"), 3});
    ASSERT_FALSE(up.IsError()) << up.ErrorText().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select NUM from gw_t where NAME = ?"), {QStringLiteral("D'Arcy")})->toInt(), 3);

    // Only a plain table name is taken into the statement text.
    up.Update(QStringLiteral("NUM = ?"), QStringLiteral("gw_t SET NUM = 9 --"), CSQLWheres(), db(), {4});
    EXPECT_TRUE(up.IsError());
    EXPECT_EQ(db().scalar(QStringLiteral("select NUM from gw_t where NAME = ?"), {QStringLiteral("D'Arcy")})->toInt(), 3);
}

TEST_P(Gateway, RejectedStatementGivesEmptyCollectionAndError)
{
    CDBGwTest gw;
    CSQLWheres w;
    CSQLOrderBys o;
    w.Add(QString());
    auto rows = gw.Query(w, o, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_FALSE(gw.ErrorText().isEmpty());
    EXPECT_EQ(rows.Count(), 0);
    // The next successful call clears the error.
    w.RemoveAll();
    gw.Query(w, o, db());
    EXPECT_FALSE(gw.IsError());
}

// Inside a unit of work a gateway's failure is raised again with its own number and driver state,
// so a busy or conflicting write retries the whole unit instead of losing it.
TEST_P(Gateway, ATransientFailureRaisedAgainRetriesTheUnitOfWork)
{
    struct Busy : CDBGwTest {
        int attempts = 0;
        void InsertOnce(db::Database& db)
        {
            insertRow(db, QStringLiteral("gw_t"), [&](QStringList& c, QVariantList& v) {
                if (++attempts == 1) throw HemoraError(err::Locked, QStringLiteral("database is locked"), QStringLiteral("5"));
                c << QStringLiteral("NAME");
                v << QStringLiteral("A");
            });
        }
    } gw;
    // First pass: the insert fails, the checks see the kept error and RaiseError throws, so the
    // body runs again. Second pass: the insert succeeds and RaiseError returns without throwing,
    // which is why it can be called unconditionally.
    db().transaction([&] {
        gw.InsertOnce(db());
        if (gw.IsError()) {
            EXPECT_EQ(gw.Error().number(), err::Locked);
            EXPECT_EQ(gw.Error().sqlState(), QStringLiteral("5"));
        }
        gw.RaiseError(QStringLiteral("Zeile nicht gespeichert: "));
    });
    EXPECT_EQ(gw.attempts, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from gw_t"))->toInt(), 1);

    // A lasting failure keeps its number and carries the caller's context.
    CDBGwTest plain;
    plain.Insert({QStringLiteral("B"), QStringLiteral("x"), {}}, db());
    try {
        plain.RaiseError(QStringLiteral("Zeile B: "));
        ADD_FAILURE() << "no error raised";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Zeile B: ")));
    }
}

HEMORA_DB_TEST_SUITE(Gateway);

}  // namespace
