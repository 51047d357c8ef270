// The transfused-unit export into the PCS order tables, against the stand-in PCS database (SQLite
// through the SQLite ODBC driver) reached through a 'W' row of landxrb; rows read back on both sides.
#include "PcsFixture.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "hospital/exports/PcsWrite.h"

namespace hemora::test {
namespace {

// Each test puts billing records into patend and orders into the PCS tables, calls the export
// through run(), and reads both databases back as short texts. A record is open while its komplika
// is NULL and billed once it is -1; a position is open with in_mode 1 and completed with 2. The
// expected strings follow the column lists in positions() and headers(), so a change there changes
// every expectation.
struct PcsKonserven : PcsTest {
    void SetUp() override
    {
        PcsTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be checked here before
        // the databases are used.
        if (IsSkipped()) return;
        connection(QStringLiteral("W"), 1, QStringLiteral("PCSTEST"), QStringLiteral("KH Schreiben"));
        // The export appends to this file, so lines left by an earlier test would break the exact
        // comparison of its content.
        QFile::remove(exportLog());
    }
    // An open service record of the billing.
    void service(const QString& key, const QString& code, const QVariant& kisnr, const QVariant& akut, const QVariant& bestrahlt,
                 const QString& wannein = QStringLiteral("2024.03.1510:00:00"), const QString& pnr = QStringLiteral("P1"),
                 const QString& auf = QStringLiteral("1"))
    {
        // The product code goes into indikation, the amount into akut and the PCS order number
        // into bestrahlt. wannein holds date and time without a gap, in an order that sorts
        // correctly as text.
        row("patend", {"INTPAEND", "pnr", "aufnahme", "indikation", "komplika", "kisnr", "akut", "bestrahlt", "wannein", "aktiv"},
            {key, pnr, auf, code, QVariant(), kisnr, akut, bestrahlt, wannein, -1});
    }
    void position(int order, int pos, const QString& code, int mode = 1, int mand = 0)
    {
        // The amount 9, the date "alt" and erledigt 1 are values the export replaces, so an
        // untouched position is told from a completed one: "3|1|1|EK|9|alt|..|0|1" becomes
        // "3|1|2|EK|2|03.15.2024|..|0|0".
        pcs("order_leist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "in_mode", "kml_code", "kml_anz", "kml_datum", "pcs_mand", "erledigt"},
            {12345678, order, pos, mode, code, 9, QStringLiteral("alt"), mand, 1});
    }
    void header(int order, int mand = 0)
    {
        // An untouched header reads "AB" with erledigt 1, a completed one "OK" with 0.
        pcs("order_main", {"medi_zahl", "in_lfdnr", "ch_status", "pcs_mand", "erledigt"}, {12345678, order, QStringLiteral("AB"), mand, 1});
    }
    // The PCS rows of a table, one text per row, in the order of their columns.
    static QStringList pcsRows(const char* table, const char* columns)
    {
        QStringList out;
        db::Database d = pcsDb();
        // Sorting by rowid gives the order of insertion here, so a position added by the export
        // comes last in the expected lists.
        const db::Recordset rs = d.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(QString::fromLatin1(columns), QString::fromLatin1(table)));
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            // NULL is spelled out to keep it apart from an empty text: in "1422|1422||NULL|0"
            // befund is empty and pcs_mand is NULL.
            for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList positions() { return pcsRows("order_leist", "in_lfdnrord, in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, kml_vzeit, kml_bzeit, befund, pcs_mand, erledigt"); }
    static QStringList headers() { return pcsRows("order_main", "in_lfdnr, ch_status, pcs_mand, erledigt"); }
    // The komplika marks of the records by key.
    QString marks()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT INTPAEND, komplika FROM patend ORDER BY INTPAEND"));
        // One text for all records, sorted by key and not by insertion, such as "a=-1 b=open".
        for (const QVariantList& r : rs.rows())
            out << r.at(0).toString() + QLatin1Char('=') + (r.at(1).isNull() ? QStringLiteral("open") : r.at(1).toString());
        return out.join(QLatin1Char(' '));
    }
    void run(const QString& code = QStringLiteral("EK"))
    {
        Write_spec_for_hemora::write_konserven_to_pcs(QStringLiteral("P1"), QStringLiteral("1"), code, db());
    }
    static QString exportLog() { return platform::ProgramFile(QStringLiteral("WS1_write_konserven.txt")); }
};

TEST_P(PcsKonserven, NothingOpenOrNoCaseNumberWritesOnlyTheLogLine)
{
    // The only record has another code, so the search for EK finds nothing.
    service(QStringLiteral("a"), QStringLiteral("TK"), QStringLiteral("12345678"), 1, 3);
    run();
    const QString line = QStringLiteral("SELECT kisnr, akut, bestrahlt FROM patend WHERE aktiv = -1 AND indikation = 'EK' AND komplika IS "
                                        "NULL AND pnr = 'P1' AND aufnahme = '1' ORDER BY wannein, INTPAEND\r\n");
    EXPECT_EQ(fileText(exportLog()), line);
    // Now an EK record is found, but it has no case number to address an order with; it stays open
    // and no error is shown.
    service(QStringLiteral("b"), QStringLiteral("EK"), QVariant(), 1, 3);
    run();
    // The second call appends the same statement, so the line stands there twice.
    EXPECT_EQ(fileText(exportLog()), line + line);
    EXPECT_TRUE(positions().isEmpty());
    EXPECT_EQ(marks(), "a=open b=open");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(PcsKonserven, CompletesTheFoundPositionOnlyAndTheHeader)
{
    // The blanks around the case number and the order number given as text must not hinder the
    // match with medi_zahl 12345678 and order 3.
    service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral(" 12345678 "), 2, QStringLiteral("3"));
    position(3, 1, QStringLiteral("EK"));
    position(3, 2, QStringLiteral("TK"));  // another product of the same order
    position(4, 1, QStringLiteral("EK"));  // another order
    header(3);
    header(4);
    run();
    // Only the first position fits both order 3 and code EK. It takes the amount 2 from akut, and
    // its date is written with the month first.
    EXPECT_EQ(positions(), QStringList({"3|1|2|EK|2|03.15.2024|NULL|NULL|NULL|0|0", "3|2|1|TK|9|alt|NULL|NULL|NULL|0|1",
                                        "4|1|1|EK|9|alt|NULL|NULL|NULL|0|1"}));
    EXPECT_EQ(headers(), QStringList({"3|OK|0|0", "4|AB|0|1"}));
    EXPECT_EQ(marks(), "a=-1");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The position and its header complete together: a refused header leaves the position open, so the
// next call completes it and adds no second position.
TEST_P(PcsKonserven, AFailedHeaderLeavesThePositionOpenAndTheUnitIsBilledOnce)
{
    service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, QStringLiteral("3"));
    position(3, 1, QStringLiteral("EK"));
    header(3);
    // The trigger makes any update of order_main fail with an error. The position must then still
    // show 9, "alt" and erledigt 1, whatever the export had done to it before the header was
    // refused.
    hemora::test::pastTheLayer(pcsDb(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON order_main BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ErrDesk::instance().scriptChoices({1});
    run();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(positions(), QStringList({"3|1|1|EK|9|alt|NULL|NULL|NULL|0|1"}));
    EXPECT_EQ(headers(), QStringList({"3|AB|0|1"}));
    EXPECT_EQ(marks(), "a=open");
    pcsDb().execute(QStringLiteral("DROP TRIGGER refuse"));
    // Nothing but the trigger has changed, so this call shows that the failed one left everything
    // needed for a full repeat.
    run();
    EXPECT_EQ(positions(), QStringList({"3|1|2|EK|2|03.15.2024|NULL|NULL|NULL|0|0"}));
    EXPECT_EQ(headers(), QStringList({"3|OK|0|0"}));
    EXPECT_EQ(marks(), "a=-1");
}

TEST_P(PcsKonserven, WithoutAnOpenPositionACompletedOneIsAdded)
{
    struct Case {
        const char* name;
        QVariant bestrahlt;
        int openOrder;  // the order of an open position of the code, -1 none
        QStringList positions;
        QStringList headers;
    };
    // In the first case the position of order 3 already has in_mode 2, so a new one is added under
    // order 0 and position 0, and header 3 keeps "AB". In the second, an empty bestrahlt is read
    // as order 0, whose open position and header are completed. The 1422 in the added row is not
    // the record's own time, which is 10:00.
    const Case cases[] = {
        {"order 3, only a completed position", 3, -1,
         {"3|1|2|EK|9|alt|NULL|NULL|NULL|0|1", "0|0|2|EK|2|03.15.2024|1422|1422||NULL|0"}, {"3|AB|0|1"}},
        {"no order number: order 0 searched", QVariant(), 0, {"0|1|2|EK|2|03.15.2024|NULL|NULL|NULL|0|0"}, {"0|OK|0|0"}},
    };
    for (const Case& c : cases) {
        // Both cases use the record key a and are compared with whole tables, so the rows of the
        // case before must go.
        db().execute(QStringLiteral("DELETE FROM patend"));
        pcsDb().execute(QStringLiteral("DELETE FROM order_leist"));
        pcsDb().execute(QStringLiteral("DELETE FROM order_main"));
        service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, c.bestrahlt);
        if (c.openOrder < 0) {
            position(3, 1, QStringLiteral("EK"), 2);
            header(3);
        } else {
            position(c.openOrder, 1, QStringLiteral("EK"));
            header(c.openOrder);
        }
        run();
        EXPECT_EQ(positions(), c.positions) << c.name;
        EXPECT_EQ(headers(), c.headers) << c.name;
        EXPECT_EQ(marks(), "a=-1") << c.name;
    }
}

// The records' local mark fails after their position was added: the next call finds that position,
// not yet taken by PCS, and only marks; a position PCS took already is no reason to leave the
// records unbilled.
TEST_P(PcsKonserven, AFailedLocalMarkBillsTheUnitOnce)
{
    service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, 3);
    // The forced failure falls between the added PCS position and the local mark: the position is
    // there afterwards, the record still open.
    Proc::failStepForTest(QStringLiteral("write_konserven_to_pcs"), 9);
    ErrDesk::instance().scriptChoices({1});
    run();
    EXPECT_EQ(marks(), "a=open");
    const QStringList once{"0|0|2|EK|2|03.15.2024|1422|1422||NULL|0"};
    EXPECT_EQ(positions(), once);
    run();
    EXPECT_EQ(positions(), once);
    EXPECT_EQ(marks(), "a=-1");

    // This record has the same case, code, amount and order as the first, so its position would
    // look just like the one already added.
    service(QStringLiteral("b"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, 3);
    // With erledigt 1 the earlier position counts as taken by PCS and no longer stands for an
    // unmarked record, so b gets a position of its own, which makes two.
    pcsDb().execute(QStringLiteral("UPDATE order_leist SET erledigt = 1"));
    run();
    EXPECT_EQ(positions().size(), 2);
    EXPECT_EQ(marks(), "a=-1 b=-1");
}

TEST_P(PcsKonserven, TheOldestRecordIsSentAndAllOfTheCodeAreMarked)
{
    // The later record is inserted first, so a result that followed insertion would send amount 4
    // for order 5 instead of amount 2 for order 3.
    service(QStringLiteral("b"), QStringLiteral("EK"), QStringLiteral("12345678"), 4, 5, QStringLiteral("2024.03.1512:00:00"));
    service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, 3, QStringLiteral("2024.03.1509:00:00"));
    service(QStringLiteral("c"), QStringLiteral("TK"), QStringLiteral("12345678"), 1, 3);
    service(QStringLiteral("d"), QStringLiteral("EK"), QStringLiteral("12345678"), 1, 3, QStringLiteral("2024.03.1509:00:00"),
            QStringLiteral("P1"), QStringLiteral("2"));
    // Order 3 has no header row here; the position is completed and the records are marked all the
    // same.
    position(3, 1, QStringLiteral("EK"));
    run(QStringLiteral("EK"));
    // The amount is 2 from the oldest record, not the sum 6 of both, although both are marked. c
    // has another code and d another admission, so they stay open.
    EXPECT_EQ(positions(), QStringList({"3|1|2|EK|2|03.15.2024|NULL|NULL|NULL|0|0"}));
    EXPECT_EQ(marks(), "a=-1 b=-1 c=open d=open");
}

TEST_P(PcsKonserven, ClientConditionOnEveryStatementAndNoPrefix)
{
    struct Case {
        const char* mandant;
        QStringList positions;
        QStringList headers;
    };
    // Without a client both headers of order 3 become "OK", since nothing tells them apart. With
    // client 7 only the rows with pcs_mand 7 change, and the added position carries the 7 itself.
    const Case cases[] = {
        // Without the condition the first open position of each code is taken, whoever's it is.
        {"",
         {"3|1|2|EK|2|03.15.2024|NULL|NULL|NULL|0|0", "3|2|1|EK|9|alt|NULL|NULL|NULL|7|1", "4|1|2|TK|1|03.15.2024|NULL|NULL|NULL|0|0"},
         {"3|OK|0|0", "3|OK|7|0"}},
        // Client 7: its own position of order 3; order 4 holds no open position of client 7, so one is added.
        {"7",
         {"3|1|1|EK|9|alt|NULL|NULL|NULL|0|1", "3|2|2|EK|2|03.15.2024|NULL|NULL|NULL|7|0", "4|1|1|TK|9|alt|NULL|NULL|NULL|0|1",
          "0|0|2|TK|1|03.15.2024|1422|1422||7|0"},
         {"3|AB|0|1", "3|OK|7|0"}},
    };
    // The table names of this export carry no prefix.
    setSetting(QStringLiteral("PRAE_PCS"), QStringLiteral("pub."));
    // The checks on the statements' wording below read the trace, so it has to be switched on.
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patend"));
        pcsDb().execute(QStringLiteral("DELETE FROM order_leist"));
        pcsDb().execute(QStringLiteral("DELETE FROM order_main"));
        // A fresh trace for each case, or the count and the search for pcs_mand would include
        // statements of the case before.
        QFile::remove(traceFile());
        setSetting(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, 3);
        service(QStringLiteral("b"), QStringLiteral("TK"), QStringLiteral("12345678"), 1, 4);
        position(3, 1, QStringLiteral("EK"), 1, 0);
        position(3, 2, QStringLiteral("EK"), 1, 7);
        position(4, 1, QStringLiteral("TK"), 1, 0);
        header(3, 0);
        header(3, 7);
        run(QStringLiteral("EK"));
        run(QStringLiteral("TK"));
        EXPECT_EQ(positions(), c.positions) << c.mandant;
        EXPECT_EQ(headers(), c.headers) << c.mandant;
        EXPECT_EQ(marks(), "a=-1 b=-1") << c.mandant;
        const QString trace = fileText(traceFile());
        // An empty client text starts with its terminating zero, so this branch is for client 7
        // only.
        if (*c.mandant) {
            // The four parts stand for the search of the open position, the condition on its
            // number, the condition on the header and the insert of a new position.
            for (const char* part : {"in_mode = 1 AND kml_code = 'EK' AND pcs_mand = 7", "AND in_lfdnrleist = 2 AND pcs_mand = 7",
                                     "in_lfdnr = 3 AND pcs_mand = 7", ", pcs_mand, erledigt) VALUES (12345678, 0, 0, 2, 'TK', 1, '03.15.2024', '1422', '1422', '', 7, 0)"})
                EXPECT_TRUE(trace.contains(QLatin1String(part))) << part << "\n" << trace.toStdString();
        } else {
            // Without a client the column is not even named, neither in a condition nor in an
            // insert.
            EXPECT_FALSE(trace.contains("pcs_mand")) << trace.toStdString();
        }
        // Both cases come to six entries over their two calls, although for client 7 the second
        // call adds a position instead of completing one. A further traced statement in the export
        // changes this number.
        EXPECT_EQ(trace.count("write_konserven_to_pcs -- "), 6) << trace.toStdString();
        EXPECT_FALSE(trace.contains("pub.")) << c.mandant;
    }
}

TEST_P(PcsKonserven, FailuresLeaveTheRecordsOpenAndNoPasswordLeaves)
{
    struct Case {
        const char* name;
        bool writeRow;
        QVariant bestrahlt;
        const char* number;  // in the protocol
    };
    // 40000 lies above 32767, the largest signed 16-bit number, and is reported as error 6; the
    // missing connection row is reported as error 91.
    const Case cases[] = {{"no active 'W' row", false, 3, "91"}, {"order number beyond 16 bits", true, 40000, "6"}};
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patend"));
        // SetUp has already created a 'W' row, so it is deleted first and put back only for the
        // case that needs it.
        db().execute(QStringLiteral("DELETE FROM landxrb WHERE hemora_duko = 'W'"));
        if (c.writeRow) connection(QStringLiteral("W"), 1, QStringLiteral("PCSTEST"), QStringLiteral("KH Schreiben"));
        service(QStringLiteral("a"), QStringLiteral("EK"), QStringLiteral("12345678"), 2, c.bestrahlt);
        // The protocol is removed for each case, so the number and procedure name found below
        // belong to this call.
        QFile::remove(ErrDesk::instance().eptPath());
        // The count of shown errors runs on over the cases, so each one is measured against its
        // own start.
        const int before = ErrDesk::instance().errorsShown();
        ErrDesk::instance().scriptChoices({1});
        run();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1) << c.name;
        const QString protocol = fileText(ErrDesk::instance().eptPath());
        EXPECT_TRUE(protocol.contains(QStringLiteral("Fehler-Nr:\t%1 ").arg(QLatin1String(c.number)))) << c.name;
        EXPECT_TRUE(protocol.contains(QStringLiteral("write_konserven_to_pcs"))) << c.name;
        EXPECT_EQ(marks(), "a=open") << c.name;
        EXPECT_TRUE(positions().isEmpty()) << c.name;
    }
    // The export log, the trace and the error protocol are text files that remain after the call,
    // so each is searched.
    for (const QString& f : {exportLog(), traceFile(), ErrDesk::instance().eptPath()})
        EXPECT_FALSE(fileText(f).contains("geheim")) << f.toStdString();
}

// The TEST_P bodies above run only when their suite is instantiated, which has to happen after the
// fixture is declared.
HEMORA_DB_TEST_SUITE(PcsKonserven);

}  // namespace
}  // namespace hemora::test
