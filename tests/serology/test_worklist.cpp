// The blood-group work list: queue to request list, work-list file, patient master, Ortho order,
// release and dequeue; the series counter and the request-list housekeeping.
#include "core/AnsiFile.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "serology/SerologyFixture.h"
#include "support/Released.h"
#include "units/TransfusionTables.h"
#include "hospital/CDBInPat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Printers that record every job and can run something while a list prints.
struct Printers : reports::RecordingPrinters {
    // The base class gets a single printer, P1, so the jobs the tests count have one known printer
    // system behind them and no real device is needed.
    Printers() : RecordingPrinters({{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}}) {}
    // Empty unless a test sets it; print() checks it first, because calling an empty std::function
    // throws.
    std::function<void()> whilePrinting;
    // The hook runs before the base class records the job, so whatever it stores is in the
    // database while the run is still in the middle of printing. It fires for every job, not just
    // the first.
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        if (whilePrinting) whilePrinting();
        RecordingPrinters::print(released, report, printer, paperSource, copies);
    }
};

// Fixture of the work-list tests. It adds a temporary list folder, recording printers and a day
// counter of 5 to the serology database, plus helpers that fill the queue, run the list and read
// back the file and the request rows. The document's date is 15 March 2024, so the counter of 5
// gives the file name 15032405.arb: day, month, two-digit year, then the series padded to two
// digits.
struct WorkList : SerologyTest {
    // The hospital feed in the moved-case test writes through CDBInPat and needs these two tables.
    // Each is added only if the catalog lacks it, so a base class that already brings them causes
    // no duplicate.
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
        if (!c.table(QStringLiteral("InPatPK"))) c.add(schema::inPatPKTable());
    }
    void SetUp() override
    {
        SerologyTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this check the
        // lines below would go on and write to a database that was not set up.
        if (IsSkipped()) return;
        gReportPath = qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/");
        printers = std::make_shared<Printers>();
        reports::setPrinterSystem(printers);
        // Reports read through a connection of their own, so a list can only show rows the run has
        // already committed. The lambda holds this fixture and has to be withdrawn before the
        // fixture is destroyed; TearDown does that.
        reports::setDatabaseOpener([this] { return openAnother(); });
        gArbplDr = folder.path();
        // With DIAMED at 1 the run writes the analyser file; the folder test sets it to 0 and
        // expects none.
        setSetting(QStringLiteral("DIAMED"), 1);
        row("heute", {"intheute", "lfdnr"}, {QStringLiteral("H"), 5});
    }
    // Takes back what SetUp handed to the report globals before the base class closes down, so
    // that no later print reaches the recorder or the opener that points to this fixture.
    void TearDown() override
    {
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        gReportPath.clear();
        SerologyTest::TearDown();
    }
    // Puts one active entry in the queue. The key is pnr plus admission, so P1 with 0001 becomes
    // P10001 and can be queued again once a run has removed it. Name and sex are QVariant so that
    // a test can pass NULL; LIC is stored as NULL, and tests that need a hospital number set it
    // afterwards. The runs take entries in the order of lfdnr.
    void queue(const QString& pnr, const QString& auf, int lfdnr, const QVariant& name = QStringLiteral("Muster"),
               const QString& gdat = QStringLiteral("07.03.1961"), int akut = 0, const QVariant& sex = QStringLiteral("M"))
    {
        row("patein", {"intPE", "pnr", "Aufnahme", "Name", "Vorname", "Gdat", "Geschlecht", "svnr", "LIC", "lfdnr",
                       "AKUT", "Werein", "Wannein", "aktiv"},
            {pnr + auf, pnr, auf, name, QStringLiteral("Eva"), gdat, sex, QStringLiteral("SV1"), QVariant(), lfdnr, akut, 12,
             QStringLiteral("2024.03.1514:22:01"), -1});
    }
    // Runs the list and returns the series text as the run left it, since the parameter is passed
    // by reference. A count of 0 sets no limit. After a run that took entries the text is the
    // highest queued lfdnr plus one with a leading blank: entries 3 and 4 give " 5", entry 6 gives
    // " 7".
    QString run(short anzahl = 0, const QString& series = QStringLiteral(" 5"))
    {
        QString s = series;
        Module10::bgr_arbeitsliste(anzahl, s, db());
        return s;
    }
    // Returns the raw bytes, so that the ANSI encoding and the line ends can be compared exactly.
    // The marker text keeps a missing file apart from an empty one.
    QByteArray file(const QString& name)
    {
        QFile f(QDir(folder.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return f.readAll();
    }
    // "pnr/aufnahme anm1|anm2|u1|station|konto|tagesnumme|lfdnr|druck" of every request row.
    QStringList requests()
    {
        QStringList out;
        // The result set is held in the loop's initialiser because rows() is iterated by
        // reference; called on a temporary, the rows could be gone before the first pass.
        for (const auto rs_ = db().query(QStringLiteral("SELECT pnr, aufnahme, Anm1, Anm2, U1, station, konto, tagesnumme, lfdnr, "
                                                       "druck, gdat, gebdat FROM bgr_az ORDER BY lfdnr, pnr")); const auto& r : rs_.rows()) {
            QStringList f;
            // NULL shows as "~", so a field stored as an empty string can be told from one left
            // unset. The two dates, gdat and gebdat, follow druck at the end of the text.
            for (const QVariant& v : r) f << (v.isNull() ? QStringLiteral("~") : v.toString());
            out << f[0] + QLatin1Char('/') + f[1] + QLatin1Char(' ') + f.mid(2).join(QLatin1Char('|'));
        }
        return out;
    }

    // A new directory for each test, removed with the fixture, so a list left by one test cannot
    // occupy a file name in another.
    QTemporaryDir folder;
    // Shared with the printer system, so the tests can read the recorded jobs and set the hook
    // after SetUp has installed it.
    std::shared_ptr<Printers> printers;
};

// One complete run over two entries, checked in each place it writes: file, request rows, counter,
// queue, release flag, patient master and printer. After it come an empty run and a repeated
// patient.
TEST_P(WorkList, FileRequestRowsMasterCounterAndPrint)
{
    // The sex is NULL and comes out as "-" both in the file and in the master.
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 3, QStringLiteral("Müller"), QStringLiteral("07.03.1961"), 0, QVariant());
    // This birth date is already in year-first form, while P1 has the day first. Both must end as
    // 1961.03.07 in the file, and the request row must hold both forms whichever one was queued.
    queue(QStringLiteral("P2"), QStringLiteral("0002"), 4, QStringLiteral("Weiß"), QStringLiteral("1961.03.07"), -1);
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "intdruck", "aktiv"}, {QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("0001"), 1, -1});
    // P1 has a day number and a case number, and T17 wins. P2 below has only the case number, so
    // K2 fills the tagesnumme of her request.
    row("patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "aktiv"}, {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("T17"), QStringLiteral("K1"), -1});
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {QStringLiteral("D2"), QStringLiteral("P2"), QStringLiteral("0002"), QStringLiteral("K2"), -1});

    // The result equals the starting value because the highest queued number is 4 and 4 + 1 is 5;
    // the run of entry 6 further down shows that the value really is recomputed.
    EXPECT_EQ(run(), QStringLiteral(" 5"));
    // Each record is six tab-separated fields closed by two CRLF pairs, the form the other tests
    // count to find the number of orders in a file. The umlaut and the sharp s make the comparison
    // sensitive to the encoding.
    EXPECT_EQ(file(QStringLiteral("15032405.arb")),
              toAnsi(QStringLiteral("P1\t0001\tMüller\tEva\t1961.03.07\t-\r\n\r\nP2\t0002\tWeiß\tEva\t1961.03.07\tM\r\n\r\n")));
    // The U1 field of the acute entry joins Werein and Wannein with a slash, and for P1 it stays
    // empty. Both rows end with druck -1 because the list printed.
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("P1/0001 |||||T17|3|-1|1961.03.07|07.03.1961"),
                                       QStringLiteral("P2/0002 KEINE SGP||12/2024.03.1514:22:01|||K2|4|-1|1961.03.07|07.03.1961")}));
    EXPECT_EQ(value(QStringLiteral("SELECT lfdnr FROM heute")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patein")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT intdruck FROM patbgr_a")), QStringLiteral("0"));
    // A master for the first admission only (the second is acute and not "0001").
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ' ' || Name || ' ' || Gdat || ' ' || Gebdat || ' ' || Bgr || '|' || Geschlecht || "
                                    "' ' || Werein || ' ' || Wannein FROM patstamm")),
              QStringList{QStringLiteral("P1 Müller 07.03.1961 1961.03.07  |- 12 2024.03.1514:22:01")});
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs()[0].document.toLower(), QStringLiteral("bgrarb.rpt"));
    const QString page = printers->jobs()[0].text.join(QLatin1Char('\n'));
    EXPECT_TRUE(page.contains(QStringLiteral("Weiß"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Serie 1"))) << page.toStdString();  // series 4 of 10 per series

    // An empty queue writes nothing over the list the analyser has not taken, and changes nothing else.
    const QByteArray listed = file(QStringLiteral("15032405.arb"));
    EXPECT_EQ(run(), QStringLiteral(" 5"));
    EXPECT_EQ(file(QStringLiteral("15032405.arb")), listed);
    EXPECT_EQ(value(QStringLiteral("SELECT lfdnr FROM heute")), QStringLiteral("5"));
    EXPECT_EQ(printers->jobs().size(), 1);

    // The same patient queued again: the master stays the one row.
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 6, QStringLiteral("Müller"));
    EXPECT_EQ(run(), QStringLiteral(" 7"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patstamm")), QStringLiteral("1"));
}

// A queued new patient gets the master row only while no row carries the hospital number: another
// workstation that admitted the hospital patient meanwhile keeps the one row, and the queued patient
// is taken without the number (nobody could correct a waiting entry), both named; the other entries
// of the list go on.
TEST_P(WorkList, AQueuedNewPatientNeverGivesASecondRowOfAHospitalNumber)
{
    queue(QStringLiteral("N1"), QStringLiteral("0001"), 3);
    queue(QStringLiteral("N2"), QStringLiteral("0001"), 4);
    db().execute(QStringLiteral("UPDATE patein SET LIC = ? WHERE pnr = ?"), {QStringLiteral("L7"), QStringLiteral("N1")});
    db().execute(QStringLiteral("UPDATE patein SET LIC = ? WHERE pnr = ?"), {QStringLiteral("L8"), QStringLiteral("N2")});
    // A second connection plays the other workstation; its row is in place before the run starts,
    // so the number L7 is already taken when N1 comes up.
    db::Database desk = openAnother();
    desk.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('P1x', 'P1', 'MUSTER', 'L7', -1)"));
    desk.close();
    platform::script::clearShown();
    run();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM patstamm WHERE dvnr1 = 'L7' AND aktiv = -1")), QStringList{QStringLiteral("P1")});
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = 'N1' AND aktiv = -1 AND (dvnr1 IS NULL OR TRIM(dvnr1) = '')")), 1);
    // N2 is the counter-check: L8 is free, so her master keeps it although N1 in the same run lost
    // hers.
    EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = 'N2' AND dvnr1 = 'L8'")), 1);
    EXPECT_EQ(count(QStringLiteral("patein"), QStringLiteral("aktiv = -1")), 0) << "no entry waits for a correction nobody can make";
    EXPECT_EQ(count(QStringLiteral("bgr_az"), QStringLiteral("pnr = 'N1'")), 1) << "her determination goes on";
    EXPECT_TRUE(platform::script::shownPrompts().contains(
        QStringLiteral("Patient N1: Die KIS-Patientennummer L7 trägt bereits Patient P1: N1 wird ohne diese Nummer angelegt.")))
        << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
}

// The feed moves the case a queued new patient was admitted under to another hospital number before
// the run: she is taken without the case (her admission's current row loses it), named, and her
// determination goes on; a case its number's carrier owns goes with the number.
TEST_P(WorkList, AQueuedNewPatientWhoseCaseMovedIsTakenWithoutIt)
{
    // Stores one feed record, a case with its hospital number, through the connection given, so
    // either workstation can act as the feed. The ASSERT leaves only this lambda on failure and
    // the test itself continues.
    const auto feed = [&](db::Database& d, const char* mac, const char* lic) {
        CInPat r;
        r.MAC = QString::fromLatin1(mac);
        r.LIC = QString::fromLatin1(lic);
        r.Name = QStringLiteral("Muster");
        CDBInPat gw;
        gw.Insert(r, d);
        ASSERT_EQ(gw.ErrorNumber(), 0);
    };
    feed(db(), "AZ1", "L1");
    feed(db(), "AZ3", "L7");
    queue(QStringLiteral("N1"), QStringLiteral("0001"), 3);
    queue(QStringLiteral("N3"), QStringLiteral("0001"), 4);
    db().execute(QStringLiteral("UPDATE patein SET LIC = ? WHERE pnr = ?"), {QStringLiteral("L1"), QStringLiteral("N1")});
    db().execute(QStringLiteral("UPDATE patein SET LIC = ? WHERE pnr = ?"), {QStringLiteral("L7"), QStringLiteral("N3")});
    // The day number T1 lets N1's request still be identified after the case is taken away; N3 has
    // none, so her request falls back to "-".
    row("patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "aktiv"},
        {QStringLiteral("D1"), QStringLiteral("N1"), QStringLiteral("0001"), QStringLiteral("T1"), QStringLiteral("AZ1"), -1});
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"},
        {QStringLiteral("D3"), QStringLiteral("N3"), QStringLiteral("0001"), QStringLiteral("AZ3"), -1});
    // The feed on the hospital's side moves AZ1 to L2; another workstation admits L7's patient meanwhile.
    db::Database other = openAnother();
    // AZ1 was fed with L1 above and now belongs to L2, while N1 is still queued with L1. Only her
    // case is lost; L1 itself stays free for her.
    feed(other, "AZ1", "L2");
    other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('P1x', 'P1', 'MUSTER', 'L7', -1)"));
    other.close();
    platform::script::clearShown();
    run();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || '|' || COALESCE(dvnr1, '') FROM patstamm WHERE aktiv = -1 ORDER BY pnr")),
              (QStringList{QStringLiteral("N1|L1"), QStringLiteral("N3|"), QStringLiteral("P1|L7")}));
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || '|' || COALESCE(TRIM(kisnr), '') FROM patdat WHERE aktiv = -1 ORDER BY pnr")),
              (QStringList{QStringLiteral("N1|"), QStringLiteral("N3|")}));
    // Removing the case does not overwrite the admission row: the old one stays with aktiv 0 and a
    // new current row without the case takes its place.
    EXPECT_EQ(count(QStringLiteral("patdat"), QStringLiteral("pnr = 'N1' AND TRIM(kisnr) = 'AZ1' AND aktiv = 0")), 1) << "kept as a version";
    EXPECT_EQ(count(QStringLiteral("patein"), QStringLiteral("aktiv = -1")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || '|' || tagesnumme FROM bgr_az ORDER BY pnr")),
              (QStringList{QStringLiteral("N1|T1"), QStringLiteral("N3|-")}))
        << "no request row names the case (N1 goes by her day number)";
    const QStringList shown = platform::script::shownPrompts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Patient N1: Der KIS-Fall AZ1 gehört inzwischen zur KIS-Patientennummer L2: N1 wird ohne "
                                              "diesen Fall angelegt; den Fall im Patientenfenster über „AZ ändern“ eintragen.")))
        << shown.join(QLatin1Char('|')).toStdString();
    // N3 loses both number and case, and the two reasons have to arrive in one prompt, the number
    // first.
    EXPECT_TRUE(shown.contains(QStringLiteral("Patient N3: Die KIS-Patientennummer L7 trägt bereits Patient P1: N3 wird ohne diese "
                                              "Nummer angelegt. Der KIS-Fall AZ3 gehört inzwischen zur KIS-Patientennummer L7: N3 wird "
                                              "ohne diesen Fall angelegt; den Fall im Patientenfenster über „AZ ändern“ eintragen.")))
        << shown.join(QLatin1Char('|')).toStdString();
    // A second run refuses nothing: nothing waits.
    platform::script::clearShown();
    run();
    EXPECT_TRUE(platform::script::shownPrompts().filter(QStringLiteral("Patient N")).isEmpty());
}

// An incomplete list file is worse than none, so one failed line discards the file as a whole,
// while the request rows, which do not depend on it, are kept.
TEST_P(WorkList, AListFileWithAFailedOrderIsNotHandedToTheAnalyser)
{
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 3);
    queue(QStringLiteral("P2"), QStringLiteral("0002"), 4);
    // The first order's line cannot be written; the user goes on with the next order.
    Proc::failStepForTest(QStringLiteral("bgr_arbeitsliste"), 4);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    platform::script::clearShown();
    // Hidden files are listed too, so a partly written file under a dot name would also fail the
    // check.
    run();
    // No file lacking an order: nothing in the folder, and the user is told; both orders stay listed.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(platform::script::shownPrompts().contains(
        QStringLiteral("Die Arbeitsliste 15032405.arb wurde NICHT geschrieben; die Aufträge stehen in der Anforderungsliste.")))
        << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requests().size(), 2);
}

TEST_P(WorkList, SeriesNumberAndFolderOfTheFile)
{
    // Named by the day's series as it stands at the run, whatever the screen read at its opening.
    int order = 1;
    // Sets the counter and queues one new patient. Both are needed before each run, since a run
    // with an empty queue writes no file and a completed run replaces the counter with its own
    // value.
    const auto listed = [&](int series) {
        db().execute(QStringLiteral("UPDATE heute SET lfdnr = ?"), {series});
        queue(QStringLiteral("P%1").arg(order), QStringLiteral("0002"), order);
        ++order;
    };
    // Series 7 is padded to 07, while 123 keeps its three digits and makes the name one character
    // longer. Both runs are passed " 5", which must have no effect on the name.
    for (const auto& [series, name] : {std::pair{7, "15032407.arb"}, std::pair{123, "150324123.arb"}}) {
        listed(series);
        run(0, QStringLiteral(" 5"));
        EXPECT_NE(file(QString::fromLatin1(name)), QByteArray("<missing>")) << name;
    }
    // Without ARBPLDR the file goes into the workstation folder.
    gArbplDr = QStringLiteral(" ");
    listed(8);
    run(0, QStringLiteral("8"));
    EXPECT_TRUE(QFile::exists(QDir(platform::ProgramFolder()).filePath(QStringLiteral("15032408.arb"))));
    // The program folder is not the temporary one, so the file has to be deleted by hand or it
    // would still be there for the next run of this test.
    QFile::remove(QDir(platform::ProgramFolder()).filePath(QStringLiteral("15032408.arb")));
    // Without DIAMED no file at all.
    setSetting(QStringLiteral("DIAMED"), 0);
    // The list folder is set back first, so that a missing file can only come from DIAMED being 0.
    gArbplDr = folder.path();
    listed(9);
    run(0, QStringLiteral("9"));
    EXPECT_EQ(file(QStringLiteral("15032409.arb")), QByteArray("<missing>"));
}

// Checks the child limit on both sides and the control marker. C2 is born exactly on the limit and
// gets no marker, C3 one day later counts as a child.
TEST_P(WorkList, Markers)
{
    // KIND_TAGE 365 before 15 March 2024 is 16 March 2023.
    queue(QStringLiteral("C1"), QStringLiteral("0001"), 1, QStringLiteral("Kind"), QStringLiteral("14.03.2024"));
    queue(QStringLiteral("C2"), QStringLiteral("0001"), 2, QStringLiteral("Grenze"), QStringLiteral("16.03.2023"));
    queue(QStringLiteral("C3"), QStringLiteral("0001"), 3, QStringLiteral("Tag"), QStringLiteral("17.03.2023"));
    queue(QStringLiteral("A2"), QStringLiteral("0002"), 4);
    // Naming a third report switches the control list on. Without it an entry of admission 0002
    // gets KEINE SGP but an empty Anm2, as P2 does in the first test.
    setSetting(QStringLiteral("BGR_ARBPL_REP_3"), QStringLiteral("bgrarb.rpt"));
    run();
    QStringList marks;
    for (const auto rs_ = db().query(QStringLiteral("SELECT pnr, Anm1, Anm2 FROM bgr_az ORDER BY lfdnr")); const auto& r : rs_.rows())
        marks << r[0].toString() + QLatin1Char(':') + r[1].toString() + QLatin1Char(':') + r[2].toString();
    EXPECT_EQ(marks, (QStringList{QStringLiteral("C1:PLUS DCT - KEINE SGP:"), QStringLiteral("C2::"),
                                  QStringLiteral("C3:PLUS DCT - KEINE SGP:"), QStringLiteral("A2:KEINE SGP:BLUTGRUPPENKONTROLLE")}));
    // The control list printed the control request, then the first list the rest.
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_TRUE(printers->jobs()[0].text.join(QLatin1Char('\n')).contains(QStringLiteral("Blutgruppenkontrollen")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM bgr_az WHERE druck = 0")), QStringLiteral("0"));
}

TEST_P(WorkList, NewAdmissionMarkersWithoutAnActiveDetermination)
{
    setSetting(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME"), 1);
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 1);
    queue(QStringLiteral("P2"), QStringLiteral("0001"), 2);
    // The determination belongs to admission 0009, not to the queued 0001, and still counts: what
    // matters is whether the patient has an active one at all. P2 has none and gets no request
    // row.
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("B"), QStringLiteral("P1"), QStringLiteral("0009"), -1});
    // The run shows a message box for P2, so the answer must be waiting before it starts.
    platform::script::answer(platform::vbOK);
    EXPECT_EQ(run(), QStringLiteral(" 3"));
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ':' || Anm1 FROM bgr_az")), QStringList{QStringLiteral("P1:BGR")});
    EXPECT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().value(0).prompt, QStringLiteral("Variable iArbplWrite(J) <> 1  0"));
    // Processed all the same: dequeued, master created, file record written.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patein")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patstamm")), QStringLiteral("2"));
    EXPECT_EQ(file(QStringLiteral("15032405.arb")).count("\r\n\r\n"), 2);
}

// Station and account come from pat_stat and konten. The station is stored as "CHI " with a
// trailing blank and must still find the account of CHI; the account 1234567890 is cut to its
// first six characters, 123456.
TEST_P(WorkList, WardAccountAndDayNumber)
{
    setSetting(QStringLiteral("BGR_ARB_STAT_UND_KONTO"), 1);
    // With this setting the case number K1 goes into tagesnumme although the day number T17
    // exists; without it T17 is used, as in the first test.
    setSetting(QStringLiteral("BGR_AZ_KENNZEICHEN"), QStringLiteral("KIS"));
    queue(QStringLiteral("P1"), QStringLiteral("0001"), 1);
    queue(QStringLiteral("P2"), QStringLiteral("0001"), 2);
    row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("S"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("CHI "), -1});
    row("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("1234567890"), -1});
    row("patdat", {"intPd", "pnr", "Aufnahme", "TAGESNUMM", "kisnr", "aktiv"}, {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("T17"), QStringLiteral("K1"), -1});
    run();
    // P2 has no station, account or day number. Her text can only appear if the first two are
    // empty strings, since a NULL would make the whole concatenation NULL.
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ':' || station || ':' || konto || ':' || tagesnumme FROM bgr_az ORDER BY lfdnr")),
              (QStringList{QStringLiteral("P1:CHI:123456:K1"), QStringLiteral("P2:::-")}));
}

// Each order of a series runs its removal from the queue, its day number, its request row and its
// release, nothing more: no setting or row read again for each order.
TEST_P(WorkList, AnOrderOfTheSeriesRunsItsFourStatements)
{
    for (int i = 1; i <= 3; ++i) {
        queue(QStringLiteral("P%1").arg(i), QStringLiteral("0002"), i);
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "intdruck", "aktiv"}, {QStringLiteral("B%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("0002"), 1, -1});
    }
    // Static so that the watcher below can reach it without a capture. It then outlives the test,
    // and the clear keeps statements of an earlier parameter out of the count.
    static QStringList seen;
    seen.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) { seen << sql.simplified(); });
    run();
    // Switched off before the checks, whose own queries would otherwise be counted.
    db::setStatementWatcher(nullptr);
    ASSERT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM bgr_az")), QStringLiteral("3"));
    // Keyed by the statement text, so a text that runs once for each order reaches 3 while one run
    // once for the series stays at 1. The map also sorts the texts, which fixes the order of the
    // expected list.
    std::map<QString, int> times;
    for (const QString& s : seen)
        // A unit's bounds and a session's set-up (the print's reading sessions) are no order's.
        if (!s.startsWith(QLatin1String("BEGIN")) && !s.startsWith(QLatin1String("COMMIT")) && !s.contains(QLatin1String("set_config(")) &&
            !s.startsWith(QLatin1String("PRAGMA")) && !s.startsWith(QLatin1String("SET SESSION")))
            ++times[s];
    QStringList repeated;
    for (const auto& [sql, n] : times)
        if (n > 1) repeated << QString::number(n) + QLatin1Char(' ') + sql.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(repeated, (QStringList{QStringLiteral("3 DELETE FROM patein"), QStringLiteral("3 INSERT INTO bgr_az"),
                                     QStringLiteral("3 SELECT TAGESNUMM, kisnr"), QStringLiteral("3 UPDATE patbgr_a SET")}))
        << seen.join(QLatin1Char('\n')).toStdString();
}

// The limit of 2 takes the entries 11 and 12. The counter still goes to 16, one past the highest
// queued number 15, and not to 13.
TEST_P(WorkList, CountLimitLeavesTheRestQueued)
{
    for (int i = 1; i <= 5; ++i) queue(QStringLiteral("P%1").arg(i), QStringLiteral("0002"), 10 + i);
    EXPECT_EQ(run(2), QStringLiteral(" 16"));
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM bgr_az ORDER BY lfdnr")), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM patein ORDER BY lfdnr")),
              (QStringList{QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("P5")}));
    EXPECT_EQ(value(QStringLiteral("SELECT lfdnr FROM heute")), QStringLiteral("16"));
}

TEST_P(WorkList, TwoWorkstationsTakeEachOrderOnce)
{
    for (int i = 1; i <= 3; ++i) queue(QStringLiteral("P%1").arg(i), QStringLiteral("0002"), i);
    // The second workstation runs its list right after the first one's first entry.
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    bool second = false;
    // The export is called for each entry, which gives the test a point in the middle of the first
    // run. The flag is set before the nested run starts, because that run calls the same function
    // and would otherwise start yet another one.
    lookupServices().Ortho_Export = [&](std::vector<OrthoPatient>&, std::vector<OrthoTest>&, db::Database&) -> short {
        if (second) return 0;
        second = true;
        db::Database other = openAnother();
        short n = 0;
        // The nested run is given 6 but its file is named 05: the name comes from the counter in
        // heute, which still stands at 5.
        QString s = QStringLiteral("6");
        Module10::bgr_arbeitsliste(n, s, other);
        return 0;
    };
    platform::script::clearShown();
    run();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM bgr_az ORDER BY lfdnr")),
              (QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")}));
    // Both read series 5: the second finished first and took its name, the first took the next free
    // one, said; no list replaced another, each order is in one list.
    EXPECT_EQ(file(QStringLiteral("15032405.arb")).count("\r\n\r\n"), 2);
    EXPECT_EQ(file(QStringLiteral("15032406.arb")), toAnsi(QStringLiteral("P1\t0002\tMuster\tEva\t1961.03.07\tM\r\n\r\n")));
    EXPECT_TRUE(platform::script::shownPrompts().contains(QStringLiteral(
        "Die Arbeitsliste 15032405.arb liegt noch für den Analyser bereit; diese Liste wurde als 15032406.arb geschrieben.")))
        << platform::script::shownPrompts().join(u'|').toStdString();
}

// Two admission screens opened at series 5 list P1, then P2: the second list never replaces the
// first, which the analyser has not taken yet.
TEST_P(WorkList, AListTheAnalyserHasNotTakenIsNeverReplaced)
{
    queue(QStringLiteral("P1"), QStringLiteral("0002"), 1);
    run(0, QStringLiteral(" 5"));
    // The other screen read series 5 at its opening; the day's counter as well, as if reset.
    db().execute(QStringLiteral("UPDATE heute SET lfdnr = 5"));
    queue(QStringLiteral("P2"), QStringLiteral("0002"), 2);
    platform::script::clearShown();
    run(0, QStringLiteral(" 5"));
    EXPECT_TRUE(file(QStringLiteral("15032405.arb")).startsWith("P1\t"));
    EXPECT_TRUE(file(QStringLiteral("15032406.arb")).startsWith("P2\t"));
    EXPECT_EQ(platform::script::shownPrompts().size(), 1);
}

// The trigger refuses the request row of P2 only. Everything else done for that entry must be
// undone with it, so P2 stays queued and has neither a master nor a record in the file, while P1
// and P3 go through.
TEST_P(WorkList, AFailingEntryIsUndoneWholeAndTheRunGoesOn)
{
    for (int i = 1; i <= 3; ++i) queue(QStringLiteral("P%1").arg(i), QStringLiteral("0001"), i);
    // The trigger has to be written twice because the server needs a PL/pgSQL function, while
    // SQLite takes the condition and the abort in the trigger itself.
    if (isServer()) {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_p2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "IF NEW.pnr = 'P2' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON bgr_az FOR EACH ROW EXECUTE FUNCTION refuse_p2()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON bgr_az WHEN NEW.pnr = 'P2' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    run();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM bgr_az ORDER BY lfdnr")), (QStringList{QStringLiteral("P1"), QStringLiteral("P3")}));
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM patein")), QStringList{QStringLiteral("P2")});
    EXPECT_EQ(column(QStringLiteral("SELECT pnr FROM patstamm ORDER BY pnr")), (QStringList{QStringLiteral("P1"), QStringLiteral("P3")}));
    EXPECT_EQ(file(QStringLiteral("15032405.arb")).count("\r\n\r\n"), 2);
    // The counter moves to 4, one past entry 3, although entry 2 failed.
    EXPECT_EQ(value(QStringLiteral("SELECT lfdnr FROM heute")), QStringLiteral("4"));
}

// Only the requests that belonged to the list may be marked. Marking every row with druck 0 after
// the print would also catch P9, and that request would then appear on no list.
TEST_P(WorkList, ARequestStoredWhileTheListPrintsStaysUnprinted)
{
    queue(QStringLiteral("P1"), QStringLiteral("0002"), 1);
    printers->whilePrinting = [this] {
        db::Database other = openAnother();
        Module5::write_to_bgr_az(QStringLiteral("P9"), QStringLiteral("0001"), QStringLiteral("Spät"), QStringLiteral("Eva"),
                                 QStringLiteral("1961.03.07"), 99, QString(""), QString(""), QString(""), QString(""),
                                 QString(""), QStringLiteral("-"), other);
    };
    run();
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ':' || druck FROM bgr_az ORDER BY lfdnr")),
              (QStringList{QStringLiteral("P1:-1"), QStringLiteral("P9:0")}));
}

// The report named here does not exist, so the print fails after the request row has been stored.
// The row must keep druck 0.
TEST_P(WorkList, AListThatFailsToPrintLeavesItsRequestsUnprinted)
{
    setSetting(QStringLiteral("BGR_ARBPL_REP_1"), QStringLiteral("fehlt.rpt"));
    queue(QStringLiteral("P1"), QStringLiteral("0002"), 1);
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    run();
    EXPECT_GE(ErrDesk::instance().errorsShown(), 1);
    // The request waits for the next list.
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ':' || druck FROM bgr_az")), QStringList{QStringLiteral("P1:0")});
}

// A run gone on from after a failed step marks nothing printed, even when its list printed: the
// requests wait for the next list (printed twice, never lost).
TEST_P(WorkList, ARunGoneOnAfterAFailedStepLeavesItsRequestsUnprinted)
{
    queue(QStringLiteral("P1"), QStringLiteral("0002"), 1);
    // The failing step lies outside the print itself, so this is not the case of the missing
    // report above: one error, and still no request is marked.
    Proc::failStepForTest(QStringLiteral("bgr_arbeitsliste"), 7);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    run();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || ':' || druck FROM bgr_az")), QStringList{QStringLiteral("P1:0")});
}

TEST_P(WorkList, SeriesCounter)
{
    // The text is a marker: with no row in heute, bgr_startserie must leave the caller's value as
    // it is.
    QString s = QStringLiteral("x");
    db().execute(QStringLiteral("DELETE FROM heute"));
    Module10::bgr_startserie(s, db());
    EXPECT_EQ(s, QStringLiteral("x"));
    Module10::arbpl_count(9, 1, db());  // no row: nothing to change
    row("heute", {"intheute", "lfdnr"}, {QStringLiteral("H"), 3});
    // The counter becomes 9 + 1 = 10; the 3 already stored does not enter into it.
    Module10::arbpl_count(9, 1, db());
    Module10::bgr_startserie(s, db());
    EXPECT_EQ(s, QStringLiteral("10"));

    ErrDesk::instance().scriptChoices({1});
    // 32767 + 1 does not fit a 16-bit short. The call must report an error and leave the stored 10
    // alone, not wrap to a negative series.
    Module10::arbpl_count(32767, 1, db());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT lfdnr FROM heute")), QStringLiteral("10"));
}

TEST_P(WorkList, OldRequestsDeletedAtTheMonthBoundary)
{
    // On 31 March the same day one month back does not exist, which makes this the awkward date.
    // In the leap year 2024 February ends on the 29th: that row must go, and 1 March must stay.
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 31), QTime(0, 5, 0)); });
    // All four rows are unprinted and inactive, so the date alone decides which are deleted. The
    // dates are year-first text, which sorts in date order.
    for (const char* day : {"2024.02.28", "2024.02.29", "2024.03.01", "2024.03.31"})
        row("bgr_az", {"pnr", "Aufnahme", "ANFDAT", "druck", "aktiv", "INTBGR_AZ"},
            {QStringLiteral("P1"), QStringLiteral("0001"), QString::fromLatin1(day), 0, 0, QString::fromLatin1(day)});
    Module10::Killbgraz_liste(db());
    EXPECT_EQ(column(QStringLiteral("SELECT ANFDAT FROM bgr_az ORDER BY ANFDAT")),
              (QStringList{QStringLiteral("2024.03.01"), QStringLiteral("2024.03.31")}));
}

// Pending means active and unprinted, so K1 and K3 are found and K2 is not.
TEST_P(WorkList, PendingRowsMarkedPrintedByTheirKeys)
{
    for (const auto& [key, aktiv] : {std::pair{"K1", -1}, std::pair{"K2", 0}, std::pair{"K3", -1}})
        row("bgr_az", {"pnr", "Aufnahme", "ANFDAT", "druck", "aktiv", "INTBGR_AZ"},
            {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("2024.03.15"), 0, aktiv, QString::fromLatin1(key)});
    const QStringList keys = Module10::pendingRequestKeys(db());
    EXPECT_EQ(keys.size(), 2);
    // K2 is passed although it is inactive and must stay at 0; K3 is active but not passed and
    // stays at 0 too. A row is marked only if it is both named and active.
    hemora::test::released([&](const hemora::Released& r) { Module10::bgr_az_tbl_druckstatus(r, {QStringLiteral("K1"), QStringLiteral("K2")}, db()); });
    EXPECT_EQ(column(QStringLiteral("SELECT INTBGR_AZ || ':' || druck FROM bgr_az ORDER BY INTBGR_AZ")),
              (QStringList{QStringLiteral("K1:-1"), QStringLiteral("K2:0"), QStringLiteral("K3:0")}));
}

TEST_P(WorkList, OrthoOrderFlags)
{
    setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    setSetting(QStringLiteral("ORTHO_BGRLANGWITHRHFO"), 1);
    setSetting(QStringLiteral("KIND_ORTHO"), 1);
    setSetting(QStringLiteral("CHECKPAT4SGPDETAIL"), 1);
    QStringList sent;
    // Records one line for each exported order: patient, admission and the ten flags as a pattern,
    // with x for -1. A flag in the wrong position therefore shows up directly in the comparison.
    lookupServices().Ortho_Export = [&](std::vector<OrthoPatient>& p, std::vector<OrthoTest>& t, db::Database&) -> short {
        QString f;
        for (short v : t[0].flags) f += v == -1 ? QLatin1Char('x') : QLatin1Char('.');
        sent << p[0].pnr + QLatin1Char('/') + p[0].aufnahme + QLatin1Char(' ') + f;
        return 0;
    };
    // Adult first admission; adult re-admission, plain and double determination; child, first and
    // again (born exactly KIND_TAGE days ago counts as a child here).
    queue(QStringLiteral("A1"), QStringLiteral("0001"), 1);
    queue(QStringLiteral("A2"), QStringLiteral("0002"), 2);
    queue(QStringLiteral("A3"), QStringLiteral("0002"), 3);
    // The double determination gives A3 the same flags as the first admission A1, .x.xx..x..,
    // whereas A2 with a plain one gets xx.........
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "doppelbestimmung", "aktiv"}, {QStringLiteral("D"), QStringLiteral("A3"), QStringLiteral("0002"), -1, -1});
    // The same birth date gets no child marker in the Markers test, so the order and the request
    // marker treat the limit day differently.
    queue(QStringLiteral("C1"), QStringLiteral("0001"), 4, QStringLiteral("Kind"), QStringLiteral("16.03.2023"));
    // Patients queued with admission 0002 already have a master; A1 and C1 are first admissions
    // and start without one.
    for (const char* p : {"A2", "A3", "C2"})
        row("patstamm", {"intPST", "pnr", "Gebdat", "aktiv"}, {QString::fromLatin1(p), QString::fromLatin1(p),
                                                               QString::fromLatin1(p) == QLatin1String("C2") ? QStringLiteral("2024.01.01") : QStringLiteral("1961.03.07"), -1});
    queue(QStringLiteral("C2"), QStringLiteral("0002"), 5, QStringLiteral("Kind"), QStringLiteral("01.01.2024"));
    run();
    // The two children share xx.x and differ only in the eighth flag, which is set for the first
    // admission and not for the second.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("A1/0001 .x.xx..x.."), QStringLiteral("A2/0002 xx........"),
                                 QStringLiteral("A3/0002 .x.xx..x.."), QStringLiteral("C1/0001 xx.x...x.."),
                                 QStringLiteral("C2/0002 xx.x......")}));
}

// TEST_P only defines the cases; they run once the suite is instantiated with its parameters. The
// checks on isServer() mean the same bodies have to hold for the server and for SQLite.
HEMORA_DB_TEST_SUITE(WorkList);

}  // namespace
}  // namespace hemora::test
