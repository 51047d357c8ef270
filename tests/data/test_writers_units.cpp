/*
 * Calls the unit writers against a test database and checks the rows, keys, log files and error
 * counts they leave behind. The fixture clears the log files and offers short helpers that seed
 * stock, assignments and admissions, so that a test can seed, call one writer and read the table
 * back. Expected values rest on the fixture's clock, user number and workstation name, with the
 * random draw pinned where a key ends in it. Settings are switched inside a test, often between
 * two calls, to show both behaviours of the same writer.
 */
#include "test_writers_fixture.h"

#include "core/Guard.h"

using namespace hemora;
using namespace Module5;

namespace {

// The base SetUp runs first and the log files are removed after it. The writers append to their
// logs, and one test compares a whole log file, so text left by an earlier run would make it fail.
struct UnitWriters : test::WriterTest {
    void SetUp() override
    {
        WriterTest::SetUp();
        gLogKonserven = QStringLiteral("\\WS1_konserven.log");
        QFile::remove(platform::ProgramFile("WS1_konserven.log"));
        QFile::remove(platform::ProgramFile("Verab.log"));
    }
    // An aktiv of -1 stands for a unit in stock and 0 for one that has left it. The default key is
    // the same for each row, so a test that cares about the key has to pass its own.
    void stock(const QString& knr, const QString& bart, int aktiv = -1, const QString& key = "B1KEY")
    {
        db().execute("INSERT INTO blutban1 (INTB1OLD, knr, bart, bgr, abldat, ABLDATUM, aktiv) "
                     "VALUES (?, ?, ?, '0-', '2021.01.31', '31.01.2021', ?)",
                     {key, knr, bart, aktiv});
    }
    // The product is fixed to EK, so an assignment matches only stock seeded as EK. The name is
    // the same everywhere, which lets a test change one row's name and recognise that row in the
    // list.
    void assignment(const QString& key, const QString& knr, const QString& pnr, const QString& auf, const QString& stat,
                    int aktiv = -1)
    {
        db().execute("INSERT INTO konszu (INTKZU, knr, bart, pnr, aufnahme, stat, name, vorname, konsbgr, aktiv) "
                     "VALUES (?, ?, 'EK', ?, ?, ?, 'Huber', 'Eva', NULL, ?)",
                     {key, knr, pnr, auf, stat, aktiv});
    }
    // opdatum is a QVariant so that a test can store NULL by passing an empty one; the list and
    // the sub-depot row then show "-".
    void admission(const QString& pnr, const QString& auf, const QVariant& opdatum)
    {
        db().execute("INSERT INTO Patdat (pnr, aufnahme, opdatum, kisnr, aktiv) VALUES (?, ?, ?, NULL, -1)",
                     {pnr, auf, opdatum});
    }
    // The writer reports through its first parameter, which starts at 0 here. It stays 0 for a
    // list without repeats and becomes 1 when one row is a repeat.
    short rebuild()
    {
        short d = 0;
        write_to_blutaust(d, db());
        return d;
    }
};

TEST_P(UnitWriters, WorkRowsForTypingAndPrints)
{
    // The pinned draw makes the key endings predictable: 0.3 ends the ak4kons key in " 3" and the
    // other two keys in "3001".
    setRandomForTest([] { return 0.3; });
    write_to_ak4kons(" 10000001", "0001", "EK", "A+", " K1 ", "ANA", "Huber", "Eva", "2021.03.15", "W", "1970.05.31", "0-", db());
    // The key is built from trimmed values, patient, admission, product, unit, then date and time:
    // 10000001, 0001, EK, K1, 2020.09.30, 14:05:09. In k_az_tmp the unit comes before the product,
    // so the two orders must not be mixed up.
    EXPECT_EQ(count("ak4kons", "INTKZU = '100000010001EKK12020.09.3014:05:09 3' AND knr = 'K1' AND new = -1 AND new_ora10 IS NULL"), 1);
    write_to_k_az_tmp("K1", "10000001", "0001", "EK", "ST1", "0-", "2021.03.15", db());
    auto rs = rows("SELECT * FROM k_az_tmp");
    EXPECT_EQ(rs.text("INTKAZTMP"), "100000010001K1EK2020.09.3014:05:093001");
    // In this table abldat is day first and abldatum year first. The stock table seeded by stock()
    // has them the other way round.
    EXPECT_EQ(rs.text("abldat"), "15.03.2021");
    EXPECT_EQ(rs.text("abldatum"), "2021.03.15");
    EXPECT_EQ(rs.text("compname"), "WS1");
    write_to_kon_temp(QString(30, 'K'), " RES ", "0-", "EK", "2021.03.15", " 10000001", "0001", db());
    rs = rows("SELECT * FROM kon_temp");
    // The full key would be 12 + 30 + 2 + 18 + 4 = 66 characters. It is cut to 61, which drops
    // "3001" and the last digit of the time.
    EXPECT_EQ(rs.text("intk_tmp"), ("100000010001" + QString(30, 'K') + "EK2020.09.3014:05:093001").left(61));
    // The status and patient number keep their outer blanks in the columns, although the key above
    // uses the patient number trimmed.
    EXPECT_EQ(rs.text("stat"), " RES ");
    EXPECT_EQ(rs.text("pnr"), " 10000001");
    EXPECT_EQ(rs.text("compname"), "WS1");
}

TEST_P(UnitWriters, IssueListListsReadyUnitsOnce)
{
    for (const char* k : {"K1", "K2", "K3", "K4", "K5", "K6"}) stock(k, "EK");
    admission("10000001", "0001", "2020.10.01");
    admission("10000002", "0001", QVariant());
    // Only K1 and K2 reach the list. BER and BEE qualify, RES does not, and neither does "ber",
    // because the status is matched by case. K5 lacks an admission and K6 is held back by its
    // ktstbef row with NACHTEST -1.
    assignment("A1", "K1", "10000001", "0001", "BER");
    assignment("A2", "K2", "10000002", "0001", "BEE");
    assignment("A3", "K3", "10000001", "0001", "RES");
    assignment("A4", "K4", "10000001", "0001", "ber");
    assignment("A5", "K5", "10000003", "0001", "BER");  // no admission
    assignment("A6", "K6", "10000001", "0001", "BER");
    db().execute("INSERT INTO ktstbef (PNR, AUFNAHME, KNR, BART, NACHTEST) VALUES ('10000001', '0001', 'K6', 'EK', -1)");
    // This row matches no assignment, so the rebuild has to remove it; the count of two below
    // would otherwise be three.
    db().execute("INSERT INTO blutaust (Intb1old, KNR) VALUES ('OLD', 'K9')");
    EXPECT_EQ(rebuild(), 0);
    auto rs = rows("SELECT * FROM blutaust ORDER BY KNR");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.text("Intb1old"), "A1");
    EXPECT_EQ(rs.text("opdatum"), "2020.10.01");
    // Columns without a value are filled with one blank, while Gdat comes back empty, so the two
    // must be told apart when comparing.
    EXPECT_EQ(rs.text("Bgr"), " ");
    EXPECT_EQ(rs.text("PatBgr"), " ");
    EXPECT_EQ(rs.text("Abldatum"), " ");
    EXPECT_EQ(rs.text("Gdat"), "");
    EXPECT_EQ(rs.text("CompName"), "WS1");
    rs.MoveNext();
    // K2's admission was seeded with a NULL opdatum, which the list shows as a dash.
    EXPECT_EQ(rs.text("opdatum"), "-");
}

TEST_P(UnitWriters, IssueListHidesRepeatsAndDropsUnitsGoneFromStock)
{
    stock("K1", "EK");
    admission("10000001", "0001", "x");
    admission("10000001", "0002", "y");
    // A1 and A2 share unit and admission; A3 has the same unit under another admission. All three
    // rows are listed, one of them with its name replaced by '***', and the rebuild reports 1.
    assignment("A1", "K1", "10000001", "0001", "BER");
    assignment("A2", "K1", "10000001", "0001", "BER");
    assignment("A3", "K1", "10000001", "0002", "BER");
    EXPECT_EQ(rebuild(), 1);
    EXPECT_EQ(count("blutaust"), 3);
    EXPECT_EQ(count("blutaust", "Name = '***'"), 1);

    // Keys alike in their first 48 characters: neither is listed.
    const QString k48(48, 'Z');
    // Both keys are 49 characters long and differ only in the last one, so cut to 48 they would be
    // the same list key.
    assignment(k48 + "1", "K1", "10000001", "0001", "BER");
    assignment(k48 + "2", "K1", "10000001", "0002", "BER");
    rebuild();
    EXPECT_EQ(count("blutaust", "Intb1old = ?", {k48}), 0);

    // The unit leaves the stock: its list rows and assignments go.
    db().execute("UPDATE blutban1 SET aktiv = 0");
    // K7 has no stock row either, but its assignment is inactive and reserved. It is still there
    // after the rebuild, while the K1 assignments are deleted.
    assignment("B1", "K7", "10000001", "0001", "RES", 0);
    rebuild();
    EXPECT_EQ(count("blutaust"), 0);
    EXPECT_EQ(count("konszu", "knr = 'K1'"), 0);
    EXPECT_EQ(count("konszu", "knr = 'K7'"), 1);
}

// A rebuild writes only the rows whose standing changed: the list is rebuilt at every opening of the
// issue screen, and rows written anew each time keep every other workstation's booking waiting.
TEST_P(UnitWriters, IssueListRebuildWritesOnlyTheRowsThatChanged)
{
    for (const char* k : {"K1", "K2", "K3"}) stock(k, "EK");
    admission("10000001", "0001", "2020.10.01");
    assignment("A1", "K1", "10000001", "0001", "BER");
    assignment("A2", "K2", "10000001", "0001", "BER");
    assignment("A3", "K3", "10000001", "0001", "BER");
    // A row written by the rebuild names its workstation; one it left keeps the mark set here.
    const auto places = [&] {
        // Maps each row key to name and workstation, such as "Huber@WS1", so that one comparison
        // shows both the content and whether the row was written again.
        QMap<QString, QString> out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT Intb1old, Name, CompName FROM blutaust"));
        for (const QVariantList& r : rs.rows()) out.insert(r.at(0).toString(), r.at(1).toString() + QLatin1Char('@') + r.at(2).toString());
        return out;
    };
    rebuild();
    // The rebuild writes WS1 into the rows it touches, so a row that still says LEFT afterwards
    // was not rewritten.
    db().execute("UPDATE blutaust SET CompName = 'LEFT'");
    const QMap<QString, QString> first = places();
    ASSERT_EQ(first.size(), 3);
    rebuild();
    EXPECT_EQ(places(), first);
    // One assignment changed, one gone, one new: only those rows are written.
    db().execute("UPDATE konszu SET name = 'Berger' WHERE INTKZU = 'A2'");
    // RES is not a status the list accepts, so this takes A3 off the list although the assignment
    // itself remains.
    db().execute("UPDATE konszu SET stat = 'RES' WHERE INTKZU = 'A3'");
    stock("K4", "EK", -1, "B4");
    assignment("A4", "K4", "10000001", "0001", "BER");
    rebuild();
    const QMap<QString, QString> after = places();
    // QMap returns its keys sorted, so the list can be compared in a fixed order whatever order
    // the query gave.
    EXPECT_EQ(after.keys(), (QStringList{"A1", "A2", "A4"}));
    // A1 still reads "Huber@LEFT", so it was left alone, whereas A2 and A4 carry WS1 and were
    // written.
    EXPECT_EQ(after.value("A1"), first.value("A1"));
    EXPECT_EQ(after.value("A2"), "Berger@WS1");
    EXPECT_EQ(after.value("A4"), "Huber@WS1");
}

// An assignment without row key, name or first name fails the rebuild, which keeps the last list.
TEST_P(UnitWriters, IssueListRebuildFailsOnAnAssignmentWithoutKeyOrName)
{
    stock("K1", "EK");
    admission("10000001", "0001", "x");
    for (const char* column : {"INTKZU", "name", "vorname"}) {
        SCOPED_TRACE(column);
        // Each round starts from empty tables. The UPDATE below has no WHERE clause and relies on
        // A1 being the only assignment.
        db().execute("DELETE FROM konszu");
        db().execute("DELETE FROM blutaust");
        // This row stands in for the previous list. It has to survive the failed rebuild as the
        // only row, which shows that nothing was removed or added.
        db().execute("INSERT INTO blutaust (Intb1old, KNR, Name) VALUES ('LAST', 'K1', 'Alt')");
        assignment("A1", "K1", "10000001", "0001", "BER");
        // A column name cannot be bound as a parameter, so it is put into the text; it comes only
        // from the fixed names in the loop.
        db().execute(QStringLiteral("UPDATE konszu SET %1 = NULL").arg(QLatin1String(column)));
        // The error dialog is answered from this queue, so the failing rebuild can finish without
        // a user.
        ErrDesk::instance().scriptChoices({2});
        rebuild();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains("94")) << ErrDesk::instance().protocolText().toStdString();
        EXPECT_EQ(count("blutaust"), 1);
        EXPECT_EQ(count("blutaust", "Intb1old = 'LAST'"), 1);
        // Clears the error count, since the next round again expects exactly one error.
        ErrDesk::instance().resetForTest();
    }
}

TEST_P(UnitWriters, IssueListWithMultipleCrossmatchDeletesOnlyListedAdmissions)
{
    // K1 is not in stock here, so its assignments are up for deletion. With this setting on, A1
    // and the blank-padded A3 go, while A2 stays because its patient has no admission and is not
    // listed.
    settings::setInteger("MEHRFACHKREUZEN", 1);
    admission("10000001", "0001", "x");
    assignment("A1", "K1", "10000001", "0001", "BER");
    assignment("A2", "K1", "10000002", "0001", "RES");
    // The listed admission's row with trailing blanks in its keys goes with it.
    assignment("A3", "K1", "10000001  ", "0001 ", "BER");
    rebuild();
    EXPECT_EQ(count("konszu", "knr = 'K1'"), 1);
    EXPECT_EQ(count("konszu", "pnr = '10000002'"), 1);
}

TEST_P(UnitWriters, AFailingRebuildLeavesTheLastListStanding)
{
    stock("K1", "EK");
    admission("10000001", "0001", "x");
    assignment("A1", "K1", "10000001", "0001", "BER");
    rebuild();
    // The index is created while the list holds a single K1 row. The second assignment would add
    // another K1 row, so the next rebuild fails while writing.
    db().execute("CREATE UNIQUE INDEX u_ba ON blutaust (KNR)");
    assignment("A2", "K1", "10000001", "0001", "BER");  // a second row of K1 now fails
    ErrDesk::instance().scriptChoices({2});
    rebuild();
    EXPECT_EQ(errors(), 1);
    // A1 must still be there after the failure: a rebuild that emptied the list first and kept
    // that change would leave the issue screen without rows.
    EXPECT_EQ(count("blutaust", "Intb1old = 'A1'"), 1);
}

TEST_P(UnitWriters, SubDepotRowNeedsStockPatientAdmissionAndForExternAStation)
{
    stock("K1", "EK", -1, "B1KEY1234567890123456789012345678901234567890");  // 46 characters
    // The blanks around the blood group are trimmed on the way into PatBgr, which is checked as
    // "A+" below.
    db().execute("INSERT INTO patstamm (pnr, Bgr, aktiv) VALUES ('10000001', ' A+ ', -1)");
    admission("10000001", "0001", QVariant());
    write_to_subdepot("10000001", "0001", "K1", "EK", "Huber", "Eva", "31.05.1970", "W", "SUBDEPOT", "Sr. A", db());
    auto rs = rows("SELECT * FROM kons_subdepot");
    ASSERT_EQ(rs.RecordCount(), 1);
    // The row key is the stock key followed by the time, cut to 48 characters. With a stock key
    // this long only the start of the time survives.
    EXPECT_EQ(rs.text("Intb1old"), QString("B1KEY1234567890123456789012345678901234567890" "14:05:09").left(48));
    EXPECT_EQ(rs.text("opdatum"), "-");
    // NULL columns get different fillers: kisnr becomes one blank and opdatum a dash.
    EXPECT_EQ(rs.text("kisnr"), " ");
    EXPECT_EQ(rs.text("PatBgr"), "A+");
    EXPECT_EQ(rs.text("Abldatum"), "31.01.2021");
    EXPECT_EQ(rs.text("STAT"), "WTG");
    EXPECT_EQ(rs.text("EXT_KURZ"), "");
    EXPECT_EQ(rs.text("UEBERNOMMEN"), "Sr. A");

    // Each of the next three calls lacks one required row and writes nothing. They also raise no
    // error, as the check at the end of the test shows, so a caller gets no sign of it.
    settings::setInteger("VERBUND_IN_ONE_DB", 1);
    write_to_subdepot("10000001", "0001", "K1", "EK", "", "", "", "", "EXTERN", "", db());   // no station
    write_to_subdepot("10000001", "0001", "K2", "EK", "", "", "", "", "SUBDEPOT", "", db()); // no stock row
    write_to_subdepot("10000001", "0002", "K1", "EK", "", "", "", "", "SUBDEPOT", "", db()); // no admission
    EXPECT_EQ(count("kons_subdepot"), 1);
    // An EXTERN row needs the patient's station and that station's short name. The path is
    // pat_stat to E1, then konten to ' KH2 ', which is stored trimmed.
    db().execute("INSERT INTO pat_stat (pnr, aufnahme, stat, aktiv) VALUES ('10000001', '0001', 'E1', -1)");
    db().execute("INSERT INTO konten (stat, ext_kurz, extern, aktiv) VALUES ('E1', ' KH2 ', -1, -1)");
    // The target is matched by case: "extern" is written as an ordinary row with an empty
    // EXT_KURZ, while "EXTERN" gets the short name and status AUE.
    write_to_subdepot("10000001", "0001", "K1", "EK", "", "", "", "", "extern", "", db());
    write_to_subdepot("10000001", "0001", "K1", "EK", "", "", "", "", "EXTERN", "", db());
    EXPECT_EQ(count("kons_subdepot", "EXT_KURZ = 'KH2' AND STAT = 'AUE' AND subdepot = 'EXTERN'"), 1);
    EXPECT_EQ(count("kons_subdepot", "subdepot = 'extern' AND EXT_KURZ = ''"), 1);
    EXPECT_EQ(errors(), 0);
}

TEST_P(UnitWriters, MovementsTakeTheirAlarmDateAndMarkForeignCrossmatches)
{
    // The writers' rows alone: the assignment writes a foreign crossmatch's movement under the issue gate's grant.
    const hemora::guard::SetUp writersAlone(db());
    // From 30 December, the four days added for K1 lead to 03.01.2021, so the date has to roll
    // over into the next year.
    clock = QDateTime(QDate(2020, 12, 30), QTime(14, 5, 9));
    setRandomForTest([] { return 0.0042; });
    stock("K2", "EK");
    stock("K4", "EK");
    struct Case {
        const char* knr;
        short krtest, fk;
        const char *aladatum, *aladat, *status, *stock;
    };
    // K1 takes its alarm date from the clock; K2 and K4 take the expiry date of their stock row.
    // K3 is a foreign crossmatch without stock and gets no date. With krtest 2, K4's movement has
    // no FK status, yet its stock row is still marked.
    const Case cases[] = {{"K1", -1, 0, "03.01.2021", "2021.01.03", "", nullptr},
                          {"K2", 0, 1, "31.01.2021", "2021.01.31", "FK", "FK"},
                          {"K3", 0, 1, "", "", "FK", nullptr},
                          {"K4", 2, 1, "31.01.2021", "2021.01.31", "", "FK"},
                          {"K5", 0, 0, "", "", "", nullptr}};
    for (const auto& c : cases) {
        write_to_konsbew(" 10000001", "0001", c.knr, "EK", c.krtest, " MANUKONS ", c.fk, db());
        auto rs = rows("SELECT * FROM konsbew WHERE knr = ?", {c.knr});
        EXPECT_EQ(rs.text("aladatum"), c.aladatum) << c.knr;
        EXPECT_EQ(rs.text("aladat"), c.aladat) << c.knr;
        EXPECT_EQ(rs.text("Status"), c.status) << c.knr;
        EXPECT_EQ(rs.text("was"), "MANUKONS");
        // This key keeps the leading blank of the patient number, unlike the work row keys. The
        // draw of 0.0042 gives the closing " 42".
        EXPECT_EQ(rs.text("INTKRANAL"), QString(" 100000010001") + c.knr + "EK2020.12.3014:05:09 42");
        // A null pointer means the unit has no stock row, so there is no status to read back.
        if (c.stock) {
            EXPECT_EQ(rows("SELECT status FROM blutban1 WHERE knr = ?", {c.knr}).text("status"), c.stock);
        }
    }
}

TEST_P(UnitWriters, ReturnsAreLoggedAndWaitForTheirListWhenAsked)
{
    write_to_retour("1002", "0001", "EK", "4711", "AUS", db());
    // The setting is changed between the calls, and only the second return is stored with aktiv
    // -2, where it waits for its printed list. The first keeps -1.
    settings::setInteger("KONS_RETOUR_PRINT", 1);
    write_to_retour("1002", "0001", "EK", "4712", "BER", db());
    EXPECT_EQ(count("retour", "knr = '4711' AND aktiv = -1 AND retdatum = '30.09.2020' AND retdat = '2020.09.30'"), 1);
    EXPECT_EQ(count("retour", "knr = '4712' AND aktiv = -2"), 1);
    // The whole file is compared byte for byte, so wording, order and the CRLF line ends all have
    // to match what the writer puts out.
    EXPECT_EQ(readFile("WS1_konserven.log"),
              "KONERVEN-Retour 4711 EK 12 2020.09.3014:05:09 1002 0001 Aus Staus = AUS\r\n"
              "KONERVEN-Retour 4712 EK 12 2020.09.3014:05:09 1002 0001 Aus Staus = BER\r\n");
}

TEST_P(UnitWriters, LeavingTheStockIsStampedOnlyWhenAsked)
{
    stock("K1", "EK");
    // A second row of the same unit that is no longer active. The stamp reaches it too, hence the
    // count of 2 below.
    stock("K1", "EK", 0);
    wannaus_bei_Konserven(" K1 ", "EK", db());
    EXPECT_EQ(count("blutban1", "wannaus IS NOT NULL"), 0);
    settings::setInteger("WANNAUS_BEI_KONSERVEN", 1);
    wannaus_bei_Konserven(" K1 ", "EK", db());
    EXPECT_EQ(count("blutban1", "wannaus = '2020.09.3014:05:09'"), 2);
}

TEST_P(UnitWriters, TransfusionRowLogAndSettingColumns)
{
    // Each date is given in one form and stored in both: 07.03.2020 also becomes 2020.03.07, and
    // the expiry 2020.04.15 also becomes 15.04.2020.
    write_to_verabreicht("K1", "EK", "0001", "10000001", "07.03.2020", "10:00", "11:00", "Anämie", "Dr. O'Neill", -1, 0,
                         "2020.04.15", "OE1", "-1", "0", "CH1", "", "", "", -1, db());
    auto rs = rows("SELECT * FROM verabr_k");
    EXPECT_EQ(rs.text("veraDatum"), "2020.03.07");
    EXPECT_EQ(rs.text("veraDat"), "07.03.2020");
    EXPECT_EQ(rs.text("abldatum"), "2020.04.15");
    EXPECT_EQ(rs.text("abldat"), "15.04.2020");
    // Both columns stay NULL until their settings are switched on; the second call below fills
    // them.
    EXPECT_TRUE(rs.isNull("abkuerzung"));
    EXPECT_TRUE(rs.isNull("NotfallVerab"));
    const QString log = QString::fromLatin1(readFile("Verab.log"));
    EXPECT_TRUE(log.startsWith("INSERT INTO verabr_k (intkranal, knr,")) << log.toStdString();
    // The log holds the statement as SQL text, so the apostrophe in the name appears doubled. The
    // 12 after the dates is the user number.
    EXPECT_TRUE(log.contains("'Dr. O''Neill', -1, 0, '2020.04.15', '15.04.2020', 12, '-1', '0'")) << log.toStdString();

    settings::setInteger("OEBIG", 1);
    settings::setInteger("KONSVERAB_NOTFALL", 1);
    write_to_verabreicht("K2", "EK", "0001", "10000001", "07.03.2020", " ", " ", "BK Vernichtet", " ", 0, -1, " ", "OE1",
                         "0", "0", "", "", "", "", 5, db());
    rs = rows("SELECT * FROM verabr_k WHERE knr = 'K2'");
    EXPECT_EQ(rs.text("abkuerzung"), "OE1");
    EXPECT_EQ(rs.field("NotfallVerab").toInt(), 0);
    // A blank expiry date is still taken apart and put together day first, which leaves only the
    // two dots between blanks.
    EXPECT_EQ(rs.text("abldat"), " .. ");

    write_to_verabreicht_anm("K1", "EK", "0001", "10000001", "Fieber", db());
    EXPECT_EQ(count("verabanm", "anm = 'Fieber' AND intkranal = '100000010001K1EK2020.09.3014:05:09'"), 1);
}

TEST_P(UnitWriters, MonthlyCountsStartAndRise)
{
    write_to_verab_verni("VERNI", "2009", "EK", "A+ pos", " ST1 ", db());
    // This call raises the row of the call before it: "A+ pos" and "A+ " both count as 'A+ ', and
    // the station is compared without its outer blanks.
    write_to_verab_verni("VERNI", "2009", "EK", "A+ ", "ST1", db());
    write_to_verab_verni("VERNI", "2009", "FKEK", "A+", "ST1", db());
    write_to_verab_verni("VERAB", "2009", "EK", "A+", "ST1", db());
    // Only the two names exactly as written: another table or another case writes nothing.
    write_to_verab_verni("patdat", "2009", "EK", "A+", "ST1", db());
    write_to_verab_verni("verni", "2009", "EK", "A+", "ST1", db());
    write_to_verab_verni("Verab", "2009", "EK", "A+", "ST1", db());
    EXPECT_EQ(count("VERNI", "bart = 'EK' AND bgr = 'A+ ' AND station = 'ST1' AND anzahl = 2"), 1);
    // The key keeps the station as the first call gave it, blanks included, because the second
    // call only raised anzahl and left the key alone.
    EXPECT_EQ(count("VERNI", "intanz = '2009EKA+  ST1 2020.09.3014:05:09'"), 1);
    // FKEK is counted apart from EK, which makes two rows in VERNI.
    EXPECT_EQ(count("VERNI"), 2);
    EXPECT_EQ(count("VERAB"), 1);
}

TEST_P(UnitWriters, ArchiveHistoryAndRemarks)
{
    settings::setInteger("WANNAUS_BEI_KONSERVEN", 1);
    settings::setInteger("BARTCODE4LIEFERUNG", 1);
    settings::setInteger("SAPMAT_GET_SAPMATNR", 2);
    setRandomForTest([] { return 0.4711; });
    stock("K1", "EK");
    write_to_ban1old("K1 ", "0-", "ccddee", "K-", "EK ", "VER", "31.01.2021", "2021.01.31", "10000001", "0001", "", "ST1",
                     7, " 2020.01.0101:01:01 ", -1, 0, db(), "LS1", "2020.01.01", "I1", "BC1  ", "1", "SAP1 ");
    auto rs = rows("SELECT * FROM ban1old");
    // The key uses the values as passed, so the blanks after K1 and EK stay in it. The draw of
    // 0.4711 gives the closing " 471".
    EXPECT_EQ(rs.text("intb1Old"), "K1 EK 2020.09.3014:05:09 471");
    EXPECT_EQ(rs.text("knr"), "K1 ");
    EXPECT_EQ(rs.text("bart"), "EK");
    EXPECT_EQ(rs.field("werein").toInt(), 7);
    EXPECT_EQ(rs.text("wannein"), "2020.01.0101:01:01");
    EXPECT_EQ(rs.text("wannaus"), "2020.09.3014:05:09");
    EXPECT_EQ(rs.text("BARTCODE"), "BC1");
    // Archiving a unit also stamps its stock row, since WANNAUS_BEI_KONSERVEN is switched on here.
    EXPECT_EQ(count("blutban1", "wannaus IS NOT NULL"), 1);

    write_to_kons_gesamt_info("4711", "0-", "", "", "EK", "BER", "", "", "1", "0001", "", "", "JA", "", "", "", db());
    EXPECT_TRUE(rows("SELECT int_gesamtinfo FROM kons_gesamt_info").text("int_gesamtinfo").startsWith("EK47112020.09.3014:05:094711"));

    write_to_kons_anmerkung("alt", "B1", db());
    write_to_kons_anmerkung("neu", "B1", db());
    // One B1 remark is already inactive before the delete. Both are still in the table with aktiv
    // 0 afterwards, so deleting marks rows and does not remove them.
    db().execute("UPDATE kons_anmerkung SET aktiv = 0 WHERE anmerkung = 'alt'");
    write_to_kons_anmerkung("x", "B2", db());
    delete_kons_anmerkung("B1", db());
    // B9 has no remark; the call changes nothing, and the B2 remark stays active.
    delete_kons_anmerkung("B9", db());
    EXPECT_EQ(count("kons_anmerkung", "intb1old = 'B1' AND aktiv = 0"), 2);
    EXPECT_EQ(count("kons_anmerkung", "intb1old = 'B2' AND aktiv = -1 AND werein = 12"), 1);
}

// Writers trim blanks only: a tab or line break inside or at the end of a value is part of it, so it
// is stored as given and a unit number that carries one is not the stock unit without it.
TEST_P(UnitWriters, TabsAndLineBreaksInValuesAreKept)
{
    const hemora::guard::SetUp writersAlone(db());  // the writers' rows, without the gates that decide them
    stock("K1", "EK");
    struct Case {
        const char* knr;      // as typed
        const char* stored;   // as the movement row keeps it
        const char* standort;
        const char* standortStored;
        bool marksStock;
    };
    const Case cases[] = {
        {" K1 ", "K1", " R1 ", "R1", true},
        {"K1\t", "K1\t", "R1\t", "R1\t", false},
        {"\tK1", "\tK1", "\tR1", "\tR1", false},
        {"K1\r\n", "K1\r\n", "R1\n", "R1\n", false},
        {" K\t1 ", "K\t1", " R\t1 ", "R\t1", false},
    };
    for (const Case& c : cases) {
        // PrintToString writes tabs and line breaks as escapes, so a failing case can be
        // recognised in the output.
        SCOPED_TRACE(testing::PrintToString(std::string(c.knr)));
        // The first case marks K1 with FK. Without this reset the mark would still be there for
        // the later cases, which expect none.
        db().execute("UPDATE blutban1 SET status = NULL");
        db().execute("DELETE FROM konsbew");
        db().execute("DELETE FROM ban1old");
        write_to_konsbew("10000001", "0001", c.knr, "EK", 0, "", 1, db());
        EXPECT_EQ(errors(), 0) << ErrDesk::instance().protocolText().toStdString();
        EXPECT_EQ(rows("SELECT knr FROM konsbew").text("knr"), c.stored);
        // Only " K1 " is reduced to K1 and finds the stock row. "K1\t" keeps its tab and so
        // matches no unit.
        EXPECT_EQ(count("blutban1", "knr = 'K1' AND status = 'FK'"), c.marksStock ? 1 : 0);
        write_to_ban1old(c.knr, "0-", "", "", "EK", "VER", "31.01.2021", "2021.01.31", "10000001", "0001", "", c.standort,
                         7, "", -1, 0, db(), "", "", "", "", "", "");
        auto rs = rows("SELECT standort FROM ban1old WHERE standort = ?", {c.standortStored});
        ASSERT_EQ(rs.RecordCount(), 1);
        // The text is compared here as well, because a database may treat values as equal that
        // differ at the end.
        EXPECT_EQ(rs.text("standort"), c.standortStored);
    }
}

// A text longer than its column is refused with 3163 through the writer's error handling: nothing
// is stored cut. Values exactly at the column's width are stored whole.
TEST_P(UnitWriters, TextLongerThanItsColumnIsRefusedNotCut)
{
    struct Case {
        const char* what;
        int bgr, standort, lieferschein;
        bool stored;
    };
    // Each refused case goes one character over in a single column, so its error can only come
    // from that column; all others stay at a length the first case stores.
    const Case cases[] = {
        {"all at full width", 20, 30, 40, true},
        {"storage place one too long", 20, 31, 40, false},
        {"blood group one too long", 21, 30, 40, false},
        {"delivery note one too long", 20, 30, 41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute("DELETE FROM ban1old");
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({2});
        write_to_ban1old(QString(30, '9'), QString(c.bgr, 'A'), QString(20, 'c'), QString(10, 'K'), "EK", "VER",
                         "31.01.2021", "2021.01.31", QString(20, 'p'), QString(10, 'a'), QString(20, 'n'),
                         QString(c.standort, 's'), 7, "2020.01.0101:01:01", -1, 0, db(), QString(c.lieferschein, 'l'),
                         "2020.01.0101:01:01", QString(20, 'i'), "", "", "");
        if (c.stored) {
            EXPECT_EQ(errors(), 0) << ErrDesk::instance().protocolText().toStdString();
            auto rs = rows("SELECT * FROM ban1old");
            ASSERT_EQ(rs.RecordCount(), 1);
            EXPECT_EQ(rs.text("BGR"), QString(c.bgr, 'A'));
            EXPECT_EQ(rs.text("STANDORT"), QString(c.standort, 's'));
            EXPECT_EQ(rs.text("LIEFERSCHEIN_NR"), QString(c.lieferschein, 'l'));
            EXPECT_EQ(rs.text("rh"), QString(20, 'c'));
            EXPECT_EQ(rs.text("instnr"), QString(20, 'i'));
        } else {
            EXPECT_EQ(errors(), 1);
            EXPECT_TRUE(ErrDesk::instance().protocolText().contains("3163")) << ErrDesk::instance().protocolText().toStdString();
            // One value that is too long keeps the whole row out, not just that column.
            EXPECT_EQ(count("ban1old"), 0);
        }
    }
}

// TEST_P bodies run only for the parameters a suite is instantiated with, so without this line
// none of the tests above would run.
HEMORA_DB_TEST_SUITE(UnitWriters);

}  // namespace
