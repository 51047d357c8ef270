// The crossmatch commit at a site that hands its findings to the association's archive: the check
// before the blood-group finding against a stand-in reader that answers through the request row,
// and the crossmatch document row with its PDF; the document writer and the result wording.
#include "support/Released.h"
#include "archive/ArchiveTables.h"
#include "archive/Lindgau_konsverab.h"
#include "archive/Lindgau_kreuztest.h"
#include "archive/exchange/Korvadoc.h"
#include "core/AnsiFile.h"

#include <QDir>
#include <QFileInfo>
#include "core/FindingsState.h"
#include "data/ArchiveDocumentFile.h"
#include "platform/PlatformPrintWait.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "reports/ReportTestSupport.h"
#include "units/CrossmatchFixture.h"
#include "units/CrossmatchArchiveDue.h"
#include "units/frmKrtst_documents.h"

#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

const QString kStaysDue = QStringLiteral("Das Dokument bleibt vorgemerkt und wird beim nächsten Öffnen der Kreuzprobe erneut übergeben.");

// The archive reader: after `answerAfterPauses` pauses of the caller it writes its answer into the
// request row it was started for, from a connection of its own.
struct KtReader {
    db::Database conn;
    QString answer;  // "" never answers
    int answerAfterPauses = 1;
    int pauses = 0;

    void onPause()
    {
        ++pauses;
        QStringList args;
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) args = c.arguments;
        if (answer.isEmpty() || args.size() != 4 || pauses < answerAfterPauses) return;
        conn.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ? WHERE BefundId = ?"), {answer, args.at(1)});
    }
};

struct CrossmatchArchive : CrossmatchTest {
    void addTables(schema::Catalog& c) override
    {
        CrossmatchTest::addTables(c);
        schema::addArchiveTables(c);
        schema::addReportTables(c);
    }
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        if (IsSkipped()) return;
        saved_ = lookupServices();
        modLindgau4dll::installArchiveServices();
        Lindgau::installKreuztestServices();
        resetKrtstDocuments();
        krtstRecord().clear();
        krtstDocuments().bgrbef_dru = [](const QString& pnr, QString& auf, QString&, short, short, short, db::Database&) {
            krtstRecord() << QStringLiteral("bgrbef_dru|%1|%2|%3").arg(pnr, auf).arg(gBefundValidateOnPrint);
        };
        // The printed finding is the report module's; here only its call counts.
        krtstDocuments().kt_einzelbef_druck = [](const hemora::Released&, const QStringList& values, const QStringList& lines, db::Database&) {
            krtstRecord() << (QStringList{QStringLiteral("kt_einzelbef_druck")} + values + lines).join(QLatin1Char('|'));
        };
        // The archive copy writes its PDF where the document row names it, unless the folder is unreachable.
        krtstDocuments().kt_einzelbef_druck_Lindgau = [this](const QStringList& values, const QStringList& lines, const QString& file,
                                                             const QString& az, db::Database&) {
            krtstRecord() << (QStringList{QStringLiteral("kt_einzelbef_druck_Lindgau")} + values + lines + QStringList{file, az})
                                 .join(QLatin1Char('|'));
            if (!pdfWritten) return;
            QFile pdf(localPath(file));
            if (pdf.open(QIODevice::WriteOnly)) pdf.write("%PDF-1.4\n");
        };
        reader.conn = openAnother();
        platform::setPauseObserverForTest([this](int) { reader.onPause(); });
        for (const char* k : {"BEFUND_LINDGAU", "BEFUND_BGR_PRINT_BEI_KREUZPROBE", "LDGA_KT2KORVADOC_JA"})
            settings::setInteger(QString::fromLatin1(k), 1);
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
        // The antibody status of the screen's label from local data: the archive is awaited only by the check.
        settings::setInteger(QStringLiteral("LDGA_READLDGAAKSTATUS"), 0);
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 4);
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        settings::setText(QStringLiteral("REPORT_COPY"), copies.path());
        settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH7"));
        gAppVersion = QStringLiteral("4.2.1");
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gebdat", "Geschlecht", "Bgr", "svnr", "aktiv"},
            {"P1", "P1", "Muster", "Eva", "1960.02.01", "W", "A +", "1234", -1});
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"P11", "P1", "1", "KH000001", -1});
        row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {"P11", "P1", "1", "ST1", -1});
        row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P1", "1", 3, "EK", 3, -1});
        row("ak_scree", {"INTAks", "pnr", "Aufnahme", "aktiv"}, {"S1", "P1", "1", -1});
        unit(QStringLiteral("K0"));  // keeps the list from running empty
    }
    void unit(const QString& knr)
    {
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "bart", "abldat", "BGR"}, {knr, knr, "P1", "1", "RES", -1, "EK", "2026.04.20", "A +"});
        reserved("P1", "1", knr);
    }
    void TearDown() override
    {
        platform::setPauseObserverForTest(nullptr);
        if (reader.conn.isSet()) reader.conn.close();
        lookupServices() = saved_;
        resetKrtstDocuments();
        krtstRecord().clear();
        gBefundValidateOnPrint = -1;
        gUserArztCode.clear();
        gAppVersion.clear();
        CrossmatchTest::TearDown();
    }
    // Commits the unit with the verdict and a Kell result, so the blood-group finding is due.
    void commit(const QString& knr, const QString& verdict, bool followUp = false)
    {
        unit(knr);
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf("P1/1/" + knr))});
        s->Command3->click();
        for (int i = 0; i < 4 && s->verdict() != verdict; ++i) s->CommandButton1->click();
        s->vlxPosNegNT1->setText(QStringLiteral("positiv"));
        s->Check[0]->setChecked(true);
        s->Text1->setText(QStringLiteral("Befund frei"));
        s->Command1->click();
        s->Check5->setChecked(followUp);
        s->Command8->click();
        closeScreen(s);
    }
    QStringList docs(const QString& name) const
    {
        QStringList out;
        for (const QString& l : krtstRecord())
            if (l.startsWith(name + '|')) out << l;
        return out;
    }

    KtReader reader;
    QTemporaryDir copies;
    bool pdfWritten = true;
    LookupServices saved_;
};

TEST_P(CrossmatchArchive, TheLabelShowsTheAntibodyStatusOfTheArchiveDocument)
{
    // The status stored with the admission is no antibody finding of the local summary; the
    // routine the slot holds from start-up words it, and leaves its document unsent.
    db().execute(QStringLiteral("UPDATE patdat SET akstatus = 'Anti-Kpa' WHERE pnr = 'P1'"));
    frmKrtst* s = open();
    userClickRow(*s->SSDBGrid1, int(listed(s).indexOf(QStringLiteral("P1/1/K0"))));
    EXPECT_EQ(s->LAK->text(), "Anti-Kpa");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SENDESTATUS FROM LINDGAUBefundHeader WHERE PNR = 'P1'"))->toString(), "NOSEND");
    closeScreen(s);
}

TEST_P(CrossmatchArchive, AnAgreeingArchivePrintsTheFindingAndTheDocumentGoesWithItsPdf)
{
    settings::setText(QStringLiteral("KR_BEFUND_TEXT_1"), QStringLiteral("Zeile eins"));
    settings::setText(QStringLiteral("KR_BEFUND_TEXT_2"), QStringLiteral(""));
    gUserArztCode = QStringLiteral("A1");
    reader.answer = QStringLiteral("JA");
    reader.answerAfterPauses = 3;
    commit("K1", "JA");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    EXPECT_EQ(reader.pauses, 3);
    EXPECT_EQ(docs("bgrbef_dru"), QStringList{"bgrbef_dru|P1|1|-1"});
    // The physician validates what this commit filed: the admission's screening, never resulted,
    // keeps no mark.
    EXPECT_EQ(dbColumn("SELECT codevi FROM ak_scree"), QStringList{"<NULL>"});
    const QString id = QStringLiteral("P1120260331101500WS1");
    const QString file = copies.path() + QStringLiteral("\\KTBEF") + id + QStringLiteral(".pdf");
    const db::Recordset rs = db().query("SELECT * FROM LINDGAUKreuztest");
    ASSERT_EQ(rs.RecordCount(), 1);
    const std::pair<const char*, QString> expected[] = {
        {"BEFUNDID", id}, {"LFDNR", "1"}, {"KH", "KH7"}, {"VALIDSTATUS", "FERTIG"}, {"HMRSTATUS", "START"},
        {"HMRSTATUSWANN", "20260331101500"}, {"SENDESTATUS", "OPEN"}, {"WANNEIN", "2026.03.3110:15:00"}, {"VALIDWER", "12"},
        {"XMLVERSION", "1.0"}, {"HEMORAVERSION", "4.2.1"}, {"NAME", "Muster"}, {"PID", "PID"}, {"AZ", "KH000001"},
        {"STATION", "ST1"}, {"KNR", "K1"}, {"KTERGEBNIS", "JA"}, {"BEFUNDDATEI", file},
        {"ANM", "Befund frei\r\nZeile eins"}, {"SVNR", "1234"}};
    for (const auto& [column, value] : expected) EXPECT_EQ(rs.text(column), value) << column;
    const QStringList pdf = docs("kt_einzelbef_druck_Lindgau");
    ASSERT_EQ(pdf.size(), 1);
    // Printed under a name of its own, the PDF then stands under the name its row gives.
    EXPECT_TRUE(pdf.first().contains("|Zeile eins||Befund frei|" + copies.path() + "\\~KTBEF")) << pdf.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(localPath(file)));
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files), QStringList{QFileInfo(localPath(file)).fileName()});
}

// With the report module's own archive copy the PDF lies under the name the document row gives.
TEST_P(CrossmatchArchive, TheArchiveCopyIsWrittenUnderTheDocumentsFileName)
{
    const KrtstDocuments hooks = krtstDocuments();
    resetKrtstDocuments();
    const auto archiveCopy = krtstDocuments().kt_einzelbef_druck_Lindgau;
    krtstDocuments() = hooks;
    krtstDocuments().kt_einzelbef_druck_Lindgau = archiveCopy;
    QTemporaryDir folder;
    settings::setText(QStringLiteral("REPORT_COPY"), folder.path());
    gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
    auto printers = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{"P1", "drv", "LPT1"}});
    reports::setPrinterSystem(printers);
    reader.answer = QStringLiteral("JA");
    commit("K1", "JA");
    reports::setPrinterSystem(nullptr);
    gReportPath.clear();
    const QStringList file = dbColumn("SELECT BEFUNDDATEI FROM LINDGAUKreuztest");
    ASSERT_EQ(file.size(), 1);
    EXPECT_TRUE(file.first().startsWith(folder.path() + "\\KTBEF")) << file.first().toStdString();
    const QString text = pdfText(localPath(file.first()));
    for (const char* shown : {"Muster, Eva", "Konserve K1", "VERTRÄGLICH", "Befund frei", "Fall KH000001", "SVNR 1234"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    ASSERT_EQ(printers->jobs().size(), 1) << "and the paper copy";
    EXPECT_EQ(printers->jobs().first().document, "KONSBEF.rpt");
}

// The document's PDF name is made from data: one that would lead out of the copy folder is refused
// through the error handler and no document row names it.
TEST_P(CrossmatchArchive, ADocumentNameLeadingOutOfItsFolderIsRefused)
{
    reader.answer = QStringLiteral("JA");
    const QString ept = platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"));
    QFile::remove(ept);
    gWorkstation = QStringLiteral("..\\..\\x");
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    commit("K1", "JA");
    QFile f(ept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(f.readAll()).contains("Unzulässiger Dateiname: P1120260331101500..\\..\\x"));
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztest"), QStringList{"0"});
    EXPECT_TRUE(QDir(copies.path()).entryList(QDir::Files).isEmpty()) << "the PDF no row took is gone";
}

// The archive copy wrote no PDF (its folder unreachable): no document row names a missing file, the
// user is told, and the document stays due: the screen's next opening hands it over, once.
TEST_P(CrossmatchArchive, ADocumentWithoutItsPdfStaysDueForTheNextOpening)
{
    reader.answer = QStringLiteral("JA");
    pdfWritten = false;
    commit("K1", "JA");
    EXPECT_EQ(docs("kt_einzelbef_druck_Lindgau").size(), 1);
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztest"), QStringList{"0"});
    EXPECT_TRUE(prompts().contains(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: K1  Patient: P1\r\nPDF nicht erstellt\r\n") +
                                   kStaysDue))
        << prompts().join('|').toStdString();
    EXPECT_EQ(dbColumn("SELECT KNR || '|' || KTERGEBNIS || '|' || FEHLER FROM LINDGAUKreuztestVorgemerkt"), QStringList{"K1|JA|PDF nicht erstellt"});

    pdfWritten = true;
    platform::script::clearShown();
    closeScreen(open());
    closeScreen(open());
    EXPECT_EQ(dbColumn("SELECT KNR || '|' || KTERGEBNIS || '|' || AZ || '|' || ANM FROM LINDGAUKreuztest"),
              QStringList{"K1|JA|KH000001|Befund frei\r\n"});
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt"), QStringList{"0"});
    EXPECT_EQ(prompts().filter(QStringLiteral("Archivdokument der Kreuzprobe übergeben: Konserve: K1  Patient: P1")).size(), 1)
        << prompts().join('|').toStdString();
}

// A workstation stopped with the list open leaves its module lock: another's opening is refused,
// said with the holder, and the due document waits for the list; once the lock's override lets the
// person in, that opening hands it over.
TEST_P(CrossmatchArchive, ADueDocumentWaitsBehindAnotherWorkstationsModuleLockAndGoesWhenTheListOpens)
{
    reader.answer = QStringLiteral("JA");
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = NULL WHERE pnr = 'P1'"));
    commit("K1", "JA");
    ASSERT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztestVorgemerkt"), QStringList{"K1"});
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = 'KH000001' WHERE pnr = 'P1'"));

    gWorkstation = QStringLiteral("WS2");
    gUserCode = QStringLiteral("25");
    ASSERT_TRUE(Module10::write_krtest_login());
    gWorkstation = QStringLiteral("WS1");
    gUserCode = QStringLiteral("12");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        platform::script::clearShown();
        EXPECT_EQ(open(), nullptr) << attempt;
        EXPECT_EQ(prompts().filter(QStringLiteral("BERG auf dem Rechner WS2")).size(), 1) << prompts().join('|').toStdString();
        EXPECT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztestVorgemerkt"), QStringList{"K1"});
    }
    platform::script::clearShown();
    frmKrtst* s = open();
    ASSERT_NE(s, nullptr) << prompts().join('|').toStdString();
    closeScreen(s);
    EXPECT_EQ(dbColumn("SELECT KNR || '|' || AZ FROM LINDGAUKreuztest"), QStringList{"K1|KH000001"});
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt"), QStringList{"0"});
    EXPECT_EQ(prompts().filter(QStringLiteral("Archivdokument der Kreuzprobe übergeben: Konserve: K1  Patient: P1")).size(), 1)
        << prompts().join('|').toStdString();
}

// The document goes under her head as her master holds it (corrected after the unit was
// reserved for her) and her admission's case number; without a case number it is not handed over.
TEST_P(CrossmatchArchive, TheDocumentCarriesHerStoredHeadAndNeedsHerCaseNumber)
{
    reader.answer = QStringLiteral("JA");
    db().execute(QStringLiteral("UPDATE patstamm SET Name = 'Berger', Gebdat = '1960.04.05' WHERE pnr = 'P1'"));
    commit("K1", "JA");
    EXPECT_EQ(dbColumn("SELECT NAME || '|' || GEBDAT || '|' || AZ FROM LINDGAUKreuztest"), QStringList{"Berger|05.04.1960|KH000001"});

    db().execute(QStringLiteral("UPDATE patdat SET kisnr = NULL WHERE pnr = 'P1'"));
    platform::script::clearShown();
    commit("K2", "JA");
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztest WHERE KNR = 'K2'"), QStringList{"0"});
    EXPECT_TRUE(prompts().contains(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: K2  Patient: P1\r\nkeine Fallzahl (AZ) der Aufnahme 1\r\n") +
                                   kStaysDue))
        << prompts().join('|').toStdString();
    // Once the admission has its case number, the next opening hands it over under it.
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = 'KH000009' WHERE pnr = 'P1'"));
    closeScreen(open());
    EXPECT_EQ(dbColumn("SELECT AZ FROM LINDGAUKreuztest WHERE KNR = 'K2'"), QStringList{"KH000009"});
}

// A due document goes only while the finding row carries the verdict it was marked for: a finding
// rewritten meanwhile ends it, said, with no row. A second workstation handing it over after the
// first finds nothing left to hand over.
TEST_P(CrossmatchArchive, ADueDocumentGoesOnceAndOnlyOnItsVerdictAsFiled)
{
    reader.answer = QStringLiteral("JA");
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = NULL WHERE pnr = 'P1'"));
    commit("K1", "JA");
    commit("K2", "JA");
    ASSERT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztestVorgemerkt ORDER BY KNR"), (QStringList{"K1", "K2"}));

    db().execute(QStringLiteral("UPDATE patdat SET kisnr = 'KH000001' WHERE pnr = 'P1'"));
    db().execute(QStringLiteral("UPDATE ktstbef SET K_BEF = 'UNVERTRÄGLICH' WHERE KNR = 'K1'"));
    db::Database other = openAnother();
    hemora::test::released([&](const hemora::Released& r) {
        EXPECT_EQ(crossmatcharchive::handOver(r, other, "P1", "1", "K2", "EK").how, crossmatcharchive::Outcome::Handed);
        EXPECT_EQ(crossmatcharchive::handOver(r, db(), "P1", "1", "K2", "EK").how, crossmatcharchive::Outcome::Nothing);
    });
    other.close();
    platform::script::clearShown();
    closeScreen(open());
    EXPECT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztest"), QStringList{"K2"});
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt"), QStringList{"0"});
    EXPECT_EQ(prompts().filter(QStringLiteral("Der Kreuzprobenbefund steht nicht mehr wie gespeichert: das vorgemerkte Archivdokument entfällt.\r\n"
                                              "Konserve: K1  Patient: P1")).size(),
              1)
        << prompts().join('|').toStdString();
}

// Her master corrected on another workstation while the due document's PDF is being made: the row
// never files her under the head read before it; it goes under the corrected head.
TEST_P(CrossmatchArchive, AMasterCorrectedWhileTheDocumentIsMadeIsNotFiledUnderTheOldHead)
{
    reader.answer = QStringLiteral("JA");
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = NULL WHERE pnr = 'P1'"));
    commit("K1", "JA");
    ASSERT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztestVorgemerkt"), QStringList{"K1"});
    db().execute(QStringLiteral("UPDATE patdat SET kisnr = 'KH000001' WHERE pnr = 'P1'"));

    db::Database other = openAnother();
    const auto archiveCopy = krtstDocuments().kt_einzelbef_druck_Lindgau;
    bool corrected = false;
    krtstDocuments().kt_einzelbef_druck_Lindgau = [&](const QStringList& values, const QStringList& lines, const QString& file,
                                                      const QString& az, db::Database& d) {
        archiveCopy(values, lines, file, az, d);
        if (corrected) return;
        corrected = true;
        other.execute(QStringLiteral("UPDATE patstamm SET Name = 'Berger', Gebdat = '1960.04.05' WHERE pnr = 'P1'"));
    };
    hemora::test::released([&](const hemora::Released& r) { crossmatcharchive::handOver(r, db(), "P1", "1", "K1", "EK"); });
    hemora::test::released([&](const hemora::Released& r) { crossmatcharchive::handOver(r, db(), "P1", "1", "K1", "EK"); });
    krtstDocuments().kt_einzelbef_druck_Lindgau = archiveCopy;
    other.close();
    EXPECT_EQ(dbColumn("SELECT NAME || '|' || GEBDAT FROM LINDGAUKreuztest"), QStringList{"Berger|05.04.1960"});
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt"), QStringList{"0"});
}

TEST_P(CrossmatchArchive, NoAnswerAndNoPrintsNoFindingButTheDocumentStillGoes)
{
    platform::script::answer(platform::vbNo);
    commit("K1", "JA");
    EXPECT_EQ(prompts(),
              QStringList{"Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?"});
    EXPECT_EQ(platform::script::shown().first().title, "Kreuztest");
    EXPECT_TRUE(docs("bgrbef_dru").isEmpty());
    EXPECT_EQ(dbColumn("SELECT KNR FROM LINDGAUKreuztest"), QStringList{"K1"});
}

TEST_P(CrossmatchArchive, NoDocumentForAnIncompatibleResultOrACrossmatchToFollow)
{
    reader.answer = QStringLiteral("JA");
    commit("K1", "NEIN");
    commit("K2", "OHNE KREUZTEST", true);
    EXPECT_EQ(docs("bgrbef_dru").size(), 2);
    EXPECT_EQ(dbColumn("SELECT COUNT(*) FROM LINDGAUKreuztest"), QStringList{"0"});
    EXPECT_TRUE(docs("kt_einzelbef_druck_Lindgau").isEmpty());
}

// Two units of one admission committed within one second: each document its own id, row and PDF.
TEST_P(CrossmatchArchive, TwoDocumentsOfOneAdmissionInOneSecondShareNoId)
{
    reader.answer = QStringLiteral("JA");
    commit("K1", "JA");
    commit("K2", "JA");
    EXPECT_EQ(dbColumn("SELECT BEFUNDID || '|' || KNR FROM LINDGAUKreuztest ORDER BY BEFUNDID"),
              (QStringList{"P1120260331101500WS1|K1", "P1120260331101501WS1|K2"}));
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files),
              (QStringList{"KTBEFP1120260331101500WS1.pdf", "KTBEFP1120260331101501WS1.pdf"}));
}

TEST_P(CrossmatchArchive, ADisagreeingArchiveDeclinedPrintsWithoutValidation)
{
    reader.answer = QStringLiteral("NEIN");
    platform::script::answer(platform::vbNo);
    commit("K1", "JA");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().first(), "  Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    EXPECT_EQ(docs("bgrbef_dru"), QStringList{"bgrbef_dru|P1|1|0"});
    EXPECT_EQ(dbColumn("SELECT codevi FROM ak_scree"), QStringList{"-10"});
}

TEST_P(CrossmatchArchive, TheDocumentWriterNumbersPerIdAndTheResultWording)
{
    QStringList values(31);
    values[0] = QStringLiteral("ID1");
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKreuztest(rel, values, db()); });
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKreuztest(rel, values, db()); });
    values[0] = QStringLiteral("ID2");
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKreuztest(rel, values, db()); });
    EXPECT_EQ(dbColumn("SELECT BEFUNDID || LFDNR FROM LINDGAUKreuztest ORDER BY BEFUNDID, LFDNR"),
              (QStringList{"ID11", "ID12", "ID21"}));
    EXPECT_THROW(Lindgau::InsertUnitDocument(Lindgau::UnitDocument::Crossmatch, QStringList(30), db()), HemoraError);
    const std::pair<const char*, const char*> wording[] = {{"JA", "VERTRÄGLICH"},     {"NEIN", "UNVERTRÄGLICH"},
                                                           {"OB  ", "OHNE BEFUND"},   {"O_KT", "OHNE KREUZTEST"},
                                                           {"ja", "OHNE KREUZTEST"},  {"", "OHNE KREUZTEST"}};
    for (const auto& [code, text] : wording) {
        QString c = QString::fromUtf8(code);
        EXPECT_EQ(Lindgau::KTErgebnisText(c), QString::fromUtf8(text)) << code;
        EXPECT_EQ(c, QString::fromUtf8(code).trimmed());
    }
}

HEMORA_DB_TEST_SUITE(CrossmatchArchive);

}  // namespace
}  // namespace hemora::test
