// Received units, reaction detail rows, lab values, delivery-note lines, report and patient row
// updates, and the result, request and patient edits.
#include "core/TableLock.h"
#include "support/ListedUnits.h"
#include "support/GroupAsk.h"
#include "data/BloodGroupCheck.h"
#include "core/VbStrings.h"
#include "test_status_fixture.h"

#include "core/mod_extratests.h"
#include "data/Module5_Frame.h"
#include "data/Module9_frame.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hemora;
using namespace hemora::test;
using Write_spec_for_hemora::KonsEinRow;

namespace {

// A reaction row as the detail writer reads it.
struct FakeRow : ReactionRowReader {
    // The name decides nothing until a test sets it: the Rhesus row below replaces this default
    // with its own control name.
    QString name = QStringLiteral("vlxKT_Detail");
    // Parallel lists, one entry per cell. The cell count comes from values alone; where labels or
    // open is shorter, QList's value() answers with empty text or with false, so a test fills in
    // just what it is about.
    QStringList values, labels;
    QList<bool> open;
    // An empty result stands for a row without a result cell. The Rhesus row leaves it empty and
    // gets no ERGEBNIS row, the ABO row sets "AB" and gets one.
    QString group = QStringLiteral("Gruppe"), result;
    QString controlName() const override { return name; }
    int cellCount() const override { return static_cast<int>(values.size()); }
    QString cellValue(int c) const override { return values.value(c); }
    QString cellLabel(int c) const override { return labels.value(c); }
    bool isCellOpen(int c) const override { return open.value(c, false); }
    QString groupText() const override { return group; }
    QString resultText() const override { return result; }
};

// Builds one line of a delivery list. The defaults describe an ordinary numbered unit (type EK,
// search length 8); tests of units without numbers of their own pass KNO or APO with "0". Storage
// place KS1 and manufacturer 100 are the same throughout, as no test here varies them.
KonsEinRow receiptRow(const QString& bgr, const QString& bart, const QString& abl, const QString& knr, const QString& pnr,
                      const QString& typ = QStringLiteral("EK"), const QString& such = QStringLiteral("8"))
{
    // Captions and cells belong together by position, nine of each, so a new caption needs its
    // cell at the same place in the second list.
    return test::listedUnit({QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"), QStringLiteral("Kons.Nr.:"),
                             QStringLiteral("Standort"), QStringLiteral("PNR"), QStringLiteral("Hersteller"), QStringLiteral("BartTyp"),
                             QStringLiteral("Suchlänge")},
                            {bgr, bart, abl, knr, QStringLiteral("KS1"), pnr, QStringLiteral("100"), typ, such});
}

}  // namespace

// Fixture for the receipt and the row writers. It replaces the service booking by a recorder and
// fixes the random source in SetUp; what it changed in the shared service table goes back in
// TearDown, so the tests can run in any order.
struct StatusWriters : StatusTest {
    // One entry per booking, written as code, "x" and count: a booking of MDCT with count 2
    // becomes "MDCTx2". Tests that check several writes clear it in between.
    QStringList bookings;
    // Another workstation's receipt of `knr` under way, holding the unit's key a moment: returned
    // once it holds it.
    std::thread receivingElsewhere(const QString& knr)
    {
        // The flag is shared by pointer because the thread is still running when this function
        // returns; a reference to a local would then dangle.
        auto receiving = std::make_shared<std::atomic<bool>>(false);
        // The lambda holds the fixture's this pointer, so the test must join the thread before it
        // ends. It opens a connection of its own: two receipts on one connection would share one
        // transaction and could not wait for each other.
        std::thread other([this, knr, receiving] {
            db::Database own = openAnother();
            own.transaction([&] {
                // The label is read the same way as a delivery line's, from number, product, type,
                // group and expiry. The reading is dereferenced below, so the line has to be a
                // valid one.
                const unitlabel::Made unit =
                    unitlabel::fromLine(knr, QStringLiteral("EK"), QStringLiteral("EK"), QStringLiteral("A  pos"), QStringLiteral("30.09.2020"));
                // Calls the writer of a single unit directly, inside this thread's transaction,
                // under delivery note LS2. The tests' own receipts use LS1.
                Write_spec_for_hemora::f_write_to_kons(*unit.reading, QStringLiteral("KS1"), QString(""), QStringLiteral("100"),
                                                       QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS2"), QStringLiteral("EK"), 8, 0,
                                                       QString(""), QString(""), QString(""), own);
                *receiving = true;
                // The pause lies inside the transaction and after the flag is set. The unit is
                // therefore written but uncommitted while the calling test starts its own receipt;
                // with the pause after the commit there would be nothing to wait for.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
            });
            // Comes after transaction() has returned, so the unit is committed before the
            // connection goes.
            own.close();
        });
        while (!*receiving) std::this_thread::yield();
        // The caller owns the thread and has to join it: destroying a std::thread that is still
        // joinable ends the program.
        return other;
    }
    // A copy of the whole service table as it stood before this fixture changed it. The table
    // itself is shared and outlives the test.
    Module5::Services savedWriterServices;
    void SetUp() override
    {
        // The base runs first, so the copy taken next includes whatever the base has put into the
        // table.
        StatusTest::SetUp();
        savedWriterServices = Module5::services();
        // Records instead of booking. The two leading strings and the database are ignored, so the
        // expectations speak of code and count alone, in the order of the calls.
        Module5::services().Write_Leistung = [this](const QString&, const QString&, const QString& k, long n, db::Database&) {
            bookings << k + QLatin1Char('x') + QString::number(n);
        };
        // A constant draw makes whatever is derived from it the same in each run, so expected
        // values can be written out in full.
        Module5::setRandomForTest([] { return 0.5; });
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: this fixture's recorder goes first, then the base
        // cleans up its own part.
        Module5::services() = savedWriterServices;
        // The extra tests are global arrays with a global count. CoombsRows registers one; without
        // the reset it would still be known to the tests that follow.
        gExtraTestCount = 0;
        StatusTest::TearDown();
    }
    // The receipt as most tests need it: fixed receiving stamp, delivery note LS1, and no outcome
    // asked for. The number of units found in stock already comes back through vorhanden.
    void receive(const std::vector<KonsEinRow>& rows, short& vorhanden)
    {
        // The stamp is date and time written together without a blank, 2020.09.30 followed by
        // 14:00:00. It is the receipt's own and differs from the 14:05:09 that the row ids below
        // carry.
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden,
                                                 QString(""), rows, db());
    }
};

// Each line's stock row takes the barcode and the material number its list carries as the
// settings ask for them, the receipt's last line as its first; a setting off leaves its column empty.
TEST_P(StatusWriters, AReceiptStoresEveryLinesBarcodeAndMaterialNumberAsTheSettingsAsk)
{
    // A default QVariant in the last two fields expects the column to be NULL, which the checks
    // tell apart from an empty text.
    struct Case {
        short barcode, sap;
        QVariant bartcode, material;
    };
    // Both settings off, each alone, both together, and finally the value 1 of the material
    // setting, which has to behave like 0.
    const Case cases[] = {
        {0, 0, QVariant(), QVariant()},
        {1, 0, QStringLiteral("BC1"), QVariant()},
        {0, 2, QVariant(), QStringLiteral("M-1")},
        {1, 2, QStringLiteral("BC1"), QStringLiteral("M-1")},
        {0, 1, QVariant(), QVariant()},  // 1 asks for no number
    };
    platform::ScriptedDialogs dialogs;
    // Runs on across the cases, giving S1 to S15 for five receipts of three lines. Starting again
    // at S1 would make the second case's units refused as already in stock.
    int n = 0;
    for (const Case& c : cases) {
        settings::setInteger(QStringLiteral("BARTCODE4LIEFERUNG"), c.barcode);
        settings::setInteger(QStringLiteral("SAPMAT_GET_SAPMATNR"), c.sap);
        std::vector<KonsEinRow> rows;
        QStringList numbers;
        // Three lines give the receipt a first, a middle and a last one, so a value taken over for
        // some of the lines would show.
        for (int line = 0; line < 3; ++line) {
            numbers << QStringLiteral("S%1").arg(++n);
            // The line of receiptRow with two captions more. It carries barcode and material
            // number in all five cases, so an empty column can come from the setting alone and not
            // from missing data.
            rows.push_back(test::listedUnit({QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"),
                                             QStringLiteral("Kons.Nr.:"), QStringLiteral("Standort"), QStringLiteral("PNR"),
                                             QStringLiteral("Hersteller"), QStringLiteral("BartTyp"), QStringLiteral("Suchlänge"),
                                             QStringLiteral("BARTCODE"), QStringLiteral("SAPMATNR")},
                                            {QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), numbers.last(),
                                             QStringLiteral("KS1"), QString(""), QStringLiteral("100"), QStringLiteral("EK"),
                                             QStringLiteral("8"), QStringLiteral("BC1"), QStringLiteral("M-1")}));
        }
        short vorhanden = 0;
        receive(rows, vorhanden);
        for (const QString& knr : numbers) {
            // Names the two settings and the unit in a failure, as the checks below are the same
            // for all fifteen units.
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.barcode).arg(c.sap).arg(knr).toStdString());
            const db::Recordset rs = db().query(QStringLiteral("SELECT BARTCODE, SAPMATERIALNR FROM blutban1 WHERE KNR = ?"), {knr});
            // Stops the test when the unit was not stored; the field checks need a row to read.
            ASSERT_FALSE(rs.isEOF());
            // Null and text are compared separately: a null QVariant also converts to an empty
            // string, so the text alone could not tell NULL from "".
            EXPECT_EQ(rs.field(QStringLiteral("BARTCODE")).isNull(), c.bartcode.isNull());
            EXPECT_EQ(rs.field(QStringLiteral("BARTCODE")).toString(), c.bartcode.toString());
            EXPECT_EQ(rs.field(QStringLiteral("SAPMATERIALNR")).isNull(), c.material.isNull());
            EXPECT_EQ(rs.field(QStringLiteral("SAPMATERIALNR")).toString(), c.material.toString());
        }
    }
    EXPECT_EQ(errors(), 0);
}

// The receipt says of each unit what became of it: only the stored and those the stock held
// already close their lines, only the stored count; every other one is named with its reason.
TEST_P(StatusWriters, ReceiptNamesEveryUnitItDidNotStore)
{
    platform::ScriptedDialogs dialogs;
    // In stock before the receipt, with the print mark 0. The arguments are number, status,
    // patient, admission, product and print mark.
    unit(QStringLiteral("900"), QString(""), QString(""), QString(""), QStringLiteral("EK"), 0);
    short vorhanden = 0;
    Write_spec_for_hemora::ReceiptOutcome outcome;
    // Four lines, one for each fate: 901 is complete, 902 has no group, 903 writes its month with
    // one digit ("30.9.2020"), and 900 is the unit already in stock.
    Write_spec_for_hemora::sel_kons_to_write(
        QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
        {receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("901"), QString("")),
         receiptRow(QString(""), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("902"), QString("")),
         receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.9.2020"), QStringLiteral("903"), QString("")),
         receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("900"), QString(""))},
        db(), &outcome);
    // The unit found in stock is not counted here, though its line is closed as well.
    EXPECT_EQ(outcome.stored, 1);
    // Number and product in the order of the lines, 901 before 900. The unit already in stock is
    // in the list because nothing remains to be done for its line.
    EXPECT_EQ(outcome.kept, (std::vector<std::pair<QString, QString>>{{"901", "EK"}, {"900", "EK"}}));
    // A date in an unexpected form is treated like a missing one, so 902 and 903 get the same
    // reason although 903 has something in its date cell.
    EXPECT_EQ(outcome.notStored, (QStringList{"Konserve 902 EK: Blutgruppe, Blutart oder Ablaufdatum fehlt",
                                              "Konserve 903 EK: Blutgruppe, Blutart oder Ablaufdatum fehlt"}));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('902', '903')")), 0);
}

// A unit whose storing fails undoes the receipt; its protocol shows the unit's frame as it was
// entered, the procedure and each parameter line by line.
TEST_P(StatusWriters, AFailingReceiptShowsTheUnitsFrameInItsProtocol)
{
    platform::ScriptedDialogs dialogs;
    // The protocol is a file that outlives a test. Removing it first makes sure the frame found
    // below was written by this failure.
    QFile::remove(ErrDesk::instance().eptPath());
    // The answer to the error question has to be in place before the receipt runs, as no user is
    // there to choose.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    // Forces an error at step 2 of the writer, so the failure does not depend on the data or on
    // the database engine.
    Proc::failStepForTest(QStringLiteral("f_write_to_kons"), 2);
    short vorhanden = 0;
    // False tells the caller that the receipt as a whole did not go through; a refused line alone
    // does not do that.
    EXPECT_FALSE(Write_spec_for_hemora::sel_kons_to_write(
        QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
        {receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("815"), QString(""))}, db()));
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    // One failure, one question: undoing the receipt must not report a second error. The check
    // comes before the file is read, as without an error there is no protocol to look at.
    ASSERT_EQ(errors(), 1);
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    const QString protocol = QString::fromLatin1(ept.readAll());
    QString frame;
    // The expected frame is one block: the procedure's heading, then a line for each of its ten
    // parameters, each indented by ten blanks and ended with CR LF. Searching for the joined text
    // also checks the order. An empty parameter keeps the tab after its colon, and the database
    // appears as [TYPE].
    for (const char* line : {"14:05:09 [Module5] Sub f_write_to_kons(sbgr As String, sbart As String, sabldat As String, sknr As String, "
                             "sort As String, eblutpnr As String, hersteller As String, ls_wannein As String, ls_nr As String, "
                             "db1 As Database)",
                             "\tsbgr:\tA  pos", "\tsbart:\tEK", "\tsabldat:\t30.09.2020", "\tsknr:\t815", "\tsort:\tKS1", "\teblutpnr:\t",
                             "\thersteller:\t100", "\tls_wannein:\t2020.09.3014:00:00", "\tls_nr:\tLS1", "\tdb1:\t[TYPE]"})
        frame += QString(10, QLatin1Char(' ')) + QString::fromLatin1(line) + QStringLiteral("\r\n");
    EXPECT_TRUE(protocol.contains(frame)) << protocol.toStdString();
}

// One receipt with five lines and three outcomes: 815 and 816 are stored, 817 (one-digit month)
// and 818 (no group) are left out, and the repeated 815 is refused. The rest checks how the stored
// lines are split into columns.
TEST_P(StatusWriters, ReceiptStoresOrdinaryUnitsAndSplitsTheirData)
{
    // Put in with print mark 0, to be compared at the end with the -1 of the received units.
    unit(QStringLiteral("PENDING"), QStringLiteral("RES"), QStringLiteral("P9"), QStringLiteral("0001"), QStringLiteral("EK"), 0);
    platform::ScriptedDialogs dialogs;
    // Starts at a value no receipt here would give, so the empty receipt is seen to set the count
    // to 0 instead of leaving it alone.
    short vorhanden = 7;
    receive({}, vorhanden);
    EXPECT_EQ(vorhanden, 0);
    // 815 ends in a Kell sign set off by blanks, 816 has none. 816 also writes its date with the
    // year first, which is accepted like the form with the day first.
    receive({receiptRow(QStringLiteral("A  pos   +"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("815"), QString("")),
             receiptRow(QStringLiteral("0  neg"), QStringLiteral("EK"), QStringLiteral("2020.09.30"), QStringLiteral("816"), QString("")),
             receiptRow(QStringLiteral("B  pos"), QStringLiteral("EK"), QStringLiteral("30.9.2020"), QStringLiteral("817"), QString("")),
             receiptRow(QString(""), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("818"), QString("")),
             receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("815"), QString(""))},
            vorhanden);
    EXPECT_EQ(vorhanden, 1);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR <> 'PENDING'")), 2);
    // The second 815 is refused as the stock already holds it.
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Konserve\nBlutart = EK\nKonservennummer: 815\nBereits vorhanden"});
    // "A  pos   +" is taken apart: "pos" goes to rh and the closing "+" to KELL. The group of 816,
    // "0  neg", has no closing sign, and its KELL stays empty.
    EXPECT_EQ(value(QStringLiteral("SELECT KELL FROM blutban1 WHERE KNR = '815'")), QStringLiteral("+"));
    EXPECT_EQ(value(QStringLiteral("SELECT rh FROM blutban1 WHERE KNR = '815'")), QStringLiteral("pos"));
    // The row id is product, unit number and the time of storing joined without separators: EK,
    // 815, 2020.09.30, 14:05:09.
    EXPECT_EQ(value(QStringLiteral("SELECT INTB1OLD FROM blutban1 WHERE KNR = '815'")), QStringLiteral("EK8152020.09.3014:05:09"));
    // The expiry date is kept twice, in abldat with the year first and in ABLDATUM with the day
    // first. 815 arrived in the second form and 816 in the first, so both checks look at the form
    // that had to be converted.
    EXPECT_EQ(value(QStringLiteral("SELECT abldat FROM blutban1 WHERE KNR = '815'")), QStringLiteral("2020.09.30"));
    EXPECT_EQ(value(QStringLiteral("SELECT ABLDATUM FROM blutban1 WHERE KNR = '816'")), QStringLiteral("30.09.2020"));
    EXPECT_EQ(value(QStringLiteral("SELECT KELL FROM blutban1 WHERE KNR = '816'")), QString(""));
    // Received units get the print mark -1, unlike the 0 of the unit waiting since before.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('815', '816') AND druck = -1")), 2);
    // A unit waiting for the next crossmatch work sheet stays on it.
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM blutban1 WHERE KNR = 'PENDING'")), QStringLiteral("0"));
    // One log line per stored unit: two for five lines, so neither a refused nor an incomplete
    // line is logged.
    EXPECT_EQ(readLog(gLogKonserven).count(QStringLiteral("KONERVENEINGANG ")), 2);
    // The log shows the group as the line wrote it, Kell sign and blanks included, and not the
    // split columns.
    EXPECT_TRUE(readLog(gLogKonserven).contains(QStringLiteral("KONERVENEINGANG 815 EK A  pos   +\t30.09.2020 12 2020.09.3014:05:09\r\n")));
    EXPECT_EQ(errors(), 0);
}

// Another workstation's receipt of unit 900 is under way; this one's, of the same unit, waits for
// it and refuses the unit with the duplicate message instead of storing it a second time.
TEST_P(StatusWriters, TwoReceiptsOfOneUnitStoreItOnce)
{
    // Its own receipt of the unit, holding the unit's key.
    std::thread other = receivingElsewhere(QStringLiteral("900"));
    // Created after the other receipt holds the unit, so the prompts recorded are those of this
    // receipt.
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    // Starts while the other transaction is open. It can decide on the unit when that one has
    // committed, and then finds it in stock.
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("900"), QString(""))},
            vorhanden);
    // Joined before the checks, so the other connection is finished and closed when the rows are
    // counted.
    other.join();
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = '900'")), 1);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Konserve\nBlutart = EK\nKonservennummer: 900\nBereits vorhanden"});
    // Zero covers both sides: the refused line writes no log line, and the other thread's direct
    // call of the unit writer leaves none either.
    EXPECT_EQ(readLog(gLogKonserven).count(QStringLiteral("KONERVENEINGANG ")), 0);
    EXPECT_EQ(errors(), 0);
}

// A site whose stock holds one bag twice has no identity index: a receipt of another bag, typed
// from its label while another workstation stores it under its number, still stores it once.
TEST_P(StatusWriters, TwoReceiptsOfOneBagStoreItOnceOnASiteWithoutItsIdentityIndex)
{
    // Has to come before the two units below: they differ by case alone, which counts as one bag,
    // and the index would not let the second in.
    dropIdentityIndexes();
    unit(QStringLiteral("D1"), QString(""));
    unit(QStringLiteral("d1"), QString(""));
    // The other side stores the number in capitals and without blanks. This receipt has it as
    // "g1234 98 654321", so a comparison of the plain texts would see two different units.
    std::thread other = receivingElsewhere(QStringLiteral("G123498654321"));
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("g1234 98 654321"), QString(""))},
            vorhanden);
    other.join();
    // Compares without blanks and in capitals, so a second row would be counted in whichever of
    // the two forms it had been stored.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("UPPER(REPLACE(KNR, ' ', '')) = 'G123498654321' AND AKTIV = -1")), 1);
    // The message gives the number in its unified form, not as it was typed.
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Konserve\nBlutart = EK\nKonservennummer: G123498654321\nBereits vorhanden"});
    EXPECT_EQ(errors(), 0);
}

// A long delivery: the units the stock holds already, wherever they stand in the list, and a unit
// listed twice are each refused once; every other unit is stored, without a pending print mark.
TEST_P(StatusWriters, ALongReceiptRefusesExactlyTheUnitsInStock)
{
    // Near the start, in the middle and at the very end of the list, so a lookup that handles a
    // long list in portions is tried beyond its first one. Print mark 0 tells these rows from
    // received ones.
    for (const char* knr : {"L005", "L150", "L229"}) unit(QString::fromLatin1(knr), QString(""), QString(""), QString(""), QStringLiteral("EK"), 0);
    // The same number of another product is another unit; one differing by case is the same bag.
    unit(QStringLiteral("L010"), QString(""), QString(""), QString(""), QStringLiteral("PL"), 0);
    // Small "l" here against "L011" in the list: the receipt has to recognise the bag and refuse
    // the line.
    unit(QStringLiteral("l011"), QString(""), QString(""), QString(""), QStringLiteral("EK"), 0);
    std::vector<KonsEinRow> rows;
    // Numbers L000 to L229, padded to three digits so that they match the units set up above.
    for (int i = 0; i < 230; ++i)
        rows.push_back(receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"),
                                  QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), QString("")));
    // The second L007 goes in at index 120, far from the first at index 7 and directly before
    // L120. Nothing in stock has this number before the receipt, so it can be refused only because
    // of its own list.
    rows.insert(rows.begin() + 120, receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("L007"), QString("")));
    // A closing line without a group, of a type that has no numbers of its own; it is stored as
    // well and counts below.
    rows.push_back(receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""), QStringLiteral("KNO"), QStringLiteral("0")));
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    Write_spec_for_hemora::ReceiptOutcome outcome;
    Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden, QString(""), rows, db(),
                                             &outcome);
    // 230 numbered lines, the repeated L007 and the line without a group make 232. Five are
    // refused (L005, L011, the second L007, L150, L229), leaving 227.
    EXPECT_EQ(outcome.stored, 227);
    const auto refused = [](const char* knr) { return QStringLiteral("Konserve\nBlutart = EK\nKonservennummer: ") + QString::fromLatin1(knr) + QStringLiteral("\nBereits vorhanden"); };
    // Messages follow the order of the lines, not of the numbers: the second L007 stands at index
    // 120 and so comes after L011 and before L150.
    EXPECT_EQ(platform::script::shownPrompts(), (QStringList{refused("L005"), refused("L011"), refused("L007"), refused("L150"), refused("L229")}));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("LIEFERSCHEIN_NR = 'LS1'")), 227);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("LIEFERSCHEIN_NR = 'LS1' AND druck = -1")), 227);
    // The refused units keep their rows as they were; a receipt that updated them would have
    // changed the mark to -1.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('L005', 'L150', 'L229') AND druck = 0")), 3);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'L007'")), 1);
    // L010 is stored as EK although the stock holds L010 as PL, while L011 is not, because l011 is
    // the same product. Together that makes one row.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('L010', 'L011') AND bart = 'EK' AND LIEFERSCHEIN_NR = 'LS1'")), 1);
    EXPECT_EQ(readLog(gLogKonserven).count(QStringLiteral("KONERVENEINGANG ")), 227);
    EXPECT_EQ(errors(), 0);
}

// Lines of products without unit numbers may be equal in every cell. The first two are, and still
// each of the three has to get a row with an id of its own.
TEST_P(StatusWriters, UnitsWithoutNumbersGetUniqueRowIds)
{
    short vorhanden = 0;
    receive({receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""), QStringLiteral("KNO"), QStringLiteral("0")),
             receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""), QStringLiteral("KNO"), QStringLiteral("0")),
             receiptRow(QString(""), QStringLiteral("AP"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""), QStringLiteral("APO"), QStringLiteral("0"))},
            vorhanden);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 3);
    // Counts the different ids; the plain row count before it would not notice two rows sharing
    // one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT INTB1OLD) FROM blutban1"))->toInt(), 3);
    // Product, number and time alone would give the two PL lines the same id. A number follows the
    // time to separate them: the third line ends in 3, after AP, 1 and 2020.09.3014:05:09.
    EXPECT_EQ(value(QStringLiteral("SELECT INTB1OLD FROM blutban1 WHERE bart = 'AP'")), QStringLiteral("AP12020.09.3014:05:093"));
}

// A product without numbers of its own takes a line without a group only with search length 0,
// however the cell writes it: digits, a rounded fraction, blanks, or no number at all.
TEST_P(StatusWriters, ASearchLengthOfZeroHoweverWrittenMarksAUnitWithoutNumber)
{
    // Cell text and whether the unit is stored. "0.4" rounds to 0 and passes, "1.6" does not round
    // to 0 and fails; blanks, an empty cell and "x" count as 0; "-1" is a number other than 0 and
    // fails.
    const std::vector<std::pair<const char*, bool>> cases = {{"0", true},    {" 0 ", true},  {"0.4", true}, {"", true},   {"x", true},
                                                             {"12", false},  {"0012", false}, {"1.6", false}, {"-1", false}, {"10000", false}};
    std::vector<KonsEinRow> rows;
    // All ten lines lack a group and differ by number and search length only, so the length
    // decides alone whether the missing group is accepted.
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back(receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("S%1").arg(i), QString(""),
                                  QStringLiteral("KNO"), QString::fromLatin1(cases[i].first)));
    short vorhanden = 0;
    receive(rows, vorhanden);
    // S0 to S9 are the positions in the list of cases; the cell's text is printed when one fails.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'S%1'").arg(i)), cases[i].second ? 1 : 0) << cases[i].first;
}

// The way of an autologous unit with an open request: it is assigned at once, and stock, request,
// assignment, movement and donation row all have to say so, followed by the delivery note.
TEST_P(StatusWriters, AutologousUnitWithRequestAndItsNote)
{
    // EB is the autologous product of these tests. The 0 says it needs no crossmatch, which is why
    // the note below carries NEIN.
    product(QStringLiteral("EB"), 0, -1);
    patient(QStringLiteral("EB000001"));
    admission(QStringLiteral("EB000001"), QStringLiteral("0002"));
    // Two units requested and two still to come; the receipt has to bring the second figure down
    // to 1.
    request(QStringLiteral("EB000001"), QStringLiteral("0002"), 2, 2, QStringLiteral("EB"));
    short vorhanden = 0;
    // The two lines differ in unit number and patient number: EB000001 has eight characters,
    // EB00001 has seven and matches no patient.
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("900"), QStringLiteral("EB000001")),
             receiptRow(QStringLiteral("A  pos"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("901"), QStringLiteral("EB00001"))},
            vorhanden);
    // BER, not RES: the unit goes straight to the request. The admission 0002 is not on the line
    // and has to be found through the patient.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = '900'")), QStringLiteral("BER"));
    EXPECT_EQ(value(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = '900'")), QStringLiteral("0002"));
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("1"));
    // The assignment carries the same status as the stock row, the movement is marked AUTOKONS,
    // and a donation row is created for the admission.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM konszu WHERE knr = '900'")), QStringLiteral("BER"));
    EXPECT_EQ(value(QStringLiteral("SELECT was FROM konsbew WHERE knr = '900'")), QStringLiteral("AUTOKONS"));
    EXPECT_EQ(value(QStringLiteral("SELECT Aufnahme FROM eigblut WHERE knr = '900'")), QStringLiteral("0002"));
    // Seven characters: an ordinary unit.
    EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = '901'")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = '901'")), QString(""));
    // The note is printed with "NEIN", fk 0: an issue without crossmatch.
    EXPECT_EQ(notes, QStringList{QStringLiteral("900|EB|EB000001|0002|NEIN|0")});
    EXPECT_EQ(errors(), 0);
}

// Erna Eigen's stored group is "0 +": her autologous unit labelled "A +" is bound to her open
// request nowhere. The receipt stores it nowhere (the line stays open) and names both groups.
TEST_P(StatusWriters, AnAutologousUnitHerStoredGroupForbidsIsStoredNowhere)
{
    // Same setting as the test above, except that the patient has a stored group and the product
    // compares it.
    product(QStringLiteral("EB"), 0, -1);
    db().execute(QStringLiteral("UPDATE blutart SET slen = '10' WHERE blutart = 'EB'"));  // ABO and Rh D decide
    patient(QStringLiteral("EB000001"), QStringLiteral("0 +"));
    admission(QStringLiteral("EB000001"), QStringLiteral("0002"));
    request(QStringLiteral("EB000001"), QStringLiteral("0002"), 2, 2, QStringLiteral("EB"));
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    // Two bags for one patient, differing in the ABO letter. The first contradicts the stored "0
    // +", the second fits it, so a refusal of the first must not stop the second.
    receive({receiptRow(QStringLiteral("A +CcDDee-"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("F000002"),
                        QStringLiteral("EB000001")),
             receiptRow(QStringLiteral("0 +CcDDee-"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("F000003"),
                        QStringLiteral("EB000001"))},
            vorhanden);
    // Stock, assignment and donation row are each looked at, as the refusal has to come before any
    // of the three is written.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'F000002'")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'F000002'")), 0);
    EXPECT_EQ(count(QStringLiteral("eigblut"), QStringLiteral("knr = 'F000002'")), 0);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Blutgruppe A + der Konserve widerspricht der gespeicherten 0 + des Patienten EB000001")});
    // The fitting one is bound to her request, which counts it.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'F000003'")), QStringLiteral("BER"));
    // Down from 2 by one, although two lines named this patient.
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("1"));
    EXPECT_EQ(errors(), 0);
}

// A delivery line's formula and Kell stay the line's: Kell is the sign the group ends in, with or
// without padding before it.
TEST_P(StatusWriters, ALineGroupKeepsItsFormulaAndKell)
{
    // Recorded dialogs keep a possible message from waiting for a user.
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    // In "A +CcD.ee-" the first sign belongs to Rh D, "CcD.ee" is the formula and the closing "-"
    // is Kell. "0 -ccddee" ends in a letter, so it has no Kell sign.
    receive({receiptRow(QStringLiteral("A +CcD.ee-"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("F000010"), QString("")),
             receiptRow(QStringLiteral("0 -ccddee"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("F000011"), QString(""))},
            vorhanden);
    // The dot inside the formula is kept; the unit stores what the line says and not a completed
    // formula.
    EXPECT_EQ(value(QStringLiteral("SELECT rh FROM blutban1 WHERE KNR = 'F000010'")), QStringLiteral("CcD.ee"));
    EXPECT_EQ(value(QStringLiteral("SELECT KELL FROM blutban1 WHERE KNR = 'F000010'")), QStringLiteral("-"));
    EXPECT_EQ(value(QStringLiteral("SELECT rh FROM blutban1 WHERE KNR = 'F000011'")), QStringLiteral("ccddee"));
    // The minus after the 0 is the Rh sign and must not be taken for Kell.
    EXPECT_EQ(value(QStringLiteral("SELECT KELL FROM blutban1 WHERE KNR = 'F000011'")), QString(""));
}

// Her own bag while her group cannot be read: held for her, serving no request, and said.
TEST_P(StatusWriters, AnAutologousBagOfADonorWithoutReadableGroupIsHeldForHer)
{
    // Product, admission and open request are as in the refusal above. The empty group is the
    // difference, and it leads to a reservation in place of a refusal.
    product(QStringLiteral("EB"), 0, -1);
    db().execute(QStringLiteral("UPDATE blutart SET slen = '10' WHERE blutart = 'EB'"));
    patient(QStringLiteral("EB000001"), QString(""));
    admission(QStringLiteral("EB000001"), QStringLiteral("0002"));
    request(QStringLiteral("EB000001"), QStringLiteral("0002"), 2, 2, QStringLiteral("EB"));
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    receive({receiptRow(QStringLiteral("A +"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("F000002"),
                        QStringLiteral("EB000001"))},
            vorhanden);
    // RES with her number but without an admission: the bag is tied to the patient and to no stay.
    // The admission is trimmed because the column may hold blanks.
    EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'F000002'")), QStringLiteral("RES"));
    EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = 'F000002'")), QStringLiteral("EB000001"));
    EXPECT_EQ(value(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = 'F000002'")).trimmed(), QString(""));
    // Both requested units are still open, and there is no assignment row, so the request has not
    // been served by this bag.
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Für den Patienten EB000001 ist keine lesbare Blutgruppe gespeichert: die Eigenblutkonserve F000002 EB "
                                         "bleibt für ihn reserviert und bedient keine Anforderung.")});
    EXPECT_EQ(errors(), 0);
}

// An autologous unit without an open request is reserved for the patient without admission; no
// request, assignment, movement or note is touched, and an existing donation row keeps its admission.
TEST_P(StatusWriters, AutologousUnitWithoutOpenRequest)
{
    // A request exists but is used up, which has to count the same as having none.
    product(QStringLiteral("EB"), 0, -1);
    patient(QStringLiteral("EB000001"));
    admission(QStringLiteral("EB000001"), QStringLiteral("0002"));
    request(QStringLiteral("EB000001"), QStringLiteral("0002"), 2, 0, QStringLiteral("EB"));  // none left
    // A donation row of 901 from the earlier admission 0001. The receipt has to find it and leave
    // it, while 900 has none and gets a new one.
    db().execute(QStringLiteral("INSERT INTO eigblut (INTPD, Pnr, Aufnahme, knr, bart, aktiv) "
                                "VALUES ('E1', 'EB000001', '0001', '901', 'EB', -1)"));
    short vorhanden = 0;
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("900"), QStringLiteral("EB000001")),
             receiptRow(QStringLiteral("A  pos"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("901"), QStringLiteral("EB000001"))},
            vorhanden);
    // Both units end alike in stock, whether or not a donation row was there before.
    for (const char* knr : {"900", "901"}) {
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(knr)}), QStringLiteral("RES")) << knr;
        EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(knr)}), QStringLiteral("EB000001"));
        EXPECT_EQ(value(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(knr)}).trimmed(), QString(""));
    }
    // 900's new row has no admission, 901's keeps 0001. The total of two shows that 901 did not
    // get a second row.
    EXPECT_EQ(value(QStringLiteral("SELECT Aufnahme FROM eigblut WHERE knr = '900'")).trimmed(), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT Aufnahme FROM eigblut WHERE knr = '901'")), QStringLiteral("0001"));
    EXPECT_EQ(count(QStringLiteral("eigblut")), 2);
    // Stays at 0; a unit counted against the request would have taken it to -1.
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew")), 0);
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(errors(), 0);
}

// Receipt labels follow the two settings alone (both print for every unit without own number),
// the unit label only products that need a crossmatch, and a typed remark is kept only with
// KONSANM4KONSEIN = 1.
TEST_P(StatusWriters, ReceiptLabelsAndRemarks)
{
    // EK needs a crossmatch and PL does not, which decides below who gets the unit label.
    product(QStringLiteral("EK"), -1, 0);
    product(QStringLiteral("PL"), 0, 0);
    QStringList labels;
    // A reference to the shared table, so the recorders assigned here are what the receipt calls.
    auto& svc = Module9::statusServices();
    // Each recorder starts its entry with its own word, so one list shows which label was printed
    // and in what order. The unit label further down takes number before product; the other two
    // take product first.
    svc.APO_EINGANG_ETIKETTE = [&](const QString& b, const QString& k, const QString& n, const QString&, const QString&) {
        labels << QStringLiteral("APO ") + b + QLatin1Char(' ') + k + QLatin1Char(' ') + n;
    };
    svc.KNO_EINGANG_ETIKETTE = [&](const QString& b, const QString& k, const QString& n, const QString&, const QString&) {
        labels << QStringLiteral("KNO ") + b + QLatin1Char(' ') + k + QLatin1Char(' ') + n;
    };
    svc.kons_ein_etikette = [&](const QString& k, const QString& b, const QString& g, const QString& a) {
        labels << QStringLiteral("UNIT ") + k + QLatin1Char(' ') + b + QLatin1Char(' ') + g + QLatin1Char(' ') + a;
    };
    // Takes the row by value and adds caption and cell together, so the two lists keep the same
    // length and receiptRow's other callers are not affected.
    const auto withRemark = [](KonsEinRow row, const QString& remark) {
        row.captions << QStringLiteral("KONSANM");
        row.cells << remark;
        return row;
    };
    // Run twice with the same three lines, first without and then with the settings. Two lines
    // have no number of their own, one of type KNO and one of type APO; their remarks are a text
    // and mere blanks, and the EK unit's is empty.
    const auto receiveAll = [&] {
        short vorhanden = 0;
        receive({withRemark(receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""),
                                       QStringLiteral("KNO"), QStringLiteral("0")), QStringLiteral("gekühlt lagern")),
                 withRemark(receiptRow(QString(""), QStringLiteral("PL"), QStringLiteral("30.09.2020"), QStringLiteral("1"), QString(""),
                                       QStringLiteral("APO"), QStringLiteral("0")), QStringLiteral("   ")),
                 withRemark(receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("815"),
                                       QString("")), QString(""))},
                vorhanden);
    };
    receiveAll();  // every switch off
    // The remark was on the line and the recorders were in place, so nothing but the settings has
    // held them back.
    EXPECT_TRUE(labels.isEmpty());
    EXPECT_EQ(count(QStringLiteral("kons_anmerkung")), 0);

    // The first run stored 815 too. Left in stock, it would be refused in the second run and print
    // no label.
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    for (const char* s : {"APO_EINGANG_ETIK", "KNO_EINGANG_ETIK", "KONSEIN_DRUCK", "KONSANM4KONSEIN"})
        settings::setInteger(QString::fromLatin1(s), 1);
    receiveAll();
    // Both labels are printed for each PL unit, whatever its type is, with the running number 1
    // and 2 at the end. The EK unit gets the unit label alone, and the PL units do not get that
    // one.
    EXPECT_EQ(labels, QStringList({QStringLiteral("APO PL 1 1"), QStringLiteral("KNO PL 1 1"), QStringLiteral("APO PL 1 2"),
                                   QStringLiteral("KNO PL 1 2"), QStringLiteral("UNIT 815 EK A  pos 30.09.2020")}));
    // One of three: blanks are no remark, and neither is an empty cell.
    EXPECT_EQ(count(QStringLiteral("kons_anmerkung")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT anmerkung FROM kons_anmerkung")), QStringLiteral("gekühlt lagern"));
    // The remark hangs on the unit's row id, which begins with product and number, so it stays
    // with the right one of two units that share the number 1.
    EXPECT_TRUE(value(QStringLiteral("SELECT intb1Old FROM kons_anmerkung")).startsWith(QStringLiteral("PL1")));
    EXPECT_EQ(errors(), 0);
}

// The autologous unit writes to several tables. When its stock row is refused, none of the others
// may keep a trace, or the request would count a unit that does not exist.
TEST_P(StatusWriters, AUnitThatCannotBeStoredChangesNothingElse)
{
    product(QStringLiteral("EB"), 0, -1);
    patient(QStringLiteral("EB000001"));
    admission(QStringLiteral("EB000001"), QStringLiteral("0002"));
    request(QStringLiteral("EB000001"), QStringLiteral("0002"), 2, 2, QStringLiteral("EB"));
    // Set after the patient and the request are in place, so the receipt's own insert is the one
    // that is refused.
    refuseInserts(QStringLiteral("blutban1"));
    // Three answers are prepared, as the test does not fix how often the error is asked about; the
    // check below is "at least one" for the same reason.
    ErrDesk::instance().scriptChoices({1, 1, 1});
    short vorhanden = 0;
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EB"), QStringLiteral("30.10.2020"), QStringLiteral("900"), QStringLiteral("EB000001"))},
            vorhanden);
    EXPECT_GE(errors(), 1);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("konsbew")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu")), 0);
    EXPECT_EQ(count(QStringLiteral("eigblut")), 0);
    // Log and delivery note lie outside the database and cannot be rolled back, so they must not
    // have been written for this unit at all.
    EXPECT_FALSE(readLog(gLogKonserven).contains(QStringLiteral("KONERVENEINGANG")));
    EXPECT_TRUE(notes.isEmpty());
}

// A detail row of cells becomes one raw data row per usable cell, plus a row for the result where
// there is one, and books its services once per write and not once per cell.
TEST_P(StatusWriters, DetailRowsAndServices)
{
    // The codes booked for work done with the method ID, one for Rhesus and one for the blood
    // group. Made-up values show that they come from the settings.
    settings::setText(QStringLiteral("LEISTUNG_RH_ID"), QStringLiteral("RHID"));
    settings::setText(QStringLiteral("LEISTUNG_BGR_ID"), QStringLiteral("BGRID"));
    FakeRow rh;
    rh.name = QStringLiteral("vlxKT_RhErg");
    // Five cells: three filled and open, "Du" open but empty, and "RhKo" filled but closed. The
    // last two must not be written, each for its own reason.
    rh.values = {QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("-"), QString(""), QStringLiteral("++")};
    rh.labels = {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("CDE"), QStringLiteral("Du"), QStringLiteral("RhKo")};
    rh.open = {true, true, true, true, false};
    Write_spec_for_hemora::write_detail(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BGR1"), QStringLiteral("Rhesus"),
                                        QStringLiteral("ID"), 4, rh, db());
    // D, D and CDE are stored; two cells with the same label give two rows.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'BGR1'")), 3);
    EXPECT_EQ(bookings, QStringList({QStringLiteral("AGNWPx1"), QStringLiteral("RHIDx1")}));

    // Cleared so that the ABO booking below can be compared as a full list.
    bookings.clear();
    FakeRow abo;
    abo.values = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")};
    abo.labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")};
    abo.open = {true, true, true};
    abo.result = QStringLiteral("AB");
    Write_spec_for_hemora::write_detail(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BGR2"), QStringLiteral("Blutgruppe"),
                                        QStringLiteral("ID"), 2, abo, db());
    // Three cells and the result make four rows.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'BGR2'")), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT Ergebnis FROM rohdata WHERE Art = 'ERGEBNIS'")), QStringLiteral("AB"));
    // The result row takes the text of the row's group, which the cells supply through groupText.
    EXPECT_EQ(value(QStringLiteral("SELECT Gruppe FROM rohdata WHERE Art = 'ERGEBNIS'")), QStringLiteral("Gruppe"));
    EXPECT_EQ(bookings, QStringList{QStringLiteral("BGRIDx1")});
    EXPECT_EQ(errors(), 0);
}

// The tests that share one set of fields. Which fields are read, and whether empty ones are
// written, depends on the test's name: MCMBS writes what is filled, DU_SUCH and IGGSUB write a
// fixed set.
TEST_P(StatusWriters, CoombsRows)
{
    Write_spec_for_hemora::CoombsFields f;
    f.T_ID[1] = QStringLiteral("+");
    f.T_ROE[0] = QStringLiteral("-");
    f.T_ROE[2] = QStringLiteral("+");
    f.T_ROE[5] = QStringLiteral("-");
    Write_spec_for_hemora::write_detail_KT_COOMBS(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("MCMBS"), QString(""), f, db());
    // Four fields are filled but three rows are expected, so not every filled field belongs to
    // this test. The booked counts 1 and 2 add up to the rows.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'MCMBS'")), 3);
    EXPECT_EQ(bookings, QStringList({QStringLiteral("MDCTx1"), QStringLiteral("MDCTx2")}));

    bookings.clear();
    // A fresh set of fields, as the ones filled for MCMBS must not reach this test.
    Write_spec_for_hemora::CoombsFields d;
    d.T_ID[12] = QStringLiteral("+");
    Write_spec_for_hemora::write_detail_KT_COOMBS(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("DU_SUCH"), QString(""), d, db());
    // One field is filled and seven rows are written: six readings and the result, the empty ones
    // included.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'DU_SUCH'")), 7);
    EXPECT_EQ(value(QStringLiteral("SELECT Ergebnis FROM rohdata WHERE bereich = 'DU_SUCH' AND Art = 'PCTL CTL'")), QStringLiteral("+"));
    // Counted over the whole table: the MCMBS rows written before have no result row.
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("Art = 'ERGEBNIS'")), 1);
    // Even with no field filled, the six rows of this test are written.
    Write_spec_for_hemora::write_detail_KT_COOMBS(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("IGGSUB"), QString(""),
                                                  Write_spec_for_hemora::CoombsFields{}, db());
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'IGGSUB'")), 6);
    // One entry from DU_SUCH and one from IGGSUB; each books the service once for all its rows.
    EXPECT_EQ(bookings, QStringList({QStringLiteral("NAVx1"), QStringLiteral("NAVx1")}));

    // Registers one extra test. The arrays belong together by index, and the count says how many
    // entries are valid; TearDown sets it back to 0.
    gExtraTestCount = 1;
    gExtraTestBereichRohdata[0] = QStringLiteral("XTRA");
    gExtraTestModus[0] = QStringLiteral("DCT");
    gExtraTestD1Bez[0] = QStringLiteral("eins");
    gExtraTestBezLeistung[0] = QStringLiteral("XL");
    Write_spec_for_hemora::CoombsFields x;
    x.T_Erg[0] = QStringLiteral("pos");
    // The name is passed with trailing blanks and still has to match the registered XTRA, under
    // which the rows are then stored.
    Write_spec_for_hemora::write_detail_KT_COOMBS(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("XTRA  "), QString(""), x, db());
    // The label registered as "eins" is stored in capitals.
    EXPECT_EQ(value(QStringLiteral("SELECT bestimmung FROM rohdata WHERE bereich = 'XTRA'")), QStringLiteral("EINS"));
    // Looks for the one entry because the list still holds the two bookings from above.
    EXPECT_TRUE(bookings.contains(QStringLiteral("XLx1")));
    EXPECT_EQ(errors(), 0);
}

// The Art codes of each Coombs-type test, the weak-D search's two code sets switched by DU_SUCHE,
// and the services each books.
TEST_P(StatusWriters, CoombsArtCodesPerTest)
{
    // Reads a test's rows as "Art|bestimmung|Ergebnis". The query has no order of its own, so the
    // lines are sorted before they are compared. Art and result are trimmed, as the columns may be
    // padded.
    const auto rowsOf = [&](const char* area) {
        QStringList out;
        auto rs = db().query(QStringLiteral("SELECT Art, bestimmung, Ergebnis FROM rohdata WHERE bereich = ?"),
                             {QString::fromLatin1(area)});
        for (; !rs.isEOF(); rs.MoveNext())
            out << hemora::vb::trim(rs.text(QStringLiteral("Art"))) + QLatin1Char('|') + rs.text(QStringLiteral("bestimmung")) + QLatin1Char('|') +
                       rs.text(QStringLiteral("Ergebnis")).trimmed();
        out.sort();
        return out;
    };
    // Shortens the calls: patient and admission are the same throughout, and area, end result and
    // fields are what differs.
    const auto coombs = [&](const char* test, const QString& end, const Write_spec_for_hemora::CoombsFields& f) {
        Write_spec_for_hemora::write_detail_KT_COOMBS(QStringLiteral("P1"), QStringLiteral("0001"), QString::fromLatin1(test), end, f, db());
    };

    // The second cell holds one blank and counts as empty. No open flags are given, so isCellOpen
    // answers false for all four cells; the three filled ones are written nevertheless, unlike in
    // write_detail.
    FakeRow ict;
    ict.values = {QStringLiteral("+"), QString(" "), QStringLiteral("-"), QStringLiteral("++")};
    ict.labels = {QStringLiteral("SGP I"), QStringLiteral("SGP II"), QStringLiteral("SGP III"), QStringLiteral("AK")};
    Write_spec_for_hemora::CoombsFields f;
    // The fields hold a pointer to the row and do not own it, so the row has to live until the
    // write is done.
    f.vlxICTSGP = &ict;
    coombs("ICTSGP", QString(""), f);
    // "SGP III" comes before "SGP I" because the comparison meets "I" in the one and the separator
    // "|" in the other, and "I" has the smaller code.
    EXPECT_EQ(rowsOf("ICTSGP"), QStringList({"AK|ID|++", "SGP III|ID|-", "SGP I|ID|+"}));  // sorted as text
    // Here the service is booked per row, three times with count 1, and not once with count 3.
    EXPECT_EQ(bookings, QStringList({"ICTx1", "ICTx1", "ICTx1"}));

    // This test reads T_Erg and not T_ID. Its rows have an empty Art and are told apart by ID1 and
    // ID2, and nothing is booked.
    bookings.clear();
    Write_spec_for_hemora::CoombsFields d;
    d.T_Erg[0] = QStringLiteral("pos");
    d.T_Erg[1] = QStringLiteral("neg");
    coombs("DCMBS", QString(""), d);
    EXPECT_EQ(rowsOf("DCMBS"), QStringList({"|ID1|pos", "|ID2|neg"}));
    EXPECT_TRUE(bookings.isEmpty());

    Write_spec_for_hemora::CoombsFields b;
    // Each field holds its own index, so a result in the wrong row names the field it came from.
    for (int pos = 18; pos <= 23; ++pos) b.T_ID[pos] = QString::number(pos);
    // One gap in the middle: its row is written with an empty result, and the codes after it do
    // not move up.
    b.T_ID[20] = QString("");
    coombs("DU_BEST", QStringLiteral("D VI"), b);
    // Index 18 belongs to D1 and so on up to 23 for D6; the end result passed in stands in a row
    // of its own.
    EXPECT_EQ(rowsOf("DU_BEST"), QStringList({"D1|ID|18", "D2|ID|19", "D3|ID|", "D4|ID|21", "D5|ID|22", "D6|ID|23", "ERGEBNIS|ID|D VI"}));
    EXPECT_EQ(bookings, QStringList({"NAVx1"}));

    // Selects the second code set. In CoombsRows, without this setting, index 12 was stored as
    // "PCTL CTL"; here the same index becomes "ROE".
    settings::setText(QStringLiteral("DU_SUCHE"), QStringLiteral("Dweak"));
    Write_spec_for_hemora::CoombsFields w;
    for (int pos = 12; pos <= 17; ++pos) w.T_ID[pos] = QString::number(pos);
    coombs("DU_SUCH", QStringLiteral("Dweak"), w);
    // In the order of the fields the codes are ROE, MonoKL, DHuman, DCT, Totem and DW KO for 12 to
    // 17; the list here is sorted by text.
    EXPECT_EQ(rowsOf("DU_SUCH"), QStringList({"DCT|ID|15", "DHuman|ID|14", "DW KO|ID|17", "ERGEBNIS|ID|Dweak", "MonoKL|ID|13",
                                              "ROE|ID|12", "Totem|ID|16"}));
    EXPECT_EQ(errors(), 0);
}

// Two plain inserts whose rule lies in the trimming and in what an empty value does.
TEST_P(StatusWriters, LabValuesAndDeliveryNoteLines)
{
    // Blanks around patient, parameter and value are dropped before storing, so the row is found
    // under "P1" and "HB". The decimal comma stays as typed.
    Write_spec_for_hemora::write_to_RB_Daten(QStringLiteral(" P1 "), QStringLiteral("0001"), QStringLiteral(" HB "), QStringLiteral(" 12,5 "), db());
    // The same parameter with no value adds a second row; it neither replaces the first nor is
    // skipped.
    Write_spec_for_hemora::write_to_RB_Daten(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("HB"), QString(""), db());
    EXPECT_EQ(count(QStringLiteral("rb_daten"), QStringLiteral("Aktiv = -1 AND Pnr = 'P1'")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT Wert FROM rb_daten WHERE Parameter = 'HB' AND Wert <> ''")), QStringLiteral("12,5"));
    EXPECT_EQ(value(QStringLiteral("SELECT Wannein FROM rb_daten")), QStringLiteral("2020.09.3014:05:09"));

    // The unit number is trimmed, and the patient and person left empty stay empty. The date is
    // not passed in but taken from the clock, as day, month and year.
    Write_spec_for_hemora::write_to_Lieferschein(QStringLiteral("2020/00001"), QStringLiteral(" 815 "), QStringLiteral("EK"), QString(""),
                                                 QString(""), QString(""), QString(""), QString(""), QStringLiteral("T1"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT KNR FROM liefer_daten")), QStringLiteral("815"));
    EXPECT_EQ(value(QStringLiteral("SELECT Pnr FROM liefer_daten")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT PERSON FROM liefer_daten")), QString(""));
    EXPECT_EQ(value(QStringLiteral("SELECT Datum FROM liefer_daten")), QStringLiteral("30.09.2020"));
    EXPECT_EQ(errors(), 0);
}

// A patient can have several requests in one admission. The update has to meet the one of the
// product, and of that the active row alone.
TEST_P(StatusWriters, RequestCountsStayWithTheirProduct)
{
    request(QStringLiteral("P1"), QStringLiteral("0001"), 2, 2, QStringLiteral("EK"));
    request(QStringLiteral("P1"), QStringLiteral("0001"), 4, 4, QStringLiteral("TK"));
    // Same patient, admission and product as the first request, but marked -2. It would be changed
    // as well if the update did not look at aktiv.
    db().execute(QStringLiteral("INSERT INTO patkr_a (pnr, Aufnahme, Kanz, K_rest, BART, aktiv) VALUES ('P1', '0001', 9, 9, 'EK', -2)"));
    // Number and admission come with blanks at the edges and still have to match the stored rows.
    DB_UPDATE::update_patkr_a(2, 1, QStringLiteral(" P1 "), QStringLiteral("0001 "), QStringLiteral("EK"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a WHERE BART = 'EK' AND aktiv = -1")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a WHERE BART = 'TK'")), QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM patkr_a WHERE aktiv = -2")), QStringLiteral("9"));
    EXPECT_EQ(errors(), 0);
}

// Updates that find their rows by patient, admission or unit. The arguments are padded in places,
// and in the last case more than one row has to be changed.
TEST_P(StatusWriters, PatientRowsAndReportRows)
{
    patient(QStringLiteral("P1"));
    // The row is kept and loses its active mark; the name passed in second place appears at the
    // end of the log line as the source of the change.
    DB_UPDATE::update_patstamm_aktiv(QStringLiteral("P1"), QStringLiteral("Patienten_Aufnahme"), db());
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("aktiv = -1")), 0);
    EXPECT_EQ(readLog(gLogPatstamm), QStringLiteral("PATSTAMM LÖSCHUNG | 12 | P1 | 2020.09.3014:05:09 | Patienten_Aufnahme\r\n"));

    // The report row has aktiv 0, so the print mark is reset on rows that are not active too.
    db().execute(QStringLiteral("INSERT INTO bgr_az (pnr, Aufnahme, druck, aktiv) VALUES ('P1', '0001', -1, 0)"));
    DB_UPDATE::UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME(QStringLiteral("P1  "), QStringLiteral("0001 "), db());
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM bgr_az")), QStringLiteral("0"));

    // Two entries for one unit and one patient: the analysis result belongs to both, not to the
    // first one found.
    for (const char* id : {"G1", "G2"})
        db().execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, pnr, aufnahme) VALUES (?, 'U1', 'EK', 'P1', '0001')"),
                     {QString::fromLatin1(id)});
    DB_UPDATE::update_kons_anal_to_kons_gesamt_info(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EK"),
                                                    QStringLiteral(" JA "), QStringLiteral("2020.09.30"), QStringLiteral("30.09.2020"), db());
    EXPECT_EQ(count(QStringLiteral("kons_gesamt_info"), QStringLiteral("kr_anal_kr_ok = 'JA' AND kr_anal_anadat = '2020.09.30'")), 2);
    EXPECT_EQ(errors(), 0);
}

// Merges a new group into the stored one and says through wedit whether anything was written: -1
// for yes, 0 for no.
TEST_P(StatusWriters, PatientBloodGroupMerge)
{
    // In order: a shorter group does not overwrite a full one; a blank formula is filled; a master
    // without a group takes the new one; a formula of three characters is not kept and gives way
    // to blanks, even though stored and incoming are equal.
    struct Case {
        const char* stored;  // nullptr: NULL
        const char* incoming;
        const char* result;
        short wedit;
    } cases[] = {
        {"A +ccddee+", "A", "A +ccddee+", 0},
        {"A +       +", "A +CcDEee+", "A +CcDEee+", -1},
        {nullptr, "0 -", "0 -", -1},
        {"A +CcD+", "A +CcD+", "A +       +", -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // P1 to P4, a patient of its own for each case, so no merge sees the result of the one
        // before.
        const QString pnr = QStringLiteral("P") + QString::number(++n);
        patient(pnr, c.stored ? QString::fromLatin1(c.stored) : QString());
        // Writes a real NULL, so the case does not depend on what the patient helper stores for a
        // missing group.
        if (!c.stored) db().execute(QStringLiteral("UPDATE patstamm SET Bgr = NULL WHERE pnr = ?"), {pnr});
        // An acute admission: its group may go onto a master holding none.
        db().execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES (?, ?, '0001', -1, -1)"), {pnr + "A", pnr});
        // Neither 0 nor -1, so a merge that forgets to set it would be noticed.
        short wedit = 5;
        // Check and merge share one transaction: the verdict speaks about the stored group, which
        // must not change between the two.
        db().transaction([&] {
            Module9::edit_patstamm_bgr(
                bloodgroup::checkAgainstStored(db(), test::admitted(pnr, QString::fromLatin1(c.incoming), QStringLiteral("0001"))).checked(),
                wedit, db());
        });
        EXPECT_EQ(wedit, c.wedit) << c.incoming;
        // Trimmed on both sides, as the column may be padded with blanks.
        EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ?"), {pnr}).trimmed(),
                  QString::fromLatin1(c.result).trimmed())
            << c.incoming;
    }
    EXPECT_EQ(errors(), 0);
}

// The merge's unit is always its caller's: a head against the stored ABO and sign is thrown through
// it as the refusal, the caller's unit undone whole, and no error window is asked inside it.
TEST_P(StatusWriters, AMergeAgainstTheStoredGroupUndoesItsCallersUnit)
{
    patient(QStringLiteral("P9"), QStringLiteral("A +"));
    admission(QStringLiteral("P9"), QStringLiteral("0001"));
    // Declared outside the try block, so the text of the refusal can still be checked after the
    // transaction has been undone.
    std::optional<bloodgroup::Refused> refused;
    try {
        db().transaction([&] {
            // A write of the caller before the merge. It serves as a mark: if it is still there
            // afterwards, the unit was not undone whole.
            db().execute(QStringLiteral("UPDATE pat_stat SET verdat = 'X' WHERE pnr = 'P9'"));
            short wedit = 0;
            // The check lets a correction pass, although "B +" contradicts the stored "A +". The
            // refusal therefore has to come from the merge itself.
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), {QStringLiteral("P9"), {}, bloodgroup::Road::Correction,
                                                                                QStringLiteral("B +")});
            // A verdict that is set is an objection, and its text is shown. The merge below needs
            // one that is not.
            ASSERT_FALSE(v) << v->toStdString();
            (void)Module9::edit_patstamm_bgr(v.checked(), wedit, db());
        });
    } catch (const bloodgroup::Refused& r) {
        // Copied out of the handler; the exception object itself is gone once the handler ends.
        refused = r;
    }
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->text.contains(QStringLiteral("stimmt nicht mit der vorhandenen Blutgruppe"))) << refused->text.toStdString();
    // Zero, because the refusal travels to the caller as an exception and asks nobody while the
    // transaction is open.
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'P9' AND aktiv = -1")).trimmed(), QStringLiteral("A +"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM pat_stat WHERE verdat = 'X'")), QStringLiteral("0"));
}

// The table is chosen by name, and the request is reset by clearing its active mark. A name
// outside the known tables ends in an error.
TEST_P(StatusWriters, RequestTablesAreFixedNames)
{
    // The number is stored with a blank in front and passed with one behind, and the row still has
    // to be found.
    db().execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, aktiv) VALUES ('X', ' P1', '0001', -1)"));
    Module9::edit_reset_ANF(QStringLiteral("P1 "), QStringLiteral("0001"), QStringLiteral("AK_SCREE"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT aktiv FROM AK_SCREE")), QStringLiteral("0"));
    // Answers the one error that the next call raises.
    ErrDesk::instance().scriptChoices({1});
    Module9::edit_reset_ANF(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("patstamm; --"), db());
    EXPECT_EQ(errors(), 1);
}

// GoogleTest runs TEST_P cases once their suite is instantiated, and it pairs the two by suite
// name at start-up. The StatusWriters tests further down are therefore included as well.
HEMORA_DB_TEST_SUITE(StatusWriters);

// The edits need neither the booking recorder nor the fixed random source, so the common fixture
// is enough.
struct StatusEdits : StatusTest {};

// Clearing a unit's assignment asks its finding first: a retest still wanted keeps the row.
TEST_P(StatusEdits, AssignmentStaysWhileARetestIsAsked)
{
    // nachtest -1 asks for the retest and keeps the assignment. 0 does not, and with 99 no finding
    // is inserted at all; in both cases the row goes.
    struct Case {
        const char* knr;
        int nachtest;  // 99: no finding
        int kept;
    } cases[] = {{"K1", -1, 1}, {"K2", 0, 0}, {"K3", 99, 0}};
    for (const Case& c : cases) {
        const QString knr = QString::fromLatin1(c.knr);
        assignment(knr, QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("BER"));
        if (c.nachtest != 99) finding(knr, QStringLiteral("P1"), QStringLiteral("0001"), c.nachtest);
        Module9::delete_konszu_select(knr, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001"), db());
        EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = ?"), {knr}), c.kept) << c.knr;
    }
    EXPECT_EQ(errors(), 0);
}

// The result goes into the open request row, together with the Rh formula if that is long enough.
TEST_P(StatusEdits, CoombsResultKeepsAShortFormula)
{
    db().execute(QStringLiteral("INSERT INTO dCoombs (INTDC, pnr, Aufnahme, aktiv) VALUES ('X', 'P1', '0001', -1)"));
    QString table = QStringLiteral("dCoombs");
    // "CcD" has three characters and is not stored, while the result itself is. The admission's
    // blanks do not keep the row from being found.
    Module9::edit_to_coombs_erg(QStringLiteral("P1"), QStringLiteral(" 0001 "), table, QStringLiteral("pos"), QStringLiteral("CcD"), db());
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM dCoombs")), QStringLiteral("pos"));
    EXPECT_EQ(value(QStringLiteral("SELECT rhform FROM dCoombs")), QString());
    // A new open request of the admission takes the next result.
    db().execute(QStringLiteral("UPDATE dCoombs SET erg = NULL"));
    Module9::edit_to_coombs_erg(QStringLiteral("P1"), QStringLiteral("0001"), table, QStringLiteral("neg"), QStringLiteral(" CcDdEe"), db());
    // Stored as passed, leading blank included: the formula is not trimmed the way the admission
    // is.
    EXPECT_EQ(value(QStringLiteral("SELECT rhform FROM dCoombs")), QStringLiteral(" CcDdEe"));
    EXPECT_EQ(value(QStringLiteral("SELECT Werein FROM dCoombs")), QStringLiteral("12"));
    EXPECT_EQ(errors(), 0);
}

// Another workstation results the open row between this result's read of the open rows and its
// update: the validation mark goes only to rows this result went into.
namespace coombsrace {
// Kept at namespace scope because the watcher is a plain function and has no other way to reach
// the second connection.
db::Database* other = nullptr;
// Lets the other workstation write once, even if the watched statement is run again.
bool fired = false;
// Called with the SQL of the statements run. It waits for the read of the open rows and then
// writes through the second connection, in the middle of the result's own work.
void resultElsewhere(const db::Database&, const QString& sql)
{
    if (fired || !other || !sql.contains(QLatin1String("SELECT INTDC FROM"))) return;
    // Set before the write, so it also records an attempt that the database turned down.
    fired = true;
    try {
        other->execute(QStringLiteral("UPDATE dCoombs SET erg = 'neg', Werein = 99 WHERE INTDC = 'X'"));
    } catch (const HemoraError&) {
        // Locked by this result's unit of work until it ends: the other workstation waits in vain.
    }
}
}  // namespace coombsrace

TEST_P(StatusEdits, CoombsValidationMarkGoesOnlyToTheRowsTheResultChanged)
{
    // The test sets a lock timeout and writes from a second connection, which needs a server.
    if (!isServer()) GTEST_SKIP() << "SQLite serialises the writers: no other workstation writes between the read and the update";
    // Switches on the validation mark that is checked at the end.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    db().execute(QStringLiteral("INSERT INTO dCoombs (INTDC, pnr, Aufnahme, aktiv) VALUES ('X', 'P1', '0001', -1)"));
    db::Database other = openAnother();
    // The watcher runs in the thread that holds the row's lock. Without a limit its update would
    // wait for a transaction that cannot go on until the update returns; after 300 ms it gives up
    // with an error, which the watcher catches.
    other.execute(QStringLiteral("SET lock_timeout = '300ms'"));
    coombsrace::other = &other;
    coombsrace::fired = false;
    // Installed after the row has been inserted, and taken away before the second connection
    // closes, so the watcher cannot meet a closed one.
    db::setStatementWatcher(coombsrace::resultElsewhere);
    QString table = QStringLiteral("dCoombs");
    Module9::edit_to_coombs_erg(QStringLiteral("P1"), QStringLiteral("0001"), table, QStringLiteral("pos"), QString(), db());
    db::setStatementWatcher(nullptr);
    coombsrace::other = nullptr;
    other.close();
    // Without this check the test would also pass if the read were worded differently and the
    // other write never tried.
    EXPECT_TRUE(coombsrace::fired);
    // Whichever result stands, its row carries the mark only when it is this result.
    const QString row = value(QStringLiteral("SELECT erg || '|' || COALESCE(CAST(codeVI AS VARCHAR(10)), '<NULL>') FROM dCoombs"));
    // The other result, 'neg', has not come through, and the row carries this result together with
    // its mark. COALESCE is needed because joining with NULL would make the whole text NULL.
    EXPECT_EQ(row, "pos|-10");
    EXPECT_EQ(errors(), 0);
}

HEMORA_DB_TEST_SUITE(StatusEdits);

// A receipt takes its units' keys, all in one statement, never the stock table: another
// workstation's issue or assignment of a unit in stock does not wait for it. It runs its own unit of work; called inside
// an open one (where its messages and prints would stand under the locks) it stores nothing.
namespace {
// At namespace scope, as the watching lambda captures nothing and has to count somewhere.
int gStockLocks = 0, gKeyLocks = 0;
}
TEST_P(StatusWriters, AReceiptLocksEachUnitsKeyNotTheStock)
{
    // Reset here because the variables outlive the test, which can run for more than one engine.
    gStockLocks = gKeyLocks = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        // The stock table may be written in either case, so the name is compared without regard to
        // it.
        if (sql.startsWith(QLatin1String("LOCK TABLE")) && sql.contains(QLatin1String("blutban1"), Qt::CaseInsensitive)) ++gStockLocks;
        // Counts statements and not keys, so two units locked in one statement count once.
        if (sql.contains(QLatin1String("pg_advisory_xact_lock"))) ++gKeyLocks;
    });
    platform::ScriptedDialogs dialogs;
    short vorhanden = 0;
    // 901 is listed twice to show that a repeated unit neither needs a second statement nor blocks
    // its own receipt.
    receive({receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("901"), QString("")),
             receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("902"), QString("")),
             receiptRow(QStringLiteral("A  pos"), QStringLiteral("EK"), QStringLiteral("30.09.2020"), QStringLiteral("901"), QString(""))},
            vorhanden);
    // Removed before the checks, which run SQL of their own.
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(gStockLocks, 0);
    // PostgreSQL takes the keys as advisory locks; with another engine the statement must not
    // appear at all.
    EXPECT_EQ(gKeyLocks, db().engine() == schema::Engine::PostgreSQL ? 1 : 0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR IN ('901', '902')")), 2);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Konserve\nBlutart = EK\nKonservennummer: 901\nBereits vorhanden"});
    EXPECT_EQ(readLog(gLogKonserven).count(QStringLiteral("KONERVENEINGANG ")), 2);
    EXPECT_EQ(errors(), 0);

    // Refused whole: the step's error leaves the open unit unchanged, nothing is stored.
    ErrDesk::instance().scriptChoices({2});
    bool stored = false;
    // The same kind of receipt, now inside a transaction that is already open. The error has to
    // leave atomically() as an exception, so the outer unit is undone and not committed.
    EXPECT_THROW(Module9::frame::atomically(db(), [&] {
        stored = Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2020.09.3014:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
                                                          {receiptRow(QStringLiteral("0  neg"), QStringLiteral("EK"),
                                                                      QStringLiteral("30.09.2020"), QStringLiteral("903"), QString(""))},
                                                          db());
    }), HemoraError);
    // The assignment was never reached, so the variable still has its starting value.
    EXPECT_FALSE(stored);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = '903'")), 0);
}

// The receipt log is opened once for a receipt: the kept file takes each line at once, in order,
// and is closed when the outermost scope ends.
TEST_P(StatusWriters, AKeptLogTakesEachLineAtOnceAndClosesWithItsScope)
{
    // Counts this process's open descriptors on the log file through /proc, which is the only way
    // to see from outside whether the file is held open. It returns 0 when the file does not
    // exist.
    const auto openOnLog = [] {
        // Resolved to its real path, since the links in /proc show that one. For a missing file
        // the path is empty, and the check in the loop keeps it from matching other entries that
        // resolve to nothing.
        const QString log = QFileInfo(platform::ProgramFile(QStringLiteral("kept.log"))).canonicalFilePath();
        int n = 0;
        // QDir::System is needed because some descriptors are sockets or pipes, whose links lead
        // to no file and would otherwise be left out.
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (!log.isEmpty() && QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd)).canonicalFilePath() == log) ++n;
        return n;
    };
    QFile::remove(platform::ProgramFile(QStringLiteral("kept.log")));
    {
        const Module5::frame::KeepLogsOpen keep;
        // The leading separator is dropped, so this name and the plain one below mean the same
        // file and share one open handle.
        Module5::frame::appendLog(QStringLiteral("\\kept.log"), QStringLiteral("eins"));
        {
            // A scope inside a scope, as when a receipt calls a routine that keeps the logs open
            // itself. Its end must not close the file for the outer one.
            const Module5::frame::KeepLogsOpen inner;
            Module5::frame::appendLog(QStringLiteral("kept.log"), QStringLiteral("zwei"));
        }
        // Read while the outer scope is still open, so the lines have reached the file and are not
        // waiting in a buffer.
        EXPECT_EQ(readLog(QStringLiteral("kept.log")), QStringLiteral("eins\r\nzwei\r\n"));
        // One descriptor after two lines, two spellings of the name and two scopes.
        EXPECT_EQ(openOnLog(), 1);
        Module5::frame::appendLog(QStringLiteral("kept.log"), QStringLiteral("drei"));
    }
    // The outer scope has ended and nothing holds the file any more.
    EXPECT_EQ(openOnLog(), 0);
    // Without a scope the line is appended by itself, behind what is already there.
    Module5::frame::appendLog(QStringLiteral("kept.log"), QStringLiteral("vier"));
    EXPECT_EQ(readLog(QStringLiteral("kept.log")), QStringLiteral("eins\r\nzwei\r\ndrei\r\nvier\r\n"));
    EXPECT_THROW(Module5::frame::appendLog(QStringLiteral("../kept.log"), QStringLiteral("x")), HemoraError);

    // The scope's one converter writes each line's bytes as a line written alone: characters the
    // code page lacks, a pair and a lone half of a surrogate, a line after them untouched; plain
    // ASCII lines (a tab, DEL) between them as the code page writes them.
    const QStringList odd = {QStringLiteral("Müller € ß"), QStringLiteral("KONERVENEINGANG 815 EK A +\t30.09.2020 12"),
                             QString::fromUtf8("\xce\xa9 \xf0\x9f\x98\x80 x"), QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"),
                             QStringLiteral("rein ~ ") + QChar(0x7F), QStringLiteral("zuletzt ä"), QString()};
    // Reads the bytes without decoding. A file that cannot be opened gives an empty array, hence
    // the check below that the result is not empty.
    const auto raw = [](const QString& name) {
        QFile f(platform::ProgramFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QFile::remove(platform::ProgramFile(QStringLiteral("kept.log")));
    QFile::remove(platform::ProgramFile(QStringLiteral("alone.log")));
    {
        // All lines go through one scope here, while the loop below writes the same lines with no
        // scope around them. The two files have to be equal byte for byte.
        const Module5::frame::KeepLogsOpen keep;
        for (const QString& line : odd) Module5::frame::appendLog(QStringLiteral("kept.log"), line);
    }
    for (const QString& line : odd) Module5::frame::appendLog(QStringLiteral("alone.log"), line);
    // Two missing files would also compare equal, so one of them is shown to have content first.
    EXPECT_FALSE(raw(QStringLiteral("alone.log")).isEmpty());
    EXPECT_EQ(raw(QStringLiteral("kept.log")), raw(QStringLiteral("alone.log")));
    QByteArray coded;
    // A third result, worked out without the log code: each line is coded with its CR LF in a call
    // of its own, so half a character at the end of one cannot carry over into the next.
    for (const QString& line : odd) coded += QTextCodec::codecForName("Windows-1252")->fromUnicode(line + QStringLiteral("\r\n"));
    EXPECT_EQ(raw(QStringLiteral("alone.log")), coded);
    QFile::remove(platform::ProgramFile(QStringLiteral("alone.log")));
}

// A log's name is a file in the program's folder: separators before it are dropped, any other
// separator or a step up refuses the line before a file is opened, inside a unit as outside.
TEST_P(StatusWriters, ALogNameReachesNoFileOutsideTheProgramsFolder)
{
    const QString named = platform::ProgramFile(QStringLiteral("named.log"));
    QFile::remove(named);
    // Three spellings with different separators in front, one file: it ends up with three lines.
    for (const char* name : {"/\\/named.log", "\\named.log", "named.log"}) Module5::frame::appendLog(QString::fromLatin1(name), QStringLiteral("x"));
    EXPECT_EQ(readLog(QStringLiteral("named.log")), QStringLiteral("x\r\nx\r\nx\r\n"));
    // Removed again, so its absence at the end proves that none of the refused names reached it.
    QFile::remove(named);
    // Nothing at all, nothing but separators, a subfolder with either separator, steps up, and a
    // separator at the end. Dropping the leading separators must not turn any of them into a valid
    // name.
    for (const char* name : {"", "/", "\\/\\", "sub/named.log", "sub\\named.log", "/\\sub/named.log", "\\/..\\named.log", "..", "named.log/"}) {
        SCOPED_TRACE(name);
        // Inside a transaction the refusal also has to pass through the rollback and arrive with
        // the same error number.
        for (const bool inUnitOfWork : {false, true}) {
            // 0 means that nothing was thrown, which the comparison below reports as a failure.
            long refused = 0;
            try {
                const auto write = [&] { Module5::frame::appendLog(QString::fromLatin1(name), QStringLiteral("x")); };
                if (inUnitOfWork) db().transaction(write);
                else write();
            } catch (const HemoraError& e) {
                refused = e.number();
            }
            EXPECT_EQ(refused, err::PathFileAccess);
        }
    }
    EXPECT_FALSE(QFile::exists(named));
}
