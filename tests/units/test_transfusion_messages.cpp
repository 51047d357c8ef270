// The messages after an administration, recorded through the screen: which of the supplier queue,
// the findings file, the PCS export, the SAP unit finding and goods movement and the archive
// finding each setting sends, their order, the archive record's values, and the failures that
// leave the record standing. The other subsystems' services are recorders in their slots.
#include "TransfusionFixture.h"
#include "units/FrmEditKonsStatus.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"

#include <QDir>
#include <QFileInfo>
#include "core/StartupTables.h"
#include "data/ArchiveDocumentFile.h"
#include "data/LookupServices.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <atomic>
#include <map>
#include <thread>

namespace hemora::test {
namespace {

// The findings exports of the hospital systems, recording the two files a recording may write.
class RecordingExports : public reports::BefundExports {
public:
    explicit RecordingExports(QStringList& calls) : calls_(calls) {}
    void befundschreiben(const hemora::Released&, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, const QString& Kell,
                         const QString& station, const QString& Pnr, const QString& jobnr, db::Database&) override
    {
        calls_ << QStringList{QStringLiteral("F2 befundschreiben"), kisnr, BGR, rh, rhform, Kell, station, Pnr, jobnr}.join(QLatin1Char('|'));
    }
    void befundschreiben_Varden(const hemora::Released&, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, QString& Kell,
                                const QString& station, const QString& Pnr, const QString& jobnr, db::Database&) override
    {
        calls_ << QStringList{QStringLiteral("F2 befundschreiben_Varden"), kisnr, BGR, rh, rhform, Kell, station, Pnr, jobnr}.join(
            QLatin1Char('|'));
    }
    void befundschreiben_HL7(const hemora::Released&, const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, db::Database&) override
    {
        calls_ << QStringLiteral("unexpected HL7");
    }
    void befundschreiben_BGR_PCS(const hemora::Released&, const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                                 long, const QString&, const QString&, const QString&, const QString&, const QString&,
                                 const QString&, const QString&, db::Database&) override
    {
        calls_ << QStringLiteral("unexpected BGR_PCS");
    }
    void befundschreiben_MPA(const hemora::Released&, const QString&, const QString&) override { calls_ << QStringLiteral("unexpected MPA"); }

private:
    QStringList& calls_;
};

QStringList* gCalls = nullptr;

// F1 and the EDI file are seen by their statements, so the order of all messages shows.
void watchStatements(const db::Database&, const QString& sql)
{
    if (!gCalls) return;
    if (sql.startsWith(QLatin1String("INSERT INTO REDLINETRM"))) *gCalls << QStringLiteral("F1 REDLINETRM");
    if (sql.contains(QLatin1String("edidatei"), Qt::CaseInsensitive) && sql.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
        *gCalls << QStringLiteral("EDI edidatei");
}

class TransfusionMessages : public TransfusionTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        TransfusionTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        takeTables(c, startup, {"whoami"});
        // The archive's table, as far as the drawing of a free document id and a correction read it.
        schema::Table documents;
        documents.name = QStringLiteral("LINDGAUKonserveVerab");
        documents.columns = {schema::text("BEFUNDID", 120), schema::text("PNR", 20), schema::text("AUFNAHME", 10), schema::text("KNR", 30),
                             schema::text("BART", 10), schema::text("VALIDSTATUS", 20)};
        c.add(documents);
    }
    void SetUp() override
    {
        TransfusionTest::SetUp();
        if (IsSkipped()) return;
        saved_ = lookupServices();
        gCalls = &calls_;
        db::setStatementWatcher(&watchStatements);
        reports::setBefundExports(std::make_shared<RecordingExports>(calls_));
        auto& s = lookupServices();
        const auto join = [](std::initializer_list<QString> v) { return QStringList(v).join(QLatin1Char('|')); };
        s.KonBefRFC = [this, join](const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr, db::Database&) {
            calls_ << QStringLiteral("F4 KonBefRFC ") + join({pnr, aufnahme, bart, knr});
        };
        s.Write2SAPMAT_WAIA = [this, join](const QString& bart, const QString& knr, const QString& ls, const QString& instnr,
                                           const QString& bgr, const QString& konto, const QString& az, db::Database&) {
            calls_ << QStringLiteral("F5 WAIA ") + join({bart, knr, ls, instnr, bgr, konto, az});
        };
        s.Write2SAPMAT_WAIC = [this, join](const QString& bart, const QString& knr, const QString& ls, const QString& instnr,
                                           const QString& bgr, const QString& konto, const QString& az, db::Database&) {
            calls_ << QStringLiteral("F5 WAIC ") + join({bart, knr, ls, instnr, bgr, konto, az});
        };
        s.ReadPatDat = [](const QString& pnr, const QString& aufnahme, QString& kisnr, QString& anfDatum, QString& anfZeit,
                          db::Database&) {
            kisnr = QStringLiteral("AZ-") + pnr + QLatin1Char('-') + aufnahme;
            anfDatum = QStringLiteral("20260330");
            anfZeit = QStringLiteral("0800");
        };
        s.write_konserven_to_pcs = [this, join](const QString& pnr, const QString& aufnahme, const QString& code, db::Database&) {
            calls_ << QStringLiteral("F3 PCS ") + join({pnr, aufnahme, code});
        };
        s.InsertKonsVerab = [this](const Released&, const QStringList& values, db::Database& db1) {
            archived_ = values;
            calls_ << QStringLiteral("F6 InsertKonsVerab");
            db1.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID) VALUES (?)"), {values.at(0)});
            documents_ << values.at(0) + QLatin1Char('|') + values.at(29);
        };
        // The report writes its PDF where the row will name it, unless the copy folder is unreachable.
        s.KonsVerabBefund = [this](const QStringList& values, short storno, db::Database&) {
            printed_ = values;
            calls_ << QStringLiteral("F6 KonsVerabBefund %1").arg(storno);
            if (!pdfWritten_) return;
            QFile pdf(localPath(values.at(15)));
            if (pdf.open(QIODevice::WriteOnly)) pdf.write("%PDF-1.4\n");
        };
        row("Patdat", {"pnr", "Aufnahme", "Eindat", "Klasse", "kisnr", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("2026.03.20"), QStringLiteral("A"), QStringLiteral("K2"), -1});
        // The patient's highest admission lies on another ward than the one recorded.
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("INN"), -1});
    }
    void TearDown() override
    {
        db::setStatementWatcher(nullptr);
        gCalls = nullptr;
        reports::setBefundExports(nullptr);
        lookupServices() = saved_;
        gEdiTrx400.clear();
        gEdiSendPath.clear();
        TransfusionTest::TearDown();
    }
    // Records U1 of P1's admission 1 with the settings given; U2 stays issued unless asked.
    void record(const std::map<const char*, QVariant>& values, const std::function<void()>& onPage = {}, bool secondUnit = true)
    {
        for (const char* t : {"blutban1", "konsbew", "verabr_k", "verabanm", "VERAB", "VERNI", "patend", "REDLINETRM"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        issued(QStringLiteral("U1"));
        if (secondUnit) issued(QStringLiteral("U2"), QStringLiteral("P1"), QStringLiteral("AUSGABE1210:05:00"), QStringLiteral("TK"));
        settings::applyBuiltIns();
        settings::setText(QStringLiteral("REPORT_COPY"), copies_.path());
        for (const auto& [key, value] : values) {
            if (value.typeId() == QMetaType::QString) settings::setText(QString::fromLatin1(key), value.toString());
            else settings::setInteger(QString::fromLatin1(key), short(value.toInt()));
        }
        calls_.clear();
        openRecording();
        pick(QStringLiteral("U1"));
        enter("Text4", QStringLiteral("Dr. Arzt"));
        if (onPage) onPage();
        click("Command1");
        screen_.reset();
    }

    QStringList dbColumn(const QString& sql)
    {
        QStringList out;
        const db::Recordset rs = db().query(sql);
        for (const QVariantList& r : rs.rows()) out << r.at(0).toString();
        return out;
    }

    QStringList calls_, archived_, printed_, documents_;
    QTemporaryDir copies_;
    bool pdfWritten_ = true;
    LookupServices saved_;
};

TEST_P(TransfusionMessages, EachMessageBySettingsAndOutcome)
{
    product("TK", "Thrombozytenkonzentrat", 5, 2, "", 0, 0);
    product("EB", "Eigenblut", 42, 3, "", -1, 0);
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'EBT1' WHERE blutart = 'EB'"));
    using V = std::map<const char*, QVariant>;
    const QString f1 = QStringLiteral("F1 REDLINETRM");
    const QString f2 = QStringLiteral("F2 befundschreiben|K2|A |pos| | |INN|P1|");
    const QString f4 = QStringLiteral("F4 KonBefRFC P1|1|EK|U1");
    const QString waia = QStringLiteral("F5 WAIA EK|U1|LS1|100|A +|K-CHIR|AZ-P1-1");
    const QString waic = QStringLiteral("F5 WAIC EK|U1|LS1|100|A +|K-CHIR|AZ-P1-1");
    // The report and its PDF first, the archive row naming it after.
    const QStringList f6{QStringLiteral("F6 KonsVerabBefund 0"), QStringLiteral("F6 InsertKonsVerab")};
    const auto destroy = [this] { v<QCheckBox>("Check2")->click(); };
    const auto unknown = [this] { v<QCheckBox>("Check4")->click(); };
    const V findings{{"GET_FROM_DUKO", 1}, {"REP_EXPORT_PATH", QStringLiteral("C:\\export")}, {"REP_EXPORT_FNAME", QStringLiteral("bef.txt")}};
    const auto with = [](V base, const V& more) {
        for (const auto& [k, value] : more) base[k] = value;
        return base;
    };
    struct Case {
        const char* name;
        V settings;
        std::function<void()> onPage;
        QStringList expected;
        bool secondUnit = true;
        const char* surname = "Muster";
    };
    const std::vector<Case> cases = {
        {"defaults send nothing", {}, {}, {}},
        {"supplier queue", {{"REDLINE_TRM", 1}}, {}, {f1}},
        {"supplier queue, surname LKH", {{"REDLINE_TRM", 1}}, {}, {}, true, "LKH"},
        {"supplier queue, patient from PCS", {{"REDLINE_TRM", 1}, {"GET_FROM_PCS", 1}}, {}, {}},
        {"supplier queue, systema without DUKO", {{"REDLINE_TRM", 1}, {"PATDAT_SYSTEMA", 1}}, {}, {}},
        {"supplier queue, systema with DUKO", {{"REDLINE_TRM", 1}, {"PATDAT_SYSTEMA", 1}, {"GET_FROM_DUKO", 2}}, {}, {f1}},
        {"supplier queue, destroyed", {{"REDLINE_TRM", 1}, {"KONS_STATUS_UBK", 1}}, destroy, {}},
        {"supplier queue, whereabouts unknown", {{"REDLINE_TRM", 1}, {"KONS_STATUS_UBK", 1}}, unknown, {f1}},
        {"findings file in branch B", findings, {}, {f2}},
        {"findings file, customer version", with(findings, {{"BGRBEFUND_VARDEN_VERSION", 1}}), {},
         {QStringLiteral("F2 befundschreiben_Varden|K2|A |pos| | |INN|P1|")}},
        {"findings file suppressed by BEFUND_TO_RFC", with(findings, {{"BEFUND_TO_RFC", 1}}), {}, {}},
        {"findings file without file name", with(findings, {{"REP_EXPORT_FNAME", QStringLiteral("  ")}}), {}, {}},
        {"findings file, patient from PCS", with(findings, {{"GET_FROM_PCS", 1}}), {}, {}},
        {"findings file, destroyed unit", with(findings, {{"KONS_STATUS_UBK", 1}}), destroy, {}},
        {"findings file in branch B by HL7 under systema",
         {{"SAP_KONS_MELDUNG_LEISTUNG", 2}, {"GET_FROM_HL7", 1}, {"PATDAT_SYSTEMA", 1}, {"REP_EXPORT_PATH", QStringLiteral("x")},
          {"REP_EXPORT_FNAME", QStringLiteral("y")}},
         {},
         {f2}},
        {"no findings file in branch A", with(findings, {{"SAP_KONS_MELDUNG_LEISTUNG", 1}}), {}, {}},
        {"PCS with a second open unit", {{"PCS_ANFORDERUNG", 1}}, {}, {}},
        {"PCS with the last open unit", {{"PCS_ANFORDERUNG", 1}}, {}, {QStringLiteral("F3 PCS P1|1|EK")}, false},
        {"SAP unit finding", {{"KONSBEFUND_TO_RFC", 1}}, {}, {f4}},
        {"SAP unit finding, destroyed", {{"KONSBEFUND_TO_RFC", 1}, {"KONS_STATUS_UBK", 1}}, destroy, {}},
        {"archive: goods movement and finding", {{"BEFUND_LINDGAU", 1}}, {}, QStringList{waia} + f6},
        {"archive, destroyed: discard only", {{"BEFUND_LINDGAU", 1}, {"KONS_STATUS_UBK", 1}}, destroy, {waic}},
        {"archive and SAP, whereabouts unknown", {{"BEFUND_LINDGAU", 1}, {"KONSBEFUND_TO_RFC", 1}, {"KONS_STATUS_UBK", 1}}, unknown,
         {f4, waic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("UPDATE patstamm SET name = ? WHERE pnr = 'P1'"), {QString::fromLatin1(c.surname)});
        record(c.settings, c.onPage, c.secondUnit);
        EXPECT_EQ(calls_, c.expected);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat IN ('VER', 'VRN', 'UBK')")), 1);
    }
    // An autologous unit gets no goods movement, the archive finding all the same.
    db().execute(QStringLiteral("UPDATE patstamm SET name = 'Muster' WHERE pnr = 'P1'"));
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'EBT1' WHERE blutart = 'EK'"));
    record({{"BEFUND_LINDGAU", 1}});
    EXPECT_EQ(calls_, f6);
}

TEST_P(TransfusionMessages, EveryMessageOnRunsInOrder)
{
    QTemporaryDir send, exchange;
    gEdiSendPath = send.path() + QLatin1Char('/');
    gEdiTrx400 = exchange.path() + QLatin1Char('/');
    row("whoami", {"INSTNAME", "aktiv"}, {QStringLiteral("Klinikum"), -1});
    record({{"REDLINE_TRM", 1},
            {"GET_FROM_DUKO", 1},
            {"REP_EXPORT_PATH", QStringLiteral("x")},
            {"REP_EXPORT_FNAME", QStringLiteral("y")},
            {"PCS_ANFORDERUNG", 1},
            {"KONSBEFUND_TO_RFC", 1},
            {"BEFUND_LINDGAU", 1}},
           {}, false);
    QStringList kinds;
    for (const QString& c : calls_) kinds << c.section(QLatin1Char(' '), 0, 1).section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(kinds, (QStringList{"F1 REDLINETRM", "F2 befundschreiben", "F3 PCS", "F4 KonBefRFC", "F5 WAIA", "F6 KonsVerabBefund",
                                  "F6 InsertKonsVerab", "EDI edidatei"}));
    EXPECT_TRUE(QFile::exists(send.filePath(QStringLiteral("T0000001.edi"))));
}

TEST_P(TransfusionMessages, ArchiveRecordAtAFixedMoment)
{
    gAppVersion = QStringLiteral("9.1.0");
    db().execute(QStringLiteral("UPDATE patstamm SET vorname = NULL, Gebdat = '1960.02.03', Geschlecht = 'M', SVNR = '1234' WHERE pnr = 'P1'"));
    // The newest of two crossmatch rows gives the result.
    for (const auto& [when, ok] : std::initializer_list<std::pair<const char*, const char*>>{{"2026.03.29 10:00", "JA"}, {"2026.03.30 09:00", "NEIN"}})
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "Wannein", "aktiv"},
            {QString::fromLatin1(when), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"), QStringLiteral("EK"),
             QString::fromLatin1(ok), QStringLiteral("30.03.2026"), QStringLiteral("2026.03.30"), QString::fromLatin1(when), -1});
    // The typed remark and the crossmatch's remark lines of that day: 2200 characters together.
    const QString remark = QString(200, QLatin1Char('r'));
    QString lines;
    for (int i = 0; i < 9; ++i) {
        row("KT_BEF_A", {"Intktbefa", "pnr", "Aufnahme", "knr", "bart", "anm", "aktiv"},
            {QStringLiteral("KT%1_2026.03.30").arg(i), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("U1"), QStringLiteral("EK"),
             QString(240, QLatin1Char('a' + i)), -1});
        lines += QStringLiteral("\r\n") + QString(240, QLatin1Char('a' + i));
    }
    record({{"BEFUND_LINDGAU", 1}, {"LINDGAU_KHKUERZEL", QStringLiteral("LKX")}, {"REPORT_COPY", copies_.path()}},
           [&] {
               v<QPlainTextEdit>("Text3")->setPlainText(remark);
               v<QCheckBox>("Check1")->click();
           });
    const QString id = QStringLiteral("P1120260331101500WS1");
    const QString pdf = copies_.path() + QStringLiteral("\\KVBEF") + id + QStringLiteral(".pdf");
    const QStringList expected{id, "LKX", "P1", "1", "FERTIG", "START", "20260331101500", "OPEN", "20260331101500", "", "", "",
                               "2026.03.3110:15:00", "12", "DR. ARZT", "1.0", "9.1.0", "Muster", "", "1960.02.03", "M", "PID",
                               "AZ-P1-1", "CHIR", "EK", "U1", "NEIN", "30.03.2026", "JA", pdf, (remark + lines.left(2000)).left(2000), "", "1234"};
    EXPECT_EQ(archived_, expected);
    ASSERT_EQ(printed_.size(), 17);
    EXPECT_EQ(printed_.at(14), remark);  // the print receives the typed remark only
    // Printed under a name of its own, the PDF then stands under the name its row gives.
    EXPECT_TRUE(printed_.at(15).startsWith(copies_.path() + QStringLiteral("\\~KVBEF"))) << printed_.at(15).toStdString();
    EXPECT_TRUE(QFileInfo::exists(localPath(pdf)));
    EXPECT_FALSE(QFileInfo::exists(localPath(printed_.at(15))));
    EXPECT_EQ(printed_.at(13), "JA");
    EXPECT_EQ(printed_.at(16), "AZ-P1-1");
    gAppVersion.clear();
}

// Two recordings of one admission within one second: each report its own id, row and PDF.
TEST_P(TransfusionMessages, TwoReportsOfOneAdmissionInOneSecondShareNoId)
{
    record({{"BEFUND_LINDGAU", 1}});
    record({{"BEFUND_LINDGAU", 1}});
    const QString pdf = copies_.path() + QStringLiteral("\\KVBEF%1.pdf");
    EXPECT_EQ(documents_, (QStringList{"P1120260331101500WS1|" + pdf.arg("P1120260331101500WS1"),
                                       "P1120260331101501WS1|" + pdf.arg("P1120260331101501WS1")}));
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files),
              (QStringList{"KVBEFP1120260331101500WS1.pdf", "KVBEFP1120260331101501WS1.pdf"}));
}

// The copy folder is unreachable and the print writes no PDF: no archive row names a missing file,
// the user is told, and the transfusion record stands.
TEST_P(TransfusionMessages, AReportWithoutItsPdfIsNotHandedToTheArchive)
{
    pdfWritten_ = false;
    platform::script::clearShown();
    record({{"BEFUND_LINDGAU", 1}});
    EXPECT_FALSE(calls_.contains(QStringLiteral("F6 InsertKonsVerab"))) << calls_.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(calls_.contains(QStringLiteral("F6 KonsVerabBefund 0")));
    EXPECT_TRUE(platform::script::shownPrompts().contains(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: U1  Patient: P1")))
        << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat = 'VER'")), 1);
}

// The report's name is drawn from her patient and admission numbers: one carrying path parts puts
// no PDF outside the copy folder and hands nothing over.
TEST_P(TransfusionMessages, AnAdmissionWithPathPartsPutsNoReportOutsideTheCopyFolder)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // The copy folder one down, and the folder the name steps through, so that it resolves here as
    // it would on any workstation.
    settings::setText(QStringLiteral("REPORT_COPY"), copies_.path() + QStringLiteral("/in"));
    QDir(copies_.path()).mkpath(QStringLiteral("in/KVBEFP11"));
    transfusion::Administration a;
    a.pnr = QStringLiteral("P1");
    a.aufnahme = QStringLiteral("1/../../x");
    a.knr = QStringLiteral("U1");
    a.bart = QStringLiteral("EK");
    a.status = QStringLiteral("VER");
    a.adminDate = QStringLiteral("30.03.2026");
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc p("[test] archive report");
    EXPECT_FALSE(transfusion::archiveFinding(p, 1, a, db()));
    EXPECT_GE(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(QDir(copies_.path() + QStringLiteral("/in")).entryList(QDir::Files), QStringList{});
    EXPECT_FALSE(calls_.contains(QStringLiteral("F6 InsertKonsVerab"))) << calls_.join(u',').toStdString();
}

// A read the report vouches for fails (the patient, the crossmatch, the case number, the remark) and
// the user goes on: no "OPEN" row without name, birth date or case number reaches the archive.
TEST_P(TransfusionMessages, AReportWithAFailedReadIsNotHandedToTheArchive)
{
    for (int step : {1, 2, 3, 4}) {
        SCOPED_TRACE(step);
        db().execute(QStringLiteral("DELETE FROM KonsVerabMeldung"));
        calls_.clear();
        platform::script::clearShown();
        Proc::failStepForTest(QStringLiteral("archiveFinding"), step);
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        record({{"BEFUND_LINDGAU", 1}});
        EXPECT_FALSE(calls_.contains(QStringLiteral("F6 InsertKonsVerab"))) << calls_.join(QLatin1Char(',')).toStdString();
        // The report's unit is undone and its error shown; the other messages went.
        EXPECT_GE(ErrDesk::instance().errorsShown(), 1);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung")), QStringList{"F6"}) << "the report stays due";
    }
}

TEST_P(TransfusionMessages, FailedMessagesLeaveTheRecordStanding)
{
    // A failed SAP finding goes on after "go on" with the goods movement and the archive finding.
    lookupServices().KonBefRFC = [](const QString&, const QString&, const QString&, const QString&, db::Database&) {
        throw HemoraError(err::OdbcCallFailed, QStringLiteral("RFC nicht erreichbar"));
    };
    ErrDesk::instance().scriptChoices({1});
    record({{"REDLINE_TRM", 1}, {"KONSBEFUND_TO_RFC", 1}, {"BEFUND_LINDGAU", 1}});
    EXPECT_EQ(calls_, (QStringList{"F1 REDLINETRM", "F5 WAIA EK|U1|LS1|100|A +|K-CHIR|AZ-P1-1", "F6 KonsVerabBefund 0", "F6 InsertKonsVerab"}));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat = 'VER'")), 1);

    // The view of open units cannot be read once the unit is on the page: its message, nothing
    // sent to PCS, the record stands.
    lookupServices().KonBefRFC = saved_.KonBefRFC;
    platform::script::clearShown();
    record({{"PCS_ANFORDERUNG", 1}}, [this] { db().execute(QStringLiteral("DROP VIEW Offene_Verabreicht")); }, false);
    bool shown = false;
    for (const auto& d : platform::script::shown())
        if (d.prompt == QLatin1String("Fehler beim Lesen von View Offene Verabreicht") &&
            d.title == QLatin1String("frmKonsVerabreicht - Command1_click")) {
            shown = true;
            EXPECT_EQ(d.buttons, platform::vbCritical);
        }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(calls_.isEmpty()) << calls_.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat = 'VER'")), 1);
}

// A message that did not go after the record (a failed step and "go on", or "leave" before it)
// stays due and goes once at the recording's next opening, in the order of a record; a second
// workstation opening while it goes sends nothing, and a workstation that died while sending
// holds its messages for an hour only.
TEST_P(TransfusionMessages, AMessageThatDidNotGoIsSentOnceAtTheNextOpening)
{
    QTemporaryDir send, exchange;
    gEdiSendPath = send.path() + QLatin1Char('/');
    gEdiTrx400 = exchange.path() + QLatin1Char('/');
    row("whoami", {"INSTNAME", "aktiv"}, {QStringLiteral("Klinikum"), -1});
    const auto due = [this] { return dbColumn(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung ORDER BY MELDUNG")); };
    const auto kinds = [this] {
        QStringList out;
        for (const QString& c : calls_) out << c.section(QLatin1Char(' '), 0, 1).section(QLatin1Char('|'), 0, 0);
        return out;
    };
    const auto warned = [] {
        for (const QString& prompt : platform::script::shownPrompts())
            if (prompt.startsWith(QStringLiteral("Transfusion mit fälliger Meldung"))) return prompt;
        return QString();
    };
    const std::map<const char*, QVariant> site{{"REDLINE_TRM", 1}, {"KONSBEFUND_TO_RFC", 1}, {"BEFUND_LINDGAU", 1}};
    const auto refuse = [](const QString&, const QString&, const QString&, const QString&, db::Database&) {
        throw HemoraError(err::OdbcCallFailed, QStringLiteral("RFC nicht erreichbar"));
    };
    const auto working = lookupServices().KonBefRFC;
    struct Case {
        const char* name;
        std::function<void()> fail;
        QStringList leftDue, sentAtOpening;
    };
    const Case cases[] = {
        {"go on after the SAP finding failed",
         [&] {
             lookupServices().KonBefRFC = refuse;
             ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
         },
         {"F4"},
         {"F4 KonBefRFC"}},
        {"leave after the record",
         [&] {
             Proc::failStepForTest(QStringLiteral("Command1_Click"), 6);
             ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
         },
         {"EDI", "F1", "F2", "F3", "F4", "F5", "F6"},
         {"F1 REDLINETRM", "F4 KonBefRFC", "F5 WAIA", "F6 KonsVerabBefund", "F6 InsertKonsVerab", "EDI edidatei"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM KonsVerabMeldung"));
        db().execute(QStringLiteral("DELETE FROM edidatei"));
        c.fail();
        record(site, {}, false);
        lookupServices().KonBefRFC = working;
        EXPECT_EQ(due(), c.leftDue);
        EXPECT_FALSE(calls_.contains(QStringLiteral("F6 InsertKonsVerab")) && c.leftDue.contains(QStringLiteral("F6")));

        // The next opening: while the SAP finding goes, a second workstation (its own connection)
        // tries to send the same message; the first one's lock keeps it out until the message went.
        calls_.clear();
        platform::script::clearShown();
        std::atomic<int> secondSent{0};
        std::atomic<bool> secondRead{false};
        std::vector<transfusion::SendResult> secondResults;
        bool secondOpened = false;
        std::thread second;
        const auto first = lookupServices().KonBefRFC;
        const auto openSecond = [&] {
            if (secondOpened) return;
            secondOpened = true;
            second = std::thread([&] {
                db::Database other = openAnother();
                const auto dueNow = transfusion::dueMessages(other);
                secondRead = true;
                for (const transfusion::DueMessage& d : dueNow) {
                    if (d.message != transfusion::Message::SapUnitFinding) continue;
                    Proc q("[test] Sub secondWorkstation()");
                    q.release(1, [&](const Released& r) {
                        secondResults.push_back(transfusion::sendAndClear(r, d.message, d.administration, other, [&] {
                            ++secondSent;
                            return true;
                        }));
                    });
                }
            });
            // It has read what is due (the SAP finding too); the server skips a row another unit holds
            // at once, the local file waits for the first's commit.
            while (!secondRead) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (db().engine() == schema::Engine::PostgreSQL) second.join();
        };
        lookupServices().KonBefRFC = [&](const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr,
                                         db::Database& db1) {
            openSecond();
            first(pnr, aufnahme, bart, knr, db1);
        };
        settings::applyBuiltIns();
        settings::setText(QStringLiteral("REPORT_COPY"), copies_.path());
        for (const auto& [key, value] : site) settings::setInteger(QString::fromLatin1(key), short(value.toInt()));
        openRecording();
        screen_.reset();
        lookupServices().KonBefRFC = working;
        if (second.joinable()) second.join();
        EXPECT_TRUE(secondOpened);
        EXPECT_EQ(secondSent, 0);
        EXPECT_EQ(secondResults, std::vector<transfusion::SendResult>{db().engine() == schema::Engine::PostgreSQL
                                                                          ? transfusion::SendResult::Held
                                                                          : transfusion::SendResult::NotDue});
        EXPECT_EQ(kinds(), c.sentAtOpening);
        EXPECT_TRUE(due().isEmpty());
        EXPECT_TRUE(warned().isEmpty()) << warned().toStdString();

        // Gone once: the next opening sends nothing.
        calls_.clear();
        openRecording();
        screen_.reset();
        EXPECT_TRUE(calls_.isEmpty()) << calls_.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(fromAnsi([&] {
                  QFile f(send.filePath(QStringLiteral("T0000001.edi")));
                  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
              }()).count(QStringLiteral("WB08")),
              1)
        << "the line left due went once";

    // Failing again at the opening: still due, named to the person; a hold of a workstation that
    // died while sending is taken again after its hour.
    lookupServices().KonBefRFC = refuse;
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    record(site, {}, false);
    platform::script::clearShown();
    openRecording();
    screen_.reset();
    EXPECT_EQ(due(), QStringList{"F4"});
    EXPECT_EQ(warned(), QStringLiteral("Transfusion mit fälliger Meldung:\r\nKonserve U1 EK, Patient P1/1: SAP-Konservenbefund"));
    lookupServices().KonBefRFC = working;
    // A stamp of who took it decides nothing: the message goes.
    db().execute(QStringLiteral("UPDATE KonsVerabMeldung SET GENOMMEN = 'WS9', GENOMMENWANN = ?"),
                 {clock::now().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))});
    calls_.clear();
    openRecording();
    screen_.reset();
    EXPECT_EQ(kinds(), QStringList{"F4 KonBefRFC"});
    EXPECT_TRUE(due().isEmpty());
}

// The archive files a report under name, birth date and case number: an admission without its
// case number, or a patient not found, hands nothing over; it is said with unit and patient, and the
// report stays due until the admission has its case number, then goes once.
TEST_P(TransfusionMessages, AReportWithoutCaseNumberOrPatientStaysDue)
{
    const auto readPatDat = lookupServices().ReadPatDat;
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* said;
    };
    const Case cases[] = {
        {"no case number",
         [] {
             lookupServices().ReadPatDat = [](const QString&, const QString&, QString& kisnr, QString&, QString&, db::Database&) {
                 kisnr = QStringLiteral(" ");
             };
         },
         "keine Fallzahl (AZ) der Aufnahme 1"},
        // Without her master row she has no group: a product without a group rule is recorded.
        {"no patient",
         [this] {
             db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1'"));
             db().execute(QStringLiteral("UPDATE blutart SET slen = 0 WHERE blutart = 'EK'"));
         },
         "Patient nicht gefunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM KonsVerabMeldung"));
        db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1 WHERE pnr = 'P1'"));
        lookupServices().ReadPatDat = readPatDat;
        c.fault();
        platform::script::clearShown();
        record({{"BEFUND_LINDGAU", 1}}, {}, false);
        EXPECT_FALSE(calls_.contains(QStringLiteral("F6 InsertKonsVerab"))) << calls_.join(u',').toStdString();
        EXPECT_TRUE(platform::script::shownPrompts().contains(kArchiveNotHandedOver + QStringLiteral("\r\nKonserve: U1  Patient: P1\r\n") +
                                                              QString::fromUtf8(c.said)))
            << platform::script::shownPrompts().join(u'|').toStdString();
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung")), QStringList{"F6"});
        // Mended, the next opening hands it over once.
        lookupServices().ReadPatDat = readPatDat;
        db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1 WHERE pnr = 'P1'"));
        calls_.clear();
        openRecording();
        screen_.reset();
        EXPECT_EQ(calls_.filter(QStringLiteral("F6 InsertKonsVerab")).size(), 1) << calls_.join(u',').toStdString();
        EXPECT_TRUE(dbColumn(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung")).isEmpty());
    }
}

// A record corrected away sends nothing more: the correction deletes its due messages and names
// them; a record undone by any other road (its unit issued again, its administration gone) is
// decided again at each send, its messages deleted and said, none sent.
TEST_P(TransfusionMessages, ADueMessageOfARecordCorrectedAwayNeverGoes)
{
    QTemporaryDir send, exchange;
    gEdiSendPath = send.path() + QLatin1Char('/');
    gEdiTrx400 = exchange.path() + QLatin1Char('/');
    row("whoami", {"INSTNAME", "aktiv"}, {QStringLiteral("Klinikum"), -1});
    const std::map<const char*, QVariant> site{{"REDLINE_TRM", 1}, {"KONSBEFUND_TO_RFC", 1}, {"BEFUND_LINDGAU", 1}};
    const auto due = [this] { return dbColumn(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung ORDER BY MELDUNG")); };
    struct Case {
        const char* name;
        std::function<void()> undo;
        bool namedByTheCorrection;
    };
    const Case cases[] = {
        {"the status correction puts it back to issued",
         [] {
             // Its SAP part, booked in its unit of work, finds no consumption to reverse here.
             lookupServices().GetLetzteBewegungsart = [](const QString&, const QString&, db::Database&) { return QStringLiteral("-"); };
             QStringList dropped;
             ASSERT_EQ(stock::correctToIssued({QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"),
                                               QStringLiteral("VER"), QStringLiteral("U1"), QStringLiteral("31.03.2026")},
                                              nullptr, &dropped),
                       stock::CorrectionResult::Done);
             EXPECT_EQ(dropped.size(), 7) << dropped.join(u',').toStdString();
             EXPECT_TRUE(dropped.contains(QStringLiteral("Transfusionsbericht")));
             EXPECT_TRUE(dropped.contains(QStringLiteral("SAP-Warenbewegung")));
         },
         true},
        {"its unit stands issued again by another road",
         [this] { db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE knr = 'U1'")); }, false},
        {"its administration is no longer active",
         [this] { db().execute(QStringLiteral("UPDATE verabr_k SET aktiv = 0 WHERE knr = 'U1'")); }, false},
    };
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM KonsVerabMeldung"));
        // The person leaves right after the record: all seven are due.
        Proc::failStepForTest(QStringLiteral("Command1_Click"), 6);
        ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
        record(site, {}, false);
        ASSERT_EQ(due().size(), 7);
        c.undo();
        EXPECT_EQ(due().isEmpty(), c.namedByTheCorrection);

        calls_.clear();
        platform::script::clearShown();
        openRecording();
        screen_.reset();
        EXPECT_TRUE(calls_.isEmpty()) << calls_.join(u',').toStdString();
        EXPECT_TRUE(due().isEmpty());
        EXPECT_EQ(count(QStringLiteral("LINDGAUKonserveVerab")), 0);
        const QString said = QStringLiteral("Die Verabreichung der Konserve U1 EK für Patient P1/1 besteht nicht mehr: ihre fälligen "
                                            "Meldungen wurden gelöscht und nicht gesendet.");
        EXPECT_EQ(platform::script::shownPrompts().contains(said), !c.namedByTheCorrection)
            << platform::script::shownPrompts().join(u'|').toStdString();
    }
}

// A step fails anywhere in a recording, at random, and the person goes on or leaves: nothing half
// goes out (an archive report only with its patient, case number and PDF, an EDI file only in
// whole lines), and after the next opening each message of a record that stands went: the
// supplier's row, the archive report and the EDI line exactly once, the SAP finding at least once.
TEST_P(TransfusionMessages, AStepFailingAnywhereLeavesEveryMessageToGoOnce)
{
    QTemporaryDir send, exchange;
    gEdiSendPath = send.path() + QLatin1Char('/');
    gEdiTrx400 = exchange.path() + QLatin1Char('/');
    row("whoami", {"INSTNAME", "aktiv"}, {QStringLiteral("Klinikum"), -1});
    const std::map<const char*, QVariant> site{{"REDLINE_TRM", 1}, {"KONSBEFUND_TO_RFC", 1}, {"BEFUND_LINDGAU", 1}};
    struct Target {
        const char* procedure;  // "": the n-th step inside a unit of work
        int first, last;
    };
    const Target targets[] = {{"Command1_Click", 6, 27}, {"archiveFinding", 1, 6}, {"ediMsg", 1, 2}, {"", 1, 12}};
    QRandomGenerator rng(134);
    int records = 0;
    const auto ediLines = [&] {
        int lines = 0;
        for (const QFileInfo& f : QDir(send.path()).entryInfoList({QStringLiteral("*.edi")}, QDir::Files)) {
            QFile file(f.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith("WB04") && bytes.endsWith("\r\n")) << f.fileName().toStdString() << ": not whole";
            lines += int(bytes.count("\r\nWB08"));
        }
        return lines;
    };
    for (int round = 0; round < 24; ++round) {
        const Target& t = targets[rng.bounded(4)];
        const int step = t.first + int(rng.bounded(t.last - t.first + 1));
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(QString::fromLatin1(t.procedure)).arg(step).arg(choice).toStdString());
        // Each round's report draws its id afresh (ids of one second wait for the next).
        db().execute(QStringLiteral("DELETE FROM LINDGAUKonserveVerab"));
        const qsizetype reportsBefore = documents_.size();
        archived_.clear();
        Proc::failStepForTest(QString::fromLatin1(t.procedure), step);
        ErrDesk::instance().scriptChoices({choice, choice, choice});
        record(site, {}, false);
        Proc::failStepForTest(QString(), 0);
        const bool recorded = count(QStringLiteral("verabr_k"), QStringLiteral("knr = 'U1'")) == 1;
        records += recorded ? 1 : 0;
        if (documents_.size() > reportsBefore) {
            ASSERT_EQ(archived_.size(), 33);
            for (const int field : {17, 19, 22})
                EXPECT_FALSE(archived_.at(field).trimmed().isEmpty()) << "an archive report without field " << field;
            EXPECT_TRUE(QFileInfo(localPath(archived_.at(29))).size() > 0) << "an archive report without its PDF";
        }
        ediLines();

        // The next opening sends what is due.
        ErrDesk::instance().scriptChoices({});
        openRecording();
        screen_.reset();
        EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung")), 0) << "still due after the opening";
        EXPECT_EQ(count(QStringLiteral("REDLINETRM")), recorded ? 1 : 0);
        EXPECT_EQ(documents_.size() - reportsBefore, recorded ? 1 : 0);
        EXPECT_EQ(ediLines(), records);
        const qsizetype sap = calls_.filter(QRegularExpression(QStringLiteral("^F4 "))).size();
        EXPECT_TRUE(recorded ? sap >= 1 : sap == 0) << sap;
        if (HasFailure()) break;
    }
    EXPECT_GT(records, 0);
}

HEMORA_DB_TEST_SUITE(TransfusionMessages);

}  // namespace
}  // namespace hemora::test
