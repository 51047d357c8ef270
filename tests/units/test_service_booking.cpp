// The service booking: catalogue lookup, patient and admission, the merge modes and the service
// and failure logs, and the ward at the administration.
#include "core/ErrDesk.h"
#include "core/ErrDeskWindow.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "data/LookupFixture.h"
#include "data/Module5.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "units/TransfusionTables.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace hemora::test {
namespace {

namespace L = Mod_Write_and_Check_Leistung;

// Exercises the service booking against a database: each test starts from seeded patient,
// admission, ward and catalogue rows, books, and compares the patend table, the log files or the
// prompts with literal expectations. The fixture sets the process-wide workstation, user, billing
// values and random source before a test and resets them afterwards. The merge cases run in one
// test and therefore empty the table and the service log and reset the settings for each case. The
// later tests cover failed lookups, two connections, the ward lookup, the hook and the behaviour
// inside a transaction. A log that cannot be opened reads as empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ServiceBooking : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addTransfusionTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // seeding below would still run.
        if (IsSkipped()) return;
        gWorkstation = QStringLiteral("WS1");
        gUserCode = QStringLiteral("12");
        gAcuteIssueMode = 0;
        gBillingUnitNr.clear();
        gBillingAdminDate.clear();
        // A constant random source keeps generated text repeatable, so that a whole logged
        // statement can be compared with a literal.
        Module5::setRandomForTest([] { return 0.5; });
        // The logs are files and outlive a test; lines left by an earlier one would be read
        // together with the new ones.
        QFile::remove(L::serviceLogPath());
        QFile::remove(L::failureLogPath());
        // The three EK entries differ only in reference and aktiv. An ordinary unit booking finds
        // 2001, the one with -1; the other two are reached only by the unit variants in the merge
        // cases.
        for (const auto& [code, ref, aktiv] : std::initializer_list<std::tuple<const char*, const char*, int>>{
                 {"KP/L", "1001", -1}, {"BS/AB0", "3001", -1}, {"EK", "2001", -1}, {"EK", "2002", -2}, {"EK", "2009", 9}})
            row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {QString::fromLatin1(code), QString::fromLatin1(ref), aktiv});
        // The apostrophe in the name is deliberate test data: it has to be doubled in the logged
        // insert statement and come back single from the table.
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gebdat", "Geschlecht", "Bgr", "svnr", "dvnr1", "aktiv"},
            {QStringLiteral("IP1"), QStringLiteral("P1"), QStringLiteral("O'Brien"), QStringLiteral("Eva"),
             QStringLiteral("1970.01.02"), QStringLiteral("W"), QStringLiteral("A +"), QStringLiteral("SV1"), QStringLiteral("LIC1"), -1});
        row("titel", {"intpst", "titel"}, {QStringLiteral("IP1"), QStringLiteral("Dr.")});
        // Admission 0001 with K1 and class A, the ward CHIR and its account 4711 give the ending
        // K1|A|CHIR|4711 of most expected rows. Changing one of these seeds changes the
        // expectations throughout the tests.
        admission("P1", "0001", "2026.03.01", "A", "K1");
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("CHIR"), -1});
        row("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("CHIR"), QStringLiteral("4711"), -1});
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp has skipped, so the resets here must also be
        // valid for a test that never set the values.
        Module5::setRandomForTest(nullptr);
        gWorkstation.clear();
        gUserCode.clear();
        gAcuteIssueMode = 0;
        gBillingUnitNr.clear();
        gBillingAdminDate.clear();
        LookupTest::TearDown();
    }

public:
    // The default aktiv of -1 makes this the current row of the admission; passing 0 stores a
    // superseded version beside it.
    void admission(const char* pnr, const char* auf, const char* eindat, const char* klasse, const char* kisnr, int aktiv = -1)
    {
        row("Patdat", {"pnr", "Aufnahme", "Eindat", "Klasse", "kisnr", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(eindat), QString::fromLatin1(klasse),
             QString::fromLatin1(kisnr), aktiv});
    }
    // An earlier row of patend: count, service, stamp, exported (komplika -1) or taken (sendkey).
    void priorRow(long akut, const char* ref, const char* wannein, bool exported = false, const char* sendkey = nullptr,
                  const char* knr = "")
    {
        // Klasse, station and konto are left out, so such a row ends in K1||| when services()
        // lists it. That tells an earlier row from one the booking wrote, which carries the class,
        // ward and account.
        row("patend", {"INTPAEND", "pnr", "aufnahme", "akut", "indikation", "kisnr", "wannein", "komplika", "sendkey", "anm", "knr", "aktiv"},
            {QStringLiteral("old") + QString::fromLatin1(wannein), QStringLiteral("P1"), QStringLiteral("0001"),
             static_cast<qlonglong>(akut), QString::fromLatin1(ref), QStringLiteral("K1"), QString::fromLatin1(wannein),
             exported ? QVariant(-1) : QVariant(), sendkey ? QVariant(QString::fromLatin1(sendkey)) : QVariant(), QString(""),
             QString::fromLatin1(knr), -1});
    }
    // Lists the whole table, one string per row: eleven cells joined by bars, plus "|exported"
    // when komplika is not NULL. NULL and empty text both appear as an empty cell. The order is by
    // stamp and then by key, so expected rows must be written in stamp order, not in the order of
    // booking.
    QStringList services()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral(
            "SELECT aufnahme, akut, indikation, wannein, anm, knr, veradat, kisnr, Klasse, station, konto, komplika FROM patend "
            "ORDER BY wannein, INTPAEND"));
        for (const auto& r : rs.rows()) {
            QStringList cells;
            for (int i = 0; i < 11; ++i) cells << r.at(i).toString();
            out << cells.join(QLatin1Char('|')) + (r.at(11).isNull() ? QString() : QStringLiteral("|exported"));
        }
        return out;
    }
    // The service log's lines cut to their first `n` characters (the heads that name the path).
    QStringList logHeads(int n = 28)
    {
        QStringList out;
        // Latin-1 turns each byte into one character, which the ü in "wannein aus übergabe"
        // depends on. The empty part after the final line end is skipped, so the last element is
        // the last line written.
        for (const QString& l : QString::fromLatin1(fileBytes(L::serviceLogPath())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << l.left(n);
        return out;
    }
    // Short form for a booking on P1 and admission 0001. An empty date or time leaves the choice
    // to Write_Leistung. The konserve value of 1 marks a service on a unit: in individual mode a
    // repeated KP/L with 0 gets a second row, while a repeated EK with 1 does not.
    void book(const char* code, long count, const char* date = "", const char* time = "", const char* lsnr = "", short konserve = 0,
              const char* pnr = "P1", const char* auf = "0001")
    {
        L::Write_Leistung(QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(code), count,
                          QString::fromLatin1(date), QString::fromLatin1(time), QString::fromLatin1(lsnr), konserve, db());
    }
};

TEST_P(ServiceBooking, NewRowAndItsLogLinesByteForByte)
{
    // Date and time are stored as one stamp without a blank between them, so 2026.03.20 and 09:00
    // become 2026.03.2009:00.
    book("KP/L", 1, "2026.03.20", "09:00");
    EXPECT_EQ(services(), QStringList{"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"});
    // This is the search for an open row: not exported, without anm, with a blank sendkey and
    // active. The stamp is not among the conditions, which is why in the default mode a booking at
    // 10:00 finds the row of 09:00 and is dropped.
    const QString open = QStringLiteral(
        "SELECT Akut, Aufnahme, wannein, INTPAEND FROM patend WHERE pnr = 'P1' AND indikation = '1001' AND kisnr = 'K1' AND "
        "komplika IS NULL AND (anm = '' OR anm IS NULL) AND (sendkey IS NULL OR LTRIM(sendkey) = '') AND aktiv = -1 ORDER BY "
        "wannein, INTPAEND");
    // The statement contains a generated intpaend, so this literal holds only while the clock
    // stands at 2026.03.31 10:15 and the random source is constant.
    const QString insert = QStringLiteral(
        "INSERT INTO patend (Pnr, Aufnahme, akut, indikation, veraarzt, aktiv, wannein, intpaend, eindatum, standort, name, "
        "vorname, Patbgr, gebdat, geschlecht, konsbgr, veraanm, abldat, Klasse, kisnr, station, konto, anm, knr, veradat, "
        "bestrahlt) VALUES ('P1', '0001', 1, '1001', '12', -1, '2026.03.2009:00', 'P101260331" "10:15:0012500', 'SV1', 'LIC1', "
        "'O''Brien', 'Eva', 'A +', '1970.01.02', 'W', 'Dr.', '', '2026.03.01', 'A', 'K1', 'CHIR', '4711', '', '', '', 0)");
    // A new row leaves five lines, each ended by CR LF: the reference, the search, the same search
    // again under insert4, the notice that nothing was found, and the insert. The blanks at the
    // line ends count too, since the whole file is compared.
    EXPECT_EQ(QString::fromLatin1(fileBytes(L::serviceLogPath())),
              QStringLiteral("KP/L Ref.Nr.: 1001\r\nSelect Befehl bitte testen ") + open + QStringLiteral("\r\ninsert4 --- nach select ----  ") +
                  open + QStringLiteral("\r\nkein Datensatz gefunden ----  \r\ninsert patend - ") + insert + QStringLiteral("\r\n"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM patend"))->toString(), QStringLiteral("O'Brien"));
}

// One row of the merge table. before seeds rows and bookings makes the calls under test; either
// may be empty. rows is the complete content of patend afterwards, seeded rows included. heads
// covers only the end of the log, and when it is empty the log is not compared.
struct MergeCase {
    const char* name;
    // The keys are ordered by pointer, not by text, so the settings of a case are applied in no
    // particular order and must not depend on one another.
    std::map<const char*, short> settings;
    std::function<void(ServiceBooking&)> before;
    std::function<void(ServiceBooking&)> bookings;
    QStringList rows;
    QStringList heads;  // the lines the last booking added, as heads
};

TEST_P(ServiceBooking, MergeModes)
{
    // The modes differ in what a second booking does to an open row. Sum mode adds in the same
    // minute: 1 and 2 at 09:00 leave one row with 3. Individual mode with sum 1 replaces: 3 at
    // 09:00 and then 2 at 09:30 leave one row with 2 that keeps the stamp 09:00. With the distinct
    // stamp, exported rows at 09:00 and 09:01 push the booking to 09:02, and 23:59 on 31 March
    // rolls over to 00:00 on 1 April.
    const std::vector<MergeCase> cases = {
        {"default: a second booking while the first row is open is dropped", {}, {},
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); t.book("KP/L", 1, "2026.03.20", "10:00"); },
         {"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"}, {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S"}},
        {"an exported row takes no booking: a new row", {}, [](ServiceBooking& t) { t.priorRow(1, "1001", "2026.03.1908:00", false, "X"); },
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); },
         {"0001|1|1001|2026.03.1908:00||||K1|||", "0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"},
         {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "insert4 --- nach select ----", "kein Datensatz gefunden ----",
          "insert patend - INSERT INTO "}},
        {"a date without time is booked at 16:00", {}, {}, [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20"); },
         {"0001|1|1001|2026.03.2016:00||||K1|A|CHIR|4711"}, {}},
        {"neither date nor time: today and now", {}, {}, [](ServiceBooking& t) { t.book("KP/L", 1); },
         {"0001|1|1001|2026.03.3110:15||||K1|A|CHIR|4711"}, {}},
        {"sum mode, same minute: the count is added", {{"SAP_KONS_MELDUNG_LEISTUNG", 2}, {"LEISTUNG_SUMME", 1}}, {},
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); t.book("KP/L", 2, "2026.03.20", "09:00"); },
         {"0001|3|1001|2026.03.2009:00||||K1|A|CHIR|4711"},
         {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "update2 UPDATE patend SET ak", "update5 --- nach select ----",
          "wannein aus tabelle ----  20", "wannein aus übergabe ----  2"}},
        {"sum mode, another minute: a new row", {{"SAP_KONS_MELDUNG_LEISTUNG", 2}, {"LEISTUNG_SUMME", 1}}, {},
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); t.book("KP/L", 1, "2026.03.20", "09:01"); },
         {"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711", "0001|1|1001|2026.03.2009:01||||K1|A|CHIR|4711"},
         {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "insert6 --- nach select ----", "wannein aus tabelle ----  20",
          "wannein aus übergabe ----  2", " Datum ungleich gefunden ---", "insert patend - INSERT INTO "}},
        {"sum mode, a row with count 0 is filled", {{"SAP_KONS_MELDUNG_LEISTUNG", 2}, {"LEISTUNG_SUMME", 1}},
         [](ServiceBooking& t) { t.priorRow(0, "1001", "2026.03.2008:00"); },
         [](ServiceBooking& t) { t.book("KP/L", 4, "2026.03.20", "09:00"); },
         {"0001|4|1001|2026.03.2009:00||||K1|A|CHIR|4711"}, {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "update1 UPDATE patend SET ak"}},
        {"individual mode, sum 0: a service that is not on a unit gets a row each time",
         {{"SAP_KONS_MELDUNG_LEISTUNG", 1}, {"LEISTUNG_EINZELN", 1}}, {},
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); t.book("KP/L", 1, "2026.03.20", "09:00"); },
         {"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711", "0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"},
         {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "insert ued --- nach select -", "kein Datensatz gefunden ----",
          "insert patend - INSERT INTO "}},
        {"individual mode, sum 0: a unit service with an open row is not booked again",
         {{"SAP_KONS_MELDUNG_LEISTUNG", 1}, {"LEISTUNG_EINZELN", 1}}, {},
         [](ServiceBooking& t) { t.book("EK", 1, "2026.03.20", "09:00", "", 1); t.book("EK", 1, "2026.03.20", "09:00", "", 1); },
         {"0001|1|2001|2026.03.2009:00||||K1|A|CHIR|4711"}, {"EK Ref.Nr.: 2001", "Select Befehl bitte testen S"}},
        {"individual mode, sum 1: the count is replaced", {{"SAP_KONS_MELDUNG_LEISTUNG", 1}, {"LEISTUNG_EINZELN", 1}, {"LEISTUNG_SUMME", 1}},
         {}, [](ServiceBooking& t) { t.book("KP/L", 3, "2026.03.20", "09:00"); t.book("KP/L", 2, "2026.03.20", "09:30"); },
         {"0001|2|1001|2026.03.2009:00||||K1|A|CHIR|4711"},
         {"KP/L Ref.Nr.: 1001", "Select Befehl bitte testen S", "update3 --- nach select ----", "wannein aus tabelle ----  20",
          "wannein aus übergabe ----  2", "update3 UPDATE patend SET ak", "update3 2026.03.2009 --- 202"}},
        {"distinct stamp: exported minutes are passed", {{"VARDEN_CHECK_EXIST_SEND_VALUE", 1}, {"LEISTUNG_SUMME", 1}},
         [](ServiceBooking& t) { t.priorRow(1, "1001", "2026.03.2009:00", true); t.priorRow(1, "1001", "2026.03.2009:01", true); },
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.20", "09:00"); },
         {"0001|1|1001|2026.03.2009:00||||K1||||exported", "0001|1|1001|2026.03.2009:01||||K1||||exported", "0001|1|1001|2026.03.2009:02||||K1|A|CHIR|4711"}, {}},
        {"distinct stamp: 23:59 moves to the next day", {{"VARDEN_CHECK_EXIST_SEND_VALUE", 1}, {"LEISTUNG_SUMME", 1}},
         [](ServiceBooking& t) { t.priorRow(1, "1001", "2026.03.3123:59", true); },
         [](ServiceBooking& t) { t.book("KP/L", 1, "2026.03.31", "23:59"); },
         {"0001|1|1001|2026.03.3123:59||||K1||||exported", "0001|1|1001|2026.04.0100:00||||K1|A|CHIR|4711"}, {}},
        {"delivery note, SAP 0: part of the reference", {}, {}, [](ServiceBooking& t) { t.book("EK", 1, "2026.03.20", "09:00", "LS9", 1); },
         {"0001|1|2001-LS9|2026.03.2009:00||||K1|A|CHIR|4711"}, {"EK Ref.Nr.: 2001-LS9", "Select Befehl bitte testen S", "insert4 --- nach select ----", "kein Datensatz gefunden ----", "insert patend - INSERT INTO "}},
        {"delivery note, SAP 1: its own column", {{"SAP_KONS_MELDUNG_LEISTUNG", 1}}, {},
         [](ServiceBooking& t) { t.book("EK", 1, "2026.03.20", "09:00", "LS9", 1); },
         {"0001|1|2001|2026.03.2009:00|LS9|||K1|A|CHIR|4711"}, {"EK Ref.Nr.: 2001-LS9", "Select Befehl bitte testen S", "insert4 --- nach select ----", "kein Datensatz gefunden ----", "insert patend - INSERT INTO "}},
        {"unit variants: -1, -2 and 1 pick their entries, each counted 1", {{"LEIST_KONS_ALL", 1}}, {},
         [](ServiceBooking& t) {
             // Here the count selects the catalogue entry instead of giving an amount: -1 takes
             // 2001, -2 takes 2002 and 1 takes 2009, the entry with aktiv 9. Each row is stored
             // with a count of 1. The minutes differ so that the rows come back in the order of
             // booking.
             t.book("EK", -1, "2026.03.20", "09:00", "", 1);
             t.book("EK", -2, "2026.03.20", "09:01", "", 1);
             t.book("EK", 1, "2026.03.20", "09:02", "", 1);
         },
         {"0001|1|2001|2026.03.2009:00||||K1|A|CHIR|4711", "0001|1|2002|2026.03.2009:01||||K1|A|CHIR|4711",
          "0001|1|2009|2026.03.2009:02||||K1|A|CHIR|4711"}, {}},
        {"a code without a catalogue row books and logs nothing", {}, {}, [](ServiceBooking& t) { t.book("XX", 1); }, {}, {}},
    };
    for (const MergeCase& c : cases) {
        // All cases share one test, so the name is attached to each failure message to show which
        // case it belongs to.
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM patend"));
        QFile::remove(L::serviceLogPath());
        // Settings outlast a case, so the built-in values come back first and the case's own are
        // laid over them. The other order would wipe out what the case asks for.
        settings::applyBuiltIns();
        for (const auto& [key, value] : c.settings) settings::setInteger(QString::fromLatin1(key), value);
        // Calling an empty std::function throws, and many cases give no seeding step, hence the
        // check before the call.
        if (c.before) c.before(*this);
        if (c.bookings) c.bookings(*this);
        EXPECT_EQ(services(), c.rows);
        if (c.heads.isEmpty()) continue;
        const QStringList heads = logHeads();
        // The log holds the lines of all bookings in the case, so only as many as expected are
        // taken from its end. If there are fewer, the start is negative, mid returns the whole
        // list and the comparison fails.
        EXPECT_EQ(heads.mid(heads.size() - c.heads.size()), c.heads);
    }
}

TEST_P(ServiceBooking, AUnitBookingCarriesTheUnitAndIsNotBookedTwiceUnderSap1)
{
    settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG"), 1);
    // The unit number and the administration date are not arguments of book(); the booking picks
    // them up from these globals and stores them in knr and veradat. They must therefore be set
    // before the call.
    gBillingUnitNr = QStringLiteral("K77");
    gBillingAdminDate = QStringLiteral("20.03.2026");
    book("EK", 1, "2026.03.20", "09:00", "", 1);
    // The same unit again (even at another time): already booked, nothing logged after the reference line.
    book("EK", 1, "2026.03.20", "10:00", "", 1);
    EXPECT_EQ(services(), QStringList{"0001|1|2001|2026.03.2009:00||K77|20.03.2026|K1|A|CHIR|4711"});
    // The last line is the bare reference line, so the second booking stopped before the search
    // for an open row. A booking dropped by the merge rules, in contrast, also logs its "Select
    // Befehl" line.
    EXPECT_EQ(logHeads().last(), QStringLiteral("EK Ref.Nr.: 2001"));
}

TEST_P(ServiceBooking, AdmissionFallbackAndFailures)
{
    // Admission 0003 has no row; 0002 has one: the booking is 0002's, under its current row's case
    // (its corrected version names another).
    admission("P1", "0002", "2026.03.09", "A", "K1", 0);
    // The two versions of 0002 differ in class and kisnr so that the result shows which was read:
    // K2 and B come from the active row, K1 and A would come from the old one.
    admission("P1", "0002", "2026.03.10", "B", "K2");
    book("KP/L", 1, "2026.03.20", "09:00", "", 0, "P1", "0003");
    // Station and account stay empty because the only ward row belongs to admission 0001: the
    // fallback to 0002 does not borrow the ward of another admission.
    EXPECT_EQ(services(), QStringList{"0002|1|1001|2026.03.2009:00||||K2|B||"});

    // A patient without an admission anywhere, and one without a master row (with the acute issue's line).
    row("patstamm", {"intPST", "pnr", "Name", "aktiv"}, {QStringLiteral("IP2"), QStringLiteral("P2"), QStringLiteral("Neu"), -1});
    book("KP/L", 1, "", "", "", 0, "P2", "0001");
    book("KP/L", 1, "", "", "", 0, "P9", "0001");
    // With the acute mode set, the same failure for P9 writes a second line, "AKUTER BLUTAUSGANG".
    // The three failing bookings thus leave four lines.
    gAcuteIssueMode = 1;
    book("KP/L", 1, "", "", "", 0, "P9", "0001");
    EXPECT_EQ(QString::fromUtf8(fileBytes(L::failureLogPath())),
              QStringLiteral("FEHLER - SELECT eindat, klasse, kisnr FROM patdat WHERE pnr = 'P2' AND aufnahme = '0001' AND aktiv = -1 "
                             "Der Patient mit der Nummer P2 und Aufnahme 0001 wurde in der Tabelle PATDAT nicht gefunden!\r\n"
                             "FEHLER -  Der Patient mit der Nummer P9 wurde in der Tabelle PATSTAMM nicht gefunden!\r\n"
                             "FEHLER -  Der Patient mit der Nummer P9 wurde in der Tabelle PATSTAMM nicht gefunden!\r\n"
                             "AKUTER BLUTAUSGANG - Zu diesem Zeitpunkt noch keine Eintragung in PATSTAMM\r\n"));
    // The one row is from the booking that fell back to 0002; the three failing ones added none.
    EXPECT_EQ(services().size(), 1);

    // The writer with a count below 1 writes no row, only its line.
    QFile::remove(L::serviceLogPath());
    // Write_to_Patend is called directly here, past the lookups of Write_Leistung. The logged text
    // is "Anzahl = 0" although the count passed is -1. The log was removed just before because the
    // first booking of this test had already written to it.
    L::PatendRow zero;
    zero.Pnr = QStringLiteral("P1");
    zero.Anzahl = -1;
    L::Write_to_Patend(zero, db());
    EXPECT_EQ(fileBytes(L::serviceLogPath()), QByteArray("insert patend - Anzahl = 0\r\n"));
    EXPECT_EQ(services().size(), 1);
}

TEST_P(ServiceBooking, TwoWorkstationsBookingAtOnceLeaveOneRow)
{
    // Counts the workstations whose connection is open. Each waits until it reads 2, so neither
    // starts booking before the other is connected.
    std::atomic<int> ready{0};
    // The program runs in one thread (its error desk and procedure trace are shared): the two
    // workstations keep their own connections and transactions but enter the program in turn.
    std::mutex program;
    // The lambda captures the counter and the mutex by reference; both threads are joined before
    // these locals go out of scope.
    const auto workstation = [&] {
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < 5; ++i) {
            // The lock is taken anew for each booking and not once for the loop, so the two
            // workstations can alternate between their five bookings.
            const std::lock_guard<std::mutex> turn(program);
            L::Write_Leistung(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KP/L"), 1, QStringLiteral("2026.03.20"),
                              QStringLiteral("09:00"), QString(""), 0, own);
        }
        own.close();
    };
    std::thread a(workstation), b(workstation);
    a.join();
    b.join();
    // Ten bookings in the default mode leave one row only if each finds the open row that an
    // earlier one stored, even when that came through the other connection.
    EXPECT_EQ(count(QStringLiteral("patend")), 1);
}

TEST_P(ServiceBooking, WardAtTheAdministration)
{
    // The inputs are the admission's kisnr, the patient's LIC, the InPat rows and the service
    // date; the outputs are the account, the station and the prompts added by the call.
    struct Case {
        const char* name;
        const char* kisnr;  // of admission 0001 ("" none)
        const char* lic;
        std::vector<std::tuple<const char*, const char*, const char*, const char*>> inpat;  // MAC, LIC, station, wannein
        const char* date;
        QString konto, station;
        QStringList prompts;
    };
    const QString message = QStringLiteral("Keine Zuordnung zu diesem Patienten in der Eingangsschnittstelle (INPAT) gefunden!");
    // In the second case the newest row, of 19 March, has a blank station and is passed over for
    // the one of 15 March, whose 4711 leads to CHIR through konten. A row dated on the service
    // day, 20 March, is not used. The last case alone, with neither kisnr nor LIC, shows the
    // message; a search that merely finds nothing stays silent.
    const std::vector<Case> cases = {
        {"case number without InPat row: the LIC is not tried", "K1", "LIC1", {{"", "LIC1", "4711", "2026.03.1008:00:00"}},
         "2026.03.20", "K0", "", {}},
        {"an empty station is skipped for an older account", "K1", "LIC1",
         {{"K1", "", "  ", "2026.03.1908:00:00"}, {"K1", "", "4711", "2026.03.1508:00:00"}}, "2026.03.20", "4711", "CHIR", {}},
        {"a row of the service day itself does not count", "K1", "",
         {{"K1", "", "4711", "2026.03.2008:00:00"}}, "2026.03.20", "K0", "", {}},
        {"an account konten does not know", "K1", "", {{"K1", "", "9999", "2026.03.1908:00:00"}}, "2026.03.20", "9999", "", {}},
        {"no case number: the LIC", "", "LIC1", {{"", "LIC1", "4711", "2026.03.1908:00:00"}}, "2026.03.20", "4711", "CHIR", {}},
        {"neither: the message", "", "", {}, "2026.03.20", "K0", "", {message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // konten is not emptied, so the link from 4711 to CHIR made in SetUp remains available to
        // every case.
        for (const char* t : {"InPat", "Patdat", "patstamm"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        admission("P1", "0001", "2026.03.01", "A", c.kisnr);
        row("patstamm", {"pnr", "dvnr1", "aktiv"}, {QStringLiteral("P1"), QString::fromLatin1(c.lic), -1});
        for (const auto& [mac, lic, station, wannein] : c.inpat)
            row("InPat", {"MAC", "LIC", "station", "wannein"},
                {QString::fromLatin1(mac), QString::fromLatin1(lic), QString::fromLatin1(station), QString::fromLatin1(wannein)});
        // The list of shown prompts grows over the loop, so its length is noted here and only what
        // the call adds is compared.
        const int before = platform::script::shownPrompts().size();
        // The starting values make the outcome visible: K0 must survive when no account is found,
        // whereas the X must be replaced each time, by the ward or by an empty text.
        QString konto = QStringLiteral("K0"), station = QStringLiteral("X");
        L::check_station_bei_verabreichung(konto, station, QStringLiteral("P1"), QStringLiteral("0001"), QString::fromLatin1(c.date), db());
        EXPECT_EQ(konto, c.konto);
        EXPECT_EQ(station, c.station);
        EXPECT_EQ(platform::script::shownPrompts().mid(before), c.prompts);
    }
}

TEST_P(ServiceBooking, TheWritersHookBooksWhenConnected)
{
    Module5::services().Write_Leistung = &L::bookFromHook;
    Module5::services().Write_Leistung(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KP/L"), 1, db());
    // The hook table is shared by the process, so the entry is cleared before the check and no
    // later test books through it by accident.
    Module5::services().Write_Leistung = nullptr;
    // The hook passes neither date nor time, so the row carries the current stamp, 2026.03.31 at
    // 10:15.
    EXPECT_EQ(services(), QStringList{"0001|1|1001|2026.03.3110:15||||K1|A|CHIR|4711"});
}

// A reading books its service inside its unit of work (the ward's account is looked up there): no
// loop turns in it, so a handler waiting meanwhile (it asks, and reads her master under lock on a
// connection opened before) runs once after the commit. A transient failure reruns the unit: its
// service line is written once, after the commit.
TEST_P(ServiceBooking, InsideAUnitNothingWaitingRunsAndTheLineGoesOnceAfterTheCommit)
{
    db::Database other = openAnother();
    int ran = 0;
    QString herGroup;
    // A zero timer only queues the handler; it runs when an event loop next turns. Any turn inside
    // the unit would therefore show up in ran.
    QTimer::singleShot(0, [&] {
        ++ran;
        if (platform::MsgBox(QStringLiteral("Liste aktualisieren?"), platform::vbYesNo) != platform::vbYes) return;
        // The read asks for a row lock on a second connection, so running it while the unit is
        // still open could make it wait for a transaction that cannot go on until the handler
        // returns.
        herGroup = other.scalar(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'P1' AND aktiv = -1") + other.forUpdate())->toString();
    });
    // The answer is laid ready before the question is asked, because the handler reads the master
    // row only after a yes.
    platform::script::answer(platform::vbYes);
    // Makes the fourth step of Write_Leistung fail with a serialization failure, which the
    // transaction treats as transient and answers by running the unit again. This is why tries
    // ends at 2.
    Proc::failStepForTest(QStringLiteral("Write_Leistung"), 4, err::SerializationFailure);
    int tries = 0;
    db().transaction([&] {
        ++tries;
        book("KP/L", 1, "2026.03.20", "09:00");
        EXPECT_EQ(ran, 0) << "a handler ran inside the unit";
        EXPECT_FALSE(QFile::exists(L::serviceLogPath())) << "a line was written inside the unit";
    });
    EXPECT_EQ(tries, 2);
    // The commit does not turn the loop either; the handler is still waiting and first runs in
    // DoEvents below.
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(services(), QStringList{"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"});
    // Twenty characters are enough for the whole reference line. One match shows that the failed
    // first run left no line of its own.
    EXPECT_EQ(logHeads(20).filter(QStringLiteral("KP/L Ref.Nr.: 1001")).size(), 1) << logHeads(20).join(QLatin1Char('/')).toStdString();
    // The handler refers to ran, herGroup and other, all locals of this test, so it has to run
    // before they go out of scope and before the second connection is closed.
    platform::DoEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(herGroup, QStringLiteral("A +"));
    EXPECT_EQ(platform::script::shownPrompts().filter(QStringLiteral("Liste aktualisieren?")).size(), 1);
    other.close();
}

// An unwritable service or failure log undoes nothing: the service stands, the log's error is
// shown on its own once the unit has ended, and the caller's procedure reads as completed.
TEST_P(ServiceBooking, AnUnwritableLogLeavesTheServiceStoredAndIsReportedAfter)
{
    // A directory standing at the path of the log makes it impossible to open a file there for
    // writing.
    ASSERT_TRUE(QDir().mkpath(L::serviceLogPath()));
    ASSERT_TRUE(QDir().mkpath(L::failureLogPath()));
    // QFile::remove in SetUp does not delete directories, so they are taken away here, also when a
    // check fails or an exception ends the test.
    const auto removeDirs = qScopeGuard([] {
        QDir(L::serviceLogPath()).removeRecursively();
        QDir(L::failureLogPath()).removeRecursively();
    });
    // There are more answers than the three windows expected, so a surplus window is still
    // answered and then shows in the count below.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext,
                                       ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    const int shownBefore = ErrDesk::instance().errorsShown();
    // Stands in for a caller's procedure. Its outcome shows whether a log error, reported after
    // the unit, reaches the caller as a failure of its own.
    Proc reading("[modTest] Sub reading()");
    reading(1, [&] {
        db().transaction([&] {
            book("KP/L", 1, "2026.03.20", "09:00");
            EXPECT_EQ(ErrDesk::instance().errorsShown(), shownBefore) << "a window inside the unit";
        });
    });
    // P9 has no master row, so this unit writes to the failure log as well as the service log and
    // accounts for two of the three windows. The first unit accounts for one.
    reading(2, [&] { db().transaction([&] { book("KP/L", 1, "2026.03.20", "09:00", "", 0, "P9"); }); });
    EXPECT_EQ(reading.outcome(), Proc::Completed);
    EXPECT_EQ(services(), QStringList{"0001|1|1001|2026.03.2009:00||||K1|A|CHIR|4711"});
    // One window for each log a unit wrote to, whatever number of lines it lost: the service
    // log of each unit, the failure log of the second.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), shownBefore + 3);
    // The blank after 75 keeps a longer number, such as 750, from matching.
    EXPECT_TRUE(ErrDesk::instance().window()->report().number.startsWith(QStringLiteral("75 ")));
}

HEMORA_DB_TEST_SUITE(ServiceBooking);

}  // namespace
}  // namespace hemora::test
