// A unit receipt prints the unit label of every received unit whose product needs a crossmatch,
// through the hook the program's start fills.
#include "app/Screens.h"
#include "support/ListedUnits.h"
#include "patients/FrmEigenblut.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/LookupTables.h"
#include "data/Module9.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "support/DbFixture.h"
#include "support/TestSettings.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace hemora;
using Write_spec_for_hemora::KonsEinRow;

namespace {

struct ReceiptLabels : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCommonTables(c);
        schema::addWriterTables(c);
        schema::addLookupTables(c);
        schema::addStatusTables(c);
        schema::addReportTables(c);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        gWorkstation = QStringLiteral("WS1");
        gUserCode = QStringLiteral("12");
        gLogKonserven = QStringLiteral("WS1_Konserven.log");
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
        settings::setText(QStringLiteral("PRINTER_NAME_4"), QStringLiteral("Etik4"));
        printers = std::make_shared<reports::RecordingPrinters>(
            QList<reports::InstalledPrinter>{{QStringLiteral("Etik4"), QStringLiteral("zebra"), QStringLiteral("USB4")}});
        reports::setPrinterSystem(printers);
    }
    void TearDown() override
    {
        reports::setPrinterSystem(nullptr);
        gWorkstation.clear();
        gUserCode.clear();
        gLogKonserven.clear();
        test::DbTest::TearDown();
    }
    void product(const char* bart, int krTest)
    {
        db().execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, aktiv) VALUES (?, ?, ?, 0, -1)"),
                     {QString::fromLatin1(bart), QString::fromLatin1(bart), krTest});
    }
    static KonsEinRow row(const char* bgr, const char* bart, const char* knr)
    {
        return test::listedUnit({QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"),
                                 QStringLiteral("Kons.Nr.:"), QStringLiteral("Standort"), QStringLiteral("PNR"), QStringLiteral("Hersteller"),
                                 QStringLiteral("BartTyp"), QStringLiteral("Suchlänge")},
                                {QString::fromLatin1(bgr), QString::fromLatin1(bart), QStringLiteral("30.09.2024"), QString::fromLatin1(knr),
                                 QStringLiteral("KS1"), QString(""), QStringLiteral("100"), QStringLiteral("EK"), QStringLiteral("8")});
    }

    static KonsEinRow typedRow(const char* bart, const char* knr, const char* typ, const char* such)
    {
        KonsEinRow r = row("A  pos", bart, knr);
        r.cells[7] = QString::fromLatin1(typ);
        r.cells[8] = QString::fromLatin1(such);
        return test::listedUnit(r.captions, r.cells);
    }

    test::ScopedSettings siteSettings;
    std::shared_ptr<reports::RecordingPrinters> printers;
};

TEST_P(ReceiptLabels, OneUnitLabelPerReceivedUnitThatNeedsACrossmatch)
{
    registerScreens();
    ASSERT_TRUE(static_cast<bool>(Module9::statusServices().kons_ein_etikette));
    siteSettings.set(QStringLiteral("PRINTER_NAME_4"), QStringLiteral("Etik4"));
    siteSettings.set(QStringLiteral("KONSEIN_DRUCK"), QStringLiteral("1"));
    product("EK", -1);
    product("FFP", 0);
    short vorhanden = 0;
    Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2024.03.0510:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
                                             {row("A  pos", "EK", "8150001"), row("0  neg", "FFP", "8150002"),
                                              row("B  pos", "EK", "8150003")},
                                             db());
    ASSERT_EQ(printers->jobs().size(), 2);
    for (int i : {0, 1}) {
        EXPECT_EQ(printers->jobs()[i].document, QStringLiteral("KONSETIK.rpt"));
        EXPECT_EQ(printers->jobs()[i].printer, QStringLiteral("Etik4"));
        EXPECT_EQ(printers->jobs()[i].copies, 1);
    }
    EXPECT_TRUE(printers->jobs()[0].text.join(QLatin1Char('\n')).contains(QStringLiteral("8150001")));
    EXPECT_TRUE(printers->jobs()[1].text.join(QLatin1Char('\n')).contains(QStringLiteral("B  pos")));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// KNO and APO products without a search length are counted through the receipt; each counted unit
// gets the APO label, then the KNO label, with its running number.
TEST_P(ReceiptLabels, ReceiptLabelsOfKnoAndApoProductsCarryTheRunningNumber)
{
    registerScreens();
    ASSERT_TRUE(static_cast<bool>(Module9::statusServices().KNO_EINGANG_ETIKETTE));
    ASSERT_TRUE(static_cast<bool>(Module9::statusServices().APO_EINGANG_ETIKETTE));
    siteSettings.set(QStringLiteral("PRINTER_NAME_4"), QStringLiteral("Etik4"));
    for (const char* b : {"HUMALB", "EK", "IVIG"}) product(b, 0);
    const std::vector<KonsEinRow> receipt = {typedRow("HUMALB", "K1", "KNO", "0"), typedRow("EK", "8150001", "EK", "8"),
                                             typedRow("IVIG", "A1", "APO", "8"), typedRow("HUMALB", "K2", "KNO", " 0 "),
                                             typedRow("IVIG", "A2", "APO", "0")};
    struct Case {
        const char* apo;
        const char* kno;
        QStringList labels;  // template:unit number:running number
    };
    const std::vector<Case> cases = {
        {"0", "1", {"KNO:K1:1", "KNO:K2:2", "KNO:A2:3"}},
        {"1", "0", {"APO:K1:1", "APO:K2:2", "APO:A2:3"}},
        {"1", "1", {"APO:K1:1", "KNO:K1:1", "APO:K2:2", "KNO:K2:2", "APO:A2:3", "KNO:A2:3"}},
        {"0", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.apo) + c.kno);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        printers->clear();
        siteSettings.set(QStringLiteral("APO_EINGANG_ETIK"), QString::fromLatin1(c.apo));
        siteSettings.set(QStringLiteral("KNO_EINGANG_ETIK"), QString::fromLatin1(c.kno));
        short vorhanden = 0;
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2024.03.0510:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
                                                 receipt, db());
        QStringList labels;
        for (const reports::PrintJob& job : printers->jobs()) {
            EXPECT_EQ(job.printer, QStringLiteral("Etik4"));
            const QString text = job.text.join(QLatin1Char('\n'));
            const QString unit = text.contains(QStringLiteral("K1")) ? QStringLiteral("K1")
                                 : text.contains(QStringLiteral("K2")) ? QStringLiteral("K2")
                                                                       : QStringLiteral("A2");
            // The running number is printed at the top right of the label.
            const QString number = text.section(QLatin1Char('\n'), 1, 1).trimmed();
            labels << job.document.left(3) + QLatin1Char(':') + unit + QLatin1Char(':') + number;
        }
        EXPECT_EQ(labels, c.labels);
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Through the exported-file route, both labels of a counted unit reach the printer as files.
TEST_P(ReceiptLabels, ReceiptLabelsThroughTheExportedFile)
{
    registerScreens();
    QStringList printed;
    reports::setPrintFile([&](const QString& file, const QString& printer) { printed << QFileInfo(file).fileName() + QLatin1Char('@') + printer; });
    siteSettings.set(QStringLiteral("PRINTER_NAME_4"), QStringLiteral("Etik4"));
    siteSettings.set(QStringLiteral("APO_EINGANG_ETIK"), QStringLiteral("1"));
    siteSettings.set(QStringLiteral("KNO_EINGANG_ETIK"), QStringLiteral("1"));
    siteSettings.set(QStringLiteral("APO_EINGANG_ETIK_PRINTPDF"), QStringLiteral("1"));
    product("HUMALB", 0);
    short vorhanden = 0;
    Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2024.03.0510:00:00"), QStringLiteral("LS1"), vorhanden, QString(""),
                                             {typedRow("HUMALB", "K1", "KNO", "0")}, db());
    reports::setPrintFile({});
    EXPECT_EQ(printers->jobs().size(), 0);
    ASSERT_EQ(printed.size(), 2);
    for (const QString& p : printed) EXPECT_TRUE(p.endsWith(QStringLiteral("@Etik4"))) << p.toStdString();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The collection screen's label prints go to the report engine once the program has started:
// the patient label as often as EIGENBLUT_ETIKETTE says, then red-cell and plasma labels.
TEST_P(ReceiptLabels, ADonationsLabelsPrintThroughTheReportEngine)
{
    registerScreens();
    settings::setText(QStringLiteral("PRINTER_NAME_6"), QStringLiteral("Etik4"));
    eigenblutPrints().EIGENBLUT_ETIKETTE(QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("07.03.1961"),
                                         QStringLiteral("A +"), 2);
    eigenblutPrints().EIGENBLUT_ETIKETTE_ERY_PLASMA(QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("07.03.1961"),
                                                    QStringLiteral("A +"), QStringLiteral("2026.12.01"), QStringLiteral("10001"));
    QStringList documents;
    for (const reports::PrintJob& job : printers->jobs()) documents << job.document;
    EXPECT_EQ(documents, (QStringList{"EBETIK.RPT", "EBETIK.RPT", "EBETIK_1.RPT", "EBETIK_1.RPT"}));
    EXPECT_TRUE(printers->jobs().back().text.join(QLatin1Char('\n')).contains(QStringLiteral("10001-P")));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(ReceiptLabels);

}  // namespace
