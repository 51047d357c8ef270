/*
 * Draws daily running numbers and delivery note numbers under a pinned clock and compares the
 * strings they give. Each test first pins the date with at(), then draws through draw(), note() or
 * Module7 directly. A result depends on the pinned date and on the rows left by earlier steps, so
 * the steps within a test cannot be reordered.
 */
#include "LookupFixture.h"

#include "core/Clock.h"
#include "data/Module7_lookups.h"

#include <QSet>
#include <thread>

using namespace hemora;

namespace {

struct RunningNumbers : test::LookupTest {
    void at(int y, int m, int d)
    {
        clock::setForTest([=] { return QDateTime(QDate(y, m, d), QTime(9, 30, 5)); });
    }
    QString draw()
    {
        QString nr;
        Module7::get_new_lfdnr(nr, db());
        return nr;
    }
    QString note()
    {
        QString n;
        Module7::Get_LIEFERSCHEIN_Nr_Neu(n, db());
        return n;
    }
};

TEST_P(RunningNumbers, DailyNumberAcrossDaysAndAYearChange)
{
    at(2026, 12, 31);
    EXPECT_EQ(draw(), QStringLiteral("20261231001"));
    const db::Recordset rs = db().query(QStringLiteral("SELECT DATUM, LFDNR, INTLFDNR, Aktiv FROM lfdnr"));
    ASSERT_EQ(rs.RecordCount(), 1);
    // The key joins number, dotted date and time without separators: 20261231001 + 2026.12.31 +
    // 09:30:05, the time being the one at() pins.
    EXPECT_EQ(rs.text("INTLFDNR"), QStringLiteral("202612310012026.12.3109:30:05"));
    EXPECT_EQ(rs.text("DATUM"), QStringLiteral("20261231"));
    EXPECT_EQ(draw(), QStringLiteral("20261231002"));
    // Counting continues from the stored row: with 009 put there, the next draw has to carry and
    // give 010.
    db().execute(QStringLiteral("UPDATE lfdnr SET LFDNR = '20261231009'"));
    EXPECT_EQ(draw(), QStringLiteral("20261231010"));
    at(2027, 1, 1);
    EXPECT_EQ(draw(), QStringLiteral("20270101001"));
    EXPECT_EQ(draw(), QStringLiteral("20270101002"));
    at(2027, 1, 5);  // any other stored date starts the day again
    EXPECT_EQ(draw(), QStringLiteral("20270105001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM lfdnr"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DATUM FROM lfdnr"))->toString(), QStringLiteral("20270105"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RunningNumbers, NoNumberAfterTheDaysLast)
{
    at(2026, 3, 31);
    draw();
    db().execute(QStringLiteral("UPDATE lfdnr SET LFDNR = '20260331999'"));
    ErrDesk::instance().scriptChoices({2});
    // The marker shows that a refused draw leaves the caller's string as it was.
    QString nr = QStringLiteral("none");
    Module7::get_new_lfdnr(nr, db());
    EXPECT_EQ(nr, QStringLiteral("none"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LFDNR FROM lfdnr"))->toString(), QStringLiteral("20260331999"));
}

TEST_P(RunningNumbers, TwoWorkstationsNeverDrawTheSameNumber)
{
    at(2026, 3, 31);
    // Each thread appends only to its own list, and the lists are read after both joins, so they
    // need no lock.
    QStringList drawn[2];
    const auto workstation = [&](int i) {
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        for (int n = 0; n < 15; ++n) {
            QString nr;
            Module7::get_new_lfdnr(nr, own);
            drawn[i] << nr;
        }
        own.close();
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    QSet<QString> all;
    for (const QStringList& l : drawn)
        for (const QString& nr : l) all.insert(nr);
    // A number drawn twice would shrink the set below 2 x 15 = 30.
    EXPECT_EQ(all.size(), 30);
    EXPECT_TRUE(all.contains(QStringLiteral("20260331030")));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(RunningNumbers, DeliveryNoteNumbers)
{
    at(2026, 3, 31);
    EXPECT_EQ(note(), QStringLiteral("2026/00001"));
    // Rows of 2025 do not count for 2026. The first number also comes back a second time, because
    // asking for one reserves nothing; only a stored row moves the count.
    row("liefer_daten", {"lsnr", "aktiv"}, {"2025099", -1});
    row("liefer_daten", {"lsnr", "aktiv"}, {"202500417", -1});
    EXPECT_EQ(note(), QStringLiteral("2026/00001"));
    row("liefer_daten", {"lsnr", "aktiv"}, {"2026/00001", -1});
    // Only the first number of a year has the slash: after 2026/00001 comes 202600002.
    EXPECT_EQ(note(), QStringLiteral("202600002"));
    row("liefer_daten", {"lsnr", "aktiv"}, {"202600002", 0});  // deactivated still counts
    EXPECT_EQ(note(), QStringLiteral("202600003"));
    // The next number follows the highest one stored; the gap from 00004 to 00008 is not filled.
    row("liefer_daten", {"lsnr", "aktiv"}, {"202600009", -1});
    EXPECT_EQ(note(), QStringLiteral("202600010"));
    at(2027, 1, 1);
    EXPECT_EQ(note(), QStringLiteral("2027/00001"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(RunningNumbers);

}  // namespace
