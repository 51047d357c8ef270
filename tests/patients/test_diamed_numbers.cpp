// The DiaMed number of an admission's work-list row: the day's highest number plus one, never one
// given twice, none beyond 99; the workstation's own DiaMed file after the commit.
#include "patients/CommitFixture.h"
#include "core/AnsiFile.h"
#include "core/Proc.h"
#include "data/DiaMedNumber.h"
#include "data/WriterTables.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <thread>

namespace hemora::test {
namespace {

struct DiaMedNumbers : CommitTest {
    void SetUp() override
    {
        CommitTest::SetUp();
        if (IsSkipped()) return;
        setSetting(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
        QFile::remove(ErrDesk::instance().eptPath());
    }
    void TearDown() override
    {
        Module5::diamedDatabaseFile().clear();
        CommitTest::TearDown();
    }
    void workList(db::Database& db1, const QString& lfdnr, int aktiv)
    {
        db1.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('X', '0001', ?, ?)"),
                    {lfdnr, aktiv});
    }
    QString draw(db::Database& db1)
    {
        QString n;
        db1.transaction([&] { n = Module5::nextDiaMedNumber(db1); });
        return n;
    }
    QString protocol() const { return fromAnsi(readAll(ErrDesk::instance().eptPath())); }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList labelDocuments() const
    {
        QStringList out;
        for (const reports::PrintJob& j : printers->jobs()) out << j.document;
        return out;
    }
};

TEST_P(DiaMedNumbers, TheDaysHighestNumberPlusOne)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> rows;
        const char* next;
    };
    const std::vector<Case> cases = {
        {"first of the day", {{"2024031405", -1}}, "2024031501"},
        {"three active", {{"2024031501", -1}, {"2024031502", -1}, {"2024031503", -1}}, "2024031504"},
        // The count of active rows would give 02 once more.
        {"a deactivated row keeps its number", {{"2024031501", -1}, {"2024031502", 0}}, "2024031503"},
        {"a gap is not filled", {{"2024031501", -1}, {"2024031507", 0}}, "2024031508"},
        {"98 used", {{"2024031598", -1}}, "2024031599"},
        {"99 used: none left", {{"2024031599", 0}}, ""},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM bgr_arbeitsplatzliste"));
        for (const auto& [lfdnr, aktiv] : c.rows) workList(db(), QString::fromLatin1(lfdnr), aktiv);
        EXPECT_EQ(draw(db()), QString::fromLatin1(c.next)) << c.name;
    }
    // Outside a unit of work the number could be drawn twice.
    QString none;
    EXPECT_THROW(none = Module5::nextDiaMedNumber(db()), HemoraError);
}

// Two workstations storing at once: each draws under the lock of its unit of work, so every
// number is given once and all their stores go through.
TEST_P(DiaMedNumbers, TwoWorkstationsDrawDifferentNumbers)
{
    QStringList drawn[2];
    const auto workstation = [&](int i) {
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        for (int n = 0; n < 8; ++n) {
            own.transaction([&] {
                // The row as the store's unit inserts it (the error desk is the user-interface thread's).
                const QString nr = Module5::nextDiaMedNumber(own);
                workList(own, nr, -1);
                drawn[i] << nr;
            });
        }
        own.close();
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    QSet<QString> all;
    for (const QStringList& d : drawn)
        for (const QString& n : d) all.insert(n);
    QSet<QString> expected;
    for (int n = 1; n <= 16; ++n) expected.insert(QStringLiteral("20240315%1").arg(n, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(all, expected);
    EXPECT_EQ(count(QStringLiteral("bgr_arbeitsplatzliste")), 16);
}

// The hundredth admission of a day is stored without work-list row and DiaMed label; the overflow
// shows once the admission stands.
TEST_P(DiaMedNumbers, NoHundredthNumber)
{
    workList(db(), QStringLiteral("2024031599"), -1);
    frmPateinneux1& s = newPatient();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("pnr = 'M2403001'")), 1);
    EXPECT_EQ(count(QStringLiteral("patein"), QStringLiteral("pnr = 'M2403001'")), 1);
    EXPECT_EQ(count(QStringLiteral("bgr_arbeitsplatzliste")), 1);
    EXPECT_FALSE(labelDocuments().contains(QStringLiteral("DIAMEDETIK.RPT"), Qt::CaseInsensitive));
    const QString ept = protocol();
    EXPECT_TRUE(ept.contains(QStringLiteral("Überlauf"))) << ept.toStdString();
    EXPECT_TRUE(ept.contains(QStringLiteral("datawrite"))) << ept.toStdString();
}

// With the workstation's DiaMed file the row and its number come from that file after the
// commit; a store undone writes nothing there.
TEST_P(DiaMedNumbers, TheWorkstationsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DiaMed.db"));
    {
        schema::Catalog writers;
        schema::addWriterTables(writers);
        schema::Catalog only;
        only.add(*writers.table(QStringLiteral("bgr_arbeitsplatzliste")));
        db::Database::openSqlite(file, true).createSchema(only);
    }
    Module5::diamedDatabaseFile() = file;
    setSetting(QStringLiteral("DIAMED_DATABASE_LOCAL"), 1);
    // The site database's numbers are not those of this workstation.
    workList(db(), QStringLiteral("2024031507"), -1);
    {
        db::Database local = db::Database::openSqlite(file);
        workList(local, QStringLiteral("2024031502"), 0);
    }
    frmPateinneux1& s = newPatient();
    s.setFieldText(S::Field::TDiagnose, QStringLiteral("D"));
    Proc::failStepForTest(QStringLiteral("write_to_diagnose"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    ASSERT_EQ(s.commit(), S::CommitOutcome::Failed);
    db::Database local = db::Database::openSqlite(file);
    EXPECT_EQ(local.scalar(QStringLiteral("SELECT COUNT(*) FROM bgr_arbeitsplatzliste"))->toInt(), 1);

    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(local.scalar(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE pnr = 'M2403001'"))->toString(),
              "2024031503");
    EXPECT_EQ(count(QStringLiteral("bgr_arbeitsplatzliste")), 1);
    local.close();
}

HEMORA_DB_TEST_SUITE(DiaMedNumbers);

}  // namespace
}  // namespace hemora::test
