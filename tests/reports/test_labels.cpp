// The labels: arguments and settings -> template, report name, printer, copies and the field values
// the engine carried; the DiaMed alternative template and printer; the printer roles stay as set.
#include "BefundFixture.h"
#include "FieldRecorder.h"

#include "core/mod_tools.h"
#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_output.h"

#include <functional>

using namespace hemora;
using namespace hemora::test;

namespace {

using Fields = QMap<QString, QString>;

void setI(const char* key, short value) { settings::setInteger(QString::fromLatin1(key), value); }

struct Labels : BefundTest {
    void SetUp() override
    {
        BefundTest::SetUp();
        if (IsSkipped()) return;
        // The shipped templates in a folder of the test, with a site's alternative DiaMed template.
        useShippedTemplatesIn(tpl.path());
        QFile::copy(tpl.filePath(QStringLiteral("DIAMEDETIK.RPT")), tpl.filePath(QStringLiteral("DIAMED_KLEIN.RPT")));
        recorder = std::make_shared<FieldRecorder>(labelPrinters());
        reports::setPrinterSystem(recorder);
        QFile::remove(printLog());
    }
    // The site's label printers and the print log, which names the report handed to the output.
    void siteSettings()
    {
        Module10::syspara_defaults();
        for (int n : {4, 5}) {
            const QString i = QString::number(n);
            settings::setText(QStringLiteral("PRINTER_NAME_") + i, QStringLiteral("Etik") + i);
            settings::setText(QStringLiteral("PRINTER_PORT_") + i, QStringLiteral("USB") + i);
            settings::setText(QStringLiteral("PRINTER_DRIVER_") + i, QStringLiteral("zebra"));
        }
        setInt("REPORT_LOGGING", 1);
    }
    static QString printLog()
    {
        return platform::ProgramFile(QStringLiteral("PrintOutLogging") + clock::now().toString(QStringLiteral("yyyyMMdd")) +
                                     QStringLiteral(".txt"));
    }
    // The report name the last output was handed ("Drucker: x -- Report: y").
    static QString lastForm()
    {
        const QStringList lines = QString::fromLatin1(readFile(printLog())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last().section(QStringLiteral(" -- Report: "), 1);
    }
    void alternative(const QVariant& ws, const QVariant& vorlage, const QVariant& drucker)
    {
        db().execute(QStringLiteral("INSERT INTO DRUCK_ALTERNATIV_REPORT (REPORTNAME, WORKSTATION, reportvorlage, drucker, aktiv) "
                                    "VALUES ('DIAMEDETIK', ?, ?, ?, -1)"),
                     {ws, vorlage, drucker});
    }

    QTemporaryDir tpl;
    std::shared_ptr<FieldRecorder> recorder;
};

void dayLabel(short anzahl)
{
    HMLOCREP_1::tagesnummer_etikette(QStringLiteral("17"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("4711"),
                                     QStringLiteral(" CHI "), QStringLiteral(" Huber "), QStringLiteral("Anna"),
                                     QStringLiteral("07.03.1950"), QStringLiteral("W"), anzahl);
}
void diamedLabel(const QString& mac = QStringLiteral("4711"))
{
    HMLOCREP_1::DiaMed_etikette(QStringLiteral("2024030501"), QStringLiteral("P1"), QStringLiteral("0001"), mac,
                                QStringLiteral("CHI"), QStringLiteral("Huber"), QStringLiteral("Anna"),
                                QStringLiteral("07.03.1950"), QStringLiteral("W"));
}

const Fields kDay{{"PatName", "Huber"},   {"PatVorname", "Anna"},  {"PatGebDat", "07.03.1950"},
                  {"PatGeschl", "W"},     {"PatMAC", "4711"},      {"PATTAGNR", "17"},
                  {"PATTAGNRBC", "*17*"}, {"PATMACBC", "*4711*"},  {"PatStat", "CHI"}};
const Fields kDiaMed{{"PatName", "Huber"},        {"PatVorname", "Anna"},  {"PatGebDat", "07.03.1950"},
                     {"PatGeschl", "W"},          {"PatMAC", "4711"},      {"DiaMedNr", "2024030501"},
                     {"DiaMedNrBC", "*2024030501*"}, {"PatMACBC", "*4711*"}, {"PatStat", "CHI"}};

TEST_P(Labels, EachLabelOpensItsTemplateAndPrintsItsFieldsOnItsPrinter)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> call;
        const char* document;  // the template opened
        const char* form;      // the report name handed to the output
        const char* printer;
        int copies;
        Fields fields;
    };
    const auto diamed = [](short v) { return [v] { setI("DIAMED_ETIKDRUCKER", v); }; };
    const auto none = [] {};
    const std::vector<Case> cases = {
        {"day number, printer set 4", diamed(0), [] { dayLabel(2); }, "TAGETIK.rpt", "TAGETIK.RPT", "Etik4", 2, kDay},
        {"day number with DiaMed printer 5", diamed(5), [] { dayLabel(1); }, "TAGETIK.rpt", "TAGETIK.RPT", "Etik5", 1, kDay},
        {"day number with DiaMed printer 4", diamed(4), [] { dayLabel(0); }, "TAGETIK.rpt", "TAGETIK.RPT", "Etik4", 1, kDay},
        {"day number without day number and case number", none,
         [] {
             HMLOCREP_1::tagesnummer_etikette(QString(""), QStringLiteral("P1"), QStringLiteral("0001"), QString(""),
                                              QString(""), QStringLiteral("Huber"), QString(""), QString(""), QString(""), 1);
         },
         "TAGETIK.rpt", "TAGETIK.RPT", "Etik4", 1,
         {{"PatMAC", ""}, {"PATTAGNR", ""}, {"PATTAGNRBC", "**"}, {"PATMACBC", "**"}, {"PatName", "Huber"}}},
        {"day number for units stays on set 4 with ANZAHL_TAGESETIKETTEN copies",
         [] {
             setI("DIAMED_ETIKDRUCKER", 5);
             setI("ANZAHL_TAGESETIKETTEN", 3);
         },
         [] {
             HMLOCREP_1::tagesnummer_etikette_konserve(QStringLiteral("17"), QStringLiteral("P1"), QStringLiteral("0001"),
                                                       QStringLiteral("4711"), QStringLiteral(" CHI "), QStringLiteral(" Huber "),
                                                       QStringLiteral("Anna"), QStringLiteral("07.03.1950"), QStringLiteral("W"));
         },
         "TAGETIK_KONS.rpt", "TAGETIK_KONS.RPT", "Etik4", 3, kDay},
        {"unit label, KONSEINETIK_ANZAHL 0 prints the template's one copy",
         [] { setI("KONSEINETIK_ANZAHL", 0); },
         [] { HMLOCREP_1::kons_ein_etikette(QStringLiteral("8150001"), QStringLiteral(" EK "), QStringLiteral("A  pos"), QStringLiteral("30.09.2024")); },
         "KONSETIK.rpt", "KONSETIK.RPT", "Etik4", 1,
         {{"KNR", "8150001"}, {"BART", "EK"}, {"ABLDAT", "30.09.2024"}, {"BGR", "A  pos"}, {"KNRBAR", "*8150001*"}}},
        {"unit label without unit number", none,
         [] { HMLOCREP_1::kons_ein_etikette(QString(""), QStringLiteral("EK"), QString(""), QString("")); },
         "KONSETIK.rpt", "KONSETIK.RPT", "Etik4", 1, {{"KNR", ""}, {"KNRBAR", "**"}}},
        {"unit-request labels on the other label printer", diamed(0),
         [] {
             HMLOCREP_1::print_KONS_ETIK_BEI_ANFORDERUNG(QStringLiteral("P1"), QStringLiteral("0001"), 3, QStringLiteral("Huber"),
                                                         QStringLiteral("Anna"), QStringLiteral("07.03.1950"), QStringLiteral("W"));
         },
         "KONSETIK_ANF.RPT", "KONSETIK_ANF.RPT", "Etik5", 3,
         {{"PatName", "Huber"}, {"PatVorname", "Anna"}, {"PatGebDat", "07.03.1950"}, {"PatGeschl", "W"}}},
        {"unit-request labels with DiaMed printer 5", diamed(5),
         [] {
             HMLOCREP_1::print_KONS_ETIK_BEI_ANFORDERUNG(QStringLiteral("P1"), QStringLiteral("0001"), 1, QStringLiteral("Huber"),
                                                         QStringLiteral("Anna"), QStringLiteral("07.03.1950"), QStringLiteral("W"));
         },
         "KONSETIK_ANF.RPT", "KONSETIK_ANF.RPT", "Etik4", 1, {{"PatName", "Huber"}}},
        {"accompanying label, KONS_BEGL_ETIKETT copies", [] { setI("KONS_BEGL_ETIKETT", 2); },
         [] {
             HMLOCREP_1::KONS_BEGL_ETIKETT_DRUCK(QStringLiteral("8150001"), QStringLiteral("EK"), QStringLiteral("Huber"),
                                                 QStringLiteral("Anna"), QStringLiteral("07.03.1950"), QStringLiteral("W"),
                                                 QStringLiteral("CHI"));
         },
         "kbegletk.rpt", "kbegletk.RPT", "Etik4", 2,
         {{"BKNR", "8150001"}, {"BBart", "EK"}, {"PatName", "Huber"}, {"PatVorname", "Anna"},
          {"PatGebDat", "07.03.1950"}, {"PatGeschl", "W"}, {"PatStat", "CHI"}}},
        {"DiaMed label, printer set 4", [] { setI("ANZAHL_DIAMED_ETIKETTEN", 2); }, [] { diamedLabel(); },
         "DIAMEDETIK.RPT", "DIAMEDETIK.RPT", "Etik4", 2, kDiaMed},
        {"DiaMed label, printer set 5, no count", diamed(5), [] { diamedLabel(); }, "DIAMEDETIK.RPT", "DIAMEDETIK.RPT",
         "Etik5", 1, kDiaMed},
        {"DiaMed label without case number", none, [] { diamedLabel(QString("")); }, "DIAMEDETIK.RPT", "DIAMEDETIK.RPT",
         "Etik4", 1, {{"PatMAC", ""}, {"PatMACBC", "**"}, {"DiaMedNrBC", "*2024030501*"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        siteSettings();
        recorder->clear();
        recorder->filled.clear();
        c.arrange();
        c.call();
        ASSERT_EQ(recorder->jobs().size(), 1);
        const reports::PrintJob& job = recorder->jobs().first();
        EXPECT_EQ(job.document, QString::fromLatin1(c.document));
        EXPECT_EQ(lastForm(), QString::fromLatin1(c.form));
        EXPECT_EQ(job.printer, QString::fromLatin1(c.printer));
        EXPECT_EQ(job.copies, c.copies);
        EXPECT_EQ(job.pages, 1);
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
            EXPECT_EQ(recorder->filled.first().formulas.value(it.key(), QStringLiteral("<fehlt>")), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Only the accompanying label logs the template's table on a second time with the report log-on.
TEST_P(Labels, OnlyTheAccompanyingLabelAsksForTheSecondLogOn)
{
    const QByteArray withTable = R"(<report><page width="60" height="30" left="2" top="2" right="2" bottom="2"/><formula name="BKNR"/><formula name="KNR"/>
<query>select stat from konten</query><detail height="5"><text>{stat}</text></detail></report>)";
    writeFile(tpl.filePath(QStringLiteral("kbegletk.rpt")), withTable);
    writeFile(tpl.filePath(QStringLiteral("KONSETIK.rpt")), withTable);
    siteSettings();
    setInt("KONS_BEGL_ETIKETT", 1);
    HMLOCREP_1::KONS_BEGL_ETIKETT_DRUCK(QStringLiteral("1"), QStringLiteral("EK"), QString(""), QString(""), QString(""),
                                        QString(""), QString(""));
    HMLOCREP_1::kons_ein_etikette(QStringLiteral("1"), QStringLiteral("EK"), QString(""), QString(""));
    ASSERT_EQ(recorder->filled.size(), 2);
    EXPECT_EQ(recorder->filled[0].logOns, 2);
    EXPECT_EQ(recorder->filled[1].logOns, 1);
}

TEST_P(Labels, DiaMedAlternativeTemplateAndPrinterOfTheWorkstation)
{
    struct Case {
        const char* name;
        short alternativdruck;
        QVariant ws, vorlage, drucker;
        const char* document;
        const char* printer;
        int errors;
    };
    const QVariant null;
    const std::vector<Case> cases = {
        {"both values", 1, QStringLiteral("PC07"), QStringLiteral("DIAMED_KLEIN.RPT"), QStringLiteral("Etiketten2"), "DIAMED_KLEIN.RPT", "Etiketten2", 0},
        {"template name with trailing blanks", 1, QStringLiteral("PC07"), QStringLiteral("DIAMED_KLEIN.RPT  "), QStringLiteral("Etiketten2"), "DIAMED_KLEIN.RPT", "Etiketten2", 0},
        {"template only", 1, QStringLiteral("PC07"), QStringLiteral("DIAMED_KLEIN.RPT"), null, "DIAMEDETIK.RPT", "Etik5", 0},
        {"printer only", 1, QStringLiteral("PC07"), null, QStringLiteral("Etiketten2"), "DIAMEDETIK.RPT", "Etik5", 0},
        {"another workstation", 1, QStringLiteral("PC08"), QStringLiteral("DIAMED_KLEIN.RPT"), QStringLiteral("Etiketten2"), "DIAMEDETIK.RPT", "Etik5", 0},
        {"ALTERNATIVDRUCK 0", 0, QStringLiteral("PC07"), QStringLiteral("DIAMED_KLEIN.RPT"), QStringLiteral("Etiketten2"), "DIAMEDETIK.RPT", "Etik5", 0},
        {"a template name leading out of the folder", 1, QStringLiteral("PC07"), QStringLiteral("../DIAMED_KLEIN.RPT"), QStringLiteral("Etiketten2"), "DIAMEDETIK.RPT", "Etik5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        siteSettings();
        setInt("DIAMED_ETIKDRUCKER", 5);
        setInt("ALTERNATIVDRUCK", c.alternativdruck);
        gWorkstation = QStringLiteral("PC07  ");
        db().execute(QStringLiteral("DELETE FROM DRUCK_ALTERNATIV_REPORT"));
        alternative(c.ws, c.vorlage, c.drucker);
        recorder->clear();
        recorder->filled.clear();
        ErrDesk::instance().resetForTest();
        if (c.errors) ErrDesk::instance().scriptChoices({1});
        diamedLabel();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), c.errors);
        if (c.errors) {
            // A label goes only after every step before it: after "go on" none is printed.
            EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Berichtsvorlage")));
            EXPECT_TRUE(recorder->jobs().isEmpty());
            continue;
        }
        ASSERT_EQ(recorder->jobs().size(), 1);
        EXPECT_EQ(recorder->jobs().first().document, QString::fromLatin1(c.document));
        EXPECT_EQ(lastForm(), QString::fromLatin1(c.document));
        EXPECT_EQ(recorder->jobs().first().printer, QString::fromLatin1(c.printer));
        EXPECT_EQ(recorder->filled.first().formulas.value(QStringLiteral("DiaMedNrBC")), QStringLiteral("*2024030501*"));
    }
    // The alternative printer is handed over as a copy: the role keeps its printer.
    EXPECT_EQ(settings::text(QStringLiteral("PRINTER_NAME_5")), QStringLiteral("Etik5"));
}

// A printer assigned to a label on this workstation takes that label only; the role keeps its
// printer for the next label.
TEST_P(Labels, AnAssignedPrinterIsNotWrittenIntoThePrinterRole)
{
    siteSettings();
    db().execute(QStringLiteral("INSERT INTO DRUCKER4REPORT (reportname, workstation, drucker, aktiv) "
                                "VALUES ('TAGETIK.RPT', 'PC07', 'Laser1', -1)"));
    dayLabel(1);
    HMLOCREP_1::kons_ein_etikette(QStringLiteral("1"), QStringLiteral("EK"), QString(""), QString(""));
    ASSERT_EQ(recorder->jobs().size(), 2);
    EXPECT_EQ(recorder->jobs()[0].printer, QStringLiteral("Laser1"));
    EXPECT_EQ(recorder->jobs()[1].printer, QStringLiteral("Etik4"));
    EXPECT_EQ(reports::printerSet(4).name, QStringLiteral("Etik4"));
}

// A label whose template is missing reports the error and prints nothing.
TEST_P(Labels, AMissingTemplateIsReportedAndNothingPrints)
{
    siteSettings();
    QFile::remove(tpl.filePath(QStringLiteral("KONSETIK.rpt")));
    ErrDesk::instance().scriptChoices({1});
    HMLOCREP_1::kons_ein_etikette(QStringLiteral("1"), QStringLiteral("EK"), QString(""), QString(""));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(recorder->jobs().isEmpty());
}

HEMORA_DB_TEST_SUITE(Labels);

}  // namespace
