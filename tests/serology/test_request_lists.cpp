// The blood-group request lists: which lists print, on which printer, in how many copies and with
// which header values; the control requests marked printed; the shipped template.
#include "core/ErrDesk.h"
#include "reports/HMLOCREP_1_lists.h"
#include "reports/Printers.h"
#include "reports/ReportTestSupport.h"
#include "serology/SerologyFixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Recording printer system with a hook for acting in the middle of a print run. The three names
// match the PRINTER_NAME_1, _2 and _5 settings written in SetUp, so a job's printer shows which
// number was chosen.
struct Printers : reports::RecordingPrinters {
    Printers(const QString& folder)
        : RecordingPrinters({{QStringLiteral("PR1"), QStringLiteral("d"), QStringLiteral("L1")},
                             {QStringLiteral("PR2"), QStringLiteral("d"), QStringLiteral("L2")},
                             {QStringLiteral("PR5"), QStringLiteral("d"), QStringLiteral("L5")}},
                            folder)
    {
    }
    // Optional; while it is empty, print only records.
    std::function<void()> whilePrinting;
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        // The hook runs before the job is recorded, so during the first print jobs() is still
        // empty. AControlRequestStoredDuringThePrintStaysUnprinted relies on this order.
        if (whilePrinting) whilePrinting();
        RecordingPrinters::print(released, report, printer, paperSource, copies);
    }
};

struct RequestLists : SerologyTest {
    void SetUp() override
    {
        SerologyTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked again
        // here before the database is used.
        if (IsSkipped()) return;
        gReportPath = templates.path() + QLatin1Char('/');
        // A small list that shows its header values, in three copies of its own.
        writeFile(templates.filePath(QStringLiteral("liste.rpt")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report><printer copies=\"3\"/>"
                  "<formula name=\"instname\"/><formula name=\"abteilung\"/><formula name=\"AufNr\"/>"
                  "<formula name=\"AuftrNr\"/><detail height=\"6\"><text w=\"150\">L{@AufNr}/{@AuftrNr}</text></detail></report>");
        // Only ShippedTemplateReadBack prints from this copy. It needs HEMORA_SOURCE_DIR in the
        // environment.
        QFile::copy(qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/bgrarb.rpt"),
                    templates.filePath(QStringLiteral("bgrarb.rpt")));
        printers = std::make_shared<Printers>(pdfs.path());
        reports::setPrinterSystem(printers);
        // The opener captures this fixture, so TearDown has to replace it before the fixture goes
        // away.
        reports::setDatabaseOpener([this] { return openAnother(); });
        for (int n : {1, 2, 5}) setSetting(QStringLiteral("PRINTER_NAME_%1").arg(n), QStringLiteral("PR%1").arg(n));
        gInstName = QStringLiteral("Klinikum Süd");
        gDeptName = QStringLiteral("Blutdepot");
    }
    // GoogleTest calls this after a skipped SetUp too, so nothing here touches printers, which is
    // null in that case. The process-wide settings are reset before the base class tears down, so
    // that no later test sees this fixture's printers, opener or names.
    void TearDown() override
    {
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        gReportPath.clear();
        gInstName.clear();
        gDeptName.clear();
        SerologyTest::TearDown();
    }
    // Inserts one request. The key fills both pnr and INTBGR_AZ, so a row can be recognised in
    // printed text and in queries. The defaults druck 0 and aktiv -1 make it pending and active.
    // Passing another connection in on stores the row from outside the connection under test.
    void request(const QString& key, const QString& anm2, int druck = 0, int aktiv = -1, db::Database* on = nullptr)
    {
        (on ? *on : db()).execute(QStringLiteral("INSERT INTO bgr_az (pnr, aufnahme, name, vorname, gebdat, ANFDAT, druck, "
                                                 "INTBGR_AZ, Anm2, lfdnr, aktiv) VALUES (?, '0002', 'Weiß', 'Eva', "
                                                 "'07.03.1961', '2024.03.15', ?, ?, ?, 1, ?)"),
                                  {key, druck, key, anm2, aktiv});
    }
    // "printer copies text" per job.
    QStringList jobs()
    {
        QStringList out;
        for (const auto& j : printers->jobs())
            out << QStringLiteral("%1 %2 %3").arg(j.printer).arg(j.copies).arg(j.text.join(QLatin1Char(' ')).trimmed());
        return out;
    }

    // Each test gets its own directories, which Qt deletes with the fixture.
    QTemporaryDir templates, pdfs;
    std::shared_ptr<Printers> printers;
};

TEST_P(RequestLists, WhichListsPrintWhereAndHowOften)
{
    // i picks the list: 1 and 2 the regular ones, 3 the control list, 0 all that apply. onlyOne 1
    // drops list 2, so i 2 then prints nothing; onlyOne 2 leaves just the control list. Printer 5
    // takes every list, whereas printer 2 takes list 2 alone and the others stay on PR1.
    // secondTwice gives list 2 two copies on PR1, but with printer 5 the template's own three
    // remain. The control list comes first, in one copy and without an order number, hence "L3/".
    struct Case {
        short i;
        int onlyOne, printer, secondTwice, stop;
        bool control;
        const char* expected;  // jobs joined by ";"
    } cases[] = {
        {0, 1, 0, 0, 0, false, "PR1 3 L1/1"},
        {0, 0, 0, 1, 0, false, "PR1 3 L1/1;PR1 2 L2/1"},
        {0, 0, 5, 1, 0, false, "PR5 3 L1/1;PR5 3 L2/1"},
        {0, 0, 2, 0, 0, true, "PR1 1 L3/;PR1 3 L1/1;PR2 3 L2/1"},
        {0, 0, 5, 0, 0, true, "PR5 1 L3/;PR5 3 L1/1;PR5 3 L2/1"},
        {2, 1, 0, 0, 0, false, ""},
        {1, 0, 0, 0, 0, false, "PR1 3 L1/1"},
        {2, 0, 0, 0, 0, false, "PR1 3 L2/1"},
        {0, 2, 0, 0, 0, true, "PR1 1 L3/"},
        {3, 0, 0, 0, 0, true, "PR1 1 L3/"},
        {0, 0, 0, 0, 1, true, ""},
    };
    setSetting(QStringLiteral("BGR_ARBPL_REP_1"), QStringLiteral("liste.rpt"));
    setSetting(QStringLiteral("BGR_ARBPL_REP_2"), QStringLiteral("liste.rpt"));
    int n = 0;
    for (const Case& k : cases) {
        ++n;
        db().execute(QStringLiteral("DELETE FROM bgr_az"));
        printers->clear();
        request(QStringLiteral("R"), QString(""));
        if (k.control) request(QStringLiteral("C"), QStringLiteral("BLUTGRUPPENKONTROLLE"));
        setSetting(QStringLiteral("BGR_ARBPL_REP_3"), k.control ? QStringLiteral("liste.rpt") : QString(""));
        // Every row writes all four settings, so no value carries over from the row before.
        setSetting(QStringLiteral("ONLY_ONE_BGARBLISTE"), k.onlyOne);
        setSetting(QStringLiteral("ANFORDERUNGDRUCKER"), k.printer);
        setSetting(QStringLiteral("ZWEITE_ZWEITE_ARBEITSPLATZLISTE"), k.secondTwice);
        setSetting(QStringLiteral("ALDRUCK_STOP"), k.stop);
        // Start number 5 falls in the first series, which gives the "/1" after the regular list
        // numbers.
        HMLOCREP_1::bgr_anforderung_druck(k.i, 5, db());
        EXPECT_EQ(jobs().join(QLatin1Char(';')), QString::fromLatin1(k.expected)) << n;
        // Control requests are marked printed (also when printing is stopped); the rest stay.
        EXPECT_EQ(column(QStringLiteral("SELECT INTBGR_AZ || ':' || druck FROM bgr_az ORDER BY INTBGR_AZ")).join(QLatin1Char(' ')),
                  k.control ? QStringLiteral("C:-1 R:0") : QStringLiteral("R:0"))
            << n;
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << n;
    }
    // Only control requests pending: no regular list follows.
    db().execute(QStringLiteral("DELETE FROM bgr_az"));
    printers->clear();
    request(QStringLiteral("C"), QStringLiteral("BLUTGRUPPENKONTROLLE"));
    // The last row left printing stopped. Its other settings still hold and are needed here: the
    // control template, printer 0 and no restriction to one list.
    setSetting(QStringLiteral("ALDRUCK_STOP"), 0);
    HMLOCREP_1::bgr_anforderung_druck(0, 5, db());
    EXPECT_EQ(jobs(), QStringList{QStringLiteral("PR1 1 L3/")});
    // Nothing pending: nothing opened or printed.
    printers->clear();
    // The call before has marked the only request as printed, so the table still holds a row but
    // none is pending.
    HMLOCREP_1::bgr_anforderung_druck(0, 5, db());
    EXPECT_TRUE(jobs().isEmpty());
}

// The order number is the start number divided by the series size, rounded up: 10 of 10 gives 1
// and 11 of 10 gives 2. A start of zero or less gives an empty text before any division, so {0, 0}
// does not throw while a start of 1 with size 0 does.
TEST_P(RequestLists, OrderNumber)
{
    struct Case {
        short start;
        int perSeries;
        const char* expected;
    } cases[] = {{0, 10, ""}, {-3, 10, ""}, {1, 10, "1"}, {10, 10, "1"}, {11, 10, "2"}, {30000, 10, "3000"}, {7, 1, "7"}, {0, 0, ""}};
    for (const Case& k : cases) EXPECT_EQ(HMLOCREP_1::orderNumber(k.start, k.perSeries), QString::fromLatin1(k.expected)) << k.start;
    EXPECT_THROW(HMLOCREP_1::orderNumber(1, 0), HemoraError);

    // A divisor of 0 is reported; a list without its order number is not printed, whatever the choice.
    setSetting(QStringLiteral("BGR_ARBPL_ANZAHL"), 0);
    setSetting(QStringLiteral("BGR_ARBPL_REP_1"), QStringLiteral("liste.rpt"));
    request(QStringLiteral("R"), QString(""));
    ErrDesk::instance().scriptChoices({1});
    // The start number must be positive here, since 0 would give an empty order number without
    // reaching the divisor.
    HMLOCREP_1::bgr_anforderung_druck(0, 1, db());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(jobs().isEmpty()) << jobs().join(u',').toStdString();
}

TEST_P(RequestLists, AControlRequestStoredDuringThePrintStaysUnprinted)
{
    setSetting(QStringLiteral("BGR_ARBPL_REP_3"), QStringLiteral("liste.rpt"));
    request(QStringLiteral("C1"), QStringLiteral("BLUTGRUPPENKONTROLLE"));
    printers->whilePrinting = [this] {
        // Inserts on the first print only; a further job must not store C2 again.
        if (!printers->jobs().isEmpty()) return;
        db::Database other = openAnother();
        request(QStringLiteral("C2"), QStringLiteral("BLUTGRUPPENKONTROLLE"), 0, -1, &other);
    };
    HMLOCREP_1::bgr_anforderung_druck(0, 0, db());
    // Only the request that was pending when the list was made may be marked. Marking every
    // pending control request after printing would set C2 to -1 too, and it would never appear on
    // a list.
    EXPECT_EQ(column(QStringLiteral("SELECT INTBGR_AZ || ':' || druck FROM bgr_az ORDER BY INTBGR_AZ")),
              (QStringList{QStringLiteral("C1:-1"), QStringLiteral("C2:0")}));
}

TEST_P(RequestLists, AControlListThatFailsToPrintLeavesItsRequestsPending)
{
    // No template of this name is written to the report folder, so the control list cannot be
    // opened.
    setSetting(QStringLiteral("BGR_ARBPL_REP_3"), QStringLiteral("fehlt.rpt"));
    request(QStringLiteral("C1"), QStringLiteral("BLUTGRUPPENKONTROLLE"));
    ErrDesk::instance().scriptChoices({1, 1});
    HMLOCREP_1::bgr_anforderung_druck(0, 0, db());
    EXPECT_GE(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT druck FROM bgr_az")), QStringLiteral("0"));
}

TEST_P(RequestLists, ShippedTemplateReadBack)
{
    setSetting(QStringLiteral("BGR_ARBPL_REP_3"), QStringLiteral("bgrarb.rpt"));
    // Restricts the regular lists to the first one; the control list still prints, which makes two
    // jobs.
    setSetting(QStringLiteral("ONLY_ONE_BGARBLISTE"), 1);
    request(QStringLiteral("R1"), QString(""));
    request(QStringLiteral("C1"), QStringLiteral("BLUTGRUPPENKONTROLLE"));
    request(QStringLiteral("X1"), QString(""), -1);  // printed before
    request(QStringLiteral("X2"), QString(""), 0, 0);  // deactivated
    // Start number 11 with ten per series gives order number 2, which the first list shows as
    // "Serie 2".
    HMLOCREP_1::bgr_anforderung_druck(0, 11, db());
    // Must be an ASSERT, because the next lines index both jobs. The control list is job 0 and the
    // regular list job 1.
    ASSERT_EQ(printers->jobs().size(), 2) << ErrDesk::instance().protocolText().toStdString();
    const QString control = pdfText(printers->jobs()[0].file);
    const QString first = pdfText(printers->jobs()[1].file);
    for (const QString& page : {control, first}) {
        EXPECT_TRUE(page.contains(QStringLiteral("Klinikum Süd"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Blutdepot")));
        EXPECT_TRUE(page.contains(QStringLiteral("Weiß, Eva")));
        EXPECT_FALSE(page.contains(QStringLiteral("X1")));
        EXPECT_FALSE(page.contains(QStringLiteral("X2")));
    }
    EXPECT_TRUE(control.contains(QStringLiteral("Blutgruppenkontrollen")));
    EXPECT_TRUE(control.contains(QStringLiteral("C1")));
    EXPECT_FALSE(control.contains(QStringLiteral("R1")));
    // The control list has no order number, so its series caption must be absent as well.
    EXPECT_FALSE(control.contains(QStringLiteral("Serie")));
    EXPECT_TRUE(first.contains(QStringLiteral("Blutgruppen-Arbeitsliste 1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Serie 2")));
    EXPECT_TRUE(first.contains(QStringLiteral("R1")));
    EXPECT_FALSE(first.contains(QStringLiteral("C1")));
}

// TEST_P bodies run only once their suite is instantiated with parameters.
HEMORA_DB_TEST_SUITE(RequestLists);

}  // namespace
}  // namespace hemora::test
