// SAP goods movements: the rows the writers leave in SAPMAT_KOMMUNIKATION, read by column as the SAP
// clearing program reads them, the key and counter allocation and the journal, byte for byte.
#include "SapFixture.h"

#include "hospital/sap/mod_SAPMAT_bookings.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"

#include <QDir>
#include <QFile>
#include <set>
#include <thread>

namespace hemora::test {
namespace {

using namespace mod_SAPMAT;
using K = SAPMATKopfdaten;
using B = SAPMATBuchungsdaten;

// Calls the SAPMAT writers and their helpers and compares what they leave behind: rows in
// SAPMAT_KOMMUNIKATION, used keys and counters, journal lines and message boxes. SetUp stores the
// settings and master rows from which the writers complete a booking; the tests read the result
// back through bookings, last and journal. Writers that copy an earlier booking first need
// ReadSAPMATBuchung to fill the K and B records they receive. The expected texts assume the clock
// at 2026-03-31 10:15:00 and workstation WS1. Keys and counters run on within a test, so the order
// of calls decides the expected numbers.
struct SapBookings : SapTest {
    QTemporaryDir logDir;
    void SetUp() override
    {
        SapTest::SetUp();
        // Leaving the base SetUp by a skip does not leave this one; the rows below need a
        // database.
        if (IsSkipped()) return;
        // The plant of the blood depot. It comes back as WEREIN and WERK, and filled up to 0007 in
        // the file name.
        settings::setText(QStringLiteral("SAPMAT_SAPWERK4BLUTDEPOT"), QStringLiteral("7"));
        settings::setText(QStringLiteral("SAPMAT_SAPKOSTENSTELLE4BLUTDEPOT"), QStringLiteral("KST1"));
        // The setting has to end with the separator, as the journal's file name is simply expected
        // inside this folder.
        settings::setText(QStringLiteral("SAPMAT_SQL_LOG_PFAD"), logDir.path() + QLatin1Char('/'));
        // I1 is an external house and I2 an internal one. Their supplier, cost centre and plant
        // differ in every value, so a booking that reads the wrong house shows up in the expected
        // fields.
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern", "SAPMAT_LIEFERANTNR", "SAPMAT_KOSTENSTELLE", "SAPMAT_SAPWERK"},
            {QStringLiteral("I1"), QStringLiteral("Extern"), -1, -1, QStringLiteral("L100"), QStringLiteral("K200"), QStringLiteral("W2")});
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern", "SAPMAT_LIEFERANTNR", "SAPMAT_KOSTENSTELLE", "SAPMAT_SAPWERK"},
            {QStringLiteral("I2"), QStringLiteral("Intern"), -1, 0, QStringLiteral("L200"), QStringLiteral("K300"), QStringLiteral("W3")});
        // BC1 is the bar code that bookings such as WAIC put into KONSERVE_SPENDENNR, though no
        // bar code is passed to them.
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "BARTTYP", "KR_TEST", "aktiv"},
            {QStringLiteral("EK"), QStringLiteral("Erythrozyten"), QStringLiteral("BC1"), QStringLiteral("EKT"), -1, -1});
        // Supplies material number M1. The stored blood group is "A +", while several writers
        // below are given "0 +", so the result tells which of the two was used.
        row("blutban1", {"KNR", "bart", "BGR", "instnr", "sapmaterialnr", "AKTIV"},
            {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("I1"), QStringLiteral("M1"), -1});
        // The account KBB is the blood bank's side of the WAIB and SWAIB bookings.
        row("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("BBANK"), QStringLiteral("KBB"), -1});
        // Holds two pairs of order number and position: B1 and 10 are used by the receipt, RB1 and
        // 20 by the return to the supplier. The row is for 2026, the year of the test's clock.
        row("SAPMAT_LIEFERANT_BESTELLPOS", {"jahr", "INSTNR", "SAPMATERIALNR", "bestellnr", "bestellpos", "bestellretournr",
                                            "bestellretourpos", "aktiv"},
            {QStringLiteral("2026"), QStringLiteral("I1"), QStringLiteral("M1"), QStringLiteral("B1"), QStringLiteral("10"),
             QStringLiteral("RB1"), QStringLiteral("20"), -1});
    }
    // The bookings as the clearing program reads them: column name to value, by key.
    std::vector<QMap<QString, QString>> bookings()
    {
        std::vector<QMap<QString, QString>> out;
        // Keys have a fixed length and begin with the year, so sorting them as text gives the
        // order in which they were allocated.
        const auto rs = db().query(QStringLiteral("SELECT * FROM SAPMAT_KOMMUNIKATION ORDER BY PK"));
        for (const auto& r : rs.rows()) {
            QMap<QString, QString> m;
            // Names are upper-cased so that the checks do not depend on how the database spells
            // them. NULL becomes a text of its own; otherwise it could not be told from an empty
            // string, which many columns are expected to hold.
            for (int i = 0; i < rs.columns().size(); ++i) m[rs.columns().at(i).toUpper()] = r.at(i).isNull() ? QStringLiteral("<NULL>") : r.at(i).toString();
            out.push_back(m);
        }
        return out;
    }
    // Returns the booking with the greatest key, not simply the latest insert. Without bookings
    // the map is empty, and the checks on it fail without reading past the end.
    QMap<QString, QString> last()
    {
        auto all = bookings();
        return all.empty() ? QMap<QString, QString>{} : all.back();
    }
    // Books the standard receipt of unit K1 from house I1. Date and time of arrival are joined
    // without a blank and lie a day before the test's clock, so the two can be told apart. The
    // expiry date passed here does not reach the row: ABLAUFDATUM is expected empty.
    void wee(const QString& lsNr = QStringLiteral("LS1"))
    {
        Write2SAPMAT_WEE(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("2026.03.3009:00:00"), lsNr, QStringLiteral("I1"),
                         QStringLiteral("2026.04.30"), QStringLiteral("A +"), QStringLiteral("EKT"), QStringLiteral("BC1"), db());
    }
    QByteArray journal(bool fallback = false)
    {
        QFile f(logDir.path() + (fallback ? QStringLiteral("/20260331_SAPMATSQLLOG_HEMORALOKAL_WS1.txt")
                                          : QStringLiteral("/20260331_SAPMATSQLLOG_HEMORA_WS1.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // A column missing from the map gives a null QString, which equals "". An expected empty value
    // therefore does not prove that the column exists; the first test counts the columns for that
    // reason.
    void expectFields(const QMap<QString, QString>& row, const std::vector<std::pair<const char*, QString>>& fields, const char* what)
    {
        for (const auto& [name, value] : fields) EXPECT_EQ(row.value(QString::fromLatin1(name)), value) << what << ": " << name;
    }
};

TEST_P(SapBookings, FirstReceiptOfTheYearWithItsRowAndJournal)
{
    // The apostrophe in the delivery note checks the quoting: it must stay single in the row and
    // in the file name and be doubled only in the SQL text of the journal.
    wee(QStringLiteral("LS'1"));
    const auto rows = bookings();
    // Stops the test here if there is no row, since rows[0] is read below.
    ASSERT_EQ(rows.size(), 1u);
    // Parts of fixed width: the plant has four digits, the counter eight, the delivery note is
    // filled with zeros to 13 characters (nine zeros before LS'1), the blood product with x to six
    // and the movement type with x to five.
    const QString name = QStringLiteral("HM_SAP_IN_20260331101500_0007_00000001_000000000LS'1_xxxxEK_xxWEE.TXT");
    // The key is the year followed by eight digits. A new booking starts its own chain, so SENDKEY
    // equals PK. BUCHUNGSDATUM holds the letters JJJJMMDD as they stand and not a date, while
    // BELEGDATUM is the current day.
    const std::vector<std::pair<const char*, QString>> expected = {
        {"PK", "202600000001"}, {"SENDKEY", "202600000001"}, {"KNR", "K1"}, {"BART", "EK"}, {"SAPMATERIALNUMMER", "M1"},
        {"STATUS", "NEU"}, {"WEREIN", "7"}, {"WANNEIN", "2026.03.3009:00:00"}, {"DATEINAME4SENDEN", name},
        {"SAPERRORCODE", ""}, {"SAPERRORTEXT", ""}, {"HMRERRORCODE", ""}, {"HMRERRORTEXT", ""}, {"AKTIV", "-1"},
        {"BELEGDATUM", "20260331"}, {"BUCHUNGSDATUM", "JJJJMMDD"}, {"REFERENZ_BELEGNUMMER", "LS'1"},
        {"BELEGKOPFTEXT", "Wareneingang extern"}, {"TRANSAKTIONSCODE", "MIGO"}, {"MATERIALNUMMER", "M1"}, {"WERK", "7"},
        {"WERKEMPFAENGER", ""}, {"CHB", ""}, {"BEWEGUNGSART", "WEE"}, {"LIEFERANT", "L100"}, {"LSNUMMER", "LS'1"},
        {"MENGE", "1"}, {"MENGENEINHEIT", "PK"}, {"BEWEGUNGSKENNZEICHEN", "B"}, {"ABLAUFDATUM", ""}, {"BESTELLNUMMER", "B1"},
        {"BESTELLPOSITION", "10"}, {"POSITIONSTEXT", "Wareneingang extern"}, {"KOSTENSTELLE_BELASTUNG", "KST1"},
        {"KOSTENSTELLE_ENTLASTUNG", ""}, {"DEBITOR", ""}, {"PATIENTENKENNUNG", ""}, {"KONSERVE_SPENDENNR", "BC1#A +#K1"}};
    expectFields(rows[0], expected, "WEE");
    // The list above names 38 columns, so this check ensures that none is missing and no further
    // one goes unexamined.
    EXPECT_EQ(rows[0].size(), 38);
    // The counter used in the file name is kept as a row of its own for the year.
    EXPECT_EQ(count(QStringLiteral("SAPMAT_LFDNR4DATEINAME"), QStringLiteral("JAHR = '2026' AND LFDNR = '00000001'")), 1);

    // The statement is compared as text, so the order of the columns and the quotes around every
    // value, even -1, are part of the expectation.
    const QByteArray insert =
        "INSERT INTO SAPMAT_KOMMUNIKATION (PK, SENDKEY, KNR, BART, SAPMATERIALNUMMER, STATUS, WEREIN, WANNEIN, "
        "DATEINAME4SENDEN, SAPERRORCODE, SAPERRORTEXT, HMRERRORCODE, HMRERRORTEXT, AKTIV, BELEGDATUM, BUCHUNGSDATUM, "
        "REFERENZ_BELEGNUMMER, BELEGKOPFTEXT, TRANSAKTIONSCODE, MATERIALNUMMER, WERK, WERKEMPFAENGER, CHB, BEWEGUNGSART, "
        "LIEFERANT, LSNUMMER, MENGE, MENGENEINHEIT, BEWEGUNGSKENNZEICHEN, ABLAUFDATUM, BESTELLNUMMER, BESTELLPOSITION, "
        "POSITIONSTEXT, KOSTENSTELLE_BELASTUNG, KOSTENSTELLE_ENTLASTUNG, DEBITOR, PATIENTENKENNUNG, KONSERVE_SPENDENNR) values "
        "('202600000001','202600000001','K1','EK','M1','NEU','7','2026.03.3009:00:00',"
        "'HM_SAP_IN_20260331101500_0007_00000001_000000000LS''1_xxxxEK_xxWEE.TXT','','','','','-1','20260331','JJJJMMDD',"
        "'LS''1','Wareneingang extern','MIGO','M1','7','','','WEE','L100','LS''1','1','PK','B','','B1','10',"
        "'Wareneingang extern','KST1','','','','BC1#A +#K1')";
    // Each journal line holds key, running number and statement, separated by tabs and ended with
    // CR LF. The second statement switches off older rows of the chain. It is written for the
    // first row as well, although no smaller key exists there.
    EXPECT_EQ(journal(), QByteArray("202600000001\t1\t") + insert + "\r\n" +
                             "202600000001\t2\tUpdate SAPMAT_KOMMUNIKATION set aktiv = 0 where SENDKEY = '202600000001' and "
                             "pk < '202600000001'\r\n");
    EXPECT_EQ(journal(true), "<none>");
    EXPECT_TRUE(shown().isEmpty());
}

TEST_P(SapBookings, NewRecordsOfEveryOtherMovementType)
{
    struct Case {
        const char* type;
        // Kept as a function because the loop must first empty the tables and only then make the
        // booking.
        std::function<void()> write;
        std::vector<std::pair<const char*, QString>> fields;
    };
    // The bar code comes from blutart, the blood group from the argument: "0 +" and not the stored
    // "A +".
    const QString bc = QStringLiteral("BC1#0 +#K1");
    const std::vector<Case> cases = {
        {"WAID",
         [&] {
             // The bar code argument is empty and stays so, giving "#A +#K1". WAID also differs
             // from the others in having its own status, no file name and the arrival time passed
             // to it.
             Write2SAPMAT_WAID(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("2026.03.3009:00:00"), QStringLiteral("LS2"),
                               QStringLiteral("I2"), QString(), QStringLiteral("A +"), QStringLiteral("EKT"), QString(), db());
         },
         {{"STATUS", "WAID"}, {"DATEINAME4SENDEN", ""}, {"BELEGKOPFTEXT", "Wareneingang intern"}, {"TRANSAKTIONSCODE", "F02"},
          {"WERK", "7"}, {"WERKEMPFAENGER", "W3"}, {"LIEFERANT", "L200"}, {"LSNUMMER", "LS2"}, {"REFERENZ_BELEGNUMMER", "LS2"},
          {"KOSTENSTELLE_BELASTUNG", "KST1"}, {"KOSTENSTELLE_ENTLASTUNG", "K300"}, {"BEWEGUNGSKENNZEICHEN", ""},
          {"KONSERVE_SPENDENNR", "#A +#K1"}, {"WANNEIN", "2026.03.3009:00:00"}}},
        {"WAIB",
         [&] { Write2SAPMAT_WAIB(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("D#1"), QString(), db()); },
         {{"STATUS", "NEU"}, {"BELEGKOPFTEXT", "Verwurf Blutbank"}, {"TRANSAKTIONSCODE", "KB11N"}, {"KOSTENSTELLE_BELASTUNG", "KBB"},
          {"KOSTENSTELLE_ENTLASTUNG", "KST1"}, {"KONSERVE_SPENDENNR", "D#1"}, {"LIEFERANT", ""}, {"LSNUMMER", ""},
          {"BESTELLNUMMER", ""}, {"REFERENZ_BELEGNUMMER", ""}}},
        {"SWAIB",
         [&] { Write2SAPMAT_SWAIB(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("D#1"), QStringLiteral("KIS9"), db()); },
         {{"BELEGKOPFTEXT", "Storno Verw Blutbank"}, {"KOSTENSTELLE_BELASTUNG", "KST1"}, {"KOSTENSTELLE_ENTLASTUNG", "KBB"},
          {"PATIENTENKENNUNG", "KIS9"}}},
        {"WAIC",
         [&] {
             // Delivery note and house are passed, yet LIEFERANT and LSNUMMER stay empty for this
             // type. The file name carries the unit number K1 in place of the delivery note.
             Write2SAPMAT_WAIC(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("LS1"), QStringLiteral("I1"),
                               QStringLiteral("0 +"), QStringLiteral("W-KST"), QStringLiteral("KIS9"), db());
         },
         {{"BELEGKOPFTEXT", "Verwurf Kostenstelle"}, {"KOSTENSTELLE_BELASTUNG", "W-KST"}, {"KOSTENSTELLE_ENTLASTUNG", "KST1"},
          {"LIEFERANT", ""}, {"LSNUMMER", ""}, {"PATIENTENKENNUNG", "KIS9"}, {"KONSERVE_SPENDENNR", bc},
          {"DATEINAME4SENDEN", "HM_SAP_IN_20260331101500_0007_00000001_00000000000K1_xxxxEK_xWAIC.TXT"}}},
        {"SWAIC",
         [&] {
             // A cancellation books the same amount the other way round: W-KST moves from the
             // debited to the credited side and KST1 takes its place.
             Write2SAPMAT_SWAIC(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("LS1"), QStringLiteral("I1"),
                                QStringLiteral("0 +"), QStringLiteral("W-KST"), QStringLiteral("KIS9"), db());
         },
         {{"BELEGKOPFTEXT", "Storno VRN Kostenstelle"}, {"KOSTENSTELLE_BELASTUNG", "KST1"}, {"KOSTENSTELLE_ENTLASTUNG", "W-KST"}}},
        {"WAIA",
         [&] {
             // Takes the same arguments as WAIC but does store supplier and delivery note. The
             // file name still uses the unit number, as the check in the loop requires.
             Write2SAPMAT_WAIA(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("LS1"), QStringLiteral("I1"),
                               QStringLiteral("0 +"), QStringLiteral("W-KST"), QStringLiteral("KIS9"), db());
         },
         {{"BELEGKOPFTEXT", "Verbrauch Kostenstelle"}, {"LIEFERANT", "L100"}, {"LSNUMMER", "LS1"}, {"KONSERVE_SPENDENNR", bc},
          {"KOSTENSTELLE_BELASTUNG", "W-KST"}}},
        {"SWAIA",
         [&] {
             // Header text and position text differ here: the header has the shortened "Storno Ver
             // Kostenstelle", the position the full wording.
             Write2SAPMAT_SWAIA(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("LS1"), QStringLiteral("I1"),
                                QStringLiteral("0 +"), QStringLiteral("W-KST"), QStringLiteral("KIS9"), db());
         },
         {{"BELEGKOPFTEXT", "Storno Ver Kostenstelle"}, {"POSITIONSTEXT", "Storno Verbrauch Kostenstelle"},
          {"KOSTENSTELLE_BELASTUNG", "KST1"}, {"KOSTENSTELLE_ENTLASTUNG", "W-KST"}, {"LIEFERANT", "L100"}}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION"));
        // Emptying the counters makes every file name start again at 00000001. The keys are not
        // reset and go on rising, which is why SENDKEY is compared with PK and not with a fixed
        // number.
        db().execute(QStringLiteral("DELETE FROM SAPMAT_LFDNR4DATEINAME"));
        c.write();
        const auto row = last();
        EXPECT_EQ(row.value("BEWEGUNGSART"), QLatin1String(c.type));
        EXPECT_EQ(row.value("KNR"), "K1") << c.type;
        EXPECT_EQ(row.value("SAPMATERIALNUMMER"), "M1") << c.type;
        EXPECT_EQ(row.value("MATERIALNUMMER"), "M1") << c.type;
        EXPECT_EQ(row.value("BUCHUNGSDATUM"), "JJJJMMDD") << c.type;
        EXPECT_EQ(row.value("SENDKEY"), row.value("PK")) << c.type;
        // The other types take the time of the booking itself, 10:15:00 on 31 March, and get a
        // file name at once.
        if (QLatin1String(c.type) != QLatin1String("WAID")) {
            EXPECT_EQ(row.value("WANNEIN"), "2026.03.3110:15:00") << c.type;
            EXPECT_TRUE(row.value("DATEINAME4SENDEN").startsWith("HM_SAP_IN_20260331101500_0007_00000001_00000000000K1_xxxxEK_"))
                << c.type;
        }
        expectFields(row, c.fields, c.type);
    }
    EXPECT_TRUE(shown().isEmpty());
}

TEST_P(SapBookings, CopiedRecordsKeepTheStoredBookingAndSetTheirOwnFields)
{
    // The receipt is the source for RWEE and SWEE below. It takes counter 1.
    wee();
    // A forwarding to an external house, as it reaches the table from outside.
    db().execute(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION (PK, SENDKEY, KNR, BART, BEWEGUNGSART, AKTIV, WERK, "
                                "WERKEMPFAENGER, KOSTENSTELLE_BELASTUNG, KOSTENSTELLE_ENTLASTUNG, LSNUMMER, KONSERVE_SPENDENNR) "
                                "VALUES ('202500000009', '202500000009', 'K1', 'EK', 'WAE', -1, 'W9', 'W8', 'DEB', 'CRED', 'LSX', 'SP')"));
    // Source for the SWAID case. It gets a key but, having no file name, takes no counter.
    Write2SAPMAT_WAID(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("2026.03.3009:00:00"), QStringLiteral("LS2"),
                      QStringLiteral("I2"), QString(), QStringLiteral("A +"), QStringLiteral("EKT"), QString(), db());
    struct Case {
        const char* from;
        const char* type;
        std::function<void(K&, B&)> write;
        std::vector<std::pair<const char*, QString>> fields;
    };
    // The order matters: SRWEE reads the booking written by RWEE, and SRWAE the one by RWAE. It
    // also fixes the counters. The receipt has 1, then RWEE 2, SWEE 3 and SRWEE 4, so SWAE gets
    // 00000005; RWAE and SRWAE follow, and SWAID gets 00000008. SWAE exchanges the two cost
    // centres but keeps the plants, whereas SWAID exchanges both.
    const std::vector<Case> cases = {
        {"WEE", "RWEE", [&](K& k, B& b) { Write2SAPMAT_RWEE(k, b, QStringLiteral("I1"), db()); },
         {{"BELEGKOPFTEXT", "Retoure Lieferant"}, {"TRANSAKTIONSCODE", "MIGO"}, {"KOSTENSTELLE_BELASTUNG", ""},
          {"KOSTENSTELLE_ENTLASTUNG", "KST1"}, {"BESTELLNUMMER", "RB1"}, {"BESTELLPOSITION", "20"}, {"REFERENZ_BELEGNUMMER", "LS1"},
          {"LIEFERANT", "L100"}, {"LSNUMMER", "LS1"}, {"KONSERVE_SPENDENNR", "BC1#A +#K1"}, {"BEWEGUNGSKENNZEICHEN", ""},
          {"WERK", "7"}, {"WANNEIN", "2026.03.3110:15:00"}}},
        {"WEE", "SWEE", [&](K& k, B& b) { Write2SAPMAT_SWEE(k, b, db()); },
         {{"BELEGKOPFTEXT", "Storno WE extern"}, {"KOSTENSTELLE_ENTLASTUNG", "KST1"}, {"BESTELLNUMMER", "B1"}}},
        {"RWEE", "SRWEE", [&](K& k, B& b) { Write2SAPMAT_SRWEE(k, b, db()); },
         {{"BELEGKOPFTEXT", "Storno Ret Lieferant"}, {"KOSTENSTELLE_BELASTUNG", "KST1"}, {"KOSTENSTELLE_ENTLASTUNG", ""},
          {"BESTELLNUMMER", "RB1"}}},
        {"WAE", "SWAE", [&](K& k, B& b) { Write2SAPMAT_SWAE(k, b, db()); },
         {{"BELEGKOPFTEXT", "Storno WTG LGA-extern"}, {"TRANSAKTIONSCODE", "KB11N"}, {"KOSTENSTELLE_BELASTUNG", "CRED"},
          {"KOSTENSTELLE_ENTLASTUNG", "DEB"}, {"WERK", "W9"}, {"WERKEMPFAENGER", "W8"}, {"KONSERVE_SPENDENNR", "SP"},
          {"DATEINAME4SENDEN", "HM_SAP_IN_20260331101500_0007_00000005_0000000000LSX_xxxxEK_xSWAE.TXT"}}},
        {"WAE", "RWAE", [&](K& k, B& b) { Write2SAPMAT_RWAE(k, b, db()); },
         {{"BELEGKOPFTEXT", "Retoure WTG LGA-extern"}, {"KOSTENSTELLE_BELASTUNG", "CRED"}}},
        {"RWAE", "SRWAE", [&](K& k, B& b) { Write2SAPMAT_SRWAE(k, b, db()); },
         {{"BELEGKOPFTEXT", "Storno RET WTG LGA-extern"}, {"KOSTENSTELLE_BELASTUNG", "DEB"}, {"KOSTENSTELLE_ENTLASTUNG", "CRED"}}},
        {"WAID", "SWAID", [&](K& k, B& b) { Write2SAPMAT_SWAID(k, b, db()); },
         {{"STATUS", "NEU"}, {"BELEGKOPFTEXT", "Storno WTG LGA-intern"}, {"TRANSAKTIONSCODE", "F02"}, {"WERK", "W3"},
          {"WERKEMPFAENGER", "7"}, {"KOSTENSTELLE_BELASTUNG", "K300"}, {"KOSTENSTELLE_ENTLASTUNG", "KST1"},
          {"DATEINAME4SENDEN", "HM_SAP_IN_20260331101500_0007_00000008_0000000000LS2_xxxxEK_SWAID.TXT"}}},
    };
    for (const Case& c : cases) {
        // New records for every case, so no field of an earlier booking can slip into the next
        // copy.
        K k;
        B b;
        ReadSAPMATBuchung(QStringLiteral("K1"), QStringLiteral("EK"), QString::fromLatin1(c.from), k, b, db());
        // Makes sure the source booking was found; without it the writer would copy empty records
        // and the later messages would mislead.
        ASSERT_FALSE(k[K::KNR].isEmpty()) << c.from;
        // Remembered before the call, because the writer receives k by reference and can replace
        // the key in it.
        const QString priorKey = k[K::SENDKEY];
        c.write(k, b);
        const auto row = last();
        EXPECT_EQ(row.value("BEWEGUNGSART"), QLatin1String(c.type));
        EXPECT_EQ(row.value("SENDKEY"), row.value("PK")) << c.type << ": a chain of its own";
        // Deactivation follows SENDKEY. As the new row has a different one, the source must still
        // be there exactly once with AKTIV -1.
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("SENDKEY = ? AND AKTIV = -1"), {priorKey}), 1)
            << c.type << ": the copied booking stays active";
        EXPECT_EQ(row.value("STATUS"), "NEU") << c.type;
        expectFields(row, c.fields, c.type);
    }
    EXPECT_TRUE(shown().isEmpty());
}

TEST_P(SapBookings, RefusedBookingsAreReportedAndNothingIsStored)
{
    // Only the booking table refuses rows. Keys can still be taken, so their number shows how many
    // tries were made.
    refuseInserts(QStringLiteral("SAPMAT_KOMMUNIKATION"));
    // WEE tries four times before it reports (each try takes a key of its own).
    wee();
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION_PK")), 4);
    // Four tries but a single message: the failures in between are not reported to the user.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).title, "Fehler bei Erstellung des Buchungssatzes für die SAPMaterialschnittstelle");
    EXPECT_TRUE(shown().at(0).startsWith("Konserve EK K1\r\nError = ")) << shown().at(0).toStdString();
    // The message must carry the number of the real error; a 0 would mean it was lost on the way
    // to the message box.
    EXPECT_FALSE(shown().at(0).contains("Error = 0\r\n"));
    // Any other writer reports after one try.
    platform::script::clearShown();
    Write2SAPMAT_WAIB(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("D#1"), QString(), db());
    // The four keys of the receipt plus one for this booking.
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION_PK")), 5);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 0);
    // A statement that the database refuses leaves no line in the journal.
    EXPECT_EQ(journal(), "<none>");
}

TEST_P(SapBookings, KeyAllocation)
{
    // A key table that refuses an insert for another reason gives no key at once.
    refuseInserts(QStringLiteral("SAPMAT_KOMMUNIKATION_PK"));
    K k;
    B b;
    QString code, text;
    // The data record comes first here and the header second, the reverse of the order used by the
    // writers and by ReadSAPMATBuchung.
    Insert2SAPMATKommunikation(b, k, code, text);
    EXPECT_EQ(code, "HMR_1");
    EXPECT_EQ(text, "Es konnte kein Primary Key für SAPMAT_KOMMUNIKATION bestimmt werden !!");
    // The server form names the table and uses lower case, while the other database drops a
    // trigger by its name alone.
    const QString drop = isServer() ? QStringLiteral("DROP TRIGGER refuse_sapmat_kommunikation_pk ON sapmat_kommunikation_pk")
                                    : QStringLiteral("DROP TRIGGER refuse_SAPMAT_KOMMUNIKATION_PK");
    db().execute(drop);
    // A key refused as taken is tried again with a fresh greatest key, a bounded number of times.
    refuseInserts(QStringLiteral("SAPMAT_KOMMUNIKATION_PK"), QStringLiteral("1 = 1"), true);
    // Emptied so that the HMR_1 below can only come from the second call.
    code.clear();
    Insert2SAPMATKommunikation(b, k, code, text);
    EXPECT_EQ(code, "HMR_1");
    db().execute(drop);
    // The eight digits of a year used up: no key either.
    db().execute(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION_PK (PK) VALUES ('202699999999')"));
    // The next key after 202699999999 would need a ninth digit and run into the following year's
    // range, so the function returns no value.
    EXPECT_FALSE(GetPK4SAPMATKommunikation().has_value());
    // Removes the exhausted range; with it the next calls would again get no key.
    db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION_PK"));
    // Last year's keys do not count.
    db().execute(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION_PK (PK) VALUES ('202500000777')"));
    // The next key is one above the greatest key of the current year. 202500000777 belongs to
    // 2025, so counting starts at 1.
    EXPECT_EQ(GetPK4SAPMATKommunikation().value_or("-"), "202600000001");
    // Taking a key already uses it up, even though no booking was stored with the first one.
    EXPECT_EQ(GetPK4SAPMATKommunikation().value_or("-"), "202600000002");
}

TEST_P(SapBookings, TwoWorkstationsAllocatingAtOnceGetDistinctKeysAndCounters)
{
    std::vector<QString> a, b;
    const auto work = [](std::vector<QString>& into) {
        for (int i = 0; i < 8; ++i) {
            into.push_back(GetPK4SAPMATKommunikation().value_or(QStringLiteral("none")));
            // The C keeps counters and keys apart in the common set, so that neither can hide a
            // duplicate of the other.
            into.push_back(QStringLiteral("C") + GetLfdNr4Dateiname());
        }
    };
    // Each thread fills only its own list, and both are read after the joins, so the lists need no
    // lock.
    std::thread t1([&] { work(a); });
    std::thread t2([&] { work(b); });
    t1.join();
    t2.join();
    std::set<QString> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // Two threads with eight rounds of one key and one counter make 32 values. A number given out
    // twice would make the set smaller.
    EXPECT_EQ(all.size(), 32u);
    EXPECT_FALSE(all.count(QStringLiteral("none")));
    // Sixteen keys were asked for and number 16 is among them; together with the distinct values
    // this shows a series that starts at 1.
    EXPECT_TRUE(all.count(QStringLiteral("202600000016")));
    EXPECT_TRUE(all.count(QStringLiteral("C00000016")));
}

TEST_P(SapBookings, AJournalThatCannotBeWrittenUndoesTheBooking)
{
    // The journal's name taken by a folder: the lines go to the fallback journal.
    QDir(logDir.path()).mkdir(QStringLiteral("20260331_SAPMATSQLLOG_HEMORA_WS1.txt"));
    wee();
    // The database accepted the insert, but the booking is taken back because its journal line
    // could not be written where it belongs.
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 0);
    // The fallback journal keeps the statement even though its row is gone, so a line there does
    // not mean a stored booking.
    EXPECT_TRUE(journal(true).startsWith("202600000001\t1\tINSERT INTO SAPMAT_KOMMUNIKATION (PK, "));
    EXPECT_EQ(shown().size(), 1);
    EXPECT_FALSE(shown().at(0).contains("Error = 0\r\n"));

    // A missing folder: nothing stored, neither journal written, the file error in the result.
    settings::setText(QStringLiteral("SAPMAT_SQL_LOG_PFAD"), logDir.path() + QStringLiteral("/fehlt/"));
    K k;
    B b;
    k[K::KNR] = QStringLiteral("K1");
    QString code, text;
    Insert2SAPMATKommunikation(b, k, code, text);
    // The code is the file error's number as text, not one of the HMR codes.
    EXPECT_EQ(code, QString::number(hemora::err::PathFileAccess));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 0);
    // The writer must not create a missing journal folder by itself.
    EXPECT_FALSE(QDir(logDir.path() + QStringLiteral("/fehlt")).exists());
}

// A booking inside a unit of work is stored on the unit's connection; one asked for on another
// connection while the unit is open raises at once: a unit of its own would wait for the open
// unit's locks, and its refusal would become a message box inside the unit.
TEST_P(SapBookings, ABookingOnAnotherConnectionInsideAUnitRaisesAndStoresNothing)
{
    // A second connection to the same database, so that the open unit and the booking belong to
    // different connections.
    db::Database other = openAnother();
    try {
        // wee books through the fixture's db(), while the open transaction belongs to other.
        other.transaction([&] { wee(); });
        // Reached only when nothing was raised; the test would otherwise pass without having
        // checked anything.
        ADD_FAILURE() << "the booking went through";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::InternalError);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Zweite Verbindung innerhalb einer offenen Transaktion: "))) << e.description().toStdString();
    }
    // The exception has to travel up to the caller; a writer that turned it into its usual message
    // would leave an entry here.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 0);
    // On the unit's own connection it is stored with the unit.
    db().transaction([&] { wee(); });
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 1);
    other.close();
}

TEST_P(SapBookings, ChainAndSendFileName)
{
    K k;
    B b;
    // Ten characters longer than the column takes: 50 of the 60 are expected in the row, and the
    // booking succeeds without an error.
    b.set(B::POSITIONSTEXT, QString(60, QLatin1Char('p')));
    // Only the blanks at the end are removed; those in front stay, giving "  L1".
    b.set(B::LSNUMMER, QStringLiteral("  L1  "));
    QString code, text;
    Insert2SAPMATKommunikation(b, k, code, text);
    ASSERT_EQ(code, "0");
    // SENDKEY was empty on entry, so the call starts a chain and writes the new key back into k.
    EXPECT_EQ(k[K::SENDKEY], "202600000001");
    EXPECT_EQ(last().value("POSITIONSTEXT"), QString(50, QLatin1Char('p')));
    EXPECT_EQ(last().value("LSNUMMER"), "  L1");
    // A row of the same chain deactivates the older ones.
    K k2;
    // A SENDKEY already set is kept and joins the new row to that chain. The first row then gets
    // AKTIV 0, as its key is smaller.
    k2[K::SENDKEY] = QStringLiteral("202600000001");
    Insert2SAPMATKommunikation(b, k2, code, text);
    ASSERT_EQ(code, "0");
    const auto rows = bookings();
    EXPECT_EQ(rows[0].value("AKTIV"), "0");
    EXPECT_EQ(rows[1].value("AKTIV"), "-1");

    // A number longer than 13 characters is kept whole and not cut. The counter is still 1,
    // because the two inserts above took keys but no file name.
    EXPECT_EQ(GetDateiname4Senden(QStringLiteral("7"), QStringLiteral("123456789012345"), QStringLiteral("E"), QStringLiteral("WAIC")),
              "HM_SAP_IN_20260331101500_0007_00000001_123456789012345_xxxxxE_xWAIC.TXT");
    // The separate parts add up to 69: 10 for the prefix, 14 for the time, 4, 8, 13, 6 and 5 for
    // the filled fields, 6 underscores less the one in the prefix, and 4 for the ending.
    EXPECT_EQ(GetDateiname4Senden(QStringLiteral("12 "), QStringLiteral("12345"), QStringLiteral("AB12"), QStringLiteral("WEE")).size(), 69);
}

HEMORA_DB_TEST_SUITE(SapBookings);

}  // namespace
}  // namespace hemora::test
