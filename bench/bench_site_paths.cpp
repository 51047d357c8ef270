// Paths a user waits on, measured on a generated site beside their floors: the bare statement the
// path needs, run with the engine's own interface on the same file. The figures that count are the
// ratios of one run (scripts/bench-site.sh prints them as a table, at two scales). The site and the
// floor's connection: SiteBench.h.
#include "SiteBench.h"
#include "app/SiteCheck.h"
#include "core/AnsiFile.h"
#include "core/Guard.h"
#include "support/ListedUnits.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Schema.h"
#include "core/frmLogon.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "instruments/astm/CASTMCut.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMResultDetail.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "patients/Module6_store.h"
#include "patients/frmPateinneux1.h"
#include "platform/Registry.h"
#include "reports/Printers.h"
#include "units/FrmEditKonsStatus.h"
#include "units/frmKonsZuweis.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>

namespace {

using namespace sitebench;

// ---- patient search by name on the admission screen

const char* kName = "Weiß";

void BM_AdmissionSearch(benchmark::State& state)
{
    useSiteGlobals();
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    using S = hemora::IAdmissionScreen;
    for (auto _ : state) {
        screen.setFieldText(S::Field::Tname, QString::fromUtf8(kName));
        screen.search();
        benchmark::DoNotOptimize(screen.gridRowCount(S::Grid::PatDat));
    }
}
BENCHMARK(BM_AdmissionSearch)->Unit(benchmark::kMillisecond);

void BM_AdmissionSearchFloor(benchmark::State& state)
{
    Bare b;
    // The name as the screen's field writes it, and with its "ß" as a feed stores it.
    const std::string ss = "WEISS%", sharp = "WEI\xc3\x9f%";
    for (auto _ : state) {
        b.run("SELECT * FROM patein WHERE aktiv = -1 AND (name LIKE ? OR name LIKE ?) ORDER BY name, vorname", {ss, sharp});
        b.run("SELECT * FROM patstamm WHERE aktiv = -1 AND (name LIKE ? OR name LIKE ?) ORDER BY name, vorname", {ss, sharp});
    }
    b.check(state);
}
BENCHMARK(BM_AdmissionSearchFloor)->Unit(benchmark::kMillisecond);

// ---- the assignment's stock search

void BM_StockSearch(benchmark::State& state)
{
    auto db = openSite();
    KonsZuweisSearch q;
    q.pnr = site().pnr;
    q.bart = QStringLiteral("EK");
    q.products = {QStringLiteral("EK")};
    q.patBgr = QStringLiteral("A +");
    q.konsBgr = QStringLiteral("A +");
    q.tickedAlternatives = {QStringLiteral("0 +")};
    for (auto _ : state) {
        const KonsZuweisQuery built = buildStockQuery(q);
        auto rs = db.query(built.sql, built.params);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_StockSearch)->Unit(benchmark::kMillisecond);

// The search's own statement with its rows in the screen's order (a free unit's status may be all
// blanks; the default order of SORT_BEI_KONSZU), through the engine's bare interface.
void BM_StockSearchFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = site().pnr.toStdString();
    for (auto _ : state)
        b.run("SELECT * FROM blutban1 WHERE (stat IS NULL OR stat = ' ' OR LENGTH(LTRIM(stat)) = 0) AND (NPNR IS NULL OR NPNR <> ?) "
              "AND bart = ? AND (bgr LIKE ? OR bgr LIKE ?) AND aktiv = -1 ORDER BY substr(bgr,1,3), abldat",
              {pnr, "EK", "A +%", "0 +%"});
    b.check(state);
}
BENCHMARK(BM_StockSearchFloor)->Unit(benchmark::kMillisecond);

// ---- a patient's readings and requests, as the blood-group and crossmatch screens load them

void BM_PatientHistory(benchmark::State& state)
{
    auto db = openSite();
    const hemora::db::Params keys{site().pnr, site().aufnahme};
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM rohdata WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), keys));
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM konsbew WHERE pnr = ? AND aufnahme = ?"), keys));
    }
}
BENCHMARK(BM_PatientHistory)->Unit(benchmark::kMillisecond);

void BM_PatientHistoryFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = site().pnr.toStdString(), auf = site().aufnahme.toStdString();
    for (auto _ : state) {
        b.run("SELECT * FROM rohdata WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        b.run("SELECT * FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        b.run("SELECT * FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        b.run("SELECT * FROM konsbew WHERE pnr = ? AND aufnahme = ?", {pnr, auf});
    }
    b.check(state);
}
BENCHMARK(BM_PatientHistoryFloor)->Unit(benchmark::kMillisecond);

// ---- the open blood-group work list (its statement through the program's database layer)

const char* kWorkList =
    "SELECT patbgr_a.bgr, patbgr_a.code1, patbgr_a.code2, patbgr_a.intpatbgr, patstamm.pnr, patbgr_a.aufnahme, patstamm.name, "
    "patstamm.vorname, patstamm.gdat, patstamm.geschlecht, patstamm.bgr FROM patbgr_a, patstamm WHERE patbgr_a.pnr = "
    "patstamm.pnr AND patbgr_a.aktiv = -1 AND patbgr_a.code1 <> ? AND patbgr_a.code2 = 0 AND patbgr_a.intdruck = 0 AND "
    "patstamm.aktiv = -1 ORDER BY patbgr_a.intpatbgr";

void BM_BloodGroupWorkList(benchmark::State& state)
{
    auto db = openSite();
    db.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1"));
    for (auto _ : state) {
        db.execute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1"));
        benchmark::DoNotOptimize(db.query(QString::fromLatin1(kWorkList), {QStringLiteral("1")}).RecordCount());
    }
}
BENCHMARK(BM_BloodGroupWorkList)->Unit(benchmark::kMillisecond);

void BM_BloodGroupWorkListFloor(benchmark::State& state)
{
    Bare b;
    for (auto _ : state) {
        b.run("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1");
        b.run(kWorkList, {"1"});
    }
    b.check(state);
}
BENCHMARK(BM_BloodGroupWorkListFloor)->Unit(benchmark::kMillisecond);

// ---- start-up to the log-on window: the registry file, the database open, the settings load

QByteArray regValue(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return "\"" + s.toUtf8() + "\"";
}

// The workstation's registry file naming the site, as an installation leaves it.
QString writeRegistry()
{
    useSiteGlobals();
    const QString file = site().dir.filePath(QStringLiteral("machine.reg"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n");
    f.write("\"DB_ART\"=" + regValue(hemora::gDbArt) + "\r\n\"Ext_Data\"=" + regValue(hemora::gDbName) + "\r\n\"Connect\"="
            + regValue(hemora::gDbConnect) + "\r\n\"REPORT_PATH\"="
            + regValue(QStringLiteral(HEMORA_TEMPLATES_DIR)) + "\r\n\"DSN\"=\"HEMO\"\r\n");
    f.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\LOGDATEIEN]\r\n\"ERROR\"=\"\\\\ERROR.LOG\"\r\n");
    f.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\DAYLY]\r\n\"PFAD_DAYLY\"=" + regValue(site().dir.path()) + "\r\n");
    f.close();
    qputenv("HEMORA_REGISTRY", file.toLocal8Bit());
    qputenv("HEMORA_USER_REGISTRY", site().dir.filePath(QStringLiteral("none.reg")).toLocal8Bit());
    platform::ReloadRegistry();
    return file;
}

void BM_Startup(benchmark::State& state)
{
    writeRegistry();
    hemora::MDIForm1 main;
    hemora::menus::build(main);
    hemora::frmLogon::setInstanceCounter([] { return 1; });
    for (auto _ : state) {
        state.PauseTiming();
        hemora::db::Database::closeIdleConnections();  // a start-up logs on anew, as the floor does
        state.ResumeTiming();
        platform::ReloadRegistry();
        hemora::frmLogon* form = hemora::frmLogon::Load(main);
        const bool up = !form->closed() && form->database().isOpen() && form->timer()->isActive();
        delete form->parentWidget();
        if (!up) {
            state.SkipWithError("the log-on window did not come up on the site");
            break;
        }
    }
    hemora::frmLogon::setInstanceCounter({});
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

std::string guardRead()
{
    if (!onServer()) return "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'hemora_g_%'";
    return std::string("SELECT t.tgname, encode(sha256(convert_to(") + hemora::db::Database::kServerGuardDefinition +
           ", 'UTF8')), 'hex') FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
           "JOIN pg_proc p ON p.oid = t.tgfoid WHERE n.nspname = current_schema() AND t.tgname LIKE 'hemora_g_%'";
}

void BM_StartupFloor(benchmark::State& state)
{
    const QString reg = writeRegistry();
    for (auto _ : state) {
        QFile f(reg);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("registry file unreadable");
            break;
        }
        benchmark::DoNotOptimize(f.readAll());
        Bare b;
        if (!b.ok() || b.run("select BEZEICHNUN, WERT from syspara where wert is not null", {}) == 0) {
            state.SkipWithError("no settings on the site");
            break;
        }
        // A start proves the guard before anything is written: the engine's least for it is one read
        // of the guard triggers as stored (the server's digest of what it prints for each).
        if (b.run(guardRead().c_str(), {}) == 0) {
            state.SkipWithError("no guard on the site");
            break;
        }
        if (!b.error.empty()) {
            b.check(state);
            break;
        }
    }
}
BENCHMARK(BM_StartupFloor)->Unit(benchmark::kMillisecond);

// ---- an analyser message of 100 results: the record lines cut into their fields and components

const QByteArray& astmMessage()
{
    static const QByteArray bytes = [] {
        QByteArray m = "H|\\^&|||DIAMED^IH1000|||||||P|1|20261130101500\r"
                       "P|1||4711||Weiss^Eva||19500101|F\r"
                       "O|1|000123||^^^ABO|R||||||||||||||||||||F\r";
        for (int i = 0; i < 100; ++i)
            m += QStringLiteral("R|%1|^^^ABO^DIAMED|A^++++^-^%2^NEG^ ^POS^A1^-^++^D^CcDee|||N||F||||20261130%3\r")
                     .arg(i + 1).arg(i % 4).arg(i, 6, 10, QLatin1Char('0')).toLatin1();
        m += "L|1|N\r";
        return m;
    }();
    return bytes;
}

// The message as the instrument server's intake reads it: the file's bytes decoded, the message
// read whole into its results (their P, O and R lines), each result's names read under the rules
// the intake reads once a message (an O's names once for the results that follow it) and, with
// `components`, the takeover's own component fill of the result line: every value they keep made
// a string.
struct AstmRead {
    int results = 0, components = 0;
};
AstmRead readAstmMessage(bool components)
{
    const CASTMResultDetail splitter;
    AstmRead read;
    const QString text = hemora::fromAnsi(astmMessage());
    const CASTMWork::ResultReading rules = CASTMWork::ResultReading::current();
    const CASTMWork::ResultMessage msg = CASTMWork::readResultMessage(text, QString(), QString());
    if (!msg.whole || !msg.refused.isEmpty()) return read;
    CASTMWork::OrderNamesOf ordersRead(rules);
    for (const CASTMWork::ReceivedResult& x : msg.results) {
        const CASTMWork::ResultNames names = CASTMWork::resultNames(ordersRead(x.o), x.r);
        benchmark::DoNotOptimize(names);
        if (components) {
            CASTMResultDetails details;
            splitter.FillResultDetail(x.r, details);
            read.components += details.Count();
        } else {
            read.components += names.rTestId.isEmpty() ? 0 : 12;
        }
        ++read.results;
    }
    return read;
}

void astmMessagePath(benchmark::State& state, bool components)
{
    hemora::gAstmFieldDelim = QStringLiteral("|");
    hemora::gAstmComponentDelim = QStringLiteral("^");
    for (auto _ : state) {
        const AstmRead read = readAstmMessage(components);
        if (read.results != 100 || read.components < 100 * 12) {
            state.SkipWithError("the message's results were not all read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * astmMessage().size());
}

// The bare read: every line of the same bytes as text, every character looked at once.
void astmMessageFloor(benchmark::State& state)
{
    for (auto _ : state) {
        qsizetype sum = 0;
        for (const QByteArray& raw : astmMessage().split('\r'))
            for (const QChar c : QString::fromLatin1(raw)) sum += c.unicode();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * astmMessage().size());
}

void BM_AstmMessage(benchmark::State& state) { astmMessagePath(state, true); }
BENCHMARK(BM_AstmMessage)->Unit(benchmark::kMillisecond);
void BM_AstmMessageFloor(benchmark::State& state) { astmMessageFloor(state); }
BENCHMARK(BM_AstmMessageFloor)->Unit(benchmark::kMillisecond);

// The same message without the component lists: what cutting costs beside the bare read.
void BM_AstmMessageCut(benchmark::State& state) { astmMessagePath(state, false); }
BENCHMARK(BM_AstmMessageCut)->Unit(benchmark::kMillisecond);
void BM_AstmMessageCutFloor(benchmark::State& state) { astmMessageFloor(state); }
BENCHMARK(BM_AstmMessageCutFloor)->Unit(benchmark::kMillisecond);

// The kept values alone: the 100 result lines' components in their lists (a shared object and a
// list entry each, as the takeover's position mapping needs them) beside the bare cost of keeping
// the same components, one string each in a reserved vector.
const std::vector<QString>& astmResultLines()
{
    static const std::vector<QString> lines = [] {
        std::vector<QString> v;
        for (const QByteArray& raw : astmMessage().split('\r'))
            if (raw.startsWith('R')) v.push_back(QString::fromLatin1(raw));
        return v;
    }();
    return lines;
}

void BM_AstmComponentsKept(benchmark::State& state)
{
    hemora::gAstmFieldDelim = QStringLiteral("|");
    hemora::gAstmComponentDelim = QStringLiteral("^");
    const CASTMResultDetail splitter;
    for (auto _ : state) {
        int components = 0;
        for (const QString& line : astmResultLines()) {
            CASTMResultDetails details;
            splitter.FillResultDetail(line, details);
            components += details.Count();
        }
        benchmark::DoNotOptimize(components);
    }
}
BENCHMARK(BM_AstmComponentsKept)->Unit(benchmark::kMillisecond);

void BM_AstmComponentsKeptFloor(benchmark::State& state)
{
    for (auto _ : state) {
        int components = 0;
        for (const QString& line : astmResultLines()) {
            // Field 4, cut at "^": each component copied into a string of its own.
            const QStringView value = QStringView(line).split(u'|').at(3);
            std::vector<QString> kept;
            kept.reserve(16);
            for (const QStringView c : value.split(u'^')) kept.push_back(c.toString());
            components += static_cast<int>(kept.size());
        }
        benchmark::DoNotOptimize(components);
    }
}
BENCHMARK(BM_AstmComponentsKeptFloor)->Unit(benchmark::kMillisecond);

// ---- the Coombs takeover: a patient's direct Coombs result among a day's analyser results

const QString kCoombsSample = QStringLiteral("BENCHDCT");

// A day's analyser results on the site, stored by the result intake as the instrument server
// does (Ortho link): 500 patients' results of three tests, one of them the bench patient's direct
// Coombs test under the admission's sample number. Once per site: a server database kept from an
// earlier run holds them already, and a second day's results would give the sample two runs of its
// test (the path then asks which, and reads the older one's correction).
void storeDaysResults()
{
    static bool done = false;
    if (done) return;
    done = true;
    // The day's results are the site's rows: the filing gate's grant is the intake's, not timed here.
    SetUpSite own;
    auto& db = own.db;
    if (db.query(QStringLiteral("SELECT COUNT(*) AS n FROM ASTMSamples WHERE KISNR = ?"), {kCoombsSample}).field(QStringLiteral("n")).toLongLong() > 0)
        return;
    db.execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE pnr = ? AND aufnahme = ?"),
               {kCoombsSample, site().pnr, site().aufnahme});
    db.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('DCT', 1, 'TERG1'), "
                              "('DCT', 2, 'TERG2'), ('MCT', 1, 'TID1'), ('AKST', 1, 'AKS1')"));
    const QString p = QStringLiteral("P|1|Bench"), o = QStringLiteral("O|1|X||^^^DAT^T");
    for (int i = 0; i < 500; ++i)
        for (const char* test : {"DCT", "MCT", "AKST"}) {
            QString pnr = i == 0 ? site().pnr : QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0')), aufnahme;
            const QString kisnr = i == 0 ? kCoombsSample : QStringLiteral("S%1").arg(i);
            CASTMWork::WriteFinalResult2HemoraOrtho(pnr, aufnahme, QString::fromLatin1(test), QStringLiteral("AN1"), kisnr, o, p,
                                                    QStringLiteral("R|1|^^^DAT^T|M3+^M-"), QString(), QString(), QString(),
                                                    QString(), db);
        }
}

void BM_CoombsTakeover(benchmark::State& state)
{
    storeDaysResults();
    hemora::settings::setInteger(QStringLiteral("ASTM"), 3);
    hemora::gAstmFieldDelim = QStringLiteral("|");
    hemora::gAstmComponentDelim = QStringLiteral("^");
    auto db = openSite();
    // The Coombs screen's session keeps its statements prepared while the screen is open.
    const hemora::db::KeepStatements keep(db);
    for (auto _ : state) {
        bool okay = false;
        mod_astm::LoadResult4Coombs(site().pnr, site().aufnahme, QStringLiteral("DCT"), okay, db);
        if (!okay) {
            state.SkipWithError("the direct Coombs result was not taken over");
            break;
        }
    }
}
BENCHMARK(BM_CoombsTakeover)->Unit(benchmark::kMillisecond);

void BM_CoombsTakeoverFloor(benchmark::State& state)
{
    storeDaysResults();
    Bare b;
    const std::string pnr = site().pnr.toStdString(), auf = site().aufnahme.toStdString(), kisnr = kCoombsSample.toStdString();
    // Prepared once, as the screen's session keeps its statements.
    BareStatement day(b, "SELECT Tagesnumm, kisnr, intnummer FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
    BareStatement samples(b, "SELECT * FROM ASTMSamples WHERE PNR = ? AND KISNR = ? AND ASTMSTATUS = 'RESULT' AND (HEMORATEST = 'DCT' OR "
                             "HEMORATEST = 'DCT2') AND aktiv = -1 ORDER BY wannein");
    BareStatement detail(b, "SELECT * FROM ASTMSampleDetail WHERE PNR = ? AND KISNR = ? AND HEMORATEST = 'DCT' AND DETAILSTATUS = 'RESULT' "
                            "AND aktiv = -1 ORDER BY wannein");
    BareStatement definitions(b, "SELECT * FROM ASTMResultDef WHERE HEMORATEST = 'DCT'");
    for (auto _ : state) {
        day.run({pnr, auf});
        samples.run({pnr, kisnr});
        detail.run({pnr, kisnr});
        definitions.run({});
    }
    b.check(state);
}
BENCHMARK(BM_CoombsTakeoverFloor)->Unit(benchmark::kMillisecond);

// ---- the issue list rebuild: assignment repair and the list writer in one unit of work

// The rebuild's floor (the rebuild's own statements are no floor: its bare means are these):
//   the prepared stock rows read under lock (FOR UPDATE on the server) and the current assignments,
//   so a prepared unit without one is found; on the server the list's table locked against a
//   second workstation's rebuild; the list emptied and written again from the ready assignments
//   that have a current admission and no crossmatch finding asking for a retest, each with its
//   patient's group as the master holds it (the list shows that, not the assignment's copy) and its
//   admission's operation date; a unit listed twice for one admission shown once; a listed unit
//   no longer in stock taken off the list with its assignments. One unit of work.
const char* kIssueLocked = "SELECT KNR, bart, Pnr, AUFNAHME, BGR, abldat FROM blutban1 WHERE stat IN ('BER', 'BEE') AND aktiv = -1 "
                           "ORDER BY bart, KNR";
const char* kIssueAssigned = "SELECT knr, bart FROM konszu WHERE aktiv = -1";
const char* kIssueCopy =
    "INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, Gdat, PatBgr, opdatum, CompName, "
    "Abldatum) SELECT SUBSTR(z.INTKZU, 1, 48), z.pnr, z.Aufnahme, z.knr, z.bart, z.konsbgr, z.name, z.vorname, z.geschlecht, z.gebdat, "
    "(SELECT s.bgr FROM patstamm s WHERE s.pnr = z.pnr AND s.aktiv = -1 LIMIT 1), (SELECT COALESCE(p.opdatum, '-') FROM Patdat p WHERE p.pnr = z.pnr AND p.Aufnahme = z.Aufnahme AND p.aktiv = -1 LIMIT 1), "
    "'BENCH', z.abldat FROM konszu z WHERE z.aktiv = -1 AND z.stat IN ('BER', 'BEE') AND EXISTS (SELECT 1 FROM Patdat p WHERE "
    "p.pnr = z.pnr AND p.Aufnahme = z.Aufnahme AND p.aktiv = -1) AND NOT EXISTS (SELECT 1 FROM ktstbef t WHERE t.PNR = z.pnr AND "
    "t.AUFNAHME = z.Aufnahme AND t.BART = z.bart AND t.KNR = z.knr AND t.NACHTEST = -1)";
const char* kIssueTwice = "UPDATE blutaust SET Name = '***' WHERE EXISTS (SELECT 1 FROM blutaust v WHERE v.KNR = blutaust.KNR AND "
                          "v.Bart = blutaust.Bart AND v.Pnr = blutaust.Pnr AND v.Aufnahme = blutaust.Aufnahme AND v.Intb1old < "
                          "blutaust.Intb1old)";
const char* kIssueGoneAssignments = "DELETE FROM konszu WHERE EXISTS (SELECT 1 FROM blutaust v WHERE v.KNR = konszu.knr AND v.Bart = "
                                    "konszu.bart AND NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = v.KNR AND s.bart = v.Bart "
                                    "AND s.AKTIV = -1))";
const char* kIssueGone = "DELETE FROM blutaust WHERE NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = blutaust.KNR AND s.bart = "
                         "blutaust.Bart AND s.AKTIV = -1)";

// A day's units made ready for issue, as the crossmatch commit leaves them: up to 200 of the units
// reserved for open orders become prepared (stock row and assignment). Once per run.
void prepareUnitsForIssue()
{
    static bool done = false;
    if (done) return;
    done = true;
    auto db = openSite();
    // The prepared units are the benchmark's own, written as the site's set-up.
    const hemora::guard::SetUp setUp(db);
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER' WHERE INTB1OLD IN (SELECT INTB1OLD FROM blutban1 "
                                  "WHERE stat = 'RES' AND AKTIV = -1 ORDER BY INTB1OLD LIMIT 200)"));
        db.execute(QStringLiteral("UPDATE konszu SET stat = 'BER' WHERE aktiv = -1 AND stat = 'RES' AND EXISTS (SELECT 1 FROM "
                                  "blutban1 b WHERE b.KNR = konszu.knr AND b.bart = konszu.bart AND b.stat = 'BER' AND b.AKTIV = -1)"));
    });
}

qint64 issueListRows(hemora::db::Database& db)
{
    return db.query(QStringLiteral("SELECT COUNT(*) AS n FROM blutaust")).field(QStringLiteral("n")).toLongLong();
}

void BM_IssueList(benchmark::State& state)
{
    prepareUnitsForIssue();
    auto db = openSite();
    // The assignment repair reads the stock on a connection of its own, opened as the start-up would.
    useSiteGlobals();
    hemora::gWorkstation = QStringLiteral("BENCH");
    sitebench::StatementCount statements;
    for (auto _ : state) {
        statements.resume();
        db.transaction([&] { Module5::rebuild_issue_list(db); });
        statements.pause();
    }
    statements.report(state);
    const qint64 rows = issueListRows(db);
    const qint64 prepared = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM blutban1 WHERE stat = 'BER' AND AKTIV = -1"))
                                .field(QStringLiteral("n"))
                                .toLongLong();
    if (rows != prepared) state.SkipWithError("the issue list differs from the prepared units");
}
BENCHMARK(BM_IssueList)->Unit(benchmark::kMillisecond);

void BM_IssueListFloor(benchmark::State& state)
{
    prepareUnitsForIssue();
    Bare b;
    const std::string locked = std::string(kIssueLocked) + (onServer() ? " FOR UPDATE" : "");
    for (auto _ : state) {
        b.begin();
        b.run(locked.c_str());
        b.run(kIssueAssigned);
        if (onServer()) b.run("LOCK TABLE blutaust IN SHARE ROW EXCLUSIVE MODE");
        b.run("DELETE FROM blutaust");
        b.run(kIssueCopy);
        b.run(kIssueTwice);
        b.run(kIssueGoneAssignments);
        b.run(kIssueGone);
        b.commit();
    }
    b.check(state);
}
BENCHMARK(BM_IssueListFloor)->Unit(benchmark::kMillisecond);

// ---- storing an admission: ward, day number, admission row, persons, diagnosis, master lookup

// The day-number label the store printed last, for its floor's bare PDF of the same pages.
hemora::reports::PrintJob& storeLabel()
{
    static hemora::reports::PrintJob job;
    return job;
}

void BM_AdmissionStore(benchmark::State& state)
{
    using S = hemora::IAdmissionScreen;
    const sitebench::AsWorkstation workstation;
    auto probe = openSite();
    const QString ward = probe.query(QStringLiteral("SELECT stat FROM konten WHERE aktiv = -1 ORDER BY stat")).text(QStringLiteral("stat"));
    probe.close();
    hemora::settings::setInteger(QStringLiteral("PAT_LFDNR"), 1);
    useSiteGlobals();
    hemora::gUserCode = QStringLiteral("12");
    hemora::gLogPatdat = QStringLiteral("\\PATDAT.LOG");
    hemora::gLogPatstamm = QStringLiteral("\\PATSTAMM.LOG");
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR);
    hemora::frmPateinneux1 screen;
    screen.Form_Load();
    screen.setFieldText(S::Field::Tname, QStringLiteral("BENCH"));
    screen.CNeuaufnahme_Click();
    screen.setFieldText(S::Field::vorname, QStringLiteral("EVA"));
    screen.chooseListEntry(S::List::ComboStat, ward);
    screen.setFieldText(S::Field::Arzt_0, QStringLiteral("DR. WEISS"));
    screen.setFieldText(S::Field::Arzt_1, QStringLiteral("SR. ANNA"));
    screen.setFieldText(S::Field::TDiagnose, QStringLiteral("Hüft-TEP"));
    int n = 0;
    for (auto _ : state) {
        screen.setCaption(S::Caption::LPnr, QStringLiteral("B%1").arg(++n, 7, 10, QLatin1Char('0')));
        QString bgr = QStringLiteral(" "), cross = QStringLiteral("0");
        short abbruch = 0;
        if (!Module6::datawrite(bgr, cross, QStringLiteral("12,5"), QString(), QString(), QString(), QString(), abbruch,
                                screen.database())) {
            state.SkipWithError("store failed");
            break;
        }
    }
    const qint64 stored = screen.database()
                              .query(QStringLiteral("SELECT COUNT(*) AS n FROM Patdat WHERE pnr LIKE 'B%' AND aktiv = -1"))
                              .field(QStringLiteral("n"))
                              .toLongLong();
    if (stored < n) state.SkipWithError("a stored admission is missing");
    // Once more, untimed, through a recording printer: the label's pages for the floor.
    static QTemporaryDir labels;
    auto recorder = std::make_shared<hemora::reports::RecordingPrinters>(QList<hemora::reports::InstalledPrinter>{}, labels.path());
    hemora::reports::setPrinterSystem(recorder);
    screen.setCaption(S::Caption::LPnr, QStringLiteral("B%1").arg(++n, 7, 10, QLatin1Char('0')));
    QString bgr = QStringLiteral(" "), cross = QStringLiteral("0");
    short abbruch = 0;
    Module6::datawrite(bgr, cross, QStringLiteral("12,5"), QString(), QString(), QString(), QString(), abbruch, screen.database());
    hemora::reports::setPrinterSystem(nullptr);
    if (recorder->jobs().isEmpty()) state.SkipWithError("the store printed no label");
    else storeLabel() = recorder->jobs().last();
}
// Each store on a patient of its own, fewer than the 999 day numbers a day allows.
BENCHMARK(BM_AdmissionStore)->Unit(benchmark::kMillisecond)->Iterations(200);

// In one transaction: the admission number read under the admissions' lock, the ward row, the day
// number read and drawn, the admission row (an older one of the number retired before and after),
// the blood-group request, the queue row with the day's running numbers read under the queue's
// lock, the screening request, the persons, the diagnosis and the master-row lookup; then the bare
// PDF of the label the store prints.
void BM_AdmissionStoreFloor(benchmark::State& state)
{
    const hemora::reports::PrintJob label = storeLabel();
    if (label.text.isEmpty()) {
        state.SkipWithError("no label of the store to copy");
        return;
    }
    QTemporaryDir dir;
    Bare b;
    std::vector<QStringList> running;
    b.run("SELECT LFDNR FROM lfdnr WHERE aktiv = -1", {}, &running);
    int n = 0;
    for (auto _ : state) {
        const std::string key = "X" + std::to_string(++n), pnr = "C" + std::to_string(n);
        b.begin();
        if (onServer()) b.run("LOCK TABLE patdat IN SHARE ROW EXCLUSIVE MODE");
        b.run("SELECT AUFNAHME FROM patdat WHERE pnr = ?", {pnr});
        b.run("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, Werein, Wannein, aktiv) VALUES (?, ?, '0001', 'STAT1', 12, 'w', -1)",
              {key, pnr});
        b.run("SELECT LFDNR, DATUM FROM lfdnr WHERE aktiv = -1");
        b.run("UPDATE lfdnr SET LFDNR = ? WHERE aktiv = -1", {key});
        b.run("UPDATE Patdat SET aktiv = 0 WHERE pnr = ? AND aufnahme = '0001'", {pnr});
        b.run("INSERT INTO Patdat (intPd, pnr, Aufnahme, TAGESNUMM, HB, aktiv) VALUES (?, ?, '0001', ?, 12.5, -1)", {key, pnr, key});
        b.run("UPDATE Patdat SET aktiv = 0 WHERE pnr = ? AND aufnahme = '0001' AND intpd <> ?", {pnr, key});
        b.run("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, Druck, aktiv) VALUES (?, ?, '0001', 0, 0, 0, 0, -1)",
              {key, pnr});
        if (onServer()) b.run("LOCK TABLE patein, bgr_az IN SHARE ROW EXCLUSIVE MODE");
        b.run("SELECT COUNT(*), MAX(lfdnr) FROM patein");
        b.run("SELECT COUNT(*), MAX(lfdnr) FROM bgr_az WHERE ANFDAT = '2026.11.30' AND aktiv <> 0");
        b.run("INSERT INTO patein (intPE, pnr, Aufnahme, Name, Vorname, Geschlecht, lfdnr, Werein, Wannein, aktiv) VALUES (?, ?, "
              "'0001', 'BENCH', 'EVA', '-', 1, 12, 'w', -1)",
              {key, pnr});
        b.run("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)", {key, pnr});
        b.run("INSERT INTO anf_pers (pnr, Aufnahme, anf_pers, aktiv) VALUES (?, '0001', 'DR. WEISS', -1)", {pnr});
        b.run("INSERT INTO abn_pers (pnr, Aufnahme, abn_pers, aktiv) VALUES (?, '0001', 'SR. ANNA', -1)", {pnr});
        b.run("INSERT INTO Diagnose (INTPD, pnr, Aufnahme, Diagnose) VALUES (?, ?, '0001', 'Hüft-TEP')", {key, pnr});
        b.run("SELECT intpst FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.commit();
        writePaperPdf(dir.filePath(QStringLiteral("label.pdf")), label);
    }
    b.check(state);
    // Its rows out again and the running number as it was: queue rows of no patient (no birth date)
    // would stand in the next run's work list on a server database that keeps them.
    b.begin();
    for (int i = 1; i <= n; ++i) {
        const std::string key = "X" + std::to_string(i), pnr = "C" + std::to_string(i);
        for (const char* sql : {"DELETE FROM Pat_stat WHERE Intpstat = ?", "DELETE FROM Patdat WHERE intPd = ?",
                                "DELETE FROM Patbgr_a WHERE Intpatbgr = ?", "DELETE FROM patein WHERE intPE = ?",
                                "DELETE FROM AK_SCREE WHERE INTAks = ?", "DELETE FROM Diagnose WHERE INTPD = ?"})
            b.run(sql, {key});
        b.run("DELETE FROM anf_pers WHERE pnr = ? AND Aufnahme = '0001' AND anf_pers = 'DR. WEISS'", {pnr});
        b.run("DELETE FROM abn_pers WHERE pnr = ? AND Aufnahme = '0001' AND abn_pers = 'SR. ANNA'", {pnr});
    }
    if (!running.empty()) b.run("UPDATE lfdnr SET LFDNR = ? WHERE aktiv = -1", {running.front().value(0).toStdString()});
    b.commit();
}
BENCHMARK(BM_AdmissionStoreFloor)->Unit(benchmark::kMillisecond)->Iterations(200);

// ---- receiving 500 units by hand in one receipt: the receipt's save

constexpr int kReceiptUnits = 500;

void BM_Receipt500(benchmark::State& state)
{
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    useSiteGlobals();
    hemora::gLogKonserven = QStringLiteral("\\bench_konserven.log");
    hemora::gUserCode = QStringLiteral("1");
    const QStringList captions = {"Ablaufdatum", "Kons.Nr.:", "Blutgruppe", "Blutart", "Standort", "PNR", "Hersteller", "BartTyp", "Suchlänge"};
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Write_spec_for_hemora::KonsEinRow> rows;
        ++round;
        for (int i = 0; i < kReceiptUnits; ++i)
            rows.push_back(hemora::test::listedUnit(captions, {"20.04.2030", QStringLiteral("R%1U%2").arg(round).arg(i, 3, 10, QLatin1Char('0')),
                                                               "A +         ", "EK", "", "-", "100", "", "10"}));
        state.ResumeTiming();
        short present = 0;
        // The receipt runs its own unit of work.
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.11.3010:15:00"), QStringLiteral("LS-BENCH"), present,
                                                 QString(""), rows, db);
    }
    const qint64 stored = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM blutban1 WHERE LIEFERSCHEIN_NR = 'LS-BENCH' AND AKTIV = -1"))
                              .field(QStringLiteral("n"))
                              .toLongLong();
    if (stored != round * kReceiptUnits) state.SkipWithError("the receipt's units are not all in stock");
    state.SetItemsProcessed(state.iterations() * kReceiptUnits);
    // Out of stock again, as the site's set-up: thousands of free A + units left behind would be
    // listed by every later path that shows the free stock (the assignment's list among them).
    const hemora::guard::SetUp setUp(db);
    db.execute(QStringLiteral("DELETE FROM blutban1 WHERE LIEFERSCHEIN_NR = 'LS-BENCH'"));
}
BENCHMARK(BM_Receipt500)->Unit(benchmark::kMillisecond);

// The receipt's floor: in one unit of work (on the server the stock locked once, against a second
// receipt of the same unit), per unit the check that it is not in stock already, its stock row with
// the print mark it is left with, and its line in the receipt log (the file opened once); the two
// statements prepared once for the receipt. The stock row is the one the receipt writes: its columns,
// each text bound (the three numbers, the same for every unit, stay constants). Each log line is
// flushed as it is written, as the receipt's are.
void BM_Receipt500Floor(benchmark::State& state)
{
    Bare b;
    const char* insert = "INSERT INTO blutban1 (bgr, pnr, kell, rh, INTB1OLD, bart, abldatum, abldat, knr, standort, Aktiv, Druck, "
                         "Werein, Wannein, STAT, INSTNR, LIEFERSCHEIN_NR, WANNEIN_LS, aufnahme) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                         "-1, -1, 1, ?, ?, ?, ?, ?, ?)";
    QTemporaryDir dir;
    QFile log(dir.filePath(QStringLiteral("konserven.log")));
    // The numbers go on across the library's calls of this function: a unit is in stock once.
    static long round = 0;
    for (auto _ : state) {
        ++round;
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) b.fail("the receipt log");
        b.begin();
        if (onServer()) b.run("LOCK TABLE blutban1 IN SHARE ROW EXCLUSIVE MODE");
        BareStatement inStock(b, "SELECT knr FROM blutban1 WHERE knr = ? AND bart = 'EK' AND aktiv = -1"), store(b, insert);
        for (int i = 0; i < kReceiptUnits; ++i) {
            const std::string knr = "F" + std::to_string(round) + "U" + std::to_string(i);
            inStock.run({knr});
            store.run({"A +", "", "", "", "EK" + knr + "2026.11.3010:15:00 1", "EK", "20.04.2030", "2030.04.20", knr, "",
                       "2026.11.3010:15:00", "", "100", "LS-FLOOR", "2026.11.3010:15:00", ""});
            log.write(("KONERVENEINGANG " + knr + " EK A +\t20.04.2030 1 2026.11.30 10:15:00\r\n").c_str());
            // Each line in the file as it is said, as the receipt writes its lines.
            log.flush();
        }
        b.commit();
        log.close();
    }
    state.SetItemsProcessed(state.iterations() * kReceiptUnits);
    b.check(state);
    // Out of stock again (see the path).
    b.run("DELETE FROM blutban1 WHERE LIEFERSCHEIN_NR = 'LS-FLOOR'");
}
BENCHMARK(BM_Receipt500Floor)->Unit(benchmark::kMillisecond);

// ---- a unit traced through the stock, the history and its movements to its patient, as the status
// correction does it: a transfused unit that is only in the history. The path opens a connection of
// its own for each trace, as the window does; the floor runs the trace's reads on one connection.

struct HistoryUnit {
    QString knr, bart, pnr, aufnahme;
};

const HistoryUnit& historyUnit()
{
    static const HistoryUnit u = [] {
        HistoryUnit found;
        auto db = openSite();
        const auto rs = db.query(QStringLiteral(
            "SELECT o.KNR, o.bart, o.Pnr, o.AUFNAHME FROM ban1old o WHERE o.AKTIV = -1 AND o.Pnr IS NOT NULL AND EXISTS (SELECT 1 "
            "FROM konsbew m WHERE m.knr = o.KNR AND m.bart = o.bart AND m.pnr = o.Pnr AND m.aufnahme = o.AUFNAHME) AND NOT EXISTS "
            "(SELECT 1 FROM blutban1 b WHERE b.KNR = o.KNR AND b.bart = o.bart AND b.AKTIV = -1) ORDER BY o.KNR"));
        if (!rs.isEOF()) {
            found.knr = rs.text(QStringLiteral("KNR")).trimmed();
            found.bart = rs.text(QStringLiteral("bart")).trimmed();
            found.pnr = rs.text(QStringLiteral("Pnr"));
            found.aufnahme = rs.text(QStringLiteral("AUFNAHME"));
        }
        return found;
    }();
    return u;
}

void BM_UnitTrace(benchmark::State& state)
{
    const HistoryUnit& u = historyUnit();
    if (u.knr.isEmpty()) {
        state.SkipWithError("no transfused unit in the history");
        return;
    }
    useSiteGlobals();
    FrmEditKonsStatus window;
    const int at = window.Combo1()->findText(u.bart);
    if (at < 0) {
        state.SkipWithError("the unit's product is not in the list");
        return;
    }
    window.Combo1()->setCurrentIndex(at);
    window.Text1()->setText(u.knr);
    for (auto _ : state) {
        window.Command2_Click();
        if (!window.traced().found || window.traced().pnr.isEmpty()) {
            state.SkipWithError("the trace did not reach the unit's patient");
            break;
        }
    }
}
BENCHMARK(BM_UnitTrace)->Unit(benchmark::kMillisecond);

void BM_UnitTraceFloor(benchmark::State& state)
{
    const HistoryUnit& u = historyUnit();
    Bare b;
    const std::string knr = u.knr.toStdString(), bart = u.bart.toStdString(), pnr = u.pnr.toStdString(), auf = u.aufnahme.toStdString();
    for (auto _ : state) {
        b.run("SELECT * FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1", {knr, bart});
        b.run("SELECT * FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1", {knr, bart});
        const int moves = b.run("SELECT pnr, aufnahme, IntkrAnal FROM konsbew WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? "
                                "ORDER BY wannEin",
                                {knr, bart, pnr, auf});
        for (int i = 0; i < moves; ++i) {
            b.run("SELECT Name, vorname, gebdat FROM patstamm WHERE pnr = ? AND aktiv = -1", {u.pnr.trimmed().toStdString()});
            b.run("SELECT 1 FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {u.pnr.trimmed().toStdString(), u.aufnahme.trimmed().toStdString()});
        }
    }
    b.check(state);
}
BENCHMARK(BM_UnitTraceFloor)->Unit(benchmark::kMillisecond);

// ---- the site check, each of its parts timed

// HEMORA_BENCH_CHECK_RUNS=n: before the clock runs, the site's analyser runs (sample and detail
// rows) are copied n - 1 times under the years 3001, 3002, ... of their stamps and sample numbers of
// their own, as a road's shared request patients gather them: n times the results, each with n times
// the orders of its patient. The copies stay in the site: run it on a copy.
void copyAnalyserRuns(int runs)
{
    SetUpSite s;
    const QString samples = QStringLiteral("PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, BART, SENDERID, WEREIN, %1, %2, AKTIV");
    const QString details = QStringLiteral("PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, BART, SENDETYP, WEREIN, %1, %2, AKTIV, ASTMP, %3, ASTMR, ASTMT");
    const QString stamp = QStringLiteral("CAST(? AS VARCHAR(4)) || SUBSTR(WANNEIN, 5)"), sample = QStringLiteral("KISNR || ?");
    for (int copy = 1; copy < runs; ++copy) {
        const QString year = QString::number(3000 + copy), suffix = QStringLiteral("c%1").arg(copy);
        s.db.transaction([&] {
            s.db.execute(QStringLiteral("INSERT INTO ASTMSamples (%1) SELECT %2 FROM ASTMSamples WHERE WANNEIN < '3'")
                             .arg(samples.arg(QStringLiteral("WANNEIN"), QStringLiteral("KISNR")), samples.arg(stamp, sample)),
                         {year, suffix});
            s.db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (%1) SELECT %2 FROM ASTMSampleDetail WHERE WANNEIN < '3'")
                             .arg(details.arg(QStringLiteral("WANNEIN"), QStringLiteral("KISNR"), QStringLiteral("ASTMO")),
                                  details.arg(stamp, sample, QStringLiteral("REPLACE(ASTMO, KISNR, KISNR || ?)"))),
                         {year, suffix, suffix});
        });
    }
}

// The whole check as hemora-check and the reliability road run it; the rules that judge the
// analyser results, the issued units' groups and the stock (its read and the rules judging it)
// in its label, and on the error stream every part's median, the slowest first. No floor: the
// check reads every table a rule names.
void BM_SiteCheck(benchmark::State& state)
{
    static const bool copied = [] {
        if (const int runs = qEnvironmentVariableIntValue("HEMORA_BENCH_CHECK_RUNS"); runs > 1) copyAnalyserRuns(runs);
        return true;
    }();
    benchmark::DoNotOptimize(copied);
    hemora::db::Database db = openSite();
    std::map<QString, std::vector<double>> parts;
    std::vector<QString> order;
    qint64 broken = 0;
    for (auto _ : state) {
        std::vector<hemora::sitecheck::RuleTime> times;
        broken = qint64(hemora::sitecheck::check(db, times).size());
        for (const auto& t : times) {
            auto& v = parts[t.rule];
            if (v.empty()) order.push_back(t.rule);
            v.push_back(std::chrono::duration<double, std::milli>(t.spent).count());
        }
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const auto sum = [&](std::initializer_list<const char*> names) {
        double ms = 0;
        for (const char* n : names) ms += median(parts[QString::fromUtf8(n)]);
        return ms;
    };
    // A label, not counters: the CSV report takes only counters every benchmark of the run has.
    const double results = sum({"Analysenergebnis, dessen Sätze einen anderen Auftrag nennen"});
    const double issued =
        sum({"Konserve ausgegeben oder transfundiert, deren Blutgruppe der Patient nicht erhalten darf",
             "Konserve ohne gespeicherte Blutgruppe und ohne verträgliche Kreuzprobe ausgegeben, die nicht jeder Empfänger verträgt"});
    const double stock = sum({"Bestand und Produkte gelesen", "Konserve mehrfach im Bestand", "Konservennummer aus Spendennummer und Prüfzeichen",
                              "Ablaufdatum nach Eingang und Laufzeit des Produkts"});
    state.SetLabel(QStringLiteral("results %1 ms, issued %2 ms, stock %3 ms, broken %4")
                       .arg(results, 0, 'f', 2)
                       .arg(issued, 0, 'f', 2)
                       .arg(stock, 0, 'f', 2)
                       .arg(broken)
                       .toStdString());
    std::vector<std::pair<double, QString>> slowest;
    for (const QString& part : order) slowest.emplace_back(median(parts[part]), part);
    std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < slowest.size(); ++i)
        fprintf(stderr, "%9.2f ms  %s\n", slowest[i].first, qPrintable(slowest[i].second));
}
BENCHMARK(BM_SiteCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return sitebench::run(argc, argv, [] {});
}
