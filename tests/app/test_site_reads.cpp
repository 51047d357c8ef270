// Reads of the local file through the connection's kept statements give what the Qt driver gives:
// the same columns, rows and values of the same kinds, with parameters bound as the driver binds
// them, on a generated site.
#include "core/Db.h"
#include "core/Db_internal.h"
#include "core/HemoraError.h"
#include "support/NewSiteFixture.h"
#include "units/frmKonsZuweis.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <optional>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// Holds one result set detached from its engine, so that two reads of a statement can be compared
// after both are finished. The cell rows[r][c] belongs to columns[c], and a read without rows
// still carries its columns.
struct Read {
    QStringList columns;
    std::vector<QVariantList> rows;
};

class LiteReads : public test::NewSiteTest {
protected:
    // The site is opened and filled first; then a second connection to the same site.db is opened
    // through the Qt driver. A skip or fatal failure inside openNewSite leaves just that call, so
    // it has to be asked for here before anything uses db_.
    void SetUp() override
    {
        openNewSite("litereads");
        if (IsSkipped() || HasFatalFailure()) return;
        if (db_.isServer()) GTEST_SKIP() << "the server's reads go through the driver";
        generateSmallSite();
        driver_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("litereads_driver"));
        driver_.setDatabaseName(dir_.filePath(QStringLiteral("site.db")));
        ASSERT_TRUE(driver_.open());
        // The original dialect's functions, as every connection of the program has them.
        db::detail::registerSqliteFunctions(db::detail::sqliteHandle(driver_));
    }
    void TearDown() override
    {
        // After a skipped set-up driver_ is still default-constructed and there is nothing to
        // remove. Otherwise the member is emptied first, because Qt's removeDatabase expects that
        // no QSqlDatabase of that name is still held.
        if (driver_.isValid()) {
            driver_.close();
            driver_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("litereads_driver"));
        }
        NewSiteTest::TearDown();
    }

    // The read as the Qt driver makes it, parameters as the program hands them on (true is -1).
    Read throughDriver(const QString& sql, const db::Params& params)
    {
        QSqlQuery q(driver_);
        q.setForwardOnly(true);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            // An invalid value goes to the driver as a typed NULL text and a bool as -1 or 0;
            // anything else is bound unchanged.
            q.bindValue(i, !v.isValid() ? QVariant(QMetaType::fromType<QString>())
                           : v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? -1 : 0)
                                                            : v);
        }
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        Read r;
        // The names come from the executed statement's record, not from a first row, so a result
        // without rows has its columns too.
        for (int i = 0; i < q.record().count(); ++i) r.columns << q.record().fieldName(i);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < r.columns.size(); ++i) row << q.value(i);
            r.rows.push_back(row);
        }
        return r;
    }

    // `driverSql`: the text the program hands the engine where it differs (LEFT and RIGHT).
    // `kept`: read among a path's kept statements too (their binder is not the driver's).
    void expectSameRead(const QString& sql, const db::Params& params = {}, const QString& driverSql = {}, bool kept = true)
    {
        SCOPED_TRACE(sql.toStdString());
        // The driver's read is made once and serves as the measure for both passes below: the
        // plain one and the one among kept statements.
        const Read old = throughDriver(driverSql.isEmpty() ? sql : driverSql, params);
        for (const bool keep : {false, true}) {
            if (keep && !kept) break;
            SCOPED_TRACE(keep ? "kept" : "plain");
            // The scope is engaged in the second pass alone and ends with that pass, so the plain
            // read is made outside any scope opened here.
            std::optional<db::KeepStatements> scope;
            if (keep) scope.emplace(db_);
            const db::Recordset now = db_.query(sql, params);
            EXPECT_EQ(now.columns(), old.columns);
            // This has to stop the comparison: the loops below index the rows of the new read with
            // the row count of the driver's read.
            ASSERT_EQ(now.RecordCount(), static_cast<int>(old.rows.size()));
            const std::vector<QVariantList>& rows = now.rows();
            for (std::size_t r = 0; r < old.rows.size(); ++r)
                for (int c = 0; c < old.columns.size(); ++c) {
                    const QVariant& a = old.rows[r][c];
                    const QVariant& b = rows[r][c];
                    SCOPED_TRACE(old.columns[c].toStdString() + " of row " + std::to_string(r));
                    // Type, null state and value are compared one by one because QVariant's
                    // equality converts between number types: an int 1 equals a qlonglong 1, and a
                    // changed kind would otherwise pass.
                    EXPECT_EQ(b.typeId(), a.typeId());
                    EXPECT_EQ(b.isNull(), a.isNull());
                    EXPECT_EQ(b, a);
                    // A null QString equals an empty one in Qt, so the difference between NULL and
                    // '' within texts has to be asked for separately.
                    if (a.typeId() == QMetaType::QString) {
                        EXPECT_EQ(b.toString().isNull(), a.toString().isNull());
                    }
                }
        }
    }

    QSqlDatabase driver_;
};

TEST_P(LiteReads, TheSiteReadsGiveWhatTheDriverGives)
{
    const QString unit = db_.scalar(QStringLiteral("SELECT MIN(KNR) FROM ban1old WHERE AKTIV = -1"))->toString();
    ASSERT_FALSE(unit.isEmpty());
    KonsZuweisSearch s;
    s.pnr = QStringLiteral("X0000001");
    s.bart = QStringLiteral("EK");
    s.products = {QStringLiteral("EK")};
    s.patBgr = QStringLiteral("A +");
    s.konsBgr = QStringLiteral("A +");
    s.tickedAlternatives = {QStringLiteral("0 +")};
    const KonsZuweisQuery stock = buildStockQuery(s);
    // Without a row here the comparison that follows would hold for two empty results and show
    // nothing.
    ASSERT_GT(db_.query(stock.sql, stock.params).RecordCount(), 0);
    expectSameRead(stock.sql, stock.params);
    // Whole tables: texts, numbers, floating numbers, NULLs and empty texts.
    for (const char* t : {"blutban1", "ban1old", "konsbew", "Patdat", "patstamm"})
        expectSameRead(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromLatin1(t)));
    expectSameRead(QStringLiteral("SELECT * FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1"), {unit, QStringLiteral("EK")});
    // NULLs, empty texts, blanks and texts beyond ASCII down one column, each after each.
    int n = 0;
    // The sixteen values become PROBE01 to PROBE16; the padding to two digits makes the order by
    // INTB1OLD the order of insertion. That order matters: a NULL, an empty text or a repeated
    // text follows directly on a different or an equal one, so a value carried over from the row
    // before would show.
    for (const QVariant& v : {QVariant(), QVariant(QStringLiteral("")), QVariant(), QVariant(QStringLiteral(" ")), QVariant(QStringLiteral("")),
                              QVariant(QStringLiteral("")), QVariant(), QVariant(), QVariant(QStringLiteral("a")), QVariant(QStringLiteral("a")),
                              QVariant(QStringLiteral("WEI\u00df")), QVariant(QStringLiteral("WEI\u00df")), QVariant(QStringLiteral("WEISS")),
                              QVariant(QStringLiteral("WEISZ")), QVariant(QStringLiteral("WEI\u00df")), QVariant(QStringLiteral("WEI"))})
        db_.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, AKTIV, stat) VALUES (?, 'PROBE', 'EK', 0, ?)"),
                    {QStringLiteral("PROBE%1").arg(++n, 2, 10, QLatin1Char('0')), v});
    expectSameRead(QStringLiteral("SELECT stat, INTB1OLD FROM blutban1 WHERE KNR = 'PROBE' ORDER BY INTB1OLD"));
    // No row: the columns all the same.
    expectSameRead(QStringLiteral("SELECT * FROM blutban1 WHERE 1 = 0"));
    // Names as written, quotes and all; values the engine makes; the original dialect's functions.
    expectSameRead(QStringLiteral("SELECT 1 AS \"Eins\", 'a''b' AS [x y], 2.5 * 2, NULL AS n, '' AS e, X'00FF' AS b, "
                                  "COUNT(*) FROM blutban1"));
    expectSameRead(QStringLiteral("SELECT ucase(knr), len(knr), mid(knr, 2, 3), nz(NULL, 'x') FROM blutban1 ORDER BY INTB1OLD"));
    // The program's connection is given left and right, the driver's connection hm_left and
    // hm_right. The aliases l and r keep the column names equal, which expectSameRead compares as
    // well.
    expectSameRead(QStringLiteral("SELECT left(knr, 2) AS l, right(knr, 2) AS r FROM blutban1 ORDER BY INTB1OLD"), {},
                   QStringLiteral("SELECT hm_left(knr, 2) AS l, hm_right(knr, 2) AS r FROM blutban1 ORDER BY INTB1OLD"));
}

TEST_P(LiteReads, ParametersAreBoundAsTheDriverBindsThem)
{
    // One value is bound three times: typeof shows the storage class the engine received, the
    // second column shows what comes back, and the count shows how it compares with a stored
    // AKTIV.
    const QString kinds = QStringLiteral("SELECT typeof(?) AS t, ? AS v, (SELECT COUNT(*) FROM blutban1 WHERE AKTIV = ?) AS n");
    const QVariant values[] = {QVariant(QStringLiteral("EK")),
                               QVariant(QString()),  // a null text is NULL
                               QVariant(QStringLiteral("")),
                               QVariant(),
                               QVariant(QMetaType::fromType<QString>()),
                               QVariant(-1),
                               QVariant(qlonglong(-1)),
                               QVariant(short(-1)),
                               QVariant(1u),
                               QVariant(-1.0),
                               QVariant(true),
                               QVariant(false),
                               QVariant(QByteArray("\x00\x01", 2)),
                               QVariant(QByteArray()),
                               QVariant(QDateTime(QDate(2026, 11, 30), QTime(10, 15, 1, 20))),
                               QVariant(QDate(2026, 11, 30)),
                               QVariant(QTime(10, 15)),
                               QVariant(QStringLiteral("Wei\u00df"))};
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "invalid");
        expectSameRead(kinds, {v, v, v}, {}, false);
    }
}

TEST_P(LiteReads, AKeptReadStaysRightWhenItsTableOrItsRowsChange)
{
    const QString sql = QStringLiteral("SELECT * FROM blutban1 ORDER BY INTB1OLD");
    const int units = db_.query(sql).RecordCount();
    // Read again from inside its own rows.
    int inner = 0;
    // While the outer read stands on a row, the same text is read in full again. With 3 units each
    // of the 3 outer rows adds 3, so 9 is expected; an inner read that disturbed the outer one
    // would end it early or repeat rows.
    db_.forEachRow(sql, {}, [&](const QVariantList&) { inner += db_.query(sql).RecordCount(); });
    EXPECT_EQ(inner, units * units);
    // Another workstation adds a column and a row: the kept read sees both.
    db::Database other = db::Database::openSqlite(dir_.filePath(QStringLiteral("site.db")));
    hemora::test::upgradeOneStep(other, schema::site(), {QStringLiteral("ALTER TABLE blutban1 ADD COLUMN probe TEXT")}, {});
    other.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, AKTIV, probe) VALUES ('ZZ', 'Z1', 'EK', -1, 'p')"));
    expectSameRead(sql);
    EXPECT_EQ(db_.query(sql).RecordCount(), units + 1);
    EXPECT_TRUE(db_.query(sql).columns().contains(QStringLiteral("probe")));
}

TEST_P(LiteReads, OneStatementPerRead)
{
    const int units = db_.query(QStringLiteral("SELECT COUNT(*) FROM blutban1")).field(0).toInt();
    // The exception alone would not show that the second statement stayed unexecuted; the unit
    // count taken before and after does.
    EXPECT_THROW(db_.query(QStringLiteral("SELECT 1; DELETE FROM blutban1")), HemoraError);
    EXPECT_THROW(db_.query(QStringLiteral("SELECT * FROM blutban1 WHERE knr = ?"), {}), HemoraError);
    EXPECT_EQ(db_.query(QStringLiteral("SELECT COUNT(*) FROM blutban1")).field(0).toInt(), units);
    // Many different texts: every one read right, the kept ones bounded.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(db_.query(QStringLiteral("SELECT %1, COUNT(*) FROM blutban1").arg(i)).field(0).toInt(), i);
}

INSTANTIATE_TEST_SUITE_P(Engines, LiteReads, testing::Values(DbEngine::SQLite), [](const auto& info) {
    return std::string(info.param == DbEngine::SQLite ? "SQLite" : "Odbc");
});

}  // namespace
