// The association's day numbers and the running number STAND_KST of an admission.
#include "archive/mod_ldgaqrm.h"
#include "core/HemoraError.h"
#include "data/LookupFixture.h"

#include <QSet>
#include <thread>

namespace hemora::test {
namespace {

// The clock stands on 31.03.2026 10:15.
struct DayNumbers : LookupTest {
    // Calls the base version first because this override replaces it: without that call the
    // LookupTest tables would be missing from the catalog.
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addDayNumberTables(c);
    }
    // Inserts a row directly instead of drawing it, so a test can choose number and time freely.
    // WANNEIN is text in the form yyyyMMddHHmmss; patient and admission stay fixed because the
    // tests using these rows tell them apart by AZ, number and time.
    void drawn(const QString& number, const QString& az, const QString& wannein)
    {
        row("QRMTagesnummer", {"PNR", "AUFNAHME", "AZ", "LFDNR", "WANNEIN"},
            {QStringLiteral("P0000001"), QStringLiteral("0001"), az, number, wannein});
    }
    // intPd is joined from pnr, auf and aktiv, so one admission can be stored twice with different
    // aktiv values: P4 0001 becomes P40001-1 and P400010.
    void admission(const QString& pnr, const QString& auf, const QString& tagesnumm, const QVariant& kst, int aktiv = -1)
    {
        row("Patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "STAND_KST", "aktiv"},
            {pnr + auf + QString::number(aktiv), pnr, auf, tagesnumm, kst, aktiv});
    }
    // Reads the row with aktiv = -1, the default of admission(). A missing row and a NULL value
    // both come back as "<NULL>", so a failed comparison shows readable text and no empty result
    // is dereferenced.
    QString kstOf(const QString& pnr, const QString& auf)
    {
        const auto v = db().scalar(QStringLiteral("SELECT STAND_KST FROM Patdat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"),
                                   {pnr, auf});
        return v && !v->isNull() ? v->toString() : QStringLiteral("<NULL>");
    }
};

TEST_P(DayNumbers, DrawsTheNextNumberOfTheYear)
{
    const QString az = QStringLiteral("AZ1");
    // With no number in the table the counter starts at 1, padded to five digits; 26 is the year
    // of the test clock.
    EXPECT_EQ(mod_ldgaqrm::DrawQRMTagesnummer(az, QStringLiteral("P1"), QStringLiteral("0001"), db()), "BB-26-00001");
    // Last year's numbers do not count; the greatest of this year does.
    drawn(QStringLiteral("BB-25-00100"), QStringLiteral("X"), QStringLiteral("20251231100000"));
    // The table now holds 00001 from the first draw, 00100 of 2025 and this 00041. The next draw
    // has to give 41 + 1 = 42; counting rows would give 4, and ignoring the year 101.
    drawn(QStringLiteral("BB-26-00041"), QStringLiteral("X"), QStringLiteral("20260101100000"));
    // The blanks after P2 and 0002 are deliberate: the row read back below must hold both values
    // trimmed.
    EXPECT_EQ(mod_ldgaqrm::DrawQRMTagesnummer(az, QStringLiteral("P2 "), QStringLiteral("0002 "), db()), "BB-26-00042");
    const db::Recordset rs =
        db().query(QStringLiteral("SELECT PNR, AUFNAHME, AZ, WANNEIN FROM QRMTagesnummer WHERE LFDNR = 'BB-26-00042'"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("PNR")), "P2");
    EXPECT_EQ(rs.text(QStringLiteral("AUFNAHME")), "0002");
    EXPECT_EQ(rs.text(QStringLiteral("AZ")), "AZ1");
    EXPECT_EQ(rs.text(QStringLiteral("WANNEIN")), "20260331101500");
    // The unique number guards against a second row of the same number.
    EXPECT_THROW(drawn(QStringLiteral("BB-26-00042"), QStringLiteral("Y"), QStringLiteral("20260331101500")), HemoraError);
    // Past the five-digit counter nothing is drawn.
    drawn(QStringLiteral("BB-26-99999"), QStringLiteral("X"), QStringLiteral("20260301100000"));
    // The greatest number is now 99999, and 100000 would need a sixth digit, so the draw throws
    // although lower numbers such as 00043 are still unused.
    EXPECT_THROW(mod_ldgaqrm::DrawQRMTagesnummer(az, QStringLiteral("P3"), QStringLiteral("0001"), db()), HemoraError);
}

TEST_P(DayNumbers, OffersTheNumbersOfTheCaseFromTheLast24Hours)
{
    // With the clock at 10:15 the limit lies at 20260330101500. That leaves 00007 and 00009 to be
    // offered, in this order; 00003 is too old and 00008 belongs to another AZ.
    drawn(QStringLiteral("BB-26-00007"), QStringLiteral("AZ1"), QStringLiteral("20260330111500"));  // 23 hours ago
    drawn(QStringLiteral("BB-26-00003"), QStringLiteral("AZ1"), QStringLiteral("20260330091500"));  // 25 hours ago
    drawn(QStringLiteral("BB-26-00009"), QStringLiteral("AZ1"), QStringLiteral("20260331080000"));
    drawn(QStringLiteral("BB-26-00008"), QStringLiteral("AZ2"), QStringLiteral("20260331080000"));
    const auto question = [](const char* number) {
        return QStringLiteral("Für diese AZ: AZ1 gibt es bereits eine Tagesnummer - %1\r\n Soll diese verwendet werden ?")
            .arg(QString::fromLatin1(number));
    };
    // The answers belong to the two offers in order. Yes then No still takes 00007, so a later No
    // does not withdraw an earlier Yes; an empty taken means both were refused and a new number is
    // expected.
    struct Case {
        QList<int> answers;
        const char* taken;
    };
    // Every offer is asked; the last Yes gives the number.
    const Case cases[] = {{{platform::vbYes, platform::vbNo}, "BB-26-00007"},
                          {{platform::vbYes, platform::vbYes}, "BB-26-00009"},
                          {{platform::vbNo, platform::vbNo}, ""}};
    for (const Case& c : cases) {
        // Prompts of the previous case must be gone, since the whole list is compared below. The
        // answers are scripted before the call because the questions are asked inside it.
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        QString az = QStringLiteral("AZ1 ");
        // 5 is neither of the expected results 0 and -1, so both branches prove that the call has
        // set the value itself.
        short neu = 5;
        const int before = count(QStringLiteral("QRMTagesnummer"));
        const QString number = mod_ldgaqrm::GetQRMTagesnummer(az, QStringLiteral("P1"), QStringLiteral("0002"), neu, db());
        EXPECT_EQ(platform::script::shownPrompts(), (QStringList{question("BB-26-00007"), question("BB-26-00009")}));
        EXPECT_EQ(platform::script::shown().first().title, "Bestimmung Tagesnummer");
        EXPECT_EQ(platform::script::shown().first().buttons, platform::vbYesNo);
        if (*c.taken) {
            EXPECT_EQ(number, QString::fromLatin1(c.taken));
            EXPECT_EQ(neu, 0);
            EXPECT_EQ(count(QStringLiteral("QRMTagesnummer")), before);
        } else {
            // The greatest number of the year is 00009, whichever AZ it belongs to, so the new one
            // is 00010. This case stands last because it adds a row, and the cases before it rely
            // on the rows drawn at the top.
            EXPECT_EQ(number, "BB-26-00010");
            EXPECT_EQ(neu, -1);
            EXPECT_EQ(count(QStringLiteral("QRMTagesnummer")), before + 1);
        }
    }
}

TEST_P(DayNumbers, ACaseWithoutNumberIsThePatientAndAdmission)
{
    // An az of blanks counts as empty and is filled through the reference: M2603001, trimmed, plus
    // 0001 gives M26030010001. The new row is stored under that value, and with no earlier number
    // there is nothing to ask.
    QString az = QStringLiteral("   ");
    short neu = 0;
    EXPECT_EQ(mod_ldgaqrm::GetQRMTagesnummer(az, QStringLiteral("M2603001 "), QStringLiteral("0001"), neu, db()), "BB-26-00001");
    EXPECT_EQ(az, "M26030010001");
    EXPECT_EQ(neu, -1);
    EXPECT_EQ(count(QStringLiteral("QRMTagesnummer"), QStringLiteral("AZ = 'M26030010001'")), 1);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
}

TEST_P(DayNumbers, RunningNumbersOfAnAdmission)
{
    // An empty table gives 1, and the drawn number stays behind as a row; the row 41 added next
    // makes the following draw 42.
    EXPECT_EQ(mod_ldgaqrm::GetNextLfdNr4DataVue(db()), "1");
    row("LFDNR4DATAVUE", {"LFDNR"}, {41});
    EXPECT_EQ(mod_ldgaqrm::GetNextLfdNr4DataVue(db()), "42");

    // An admission that has its number keeps it and draws none.
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BB-26-00001"), QStringLiteral("17"));
    EXPECT_EQ(mod_ldgaqrm::GetStandKst4Aufnahme(QStringLiteral("P1"), QStringLiteral("0001"), db()), "17");
    // The three rows are 1, 41 and 42, so returning 17 has added nothing.
    EXPECT_EQ(count(QStringLiteral("LFDNR4DATAVUE")), 3);
    // One without gets the next and keeps it.
    admission(QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("BB-26-00002"), QStringLiteral(" "));
    // A STAND_KST of one blank counts as no number, so 42 + 1 is drawn and also written to the
    // admission.
    EXPECT_EQ(mod_ldgaqrm::GetStandKst4Aufnahme(QStringLiteral("P2"), QStringLiteral("0001"), db()), "43");
    EXPECT_EQ(kstOf(QStringLiteral("P2"), QStringLiteral("0001")), "43");
    // The same day number shares the number of the other admission; a new day number draws one.
    admission(QStringLiteral("P3"), QStringLiteral("0002"), QStringLiteral("BB-26-00001"), QVariant());
    // P1 holds 17 under the same day number, so P3 takes 17 over and nothing is drawn; that is why
    // the draw for P4 below gives 44 and not 45.
    EXPECT_EQ(mod_ldgaqrm::GetStandKst4Tagesnummer(QStringLiteral("BB-26-00001"), QStringLiteral("P3"), QStringLiteral("0002"), db()), "17");
    EXPECT_EQ(kstOf(QStringLiteral("P3"), QStringLiteral("0002")), "17");
    admission(QStringLiteral("P4"), QStringLiteral("0001"), QStringLiteral("BB-26-00005"), QVariant());
    // This row has the same day number and a value, but aktiv is 0. It must not serve as a source:
    // the result is the fresh 44, not 99.
    admission(QStringLiteral("P4"), QStringLiteral("0001"), QStringLiteral("BB-26-00005"), QStringLiteral("99"), 0);
    EXPECT_EQ(mod_ldgaqrm::GetStandKst4Tagesnummer(QStringLiteral("BB-26-00005"), QStringLiteral("P4"), QStringLiteral("0001"), db()), "44");
    EXPECT_EQ(kstOf(QStringLiteral("P4"), QStringLiteral("0001")), "44");
}

// Two workstations drawing at once each hold the table for their draw: every number is drawn once
// and the numbers run on without a gap.
TEST_P(DayNumbers, TwoWorkstationsDrawConsecutiveNumbers)
{
    // Thread i appends to days[i] and runs[i] alone, so the lists need no lock; they are read
    // after both joins.
    QStringList days[2], runs[2];
    const auto workstation = [&](int i) {
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        for (int n = 0; n < 10; ++n) {
            // The two draws of a pass are committed together. The transaction has to enclose them,
            // as the hold on the table lasts until it ends; otherwise both sides could read the
            // same greatest number.
            own.transaction([&] {
                days[i] << mod_ldgaqrm::DrawQRMTagesnummer(QStringLiteral("AZ%1").arg(i), QStringLiteral("P%1").arg(i),
                                                           QStringLiteral("0001"), own);
                runs[i] << mod_ldgaqrm::GetNextLfdNr4DataVue(own);
            });
        }
        own.close();
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    // Two workstations with ten passes make 20 draws. A number drawn twice would leave fewer than
    // 20 entries in the set, and a gap would push a number past 20, so comparing with 1 to 20
    // finds both without depending on which thread came first.
    QSet<QString> allDays, allRuns;
    for (int i = 0; i < 2; ++i) {
        for (const QString& d : days[i]) allDays.insert(d);
        for (const QString& r : runs[i]) allRuns.insert(r);
    }
    QSet<QString> expectedDays, expectedRuns;
    for (int n = 1; n <= 20; ++n) {
        expectedDays.insert(QStringLiteral("BB-26-%1").arg(n, 5, 10, QLatin1Char('0')));
        expectedRuns.insert(QString::number(n));
    }
    EXPECT_EQ(allDays, expectedDays);
    EXPECT_EQ(allRuns, expectedRuns);
}

HEMORA_DB_TEST_SUITE(DayNumbers);

}  // namespace
}  // namespace hemora::test
