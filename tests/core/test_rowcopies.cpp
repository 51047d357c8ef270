/*
 * Checks how a versioned row is replaced: the current row (aktiv -1) is copied under a new key
 * with some columns changed, and the earlier one is set to aktiv 0. Tests put rows into the table
 * verlauf with add, run a DuplicateDBRow variant directly or through copy, and read the outcome
 * back with current. The copy takes its stamp from the clock and its user number from gUserCode,
 * so the fixture fixes both and restores them afterwards. Answers for the error desk must be
 * queued before a call that is meant to fail. The last test lets a second connection write between
 * the copy's read and its write.
 */
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/mod_hemorauh.h"
#include "support/AfterStatement.h"
#include "support/DbFixture.h"

#include <chrono>
#include <future>

using namespace hemora;

namespace {

struct RowCopies : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("verlauf");
        // END is a reserved word in SQL, so a copy that writes column names unquoted fails on this
        // table.
        t.columns = {schema::text("INTPD", 60, true), schema::text("PNR", 20), schema::text("AUFNAHME", 10),
                     schema::text("KISNR", 20), schema::text("NOTE", 40), schema::col("END", schema::Type::Double),
                     schema::col("aktiv", schema::Type::Short), schema::text("WANNEIN", 18),
                     schema::col("WEREIN", schema::Type::Short), schema::text("KNR", 30), schema::text("bart", 10)};
        // With INTPD as the primary key, old and new version can stand side by side only if the
        // caller supplies a new key. That is why the calls below pass an INTPD pair.
        t.primaryKey = {QStringLiteral("INTPD")};
        c.add(t);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // With a fixed time the stamp of a copy can be compared as an exact text.
        clock::setForTest([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
        gUserCode = QStringLiteral("42");
    }
    void TearDown() override
    {
        // The clock, the user code and the error desk outlive the fixture. Left as they are, they
        // would reach tests of other suites.
        clock::setForTest(nullptr);
        gUserCode.clear();
        ErrDesk::instance().resetForTest();
        test::DbTest::TearDown();
    }
    // The stamp is date and time without a gap, 10 + 8 = 18 characters, which just fills WANNEIN.
    void add(const QString& key, const QVariant& note, int aktiv, const QVariant& wannein = QStringLiteral("2020.01.0100:00:00"),
             const QString& pnr = QStringLiteral("P1"))
    {
        // The fixed values are chosen to betray a copy: WEREIN is 9 and must become 42, and KISNR
        // carries blanks at both ends. END goes through Catalog::ident because its quoting depends
        // on the engine.
        db().execute(QStringLiteral("insert into verlauf (INTPD, PNR, AUFNAHME, KISNR, NOTE, ")
                         + schema::Catalog::ident(QStringLiteral("END"), db().engine())
                         + QStringLiteral(", aktiv, WANNEIN, WEREIN, KNR, bart) values (?, ?, '0001', ' K 7  ', ?, 202401011200, ?, ?, 9, 'U1', 'EK')"),
                     {key, pnr, note, aktiv, wannein});
    }
    // The current rows of the key as maps of upper-case column names.
    QList<QVariantMap> current(const QString& where = QStringLiteral("aktiv = -1"))
    {
        QList<QVariantMap> out;
        db::Recordset rs = db().query(QStringLiteral("select * from verlauf where ") + where + QStringLiteral(" order by INTPD"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            QVariantMap m;
            // Names are folded to upper case so that a lookup does not depend on how the engine
            // reports them. Use upper case in the checks: a key that is missing from the map gives
            // an invalid QVariant, which looks just like NULL.
            for (const QString& c : rs.columns()) m[c.toUpper()] = rs.field(c);
            out << m;
        }
        return out;
    }
    // Shortcut for admission '0001' and a source that must be current. Three of the five
    // column/value pairs can be set, and an empty column name means that the pair is not used.
    void copy(const QString& pnr, const QString& f1, const QString& w1, const QString& f2 = {}, const QString& w2 = {},
              const QString& f3 = {}, const QString& w3 = {})
    {
        mod_hemorauh::DuplicateDBRow(QStringLiteral("verlauf"), pnr, QStringLiteral("0001"), true, f1, w1, f2, w2, f3, w3,
                                     {}, {}, {}, {}, db());
    }
};

TEST_P(RowCopies, CopyReplacesCurrentRowWithChangedValues)
{
    add(QStringLiteral("K1"), QStringLiteral("  O'Neil  "), -1);
    // An older version of the same patient and admission. It must neither serve as the source nor
    // be touched.
    add(QStringLiteral("K0"), QStringLiteral("old"), 0);
    // The patient key has trailing blanks and the column name is in lower case. Both must still
    // match.
    copy(QStringLiteral("P1  "), QStringLiteral("intpd"), QStringLiteral("K2"), QStringLiteral("KISNR"),
         QStringLiteral("NEU 1  "));
    const auto rows = current();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap& r = rows.front();
    EXPECT_EQ(r["INTPD"].toString(), QStringLiteral("K2"));
    EXPECT_EQ(r["KISNR"].toString(), QStringLiteral("NEU 1  "));   // a pair's value unchanged
    EXPECT_EQ(r["NOTE"].toString(), QStringLiteral("  O'Neil"));   // copied: trailing blanks cut
    EXPECT_EQ(r["END"].toDouble(), 202401011200.0);                 // reserved column name
    // Stamp and user number come from the fixture, not from the source row, which had 2020 and 9.
    EXPECT_EQ(r["WANNEIN"].toString(), QStringLiteral("2024.05.0607:08:09"));
    EXPECT_EQ(r["WEREIN"].toInt(), 42);
    EXPECT_EQ(current(QStringLiteral("INTPD = 'K1'")).front()["AKTIV"].toInt(), 0);
    EXPECT_EQ(current(QStringLiteral("INTPD = 'K0'")).front()["AKTIV"].toInt(), 0);
}

TEST_P(RowCopies, NullAndBlankColumnsLeftOutUnlessNamed)
{
    add(QStringLiteral("K1"), QVariant(), -1, QStringLiteral("   "));
    copy(QStringLiteral("P1"), QStringLiteral("INTPD"), QStringLiteral("K2"));
    auto r = current().front();
    EXPECT_TRUE(r["NOTE"].isNull());
    EXPECT_TRUE(r["WANNEIN"].isNull());  // empty in the source: not renewed

    // A pair brings an empty column in; an unknown pair name is ignored; the first of two pairs wins.
    copy(QStringLiteral("P1"), QStringLiteral("INTPD"), QStringLiteral("K3"), QStringLiteral("note"),
         QStringLiteral("first"), QStringLiteral("NOTE"), QStringLiteral("second"));
    // The source is now K3, whose NOTE is filled, so the value is carried over without a pair. One
    // look at K4 therefore proves two things: K3 took "first", and NO_SUCH did not stop the copy.
    mod_hemorauh::DuplicateDBRow(QStringLiteral("verlauf"), QStringLiteral("P1"), QStringLiteral("0001"), true,
                                 QStringLiteral("INTPD"), QStringLiteral("K4"), QStringLiteral("NO_SUCH"),
                                 QStringLiteral("x"), {}, {}, {}, {}, {}, {}, db());
    r = current().front();
    EXPECT_EQ(r["INTPD"].toString(), QStringLiteral("K4"));
    EXPECT_EQ(r["NOTE"].toString(), QStringLiteral("first"));
    EXPECT_EQ(current().size(), 1);
}

TEST_P(RowCopies, TwoCurrentRowsBothReplacedByOneCopy)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), -1);
    add(QStringLiteral("K2"), QStringLiteral("b"), -1);
    copy(QStringLiteral("P1"), QStringLiteral("INTPD"), QStringLiteral("K3"));
    const auto rows = current();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()["INTPD"].toString(), QStringLiteral("K3"));
    // Both sources lose their current state although one copy was written. Which of the two
    // supplied the NOTE is left open.
    EXPECT_EQ(current(QStringLiteral("aktiv = 0")).size(), 2);
}

TEST_P(RowCopies, NoMatchingRowChangesNothing)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), -1);
    copy(QStringLiteral("P9"), QStringLiteral("INTPD"), QStringLiteral("K3"));
    // Counted without regard to aktiv, so a stray insert would show as well as a changed row.
    EXPECT_EQ(current(QStringLiteral("1 = 1")).size(), 1);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RowCopies, FailedInsertLeavesTheOldRowCurrent)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), -1);
    // K9 belongs to another patient, so it is no candidate for the source and only blocks the new
    // key.
    add(QStringLiteral("K9"), QStringLiteral("other"), 0, {}, QStringLiteral("P2"));
    ErrDesk::instance().scriptChoices({2});
    // The caller's new key is taken already: the insert fails.
    copy(QStringLiteral("P1"), QStringLiteral("INTPD"), QStringLiteral("K9"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    const auto rows = current(QStringLiteral("PNR = 'P1'"));
    ASSERT_EQ(rows.size(), 1);
    // Replacing and inserting must succeed or fail together. If the switch to 0 outlived the
    // failed insert, the patient would have no current row at all.
    EXPECT_EQ(rows.front()["AKTIV"].toInt(), -1);
}

// The steps form a chain from K1 to K6: the copy made by one call is the source of the next. A
// step that is moved or removed changes what the later ones find.
TEST_P(RowCopies, VariantsOfStampKeyAndReplacement)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), -1);
    // Empty stamp.
    mod_hemorauh::DuplicateDBRowWanneinLeer(QStringLiteral("verlauf"), QStringLiteral("P1"), QStringLiteral("0001"), true,
                                            QStringLiteral("INTPD"), QStringLiteral("K2"), {}, {}, {}, {}, {}, {}, {}, {},
                                            db());
    // toString gives an empty text for NULL too, so this check accepts either form of an empty
    // stamp.
    EXPECT_EQ(current().front()["WANNEIN"].toString(), QString());
    // Unit key; the stamp stays unless a pair sets it.
    db().execute(QStringLiteral("update verlauf set WANNEIN = '2019.01.0100:00:00'"));
    // Here the row is found by KNR and bart. The clock stands in 2024, so a stamp of 2019 on K3
    // shows that this variant does not renew it.
    mod_hemorauh::DuplicateDBRowKons(QStringLiteral("verlauf"), QStringLiteral("U1 "), QStringLiteral("EK"), true,
                                     QStringLiteral("INTPD"), QStringLiteral("K3"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                     db());
    EXPECT_EQ(current().front()["WANNEIN"].toString(), QStringLiteral("2019.01.0100:00:00"));
    mod_hemorauh::DuplicateDBRowKons(QStringLiteral("verlauf"), QStringLiteral("U1"), QStringLiteral("EK"), true,
                                     QStringLiteral("INTPD"), QStringLiteral("K4"), QStringLiteral("wannein"),
                                     QStringLiteral("2024.01.0200:00:00"), {}, {}, {}, {}, {}, {}, {}, {}, db());
    EXPECT_EQ(current().front()["WANNEIN"].toString(), QStringLiteral("2024.01.0200:00:00"));
    // By one key column, old row kept current beside the copy.
    mod_hemorauh::DuplicateDBRow4PK1(QStringLiteral("verlauf"), QStringLiteral("K4  "), QStringLiteral("INTPD "), true,
                                     false, QStringLiteral("INTPD"), QStringLiteral("K5"), {}, {}, {}, {}, {}, {}, {}, {},
                                     db());
    EXPECT_EQ(current().size(), 2);
    // Patient key only; both current rows replaced.
    mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("verlauf"), QStringLiteral("P1"), true, QStringLiteral("INTPD"),
                                        QStringLiteral("K6"), {}, {}, {}, {}, {}, {}, {}, {}, db());
    ASSERT_EQ(current().size(), 1);
    EXPECT_EQ(current().front()["INTPD"].toString(), QStringLiteral("K6"));
}

TEST_P(RowCopies, WithoutAktivNothingIsReplacedAndTheSourceStateIsKept)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), 0);
    // With the flag false a row that is not current qualifies as the source. The copy inherits its
    // 0, so both rows end with aktiv 0 and none is current.
    mod_hemorauh::DuplicateDBRow(QStringLiteral("verlauf"), QStringLiteral("P1"), QStringLiteral("0001"), false,
                                 QStringLiteral("INTPD"), QStringLiteral("K2"), {}, {}, {}, {}, {}, {}, {}, {}, db());
    EXPECT_EQ(current(QStringLiteral("aktiv = 0")).size(), 2);
    EXPECT_EQ(current().size(), 0);
}

TEST_P(RowCopies, NamesFromOutsideTheProgramAreRefused)
{
    add(QStringLiteral("K1"), QStringLiteral("a"), -1);
    // "Go on" after the failed check must not run the statements with the unchecked name either.
    for (int choice : {1, 2}) {
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({choice});
        // Placed unchecked into a condition, this name would match all rows whatever the value is.
        // The name has to be rejected before any SQL is built from it.
        mod_hemorauh::DuplicateDBRow4PK1(QStringLiteral("verlauf"), QStringLiteral("x"), QStringLiteral("1=1 or INTPD"), true,
                                         true, QStringLiteral("INTPD"), QStringLiteral("K5"), {}, {}, {}, {}, {}, {}, {}, {},
                                         db());
        // Exactly one error: a second one would mean that work went on after the refusal.
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1) << choice;
        EXPECT_EQ(current().size(), 1) << choice;
        EXPECT_EQ(current().front()["INTPD"].toString(), QStringLiteral("K1")) << choice;
    }
}

// A second workstation stores a new version between the copy's read and its write: the copy is made
// from that version, so the other's change survives beside this one and one row stays current.
TEST_P(RowCopies, VersionStoredElsewhereMeanwhileIsTheOneCopied)
{
    add(QStringLiteral("K1"), QStringLiteral("alt"), -1);
    // The other workstation's versioned change of NOTE, made the safe way: the current row read
    // under lock in its unit of work (read again once where a replacement made it drop out). Its
    // connection belongs to its own thread.
    const auto otherChange = [&] {
        db::Database other = openAnother();
        other.transaction([&] {
            db::Recordset rs;
            // Stops at the first read that finds a row and gives up after three.
            for (int i = 0; i < 3 && rs.isEOF(); ++i)
                rs = other.query(QStringLiteral("select KISNR from verlauf where PNR = 'P1' and aktiv = -1") + other.forUpdate());
            other.execute(QStringLiteral("update verlauf set aktiv = 0 where PNR = 'P1' and aktiv = -1"));
            // KISNR is passed on from the row read under lock. If the copy was committed first,
            // that value is already AZ9 and is kept.
            other.execute(QStringLiteral("insert into verlauf (INTPD, PNR, AUFNAHME, KISNR, NOTE, aktiv) values ('K3', 'P1', '0001', ?, 'neu', -1)"),
                          {rs.field(0)});
        });
        other.close();
    };
    // Both orders must end alike. Without a lock the other change commits K3 first, and K2 is
    // copied from it with AZ9 and 'neu'. With a lock K2 is committed first with AZ9 and 'alt', and
    // the other workstation then builds K3 from it with AZ9 and 'neu'.
    std::future<void> done;
    {
        test::AfterStatement between(db(), QStringLiteral("select * from verlauf"), [&] {
            // The future is kept outside the hook on purpose. The destructor of a future from
            // std::async waits for its thread, and here that thread may be waiting for a lock
            // which the copy holds until the hook returns.
            done = std::async(std::launch::async, otherChange);
            // Where the read holds no lock the other change completes here.
            done.wait_for(std::chrono::milliseconds(700));
        });
        copy(QStringLiteral("P1"), QStringLiteral("INTPD"), QStringLiteral("K2"), QStringLiteral("KISNR"), QStringLiteral("AZ9"));
        // If the select were worded differently the hook would not run, and the test would pass
        // without any competing change.
        ASSERT_TRUE(between.fired());
    }
    // Waits for the other change and rethrows an exception from its thread, so a failure there is
    // not lost.
    done.get();
    const auto rows = current();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()["KISNR"].toString(), QStringLiteral("AZ9"));
    EXPECT_EQ(rows.front()["NOTE"].toString(), QStringLiteral("neu"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(RowCopies);

}  // namespace
