// The unit demand computation: the stock count from the free units, the proposal lines from
// requests, alarms, open orders and minimum stock, each rebuilt as one whole, also while a second
// workstation rebuilds at the same moment.
#include "OrderFixture.h"
#include "core/TableLock.h"

#include <QFile>
#include <functional>
#include <thread>

namespace hemora::test {
namespace {

// Checks the two steps of the demand computation, each against its whole result. countStock()
// turns the units of blutban1 into konsbest; fKonsBedarf::fill_form() reads konsbest with
// requests, alarms, open positions and minimum stock and rebuilds besterf. Most proposal cases
// write konsbest directly, so they don't depend on the count. Results are compared as joined
// strings, so a missing, extra or changed line fails alike.
class OrderProposals : public OrderTest {
protected:
    // The cases of one test share a database, so sources and results are emptied between them. The
    // products stay, which is why a test can create them once before its loop.
    void clearSources()
    {
        for (const char* t : {"Patkr_a", "kalarm", "b_pos", "kmindest", "blutban1", "konsbest", "besterf", "bestinst"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    }
    QString protocol() const
    {
        // A protocol that cannot be opened reads as empty text, so the checks for its content fail
        // instead of passing by chance.
        QFile f(ErrDesk::instance().eptPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

TEST_P(OrderProposals, StockCountPerGroupStringAndProductWithItsOwnCode)
{
    // The code handed to countStock() as " PASSED " must appear trimmed, and just for this
    // product; EK and TK keep their own.
    product("FP", QVariant(), 10, 3, "100");  // no code of its own: the one passed in
    struct Case {
        const char* name;
        // Run inside the loop after the tables are emptied, not while this array is built.
        std::function<void()> given;
        QStringList expected;
    } cases[] = {
        {"empty stock", [] {}, {}},
        {"three A + and one 0 -",
         [&] {
             for (const char* k : {"1", "2", "3"}) unit(QString::fromLatin1(k), "EK", QStringLiteral("A +"));
             unit(QStringLiteral("4"), "EK", QStringLiteral("0 -"));
         },
         {"0 -|EK|E0001|1", "A +|EK|E0001|3"}},
        {"differing after the third character",
         [&] {
             // Units are grouped by the whole trimmed string: the second and third differ only in
             // outer blanks and make 2, the first differs in its last character and stands alone.
             unit(QStringLiteral("1"), "EK", QStringLiteral("A +CcD.ee-"));
             unit(QStringLiteral("2"), "EK", QStringLiteral("A +CcD.ee+"));
             unit(QStringLiteral("3"), "EK", QStringLiteral("  A +CcD.ee+  "));
         },
         {"A +CcD.ee+|EK|E0001|2", "A +CcD.ee-|EK|E0001|1"}},
        {"statuses",
         [&] {
             // A blank or Null status counts as free. RES, BER and +++ do not, nor does the
             // inactive sixth unit, which leaves 2 of 6.
             unit(QStringLiteral("1"), "EK", QStringLiteral("B +"), QStringLiteral("   "));
             unit(QStringLiteral("2"), "EK", QStringLiteral("B +"), QVariant());
             unit(QStringLiteral("3"), "EK", QStringLiteral("B +"), QStringLiteral("RES"));
             unit(QStringLiteral("4"), "EK", QStringLiteral("B +"), QStringLiteral("BER"));
             unit(QStringLiteral("5"), "EK", QStringLiteral("B +"), QStringLiteral("+++"));
             unit(QStringLiteral("6"), "EK", QStringLiteral("B +"), QString(), 0);
         },
         {"B +|EK|E0001|2"}},
        {"250 active units",
         [&] {
             for (int i = 0; i < 250; ++i) unit(QStringLiteral("U%1").arg(i), "EK", QStringLiteral("AB+"));
         },
         {"AB+|EK|E0001|250"}},
        {"each product its own code",
         [&] {
             unit(QStringLiteral("1"), "EK", QStringLiteral("A +"));
             unit(QStringLiteral("2"), "TK", QStringLiteral("A +"));
             unit(QStringLiteral("3"), "FP", QStringLiteral("A +"));
         },
         {"A +|EK|E0001|1", "A +|FP|PASSED|1", "A +|TK|T0002|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSources();
        // A leftover of an earlier count. It must vanish in every case, also with empty stock,
        // where no new line replaces it.
        row("konsbest", {"intkbest", "bgrukell", "bart", "bartcode", "bestand"}, {QStringLiteral("old"), QStringLiteral("0 +"), QStringLiteral("EK"), QStringLiteral("X"), 9});
        c.given();
        countStock(QStringLiteral(" PASSED "));
        EXPECT_EQ(stock(), c.expected);
    }
}

// A unit the issue would refuse as expired is no stock against the minimum; one expiring today
// still counts, and an expiry naming no day counts as expired.
TEST_P(OrderProposals, ExpiredUnitsDoNotCountAgainstTheMinimum)
{
    // With 31.03.2026 as today the first unit is expired and the second still counts. The fourth
    // shows that the day may also be written day first.
    unit(QStringLiteral("1"), "EK", QStringLiteral("A +"), QString(), -1, QStringLiteral("2026.03.30"));
    unit(QStringLiteral("2"), "EK", QStringLiteral("A +"), QString(), -1, QStringLiteral("2026.03.31"));
    unit(QStringLiteral("3"), "EK", QStringLiteral("0 -"), QString(), -1, QVariant());
    unit(QStringLiteral("4"), "EK", QStringLiteral("0 -"), QString(), -1, QStringLiteral("31.03.2026"));
    countStock();
    EXPECT_EQ(stock(), (QStringList{"0 -|EK|E0001|1", "A +|EK|E0001|1"}));
    // A minimum of 2 against the one usable unit gives a line for 1. The group 0 - has no minimum
    // and so no line.
    minimum("EK", "A +", 2);
    fKonsBedarf::fill_form(db());
    EXPECT_EQ(proposals(), QStringList{"A +|||EK|E0001|1| 3|01.04.2026"});
}

TEST_P(OrderProposals, StockCountWithAUnitWithoutGroupKeepsThePreviousCount)
{
    unit(QStringLiteral("1"), "EK", QStringLiteral("A +"));
    countStock();
    // The unit without a group makes the count fail. Had the work before the failure been kept,
    // the table would be empty or show 2 for A + instead of the earlier 1.
    unit(QStringLiteral("2"), "EK", QVariant());
    unit(QStringLiteral("3"), "EK", QStringLiteral("A +"));
    // The answer to the error dialog has to be scripted before the call that raises it.
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(Proc::outcomeOf([&] { countStock(); }), Proc::LeftAfterError);
    EXPECT_TRUE(protocol().contains(QStringLiteral("bestand_fuellen"))) << protocol().toStdString();
    EXPECT_TRUE(protocol().contains(QStringLiteral("94"))) << protocol().toStdString();
    EXPECT_EQ(stock(), QStringList{"A +|EK|E0001|1"});
}

// Each case's sources, then the whole expected `besterf`: group key, formula, Kell, product, code,
// quantity, priority, due date (tomorrow of the fixed 31.03.2026).
TEST_P(OrderProposals, ProposalsFromDemandOrdersAndMinimumStock)
{
    // The third argument is the length of the group key: K3 matches on three characters such as "A
    // +", K2 on two, so "A +" and "A -" both fall under "A ".
    product("K3", "K0003", 3, 3, "100");
    product("K2", "K0002", 2, 4, "100");
    struct Case {
        const char* name;
        std::function<void()> given;
        QStringList expected;
    } cases[] = {
        {"all sources empty", [] {}, {}},
        {"two requests merge",
         [&] {
             request(QStringLiteral("A +CcD.ee"), QStringLiteral("-"), 2, "EK");
             // The blanks around the product must not split the line: 2 and 3 add up to 5.
             request(QStringLiteral("A +CcD.ee"), QStringLiteral("-"), 3, " EK ");
         },
         {"A +|CcD.ee|-|EK|E0001|5| 2|01.04.2026"}},
        {"a request and an alarm merge",
         [&] {
             request(QStringLiteral("0 -ccddee"), QStringLiteral("+"), 1, "EK");
             // An alarm carries its Kell value at the end of the pattern, so it has to be taken
             // apart before it can meet the request: 1 + 2 = 3.
             alarm(QStringLiteral("0 -ccddee+"), 2, "EK");
         },
         {"0 -|ccddee|+|EK|E0001|3| 2|01.04.2026"}},
        {"the * formula and the * Kell",
         [&] {
             // A * formula leaves both formula and Kell empty, although a Kell of + was given; a *
             // Kell empties just the Kell.
             request(QStringLiteral("B +*"), QStringLiteral("+"), 1, "EK");
             request(QStringLiteral("B -ccddee"), QStringLiteral("*"), 2, "EK");
         },
         {"B +|||EK|E0001|1| 2|01.04.2026", "B -|ccddee||EK|E0001|2| 2|01.04.2026"}},
        {"no automatic search, nothing left, inactive, blank pattern",
         [&] {
             // Each of these requests drops out for a reason of its own, so a single condition
             // lost would show up as a line.
             request(QStringLiteral("A +"), QVariant(), 1, "EK", 0);
             request(QStringLiteral("A +"), QVariant(), 0, "EK");
             request(QStringLiteral("A +"), QVariant(), 1, "EK", -1, 0);
             request(QStringLiteral("   "), QVariant(), 1, "EK");
             request(QVariant(), QVariant(), 1, "EK");
         },
         {}},
        {"a line of 3 with open positions of 1 and 2",
         [&] {
             request(QStringLiteral("A +"), QVariant(), 3, "EK");
             position("A +", "EK", "", "", 1);
             // Of 4 ordered 2 have arrived, so 2 are open. With the 1 above, that covers the
             // request of 3 and no line remains.
             position("A +", "EK", "", "", 4, 2);
         },
         {}},
        {"minimum 10, stock 6, 3 on order",
         [&] {
             // Six rows of one unit each, with a formula behind the group, still count towards "A
             // +": 10 - 6 - 3 = 1.
             for (int i = 0; i < 6; ++i) row("konsbest", {"bgrukell", "bart", "bestand"}, {QStringLiteral("A +CcD.ee"), QStringLiteral("TK"), 1});
             position("A +", "TK", "", "", 3);
             minimum("TK", " A + ", 10);
         },
         {"A +|||TK|T0002|1| 3|01.04.2026"}},
        {"minimum 10, stock 6, 4 on order",
         [&] {
             row("konsbest", {"bgrukell", "bart", "bestand"}, {QStringLiteral("A +"), QStringLiteral("TK"), 6});
             position("A +", "TK", "", "", 4);
             minimum("TK", "A +", 10);
         },
         {}},
        {"slen 2 with rows A and 0",
         [&] {
             // A needs 2 and has one A - unit, so 1 is missing; the AB+ unit must not count for A.
             // Group 0 has no stock and needs 1.
             minimum("K2", "A", 2);
             minimum("K2", "0", 1);
             minimum("K2", "AB", 0);
             row("konsbest", {"bgrukell", "bart", "bestand"}, {QStringLiteral("A -"), QStringLiteral("K2"), 1});
             row("konsbest", {"bgrukell", "bart", "bestand"}, {QStringLiteral("AB+"), QStringLiteral("K2"), 1});
         },
         {"0 |||K2|K0002|1| 3|01.04.2026", "A |||K2|K0002|1| 3|01.04.2026"}},
        {"slen 3 with A + and an unused A",
         [&] {
             minimum("K3", "A +", 2);
             // Shorter than this product's key of three characters, so its 5 must not be proposed.
             minimum("K3", "A", 5);
         },
         {"A +|||K3|K0003|2| 3|01.04.2026"}},
        {"a request line A + takes the A shortfall",
         [&] {
             request(QStringLiteral("A +"), QVariant(), 2, "K2");
             // The shortfall of 3 joins the request's 2 and makes 5. The line keeps the request's
             // group and priority instead of becoming a second one.
             minimum("K2", "A", 3);
         },
         {"A +|||K2|K0002|5| 2|01.04.2026"}},
        {"the shortfall is added once, to the first line",
         [&] {
             request(QStringLiteral("A +"), QVariant(), 2, "K2");
             request(QStringLiteral("A -"), QVariant(), 5, "K2");
             // Both lines match the key "A ", but the 4 goes to the first alone: 2 + 4 = 6, while
             // the other stays at 5.
             minimum("K2", "A", 4);
         },
         {"A +|||K2|K0002|6| 2|01.04.2026", "A -|||K2|K0002|5| 2|01.04.2026"}},
        {"a minimum of 0",
         [&] { minimum("EK", "A +", 0); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSources();
        line("AB-", "", "", "EK", 7);  // a line of an earlier run, gone with the rebuild
        row("BestInst", {"InstNr", "bart"}, {QStringLiteral("999"), QStringLiteral("EK")});
        c.given();
        fKonsBedarf::fill_form(db());
        EXPECT_EQ(proposals(), c.expected);
        EXPECT_EQ(count(QStringLiteral("bestinst")), 0);
    }
}

TEST_P(OrderProposals, AQuantityBeyondSixteenBitsLeavesTheEarlierProposals)
{
    line("AB-", "", "", "EK", 7);
    // Each quantity fits into sixteen bits, but the merged 64000 exceeds 32767. The failure must
    // also take back the removal of the earlier line.
    request(QStringLiteral("A +"), QVariant(), 32000, "EK");
    request(QStringLiteral("A +"), QVariant(), 32000, "EK");
    ErrDesk::instance().scriptChoices({2, 2});
    EXPECT_NE(Proc::outcomeOf([&] { fKonsBedarf::fill_form(db()); }), Proc::Completed);
    EXPECT_EQ(proposals(), QStringList{"AB-|||EK|E0001|7| 2|01.04.2026"});
}

// Two workstations rebuilding the proposals at the same moment end with one whole rebuild: every
// line once, never the two runs' lines side by side.
TEST_P(OrderProposals, TwoWorkstationsRebuildingAtOnceLeaveOneConsistentTable)
{
    // Twenty requests over ten formulas give ten lines of quantity 2. With the TK minimum that
    // makes 11, the same lines the other thread writes, so the result does not depend on who
    // finishes last.
    for (int i = 0; i < 20; ++i) request(QStringLiteral("A +CcD.e%1").arg(i % 10), QStringLiteral("-"), 1, "EK");
    minimum("TK", "0 -", 3);
    std::atomic<bool> failed{false};
    std::thread other([&] {
        try {
            db::Database second = openAnother();
            for (int round = 0; round < 3; ++round) {
                second.transaction([&] {
                    // Locking comes before the delete, so that another rebuild taking the same
                    // locks waits until these lines are committed.
                    hemora::db::lockTables(second, QStringList{QStringLiteral("besterf"), QStringLiteral("bestinst")});
                    second.execute(QStringLiteral("DELETE FROM besterf"));
                    for (int i = 0; i < 10; ++i)
                        second.execute(QStringLiteral("INSERT INTO besterf (bgr, rh_form, kell, bart, menge, aktiv) VALUES ('A +', ?, '-', 'EK', 2, -1)"),
                                       {QStringLiteral("CcD.e%1").arg(i)});
                    second.execute(QStringLiteral("INSERT INTO besterf (bgr, rh_form, kell, bart, menge, aktiv) VALUES ('0 -', '', '', 'TK', 3, -1)"));
                });
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is recorded
            // here and checked after the join.
            failed = true;
        }
    });
    for (int round = 0; round < 3; ++round) fKonsBedarf::fill_form(db());
    // The flag and the table are read only after the join, when the other thread can no longer
    // write.
    other.join();
    EXPECT_FALSE(failed);
    const QStringList lines = rows(QStringLiteral("SELECT bgr, rh_form, kell, bart, menge FROM besterf"));
    // Two runs side by side would leave up to 22 lines; the set below also catches a repeated
    // line.
    EXPECT_EQ(lines.size(), 11) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_TRUE(lines.contains(QStringLiteral("0 -|||TK|3")));
}

HEMORA_DB_TEST_SUITE(OrderProposals);

}  // namespace
}  // namespace hemora::test
