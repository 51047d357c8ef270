// A unit receipt prints the unit label of every received unit whose product needs a crossmatch,
// through the hook the program's start fills.
#include "app/Screens.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/LookupTables.h"
#include "data/Module9.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "support/DbFixture.h"
#include "support/TestSettings.h"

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
        return {{QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"), QStringLiteral("Kons.Nr.:"),
                 QStringLiteral("Standort"), QStringLiteral("PNR"), QStringLiteral("Hersteller"), QStringLiteral("BartTyp"),
                 QStringLiteral("Suchlänge")},
                {QString::fromLatin1(bgr), QString::fromLatin1(bart), QStringLiteral("30.09.2024"), QString::fromLatin1(knr),
                 QStringLiteral("KS1"), QString(""), QStringLiteral("100"), QStringLiteral("EK"), QStringLiteral("8")}};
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

HEMORA_DB_TEST_SUITE(ReceiptLabels);

}  // namespace
