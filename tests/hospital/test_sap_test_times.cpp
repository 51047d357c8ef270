// The test times of a findings message: the time fields of RFCBefDetail name the admission of a
// test and are replaced by the hhmm of that test's result, read back as the sender reads them.
#include "SapFixture.h"

#include "hospital/sap/RfcOutbox.h"
#include "hospital/sap/mod_rfcbef.h"

#include "core/AnsiFile.h"

#include <QFile>

namespace hemora::test {
namespace {

// Date and time stand together without a separator, ten characters of date and then hh:mm:ss, so
// this reads 2026.03.31 and 10:15:00. The result stamps of the test tables below have the same
// shape, and the expected hhmm comes from their tail: 2020.09.3014:05:33 gives 1405.
const QString kStamp = QStringLiteral("2026.03.3110:15:00");

// Each test stores results with test() and message rows with field(), runs the replacement through
// fill(), and then reads the table back with value() or outbox(). The defaults of field() and
// fill() name the same message (WS1, kStamp, P1, A1), so a test passes a key only where it means a
// different message.
struct SapTestTimes : SapTest {
    void SetUp() override
    {
        SapTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be asked
        // for again here before anything else is touched.
        if (IsSkipped()) return;
        // The protocol is a file and would otherwise carry entries over from an earlier test,
        // which the contains checks could then match.
        QFile::remove(ErrDesk::instance().eptPath());
    }
    // One field row stored through the outbox gateway, as a writer stores it.
    void field(int lfdnr, const QString& name, const QString& value, const QString& wannein = kStamp,
               const QString& compname = QStringLiteral("WS1"))
    {
        CRFCBEFDETAIL r;
        r.compname = compname, r.WANNEIN = wannein, r.Pnr = QStringLiteral("P1"), r.AUFNAHME = QStringLiteral("A1");
        r.lfdnr = QString::number(lfdnr), r.RFCTDLS = name, r.RFCWERT = value, r.Gruppe = QStringLiteral("AKS");
        r.WEREIN = QStringLiteral("7");
        CDBRFCBEFDETAIL gw;
        gw.Insert(r, db());
        // ASSERT leaves only this helper, not the calling test: after a failed insert the test is
        // marked failed but runs on.
        ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    }
    // One row of a test table (AK_SCREE, ak_befun, dCoombs, MCoombs) with its result stamp.
    void test(const char* table, const QString& aufnahme, const QVariant& wannein, int aktiv = -1,
              const QString& pnr = QStringLiteral("P1"))
    {
        const QString t = QString::fromLatin1(table);
        // The key column differs by table; the two Coombs tables share INTDC.
        const char* key = t == QLatin1String("AK_SCREE") ? "INTAks" : t == QLatin1String("ak_befun") ? "intak" : "INTDC";
        // The running number keeps keys apart when one test stores several rows in a table, for
        // example AK_SCREE-1 and AK_SCREE-2.
        row(table, {key, "pnr", "Aufnahme", "Wannein", "aktiv"},
            {QStringLiteral("%1-%2").arg(t).arg(++serial_), pnr, aufnahme, wannein, aktiv});
    }
    void fill(const QString& compname = QStringLiteral("WS1"), const QString& wannein = kStamp,
              const QString& pnr = QStringLiteral("P1"), const QString& aufnahme = QStringLiteral("A1"))
    {
        mod_rfcbef::GetTime4RFC(compname, wannein, pnr, aufnahme, db());
    }
    // Every field row of the outbox: "compname wannein lfdnr" -> value ("<NULL>" for a NULL).
    QMap<QString, QString> outbox()
    {
        // A NULL gets its own text so that it does not compare equal to an empty value, and whole
        // maps can be compared before and after a run.
        QMap<QString, QString> m;
        const auto rs = db().query(QStringLiteral("SELECT compname, wannein, lfdnr, RFCWERT FROM RFCBefDetail"));
        for (const auto& r : rs.rows())
            m.insert(QStringLiteral("%1 %2 %3").arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString()),
                     r.at(3).isNull() ? QStringLiteral("<NULL>") : r.at(3).toString());
        return m;
    }
    QString value(int lfdnr) { return outbox().value(QStringLiteral("WS1 %1 %2").arg(kStamp).arg(lfdnr), QStringLiteral("<none>")); }
    QString protocol() const
    {
        // A protocol that cannot be opened reads as empty, so a check for an entry in it fails.
        QFile f(ErrDesk::instance().eptPath());
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }
    void renameTable(const QString& from, const QString& to)
    {
        hemora::test::pastTheLayer(db(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    }
    // Makes every update of RFCBefDetail's row `lfdnr` fail, as a refusing database would.
    void refuseUpdateOf(int lfdnr)
    {
        // The server's trigger needs a function of its own, and RETURN NEW there lets updates of
        // the other rows pass. The other database states the condition and the refusal in the
        // trigger itself.
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN IF NEW.lfdnr = %1 THEN "
                                        "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                             .arg(lfdnr));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON rfcbefdetail FOR EACH ROW EXECUTE "
                                        "FUNCTION refuse_update()"));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON RFCBefDetail WHEN NEW.lfdnr = %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(lfdnr));
        }
    }

private:
    int serial_ = 0;
};

TEST_P(SapTestTimes, TheTimeFieldsOfOneMessageGetTheTimeOfTheirAdmissionsTest)
{
    test("AK_SCREE", QStringLiteral("A2"), QStringLiteral("2020.09.3014:05:33"));
    // Another patient's screening under the same admission number is not this patient's.
    test("AK_SCREE", QStringLiteral("A2"), QStringLiteral("2020.09.3023:59:00"), -1, QStringLiteral("P2"));
    test("AK_SCREE", QStringLiteral("A3"), QVariant());  // requested, no result yet
    test("AK_SCREE", QStringLiteral("A4"), QStringLiteral("2020.09.30"));  // the date alone
    test("AK_SCREE", QStringLiteral("A5"), QStringLiteral("2020.10.0108:30:00"));
    struct Case {
        int lfdnr;
        const char* name;
        const char* value;
        const char* expected;
    };
    // Rows 1 and 2 show that blanks around name and value do not matter, row 3 that the case of
    // the name does. No result for the admission gives 0000 (rows 4 to 6), while a stamp without a
    // time part gives an empty value (row 7). Row 8 is not a time field and keeps its A2.
    const Case cases[] = {
        {1, "TDLSZEITAKS", "A2", "1405"},
        {2, " TDLSZEITAKS  ", " A2 ", "1405"},
        {3, "tdlszeitaks", "A2", "A2"},
        {4, "TDLSZEITAKS", "0000", "0000"},
        {5, "TDLSZEITAKS", "", "0000"},
        {6, "TDLSZEITAKS", "A3", "0000"},
        {7, "TDLSZEITAKS", "A4", ""},
        {8, "TDLSAKS", "A2", "A2"},
        {9, "TDLSZEITAKS", "A5", "0830"},
    };
    for (const Case& c : cases) field(c.lfdnr, QString::fromLatin1(c.name), QString::fromLatin1(c.value));
    // Other messages of the same admission: a later one of this workstation, one of another.
    field(1, QStringLiteral("TDLSZEITAKS"), QStringLiteral("A2"), QStringLiteral("2026.03.3110:15:01"));
    field(1, QStringLiteral("TDLSZEITAKS"), QStringLiteral("A2"), kStamp, QStringLiteral("WS2"));

    // A key without rows reads and changes nothing.
    const auto before = outbox();
    // A2 is only the admission named in the values; the rows themselves are stored under A1, so
    // this key finds none. The next call differs by a trailing blank in the workstation name,
    // which must not match WS1 either.
    fill(QStringLiteral("WS1"), kStamp, QStringLiteral("P1"), QStringLiteral("A2"));
    fill(QStringLiteral("WS1 "), kStamp);
    EXPECT_EQ(outbox(), before);

    fill();
    for (const Case& c : cases) EXPECT_EQ(value(c.lfdnr), QString::fromLatin1(c.expected)) << c.lfdnr << " " << c.name;
    const auto after = outbox();
    EXPECT_EQ(after.value(QStringLiteral("WS1 2026.03.3110:15:01 1")), "A2");
    EXPECT_EQ(after.value(QStringLiteral("WS2 %1 1").arg(kStamp)), "A2");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(SapTestTimes, EachFieldReadsItsOwnTestTableAndOnlyActiveRows)
{
    struct Case {
        const char* field;
        const char* table;
        const char* stamp;
        const char* expected;
    };
    const Case cases[] = {
        {"TDLSZEITAKS", "AK_SCREE", "2020.09.3007:01:00", "0701"},
        {"TDLSZEITAKB", "ak_befun", "2020.09.3008:02:00", "0802"},
        {"TDLSZEITDCO", "dCoombs", "2020.09.3009:03:00", "0903"},
        {"TDLSZEITMCO", "MCoombs", "2020.09.3010:04:00", "1004"},
    };
    int lfdnr = 0;
    for (const Case& c : cases) {
        test(c.table, QStringLiteral("A2"), QString::fromLatin1(c.stamp));
        // Cancelled after the result: stored later, so read last if it were read at all.
        test(c.table, QStringLiteral("A2"), QStringLiteral("2020.09.3023:58:00"), 0);
        field(++lfdnr, QString::fromLatin1(c.field), QStringLiteral("A2"));
    }
    fill();
    // Counting starts again so that each case meets the row number it was stored under.
    lfdnr = 0;
    for (const Case& c : cases) EXPECT_EQ(value(++lfdnr), QString::fromLatin1(c.expected)) << c.field;
}

TEST_P(SapTestTimes, AMessageThatCannotBeReadEndsSilently)
{
    test("AK_SCREE", QStringLiteral("A2"), QStringLiteral("2020.09.3014:05:33"));
    field(1, QStringLiteral("TDLSZEITAKS"), QStringLiteral("A2"));
    renameTable(QStringLiteral("RFCBefDetail"), QStringLiteral("RFCBefDetail_away"));
    fill();  // an error dialog would fail the test: none is scripted
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    EXPECT_TRUE(shown().isEmpty());
    // The table has to be back under its name before value() can query it.
    renameTable(QStringLiteral("RFCBefDetail_away"), QStringLiteral("RFCBefDetail"));
    EXPECT_EQ(value(1), "A2");
}

TEST_P(SapTestTimes, AFailureAfterTheReadGoesToTheErrorDialogAndEarlierRowsKeepTheirTime)
{
    struct Case {
        const char* name;
        bool refuseUpdate;  // else the direct Coombs table is missing
        int choice;
        const char* second;  // the row that fails
        const char* third;
    };
    // Row 1 is already 1405 when row 2 fails, and it stays so even on leaving. Choice 1 goes on to
    // row 3, which becomes 1004 from 10:04:00; choice 2 stops there, so row 3 still holds A2.
    const Case cases[] = {
        {"update refused, go on", true, 1, "A2", "1004"},
        {"update refused, leave", true, 2, "A2", "A2"},
        // A test table that cannot be read gives no "0000": the field keeps what it held.
        {"test table missing, go on", false, 1, "A2", "1004"},
    };
    for (const Case& c : cases) {
        // Every case stores rows 1 to 3 under the same key, so the previous ones must go first.
        // The test tables keep their rows, which does no harm because each case adds the same
        // stamps again.
        db().execute(QStringLiteral("DELETE FROM RFCBefDetail"));
        QFile::remove(ErrDesk::instance().eptPath());
        test("AK_SCREE", QStringLiteral("A2"), QStringLiteral("2020.09.3014:05:33"));
        test("dCoombs", QStringLiteral("A2"), QStringLiteral("2020.09.3009:03:00"));
        test("MCoombs", QStringLiteral("A2"), QStringLiteral("2020.09.3010:04:00"));
        field(1, QStringLiteral("TDLSZEITAKS"), QStringLiteral("A2"));
        field(2, QStringLiteral("TDLSZEITDCO"), QStringLiteral("A2"));
        field(3, QStringLiteral("TDLSZEITMCO"), QStringLiteral("A2"));
        // This comes after the rows are stored, since test() still needs dCoombs under its own
        // name.
        if (c.refuseUpdate) refuseUpdateOf(2);
        else renameTable(QStringLiteral("dCoombs"), QStringLiteral("dCoombs_away"));
        ErrDesk::instance().scriptChoices({c.choice});
        // The count runs on across the cases, so only the difference shows that this run raised
        // exactly one error.
        const int shownBefore = ErrDesk::instance().errorsShown();
        fill();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), shownBefore + 1) << c.name;
        EXPECT_EQ(value(1), "1405") << c.name;
        EXPECT_EQ(value(2), QString::fromLatin1(c.second)) << c.name;
        EXPECT_EQ(value(3), QString::fromLatin1(c.third)) << c.name;
        const QString p = protocol();
        EXPECT_TRUE(p.contains(QStringLiteral("\tmod_rfcbef\r\n"))) << c.name << p.toStdString();
        EXPECT_TRUE(p.contains(QStringLiteral("\tGetTime4RFC\r\n"))) << c.name;
        EXPECT_TRUE(shown().isEmpty()) << c.name;
        // The obstacle is taken away before the next case, which would otherwise fail on creating
        // a trigger of the same name. On the server the trigger goes first, because it depends on
        // the function.
        if (c.refuseUpdate) {
            db().execute(isServer() ? QStringLiteral("DROP TRIGGER refuse_update ON rfcbefdetail")
                                    : QStringLiteral("DROP TRIGGER refuse_update"));
            if (isServer()) db().execute(QStringLiteral("DROP FUNCTION refuse_update()"));
        } else {
            renameTable(QStringLiteral("dCoombs_away"), QStringLiteral("dCoombs"));
        }
    }
}

HEMORA_DB_TEST_SUITE(SapTestTimes);

}  // namespace
}  // namespace hemora::test
