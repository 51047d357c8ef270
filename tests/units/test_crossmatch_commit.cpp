// The crossmatch commit on the screen: a unit's journey through the verdicts with every table it
// touches, the verdict's rows standing or falling together, the series with its collective
// finding, the last open crossmatch, the unit documents by their settings, the request rejection
// and the work-sheet reprint.
#include "core/MainMenu.h"
#include "units/CrossmatchFixture.h"
#include "support/MasterReads.h"

#include "core/Proc.h"
#include "instruments/ortho/AutoVueTables.h"
#include "platform/FileDialog.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "reports/Printers.h"
#include "units/UnitPapersDue.h"
#include "data/KonsStat.h"
#include "data/UnitGate.h"
#include "units/frmKrtst_documents.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <functional>
#include <thread>

namespace hemora::test {
namespace {

struct CrossmatchCommit : CrossmatchTest {
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        if (IsSkipped()) return;
        resetKrtstDocuments();
        krtstRecord().clear();
        krtstDocuments().KONS_BEGL_ETIKETT_DRUCK = [](const QString& knr, const QString& bart, const QString& n,
                                                      const QString& v, const QString& g, const QString& s, const QString& st) {
            krtstRecord() << QStringList{"KONS_BEGL_ETIKETT_DRUCK", knr, bart, n, v, g, s, st}.join('|');
        };
        krtstDocuments().bgrbef_dru = [](const QString& pnr, QString& auf, QString&, short, short, short mode, db::Database&) {
            krtstRecord() << QStringList{"bgrbef_dru", pnr, auf, QString::number(mode)}.join('|');
        };
        // The documents themselves are the report module's; here only the calls count.
        krtstDocuments().kt_einzelbef_druck = [](const hemora::Released&, const QStringList& values, const QStringList& lines, db::Database&) {
            krtstRecord() << (QStringList{"kt_einzelbef_druck"} + values + lines).join('|');
        };
        krtstDocuments().kt_sammel_bef = [](const QString& pnr, const QString& name, const QString& vorname, db::Database&) {
            krtstRecord() << QStringList{"kt_sammel_bef", pnr, name, vorname}.join('|');
        };
        krtstDocuments().kreuz_dru = [](db::Database&, const QString& pnr) { krtstRecord() << "kreuz_dru|" + pnr; };
        krtstDocuments().LS_EINZEL_DRUCK_START = [](const QString& origin, const QString& knr, const QString& bart,
                                                    const QString& pnr, const QString& auf, const QString& station,
                                                    const QString& ext, db::Database&) {
            krtstRecord() << QStringList{"LS_EINZEL_DRUCK_START", origin, knr, bart, pnr, auf, station, ext}.join('|');
        };
        savedNote_ = Module9::statusServices().konsbegleitschein_bar;
        Module9::statusServices().konsbegleitschein_bar = [](const QString& knr, const QString& bart, const QString& pnr,
                                                             const QString& auf, const QString& erg, short fk, db::Database&) {
            krtstRecord() << QStringList{"konsbegleitschein_bar", knr, bart, pnr, auf, erg, QString::number(fk),
                                         QString::number(gPrintUnitSlipReport)}
                                 .join('|');
        };
        savedService_ = Module5::services().Write_Leistung;
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& code, long n,
                                                    db::Database&) {
            services_ << QStringList{pnr, auf, code, QString::number(n)}.join('|');
        };
        // Nothing else opens behind the screen unless a test asks for it.
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
        patient("P1");
        admission("P1", "1", "ST1");
        row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P1", "1", 3, "EK", 3, -1});
    }
    void TearDown() override
    {
        Module9::statusServices().konsbegleitschein_bar = savedNote_;
        Module5::services().Write_Leistung = savedService_;
        resetKrtstDocuments();
        krtstRecord().clear();
        gSapBookOnUnitSlip = -1;
        gPrintUnitSlipReport = -1;
        CrossmatchTest::TearDown();
    }

    // The unit's note printed at the crossmatch, not at the issue.
    static void notesAtTheCrossmatch()
    {
        settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 0);
        settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 0);
    }
    // The screen opened, list row `row` crossmatched "JA" and committed with step `step` of the commit
    // failing once, the error window answered `choice`.
    frmKrtst* commitJaFailing(const QString& row, int step, int choice)
    {
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(row))});
        s->Command3->click();
        s->CommandButton1->click();  // "JA" chosen
        s->Command1->click();
        Proc::failStepForTest(QStringLiteral("Command8_Click"), step);
        ErrDesk::instance().scriptChoices({choice});
        s->Command8->click();
        Proc::failStepForTest(QString(), 0);
        return s;
    }
    void patient(const QString& pnr)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Bgr", "svnr", "aktiv"},
            {pnr, pnr, QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("A +"), QStringLiteral("1234010160"), -1});
    }
    void admission(const QString& pnr, const QString& auf, const QString& ward)
    {
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "akut", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("FALL1"), 0, -1});
        row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "Wannein", "aktiv"},
            {pnr + auf, pnr, auf, ward, QStringLiteral("2026.03.0108:00:00"), -1});
    }
    // A unit reserved for the admission: stock row, reservation and movement row.
    void unit(const QString& knr, const QString& pnr = QStringLiteral("P1"), const QString& auf = QStringLiteral("1"))
    {
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "stat", "AKTIV", "bart", "druck", "abldat"},
            {knr, knr, pnr, auf, QStringLiteral("A +"), QStringLiteral("RES"), -1, QStringLiteral("EK"), -1, QStringLiteral("2026.04.20")});
        reserved(pnr, auf, knr);
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "aktiv"},
            {pnr + auf + knr, pnr, auf, knr, QStringLiteral("EK"), QStringLiteral("01.04.2026"), QStringLiteral("2026.04.01"), -1});
    }
    // Opens the screen, marks the rows of the given units and brings the first to the verdict panel.
    frmKrtst* verdictPanel(const QStringList& knrs, frmKrtst* s = nullptr)
    {
        if (!s) s = open();
        bool first = true;
        for (const QString& k : knrs) {
            const int r = int(listed(s).indexOf(QStringLiteral("P1/1/") + k));
            EXPECT_GE(r, 0) << k.toStdString();
            userClickRow(*s->SSDBGrid1, r, first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
        s->Command3->click();
        // The verdict opens unchosen: the person steps it to "JA".
        if (s->verdict().isEmpty()) s->CommandButton1->click();
        s->Command1->click();
        return s;
    }
    // Her unit of admission 1 on the verdict panel, "JA" chosen, with the Rh formula "CcD.ee" entered or not.
    frmKrtst* judgedJa(const QString& pnr, const QString& knr, bool formula)
    {
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(pnr + "/1/" + knr))});
        s->Command3->click();
        if (formula) enterFormula(s);
        s->CommandButton1->click();
        s->Command1->click();
        return s;
    }
    // The Rh formula "CcD.ee" entered on the entry panel.
    static void enterFormula(frmKrtst* s)
    {
        s->vlxRhC1->setValue("Cc");
        s->vlxRhD_1_m1->setValue("D.");
        s->vlxRhE1->setValue("ee");
        s->rh_ges_check();
    }
    // Steps the verdict button to a caption (JA, NEIN, OHNE KREUZTEST, OHNE BEFUND) on the entry panel.
    static void chooseVerdict(frmKrtst* s, const QString& caption)
    {
        s->Command6->click();
        for (int i = 0; i < 4 && s->verdict() != caption; ++i) s->CommandButton1->click();
        s->Command1->click();
    }
    // The rows of a query: fields joined by "/" (NULL as ""), rows by ","; "<none>" without rows.
    QString value(const QString& sql, const QVariantList& params = {})
    {
        QStringList rows;
        const db::Recordset rs = db().query(sql, params);
        for (const auto& r : rs.rows()) {
            QStringList fields;
            for (const QVariant& v : r) fields << (v.isNull() ? QString() : v.toString());
            rows << fields.join('/');
        }
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.join(',');
    }
    QStringList docs(const QString& name) const
    {
        QStringList out;
        for (const QString& l : krtstRecord())
            if (l.startsWith(name + '|')) out << l;
        return out;
    }

    QStringList services_;
    decltype(Module9::StatusServices::konsbegleitschein_bar) savedNote_;
    decltype(Module5::Services::Write_Leistung) savedService_;
};

// One admission's units through "JA", "NEIN" and the release with crossmatch to follow, then a
// compatible result for the released unit; every table the commit touches after each step.
TEST_P(CrossmatchCommit, TheUnitsJourneyThroughTheVerdicts)
{
    unit("K1");
    unit("K2");
    unit("K3");
    db().execute("UPDATE patkr_a SET K_rest = 0");  // the three units are provided
    const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS");
    if (!shots.isEmpty())
        for (int i = 1; i <= 6; ++i) settings::setText(QStringLiteral("KR_BEFUND_TEXT_%1").arg(i), i % 2 ? QStringLiteral("Kreuzprobe") : QStringLiteral("verträglich"));
    frmKrtst* s = verdictPanel({"K1"});
    if (!shots.isEmpty()) s->window()->grab().save(shots + QStringLiteral("/frmKrtst_verdict.png"));
    s->Command8->click();
    {
        SCOPED_TRACE("JA");
        EXPECT_EQ(value("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE KNR = 'K1'"), "BER/P1/1");
        EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K1' AND aktiv = -1"), "BER");
        EXPECT_EQ(value("SELECT aladatum, aladat FROM konsbew WHERE knr = 'K1' AND aktiv = -1"), "04.04.2026/2026.04.04");
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1' AND aktiv = -1"), "JA");
        EXPECT_EQ(value("SELECT K_BEF FROM ktstbef WHERE KNR = 'K1'"), "VERTRÄGLICH");
        // The series of one unit ended: the finding counts as printed.
        EXPECT_EQ(value("SELECT DRUCK FROM ktstbef WHERE KNR = 'K1'"), "-1");
        EXPECT_EQ(value("SELECT jjmm, Station, vertr, unvertr, OB, BVERT FROM krtest"), "2603/ST1/1/0/0/0");
        EXPECT_EQ(value("SELECT K_rest, Kanz FROM patkr_a"), "0/3");
        EXPECT_EQ(docs("konsbegleitschein_bar"), QStringList{"konsbegleitschein_bar|K1|EK|P1|1|JA|0|-1"});
        EXPECT_EQ(docs("kt_einzelbef_druck").size(), 1);
        EXPECT_EQ(services_, QStringList{"P1|1|KP/L|1"});
        EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Kreuzprobe JA gespeichert für Konserve K1 EK, Patient P1, Aufnahme 1")))
            << menus::said().toStdString();
        EXPECT_EQ(state(s), "list");
        EXPECT_EQ(listed(s), (QStringList{"P1/1/K2", "P1/1/K3"}));
    }
    krtstRecord().clear();
    verdictPanel({"K2"}, s);
    chooseVerdict(s, "NEIN");
    s->Command8->click();
    {
        SCOPED_TRACE("NEIN");
        EXPECT_EQ(value("SELECT stat, Pnr, AUFNAHME, npnr, status FROM blutban1 WHERE KNR = 'K2'"), "///P1/ ");
        EXPECT_EQ(value("SELECT COUNT(*) FROM konszu WHERE knr = 'K2'"), "0");
        EXPECT_EQ(value("SELECT aktiv FROM konsbew WHERE knr = 'K2'"), "0");
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K2'"), "NEIN");
        EXPECT_EQ(value("SELECT K_BEF, K_ERG FROM ktstbef WHERE KNR = 'K2'"), "UNVERTRÄGLICH/0");
        EXPECT_EQ(value("SELECT vertr, unvertr, OB, BVERT FROM krtest"), "1/1/0/0");
        EXPECT_EQ(value("SELECT K_rest, Kanz FROM patkr_a"), "1/3");
        EXPECT_TRUE(docs("konsbegleitschein_bar").isEmpty());
    }
    krtstRecord().clear();
    verdictPanel({"K3"}, s);
    chooseVerdict(s, "OHNE KREUZTEST");
    s->Check5->setChecked(true);
    platform::script::clearShown();
    s->Command8->click();
    {
        SCOPED_TRACE("OHNE KREUZTEST, crossmatch to follow");
        ASSERT_EQ(prompts().size(), 1);
        EXPECT_TRUE(prompts().first().startsWith("Sie haben\r\nOHNE KREUZPROBE - Mit nachträglicher Kreuzprobe - gewählt.\r\n\r\n"));
        EXPECT_TRUE(prompts().first().endsWith("Liste\r\nder offenen Kreuzproben!"));
        EXPECT_EQ(platform::script::shown().first().buttons, platform::vbExclamation | platform::vbOKOnly);
        EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K3'"), "RES");
        EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K3' AND aktiv = -1"), "RES");
        EXPECT_EQ(value("SELECT NACHTEST FROM ktstbef WHERE KNR = 'K3'"), "-1");
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K3'"), "O_KT");
        EXPECT_EQ(value("SELECT vertr, unvertr, OB, BVERT FROM krtest"), "1/1/0/0");
        // The note carries the verdict as stored, and says it in its own words.
        EXPECT_EQ(docs("konsbegleitschein_bar"), QStringList{"konsbegleitschein_bar|K3|EK|P1|1|O_KT|0|-1"});
        EXPECT_EQ(listed(s), QStringList{"P1/1/K3"});
        // The follow-up asked for this request is not asked for the next.
        EXPECT_FALSE(s->Check5->isChecked());
    }
    verdictPanel({"K3"}, s);
    s->Command8->click();
    {
        SCOPED_TRACE("JA after the release");
        EXPECT_EQ(value("SELECT KR_OK, aktiv FROM kr_anal WHERE knr = 'K3' ORDER BY aktiv"), "O_KT/-2,JA/-1");
        EXPECT_EQ(gSapBookOnUnitSlip, 0);
        EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K3'"), "BER");
        EXPECT_EQ(value("SELECT NACHTEST FROM ktstbef WHERE KNR = 'K3'"), "0");
        EXPECT_EQ(value("SELECT vertr, unvertr, OB, BVERT FROM krtest"), "2/1/0/0");
    }
}

// After a verdict the list's summary names no unit until the person marks the next: the unit
// just judged is neither shown nor taken for the next one, and its verdict stays stored.
// Crossmatched anew after her group was corrected, the finding names the group she holds now: the
// older finding's group no longer holds the new verdict back. A "NEIN" keeps it.
TEST_P(CrossmatchCommit, ACrossmatchAnewNamesTheGroupSheHoldsNow)
{
    for (const char* verdict : {"JA", "NEIN"}) {
        SCOPED_TRACE(verdict);
        db().execute("DELETE FROM ktstbef");
        unit(QStringLiteral("K") + QLatin1String(verdict));
        row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "Patbgr", "K_BEF", "DRUCK"},
            {QStringLiteral("F1"), QStringLiteral("K") + QLatin1String(verdict), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"),
             QStringLiteral("B +"), QStringLiteral("VERTRÄGLICH"), -1});
        frmKrtst* s = verdictPanel({QStringLiteral("K") + QLatin1String(verdict)});
        if (QLatin1String(verdict) == QLatin1String("NEIN")) chooseVerdict(s, "NEIN");
        s->Command8->click();
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE aktiv = -1 AND knr = ?", {QStringLiteral("K") + QLatin1String(verdict)}),
                  QLatin1String(verdict));
        EXPECT_EQ(value("SELECT Patbgr FROM ktstbef"), QLatin1String(verdict) == QLatin1String("JA") ? "A +" : "B +");
        closeScreen(s);
    }
}

TEST_P(CrossmatchCommit, TheSummaryEmptiesWithTheJudgedUnit)
{
    unit("K1");
    unit("K2");
    frmKrtst* s = verdictPanel({"K1"});
    s->Command8->click();
    ASSERT_EQ(state(s), "list");
    EXPECT_EQ(listed(s), QStringList{"P1/1/K2"});
    EXPECT_EQ(value("SELECT K_BEF FROM ktstbef WHERE KNR = 'K1'"), "VERTRÄGLICH");
    for (QLabel* l : {s->Label14, s->Label45, s->Label16, s->Label17, s->Label20, s->Label21, s->Label46})
        EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
    mark(s, {int(listed(s).indexOf("P1/1/K2"))});
    EXPECT_EQ(s->Label16->text(), "K2");
}

// An emergency release's bag is at the ward when its crossmatch turns out incompatible: the "NEIN"
// is stored, the unit stays reserved for her with its movement and her request keeps it as served
// (no count back beside a unit still held for her), and a critical message names unit, patient and
// ward.
TEST_P(CrossmatchCommit, AnIncompatibleFollowUpOfAnEmergencyReleaseIsRaisedNotFreed)
{
    unit("K3");
    unit("K4");
    db().execute("UPDATE patkr_a SET K_rest = 0");
    frmKrtst* s = verdictPanel({"K3"});
    chooseVerdict(s, "OHNE KREUZTEST");
    s->Check5->setChecked(true);
    s->Command8->click();
    ASSERT_EQ(value("SELECT NACHTEST FROM ktstbef WHERE KNR = 'K3'"), "-1");
    verdictPanel({"K3"}, s);
    chooseVerdict(s, "NEIN");
    platform::script::clearShown();
    s->Command8->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    const auto& shown = platform::script::shown().first();
    EXPECT_EQ(shown.buttons & platform::vbCritical, platform::vbCritical);
    EXPECT_TRUE(shown.prompt.startsWith(QStringLiteral("Die Konserve K3 EK für ")));
    EXPECT_TRUE(shown.prompt.contains(QStringLiteral("(P1) wurde bereits als Notfall ohne Kreuzprobe ausgegeben: Station sofort verständigen!")))
        << shown.prompt.toStdString();
    EXPECT_TRUE(shown.prompt.endsWith(QStringLiteral("Station: ST1"))) << shown.prompt.toStdString();
    EXPECT_EQ(value("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE KNR = 'K3'"), "RES/P1/1");
    EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K3' AND aktiv = -1"), "RES");
    EXPECT_EQ(value("SELECT aktiv FROM konsbew WHERE knr = 'K3'"), "-1");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K3' AND aktiv = -1"), "NEIN");
    EXPECT_EQ(value("SELECT K_BEF FROM ktstbef WHERE KNR = 'K3'"), "UNVERTRÄGLICH");
    EXPECT_EQ(value("SELECT K_rest FROM patkr_a"), "0");

    // A "NEIN" for a unit never released frees it as before, without the warning, and counts it back.
    verdictPanel({"K4"}, s);
    chooseVerdict(s, "NEIN");
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K4'"), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM konszu WHERE knr = 'K4'"), "0");
    EXPECT_EQ(value("SELECT K_rest FROM patkr_a"), "1");
}

// The verdicts against the unit's status, the counted column and the accompanying note.
TEST_P(CrossmatchCommit, EachVerdictSetsItsStatusCountAndNote)
{
    row("konten", {"stat", "konto", "ext_kurz", "aktiv"}, {"EXT", "K9", "HAUS2", -1});
    unit("K0");  // keeps the list from running empty
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    struct Case {
        const char* verdict;
        bool followUp;
        const char* ward;
        bool jaVisible;
        const char* stat;
        const char* counts;  // vertr unvertr OB BVERT
        int notes;
    };
    const Case cases[] = {
        {"JA", false, "ST1", true, "BER", "1/0/0/0", 1},
        {"JA", false, "EXT", true, "BEE", "1/0/0/0", 1},
        {"NEIN", false, "ST1", true, "", "0/1/0/0", 0},
        {"OHNE KREUZTEST", false, "ST1", true, "BER", "0/0/1/0", 1},
        {"OHNE KREUZTEST", true, "ST1", true, "RES", "<none>", 1},
        {"OHNE BEFUND", false, "ST1", true, "BER", "0/0/0/1", 1},
        {"JA", false, "ST1", false, "BER", "0/0/0/1", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verdict) + " " + c.ward + (c.followUp ? " follow-up" : "") + (c.jaVisible ? "" : " hidden"));
        const QString pnr = QStringLiteral("Q%1").arg(++n), knr = QStringLiteral("V%1").arg(n);
        patient(pnr);
        admission(pnr, "1", c.ward);
        row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {pnr, "1", 1, "EK", 1, -1});
        unit(knr, pnr, "1");
        db().execute("DELETE FROM krtest");
        krtstRecord().clear();
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(pnr + "/1/" + knr))});
        s->Command3->click();
        for (int i = 0; i < 4 && s->verdict() != c.verdict; ++i) s->CommandButton1->click();
        if (!c.jaVisible) s->CommandButton1->hide();
        s->Command1->click();
        s->Check5->setChecked(c.followUp);
        s->Command8->click();
        EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = ?", {knr}), c.stat);
        EXPECT_EQ(value("SELECT vertr, unvertr, OB, BVERT FROM krtest"), c.counts);
        EXPECT_EQ(docs("konsbegleitschein_bar").size(), c.notes);
        closeScreen(s);
    }
}

// The analyser read "+" and the takeover wrote it, the reaction cells not in use (ERG_DETAIL_KT 0):
// the verdict button never rings "JA" over it, and a "JA" shown all the same is stored nowhere.
TEST_P(CrossmatchCommit, JaNeverStandsOverAPositiveReadingWhateverTheSettingShows)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 0);
    unit("K0");  // keeps the list from running empty
    patient(QStringLiteral("Q1"));
    admission(QStringLiteral("Q1"), "1", QStringLiteral("ST1"));
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"Q1", "1", 1, "EK", 1, -1});
    unit(QStringLiteral("V1"), QStringLiteral("Q1"), "1");
    frmKrtst* s = open();
    mark(s, {int(listed(s).indexOf(QStringLiteral("Q1/1/V1")))});
    s->Command3->click();
    s->vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("+"));
    QStringList rung;
    for (int i = 0; i < 8; ++i) {
        s->CommandButton1->click();
        rung << s->verdict();
    }
    EXPECT_FALSE(rung.contains(QStringLiteral("JA"))) << rung.join(QLatin1Char('|')).toStdString();
    s->setVerdictButton(QStringLiteral("JA"), Qt::green, 24);
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(prompts(), QStringList{"Die Kreuzprobe der Konserve V1 zeigt eine positive Reaktion, \"JA\" wird NICHT gespeichert !"});
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'V1'"), "RES");
    EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal WHERE knr = 'V1'"), "0");
    closeScreen(s);
}

// A failing result row leaves the unit, its reservation, the request and the report row as they
// were, whichever way the user goes on; a verdict that was not stored prints and hands on nothing.
TEST_P(CrossmatchCommit, AFailedResultRowUndoesTheVerdictsRowsAndPrintsNothing)
{
    int n = 0;
    for (const char* verdict : {"NEIN", "JA"})
        for (int choice : {1, 2}) {
            SCOPED_TRACE(std::string(verdict) + " " + std::to_string(choice));
            const QString knr = QStringLiteral("F%1").arg(++n);
            unit(knr);
            krtstRecord().clear();
            frmKrtst* s = verdictPanel({knr});
            chooseVerdict(s, verdict);
            Proc::failStepForTest(QStringLiteral("write_to_kr_anal"), 1);
            ErrDesk::instance().scriptChoices({choice, choice});
            s->Command8->click();
            EXPECT_EQ(value("SELECT stat, Pnr FROM blutban1 WHERE KNR = ?", {knr}), "RES/P1");
            EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = ? AND aktiv = -1", {knr}), "RES");
            EXPECT_EQ(value("SELECT aktiv FROM konsbew WHERE knr = ?", {knr}), "-1");
            EXPECT_EQ(value("SELECT K_rest FROM patkr_a"), "3");
            EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal WHERE knr = ?", {knr}), "0");
            EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE KNR = ?", {knr}), "0");
            EXPECT_EQ(value("SELECT COUNT(*) FROM krtest"), "0");
            EXPECT_EQ(krtstRecord(), QStringList());
            // The commit leaves on the verdict panel; back and cancel stay open.
            EXPECT_EQ(state(s), "verdict");
            EXPECT_TRUE(s->Command6->isEnabled());
            EXPECT_TRUE(s->Command7->isEnabled());
            closeScreen(s);
        }
}

// A step of the commit or of its single finding fails at random, and the person goes on or leaves:
// the finding prints only when every step of the verdict before its print completed, and its row is
// marked printed only with a completed print.
TEST_P(CrossmatchCommit, AStepFailingAnywherePrintsAndMarksOnlyWhatItVouchedFor)
{
    struct Target {
        const char* procedure;
        std::vector<int> steps;
    };
    const Target targets[] = {{"Command8_Click", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 13, 18, 19, 20, 21, 22, 23, 24}},
                              {"einzelbefund_druck", {1, 2, 3}},
                              {"write_to_kr_anal", {1}}};
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        const Target& t = targets[rng.bounded(3)];
        const int step = t.steps[rng.bounded(int(t.steps.size()))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        const char* verdict = rng.bounded(2) ? "JA" : "NEIN";
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4, %5")
                         .arg(round).arg(QString::fromLatin1(t.procedure)).arg(step).arg(choice).arg(QString::fromLatin1(verdict)).toStdString());
        const QString knr = QStringLiteral("J%1").arg(round);
        unit(knr);
        krtstRecord().clear();
        frmKrtst* s = verdictPanel({knr});
        chooseVerdict(s, verdict);
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(QString::fromLatin1(t.procedure), step);
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        s->Command8->click();
        Proc::failStepForTest(QString(), 0);
        const bool failed = ErrDesk::instance().errorsShown() != errorsBefore;
        failedRounds += failed ? 1 : 0;
        const bool printed = !krtstRecord().filter(QStringLiteral("kt_einzelbef_druck")).isEmpty();
        // The closing steps (22 to 24) follow the finding.
        const bool afterPrint = QLatin1String(t.procedure) == QLatin1String("Command8_Click") && step >= 18;
        if (failed && !afterPrint) {
            EXPECT_FALSE(printed) << krtstRecord().join(';').toStdString();
        }
        const QString druck = value("SELECT DRUCK FROM ktstbef WHERE KNR = ?", {knr});
        if (druck == QLatin1String("-1")) {
            EXPECT_TRUE(printed) << "marked printed without its finding";
        }
        closeScreen(s);
        if (HasFailure()) break;
    }
    EXPECT_GT(failedRounds, 10);
}

// A verdict applies only to the reservation it was made for: when the unit was given back and
// reserved for another patient since the list was read, neither "NEIN" nor "JA" touches the other
// patient's reservation, stock row or request; the user is told and the list comes back.
TEST_P(CrossmatchCommit, AStaleVerdictLeavesAnotherPatientsReservationAlone)
{
    patient("P2");
    admission("P2", "1", "ST1");
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P2", "1", 2, "EK", 1, -1});
    unit("KEEP");  // keeps the list from running empty
    int n = 0;
    for (const char* verdict : {"NEIN", "JA"}) {
        SCOPED_TRACE(verdict);
        const QString knr = QStringLiteral("S%1").arg(++n);
        unit(knr);
        krtstRecord().clear();
        frmKrtst* s = verdictPanel({knr});
        chooseVerdict(s, verdict);
        // Meanwhile the unit went back to stock and was reserved for patient P2.
        db().execute("DELETE FROM konszu WHERE knr = ?", {knr});
        db().execute("UPDATE blutban1 SET Pnr = 'P2' WHERE KNR = ?", {knr});
        reserved("P2", "1", knr);
        platform::script::clearShown();
        s->Command8->click();
        EXPECT_EQ(prompts(), QStringList{"Die Konserve " + knr + " ist nicht mehr für diesen Patienten reserviert.\r\n"
                                         "Das Ergebnis der Kreuzprobe wurde nicht gespeichert."});
        EXPECT_EQ(value("SELECT stat, Pnr, AUFNAHME, npnr FROM blutban1 WHERE KNR = ?", {knr}), "RES/P2/1/");
        EXPECT_EQ(value("SELECT pnr, stat FROM konszu WHERE knr = ? AND aktiv = -1", {knr}), "P2/RES");
        EXPECT_EQ(value("SELECT K_rest, Kanz FROM patkr_a WHERE pnr = 'P2'"), "1/2");
        EXPECT_EQ(value("SELECT K_rest, Kanz FROM patkr_a WHERE pnr = 'P1'"), "3/3");
        EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal WHERE knr = ?", {knr}), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE KNR = ?", {knr}), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM krtest"), "0");
        EXPECT_EQ(docs("konsbegleitschein_bar"), QStringList());
        EXPECT_EQ(docs("kt_einzelbef_druck"), QStringList());
        EXPECT_EQ(state(s), "list");
        closeScreen(s);
    }
}

// "NEIN" gives the unit back to the request relative to the row as it stands: a unit more
// requested on another workstation after the counts were read is kept (3/2, then 4/3, then 4/4).
TEST_P(CrossmatchCommit, ARejectedUnitCountsBackOnTheStoredRequest)
{
    db().execute("UPDATE patkr_a SET Kanz = 3, K_rest = 2");
    unit("K1");
    unit("K2");
    frmKrtst* s = verdictPanel({"K1"});
    chooseVerdict(s, "NEIN");
    Module5::services().Write_Leistung = [this](const QString&, const QString&, const QString&, long, db::Database&) {
        db().execute("UPDATE patkr_a SET Kanz = Kanz + 1, K_rest = K_rest + 1");
    };
    s->Command8->click();
    EXPECT_EQ(value("SELECT Kanz, K_rest FROM patkr_a"), "4/4");
    Module5::services().Write_Leistung = nullptr;
    // A request with every unit outstanding is not raised above its number of units.
    verdictPanel({"K2"}, s);
    chooseVerdict(s, "NEIN");
    s->Command8->click();
    EXPECT_EQ(value("SELECT Kanz, K_rest FROM patkr_a"), "4/4");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K2'"), "NEIN");
}

// A verdict takes the shared rows in the order every unit of work takes them: the unit's stock row,
// then its reservation, then the request's count. An issue or release of the same unit, which
// takes the stock row first, never waits on it in reverse.
namespace {
QStringList gLockedReads;
}
TEST_P(CrossmatchCommit, AVerdictLocksTheStockRowBeforeTheReservationAndTheRequest)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite takes the whole file for every writer";
    db().execute("UPDATE patkr_a SET Kanz = 3, K_rest = 2");
    unit("K1");
    frmKrtst* s = verdictPanel({"K1"});
    chooseVerdict(s, "NEIN");
    gLockedReads.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (!sql.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive)) return;
        for (const char* table : {"patstamm", "blutban1", "konszu", "patkr_a"})
            if (sql.contains(QLatin1String(" FROM ") + QLatin1String(table), Qt::CaseInsensitive) && !gLockedReads.contains(QLatin1String(table)))
                gLockedReads << QString::fromLatin1(table);
    });
    s->Command8->click();
    db::setStatementWatcher(nullptr);
    // Her master first, as every unit deciding on her group takes it.
    ASSERT_GE(gLockedReads.size(), 3);
    EXPECT_EQ(gLockedReads.mid(0, 3), (QStringList{"patstamm", "blutban1", "konszu"}));
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1'"), "NEIN");
}

// A verdict reads the unit's stock row and her reservation once under lock in its unit of work:
// the gate reads both for every verdict but "NEIN" and tells the commit what it read; a "NEIN",
// which asks no gate, reads them itself. The unit's status and statistics go on that stock row and
// on one read of her wards. The papers' mark files the verdict her permit let the
// result row take, not read back: her word is read by the gate's decision and the papers' claim
// alone. Her first finding of the unit is
// inserted with her group and its key known: neither rewritten nor read back. A unit no longer
// reserved for her stores nothing either way.
namespace {
int gStockReads = 0, gReservationReads = 0, gVerdictReads = 0, gFindingRereads = 0, gWardReads = 0, gDayNumberReads = 0;
}
TEST_P(CrossmatchCommit, AVerdictReadsTheStockRowAndHerReservationOnce)
{
    notesAtTheCrossmatch();
    struct Case {
        const char* verdict;
        const char* knr;
        const char* filed;  // kr_anal's KR_OK, and the verdict its papers go with
    } cases[] = {{"JA", "K1", "JA"}, {"OHNE KREUZTEST", "K4", "O_KT"}, {"NEIN", "K2", "NEIN"}};
    for (const char* k : {"KEEP", "K1", "K2", "K3", "K4"}) unit(QString::fromLatin1(k));  // KEEP keeps the list from running empty
    frmKrtst* s = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        const QString knr = QString::fromLatin1(c.knr), filed = QString::fromLatin1(c.filed);
        const bool papers = filed != QLatin1String("NEIN");
        s = verdictPanel({knr}, s);
        chooseVerdict(s, QString::fromLatin1(c.verdict));
        krtstRecord().clear();
        gStockReads = gReservationReads = gVerdictReads = gFindingRereads = gWardReads = gDayNumberReads = 0;
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (sql.startsWith(QLatin1String("SELECT stat")) && sql.contains(QLatin1String(" FROM blutban1 WHERE knr = ? AND bart = ?")))
                ++gStockReads;
            if (sql.startsWith(QLatin1String("SELECT * FROM pat_stat WHERE pnr = ?"))) ++gWardReads;
            if (sql.startsWith(QLatin1String("SELECT Tagesnumm, kisnr"))) ++gDayNumberReads;
            if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String(" FROM konszu WHERE")) &&
                sql.contains(QLatin1String("knr = ?")) && sql.contains(QLatin1String("stat = 'RES'")))
                ++gReservationReads;
            if (sql.startsWith(QLatin1String("SELECT KR_OK, COALESCE(Anadatum, SUBSTR(wannein, 1, 10)) AS tag, wannein FROM kr_anal")))
                ++gVerdictReads;
            if (sql.startsWith(QLatin1String("UPDATE ktstbef SET Patbgr")) || sql.startsWith(QLatin1String("SELECT INTktstbef, K_BEF FROM ktstbef")))
                ++gFindingRereads;
        });
        s->Command8->click();
        db::setStatementWatcher(nullptr);
        EXPECT_EQ(gStockReads, 1);
        EXPECT_EQ(gWardReads, 1);
        EXPECT_EQ(gDayNumberReads, 1);  // the finding's
        EXPECT_EQ(gReservationReads, 1);
        EXPECT_EQ(gVerdictReads, papers ? 2 : 0);
        EXPECT_EQ(gFindingRereads, 0);
        // Printed by the key the insert gave it, with her group.
        EXPECT_EQ(value("SELECT Patbgr, DRUCK FROM ktstbef WHERE KNR = ?", {knr}), "A +/-1");
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = ? AND aktiv = -1", {knr}), filed);
        EXPECT_EQ(docs("konsbegleitschein_bar"),
                  papers ? QStringList{"konsbegleitschein_bar|" + knr + "|EK|P1|1|" + filed + "|0|-1"} : QStringList());
    }
    // Released elsewhere between the panel and the press: the gate's reads say so, and nothing is stored.
    s = verdictPanel({"K3"}, s);
    chooseVerdict(s, "JA");
    openAnother().execute("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'K3'");
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(prompts(), QStringList{"Die Konserve K3 ist nicht mehr für diesen Patienten reserviert.\r\n"
                                     "Das Ergebnis der Kreuzprobe wurde nicht gespeichert."});
    EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal WHERE knr = 'K3'"), "0");
}

// Another workstation moves her to an external ward while the verdict's unit of work runs, just
// after it read her wards: the unit's status (ready at her ward, or for the external house) and the
// month's statistics both follow the one read, never the old ward for one and the new for the other.
namespace {
std::function<void()> gMoveHer;
bool gMoved = false;
}
TEST_P(CrossmatchCommit, HerWardMovedDuringTheVerdictLeavesStatusAndStatisticsOnOneWard)
{
    if (db().engine() != schema::Engine::PostgreSQL) GTEST_SKIP() << "SQLite lets no other workstation write while the unit runs";
    row("konten", {"stat", "konto", "ext_kurz", "aktiv"}, {"EXT", "K9", "HAUS2", -1});
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    for (const char* k : {"KEEP", "K1", "K2"}) unit(k);  // KEEP keeps the list from running empty
    frmKrtst* s = verdictPanel({"K1"});
    // The other workstation's connection, of its own thread; its row is no unit's lock.
    gMoveHer = [this] {
        std::thread other([this] {
            db::Database own = openAnother();
            own.execute("UPDATE pat_stat SET stat = 'EXT' WHERE pnr = 'P1' AND aktiv = -1");
            own.close();
        });
        other.join();
    };
    gMoved = false;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (gMoved || !sql.startsWith(QLatin1String("SELECT * FROM pat_stat WHERE pnr = ?"))) return;
        gMoved = true;
        gMoveHer();
    });
    s->Command8->click();
    db::setStatementWatcher(nullptr);
    gMoveHer = nullptr;
    EXPECT_TRUE(gMoved);
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K1'"), "BER");
    EXPECT_EQ(value("SELECT Station, vertr FROM krtest"), "ST1/1");
    // Her next verdict reads where she lies now.
    verdictPanel({"K2"}, s);
    s->Command8->click();
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K2'"), "BEE");
    EXPECT_EQ(value("SELECT Station, vertr FROM krtest ORDER BY Station"), "EXT/1,ST1/1");
}

// The screen keeps its statements prepared while it is open: each verdict decides on the rows as
// another workstation left them between two verdicts, and on a table it changed meanwhile.
TEST_P(CrossmatchCommit, VerdictsOnKeptStatementsDecideOnWhatAnotherWorkstationChanged)
{
    unit("KEEP");  // keeps the list from running empty
    for (const char* k : {"K1", "K2", "K3"}) unit(k);
    frmKrtst* s = verdictPanel({"K1"});
    s->Command8->click();
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1' AND aktiv = -1"), "JA");
    EXPECT_GT(db::KeepStatements::kept(s->db), 0);
    db::Database other = openAnother();

    // K2 went back to the stock meanwhile.
    verdictPanel({"K2"}, s);
    other.transaction([&] {
        other.execute("DELETE FROM konszu WHERE knr = 'K2'");
        other.execute("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE KNR = 'K2'");
    });
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(prompts(), QStringList{"Die Konserve K2 ist nicht mehr für diesen Patienten reserviert.\r\n"
                                     "Das Ergebnis der Kreuzprobe wurde nicht gespeichert."});
    EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal WHERE knr = 'K2'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE KNR = 'K2'"), "0");
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K2'"), "");

    // The findings' and the reservations' tables changed (a site upgrade adds a column; the guard's
    // triggers keep the columns they read from changing type) and the month's count went on elsewhere.
    verdictPanel({"K3"}, s);
    const QStringList added{QStringLiteral("ALTER TABLE ktstbef ADD COLUMN EXTRA INTEGER"), QStringLiteral("ALTER TABLE konszu ADD COLUMN EXTRA INTEGER")};
    hemora::test::upgradeOneStep(other, catalog(), added, added);
    other.execute("UPDATE krtest SET vertr = vertr + 10");
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(prompts(), QStringList{});
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K3'"), "JA");
    EXPECT_EQ(value("SELECT K_BEF FROM ktstbef WHERE KNR = 'K3'"), "VERTRÄGLICH");
    EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE KNR = 'K3'"), "BER");
    EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K3' AND aktiv = -1"), "BER");
    EXPECT_EQ(value("SELECT vertr FROM krtest"), "12");
    closeScreen(s);
}

// Three units of one patient: the next opens with "JA" and an empty text, the collective finding
// and the internal remark come once at the end. A single unit prints its own finding instead.
TEST_P(CrossmatchCommit, ASeriesEndsWithOneCollectiveFindingAndOneRemark)
{
    unit("K1");
    unit("K2");
    unit("K3");
    unit("K4");
    frmKrtst* s = verdictPanel({"K1", "K2", "K3"});
    s->TIntAnm->setText("intern");
    for (const char* k : {"K1", "K2", "K3"}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->Label7->text(), k);
        s->Text1->setText("frei");
        s->Command8->click();
        if (QString(k) != "K3") {
            EXPECT_EQ(state(s), "entry");
            EXPECT_EQ(s->verdict(), "");  // the next unit's verdict opens unchosen
            EXPECT_EQ(s->Text1->text(), "");
            EXPECT_TRUE(docs("kt_sammel_bef").isEmpty());
            s->CommandButton1->click();
            s->Command1->click();
        }
    }
    EXPECT_EQ(docs("kt_sammel_bef"), QStringList{"kt_sammel_bef|P1|Muster|Eva"});
    EXPECT_TRUE(docs("kt_einzelbef_druck").isEmpty());
    EXPECT_EQ(value("SELECT Anm FROM IntAnm"), "intern");
    // Only the collective finding marks what it printed; its stand-in here printed nothing.
    EXPECT_EQ(value("SELECT DISTINCT DRUCK FROM ktstbef"), "0");
    EXPECT_EQ(state(s), "list");
    EXPECT_EQ(listed(s), QStringList{"P1/1/K4"});

    krtstRecord().clear();
    verdictPanel({"K4"}, s);
    s->TIntAnm->setText("zweite");
    s->Command8->click();
    EXPECT_TRUE(docs("kt_sammel_bef").isEmpty());
    EXPECT_EQ(docs("kt_einzelbef_druck").size(), 1);
    EXPECT_EQ(value("SELECT Anm FROM IntAnm ORDER BY Anm"), "intern,zweite");
}

TEST_P(CrossmatchCommit, CancelOnTheFirstOfThreeEndsTheSeriesAsACompleteOne)
{
    unit("K1");
    unit("K2");
    unit("K3");
    frmKrtst* s = verdictPanel({"K1", "K2", "K3"});
    s->TIntAnm->setText("intern");
    s->Command7->click();
    EXPECT_EQ(state(s), "list");
    EXPECT_EQ(docs("kt_sammel_bef"), QStringList{"kt_sammel_bef|P1|Muster|Eva"});
    EXPECT_EQ(value("SELECT Anm FROM IntAnm"), "intern");
    EXPECT_EQ(value("SELECT COUNT(*) FROM kr_anal"), "0");
    EXPECT_EQ(listed(s).size(), 3);
    EXPECT_TRUE(s->Command8->isEnabled());
}

// The series with the report module's own collective finding: one finding of both units, on paper.
TEST_P(CrossmatchCommit, ASeriesPrintsTheCollectiveFindingOfItsUnits)
{
    const KrtstDocuments hooks = krtstDocuments();
    resetKrtstDocuments();
    const auto collective = krtstDocuments().kt_sammel_bef;
    krtstDocuments() = hooks;
    krtstDocuments().kt_sammel_bef = collective;
    gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
    // While it prints, another workstation commits K9 for the patient: K9 is on no paper and stays
    // open for the next collective finding.
    struct CommittingPrinters : reports::RecordingPrinters {
        using RecordingPrinters::RecordingPrinters;
        std::function<void()> during;
        void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
        {
            if (during) during();
            RecordingPrinters::print(released, report, printer, paperSource, copies);
        }
    };
    auto printers = std::make_shared<CommittingPrinters>(QList<reports::InstalledPrinter>{{"P1", "drv", "LPT1"}});
    db::Database other = openAnother();
    printers->during = [&] {
        other.execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) "
                                     "VALUES ('P11K9', 'K9', 'EK', 'P1', '1', 'VERTRÄGLICH', 0)"));
    };
    reports::setPrinterSystem(printers);
    unit("K1");
    unit("K2");
    unit("K3");
    frmKrtst* s = verdictPanel({"K1", "K2"});
    s->Command8->click();
    s->CommandButton1->click();
    s->Command1->click();
    s->Command8->click();
    reports::setPrinterSystem(nullptr);
    gReportPath.clear();
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs().first().document, "KONSBEFn.rpt");
    const QString text = printers->jobs().first().text.join('\n');
    EXPECT_TRUE(text.contains("Muster, Eva")) << text.toStdString();
    EXPECT_TRUE(text.contains("K1"));
    EXPECT_TRUE(text.contains("K2"));
    EXPECT_FALSE(text.contains("K3"));
    EXPECT_EQ(value("SELECT KNR, DRUCK FROM ktstbef ORDER BY KNR"), "K1/-1,K2/-1,K9/0");
}

// The last open crossmatch: the reset finishes on the open screen (its findings marked, entry reset),
// the stock check opens, then the screen closes and gives the lock and the menu item back.
TEST_P(CrossmatchCommit, TheLastOpenCrossmatchClosesTheScreenAfterTheReset)
{
    settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 1);
    QStringList loaded;
    screens::ScreenHooks stock;
    stock.create = [&loaded] {
        loaded << QStringLiteral("frmKons_aus");
        return new QWidget;
    };
    screens::registerScreen(QStringLiteral("frmKons_aus"), stock);
    row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "DRUCK"}, {"old", "K0", "EK", "P9", "1", 0});
    // Another workstation's open series for the same patient.
    row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "K_BEF", "DRUCK"}, {"open", "K8", "EK", "P1", "1", "VERTRÄGLICH", 0});
    unit("K1");
    frmKrtst* s = verdictPanel({"K1"});
    s->Command8->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(loaded, QStringList{"frmKons_aus"});
    // The series' own findings are marked; another patient's unprinted finding waits for its own list.
    EXPECT_EQ(value("SELECT DRUCK FROM ktstbef WHERE KNR = 'K1'"), "-1");
    EXPECT_EQ(value("SELECT DRUCK FROM ktstbef WHERE PNR = 'P9'"), "0");
    EXPECT_EQ(value("SELECT DRUCK FROM ktstbef WHERE KNR = 'K8'"), "0");
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(item()->isEnabled());
    EXPECT_FALSE(QFile::exists(Module10::ModuleLockFile(QStringLiteral("krtest.txt"))));
}

// The unit documents by their settings (the note, its SAP report, the label, the delivery note).
TEST_P(CrossmatchCommit, TheUnitDocumentsFollowTheirSettings)
{
    row("konten", {"stat", "konto", "ext_kurz", "aktiv"}, {"EXT", "K9", "HAUS2", -1});
    unit("K0");  // keeps the list from running empty
    struct Case {
        int beiAusgabe, ohneKt, sap, etikett;
        bool followUp;
        const char* ward;
        QStringList expected;
    };
    const QString note = QStringLiteral("konsbegleitschein_bar|{knr}|EK|{pnr}|1|%1|0|%2");
    const QList<Case> cases = {
        {0, 0, 0, 0, false, "ST1", {note.arg("JA", "-1")}},
        {0, 1, 0, 0, false, "ST1", {}},
        {0, 1, 0, 0, true, "ST1", {note.arg("O_KT", "-1")}},
        {1, 0, 1, 1, false, "ST1", {note.arg("JA", "0"), "KONS_BEGL_ETIKETT_DRUCK|{knr}|EK|Muster|Eva|04.05.1960|W|ST1"}},
        {1, 0, 0, 0, false, "ST1", {}},
        {1, 1, 1, 0, false, "ST1", {}},
        {1, 0, 0, 0, true, "ST1", {note.arg("O_KT", "-1")}},
        {0, 0, 0, 0, false, "EXT", {note.arg("JA", "-1"), "LS_EINZEL_DRUCK_START|KP|{knr}|EK|{pnr}|1|EXT|HAUS2"}},
    };
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    settings::setInteger(QStringLiteral("LS_EINZEL_DRUCK"), 1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), c.beiAusgabe);
        settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), c.ohneKt);
        settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG"), c.sap);
        settings::setInteger(QStringLiteral("KONS_BEGL_ETIKETT"), c.etikett);
        const QString pnr = QStringLiteral("D%1").arg(++n), knr = QStringLiteral("U%1").arg(n);
        patient(pnr);
        db().execute("UPDATE patstamm SET gebdat = '1960.05.04', geschlecht = 'W' WHERE pnr = ?", {pnr});
        admission(pnr, "1", c.ward);
        unit(knr, pnr, "1");
        krtstRecord().clear();
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(pnr + "/1/" + knr))});
        s->Command3->click();
        s->CommandButton1->click();  // "JA" chosen
        if (c.followUp)
            for (int i = 0; i < 2; ++i) s->CommandButton1->click();
        s->Command1->click();
        s->Check5->setChecked(c.followUp);
        s->Command8->click();
        QStringList expected;
        for (const QString& e : c.expected) expected << QString(e).replace("{knr}", knr).replace("{pnr}", pnr);
        QStringList got;
        for (const QString& l : krtstRecord())
            if (!l.startsWith("kt_einzelbef_druck")) got << l;
        EXPECT_EQ(got, expected);
        EXPECT_EQ(gPrintUnitSlipReport, -1);
        closeScreen(s);
    }
}

// The unit's paper has no reprint: once the verdict committed it goes whatever a step of the
// finding did, with the verdict as stored and her head from her master, corrected since the list
// was read; a unit whose verdict did not store gets none.
TEST_P(CrossmatchCommit, TheUnitsPaperStandsOnTheCommittedVerdictAndHerMaster)
{
    unit("K0");  // keeps the list from running empty
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG"), 1);
    settings::setInteger(QStringLiteral("KONS_BEGL_ETIKETT"), 1);
    struct Case {
        const char* procedure;
        int step;
        bool paper;
    };
    const Case cases[] = {{"Command8_Click", 13, true}, {"Command8_Click", 18, true}, {"einzelbefund_druck", 2, true},
                          {"write_to_kr_anal", 1, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 step %2").arg(QString::fromLatin1(c.procedure)).arg(c.step).toStdString());
        const QString pnr = QStringLiteral("M%1").arg(++n), knr = QStringLiteral("V%1").arg(n);
        patient(pnr);
        db().execute("UPDATE patstamm SET gebdat = '1960.05.04', geschlecht = 'W' WHERE pnr = ?", {pnr});
        admission(pnr, "1", "ST1");
        unit(knr, pnr, "1");
        krtstRecord().clear();
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(pnr + "/1/" + knr))});
        s->Command3->click();
        s->CommandButton1->click();  // "JA" chosen
        s->Command1->click();
        // Her master is corrected on another workstation while the verdict is on the screen.
        db().execute("UPDATE patstamm SET Name = 'Berger', gebdat = '1960.04.05' WHERE pnr = ?", {pnr});
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices(QList<int>(4, ErrDesk::ContinueNext));
        s->Command8->click();
        Proc::failStepForTest(QString(), 0);
        const QStringList paper{"konsbegleitschein_bar|" + knr + "|EK|" + pnr + "|1|JA|0|0",
                                "KONS_BEGL_ETIKETT_DRUCK|" + knr + "|EK|Berger|Eva|05.04.1960|W|ST1"};
        QStringList got = docs("konsbegleitschein_bar") + docs("KONS_BEGL_ETIKETT_DRUCK");
        EXPECT_EQ(got, c.paper ? paper : QStringList()) << krtstRecord().join(';').toStdString();
        closeScreen(s);
    }
}

// The unit's note, printed at the crossmatch, of a verdict that committed while the commit stopped
// before its documents (a step before them left, as a stop after the commit would) stays due: the
// screen's next opening prints it.
TEST_P(CrossmatchCommit, AUnitsNoteHeldBackAfterItsVerdictGoesAtTheNextOpening)
{
    unit("K0");  // keeps the list from running empty
    notesAtTheCrossmatch();
    patient("D1");
    admission("D1", "1", "ST1");
    unit("U1", "D1", "1");
    krtstRecord().clear();
    frmKrtst* s = commitJaFailing("D1/1/U1", 13, ErrDesk::LeaveProcedure);
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'U1' AND aktiv = -1"), "JA");
    EXPECT_TRUE(docs("konsbegleitschein_bar").isEmpty());
    closeScreen(s);
    frmKrtst* again = open();
    EXPECT_EQ(docs("konsbegleitschein_bar"), QStringList{"konsbegleitschein_bar|U1|EK|D1|1|JA|0|-1"});
    closeScreen(again);
}

// Papers held back by their own print's failure stay due and go at the next opening; papers whose
// verdict no longer stands as filed by then (taken back, or changed to "NEIN") never go: the mark
// ends, and the opening says so.
TEST_P(CrossmatchCommit, DuePapersGoOnlyWhileTheirVerdictStandsAsFiled)
{
    unit("K0");  // keeps the list from running empty
    notesAtTheCrossmatch();
    struct Case {
        const char* meanwhile;  // what another workstation did to the verdict before the opening
        bool printed;
    };
    const Case cases[] = {{"", true}, {"UPDATE kr_anal SET KR_OK = 'NEIN' WHERE knr = ?", false}, {"UPDATE kr_anal SET aktiv = 0 WHERE knr = ?", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        const QString pnr = QStringLiteral("W%1").arg(++n), knr = QStringLiteral("X%1").arg(n);
        patient(pnr);
        admission(pnr, "1", "ST1");
        unit(knr, pnr, "1");
        krtstRecord().clear();
        // The note's own print fails ("go on"): the verdict stands, its papers stay due.
        frmKrtst* s = commitJaFailing(pnr + "/1/" + knr, 2, ErrDesk::ContinueNext);
        EXPECT_TRUE(docs("konsbegleitschein_bar").isEmpty());
        EXPECT_EQ(value("SELECT RTRIM(KNR), RTRIM(KROK), DRUCKWER FROM KonsBeglVorgemerkt WHERE knr = ?", {knr}), knr + "/JA/");
        closeScreen(s);
        if (*c.meanwhile) db().execute(QString::fromLatin1(c.meanwhile), {knr});
        platform::script::clearShown();
        frmKrtst* again = open();
        EXPECT_EQ(docs("konsbegleitschein_bar"),
                  c.printed ? QStringList{"konsbegleitschein_bar|" + knr + "|EK|" + pnr + "|1|JA|0|-1"} : QStringList());
        EXPECT_EQ(value("SELECT KNR FROM KonsBeglVorgemerkt WHERE knr = ?", {knr}), "<none>");
        bool said = false;
        for (const auto& m : platform::script::shown())
            said = said || m.prompt.contains("steht nicht mehr wie gespeichert: der vorgemerkte Konservenbegleitschein entfällt.\r\nKonserve: " + knr);
        EXPECT_EQ(said, !c.printed);
        closeScreen(again);
    }
}

// Her "NEIN" on an emergency release stays current beside the "JA" filed after it: the unit's papers
// name her newest word, on either road that marks them, as the issue does. A "JA" stamped in the
// same second as her "NEIN" leaves her word in doubt: no paper goes, the person is told, and the
// issue refuses the unit.
TEST_P(CrossmatchCommit, TheUnitsPapersNameHerNewestWordBesideHerNein)
{
    unit("K0");  // keeps the list from running empty
    struct Case {
        const char* knr;
        int jaAfterNein;  // seconds
        bool printed;
    };
    const Case cases[] = {{"K3", 60, true}, {"K4", 0, false}};
    QDateTime at(QDate(2026, 3, 31), QTime(10, 15, 0));
    clock::setForTest([&at] { return at; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr);
        unit(knr);
        frmKrtst* s = verdictPanel({knr});
        chooseVerdict(s, "OHNE KREUZTEST");
        s->Check5->setChecked(true);
        s->Command8->click();
        at = at.addSecs(60);
        verdictPanel({knr}, s);
        chooseVerdict(s, "NEIN");
        s->Command8->click();
        at = at.addSecs(c.jaAfterNein);
        krtstRecord().clear();
        platform::script::clearShown();
        verdictPanel({knr}, s);
        s->Command8->click();
        ASSERT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = ? AND aktiv = -1 ORDER BY KR_OK", {knr}), "JA,NEIN");
        EXPECT_EQ(docs("konsbegleitschein_bar"), c.printed ? QStringList{"konsbegleitschein_bar|" + knr + "|EK|P1|1|JA|0|-1"} : QStringList());
        EXPECT_EQ(value("SELECT KNR FROM KonsBeglVorgemerkt WHERE knr = ?", {knr}), "<none>");
        QString said;
        for (const auto& m : platform::script::shown()) said += m.prompt;
        EXPECT_EQ(said.contains("Konservenbegleitschein entfällt"), !c.printed) << said.toStdString();
        if (!c.printed) {
            EXPECT_TRUE(said.contains("Zur selben Zeit sind verschiedene Ergebnisse der Kreuzprobe gespeichert") && said.endsWith("Konserve: " + knr + " EK  Patient: P1")) << said.toStdString();
        }
        closeScreen(s);

        // The other road marks her word as it stands: "JA", or nothing while it is in doubt.
        bool marked = false;
        db().transaction([&] {
            try {
                unitpapers::markDue(db(), "P1", "1", knr, "EK", false, QStringLiteral("ST1"));
                marked = true;
            } catch (const HemoraError&) {
            }
        });
        EXPECT_EQ(marked, c.printed);
        EXPECT_EQ(value("SELECT RTRIM(KROK) FROM KonsBeglVorgemerkt WHERE knr = ?", {knr}), c.printed ? "JA" : "<none>");
        const unitpapers::Claim claimed = unitpapers::claim(db(), "P1", "1", knr, "EK");
        EXPECT_EQ(claimed.how, c.printed ? unitpapers::Claim::Taken : unitpapers::Claim::None);
        if (c.printed) unitpapers::went(db(), claimed.due);

        bool issued = false;
        db().transaction([&] { issued = bool(unitgate::decide(db(), unitgate::Ask(knr, "EK", "P1", "1", unitgate::Road::Issue))); });
        EXPECT_EQ(issued, c.printed);
    }
}

// Her newest word "ja" in small letters is no "JA" to the issue gate: no paper of the unit names it
// compatible, neither claimed on a mark made under her "JA" before nor marked from her word.
TEST_P(CrossmatchCommit, HerWordInSmallLettersNamesNoCompatibleWordOnTheUnitsPapers)
{
    unit("K5");
    const auto filed = [&](const char* key, const char* ok, const char* at) {
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Wannein", "aktiv"},
            {key, "P1", "1", "K5", "EK", ok, "2026.03.31", at, -1});
    };
    filed("j1", "JA", "2026.03.3109:00:00");
    db().transaction([&] { unitpapers::markDue(db(), "P1", "1", "K5", "EK", false, QStringLiteral("ST1")); });
    filed("n1", "NEIN", "2026.03.3110:00:00");
    filed("j2", "ja", "2026.03.3111:00:00");
    unitgate::Word word;
    db().transaction([&] { word = unitgate::herWord(db(), "K5", "EK", "P1", "1"); });
    ASSERT_NE(word.verdict, kons::kKrJa);
    EXPECT_NE(unitpapers::claim(db(), "P1", "1", "K5", "EK").how, unitpapers::Claim::Taken);
    bool marked = false;
    db().transaction([&] {
        try {
            unitpapers::markDue(db(), "P1", "1", "K5", "EK", false, QStringLiteral("ST1"));
            marked = true;
        } catch (const HemoraError&) {
        }
    });
    EXPECT_FALSE(marked);
    EXPECT_EQ(value("SELECT RTRIM(KROK) FROM KonsBeglVorgemerkt WHERE knr = 'K5'"), "<none>");
}

// Two workstations opening the screen at once print a unit's due papers once: the first claims the
// mark under lock, the second finds it claimed while the first prints, and gone after.
TEST_P(CrossmatchCommit, DuePapersArePrintedByOneWorkstationOnly)
{
    unit("K0");  // keeps the list from running empty
    notesAtTheCrossmatch();
    unit("U1");
    frmKrtst* s = commitJaFailing("P1/1/U1", 13, ErrDesk::LeaveProcedure);
    closeScreen(s);
    krtstRecord().clear();

    db::Database other = openAnother();
    std::optional<unitpapers::Claim> whilePrinting;
    const auto note = Module9::statusServices().konsbegleitschein_bar;
    Module9::statusServices().konsbegleitschein_bar = [&](const QString& knr, const QString& bart, const QString& pnr, const QString& auf,
                                                          const QString& erg, short fk, db::Database& d) {
        whilePrinting = unitpapers::claim(other, pnr, auf, knr, bart);
        note(knr, bart, pnr, auf, erg, fk, d);
    };
    frmKrtst* again = open();
    Module9::statusServices().konsbegleitschein_bar = note;
    EXPECT_EQ(docs("konsbegleitschein_bar"), QStringList{"konsbegleitschein_bar|U1|EK|P1|1|JA|0|-1"});
    ASSERT_TRUE(whilePrinting.has_value());
    EXPECT_EQ(whilePrinting->how, unitpapers::Claim::Busy);
    EXPECT_TRUE(whilePrinting->text.contains("gerade am Arbeitsplatz WS1 gedruckt")) << whilePrinting->text.toStdString();
    EXPECT_EQ(unitpapers::claim(other, "P1", "1", "U1", "EK").how, unitpapers::Claim::None);
    closeScreen(again);
}

// A verdict filed again while the first one's papers print owes its own: the first print ends or
// holds back only the mark it claimed, whether it went whole or not.
TEST_P(CrossmatchCommit, AVerdictFiledWhileTheLastPapersPrintKeepsItsOwnMarkDue)
{
    for (const bool printFails : {false, true}) {
        SCOPED_TRACE(printFails ? "print fails" : "print goes whole");
        const QString knr = printFails ? "U2" : "U1";
        unit("K0" + knr);
        notesAtTheCrossmatch();
        unit(knr);
        frmKrtst* s = commitJaFailing("P1/1/" + knr, 13, ErrDesk::LeaveProcedure);
        closeScreen(s);
        krtstRecord().clear();

        db::Database other = openAnother();
        const auto note = Module9::statusServices().konsbegleitschein_bar;
        Module9::statusServices().konsbegleitschein_bar = [&](const QString& k, const QString& bart, const QString& pnr, const QString& auf,
                                                              const QString& erg, short fk, db::Database& d) {
            other.transaction([&] { unitpapers::markDue(other, pnr, auf, k, bart, false, QStringLiteral("ST2")); });
            if (printFails) throw HemoraError(err::InternalError, QStringLiteral("Drucker nicht bereit"));
            note(k, bart, pnr, auf, erg, fk, d);
        };
        if (printFails) ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
        frmKrtst* again = open();
        Module9::statusServices().konsbegleitschein_bar = note;
        closeScreen(again);
        EXPECT_EQ(value("SELECT RTRIM(STATION), RTRIM(FEHLER), DRUCKWER FROM KonsBeglVorgemerkt WHERE knr = ?", {knr}),
                  "ST2/noch nicht gedruckt/");
        EXPECT_EQ(unitpapers::claim(other, "P1", "1", knr, "EK").how, unitpapers::Claim::Taken);
    }
}

// Detail reactions: one service per test whose crossmatch cells hold a reading, by its caption.
TEST_P(CrossmatchCommit, DetailReactionsBookTheirServices)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 4);
    settings::setText(QStringLiteral("ERG_DETAIL_1"), QStringLiteral("LISS"));
    settings::setText(QStringLiteral("ERG_DETAIL_2"), QStringLiteral("BROMELIN"));
    settings::setText(QStringLiteral("ERG_DETAIL_3"), QStringLiteral("liss"));
    settings::setText(QStringLiteral("ERG_DETAIL_4"), QStringLiteral("XYZ"));
    unit("K1");
    unit("K2");  // keeps the list from running empty
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    const QString readings[4][2] = {{"0", " "}, {" ", "NAVI"}, {"NAVI", "0"}, {"0", " "}};
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 2; ++c) s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, t, c, readings[t][c]);
    s->setDetailCell(ICrossmatchScreen::Detail::AutoControl, 1, 1, "0");  // beside a NAVI: not written
    s->setDetailCell(ICrossmatchScreen::Detail::AutoControl, 0, 0, "0");
    s->CommandButton1->click();  // "JA" chosen
    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(services_, (QStringList{"P1|1|KP/L|1", "P1|1|KP/L|1"}));
    QStringList rows = value("SELECT Gruppe, Art, Ergebnis FROM rohdata").split(',');
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"EKK1/LISS/0", "K1/LISS/0", "K1/XYZ/0", "K1/liss/0"}));
}

// The patient's blood group completed from the entry: formula, Kell, a Kell sign already shown;
// the master row and the admission's reservations take it, an acute admission prints it at once.
TEST_P(CrossmatchCommit, TheEntryCompletesThePatientsBloodGroup)
{
    settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), 1);
    settings::setInteger(QStringLiteral("KELL_ANZEIGE_KREUZTEST"), 1);
    settings::setInteger(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"), 1);
    unit("K0");  // keeps the list from running empty
    struct Case {
        const char* shown;   // the reservation's patient blood group
        bool formula;        // "CcD.ee" entered
        const char* kell;    // Kell entry
        bool acute;
        const char* label28, *stored, *master;
        int prints;
    };
    // The master row's writer keeps its own blank area for a missing formula.
    const Case cases[] = {
        {"A +", true, "", false, "A +CcD.ee", "A +CcD.ee", "A +CcD.ee", 1},
        {"A +", true, "positiv", true, "A +CcD.ee +", "A +CcD.ee+", "A +CcD.ee+", 2},
        // The reservation's copy of a Kell is no reading of this crossmatch: shown, never stored.
        {"A +      -", true, "", false, "A +CcD.ee-", "A +CcD.ee", "A +CcD.ee", 1},
        {"A +", false, "negativ", false, "A +       -", "A +      -", "A +       -", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString pnr = QStringLiteral("B%1").arg(++n), knr = QStringLiteral("G%1").arg(n);
        patient(pnr);
        admission(pnr, "1", "ST1");
        if (c.acute) db().execute("UPDATE patdat SET akut = -1 WHERE pnr = ?", {pnr});
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "bart", "abldat", "BGR"}, {knr, knr, pnr, "1", "RES", -1, "EK", "2026.04.20", "A +"});
        reserved(pnr, "1", knr, "RES", -1, QString::fromLatin1(c.shown));
        reserved(pnr, "1", knr + "X", "BER", -1, QString::fromLatin1(c.shown));
        krtstRecord().clear();
        frmKrtst* s = open();
        mark(s, {int(listed(s).indexOf(pnr + "/1/" + knr))});
        s->Command3->click();
        EXPECT_EQ(s->vlxPosNegNT1->isHidden(), QString(c.shown).size() >= 10);
        if (c.formula) enterFormula(s);
        s->vlxPosNegNT1->setText(QString::fromLatin1(c.kell));
        s->CommandButton1->click();  // "JA" chosen
        s->Command1->click();
        s->Command8->click();
        EXPECT_EQ(s->Label28->text(), c.label28);
        EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = ?", {pnr}), c.master);
        EXPECT_EQ(value("SELECT DISTINCT bgr FROM konszu WHERE pnr = ?", {pnr}), c.stored);
        EXPECT_EQ(docs("bgrbef_dru").size(), c.prints);
        closeScreen(s);
    }
}

// The crossmatch writes no group it did not read: the master's group withdrawn on another
// workstation while the entry was open, its Kell is not taken onto the reservation's copy, and the
// verdict given on the withdrawn group is not stored: the entry waits to be confirmed anew.
TEST_P(CrossmatchCommit, AKellIsNotTakenOntoAGroupWithdrawnMeanwhile)
{
    settings::setInteger(QStringLiteral("KELL_ANZEIGE_KREUZTEST"), 1);
    unit("K0");
    patient("B1");
    admission("B1", "1", "ST1");
    db().execute("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = 'B1'");
    row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "bart", "abldat", "BGR"}, {"G1", "G1", "B1", "1", "RES", -1, "EK", "2026.04.20", "A +"});
    reserved("B1", "1", "G1", "RES", -1, QStringLiteral("A +"));
    frmKrtst* s = open();
    mark(s, {int(listed(s).indexOf("B1/1/G1"))});
    s->Command3->click();
    openAnother().execute("UPDATE patstamm SET Bgr = NULL WHERE pnr = 'B1'");
    s->vlxPosNegNT1->setText(QStringLiteral("negativ"));
    s->CommandButton1->click();
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(value("SELECT COALESCE(Bgr, 'leer') FROM patstamm WHERE pnr = 'B1'"), "leer");
    EXPECT_EQ(value("SELECT DISTINCT bgr FROM konszu WHERE pnr = 'B1'"), "A +");
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Blutgruppe des Patienten wurde inzwischen an einem anderen Arbeitsplatz geändert (A + → ); "
                                         "bitte die Kreuzprobe erneut bestätigen.")});
    EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("pnr = 'B1'")), 0);
    EXPECT_TRUE(s->Command8->isEnabled());
    // Confirmed again on her group as it is now: none, so her Kell is not taken on.
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(value("SELECT COALESCE(Bgr, 'leer') FROM patstamm WHERE pnr = 'B1'"), "leer");
    EXPECT_TRUE(platform::script::shownPrompts().contains(
        QStringLiteral("Patient B1 hat keine Blutgruppe im Patientenstamm: Kell der Kreuzprobe wird nicht übernommen.")))
        << platform::script::shownPrompts().join('|').toStdString();
    closeScreen(s);
}

// The reservations carry the patient's group only as the master holds it afterwards: a retest
// that leaves the master unchanged leaves them as they were.
TEST_P(CrossmatchCommit, TheReservationsTakeTheGroupOnlyAsTheMasterHoldsIt)
{
    settings::setInteger(QStringLiteral("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST"), 1);
    unit("K0");  // keeps the list from running empty
    patient("B1");
    admission("B1", "1", "ST1");
    row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "bart", "abldat", "BGR"}, {"G1", "G1", "B1", "1", "RES", -1, "EK", "2026.04.20", "A +"});
    reserved("B1", "1", "G1", "RES", -1, QStringLiteral("A +"));
    frmKrtst* s = open();
    mark(s, {int(listed(s).indexOf("B1/1/G1"))});
    s->Command3->click();
    enterFormula(s);
    s->CommandButton1->click();
    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = 'B1'"), "A +");
    EXPECT_EQ(value("SELECT DISTINCT bgr FROM konszu WHERE pnr = 'B1'"), "A +");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'G1' AND aktiv = -1"), "JA");
    closeScreen(s);
}

// One unit crossmatched for two patients (MEHRFACHKREUZEN 1): after P1's "JA" the stock row reads
// BER for P1, and P2's "JA" is stored all the same, her reservation turning ready through the gate.
TEST_P(CrossmatchCommit, WithSeveralCrossmatchesTheSecondPatientsVerdictIsStored)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    patient(QStringLiteral("P2"));
    admission(QStringLiteral("P2"), "1", QStringLiteral("ST1"));
    unit("K1");
    reserved(QStringLiteral("P2"), QStringLiteral("1"), QStringLiteral("K1"));
    for (const char* pnr : {"P1", "P2"}) {
        SCOPED_TRACE(pnr);
        frmKrtst* s = open();
        const int at = int(listed(s).indexOf(QString::fromLatin1(pnr) + QStringLiteral("/1/K1")));
        ASSERT_GE(at, 0) << listed(s).join(QLatin1Char('|')).toStdString();
        mark(s, {at});
        s->Command3->click();
        for (int i = 0; i < 4 && s->verdict() != QLatin1String("JA"); ++i) s->CommandButton1->click();
        s->Command1->click();
        s->Command8->click();
        closeScreen(s);
    }
    EXPECT_EQ(value("SELECT pnr, stat FROM konszu WHERE knr = 'K1' AND aktiv = -1 ORDER BY pnr"), "P1/BER,P2/BER");
    EXPECT_EQ(value("SELECT stat, Pnr FROM blutban1 WHERE KNR = 'K1'"), "BER/P1");
    EXPECT_EQ(value("SELECT pnr, KR_OK FROM kr_anal WHERE knr = 'K1' AND aktiv = -1 ORDER BY pnr"), "P1/JA,P2/JA");
}

// With several crossmatches, her "NEIN" hands the unit to the next patient already crossmatched
// for it, on that patient's own admission: the ready row and her assignment are the next patient's.
TEST_P(CrossmatchCommit, HerNeinHandsTheUnitToTheNextPatientOnThatPatientsAdmission)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    patient(QStringLiteral("P2"));
    admission(QStringLiteral("P2"), "2", QStringLiteral("ST1"));
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P2", "2", 1, "EK", 1, -1});
    unit("K1");
    reserved(QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("K1"));
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "aktiv"},
        {QStringLiteral("P22K1"), QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("K1"), QStringLiteral("EK"),
         QStringLiteral("01.04.2026"), QStringLiteral("2026.04.01"), -1});
    for (const auto& [who, verdict] : {std::pair{"P2/2/K1", "JA"}, std::pair{"P1/1/K1", "NEIN"}}) {
        SCOPED_TRACE(who);
        frmKrtst* s = open();
        const int at = int(listed(s).indexOf(QString::fromLatin1(who)));
        ASSERT_GE(at, 0) << listed(s).join(QLatin1Char('|')).toStdString();
        mark(s, {at});
        s->Command3->click();
        for (int i = 0; i < 4 && s->verdict() != QLatin1String(verdict); ++i) s->CommandButton1->click();
        s->Command1->click();
        const int errorsBefore = ErrDesk::instance().errorsShown();
        s->Command8->click();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), errorsBefore);
        closeScreen(s);
    }
    EXPECT_EQ(value("SELECT pnr, Aufnahme, stat FROM konszu WHERE knr = 'K1' AND aktiv = -1"), "P2/2/BER");
    EXPECT_EQ(value("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE KNR = 'K1'"), "BER/P2/2");
}

// "Anforderung zurückweisen": one marked row, the question, the unit back to stock and the request
// row read counted down, another product's request row untouched.
TEST_P(CrossmatchCommit, ARejectionGivesTheUnitBackAndCountsTheRequestDown)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    db().execute("DELETE FROM patkr_a");
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P1", "1", 1, "EK", 0, -1});
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {"P1", "1", 2, "TK", 2, -1});
    unit("K1");
    unit("K2");
    frmKrtst* s = open();
    ASSERT_FALSE(s->Command5->isHidden());
    mark(s, {0, 1});
    s->Command5->click();
    EXPECT_EQ(prompts(), QStringList{"Sie müssen eine Konserve markieren oder Sie haben mehr als eine Konserve markiert!"});
    EXPECT_TRUE(s->Command5->isEnabled());
    EXPECT_FALSE(s->Timer2()->isActive());

    mark(s, {0});
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    s->Command5->click();
    EXPECT_EQ(prompts(), QStringList{"Wollen Sie die Konservenanforderung für Muster Eva Konservennummer K1 Blutart EK zurücknehmen?"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM konszu"), "2");
    EXPECT_TRUE(s->Timer2()->isActive());
    tick(s->Timer2());

    mark(s, {0});
    platform::script::answer(platform::vbYes);
    s->Command5->click();
    EXPECT_EQ(value("SELECT knr FROM konszu"), "K2");
    EXPECT_EQ(value("SELECT stat, pnr, aufnahme FROM blutban1 WHERE KNR = 'K1'"), " / / ");
    EXPECT_EQ(value("SELECT BART, Kanz, K_rest FROM patkr_a ORDER BY BART"), "EK/0/0,TK/2/2");
    tick(s->Timer2());
    EXPECT_EQ(listed(s), QStringList{"P1/1/K2"});

    // A unit no longer stocked as reserved keeps its stock row; the reservation still goes.
    db().execute("UPDATE blutban1 SET stat = 'BER' WHERE KNR = 'K2'");
    mark(s, {0});
    platform::script::answer(platform::vbYes);
    s->Command5->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM konszu"), "0");
    EXPECT_EQ(value("SELECT stat, Pnr FROM blutban1 WHERE KNR = 'K2'"), "BER/P1");
}

// "Kreuztest-Anforderung Drucken": the marked units are printed again, the sheet goes to the
// patient of Label14.
TEST_P(CrossmatchCommit, TheWorkSheetReprintsTheMarkedUnits)
{
    unit("K1");
    unit("K2");
    frmKrtst* s = open();
    s->Command2->click();
    EXPECT_EQ(prompts(), QStringList{"Sie müssen eine Zeile markieren!"});
    EXPECT_EQ(docs("kreuz_dru"), QStringList{"kreuz_dru|"});
    EXPECT_EQ(value("SELECT DISTINCT druck FROM blutban1"), "-1");
    krtstRecord().clear();
    mark(s, {1});
    s->Command2->click();
    EXPECT_EQ(value("SELECT KNR, druck FROM blutban1 ORDER BY KNR"), "K1/-1,K2/0");
    EXPECT_EQ(docs("kreuz_dru"), QStringList{"kreuz_dru|P1"});
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
}

// The verdict opens with none and is stored only as a person chose it; "JA" never over a reaction
// read positive: the ring passes it by, a "JA" on the panel is refused naming the unit.
TEST_P(CrossmatchCommit, AVerdictIsStoredOnlyAsChosenAndNeverJaOverAPositiveReaction)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 2);
    unit("K1");
    unit("K2");
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    EXPECT_EQ(s->verdict(), "");
    const auto nothingStored = [&] {
        EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K1' AND aktiv = -1"), "RES");
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1'"), "<none>");
        EXPECT_EQ(value("SELECT K_BEF FROM ktstbef WHERE KNR = 'K1'"), "<none>");
        EXPECT_TRUE(docs("konsbegleitschein_bar").isEmpty());
    };
    // "&Weiter" without a verdict stays on the entry; the commit refuses as well.
    platform::script::clearShown();
    s->Command1->click();
    EXPECT_EQ(prompts(), QStringList{"Für die Konserve K1 ist kein Ergebnis der Kreuzprobe gewählt !"});
    EXPECT_TRUE(s->Picture11->isHidden());
    platform::script::clearShown();
    s->Command8->click();
    EXPECT_EQ(platform::script::shown().size(), 1);
    nothingStored();

    // Blank cells propose nothing; every test line read without "+" proposes "JA".
    s->Command6->click();
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0, "-");
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "");
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 1, "(+)");
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "JA");

    // A "+" reading: the ring goes "NEIN", "OHNE KREUZTEST", "OHNE BEFUND" and then "NEIN" again,
    // the reactions kept.
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0, "+");
    s->vlxKT_Detail1_Click();
    QStringList ring;
    for (int i = 0; i < 3; ++i) {
        s->CommandButton1->click();
        ring << s->verdict();
    }
    EXPECT_EQ(ring, (QStringList{"OHNE KREUZTEST", "OHNE BEFUND", "NEIN"}));
    EXPECT_EQ(s->detailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0), "+");

    // A reading taken back proposes anew: with a line unread, no verdict stands.
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0, "");
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 1, "");
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "");
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0, "+");
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "NEIN");

    // "JA" put on the button otherwise is refused at the commit, naming the unit.
    s->CommandButton1->setText(QStringLiteral("JA"));
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("K1")));
    nothingStored();
}

// The site's usual readings are hints: "JA" over lines nobody read for this request is refused, and
// stored once a person read each line in use.
TEST_P(CrossmatchCommit, JaOverThePresetReadingsIsRefusedUntilEachLineIsRead)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT_ANZ"), 2);
    settings::setText(QStringLiteral("KT_ERG_1"), QStringLiteral("-"));
    settings::setText(QStringLiteral("KT_ERG_2"), QStringLiteral("-"));
    unit("K1");
    unit("K2");
    frmKrtst* s = open();
    mark(s, {0});
    s->Command3->click();
    EXPECT_EQ(s->verdict(), "");  // the hints propose nothing
    s->CommandButton1->setText(QStringLiteral("JA"));
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("nicht jede Reaktion abgelesen")))
        << platform::script::shown()[0].prompt.toStdString();
    EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K1' AND aktiv = -1"), "RES");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1'"), "<none>");

    s->Command6->click();
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 0, 0, "-");
    s->setDetailCell(ICrossmatchScreen::Detail::Crossmatch, 1, 0, "-");
    s->vlxKT_Detail1_Click();
    EXPECT_EQ(s->verdict(), "JA");
    s->Command1->click();
    s->Command8->click();
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1'"), "JA");
}

// A verdict the issue gate refuses (her stored group forbids the unit) is said as the gate's
// refusal once the unit of work ended: no error window, nothing of the verdict stored.
TEST_P(CrossmatchCommit, AVerdictTheGateRefusesIsSaidAndStoresNothing)
{
    unit("K1");
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = 'P1'"));
    frmKrtst* s = verdictPanel({"K1"});
    ASSERT_EQ(s->verdict(), "JA");
    platform::script::clearShown();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    const int errorsBefore = ErrDesk::instance().errorsShown();
    s->Command8->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Konserve K1 EK (A +) passt nicht zur Blutgruppe 0 + des Patienten P1 und wurde "
                                                    "nicht bereitgestellt.")});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), errorsBefore);
    EXPECT_EQ(value("SELECT stat, Pnr FROM blutban1 WHERE knr = 'K1'"), "RES/P1");
    EXPECT_EQ(value("SELECT stat FROM konszu WHERE knr = 'K1' AND aktiv = -1"), "RES");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K1'"), "<none>");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE knr = 'K1'"), "0");
}

// Another workstation corrects her group while the commit runs: after the completing unit of her
// formula (its acute blood-group finding prints between the two), or before the verdict without
// one. The verdict's unit finds her master changed: nothing of it is stored, the message comes
// after the unit, and the entry stays for a second confirmation, which names the group she holds.
TEST_P(CrossmatchCommit, AGroupCorrectedOnAnotherWorkstationDuringTheCommitRefusesTheVerdict)
{
    settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), 1);
    settings::setInteger(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"), 1);
    settings::setInteger(QStringLiteral("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST"), 1);
    unit("K0");  // keeps the list from running empty
    struct Case {
        bool formula;  // the correction comes after the completing unit, else at the services
        const char* left;
    };
    const Case cases[] = {{true, "A +"}, {false, "A +"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString pnr = QStringLiteral("R%1").arg(++n), knr = QStringLiteral("R%1K").arg(n);
        patient(pnr);
        admission(pnr, "1", "ST1");
        db().execute("UPDATE patdat SET akut = -1 WHERE pnr = ?", {pnr});
        unit(knr, pnr, "1");
        bool corrected = false;
        const auto correct = [&] {
            if (corrected) return;
            corrected = true;
            openAnother().execute("UPDATE patstamm SET Bgr = 'AB+' WHERE pnr = ?", {pnr});
        };
        const auto savedPrint = krtstDocuments().bgrbef_dru;
        const auto savedService = Module5::services().Write_Leistung;
        const auto restore = qScopeGuard([&] {
            krtstDocuments().bgrbef_dru = savedPrint;
            Module5::services().Write_Leistung = savedService;
        });
        int booked = 0;
        if (c.formula)
            krtstDocuments().bgrbef_dru = [&](const QString&, QString&, QString&, short, short, short, db::Database&) { correct(); };
        Module5::services().Write_Leistung = [&](const QString&, const QString&, const QString&, long, db::Database&) {
            ++booked;
            if (!c.formula) correct();
        };
        frmKrtst* s = judgedJa(pnr, knr, c.formula);
        s->Text1->setText(QStringLiteral("Bemerkung der Kreuzprobe"));
        platform::script::clearShown();
        krtstRecord().clear();
        s->Command8->click();
        ASSERT_TRUE(corrected);
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Blutgruppe des Patienten wurde inzwischen an einem anderen Arbeitsplatz "
                                                        "geändert (") + c.left + QStringLiteral(" → AB+); bitte die Kreuzprobe erneut bestätigen.")});
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = ?", {knr}), "<none>");
        EXPECT_EQ(value("SELECT COUNT(*) FROM ktstbef WHERE knr = ?", {knr}), "0");
        EXPECT_EQ(value("SELECT stat FROM blutban1 WHERE knr = ?", {knr}), "RES");
        EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = ?", {pnr}), "AB+");
        EXPECT_TRUE(docs("kt_einzelbef_druck").isEmpty());
        // The entry and its verdict are kept: confirmed again, the finding names her group now.
        ASSERT_TRUE(s->Command8->isEnabled());
        EXPECT_EQ(s->verdict(), "JA");
        platform::script::clearShown();
        s->Command8->click();
        EXPECT_EQ(prompts(), QStringList{});
        EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = ? AND aktiv = -1", {knr}), "JA");
        EXPECT_EQ(value("SELECT Patbgr FROM ktstbef WHERE knr = ?", {knr}), "AB+");
        // What the refused press stored already is not stored twice: one service, one remark line.
        EXPECT_EQ(booked, 1);
        EXPECT_EQ(value("SELECT COUNT(*) FROM KT_BEF_A WHERE knr = ?", {knr}), "1");
        closeScreen(s);
    }
}

// The commit reads her group once before its units (what the verdict compares with), the master row
// once under lock in the verdict's unit of work, and every document prints the patient as read
// there: the report row keeps the group the commit found, the finding and the unit note the group
// as the commit completed it.

TEST_P(CrossmatchCommit, TheDocumentsPrintThePatientAsTheVerdictReadIt)
{
    settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), 1);
    notesAtTheCrossmatch();
    resetKrtstDocuments();
    Module9::statusServices().konsbegleitschein_bar = &HMLOCREP_1::konsbegleitschein_bar;
    gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
    const auto restoreLog = qScopeGuard([saved = gLogKonserven] { gLogKonserven = saved; });
    gLogKonserven = QStringLiteral("\\PC07_kons.log");
    auto printers_ = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{"P1", "drv", "LPT1"}});
    reports::setPrinterSystem(printers_);
    row("blutart", {"blutart", "bezeichnun", "konsben", "kr_test", "eigenblut", "aktiv"},
        {"EK", "Erythrozytenkonzentrat", "KONSBEN1.RPT", -1, 0, -1});
    unit("K0");  // keeps the list from running empty
    struct Case {
        bool formula;
        int reads;  // of the master during the commit; -1: not counted
        const char *reportGroup, *printedGroup;
    };
    // Her group read as the entry opened (before the commit), then the commit's locked read and the
    // issue gate's read of her stored group in the verdict's unit of work; with a formula the group
    // check and the completing write read the master under lock first.
    const Case cases[] = {{false, 2, "A +", "A +"}, {true, -1, "A +", "A +CcD.ee"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString pnr = QStringLiteral("M%1").arg(++n), knr = QStringLiteral("H%1").arg(n);
        patient(pnr);
        admission(pnr, "1", "ST1");
        unit(knr, pnr, "1");
        frmKrtst* s = judgedJa(pnr, knr, c.formula);
        printers_->clear();
        test::watchMasterReads();
        s->Command8->click();
        const test::MasterReads& reads = test::stopMasterReads();
        if (c.reads >= 0) {
            // On the server each locked read of the master is checked by a plain one.
            EXPECT_EQ(reads.all, c.reads + (db().engine() == schema::Engine::PostgreSQL ? 2 : 0));
        }
        EXPECT_EQ(reads.outsideAUnit, 0);
        EXPECT_EQ(value("SELECT Patbgr, Name FROM ktstbef WHERE knr = ?", {knr}), QString::fromLatin1(c.reportGroup) + "/Muster");
        QStringList documents;
        for (const auto& job : printers_->jobs()) {
            documents << job.document;
            const QString text = job.text.join('\n');
            EXPECT_TRUE(text.contains(QStringLiteral("Muster"))) << job.document.toStdString();
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.printedGroup))) << job.document.toStdString() << text.toStdString();
        }
        EXPECT_EQ(documents.size(), 2) << documents.join(',').toStdString();
        closeScreen(s);
    }
}


// A crossmatch judged from an AutoVue result file, committed through the screen.
struct CrossmatchAutoVueRun : CrossmatchCommit {
    void addTables(schema::Catalog& c) override
    {
        CrossmatchCommit::addTables(c);
        schema::addAutoVueTables(c);
    }
    void SetUp() override
    {
        CrossmatchCommit::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir_.isValid());
        autoVueSite(dir_.path());
    }
    void syspara(const char* key, const QString& value)
    {
        db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)});
        row("syspara", {"BEZEICHNUN", "WERT"}, {QString::fromLatin1(key), value});
    }
    // A result file: per patient its identifier and its crossmatch readings.
    QString file(const QList<std::pair<QString, QStringList>>& patients, const char* name)
    {
        return autoVueCrossmatchFile(QDir(dir_.path()), patients, name);
    }
    static void read(frmKrtst* s, const QString& path)
    {
        platform::script::answerFile(path);
        s->Command4->click();
    }
    // The verdict the file gives her unit.
    static QString verdictOf(frmKrtst* s, const QString& knr)
    {
        mark(s, {int(listed(s).indexOf(QStringLiteral("P1/1/") + knr))});
        s->Command3->click();
        return s->CommandButton1->text();
    }

    QTemporaryDir dir_;
};

// A "JA" from the file stands on the run the screen showed: changed in the file since it was read
// (her reading, a run of hers appended) nothing is stored and the file's verdict goes; the file's
// time, or another patient's run written after hers, is no change of her run. One run answers one
// unit: read again for her next unit, it is refused.
TEST_P(CrossmatchAutoVueRun, AJaFromTheFileTakesItsRunByItsRecordsForOneUnit)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    syspara("AUTOVUE_PATNRTYP", QStringLiteral("1"));
    const QList<std::pair<QString, QStringList>> run{{QStringLiteral("P1"), {QStringLiteral("40")}}};
    struct Case {
        const char* name;
        QList<std::pair<QString, QStringList>> after;  // the file when the verdict is committed
        bool touched;
        const char* refusal;  // "" when stored
    } cases[] = {
        {"unchanged", run, false, ""},
        {"touched", run, true, ""},
        {"another patient's run appended", {{QStringLiteral("P1"), {QStringLiteral("40")}}, {QStringLiteral("400"), {QStringLiteral("0")}}}, true, ""},
        {"her reading changed", {{QStringLiteral("P1"), {QStringLiteral("30")}}}, true, "hat sich seit dem Einlesen geändert: bitte neu einlesen"},
        {"a run of hers appended", {{QStringLiteral("P1"), {QStringLiteral("40")}}, {QStringLiteral("P1"), {QStringLiteral("0")}}}, true,
         "hat sich seit dem Einlesen geändert: bitte neu einlesen"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("UPDATE patkr_a SET K_rest = 3, Kanz = 3"));
        const QString knr = QStringLiteral("K%1").arg(++n);
        db().execute(QStringLiteral("DELETE FROM ASTMSamples"));
        db().execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
        db().execute(QStringLiteral("DELETE FROM konszu"));  // her one open crossmatch is this case's
        unit(knr);
        const QString upl = file(run, "lauf.upl");
        frmKrtst* s = open();
        read(s, upl);
        ASSERT_EQ(verdictOf(s, knr), QStringLiteral("JA"));
        file(c.after, "lauf.upl");
        if (c.touched) {
            QFile f(upl);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
        }
        s->Command1->click();
        platform::script::clearShown();
        s->Command8->click();
        const QString said = platform::script::shown().isEmpty() ? QString() : platform::script::shown().last().prompt;
        const QString stored = value(QStringLiteral("SELECT KR_OK FROM kr_anal WHERE knr = ? AND aktiv = -1"), {knr});
        if (*c.refusal) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.refusal))) << said.toStdString();
            EXPECT_EQ(stored, "<none>");
            EXPECT_EQ(value("SELECT COUNT(*) FROM ASTMSamples"), "0");
            // The file's verdict no longer stands for her.
            EXPECT_EQ(s->CommandButton1->text(), QString());
        } else {
            EXPECT_EQ(stored, "JA");
            EXPECT_EQ(value("SELECT HEMORATEST, KNR, ASTMSTATUS, KISNR FROM ASTMSamples"), "AUTOVUEKP/" + knr + "/RESOK/P1");
        }
        closeScreen(s);
    }

    // Her next unit, the same run read again: taken already, for the unit it answered.
    db().execute(QStringLiteral("DELETE FROM ASTMSamples"));
    db().execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
    db().execute(QStringLiteral("DELETE FROM konszu"));
    unit(QStringLiteral("K10"));
    const QString upl = file(run, "lauf.upl");
    for (const QString& knr : {QStringLiteral("K10"), QStringLiteral("K11")}) {
        SCOPED_TRACE(knr.toStdString());
        if (knr == QLatin1String("K11")) unit(QStringLiteral("K11"));
        frmKrtst* s = open();
        read(s, upl);
        ASSERT_EQ(verdictOf(s, knr), QStringLiteral("JA"));
        s->Command1->click();
        platform::script::clearShown();
        s->Command8->click();
        closeScreen(s);
    }
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K10' AND aktiv = -1"), "JA");
    EXPECT_EQ(value("SELECT KR_OK FROM kr_anal WHERE knr = 'K11' AND aktiv = -1"), "<none>");
    bool named = false;
    for (const auto& m : platform::script::shown())
        named = named || m.prompt.contains(QStringLiteral("wurde bereits für die Konserve K10 übernommen (Datei lauf.upl)"));
    EXPECT_TRUE(named);
    EXPECT_EQ(value("SELECT COUNT(*) FROM ASTMSamples WHERE HEMORATEST = 'AUTOVUEKP'"), "1");
}

HEMORA_DB_TEST_SUITE(CrossmatchAutoVueRun);
HEMORA_DB_TEST_SUITE(CrossmatchCommit);

}  // namespace
}  // namespace hemora::test
