// The waits a person meets between a click and a settled screen, each through the real screen on a
// generated site: the menu item or button pressed, then the event loop run until the screen's own
// deferred fills (its timers) have run and nothing is left to paint. Each beside its floor: the
// bare reads (and writes) the screen must make on the same database. The site and the floor's
// connection: SiteBench.h.
#include "SiteBench.h"
#include "support/ListedUnits.h"
#include "controls/DataGrid.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "core/MDIForm1.h"
#include "core/frmLogon.h"
#include "platform/Registry.h"
#include "core/modPWD.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsLoad.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "patients/frmPatEdit1.h"
#include "patients/frmPateinneux1.h"
#include "reports/Printers.h"
#include "serology/Module10.h"
#include "serology/frmAkScree.h"
#include "serology/frmBgranalyse.h"
#include "InstrumentSimulator.h"
#include "units/frmKonsZuweis.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <array>

namespace {

using namespace sitebench;
using hemora::db::Database;

std::shared_ptr<hemora::reports::RecordingPrinters>& printers()
{
    static QTemporaryDir folder;
    static auto p = std::make_shared<hemora::reports::RecordingPrinters>(QList<hemora::reports::InstalledPrinter>{}, folder.path());
    return p;
}

void asUser()
{
    useSiteGlobals();
    static const bool loaded = [] {
        auto db = openSite();
        Module10::LoadSettings(db);
        return true;
    }();
    Q_UNUSED(loaded);
    // The lists' copy of the site: the site itself, as a workstation without a copy has it.
    hemora::gDbNameCopy = hemora::gDbName;
    hemora::gDbConnectCopy = hemora::gDbConnect;
    hemora::gUserCode = QStringLiteral("12");
    hemora::gWorkstation = QStringLiteral("BENCH");
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR);
    hemora::gLogKonserven = QStringLiteral("\\bench_konserven.log");
    hemora::gLogPatstamm = QStringLiteral("\\bench_patstamm.log");
    hemora::gLogPatdat = QStringLiteral("\\bench_patdat.log");
    hemora::reports::setPrinterSystem(printers());
}

hemora::MDIForm1& mainWindow()
{
    static hemora::MDIForm1* main = [] {
        auto* m = new hemora::MDIForm1;
        hemora::menus::build(*m);
        m->resize(1280, 1024);
        m->show();
        // Its first paint is the program's start, not the first opening timed after it.
        QCoreApplication::processEvents();
        return m;
    }();
    return *main;
}

void closeScreen(const QString& screen)
{
    if (QWidget* s = hemora::screens::instance(screen)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
        else s->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs the event loop as a person's program does until none of the screen's single-shot timers
// is pending (each deferred step has run) and what they changed is painted: the person sees the
// screen settled only then. False after ten seconds.
bool settle(const QString& screen)
{
    QElapsedTimer clock;
    clock.start();
    const auto waiting = [&] {
        QWidget* s = hemora::screens::instance(screen);
        if (!s) return false;
        for (const QTimer* t : s->findChildren<QTimer*>())
            if (t->isSingleShot() && t->isActive()) return true;
        return false;
    };
    QCoreApplication::processEvents();
    // A pending timer wakes the loop: it sleeps, as the program does, until the next one is due.
    while (waiting()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.elapsed() > 10000) return false;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// A menu item as a person finds it (shown and enabled as the user's rights give it); searching
// the menus for it by name is the benchmark's own step, not the person's.
QAction* menuItem(const char* item)
{
    QAction* a = hemora::menus::item(QString::fromLatin1(item), &mainWindow());
    hemora::menus::show(a, true);
    a->setEnabled(true);
    return a;
}

// A menu item pressed as a person does.
void press(const char* item) { menuItem(item)->trigger(); }

// Opens a screen from its menu item until it stands filled; the screen is closed untimed.
void openWait(benchmark::State& state, const char* item, const char* screen, const std::function<void(QWidget*)>& check = {})
{
    asUser();
    mainWindow();
    // One opening before the timed ones, as each floor reads once before its own: the first in the
    // program would pay alone for the server's cold pages that its floor then finds read.
    menuItem(item)->trigger();
    settle(QString::fromLatin1(screen));
    closeScreen(QString::fromLatin1(screen));
    StatementCount statements;
    for (auto _ : state) {
        state.PauseTiming();
        QAction* action = menuItem(item);
        state.ResumeTiming();
        statements.resume();
        action->trigger();
        const bool settled = settle(QString::fromLatin1(screen));
        statements.pause();
        state.PauseTiming();
        QWidget* s = hemora::screens::instance(QString::fromLatin1(screen));
        if (!s || !settled) {
            state.SkipWithError("the screen did not open or did not settle");
            break;
        }
        if (check) check(s);
        closeScreen(QString::fromLatin1(screen));
        state.ResumeTiming();
    }
    statements.report(state);
}

// The bare window of a list opening's floor: every screen of the program stands in a child window
// of the main window's area (its title bar and frame, placed there), so the floor is a plain child
// window there holding a table of the rows read, 1280 x 900 inside its frame, shown and painted
// once more. Its closing is untimed, as the openings' closing is (`state` null: an untimed round).
void bareChildWindow(int rows, int columns, benchmark::State* state)
{
    auto* mdi = qobject_cast<QMdiArea*>(mainWindow().centralWidget());
    auto* table = new QTableWidget(rows, columns);
    for (int r = 0; r < std::min(rows, 60); ++r)
        for (int c = 0; c < columns; ++c) table->setItem(r, c, new QTableWidgetItem(QStringLiteral("Zeile %1").arg(r)));
    table->resize(1280, 900);
    auto* sub = new QMdiSubWindow;
    sub->setWidget(table);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    mdi->addSubWindow(sub);
    sub->show();
    // Shown, the frame is known: the table keeps the bare window's size inside it (the area shows
    // what lies inside its edges, as it does of every screen).
    sub->resize(sub->size() + QSize(1280, 900) - table->size());
    QCoreApplication::processEvents();
    table->repaint();
    if (state) state->PauseTiming();
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (state) state->ResumeTiming();
}

// ---- the log-on (name, password, "OK")

// The workstation's registry naming the site, as a person's workstation has it; set once.
void workstationRegistry()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        const auto value = [](QString v) {
            v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            return "\"" + v.toUtf8() + "\"";
        };
        QFile f(dir.filePath(QStringLiteral("machine.reg")));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n");
        f.write("\"DB_ART\"=" + value(hemora::gDbArt) + "\r\n\"Ext_Data\"=" + value(hemora::gDbName) + "\r\n\"Connect\"=" +
                value(hemora::gDbConnect) + "\r\n\"REPORT_PATH\"=" + value(QStringLiteral(HEMORA_TEMPLATES_DIR)) + "\r\n\"DSN\"=\"HEMO\"\r\n");
        f.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\DAYLY]\r\n\"PFAD_DAYLY\"=" + value(dir.path()) + "\r\n");
        f.close();
        qputenv("HEMORA_REGISTRY", f.fileName().toLocal8Bit());
        qputenv("HEMORA_USER_REGISTRY", dir.filePath(QStringLiteral("none.reg")).toLocal8Bit());
        platform::ReloadRegistry();
        return true;
    }();
    Q_UNUSED(written);
}

// The log-on window loaded, name and password typed (untimed), then "OK" pressed and timed until
// the window has closed and the main window stands: its argon2id check included.
void BM_LogOn(benchmark::State& state)
{
    asUser();
    mainWindow();
    workstationRegistry();
    auto db = openSite();
    // The person's row as the user administration stores it.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pcode WHERE CODE = 77"))->toInt() == 0)
        db.execute(QStringLiteral("INSERT INTO pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL) VALUES (77, 'BENCHLOGON', ?, '3', -1, 3)"),
                   {modPWD::HashPassword(QStringLiteral("Geheim7"))});
    hemora::frmLogon::setInstanceCounter([] { return 1; });
    hemora::frmLogon::setDailyRunCheck([](Database&, bool) { return true; });
    StatementCount statements;
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<hemora::frmLogon> form = hemora::frmLogon::Load(mainWindow());
        if (!form->closed() && form->timer()->isActive()) form->Timer1_Timer();
        form->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("BENCHLOGON"));
        form->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("Geheim7"));
        auto* ok = form->findChild<QPushButton*>(QStringLiteral("Command1"));
        hemora::gLoggedOn = 0;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        statements.resume();
        ok->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        statements.pause();
        state.PauseTiming();
        const bool on = hemora::gLoggedOn == 1;
        if (form) delete form->parentWidget();
        state.ResumeTiming();
        if (!on) {
            state.SkipWithError("the log-on did not log the person on");
            break;
        }
    }
    statements.report(state);
    hemora::frmLogon::setInstanceCounter({});
    hemora::frmLogon::setDailyRunCheck({});
}

// The person's row read by name, then the password checked against its stored argon2id hash:
// the floor of the log-on is the check the design keeps.
void BM_LogOnFloor(benchmark::State& state)
{
    Bare b;
    const QString stored = modPWD::HashPassword(QStringLiteral("Geheim7"));
    for (auto _ : state) {
        b.run("SELECT * FROM pcode WHERE NAME = ? AND aktiv = -1", {"BENCHLOGON"});
        benchmark::DoNotOptimize(modPWD::Verify(QStringLiteral("Geheim7"), stored, QStringLiteral("3")));
    }
    b.check(state);
}

// ---- the reagent window ("REAGENZIEN › Bearbeiten")

void BM_ReagentWindowOpen(benchmark::State& state) { openWait(state, "Rbearbeiten", "frmReagVerw"); }

// The expired lots marked, then what the window shows at opening, each read once: the makers for
// the choice and the lots in use (its two lists of them); a bare child window of those rows.
void BM_ReagentWindowOpenFloor(benchmark::State& state)
{
    Bare b;
    const auto open = [&](benchmark::State* timed) {
        b.run("UPDATE produkt SET abgel = -1 WHERE aktiv = -1 AND verbraucht = 0 AND (abgel IS NULL OR abgel <> -1) AND adatum < ?",
              {"2026.11.30"});
        b.run("SELECT DISTINCT hersteller FROM produkt ORDER BY hersteller");
        const int current =
            b.run("SELECT * FROM produkt WHERE aktiv = -1 AND verbraucht = 0 AND abgel = 0 AND adatum >= ? ORDER BY hersteller", {"2026.11.30"});
        bareChildWindow(2 * current, 10, timed);
    };
    open(nullptr);  // once before the timed ones, as the path opens once
    for (auto _ : state) open(&state);
    b.check(state);
}

// ---- the blood-group list ("ANALYSEN › Blutgruppenbestimmung")

void BM_BloodGroupListOpen(benchmark::State& state) { openWait(state, "BGR", "frmBgranalyse"); }

// The unprinted marks reset, then the open analyses the logged-on user may read, with their
// patients, read once; a bare child window of those rows.
void BM_BloodGroupListOpenFloor(benchmark::State& state)
{
    Bare b;
    const auto open = [&](benchmark::State* timed) {
        b.run("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1");
        const int rows = b.run("SELECT patbgr_a.bgr, patbgr_a.code1, patbgr_a.code2, patbgr_a.intpatbgr, patstamm.pnr, patbgr_a.aufnahme, patstamm.name, "
              "patstamm.vorname, patstamm.gdat, patstamm.geschlecht, patstamm.bgr FROM patbgr_a, patstamm WHERE patbgr_a.pnr = "
              "patstamm.pnr AND patbgr_a.aktiv = -1 AND patbgr_a.code1 <> ? AND patbgr_a.code2 = 0 AND patbgr_a.intdruck = 0 AND "
              "patstamm.aktiv = -1 ORDER BY patbgr_a.intpatbgr",
              {"12"});
        bareChildWindow(rows, 11, timed);
    };
    open(nullptr);  // once before the timed ones, as the path opens once
    for (auto _ : state) open(&state);
    b.check(state);
}

// ---- the heparin-test list ("ANALYSEN › Heparintest")

// The open requests a working day leaves on a list: the site generator makes none, and about 190
// admissions a day at scale 1 stand open three days, a few in a hundred with each of these tests.
constexpr int kOpenRequests = 20;

// Tops the list of a request table (open: `open` of its row `t`) up to kOpenRequests through the
// admission's writer, on the latest admissions of active patients without a row of the table; a
// second run finds them and adds none.
void openRequests(const char* table, const char* open, const std::function<void(const QString&, const QString&, Database&)>& write)
{
    asUser();
    auto db = openSite();
    const QString t = QString::fromLatin1(table);
    const int present = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 t, patstamm s WHERE t.aktiv = -1 AND s.pnr = t.pnr AND "
                                                 "s.aktiv = -1 AND %2").arg(t, QString::fromLatin1(open)))->toInt();
    if (present >= kOpenRequests) return;
    const hemora::db::Recordset rs = db.query(
        QStringLiteral("SELECT d.pnr, d.Aufnahme FROM Patdat d, patstamm s WHERE d.aktiv = -1 AND s.pnr = d.pnr AND s.aktiv = -1 AND "
                       "NOT EXISTS (SELECT 1 FROM %1 t WHERE t.pnr = d.pnr AND t.Aufnahme = d.Aufnahme) ORDER BY d.Eindat DESC, d.intPd DESC "
                       "LIMIT ?")
            .arg(t),
        {kOpenRequests - present});
    for (const auto& r : rs.rows()) write(r.at(0).toString(), r.at(1).toString(), db);
}
// The list's grid shows at least the requests made (a check, untimed).
void listsRequests(QWidget* screen)
{
    int rows = 0;
    for (const hemora::DataGrid* g : screen->findChildren<hemora::DataGrid*>()) rows = std::max(rows, g->rowCount());
    if (rows < kOpenRequests) qFatal("the list shows %d of its %d open requests", rows, kOpenRequests);
}
void heparinRequests()
{
    openRequests("hepa_befun", "t.werein IS NULL", [](const QString& pnr, const QString& auf, Database& db) {
        Module5::write_to_HEPA_anf(pnr, auf, db);
    });
}
void coombsRequests(const char* table)
{
    openRequests(table, "(t.erg IS NULL OR TRIM(t.erg) = '')", [table](const QString& pnr, const QString& auf, Database& db) {
        Module5::write_to_coombs_anf(pnr, auf, QString::fromLatin1(table), db);
    });
}

void BM_HeparinListOpen(benchmark::State& state)
{
    heparinRequests();
    openWait(state, "Hepa_f", "frmHepaFunktion", listsRequests);
}

// The open heparin-test requests with their patients, read once; a bare child window of those rows.
void BM_HeparinListOpenFloor(benchmark::State& state)
{
    heparinRequests();
    Bare b;
    const auto open = [&](benchmark::State* timed) {
        const int rows = b.run("SELECT hepa_befun.pnr, hepa_befun.aufnahme, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, "
                               "patstamm.geschlecht FROM patstamm, hepa_befun WHERE hepa_befun.aktiv = -1 AND patstamm.pnr = "
                               "hepa_befun.pnr AND patstamm.aktiv = -1 AND hepa_befun.werein IS NULL ORDER BY patstamm.name, "
                               "patstamm.vorname, hepa_befun.pnr, hepa_befun.aufnahme");
        bareChildWindow(rows, 7, timed);
    };
    open(nullptr);  // once before the timed ones, as the path opens once
    for (auto _ : state) open(&state);
    b.check(state);
}

// ---- the Coombs lists ("ANALYSEN › Direkter Coombs", "Monospezifischer Coombs")

void BM_DirectCoombsListOpen(benchmark::State& state)
{
    coombsRequests("dCoombs");
    openWait(state, "dcoombs", "frmCoomb", listsRequests);
}
void BM_MonoCoombsListOpen(benchmark::State& state)
{
    coombsRequests("MCoombs");
    openWait(state, "mcoombs", "frmCoomb", listsRequests);
}

// The open requests of the kind with their patients, read once as the list reads them (the direct
// Coombs from its requests, the monospecific through its view's join); a bare child window of those rows.
void coombsFloor(benchmark::State& state, const std::string& sql)
{
    Bare b;
    bareChildWindow(b.run(sql.c_str()), 7, nullptr);  // once before the timed ones, as the path opens once
    for (auto _ : state) bareChildWindow(b.run(sql.c_str()), 7, &state);
    b.check(state);
}
void BM_DirectCoombsListOpenFloor(benchmark::State& state)
{
    coombsRequests("dCoombs");
    coombsFloor(state, "SELECT patstamm.pnr, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, patstamm.geschlecht, "
                       "t.AUFNAHME FROM dcoombs t CROSS JOIN patstamm WHERE t.AKTIV = -1 AND patstamm.aktiv = -1 AND patstamm.pnr = "
                       "t.pnr AND (t.erg IS NULL OR LTRIM(t.erg) = '') ORDER BY patstamm.name, patstamm.vorname, patstamm.pnr, t.AUFNAHME");
}
void BM_MonoCoombsListOpenFloor(benchmark::State& state)
{
    coombsRequests("MCoombs");
    coombsFloor(state, "SELECT t.pnr, t.Aufnahme, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, patstamm.geschlecht "
                       "FROM mcoombs t INNER JOIN patstamm ON patstamm.pnr = t.pnr AND patstamm.aktiv = -1 WHERE t.aktiv = -1 AND "
                       "(t.erg IS NULL OR TRIM(t.erg) = '') ORDER BY patstamm.name, patstamm.vorname, t.pnr, t.Aufnahme");
}

// ---- the ward transfer ("Patient verlegen" of the patient list, then "Patient verlegen")

struct TransferPatient {
    QString pnr, name, vorname, gebdat, sex, bgr;
    QStringList wards;
};

// The patient of the site with the most ward rows, and two wards to move between.
const TransferPatient& transferPatient()
{
    static const TransferPatient p = [] {
        TransferPatient t;
        auto db = openSite();
        const hemora::db::Recordset rs = db.query(QStringLiteral(
            "SELECT s.pnr, s.Name, s.Vorname, s.Gdat, s.Geschlecht, s.BGR FROM patstamm s WHERE s.aktiv = -1 AND EXISTS (SELECT 1 FROM "
            "pat_stat w WHERE w.pnr = s.pnr AND w.aktiv = -1) ORDER BY (SELECT COUNT(*) FROM pat_stat w WHERE w.pnr = s.pnr AND w.aktiv = "
            "-1) DESC, s.pnr"));
        if (rs.isEOF()) return t;
        t.pnr = rs.text(QStringLiteral("pnr"));
        t.name = rs.text(QStringLiteral("Name"));
        t.vorname = rs.text(QStringLiteral("Vorname"));
        t.gebdat = rs.text(QStringLiteral("Gdat"));
        t.sex = rs.text(QStringLiteral("Geschlecht"));
        t.bgr = rs.text(QStringLiteral("BGR"));
        db.forEachRow(QStringLiteral("SELECT stat FROM konten WHERE aktiv = -1 ORDER BY stat"), {},
                      [&](const QVariantList& v) { t.wards << v.at(0).toString().trimmed(); });
        return t;
    }();
    return p;
}

frmPatEdit1* openTransfer()
{
    const TransferPatient& t = transferPatient();
    return frmPatEdit1::open({t.pnr, t.name, t.vorname, t.gebdat, t.sex, t.bgr}, QRect(10, 10, 900, 600));
}

void BM_WardTransferOpen(benchmark::State& state)
{
    asUser();
    mainWindow();
    if (transferPatient().pnr.isEmpty()) {
        state.SkipWithError("no patient with a ward row");
        return;
    }
    // One opening before the timed ones, as the floor reads once before its own.
    if (openTransfer() && settle(frmPatEdit1::Name)) closeScreen(frmPatEdit1::Name);
    StatementCount statements;
    for (auto _ : state) {
        statements.resume();
        frmPatEdit1* w = openTransfer();
        const bool settled = w && settle(frmPatEdit1::Name);
        statements.pause();
        state.PauseTiming();
        if (!settled || w->ListView1()->rowCount() == 0) {
            state.SkipWithError("the transfer window did not list the admissions");
            break;
        }
        closeScreen(frmPatEdit1::Name);
        state.ResumeTiming();
    }
    statements.report(state);
}

// The wards and the patient's current ward rows, each with its case numbers, read once each; a
// bare window of those rows.
void BM_WardTransferOpenFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = transferPatient().pnr.toStdString();
    const auto open = [&](benchmark::State* timed) {
        b.run("SELECT stat, aktiv FROM konten WHERE aktiv = -1 ORDER BY stat");
        const int rows = b.run("SELECT * FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme", {pnr});
        b.run("SELECT aufnahme, kisnr, INTNUMMER FROM patdat WHERE pnr = ? ORDER BY aufnahme, intpd", {pnr});
        bareChildWindow(rows, 5, timed);
    };
    open(nullptr);  // once before the timed ones, as the path opens once
    for (auto _ : state) open(&state);
    b.check(state);
}

// The transfer itself: the chosen admission moved to the other ward, the message answered, the
// list read again.
void BM_WardTransfer(benchmark::State& state)
{
    asUser();
    mainWindow();
    const TransferPatient& t = transferPatient();
    if (t.pnr.isEmpty() || t.wards.size() < 2) {
        state.SkipWithError("no patient with a ward row, or fewer than two wards");
        return;
    }
    frmPatEdit1* w = openTransfer();
    if (!w || !settle(frmPatEdit1::Name) || w->ListView1()->rowCount() == 0) {
        state.SkipWithError("the transfer window did not list the admissions");
        return;
    }
    auto* ward = w->findChild<QComboBox*>(QStringLiteral("cmbStation"));
    auto* start = w->findChild<QPushButton*>(QStringLiteral("pbStart"));
    StatementCount statements;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ward->setCurrentText(t.wards.at(++n % 2));
        hemora::test::userClickItem(*w->ListView1(), 0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        statements.resume();
        start->click();
        QCoreApplication::processEvents();
        statements.pause();
        if (w->ListView1()->subItem(0, 2) != t.wards.at(n % 2)) {
            state.SkipWithError("the admission was not moved");
            break;
        }
    }
    statements.report(state);
    closeScreen(frmPatEdit1::Name);
}

// In one transaction the admission's current ward row read, ended and its new row written; then
// the list read again as at opening and painted on a bare table of the window's size.
void BM_WardTransferFloor(benchmark::State& state)
{
    Bare b;
    const std::string pnr = transferPatient().pnr.toStdString();
    std::string auf;
    {
        auto db = openSite();
        auf = db.query(QStringLiteral("SELECT aufnahme FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {transferPatient().pnr})
                  .text(QStringLiteral("aufnahme"))
                  .toStdString();
    }
    // The window's five columns at its size, painted once before as the path's window was.
    sitebench::BareList list(5, QSize(900, 600));
    const char* listed = "SELECT aufnahme, Wannein, stat, Intpstat, Werein FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme";
    {
        std::vector<QStringList> rows;
        b.run(listed, {pnr}, &rows);
        list.show(rows);
    }
    int n = 0;
    for (auto _ : state) {
        const std::string key = pnr + auf + "FLOOR" + std::to_string(++n);
        b.begin();
        b.run("SELECT * FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1", {pnr, auf});
        b.run("UPDATE pat_stat SET aktiv = 0, verdatum = '30.11.2026', verdat = '2026.11.30' WHERE pnr = ? AND aufnahme = ? AND aktiv = -1",
              {pnr, auf});
        b.run("INSERT INTO pat_stat (Intpstat, pnr, Aufnahme, stat, Wannein, Werein, aktiv) VALUES (?, ?, ?, 'ST1', '2026.11.3010:00:00', "
              "12, -1)",
              {key, pnr, auf});
        b.commit();
        std::vector<QStringList> rows;
        b.run(listed, {pnr}, &rows);
        b.run("SELECT aufnahme, kisnr, INTNUMMER FROM patdat WHERE pnr = ? ORDER BY aufnahme, intpd", {pnr});
        list.show(rows);
    }
    b.check(state);
}

// ---- the assignment's completion ("Weiter" of the unit assignment, with its work sheet)

int commits()
{
    static const int n = qEnvironmentVariableIntValue("HEMORA_BENCH_COMMITS") > 0 ? qEnvironmentVariableIntValue("HEMORA_BENCH_COMMITS") : 6;
    return n;
}

struct Admission {
    QString pnr, aufnahme, name;
};

// A surname of letters only (names hold no digits), new for each patient of the process.
// A surname the site does not hold yet: the paths find their patient by name, and a fresh program
// started in the same second as another counts its names from the same start.
QString newSurname(hemora::db::Database& db)
{
    static qint64 n = QDateTime::currentSecsSinceEpoch() % 100000 * 100;
    for (;;) {
        qint64 i = n++;
        QString code(7, QLatin1Char('A'));
        for (int pos = 6; pos >= 0; --pos, i /= 26) code[pos] = QLatin1Char(char('A' + i % 26));
        const QString name = QStringLiteral("W") + code;
        if (!db.scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE Name = ?"), {name})) return name;
    }
}

// New patients of the run with one admission on a ward each, as the admission store leaves them:
// the paths' set-ups do not depend on what the generated site left open.
std::vector<Admission> newPatients(const char* kind, int n, const QString& bgr)
{
    static int run = 0;
    ++run;
    SetUpSite own;
    auto& db = own.db;
    std::vector<Admission> out;
    // In milliseconds: a path's repetitions in fresh programs start within one second.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    db.transaction([&] {
        for (int i = 0; i < n; ++i) {
            const QString pnr = QStringLiteral("%1%2%3%4").arg(QString::fromLatin1(kind), stamp).arg(run).arg(i, 2, 10, QLatin1Char('0'));
            const QString auf = QStringLiteral("0001");
            const QString name = newSurname(db);
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) VALUES (?, "
                                      "?, ?, 'EVA', '14.07.1980', '1980.07.14', 'W', ?, -1)"),
                       {pnr + name, pnr, name, bgr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, Eindat, Wannein, Werein, aktiv) VALUES (?, ?, ?, ?, "
                                      "'2026.11.30', '2026.11.3008:00:00', 12, -1)"),
                       {pnr + auf, pnr, auf, QStringLiteral("KH") + pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, Wannein, Werein, aktiv) VALUES (?, ?, ?, "
                                      "(SELECT MIN(stat) FROM konten WHERE aktiv = -1), '2026.11.3008:00:00', 12, -1)"),
                       {pnr + auf, pnr, auf});
            out.push_back({pnr, auf, name});
        }
    });
    return out;
}

// New patients of group A + each with a request of two red-cell units, as the admission store
// leaves it, and red cells of their group delivered by hand through the receipt for them.
std::vector<Admission> requestUnits(int n)
{
    const std::vector<Admission> out = newPatients("WZ", n, QStringLiteral("A +"));
    auto db = openSite();
    for (const Admission& a : out)
        Module5::write_to_patkr_a(a.pnr, a.aufnahme, 2, 2, QString(), QStringLiteral("EK"), QStringLiteral("A +"), 0, 0, db);
    static int delivery = 0;
    ++delivery;
    const QStringList captions = {"Ablaufdatum", "Kons.Nr.:", "Blutgruppe", "Blutart", "Standort", "PNR", "Hersteller", "BartTyp", "Suchlänge"};
    std::vector<Write_spec_for_hemora::KonsEinRow> rows;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    for (int i = 0; i < n; ++i)
        rows.push_back(hemora::test::listedUnit(
            captions, {"20.04.2030", QStringLiteral("WZ%1D%2U%3").arg(stamp).arg(delivery).arg(i, 3, 10, QLatin1Char('0')), "A +         ",
                       "EK", "", "-", "100", "", "10"}));
    short present = 0;
    // The receipt runs its own unit of work.
    Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.11.3010:15:00"), QStringLiteral("LS-BENCH-W"), present, QString(""), rows,
                                                 db);
    return out;
}

int listRowOf(hemora::DataGrid& g, const QString& pnr)
{
    for (int r = 0; r < g.rowCount(); ++r)
        if (g.cell(r, QStringLiteral("PNR")) == pnr) return r;
    return -1;
}

// What the completion of the last run printed, for the floor's bare PDF of the same pages.
QList<hemora::reports::PrintJob>& completionPrints()
{
    static QList<hemora::reports::PrintJob> kept;
    return kept;
}

void BM_AssignmentCompletion(benchmark::State& state)
{
    asUser();
    hemora::settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    // The program's first completion opens the connection its work sheet's reads take from the
    // pool later (it reads the whole schema: about half the completion again on the file): one
    // completion before the timed ones, unless BM_AssignmentCompletionFirst times that first one
    // in a fresh program.
    const bool warm = !firstOfAFreshProgram();
    const int n = commits() + (warm ? 1 : 0);
    const std::vector<Admission> requested = requestUnits(n);
    const AsWorkstation workstation;
    auto zu = std::make_unique<frmKonsZuweis>();
    zu->resize(1280, 900);
    zu->show();
    QCoreApplication::processEvents();
    if (requested.size() < size_t(n)) {
        state.SkipWithError("too few admissions to request units for");
        return;
    }
    StatementCount statements;
    std::vector<QString> assigned;
    size_t next = 0;
    // One unit assigned to the next request, as the person does before "Weiter"; false (the
    // benchmark skipped) when the request or its unit is not offered.
    const auto assign = [&] {
        const Admission& a = requested.at(next++);
        const int row = listRowOf(*zu->SSDBGrid1, a.pnr);
        if (row < 0) {
            state.SkipWithError("a unit request is not on the assignment list");
            return false;
        }
        zu->SSDBGrid1->setCurrentRow(row);
        zu->SSdbGrid1_DblClick();
        if (zu->SSDBGrid3->rowCount() == 0) {
            state.SkipWithError("no unit offered for a request");
            return false;
        }
        assigned.push_back(zu->SSDBGrid3->cell(0, QStringLiteral("KNR")));
        zu->SSDBGrid3->addToSelection(zu->SSDBGrid3->bookmark(0));
        zu->ssdbgrid3_Click();
        zu->Command4->click();
        printers()->clear();
        // The assignment stands painted before the person presses "Weiter"; the completion is
        // timed until its own list stands painted.
        painted();
        return true;
    };
    const auto completed = [&] {
        completionPrints() = printers()->jobs();
        if (zu->Frame1->isHidden() || completionPrints().isEmpty()) {
            state.SkipWithError("the completion did not print its work sheet and return to the list");
            return false;
        }
        return true;
    };
    if (warm) {
        if (!assign()) return;
        zu->Command3->click();
        painted();
        if (!completed()) return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!assign()) break;
        state.ResumeTiming();
        statements.resume();
        zu->Command3->click();
        painted();
        statements.pause();
        state.PauseTiming();
        if (!completed()) break;
        state.ResumeTiming();
    }
    statements.report(state);
    zu->close();
    zu.reset();
    auto db = openSite();
    for (size_t i = 0; i < assigned.size(); ++i)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM konsbew WHERE knr = ? AND pnr = ? AND aktiv = -1"),
                      {assigned[i], requested[i].pnr})
                ->toInt() != 1) {
            state.SkipWithError("a completion did not write the unit's movement");
            break;
        }
    // The run's requests and reservations end with it: each request half served, its unit
    // reserved, they would stand on the request list and the open crossmatches of every later run
    // on the site, and the lists would grow run after run. The units go back to the free stock in
    // the form the site holds free units.
    SetUpSite own;
    own.db.transaction([&] {
        for (const Admission& a : requested) {
            own.db.execute(QStringLiteral("UPDATE patkr_a SET aktiv = 0 WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {a.pnr, a.aufnahme});
            own.db.execute(QStringLiteral("UPDATE konszu SET aktiv = 0 WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {a.pnr, a.aufnahme});
            own.db.execute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {a.pnr, a.aufnahme});
            own.db.execute(QStringLiteral("UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '', druck = 0 WHERE Pnr = ? AND AUFNAHME = ? "
                                          "AND aktiv = -1"),
                           {a.pnr, a.aufnahme});
        }
    });
}

// The flagged assignment rows read; per unit in one transaction its stock row read under lock, its
// assignment and movement looked up and the movement written; the work sheet's rows read and
// printed as a bare PDF of the same pages in the faces the sheet carries; the flags cleared; the
// request list read again as the screen reads it (its open requests with their patients' names) and
// its eleven columns painted on a bare table.
void BM_AssignmentCompletionFloor(benchmark::State& state)
{
    const std::string lock = onServer() ? " FOR UPDATE" : "";
    const std::string unitRow = "SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1" + lock;
    std::vector<std::array<std::string, 3>> units;
    {
        auto db = openSite();
        const hemora::db::Recordset rs =
            db.query(QStringLiteral("SELECT knr, pnr, Aufnahme FROM konsbew WHERE was = 'MANUKONS' AND aktiv = -1 ORDER BY knr"));
        for (const auto& r : rs.rows())
            units.push_back({r.at(0).toString().toStdString(), r.at(1).toString().toStdString(), r.at(2).toString().toStdString()});
    }
    const std::string cols =
        "SELECT p.pnr, s.Name, s.Vorname, s.Gdat, s.Bgr, s.Geschlecht, p.bgrMuster, p.aufnahme, p.BART, p.autosearch, p.Kanz, p.K_rest, "
        "b.BARTTYP FROM Patkr_a p, patstamm s, blutart b WHERE p.aktiv = -1 AND s.pnr = p.pnr AND s.aktiv = -1 AND b.blutart = p.BART "
        "AND b.aktiv = -1 AND b.EIGENBLUT = 0 AND (TRIM(COALESCE(p.bgrMuster, '')) <> '' OR TRIM(COALESCE(b.BARTTYP, '')) IN ('KNO', "
        "'APO')) ";
    const std::string requests = cols +
                                 "AND p.Kanz > 0 AND (p.pnr, p.aufnahme) IN (SELECT z.pnr, z.Aufnahme FROM konszu z WHERE z.stat = 'RES' "
                                 "AND z.aktiv = -1) UNION " +
                                 cols + "AND p.K_rest > 0";
    // The screen's column order of the row read.
    const QList<int> shown{0, 7, 1, 2, 3, 5, 4, 8, 11, 10, 9};
    sitebench::BareList list(int(shown.size()));
    std::vector<QStringList> rows;
    QTemporaryDir dir;
    Bare b;
    b.run(requests.c_str(), {}, &rows);
    list.show(rows, shown);
    size_t next = 0;
    // One round first, untimed, as the path's first completion.
    const auto round = [&] {
        const auto& [knr, pnr, auf] = units[next++ % units.size()];
        const std::string key = knr + pnr + "FLOOR" + std::to_string(next);
        b.run("SELECT pnr, Aufnahme, KNR, bart, konsbgr, abldat FROM konszu WHERE new = -1 AND aktiv = -1");
        b.begin();
        b.run(unitRow.c_str(), {knr, "EK"});
        b.run("SELECT 1 FROM konszu WHERE pnr = ? AND Aufnahme = ? AND KNR = ? AND bart = 'EK' AND aktiv = -1", {pnr, auf, knr});
        b.run("SELECT 1 FROM konsbew WHERE pnr = ? AND Aufnahme = ? AND knr = ? AND bart = 'EK' AND aktiv = -1 AND was = 'NONE'",
              {pnr, auf, knr});
        b.run("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, was, aladatum, aladat, aktiv) VALUES (?, ?, ?, ?, 'EK', "
              "'FLOOR', '30.11.2026', '2026.11.30', 0)",
              {key, pnr, auf, knr});
        b.commit();
        b.run("SELECT * FROM blutban1 WHERE Pnr = ? AND druck = 0 AND stat IN ('RES', 'BER') AND AKTIV = -1", {pnr});
        int n = 0;
        for (const hemora::reports::PrintJob& job : completionPrints())
            writePaperPdf(dir.filePath(QStringLiteral("floor%1.pdf").arg(++n)), job);
        b.begin();
        b.run("UPDATE konszu SET new = 0 WHERE new = -1 AND aktiv = -1 AND pnr = ? AND Aufnahme = ? AND KNR = ? AND bart = 'EK'",
              {pnr, auf, knr});
        b.commit();
        rows.clear();
        b.run(requests.c_str(), {}, &rows);
        list.show(rows, shown);
    };
    if (units.empty()) {
        state.SkipWithError("no unit movement to copy");
        return;
    }
    round();
    for (auto _ : state) round();
    b.check(state);
}

// ---- the antibody screening's commit ("Weiter" of the screening entry)

// New patients each with an open screening request, as the admission store leaves it.
std::vector<Admission> requestScreenings(int n)
{
    const std::vector<Admission> out = newPatients("WS", n, QStringLiteral("A +"));
    auto db = openSite();
    for (const Admission& a : out) Module5::write_to_ak_scree_anf(a.pnr, a.aufnahme, db);
    return out;
}

void BM_ScreeningCommit(benchmark::State& state)
{
    asUser();
    mainWindow();
    const std::vector<Admission> requested = requestScreenings(commits());
    press("akscree");
    auto* s = qobject_cast<frmAkScree*>(hemora::screens::instance(QStringLiteral("frmAkScree")));
    if (!s || requested.size() < size_t(commits())) {
        state.SkipWithError("the screening screen did not open, or too few admissions to request");
        return;
    }
    QCoreApplication::processEvents();
    StatementCount statements;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Admission& a = requested.at(next++);
        s->refreshList();
        const int row = listRowOf(*s->SSDataGrid1, a.pnr);
        if (row < 0) {
            state.SkipWithError("a screening request is not on the list");
            break;
        }
        s->SSDataGrid1->clearSelection();
        s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(row));
        s->Command2_Click();
        s->setScreeningResult(QStringLiteral("negativ"));
        printers()->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        statements.resume();
        s->CWeiter->click();
        QCoreApplication::processEvents();
        statements.pause();
    }
    statements.report(state);
    closeScreen(QStringLiteral("frmAkScree"));
    auto db = openSite();
    for (size_t i = 0; i < next; ++i)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM AK_SCREE WHERE pnr = ? AND Aufnahme = ? AND erg = 'negativ' AND aktiv = -1"),
                      {requested[i].pnr, requested[i].aufnahme})
                ->toInt() != 1) {
            state.SkipWithError("a screening result was not stored");
            break;
        }
}

// In one transaction the request read under lock, its result stored, the month's counter and the
// findings row written; then the open requests read again for the list and painted on a bare table.
void BM_ScreeningCommitFloor(benchmark::State& state)
{
    const std::string lock = onServer() ? " FOR UPDATE" : "";
    const std::string request = "SELECT * FROM AK_SCREE WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1" + lock;
    const std::vector<Admission> requested = requestScreenings(commits());
    Bare b;
    const char* open = "SELECT patstamm.pnr, AK_SCREE.AUFNAHME, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, "
                       "patstamm.geschlecht FROM patstamm, AK_SCREE WHERE AK_SCREE.aktiv = -1 AND patstamm.aktiv = -1 AND "
                       "patstamm.pnr = AK_SCREE.pnr AND AK_SCREE.erg IS NULL ORDER BY patstamm.name, patstamm.vorname";
    // The list's seven columns, painted once before as the screen's was.
    sitebench::BareList list(7);
    std::vector<QStringList> rows;
    b.run(open, {}, &rows);
    list.show(rows);
    size_t next = 0;
    for (auto _ : state) {
        if (next == requested.size()) {
            state.SkipWithError("no screening request left");
            break;
        }
        const Admission& a = requested[next++];
        const std::string pnr = a.pnr.toStdString(), auf = a.aufnahme.toStdString();
        b.begin();
        b.run("SELECT BGR FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.run(request.c_str(), {pnr, auf});
        b.run("UPDATE AK_SCREE SET erg = 'negativ', Wannein = '2026.11.3010:00:00', Werein = 12 WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1",
              {pnr, auf});
        b.run("UPDATE akscraz SET anzahl = anzahl + 1, negativ = negativ + 1 WHERE JJMM = '2611' AND aktiv = -1");
        b.run("INSERT INTO patend (INTPAEND, pnr, aufnahme, indikation, wannein, aktiv) VALUES (?, ?, ?, 'AKS', '2026.11.3010:00:00', -1)",
              {pnr + auf + "AKSFLOOR", pnr, auf});
        b.commit();
        rows.clear();
        b.run(open, {}, &rows);
        list.show(rows);
    }
    b.check(state);
}

// ---- a further admission's store ("Weiter" of the admission screen for a known patient)

// The admission's "Weiter" pressed and timed to the settled screen, with its statements counted.
void pressTimed(benchmark::State& state, StatementCount& statements, QPushButton* weiter)
{
    printers()->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    statements.resume();
    weiter->click();
    QCoreApplication::processEvents();
    statements.pause();
}

// The admission screen opened from the menu, and the site's first ward; nullptr (the benchmark
// skipped) when the screen did not open.
hemora::frmPateinneux1* openAdmission(benchmark::State& state, QString& ward)
{
    {
        auto db = openSite();
        ward = db.query(QStringLiteral("SELECT MIN(stat) AS stat FROM konten WHERE aktiv = -1")).text(QStringLiteral("stat")).trimmed();
    }
    press("PAt_auf");
    auto* s = qobject_cast<hemora::frmPateinneux1*>(hemora::screens::instance(hemora::frmPateinneux1::Name));
    if (!s) {
        state.SkipWithError("the admission screen did not open");
        return nullptr;
    }
    QCoreApplication::processEvents();
    return s;
}

// The program's first store builds the assignment screen it brings forward (a one-time cost that
// BM_FurtherAdmissionStoreFirst times in a fresh program): one store before the timed ones, unless
// this is that fresh program's run.
void BM_FurtherAdmissionStore(benchmark::State& state)
{
    using S = hemora::IAdmissionScreen;
    asUser();
    mainWindow();
    const bool warm = !firstOfAFreshProgram();
    const std::vector<Admission> known = newPatients("WA", commits() + (warm ? 1 : 0), QStringLiteral("A +"));
    const AsWorkstation workstation;
    QString ward;
    auto* s = openAdmission(state, ward);
    if (!s) return;
    auto* weiter = s->findChild<QPushButton*>(QStringLiteral("CWeiter"));
    StatementCount statements;
    size_t next = 0;
    const auto fill = [&](const Admission& a) {
        s->setFieldText(S::Field::Tname, a.name);
        s->search();
        if (s->gridRowCount(S::Grid::PatDat) < 1) return false;
        s->selectGridRow(S::Grid::PatDat, 0);
        s->CAufnehmen_Click();
        s->chooseListEntry(S::List::ComboStat, ward);
        s->setFieldText(S::Field::Arzt_0, QStringLiteral("DR. WEISS"));
        s->setFieldText(S::Field::TAnm, QStringLiteral("Kreuzblut bis morgen"));
        s->setFieldText(S::Field::TInt, QStringLiteral("Station ruft an"));
        return true;
    };
    if (warm) {
        if (!fill(known.at(next++))) {
            state.SkipWithError("the known patient was not found");
            return;
        }
        weiter->click();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!fill(known.at(next++))) {
            state.SkipWithError("the known patient was not found");
            break;
        }
        pressTimed(state, statements, weiter);
    }
    statements.report(state);
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 1);
    closeScreen(hemora::frmPateinneux1::Name);
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 0);
    auto db = openSite();
    for (size_t i = 0; i < next; ++i)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE pnr = ? AND aktiv = -1"), {known[i].pnr})->toInt() != 2) {
            state.SkipWithError("a further admission was not stored");
            break;
        }
}

// A bare table in a plain child window of the main window's area, of the size its screen's list
// has there (the table's own edges, headers and scroll bars within it).
class BareChildList {
public:
    BareChildList(int columns, QSize size) : table_(new QTableWidget(0, columns))
    {
        auto* mdi = qobject_cast<QMdiArea*>(mainWindow().centralWidget());
        table_->resize(size);
        sub_ = new QMdiSubWindow;
        sub_->setWidget(table_);
        mdi->addSubWindow(sub_);
        sub_->show();
        sub_->resize(sub_->size() + size - table_->size());
        QCoreApplication::processEvents();
    }
    ~BareChildList() { delete sub_; }
    // Made the main window's active child, as a screen brought forward is: both frames change.
    void bringForward() { sub_->mdiArea()->setActiveSubWindow(sub_); }
    // The rows set; painted at once, or (`now` false) by the event loop, as a screen's list is.
    void show(const std::vector<QStringList>& rows, bool now = true)
    {
        table_->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < table_->columnCount(); ++c) {
                if (!table_->item(r, c)) table_->setItem(r, c, new QTableWidgetItem);
                table_->item(r, c)->setText(rows[size_t(r)].value(c));
            }
        table_->viewport()->update();
        if (now) table_->repaint();
    }

private:
    QTableWidget* table_;
    QMdiSubWindow* sub_;
};

// In one transaction the rows of a further admission: its ward row, the day counter, the admission row, the
// requesting doctor, the two remarks and the master key read; then the open unit requests and the admission
// queue read again, as the store's follow-ups and reset read them. The search's list (read untimed) and the
// requests are painted on a bare table of its screen's visible columns, as the person sees the assignment
// screen brought forward over the emptied admission screen (painted once before, as the screens were). Each
// table stands in a child window of the main window's area with its list's size there (the search's 748 x
// 409, the requests' 752 x 442): as top-level tables of 1280 x 900 they showed no scroll bar where the
// screens' lists show theirs (the requests' ten columns are wider than their list), and at scale 1 painted
// more than twice the request rows the list shows. The assignment's window is brought forward over the
// search's, which stands active before each store as the admission screen does while the person fills it,
// and the event loop paints both tables and both frames once, as it paints the path's screens (a direct
// paint before the activation painted each table twice).
void BM_FurtherAdmissionStoreFloor(benchmark::State& state)
{
    const std::vector<Admission> known = newPatients("WF", commits(), QStringLiteral("A +"));
    Bare b;
    const char* requests =
        "SELECT p.pnr, p.aufnahme, s.Name, s.Vorname, s.Gdat, s.Geschlecht, s.Bgr, p.BART, p.K_rest, p.Kanz FROM Patkr_a p, patstamm s "
        "WHERE p.aktiv = -1 AND p.K_rest > 0 AND s.pnr = p.pnr AND s.aktiv = -1";
    BareChildList search(7, QSize(748, 409)), assignment(10, QSize(752, 442));
    std::vector<QStringList> found, open, queue;
    b.run(requests, {}, &open);
    search.show(found);
    assignment.show(open);
    // Laid out once with their rows, as the screens' lists stand: their scroll bars shown.
    QCoreApplication::processEvents();
    size_t next = 0;
    for (auto _ : state) {
        if (next == known.size()) {
            state.SkipWithError("no known patient left");
            break;
        }
        const Admission& a = known[next++];
        const std::string pnr = a.pnr.toStdString(), key = pnr + "0002", name = a.name.toStdString();
        state.PauseTiming();
        search.bringForward();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        b.begin();
        b.run("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.run("SELECT MAX(Aufnahme) FROM Patdat WHERE pnr = ?", {pnr});
        b.run("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, Werein, Wannein, aktiv) VALUES (?, ?, '0002', 'ST1', 12, "
              "'2026.11.3010:00:00', -1)",
              {key, pnr});
        b.run("UPDATE lfdnr SET LFDNR = LFDNR WHERE aktiv = -1");
        b.run("INSERT INTO Patdat (intPd, pnr, Aufnahme, TAGESNUMM, Wannein, Werein, aktiv) VALUES (?, ?, '0002', '1', "
              "'2026.11.3010:00:00', 12, -1)",
              {key, pnr});
        b.run("INSERT INTO anf_pers (pnr, Aufnahme, anf_pers, aktiv) VALUES (?, '0002', 'DR. WEISS', -1)", {pnr});
        b.run("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES (?, ?, '0002', 'Kreuzblut bis morgen', -1)", {key + "A", pnr});
        b.run("INSERT INTO IntAnm (Intpd, Pnr, Aufnahme, Anm, aktiv) VALUES (?, ?, '0002', 'Station ruft an', -1)", {key + "I", pnr});
        b.run("SELECT intpst FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.commit();
        // The search's and the admission's reads stand outside the time: the path's store runs
        // neither (its reset empties the search), the floor paints the rows they give as before.
        state.PauseTiming();
        // The search's own read: a name's prefix, which the name index serves on both engines (an
        // equal name is no prefix to the file's case-blind index and read every patient).
        found.clear();
        b.run("SELECT DISTINCT patstamm.pnr, patstamm.svnr, patstamm.name, patstamm.vorname, patstamm.gdat, patstamm.bgr, "
              "patstamm.geschlecht, patstamm.aktiv FROM patstamm INNER JOIN patdat ON patstamm.pnr = patdat.pnr "
              "WHERE patstamm.name LIKE ? AND patstamm.aktiv = -1 AND patdat.aktiv = -1 ORDER BY patstamm.name, patstamm.vorname",
              {name + "%"}, &found);
        b.run("SELECT * FROM Patdat WHERE pnr = ? AND aktiv = -1 ORDER BY Aufnahme", {pnr});
        state.ResumeTiming();
        // The open requests read again, as the assignment brought forward reads them.
        open.clear();
        b.run(requests, {}, &open);
        // The admission queue read again, as the screen's reset reads it for its page and count (the
        // page stays hidden behind the search): on a site whose work list is not printed it holds
        // every admission of the day.
        queue.clear();
        b.run("SELECT lfdnr, SVNR, MAC, Pnr, AUFNAHME, Name, vorname, gdat, WANNEIN, Geschlecht, WEREIN, aktiv FROM patein "
              "WHERE aktiv = -1 ORDER BY lfdnr",
              {}, &queue);
        assignment.bringForward();
        search.show(found, false);
        assignment.show(open, false);
        QCoreApplication::processEvents();
    }
    b.check(state);
}

// ---- a new patient's admission with its two day labels ("Weiter" of the admission screen)

void BM_NewAdmissionStore(benchmark::State& state)
{
    using S = hemora::IAdmissionScreen;
    asUser();
    mainWindow();
    hemora::settings::setInteger(QStringLiteral("PAT_LFDNR"), 1);
    hemora::settings::setInteger(QStringLiteral("ANZAHL_TAGESETIKETTEN"), 2);
    const AsWorkstation workstation;
    QString ward;
    auto* s = openAdmission(state, ward);
    if (!s) return;
    auto* weiter = s->findChild<QPushButton*>(QStringLiteral("CWeiter"));
    StatementCount statements;
    QStringList stored;
    auto names = openSite();
    for (auto _ : state) {
        state.PauseTiming();
        s->setFieldText(S::Field::Tname, newSurname(names));
        s->search();
        s->CNeuaufnahme_Click();
        s->setFieldText(S::Field::vorname, QStringLiteral("EVA"));
        s->setFieldText(S::Field::TGebdat, QStringLiteral("14.07.1980"));
        s->setBoxState(S::Box::OptionGeschlecht_1, 1);
        s->chooseListEntry(S::List::ComboStat, ward);
        s->setFieldText(S::Field::Arzt_0, QStringLiteral("DR. WEISS"));
        pressTimed(state, statements, weiter);
        state.PauseTiming();
        // "Aufnahme 0001 für Patient <pnr> gespeichert"
        stored << hemora::menus::said().section(QLatin1Char(' '), 4, 4);
        int labels = 0;
        for (const hemora::reports::PrintJob& j : printers()->jobs())
            if (j.document.compare(QStringLiteral("TAGETIK.rpt"), Qt::CaseInsensitive) == 0) labels += j.copies;
        state.ResumeTiming();
        if (labels != 2) {
            state.SkipWithError("the two day labels were not printed");
            break;
        }
    }
    statements.report(state);
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 1);
    closeScreen(hemora::frmPateinneux1::Name);
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 0);
    auto db = openSite();
    for (const QString& pnr : stored)
        if (pnr.isEmpty() || db.scalar(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE pnr = ? AND aktiv = -1"), {pnr})->toInt() != 1) {
            state.SkipWithError("a new admission was not stored");
            break;
        }
}

// The admission screen ("Patientenaufnahme") opened from its menu until it stands filled; the
// first iteration is the process's first opening. A wait against the 0.2 s goal, no floor.
void BM_AdmissionScreenOpen(benchmark::State& state)
{
    // Its untimed closing prints no work list of the queue the paths before it left (set once the
    // program's settings stand loaded).
    asUser();
    mainWindow();
    const int stop = hemora::settings::integer(QStringLiteral("ALDRUCK_STOP"));
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 1);
    openWait(state, "PAt_auf", "frmPateinneux1");
    hemora::settings::setInteger(QStringLiteral("ALDRUCK_STOP"), stop);
}

// The first store of a workstation's day.
void BM_NewAdmissionStoreFirst(benchmark::State& state) { firstInAFreshProgram(state, "BM_NewAdmissionStore"); }

// The first further admission's store of a program, with the assignment screen it builds.
void BM_FurtherAdmissionStoreFirst(benchmark::State& state) { firstInAFreshProgram(state, "BM_FurtherAdmissionStore"); }

// The first completion of a program, with the connection its work sheet opens.
void BM_AssignmentCompletionFirst(benchmark::State& state) { firstInAFreshProgram(state, "BM_AssignmentCompletion"); }

// The first opening of the admission screen after the log-on.
void BM_AdmissionScreenOpenFirst(benchmark::State& state) { firstInAFreshProgram(state, "BM_AdmissionScreenOpen"); }

// ---- the analyser takeover's commit ("Prüfe ASTM-Daten", the patient's entry, "&Weiter")

// The analyser's blood-group result as the instrument server files it: in the Ortho mode (ASTM 3)
// under the admission's sample number, its components named by the site's result definitions.
const char* const kAnalyserGroup = "R|1|^^^ABO|A^POS^M4+^-^4+^K-^M1+^X^A^-|||N||F";

// New patients of group A + each with an open determination and the analyser's result delivered
// under the admission's sample number; empty when a result could not be filed.
std::vector<Admission> deliveredGroups(int n)
{
    const std::vector<Admission> out = newPatients("WT", n, QStringLiteral("A +"));
    auto db = openSite();
    // The result definitions of the blood-group test, as the site's analyser set-up has them.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMResultDef WHERE HEMORATEST = 'BGR'"))->toInt() == 0) {
        // The last is the Rh row's control cell: a Rh-positive reading stands only on a negative one.
        const char* defs[] = {"BGR1", "RHFA1", "BGRERGD1", "BGRERGD2", "RHERGD1", "KELL1", "AKSD2_1", "AKSD1_2", "SGPERG", "RHERGD5"};
        for (int i = 0; i < 10; ++i)
            db.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('BGR', ?, ?)"),
                       {i + 1, QString::fromLatin1(defs[i])});
    }
    for (const Admission& a : out) {
        Module5::write_to_Patbgr_a(a.pnr, a.aufnahme, db);
        // The sample number the takeover looks the result up by, as the site's settings name it.
        QString sample;
        Module7::get_Patdat_TagesnummerOrtho(a.pnr, a.aufnahme, sample, db);
        // Without the Ortho link (ASTM 1) the sample is the admission's number on the printed work
        // list: the set-up lists it under a day of its own.
        if (sample.trimmed().isEmpty() && hemora::settings::integer(QStringLiteral("ASTM")) != 3) {
            static int drawn = 0;
            sample = QStringLiteral("20261231%1").arg(++drawn, 3, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (INTBGR_AZ, pnr, aufnahme, lfdnr, aktiv) VALUES (?, ?, ?, ?, -1)"),
                       {QStringLiteral("WT") + sample, a.pnr, a.aufnahme, sample});
        }
        hemora::sim::InstrumentSimulator server(QStringLiteral("BENCH"));
        if (sample.trimmed().isEmpty() ||
            !server.storeOrthoResult(a.pnr, QStringLiteral("BGR"), sample, QString::fromLatin1(kAnalyserGroup), db))
            return {};
    }
    return out;
}

void BM_AnalyserTakeoverCommit(benchmark::State& state, short mode)
{
    asUser();
    mainWindow();
    const short astm = hemora::settings::integer(QStringLiteral("ASTM"));
    // The mode of the run: 1 as the demo site has it, 3 the Ortho link.
    hemora::settings::setInteger(QStringLiteral("ASTM"), mode);
    const std::vector<Admission> delivered = deliveredGroups(commits());
    press("BGR");
    auto* s = qobject_cast<frmBgranalyse*>(hemora::screens::instance(QStringLiteral("frmBgranalyse")));
    if (!s || !settle(QStringLiteral("frmBgranalyse")) || delivered.size() < size_t(commits())) {
        state.SkipWithError("the blood-group screen did not open, or too few analyser results to take over");
        closeScreen(QStringLiteral("frmBgranalyse"));
        hemora::settings::setInteger(QStringLiteral("ASTM"), astm);
        return;
    }
    StatementCount statements;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The analyser view, the next delivered patient marked and taken to the entry: the takeover.
        if (s->bASTMListe) s->pbCheckASTM_Click();
        s->pbCheckASTM_Click();
        settle(QStringLiteral("frmBgranalyse"));
        const Admission& a = delivered.at(next++);
        const int row = listRowOf(*s->gridPatienten, a.pnr);
        if (row < 0) {
            state.SkipWithError("a delivered result is not on the analyser view");
            break;
        }
        s->gridPatienten->clearSelection();
        s->gridPatienten->addToSelection(s->gridPatienten->bookmark(row));
        s->pbErgeberf_Click();
        // The person confirms the taken-over group on the entry controls (the Ortho takeover leaves
        // the composed result empty for that): the Rh sign picked again.
        const QString rh = s->vlxRhplus1->value();
        hemora::test::userPick(*s->vlxRhplus1, rh == QLatin1String("-") ? QStringLiteral("+") : QStringLiteral("-"));
        hemora::test::userPick(*s->vlxRhplus1, rh);
        printers()->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        statements.resume();
        s->pbWeiter->click();
        settle(QStringLiteral("frmBgranalyse"));
        statements.pause();
    }
    statements.report(state);
    closeScreen(QStringLiteral("frmBgranalyse"));
    hemora::settings::setInteger(QStringLiteral("ASTM"), astm);
    auto db = openSite();
    for (size_t i = 0; i < next; ++i)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1 AND code1 = 12 AND BGR LIKE 'A +%'"),
                      {delivered[i].pnr, delivered[i].aufnahme})
                ->toInt() != 1) {
            state.SkipWithError("a taken-over first reading was not stored");
            break;
        } else if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE PNR = ? AND ASTMSTATUS = 'RESULT' AND aktiv = -1"),
                             {delivered[i].pnr})
                       ->toInt() != 0) {
            state.SkipWithError("a taken-over analyser result still waits");
            break;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    return sitebench::run(argc, argv, [] {
        for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
                 {"BM_LogOn", BM_LogOn},
                 {"BM_LogOnFloor", BM_LogOnFloor},
                 {"BM_ReagentWindowOpen", BM_ReagentWindowOpen},
                 {"BM_ReagentWindowOpenFloor", BM_ReagentWindowOpenFloor},
                 {"BM_BloodGroupListOpen", BM_BloodGroupListOpen},
                 {"BM_BloodGroupListOpenFloor", BM_BloodGroupListOpenFloor},
                 {"BM_DirectCoombsListOpen", BM_DirectCoombsListOpen},
                 {"BM_DirectCoombsListOpenFloor", BM_DirectCoombsListOpenFloor},
                 {"BM_MonoCoombsListOpen", BM_MonoCoombsListOpen},
                 {"BM_MonoCoombsListOpenFloor", BM_MonoCoombsListOpenFloor},
                 {"BM_HeparinListOpen", BM_HeparinListOpen},
                 {"BM_HeparinListOpenFloor", BM_HeparinListOpenFloor},
                 {"BM_WardTransferOpen", BM_WardTransferOpen},
                 {"BM_WardTransferOpenFloor", BM_WardTransferOpenFloor},
                 {"BM_WardTransfer", BM_WardTransfer},
                 {"BM_WardTransferFloor", BM_WardTransferFloor}})
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(3);
        // The commits in this order: each consumes what its own set-up made.
        for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
                 {"BM_AssignmentCompletion", BM_AssignmentCompletion},
                 {"BM_AssignmentCompletionFloor", BM_AssignmentCompletionFloor},
                 {"BM_ScreeningCommit", BM_ScreeningCommit},
                 {"BM_ScreeningCommitFloor", BM_ScreeningCommitFloor},
                 {"BM_FurtherAdmissionStore", BM_FurtherAdmissionStore},
                 {"BM_FurtherAdmissionStoreFloor", BM_FurtherAdmissionStoreFloor},
                 {"BM_NewAdmissionStore", BM_NewAdmissionStore},
                 // Its runs as often as the commits', so a fresh program's run is its first opening alone.
                 {"BM_AdmissionScreenOpen", BM_AdmissionScreenOpen}})
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(commits());
        for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
                 {"BM_NewAdmissionStoreFirst", BM_NewAdmissionStoreFirst},
                 {"BM_FurtherAdmissionStoreFirst", BM_FurtherAdmissionStoreFirst},
                 {"BM_AssignmentCompletionFirst", BM_AssignmentCompletionFirst},
                 {"BM_AdmissionScreenOpenFirst", BM_AdmissionScreenOpenFirst}})
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
        for (const auto& [name, mode] : {std::pair{"BM_AnalyserTakeoverCommitAstm1", short(1)}, std::pair{"BM_AnalyserTakeoverCommitAstm3", short(3)}})
            benchmark::RegisterBenchmark(name, BM_AnalyserTakeoverCommit, mode)->Unit(benchmark::kMillisecond)->Iterations(commits());
    });
}
