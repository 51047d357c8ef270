#include "support/Released.h"
#include "ReportTestSupport.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportContext.h"

#include <QRandomGenerator>
#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reports;

namespace {

const char* kBefund = R"(<report><page size="A4"/>
<formula name="Duplikat"></formula><formula name="name"></formula>
<pageheader height="10"><text w="150">Blutgruppenbefund {@name}</text></pageheader>
<detail height="10"><text w="150">{@Duplikat}</text></detail></report>)";

QString pipes(int n) { return QString(n, QLatin1Char('|')); }

struct Hl7Befund : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        setPrinterSystem(std::make_shared<RecordingPrinters>());
        gWorkstation = QStringLiteral("PC07");
        gReportPath = dir.path() + QLatin1Char('/');
        gDbArt = QStringLiteral("ACCESS");
        gDbName = dir.filePath(QStringLiteral("keine.db"));  // no assignment table: "-"
        test::writeFile(dir.filePath(QStringLiteral("bgrbef1.rpt")), kBefund);
        QDir().mkpath(copies());
        QDir().mkpath(outbox());
        settings.set(QStringLiteral("HL7BEFUND"), QStringLiteral("1"));
        settings.set(QStringLiteral("REPORT_COPY"), copies());
        settings.set(QStringLiteral("HL7BEFUNDMSH"), QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|"));
        settings.set(QStringLiteral("HL7BEFUNDBGRMSH"), QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|"));
        settings.set(QStringLiteral("HL7BEFUNDDIR"), outbox() + QLatin1Char('/'));
        setClock(QTime(14, 5, 9));
        gHl7BefundPnr = QStringLiteral("4711  ");
        gHl7BefundAufnahme = QStringLiteral("0002");
        gHl7BefundPatId = QStringLiteral("P-1");
        gHl7BefundName = QStringLiteral("Müller^Hans^^^^");
        gHl7BefundGebdat = QStringLiteral("1960.02.29");
        gHl7BefundGeschlecht = QStringLiteral("M");
        gHl7BefundKisNr = QStringLiteral("K900");
        gHl7BefundBgr = QStringLiteral("AB-");
        gHl7BefundDuplikat = 0;
        gHl7BefundBestaetigung = 1;
        gReprintForMpa = 0;
    }
    void TearDown() override
    {
        setPrinterSystem(nullptr);
        clock::setForTest({});
        setBase64ToolTimeoutForTest(0);
    }
    void setClock(QTime t)
    {
        clock::setForTest([t] { return QDateTime(QDate(2024, 3, 3), t); });
    }
    QString copies() const { return dir.filePath(QStringLiteral("kopien")); }
    QString outbox() const { return dir.filePath(QStringLiteral("kis")); }
    QString base(const QString& run = QStringLiteral("20240303140509")) const
    {
        return copies() + QStringLiteral("/PC07_HL7Befund47110002_") + run;
    }
    // The findings print of the blood-group finding: report_out with the BEFUND_REPORT template.
    void print(const QString& form = QStringLiteral("bgrbef1.rpt"), short desti = 1)
    {
        ApplicationPtr app = std::make_shared<Application>();
        ReportPtr r = app->OpenReport(gReportPath + QStringLiteral("bgrbef1.rpt"));
        r->setFormula(QStringLiteral("name"), QStringLiteral("Müller"));
        QString printer = QStringLiteral("Labor");
        test::released([&](const Released& rel) { HMLOCREP_1::report_out(rel, form, desti, 1, printer, {}, {}, 1, 0, r, app); });
    }
    QStringList hl7Files() const { return QDir(copies()).entryList({QStringLiteral("*.hl7")}, QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    test::ScopedSettings settings;
};

TEST_F(Hl7Befund, WritesBothMessagesByteForByteAndHandsThemOver)
{
    print();
    const QByteArray pdf = test::readFile(base() + QStringLiteral(".pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(test::pdfText(base() + QStringLiteral(".pdf")).contains(QStringLiteral("Blutgruppenbefund Müller")));
    EXPECT_EQ(QByteArray::fromBase64(test::readFile(base() + QStringLiteral(".b64"))), pdf);

    const QString ts = QStringLiteral("20240303140509");
    const QString pid = QStringLiteral("PID|||P-1||Müller^Hans^^^^||19600229|M") + pipes(16) + QStringLiteral("\r\n");
    const QString pv1 = QStringLiteral("PV1") + pipes(19) + QStringLiteral("K900|\r\n");
    const QString findings = QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|") + ts + QStringLiteral("||ORU^R01|") + ts + QStringLiteral("|P|2.3|\r\n") + pid + pv1 +
                             QStringLiteral("OBR||K900|P-1^Blutgruppenbefund^||||") + ts + pipes(24) + QStringLiteral("\r\n") +
                             QStringLiteral("OBX||ST|PACS_BEFTEXT||") + QString::fromLatin1(pdf.toBase64()) + pipes(10) + QStringLiteral("\r\n");
    const QString obr = QStringLiteral("OBR||K900|P-1^BLUTGRUPPE^||||") + ts + QStringLiteral("||||||||||||||||||F||||||\r\n");
    // Two messages, two control ids.
    const QString bgr = QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|") + ts + QStringLiteral("||ORU^R01|") + ts + QStringLiteral("B|P|2.3|\r\n") + pid + pv1 +
                        obr + QStringLiteral("OBX||TX|BGR^Blutgruppe gesamt||AB neg||||||F|||") + ts + QStringLiteral("|\r\n") +
                        obr + QStringLiteral("OBX||TX|AB0^Blutgruppe||AB||||||F|||") + ts + QStringLiteral("|\r\n") +
                        obr + QStringLiteral("OBX||TX|RHESUS^Rhesusfaktor||neg||||||F|||") + ts + QStringLiteral("|\r\n");
    EXPECT_EQ(test::readFile(base() + QStringLiteral(".hl7")), toAnsi(findings));
    EXPECT_EQ(test::readFile(base() + QStringLiteral("BGR.hl7")), toAnsi(bgr));
    EXPECT_EQ(test::readFile(outbox() + QStringLiteral("/PC07_HL7Befund47110002_20240303140509.hl7")), toAnsi(findings));
    EXPECT_EQ(test::readFile(outbox() + QStringLiteral("/PC07_HL7Befund47110002_20240303140509BGR.hl7")), toAnsi(bgr));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_F(Hl7Befund, NoMessageGoesWithoutItsPdf)
{
    // The PDF, its base64 text or the patient segments fail and the user goes on: no message with an
    // empty or missing finding reaches the copy folder or the hospital's folder.
    for (int step : {7, 8, 9}) {
        SCOPED_TRACE(step);
        setClock(QTime(9, 0, step));
        ErrDesk::instance().resetForTest();
        Proc::failStepForTest(QStringLiteral("report_outHL7Befund"), step);
        // (Without the PDF its base64 step fails too.)
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
        print();
        EXPECT_TRUE(hl7Files().isEmpty());
        EXPECT_TRUE(QDir(outbox()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Whole: both messages in both folders, nothing left beside.
    setClock(QTime(9, 1, 0));
    print();
    EXPECT_EQ(hl7Files().size(), 2);
    EXPECT_EQ(QDir(outbox()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A step of the message's making fails at random, and the person goes on or leaves: neither message
// of such a run reaches the copy folder or the hospital's folder, nothing stays beside them, and a
// run without a failure hands over both, each with its finding.
TEST_F(Hl7Befund, AStepFailingAnywhereHandsOverNothingHalf)
{
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        const int step = 1 + int(rng.bounded(12));
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        SCOPED_TRACE(QStringLiteral("round %1: step %2, choice %3").arg(round).arg(step).arg(choice).toStdString());
        for (const QString& folder : {copies(), outbox()})
            for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden)) QFile::remove(QDir(folder).filePath(f));
        setClock(QTime(10, round / 60, round % 60));
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(QStringLiteral("report_outHL7Befund"), step);
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        print();
        Proc::failStepForTest(QString(), 0);
        const bool failed = ErrDesk::instance().errorsShown() != errorsBefore;
        failedRounds += failed ? 1 : 0;
        const QStringList handed = QDir(outbox()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(handed.size(), failed ? 0 : 2) << handed.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(hl7Files().size(), failed ? 0 : 2);
        for (const QString& f : handed) {
            EXPECT_FALSE(f.startsWith(QLatin1Char('~'))) << "left beside: " << f.toStdString();
            EXPECT_FALSE(test::readFile(QDir(outbox()).filePath(f)).contains("PACS_BEFTEXT|||")) << f.toStdString();
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(failedRounds, 10);
}

TEST_F(Hl7Befund, OnlyAConfirmedFindingOfTheFindingsTemplateWithACaseNumberIsSent)
{
    struct Case {
        const char* name;
        std::function<void(Hl7Befund&)> arrange;
        QString form;
        bool files;
    };
    const QList<Case> cases = {
        {"plain", [](Hl7Befund&) {}, QStringLiteral("bgrbef1.rpt"), true},
        {"preview too", [](Hl7Befund&) {}, QString(), true},
        {"empty case number", [](Hl7Befund&) { gHl7BefundKisNr = QStringLiteral("   "); }, QStringLiteral("bgrbef1.rpt"), false},
        {"HL7BEFUND 2", [](Hl7Befund& t) { t.settings.set(QStringLiteral("HL7BEFUND"), QStringLiteral("2")); }, QStringLiteral("bgrbef1.rpt"), false},
        {"duplicate", [](Hl7Befund&) { gHl7BefundDuplikat = -1; }, QStringLiteral("bgrbef1.rpt"), false},
        {"duplicate reprinted for the archive",
         [](Hl7Befund& t) {
             gHl7BefundDuplikat = -1;
             gReprintForMpa = -1;
             t.settings.set(QStringLiteral("DUKO_BEFUND_DUPLIKAT"), QStringLiteral("3"));
         },
         QStringLiteral("bgrbef1.rpt"), true},
        {"name differs in case", [](Hl7Befund&) {}, QStringLiteral("BGRBEF1.rpt"), false},
        {"other findings template", [](Hl7Befund&) {}, QStringLiteral("bgrBEFK.rpt"), false},
        {"provisional blood group", [](Hl7Befund&) { gHl7BefundBestaetigung = 0; }, QStringLiteral("bgrbef1.rpt"), false},
        {"DEMO", [](Hl7Befund& t) { t.settings.set(QStringLiteral("DEMO"), QStringLiteral("1")); }, QStringLiteral("bgrbef1.rpt"), false},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SetUp();
        setClock(QTime(10, minute++, 0));
        c.arrange(*this);
        if (c.form.isEmpty()) print(QStringLiteral("bgrbef1.rpt"), 0);
        else print(c.form);
        EXPECT_EQ(hl7Files().size(), c.files ? 2 : 0) << c.name;
        EXPECT_EQ(QDir(copies()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), c.files ? 1 : 0) << c.name;
        for (const QString& f : QDir(copies()).entryList(QDir::Files)) QFile::remove(copies() + QLatin1Char('/') + f);
        settings.reset();
    }
}

TEST_F(Hl7Befund, BloodGroupValuesAndBothStoredBirthDateForms)
{
    struct Case {
        QString bgr, gebdat, bgrValue, abo, rh, pidDate;
    };
    const QList<Case> cases = {
        {QStringLiteral("AB-"), QStringLiteral("1960.02.29"), QStringLiteral("AB neg"), QStringLiteral("AB"), QStringLiteral("neg"), QStringLiteral("19600229")},
        {QStringLiteral("0 +"), QStringLiteral("29.02.1960"), QStringLiteral("0 pos"), QStringLiteral("0"), QStringLiteral("pos"), QStringLiteral("19600229")},
        {QStringLiteral("A N"), QStringLiteral("1.2.60"), QStringLiteral("A "), QStringLiteral("A"), QString(), QString()},
    };
    int second = 0;
    for (const Case& c : cases) {
        setClock(QTime(9, 0, second++));
        gHl7BefundBgr = c.bgr;
        gHl7BefundGebdat = c.gebdat;
        print();
        const QStringList files = hl7Files();
        const QString bgrFile = copies() + QLatin1Char('/') + files.filter(QStringLiteral("BGR")).last();
        const QStringList lines = fromAnsi(test::readFile(bgrFile)).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("PID|||P-1||Müller^Hans^^^^||") + c.pidDate + QStringLiteral("|M|"))) << lines.at(1).toStdString();
        EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("OBX||TX|BGR^Blutgruppe gesamt||") + c.bgrValue + QStringLiteral("||"))) << lines.at(4).toStdString();
        EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("OBX||TX|AB0^Blutgruppe||") + c.abo + QStringLiteral("||")));
        EXPECT_TRUE(lines.at(8).startsWith(QStringLiteral("OBX||TX|RHESUS^Rhesusfaktor||") + c.rh + QStringLiteral("||")));
    }
}

TEST_F(Hl7Befund, TwoFindingsInOneSecondGetTheirOwnFilesAndControlIds)
{
    print();
    gHl7BefundPnr = QStringLiteral("4711");
    print();
    EXPECT_EQ(hl7Files(), (QStringList{QStringLiteral("PC07_HL7Befund47110002_20240303140509.hl7"),
                                       QStringLiteral("PC07_HL7Befund47110002_20240303140509BGR.hl7"),
                                       QStringLiteral("PC07_HL7Befund47110002_20240303140509_2.hl7"),
                                       QStringLiteral("PC07_HL7Befund47110002_20240303140509_2BGR.hl7")}));
    const QString second = fromAnsi(test::readFile(base(QStringLiteral("20240303140509_2")) + QStringLiteral(".hl7")));
    EXPECT_TRUE(second.startsWith(QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|20240303140509||ORU^R01|20240303140509_2|P|2.3|\r\n")));
    EXPECT_EQ(second.count(QStringLiteral("MSH|")), 1);
    const QString secondGroup = fromAnsi(test::readFile(base(QStringLiteral("20240303140509_2")) + QStringLiteral("BGR.hl7")));
    EXPECT_TRUE(secondGroup.startsWith(QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|20240303140509||ORU^R01|20240303140509_2B|P|2.3|\r\n")));
}

// The values are escaped for the standard separators: a header declaring others is refused before
// anything is written, and the stored sex goes into PID-8 as the master holds it.
TEST_F(Hl7Befund, OtherSeparatorsAreRefusedAndTheStoredSexIsKept)
{
    int second = 0;
    for (const auto& [setting, value] : {std::pair{"HL7BEFUNDMSH", "MSH#^~\\&#HEMORA#BB#KIS#SP#"}, std::pair{"HL7BEFUNDBGRMSH", "MSH|*~\\&|HEMORA|BB|LAB|SP|"},
                                        std::pair{"HL7BEFUNDMSH", ""}}) {
        SCOPED_TRACE(setting);
        settings.set(QStringLiteral("HL7BEFUNDMSH"), QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|"));
        settings.set(QStringLiteral("HL7BEFUNDBGRMSH"), QStringLiteral("MSH|^~\\&|HEMORA|BB|LAB|SP|"));
        settings.set(QString::fromLatin1(setting), QString::fromLatin1(value));
        setClock(QTime(9, 0, second++));
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure, ErrDesk::ContinueNext});
        print();
        EXPECT_GE(ErrDesk::instance().errorsShown(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QString::fromLatin1(setting) + QStringLiteral(" beginnt nicht mit")))
            << ErrDesk::instance().protocolText().toStdString();
        EXPECT_TRUE(hl7Files().isEmpty());
        EXPECT_TRUE(QDir(outbox()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    settings.set(QStringLiteral("HL7BEFUNDMSH"), QStringLiteral("MSH|^~\\&|HEMORA|BB|KIS|SP|"));
    ErrDesk::instance().resetForTest();
    setClock(QTime(14, 5, 9));
    gHl7BefundGeschlecht = QStringLiteral("W");
    print();
    const QStringList lines = fromAnsi(test::readFile(base() + QStringLiteral(".hl7"))).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.at(1).split(QLatin1Char('|')).value(8), "W");
}

TEST_F(Hl7Befund, SeparatorsInValuesDoNotShiftFieldsOrComponents)
{
    // Each name part is escaped before the parts are joined: a reader splitting PID-5 at "^" finds
    // the surname in component 1 and the first name in component 2, whatever they hold.
    struct Case {
        const char* surname;
        const char* firstName;
        const char* pid5;
    } cases[] = {
        {"Müller", "Hans", "Müller^Hans^^^^"},
        {"Mül|ler\\", "Hans", "Mül\\F\\ler\\E\\^Hans^^^^"},
        {"Maier^Huber", "Eva", "Maier\\S\\Huber^Eva^^^^"},
        {"Berger & Söhne", "Anna~Lena", "Berger \\T\\ Söhne^Anna\\R\\Lena^^^^"},
        {"Koch", "Paul\r\nJosef", "Koch^PaulJosef^^^^"},
        {"", "", "^^^^^"},
    };
    gHl7BefundPatId = QStringLiteral("P|1^2");
    gHl7BefundBgr = QStringLiteral("A&+");
    int second = 0;
    for (const Case& c : cases) {
        gHl7BefundName = hl7Name(QString::fromUtf8(c.surname), QString::fromUtf8(c.firstName));
        const QTime t(9, 0, second++);
        setClock(t);
        print();
        const QString run = QStringLiteral("20240303") + t.toString(QStringLiteral("HHmmss"));
        const QStringList lines = fromAnsi(test::readFile(base(run) + QStringLiteral(".hl7"))).split(QStringLiteral("\r\n"));
        ASSERT_GT(lines.size(), 1) << c.surname;
        EXPECT_EQ(lines.at(1), QStringLiteral("PID|||P\\F\\1\\S\\2||") + QString::fromUtf8(c.pid5) + QStringLiteral("||19600229|M") + pipes(16))
            << c.surname;
        const QStringList fields = lines.at(1).split(QLatin1Char('|'));
        EXPECT_EQ(fields.size(), 25) << c.surname;
        EXPECT_EQ(fields.value(5).split(QLatin1Char('^')).size(), 6) << c.surname;
    }
    const QStringList bgr = fromAnsi(test::readFile(base(QStringLiteral("20240303090005")) + QStringLiteral("BGR.hl7"))).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(bgr.contains(QStringLiteral("OBX||TX|AB0^Blutgruppe||A\\T\\||||||F|||20240303090005|"))) << bgr.join('\n').toStdString();
}

#ifdef Q_OS_UNIX
TEST_F(Hl7Befund, TheConfiguredToolIsWaitedForAndItsResultChecked)
{
    struct Case {
        const char* name;
        QByteArray script;
        bool ok;
    };
    const QList<Case> cases = {
        {"wrapped lines", "#!/bin/sh\n[ \"$1\" = \"-e\" ] || exit 2\nsleep 1\nbase64 -w 60 \"$2\" > \"$3\"\n", true},
        {"fails", "#!/bin/sh\nexit 3\n", false},
        {"truncated", "#!/bin/sh\nbase64 -w 0 \"$2\" | head -c 100 > \"$3\"\n", false},
        {"hangs", "#!/bin/sh\nsleep 30\n", false},
    };
    setBase64ToolTimeoutForTest(5000);
    int second = 0;
    for (const Case& c : cases) {
        const QString tool = dir.filePath(QStringLiteral("b64tool_%1.sh").arg(second));
        test::writeFile(tool, c.script);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        settings.set(QStringLiteral("HL7BASE64TOOL"), tool);
        setClock(QTime(8, 0, second++));
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({2});
        const qsizetype before = hl7Files().size();
        print();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), c.ok ? 0 : 1) << c.name;
        EXPECT_EQ(hl7Files().size() - before, c.ok ? 2 : 0) << c.name;
        if (c.ok) {
            const QString text = fromAnsi(test::readFile(copies() + QLatin1Char('/') + hl7Files().first()));
            EXPECT_EQ(text.count(QStringLiteral("\r\n")), 5);
            EXPECT_FALSE(QString(text).remove(QStringLiteral("\r\n")).contains(QLatin1Char('\n')));
        }
    }
}
#endif

}  // namespace
