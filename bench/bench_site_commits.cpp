// The commits a user waits on, each through its screen or the program's own procedure on a
// generated site, beside its floor: the bare statements the commit needs (and, for a print, a bare
// PDF of the same pages) on the same database. Each path first makes what it consumes (open
// requests, reserved or prepared units) as the program's writers would leave them; that set-up is
// not timed. The site and the floor's connection: SiteBench.h.
#include "SiteBench.h"
#include "support/ListedUnits.h"
#include "controls/UserActions.h"
#include "core/Guard.h"
#include "core/Clock.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsLoad.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/UnitExpiry.h"
#include "archive/exchange/AKStatus.h"
#include "archive/report/LindgauBefund.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/Printers.h"
#include "serology/Module10.h"
#include "serology/frmBgranalyse.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKrtst.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

using namespace sitebench;
using hemora::db::Database;

// Each commit path runs this often (HEMORA_BENCH_COMMITS, default 12): it consumes what its set-up made.
int commits()
{
    static const int n = qEnvironmentVariableIntValue("HEMORA_BENCH_COMMITS") > 0 ? qEnvironmentVariableIntValue("HEMORA_BENCH_COMMITS") : 12;
    return n;
}

// Every print of the run goes to PDF files in a folder of the run, never to a printer.
std::shared_ptr<hemora::reports::RecordingPrinters>& printers()
{
    static QTemporaryDir folder;
    static auto p = std::make_shared<hemora::reports::RecordingPrinters>(QList<hemora::reports::InstalledPrinter>{}, folder.path());
    return p;
}

// What a path printed in its last run, for its floor's bare write of the same pages.
std::map<std::string, QList<hemora::reports::PrintJob>>& keptPrints()
{
    static std::map<std::string, QList<hemora::reports::PrintJob>> kept;
    return kept;
}
void keepPrints(const char* path) { keptPrints()[path] = printers()->jobs(); }
void writePrints(const QTemporaryDir& dir, const char* path)
{
    int n = 0;
    for (const hemora::reports::PrintJob& job : keptPrints()[path])
        writePaperPdf(dir.filePath(QStringLiteral("floor%1.pdf").arg(++n)), job);
}

// The main window with its menus, the item of a screen shown and enabled as a user's rights give it.
hemora::MDIForm1& mainWindow()
{
    static hemora::MDIForm1* main = [] {
        auto* m = new hemora::MDIForm1;
        hemora::menus::build(*m);
        m->show();
        return m;
    }();
    return *main;
}
QWidget* openFromMenu(const char* item, const char* screen)
{
    QAction* a = hemora::menus::item(QString::fromLatin1(item), &mainWindow());
    hemora::menus::show(a, true);
    a->setEnabled(true);
    a->trigger();
    return hemora::screens::instance(QString::fromLatin1(screen));
}
void closeScreen(const char* screen)
{
    if (QWidget* s = hemora::screens::instance(QString::fromLatin1(screen))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
        else s->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
void tick(QTimer* t)
{
    if (t->isActive()) QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
}

void asUser()
{
    useSiteGlobals();
    // The site's settings, as the log-on loads them.
    static const bool loaded = [] {
        auto db = openSite();
        Module10::LoadSettings(db);
        return true;
    }();
    Q_UNUSED(loaded);
    hemora::gUserCode = QStringLiteral("12");
    hemora::gWorkstation = QStringLiteral("BENCH");
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR);
    hemora::gLogKonserven = QStringLiteral("\\bench_konserven.log");
    hemora::gLogPatstamm = QStringLiteral("\\bench_patstamm.log");
    hemora::reports::setPrinterSystem(printers());
}

qint64 count(Database& db, const char* sql, const hemora::db::Params& params = {})
{
    return db.scalar(QString::fromLatin1(sql), params)->toLongLong();
}

// HEMORA_BENCH_GUARD_TIME=1 on the server, in a database with track_functions = 'pl': the guard's
// trigger functions' own time inside the timed part, beside that part's time. A backend hands its
// figures on when it goes idle, but at most once a second: what it did within a second of its last
// hand-over waits for its next idle moment after that second, or ten seconds. So before each
// reading every connection of this program is asked to hand them over at once
// (pg_stat_force_next_flush, a statement of its own outside any transaction): the set-up's calls
// fall before the timed part, the timed part's before its end's reading.
// The conditions deciding whether a function runs are the executor's and not in the figure.
class GuardTime {
public:
    GuardTime() : on_(onServer() && qEnvironmentVariableIntValue("HEMORA_BENCH_GUARD_TIME") == 1)
    {
        if (on_) bare_.emplace();
    }
    // Just before the timed part, its set-up done.
    void start()
    {
        if (!on_) return;
        from_ = read();
        timer_.start();
    }
    // At the end of the timed part: its reading is not timed.
    void stop(benchmark::State& state)
    {
        if (!on_) return;
        timedNs_ += timer_.nsecsElapsed();
        state.PauseTiming();
        const auto [ms, calls] = read();
        ms_ += ms - from_.first;
        calls_ += calls - from_.second;
        state.ResumeTiming();
    }
    void report(benchmark::State& state) const
    {
        if (!on_ || state.iterations() == 0 || timedNs_ == 0) return;
        const double n = double(state.iterations());
        state.counters["guard_ms"] = ms_ / n;
        state.counters["guard_calls"] = double(calls_) / n;
        state.counters["timed_ms"] = double(timedNs_) / 1e6 / n;
        state.counters["guard_share"] = ms_ / (double(timedNs_) / 1e6);
    }

private:
    std::pair<double, qint64> read()
    {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            QSqlDatabase c = QSqlDatabase::database(name, false);
            if (c.isOpen() && c.driverName() == QLatin1String("QODBC")) QSqlQuery(QStringLiteral("SELECT pg_stat_force_next_flush()"), c);
        }
        std::vector<QStringList> rows;
        bare_->run("SELECT COALESCE(SUM(self_time), 0), COALESCE(SUM(calls), 0) FROM pg_stat_user_functions WHERE funcname LIKE 'hemora\\_g\\_%'",
                   {}, &rows);
        if (rows.empty()) return {0, 0};
        return {rows[0].value(0).toDouble(), rows[0].value(1).toLongLong()};
    }
    bool on_;
    std::optional<Bare> bare_;
    std::pair<double, qint64> from_{0, 0};
    QElapsedTimer timer_;
    qint64 timedNs_ = 0;
    double ms_ = 0;
    qint64 calls_ = 0;
};

struct Admission {
    QString pnr, aufnahme, name, vorname, gebdat, sex;
};

// The latest admissions of patients with a master row and no determination of that admission.
std::vector<Admission> admissionsWithoutDetermination(Database& db, int n)
{
    std::vector<Admission> out;
    const hemora::db::Recordset rs = db.query(QStringLiteral(
        "SELECT d.pnr, d.Aufnahme, s.Name, s.Vorname, s.Gdat, s.Geschlecht FROM Patdat d, patstamm s WHERE d.aktiv = -1 AND "
        "s.pnr = d.pnr AND s.aktiv = -1 AND NOT EXISTS (SELECT 1 FROM patbgr_a a WHERE a.pnr = d.pnr AND a.Aufnahme = d.Aufnahme) "
        "ORDER BY d.intPd DESC LIMIT ?"),
        {n});
    for (const auto& r : rs.rows()) {
        out.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toString(),
                       r.at(5).toString()});
    }
    return out;
}

// ---- the blood-group commit: a first reading on the analysis screen ("&Weiter")

// Open determinations of recent admissions, as the admission store requests them.
std::vector<Admission> requestDeterminations(int n)
{
    auto db = openSite();
    std::vector<Admission> a = admissionsWithoutDetermination(db, n);
    for (const Admission& x : a) Module5::write_to_Patbgr_a(x.pnr, x.aufnahme, db);
    return a;
}

// The group of the patient's master row as the reader picks it ("A +" when the master has none).
std::pair<QString, QString> masterGroup(Database& db, const QString& pnr)
{
    const QString bgr = db.query(QStringLiteral("SELECT BGR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).text(QStringLiteral("BGR"));
    if (bgr.trimmed().size() < 3) return {QStringLiteral("A"), QStringLiteral("+")};
    return {bgr.left(2).trimmed(), bgr.mid(2, 1)};
}

void BM_BloodGroupCommit(benchmark::State& state)
{
    asUser();
    const std::vector<Admission> requested = requestDeterminations(commits());
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    auto* s = qobject_cast<frmBgranalyse*>(openFromMenu("BGR", "frmBgranalyse"));
    if (!s || requested.size() < size_t(commits())) {
        state.SkipWithError("the blood-group screen did not open, or too few admissions to request");
        return;
    }
    for (int n : {4, 5, 1}) tick(s->timer(n));
    StatementCount statements;
    GuardTime guard;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The list again; the next requested analysis marked and taken to the entry panel.
        tick(s->timer(1));
        s->gridPatienten->clearSelection();
        s->Timer4_Timer();
        tick(s->timer(1));
        const Admission& a = requested.at(next++);
        int row = 0;
        while (row < s->gridPatienten->rowCount() && (s->gridPatienten->cell(row, QStringLiteral("PNR")) != a.pnr ||
                                                      s->gridPatienten->cell(row, QStringLiteral("AUFNAHME")) != a.aufnahme))
            ++row;
        if (row == s->gridPatienten->rowCount()) {
            state.SkipWithError("a requested analysis is not on the work list");
            break;
        }
        s->gridPatienten->addToSelection(s->gridPatienten->bookmark(row));
        s->pbErgeberf_Click();
        const auto [abo, rh] = masterGroup(db, a.pnr);
        hemora::test::userPick(*s->vlxBlutgruppePlus1, abo);
        hemora::test::userPick(*s->vlxRhplus1, rh);
        printers()->clear();
        // The entry panel stands painted before the user presses the button.
        painted();
        guard.start();
        state.ResumeTiming();
        statements.resume();
        s->pbWeiter->click();
        statements.pause();
        keepPrints("BloodGroupCommit");
        guard.stop(state);
    }
    statements.report(state);
    guard.report(state);
    closeScreen("frmBgranalyse");
    qint64 read = 0;
    for (size_t i = 0; i < next; ++i)
        read += count(db, "SELECT COUNT(*) FROM patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1 AND code1 = 12 AND BGR IS NOT NULL",
                      {requested[i].pnr, requested[i].aufnahme});
    if (read != qint64(next)) state.SkipWithError("a first reading was not stored");
}

// The list the blood-group commit returns to: the open analyses the logged-on user may read.
const char* const kBloodGroupWorkList =
    "SELECT patbgr_a.bgr, patbgr_a.code1, patbgr_a.code2, patbgr_a.intpatbgr, patstamm.pnr, patbgr_a.aufnahme, patstamm.name, "
    "patstamm.vorname, patstamm.gdat, patstamm.geschlecht, patstamm.bgr FROM patbgr_a, patstamm WHERE patbgr_a.pnr = "
    "patstamm.pnr AND patbgr_a.aktiv = -1 AND patbgr_a.code1 <> ? AND patbgr_a.code2 = 0 AND patbgr_a.intdruck = 0 AND "
    "patstamm.aktiv = -1 ORDER BY patbgr_a.intpatbgr";

// The master row read; in one transaction the determination read under lock (the first reading is
// decided on it), the raw readings, the reading stored and the findings row; the prints as bare PDFs;
// the work list read again for the list the user returns to, and painted on a bare table.
void BM_BloodGroupCommitFloor(benchmark::State& state)
{
    const std::string determination =
        std::string("SELECT * FROM patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1") + (onServer() ? " FOR UPDATE" : "");
    const std::vector<Admission> requested = requestDeterminations(commits());
    QTemporaryDir dir;
    Bare b;
    // The list's six shown columns (number, admission, names, birth date, sex), painted once before
    // as the screen's was.
    sitebench::BareList list(6);
    const QList<int> shown{4, 5, 6, 7, 8, 9};
    std::vector<QStringList> rows;
    b.run(kBloodGroupWorkList, {"12"}, &rows);
    list.show(rows, shown);
    size_t next = 0;
    for (auto _ : state) {
        if (next == requested.size()) {
            state.SkipWithError("no admission left for a determination");
            break;
        }
        const Admission& x = requested[next++];
        const std::string pnr = x.pnr.toStdString(), auf = x.aufnahme.toStdString(), key = pnr + auf + "F";
        b.begin();
        b.run("SELECT BGR, DWLang, RHPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.run(determination.c_str(), {pnr, auf});
        b.run("INSERT INTO rohdata (introhdata, pnr, aufnahme, bereich, bestimmung, Art, Ergebnis, aktiv) VALUES (?, ?, ?, 'BGR1', "
              "'AB0', 'ERG', 'A', -1)",
              {key + "a", pnr, auf});
        b.run("INSERT INTO rohdata (introhdata, pnr, aufnahme, bereich, bestimmung, Art, Ergebnis, aktiv) VALUES (?, ?, ?, 'BGR1', "
              "'RH', 'ERG', '+', -1)",
              {key + "r", pnr, auf});
        b.run("UPDATE patbgr_a SET code1 = 12, Wanncode1 = '2026.11.3010:00:00', BGR = 'A +', rh = '+', kell = ' ' WHERE pnr = ? "
              "AND Aufnahme = ? AND aktiv = -1",
              {pnr, auf});
        b.run("INSERT INTO patend (INTPAEND, pnr, aufnahme, indikation, wannein, aktiv) VALUES (?, ?, ?, 'BG', '2026.11.3010:00:00', "
              "-1)",
              {key, pnr, auf});
        b.commit();
        writePrints(dir, "BloodGroupCommit");
        rows.clear();
        b.run(kBloodGroupWorkList, {"12"}, &rows);
        list.show(rows, shown);
    }
    b.check(state);
}

// ---- the crossmatch commit ("JA") and the issue booking of one unit

// Free red-cell units of the stock reserved for recent admissions with a unit request, as the
// assignment leaves them: the stock row, the assignment, the movement and the request. With
// `oneAdmission` every unit goes to one admission, her request counting them all.
std::vector<QString> reserveUnits(int n, const QString& stat, bool oneAdmission = false)
{
    auto db = openSite();
    // Free red cells a patient may still get: the generated site's units expire as the calendar moves on,
    // and the issue gate lets only a group through her stored group allows (0 - fits every patient).
    const auto usable = [&db] {
        const hemora::db::Recordset free = db.query(QStringLiteral(
            "SELECT KNR, BGR, abldat FROM blutban1 WHERE bart = 'EK' AND (stat IS NULL OR stat = '') AND BGR LIKE '0 -%' AND AKTIV = -1 "
            "ORDER BY INTB1OLD"));
        std::vector<QVariantList> rows;
        for (const QVariantList& r : free.rows())
            if (!hemora::unitExpired(r.at(2).toString(), hemora::clock::today())) rows.push_back(r);
        return rows;
    };
    // A small site runs out of usable red cells: a delivery by hand through the receipt.
    const qint64 onShelf = qint64(usable().size());
    if (onShelf < n) {
        static int delivery = 0;
        ++delivery;
        const QStringList captions = {"Ablaufdatum", "Kons.Nr.:", "Blutgruppe", "Blutart", "Standort", "PNR", "Hersteller", "BartTyp", "Suchlänge"};
        std::vector<Write_spec_for_hemora::KonsEinRow> rows;
        for (qint64 i = onShelf; i < n; ++i)
            // Numbered by process too: the eight workstations' run delivers on the same site before this one.
            rows.push_back(hemora::test::listedUnit(captions, {"20.04.2030", QStringLiteral("BD%1P%2U%3").arg(delivery).arg(QCoreApplication::applicationPid()).arg(i, 3, 10, QLatin1Char('0')),
                                                               "0 -         ", "EK", "", "-", "100", "", "10"}));
        short present = 0;
        // A receipt is booked by a person logged on: a floor run alone has nobody yet.
        const QString before = hemora::gUserCode;
        if (before.isEmpty()) hemora::gUserCode = QStringLiteral("12");
        // The receipt runs its own unit of work.
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.11.3010:15:00"), QStringLiteral("LS-BENCH-C"), present,
                                                 QString(""), rows, db);
        hemora::gUserCode = before;
    }
    std::vector<QString> knrs;
    std::vector<Admission> adm = admissionsWithoutDetermination(db, oneAdmission ? 200 : n);
    // Her admission holds no unit yet: what her request counts is hers alone.
    if (oneAdmission) {
        const auto free = std::find_if(adm.begin(), adm.end(), [&db](const Admission& a) {
            return count(db, "SELECT COUNT(*) FROM konszu WHERE pnr = ? AND Aufnahme = ?", {a.pnr, a.aufnahme}) == 0;
        });
        adm = free == adm.end() ? std::vector<Admission>{} : std::vector<Admission>{*free};
    }
    const std::vector<QVariantList> units = usable();
    // The set-up's own rows, written as a site's set-up (the paths timed pass the gates).
    const hemora::guard::SetUp setUp(db);
    db.transaction([&] {
        for (size_t i = 0; i < (oneAdmission ? size_t(n) : adm.size()) && i < units.size() && !adm.empty(); ++i) {
            const Admission& a = adm[oneAdmission ? 0 : i];
            const QString knr = units[i].at(0).toString(), bgr = units[i].at(1).toString(), key = a.pnr + a.aufnahme + knr + QStringLiteral("B");
            db.execute(QStringLiteral("UPDATE blutban1 SET stat = ?, Pnr = ?, AUFNAHME = ? WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1"),
                       {stat, a.pnr, a.aufnahme, knr});
            db.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, konsbgr, knr, stat, name, vorname, abldat, "
                                      "geschlecht, gebdat, aktiv) VALUES (?, ?, ?, 'EK', ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                       {key, a.pnr, a.aufnahme, bgr, bgr, knr, stat, a.name, a.vorname, units[i].at(2), a.sex, a.gebdat});
            // Crossmatched today, valid for the alarm days an assignment gives it.
            const QDate alarm = hemora::clock::today().addDays(3);
            db.execute(QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, was, aladatum, aladat, aktiv) VALUES "
                                      "(?, ?, ?, ?, 'EK', 'MANUKONS', ?, ?, -1)"),
                       {key, a.pnr, a.aufnahme, knr, alarm.toString(QStringLiteral("dd.MM.yyyy")), alarm.toString(QStringLiteral("yyyy.MM.dd"))});
            if (stat != QLatin1String("RES"))
                db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Anadat, wannein, "
                                          "aktiv) VALUES (?, ?, ?, ?, 'EK', 'JA', '2026.11.30', '30.11.2026', '2026.11.3009:00:00', -1)"),
                           {key, a.pnr, a.aufnahme, knr});
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM patkr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {a.pnr, a.aufnahme})
                    ->toInt() == 0)
                Module5::write_to_patkr_a(a.pnr, a.aufnahme, oneAdmission ? short(n) : short(2), oneAdmission ? short(n) : short(2), QString(),
                                          QStringLiteral("EK"), QString(), 0, 0, db);
            knrs.push_back(knr);
        }
    });
    return knrs;
}

int rowOf(hemora::DataGrid& g, const QString& knr)
{
    for (int r = 0; r < g.rowCount(); ++r)
        if (g.cell(r, QStringLiteral("KNR")) == knr) return r;
    return -1;
}

// The crossmatch commit's reserved units, its floor's the same: one more than the timed commits (the
// first, untimed, pays the process's first prints, plans and guard calls; the floor's first round
// likewise), and one more that stays reserved: a site's list keeps open crossmatches, and an emptied
// one opens the stock check, which no commit times.
int crossmatchReservations() { return commits() + 2; }

void BM_CrossmatchCommit(benchmark::State& state)
{
    asUser();
    const std::vector<QString> units = reserveUnits(crossmatchReservations(), QStringLiteral("RES"));
    const sitebench::AsWorkstation workstation;
    auto* s = qobject_cast<frmKrtst*>(openFromMenu("Kreuztest", "frmKrtst"));
    if (!s || units.size() < size_t(crossmatchReservations())) {
        state.SkipWithError("the crossmatch screen did not open, or too few units to reserve");
        return;
    }
    tick(s->Timer2());
    GuardTime guard;
    sitebench::StatementCount statements;
    size_t next = 0;
    // The unit's row chosen and its entry panel opened; false when the unit is not on the list.
    const auto chooseNext = [&] {
        const int row = rowOf(*s->SSDBGrid1, units.at(next++));
        if (row < 0) {
            state.SkipWithError("a reserved unit is not on the crossmatch list");
            return false;
        }
        hemora::test::userClickRow(*s->SSDBGrid1, row);
        s->Command3->click();
        s->Command1->click();
        printers()->clear();
        // The entry panel stands painted before the user presses the button.
        QCoreApplication::processEvents();
        return true;
    };
    if (!chooseNext()) return;
    s->CommandButton1->click();
    s->Command8->click();
    for (auto _ : state) {
        state.PauseTiming();
        if (!chooseNext()) break;
        guard.start();
        state.ResumeTiming();
        // The verdict opens unchosen: the person's one press chooses "JA", then the commit.
        statements.resume();
        s->CommandButton1->click();
        s->Command8->click();
        statements.pause();
        keepPrints("CrossmatchCommit");
        guard.stop(state);
    }
    guard.report(state);
    statements.report(state);
    closeScreen("frmKrtst");
    auto db = openSite();
    for (size_t i = 0; i < next; ++i)
        if (count(db, "SELECT COUNT(*) FROM konszu WHERE knr = ? AND stat = 'BER' AND aktiv = -1", {units[i]}) != 1) {
            state.SkipWithError("a unit was not made ready for issue");
            break;
        }
}

// The reserved units with their patient and admission, for a floor's statements.
std::vector<std::array<std::string, 3>> unitsWithAdmission(const std::vector<QString>& units)
{
    auto db = openSite();
    std::vector<std::array<std::string, 3>> out;
    for (const QString& knr : units) {
        const hemora::db::Recordset z = db.query(QStringLiteral("SELECT pnr, Aufnahme FROM konszu WHERE knr = ? AND aktiv = -1"), {knr});
        out.push_back({knr.toStdString(), z.text(QStringLiteral("pnr")).toStdString(), z.text(QStringLiteral("Aufnahme")).toStdString()});
    }
    return out;
}

// In one transaction the reservation and the stock row read under lock (the verdict is decided on
// them), the unit made ready, its movement, the result and report rows, the monthly counter and the
// findings row; the prints as bare PDFs in the faces their papers carry; the list of open
// crossmatches read again for the user.
void BM_CrossmatchCommitFloor(benchmark::State& state)
{
    const char* const lock = onServer() ? " FOR UPDATE" : "";
    const std::string reservation =
        std::string("SELECT stat FROM konszu WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = 'EK' AND stat = 'RES' AND aktiv = -1") + lock;
    const std::string stock = std::string("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE knr = ? AND bart = 'EK' AND aktiv = -1") + lock;
    const auto units = unitsWithAdmission(reserveUnits(crossmatchReservations(), QStringLiteral("RES")));
    QTemporaryDir dir;
    Bare b;
    size_t next = 0;
    const auto round = [&] {
        const auto& [knr, pnr, auf] = units[next++];
        b.begin();
        b.run(reservation.c_str(), {pnr, auf, knr});
        b.run(stock.c_str(), {knr});
        b.run("UPDATE blutban1 SET stat = 'BER' WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1", {knr});
        b.run("UPDATE konszu SET stat = 'BER' WHERE knr = ? AND bart = 'EK' AND aktiv = -1", {knr});
        b.run("UPDATE konsbew SET aladatum = '30.11.2026', aladat = '2026.11.30' WHERE knr = ? AND pnr = ? AND aktiv = -1", {knr, pnr});
        b.run("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadatum, Anadat, wannein, aktiv) VALUES (?, ?, ?, ?, "
              "'EK', 'JA', '2026.11.30', '30.11.2026', '2026.11.3009:00:00', -1)",
              {knr + "F", pnr, auf, knr});
        b.run("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES (?, ?, 'EK', ?, ?, 'VERTRÄGLICH', -1)",
              {knr + "F", knr, pnr, auf});
        b.run("UPDATE krtest SET vertr = vertr + 1 WHERE jjmm = '2611'");
        b.run("INSERT INTO patend (INTPAEND, pnr, aufnahme, knr, indikation, wannein, aktiv) VALUES (?, ?, ?, ?, 'KP/L', "
              "'2026.11.3010:00:00', -1)",
              {knr + "F", pnr, auf, knr});
        b.commit();
        int n = 0;
        for (const hemora::reports::PrintJob& job : keptPrints()["CrossmatchCommit"])
            writePaperPdf(dir.filePath(QStringLiteral("floor%1.pdf").arg(++n)), job);
        b.run("SELECT Pnr, AUFNAHME, NAME, vorname, gebdat, GESCHLECHT, bgr, knr, bart, konsbgr, abldat FROM konszu WHERE stat = 'RES' "
              "AND aktiv = -1 ORDER BY pnr, aufnahme, knr");
    };
    if (units.size() < size_t(crossmatchReservations())) {
        state.SkipWithError("too few units to reserve");
        return;
    }
    round();
    for (auto _ : state) round();
    b.check(state);
}

// The issue screen as its menu item opens it (from the list or by barcode), its list rebuilt once.
std::unique_ptr<frmKonsAusgabe> openIssueScreen(bool barcode)
{
    hemora::gIssueByBarcode = barcode ? 1 : 0;
    hemora::gIssueEntryMode = barcode ? QStringLiteral("BC") : QStringLiteral("LISTE");
    auto issue = std::make_unique<frmKonsAusgabe>();
    issue->resize(1280, 900);
    issue->show();
    issue->Form_Load();
    issue->Timer1_Timer();
    return issue;
}

void BM_IssueBooking(benchmark::State& state)
{
    asUser();
    hemora::settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    // The confirmation asks who takes the units over: the booking runs from its "Weiter".
    hemora::settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
    const std::vector<QString> units = reserveUnits(commits(), QStringLiteral("BER"));
    if (units.size() < size_t(commits())) {
        state.SkipWithError("too few units to prepare");
        return;
    }
    auto issue = openIssueScreen(false);
    auto* taker = issue->findChild<QGroupBox*>(QStringLiteral("Frm_Uebernehmer"));
    sitebench::StatementCount statements;
    GuardTime guard;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int row = rowOf(*issue->SSDBGrid1(), units.at(next++));
        if (row < 0) {
            state.SkipWithError("a prepared unit is not on the issue list");
            break;
        }
        hemora::test::userClickRow(*issue->SSDBGrid1(), row, Qt::ControlModifier);
        printers()->clear();
        guard.start();
        state.ResumeTiming();
        statements.resume();
        issue->findChild<QPushButton*>(QStringLiteral("schliessen"))->click();
        if (taker->isHidden()) {
            state.SkipWithError("the confirmation did not ask who takes the unit over");
            break;
        }
        issue->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Schwester Eva"));
        issue->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        statements.pause();
        keepPrints("IssueBooking");
        guard.stop(state);
    }
    statements.report(state);
    guard.report(state);
    issue->Form_Unload();
    issue.reset();
    hemora::settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 0);
    auto db = openSite();
    for (size_t i = 0; i < next; ++i)
        if (count(db, "SELECT COUNT(*) FROM blutban1 WHERE KNR = ? AND stat = 'AUS' AND AKTIV = -1", {units[i]}) != 1 ||
            count(db, "SELECT COUNT(*) FROM konsbew WHERE knr = ? AND UEBERNOMMEN = 'SCHWESTER EVA' AND ausdat IS NOT NULL AND aktiv = -1",
                  {units[i]}) != 1) {
            state.SkipWithError("a unit was not issued to the person who took it over");
            break;
        }
}

// ---- workstations issuing by barcode at once

// The list's rebuild as the screen's timer runs it, its time on the output ("rebuild <ms>").
void timedRebuild(frmKonsAusgabe& issue)
{
    QElapsedTimer r;
    r.start();
    issue.Timer1_Timer();
    std::printf("rebuild %.3f\n", double(r.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

// One workstation of the barcode issue, in a process of its own: the screen opened and its list
// rebuilt, "ready" on its output, then on "go" each unit scanned and issued; the time from the scan
// to the settled screen is printed per unit ("ms <time>"), "unissued <knr>" for one not booked.
// Between two units the screen's rebuild runs, as its timer runs it at the counter.
int issueWorkstation(const QString& workstation, const QStringList& units)
{
    asUser();
    hemora::gWorkstation = workstation;
    hemora::settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    hemora::settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 0);
    auto issue = openIssueScreen(true);
    auto* field = issue->findChild<QLineEdit*>(QStringLiteral("txt_knr"));
    auto* book = issue->findChild<QPushButton*>(QStringLiteral("Cmd_ausgabe"));
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line != "go") return 1;
    auto db = openSite();
    for (const QString& knr : units) {
        QElapsedTimer t;
        t.start();
        field->setText(knr);
        issue->txt_knr_LostFocus();
        if (!book->isHidden()) book->click();
        QCoreApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const bool issued =
            count(db, "SELECT COUNT(*) FROM blutban1 WHERE KNR = ? AND stat = 'AUS' AND AKTIV = -1", {knr}) == 1;
        if (issued) std::printf("ms %.3f\n", ms);
        else std::printf("unissued %s\n", qPrintable(knr));
        std::fflush(stdout);
        timedRebuild(*issue);
    }
    issue->Form_Unload();
    return 0;
}

// A workstation that only rebuilds its issue list, as its timer does at a counter nobody books at:
// "ready", then on "go" one rebuild after the other, each timed ("rebuild <time>"), until the
// file `stop` stands.
int rebuildWorkstation(const QString& workstation, const QString& stop)
{
    asUser();
    hemora::gWorkstation = workstation;
    hemora::settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    auto issue = openIssueScreen(true);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line != "go") return 1;
    while (!QFileInfo::exists(stop)) {
        timedRebuild(*issue);
    }
    issue->Form_Unload();
    return 0;
}

struct Spread {
    double median = 0, p95 = 0, max = 0;
};
Spread spread(std::vector<double> v)
{
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95), v.back()};
}

struct Waits {
    std::vector<double> issues, rebuilds;
};

// `n` workstations started at once, each with its share of `units`, beside `rebuilding` that only
// rebuild their lists until the last unit is issued; the scan-to-settled times and the rebuilds'
// times, or an error text.
Waits issueAtOnce(int n, const std::vector<QString>& units, QString& error, int rebuilding = 0)
{
    std::vector<std::unique_ptr<QProcess>> ws;
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    QTemporaryDir stopDir;
    const QString stop = stopDir.filePath(QStringLiteral("stop"));
    const size_t share = units.size() / size_t(n);
    for (int i = 0; i < n + rebuilding; ++i) {
        QStringList args;
        if (i < n) {
            args = QStringList{QStringLiteral("--issue-workstation"), QStringLiteral("WS%1").arg(i + 1)};
            for (size_t u = size_t(i) * share; u < size_t(i + 1) * share; ++u) args << units[u];
        } else {
            args = QStringList{QStringLiteral("--rebuild-workstation"), QStringLiteral("WS%1").arg(i + 1), stop};
        }
        homes.push_back(std::make_unique<QTemporaryDir>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HEMORA_HOME"), homes.back()->path());
        if (!onServer()) env.insert(QStringLiteral("HEMORA_BENCH_SITE"), site().path);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), args);
        ws.push_back(std::move(p));
    }
    // Timed only once every workstation stands ready: their start-ups never meet the bookings.
    for (auto& p : ws)
        while (!p->canReadLine())
            if (!p->waitForReadyRead(120000)) {
                error = QStringLiteral("a workstation did not start");
                break;
            }
    for (auto& p : ws) {
        p->readLine();
        p->write("go\n");
    }
    Waits times;
    const auto collect = [&](QProcess& p) {
        p.waitForFinished(600000);
        for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
            if (l.startsWith("ms ")) times.issues.push_back(l.mid(3).toDouble());
            else if (l.startsWith("rebuild ")) times.rebuilds.push_back(l.mid(8).toDouble());
            else if (l.startsWith("unissued ")) error = QString::fromLatin1(l);
        }
        if (p.exitCode() != 0 || p.exitStatus() != QProcess::NormalExit) error = QStringLiteral("a workstation failed");
    };
    for (int i = 0; i < n; ++i) collect(*ws[size_t(i)]);
    // The issuing ones have ended: the rebuilding ones stop after their current rebuild.
    if (QFile stopping(stop); !stopping.open(QIODevice::WriteOnly)) error = QStringLiteral("the rebuilding workstations were not stopped");
    for (size_t i = size_t(n); i < ws.size(); ++i) collect(*ws[i]);
    return times;
}

// Eight workstations issue the prepared units of one patient's admission by barcode on one site,
// each its share, beside one workstation issuing as many units of other admissions while seven
// others rebuild their lists: median and 95th percentile of scan to settled screen, and of the
// rebuilds of both runs. Afterwards each of her units stands issued once and her request as it was.
void BM_IssueByBarcodeEightWorkstations(benchmark::State& state)
{
    asUser();
    const int each = commits();
    const std::vector<QString> alone = reserveUnits(each, QStringLiteral("BER"));
    const std::vector<QString> together = reserveUnits(8 * each, QStringLiteral("BER"), true);
    // Every run reports the same counters, zero where it stopped short.
    for (const char* c : {"one_median_ms", "one_p95_ms", "eight_median_ms", "eight_p95_ms", "eight_max_ms", "median_ratio",
                          "rebuild_median_ms", "rebuild_p95_ms", "rebuild_max_ms"})
        state.counters[c] = 0;
    if (alone.size() < size_t(each) || together.size() < size_t(8 * each)) {
        state.SkipWithError("too few units to prepare");
        return;
    }
    auto db = openSite();
    const auto herRequest = [&] {
        return db.query(QStringLiteral("SELECT k.Kanz, k.K_rest FROM patkr_a k, blutban1 b WHERE b.KNR = ? AND b.bart = 'EK' AND b.AKTIV = -1 "
                                       "AND k.pnr = b.Pnr AND k.Aufnahme = b.AUFNAHME AND k.aktiv = -1"),
                        {together.front()})
            .rows();
    };
    const auto requestBefore = herRequest();
    for (auto _ : state) {
        QString error;
        const Waits oneWaits = issueAtOnce(1, alone, error, 7);
        const Waits eightWaits = issueAtOnce(8, together, error);
        if (!error.isEmpty() || oneWaits.issues.size() != alone.size() || eightWaits.issues.size() != together.size()) {
            state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("a unit was not issued") : error));
            break;
        }
        for (const QString& knr : together)
            if (count(db, "SELECT COUNT(*) FROM blutban1 WHERE KNR = ? AND stat = 'AUS' AND AKTIV = -1", {knr}) != 1 ||
                count(db, "SELECT COUNT(*) FROM konsbew WHERE knr = ? AND ausdat IS NOT NULL AND aktiv = -1", {knr}) != 1) {
                error = QStringLiteral("a unit of her admission was not issued once: ") + knr;
                break;
            }
        if (error.isEmpty() && (requestBefore.size() != 1 || herRequest() != requestBefore)) error = QStringLiteral("her request changed");
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        std::vector<double> rebuilds = oneWaits.rebuilds;
        rebuilds.insert(rebuilds.end(), eightWaits.rebuilds.begin(), eightWaits.rebuilds.end());
        const Spread one = spread(oneWaits.issues), eight = spread(eightWaits.issues), rebuild = spread(rebuilds);
        state.counters["one_median_ms"] = one.median;
        state.counters["one_p95_ms"] = one.p95;
        state.counters["eight_median_ms"] = eight.median;
        state.counters["eight_p95_ms"] = eight.p95;
        state.counters["eight_max_ms"] = eight.max;
        state.counters["median_ratio"] = one.median > 0 ? eight.median / one.median : 0;
        state.counters["rebuild_median_ms"] = rebuild.median;
        state.counters["rebuild_p95_ms"] = rebuild.p95;
        state.counters["rebuild_max_ms"] = rebuild.max;
    }
}

// The booking's floor: what the issue of one unit must write, with its lock, and the list read
// again as the screen shows it after the issue (the product kinds decide which rows show):
//   the unit's stock row read under lock (FOR UPDATE on the server) while it is still prepared,
//   its status AUS, every other current movement of the unit ended, its movement for the
//   patient marked issued with the person who took it over, its assignment deleted, its list
//   row deleted; committed; then the list and the product kinds read twice, as the booking and
//   the confirmation's "Weiter" each refill the list, and the list's texts painted once on a bare
//   table of the screen's size and columns.
void BM_IssueBookingFloor(benchmark::State& state)
{
    const auto units = unitsWithAdmission(reserveUnits(commits(), QStringLiteral("BER")));
    {
        // Its list as the screen's rebuild leaves it: the path books from a list of these units.
        auto db = openSite();
        short doppelt = 0;
        Module5::write_to_blutaust(doppelt, db);
    }
    const std::string lock = sitebench::onServer() ? " FOR UPDATE" : "";
    const std::string locked = "SELECT pnr, aufnahme, abldat, status FROM blutban1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1 "
                               "AND stat IN ('BER', 'BEE')" + lock;
    QTemporaryDir dir;
    Bare b;
    // The screen's eleven visible columns.
    sitebench::BareList list(11);
    size_t next = 0;
    for (auto _ : state) {
        if (next == units.size()) {
            state.SkipWithError("no prepared unit left");
            break;
        }
        const auto& [knr, pnr, auf] = units[next++];
        b.begin();
        if (b.run(locked.c_str(), {knr}) != 1) b.fail("the unit is not prepared");
        b.run("UPDATE blutban1 SET stat = 'AUS', druck = -1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1", {knr});
        b.run("UPDATE konsbew SET aktiv = 0 WHERE bart = 'EK' AND knr = ? AND aktiv = -1 AND NOT (COALESCE(pnr, '') = ? AND "
              "COALESCE(aufnahme, '') = ?)",
              {knr, pnr, auf});
        b.run("UPDATE konsbew SET ausdatum = '30.11.2026', ausdat = '2026.11.30', vonwo = 'AUSGABE1210:15:00', UEBERNOMMEN = "
              "'SCHWESTER EVA' WHERE knr = ? AND pnr = ? AND aufnahme = ? AND bart = 'EK' AND aktiv = -1",
              {knr, pnr, auf});
        b.run("DELETE FROM konszu WHERE knr = ? AND pnr = ? AND Aufnahme = ? AND bart = 'EK'", {knr, pnr, auf});
        b.run("DELETE FROM blutaust WHERE KNR = ? AND Bart = 'EK'", {knr});
        b.commit();
        std::vector<QStringList> rows;
        for (int refill = 0; refill < 2; ++refill) {
            rows.clear();
            b.run("SELECT Name, Vorname, Gdat, Geschlecht, PatBgr, opdatum, '', Bart, Bgr, KNR, Abldatum FROM blutaust "
                  "WHERE COALESCE(Name, '') <> '***' ORDER BY Name, Pnr, Bart, Abldatum",
                  {}, &rows);
            b.run("SELECT blutart, BARTTYP FROM blutart WHERE aktiv = -1");
        }
        list.show(rows);
        writePrints(dir, "IssueBooking");
    }
    b.check(state);
}

std::pair<QString, QString> finishedDetermination()
{
    auto db = openSite();
    const hemora::db::Recordset rs = db.query(QStringLiteral(
        "SELECT pnr, Aufnahme FROM patbgr_a WHERE aktiv = -1 AND code2 <> 0 AND BGR IS NOT NULL ORDER BY Intpatbgr DESC"));
    return {rs.text(QStringLiteral("pnr")), rs.text(QStringLiteral("Aufnahme"))};
}

void BM_FindingsPrint(benchmark::State& state)
{
    asUser();
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    const auto [pnr, aufnahme] = finishedDetermination();
    if (pnr.isEmpty()) {
        state.SkipWithError("no finished determination on the site");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        printers()->clear();
        QString auf = aufnahme, jobnr;
        QElapsedTimer t;
        t.start();
        HMLOCREP_1::bgrbef_dru(pnr, auf, jobnr, 0, 0, 3, db);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (printers()->jobs().isEmpty() || printers()->jobs().last().pages < 1) {
            state.SkipWithError("the finding was not printed");
            break;
        }
        pages = printers()->jobs().last().pages;
        state.SetIterationTime(seconds / pages);
    }
    state.SetLabel(std::to_string(pages) + " page(s)");
}

void BM_FindingsPrintFloor(benchmark::State& state)
{
    asUser();
    const auto [pnr, aufnahme] = finishedDetermination();
    // The text of the same pages, as the print laid them out.
    printers()->clear();
    {
        auto db = openSite();
        QString auf = aufnahme, jobnr;
        HMLOCREP_1::bgrbef_dru(pnr, auf, jobnr, 0, 0, 3, db);
    }
    if (printers()->jobs().isEmpty()) {
        state.SkipWithError("the finding was not printed");
        return;
    }
    const hemora::reports::PrintJob job = printers()->jobs().last();
    QTemporaryDir dir;
    const std::string p = pnr.toStdString(), a = aufnahme.toStdString();
    Bare b;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The rows of the finding (her master row, the admission and its wards, its readings, and
        // her history's antibody findings, screenings, remarks and Coombs results, each table once),
        // then its pages' lines written as text into a PDF.
        b.run("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1", {p});
        b.run("SELECT * FROM Patdat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1", {p, a});
        b.run("SELECT s.aufnahme, s.stat, k.konto, k.abtname FROM pat_stat s LEFT JOIN konten k ON k.stat = s.stat WHERE s.pnr = ? AND "
              "s.aktiv = -1",
              {p});
        b.run("SELECT * FROM patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1", {p, a});
        b.run("SELECT aufnahme, befund, wannein, verdacht FROM ak_befun WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, erg, "
              "wannein, NULL FROM ak_scree WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, anm1, intpd, NULL FROM dat_an WHERE "
              "pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, erg, wannein, NULL FROM dcoombs WHERE pnr = ? AND aktiv = -1 UNION ALL "
              "SELECT aufnahme, erg, wannein, NULL FROM mcoombs WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, erg, wannein, "
              "NULL FROM coombs WHERE pnr = ? AND aktiv = -1",
              {p, p, p, p, p, p});
        writePaperPdf(dir.filePath(QStringLiteral("floor.pdf")), job);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9 / std::max(1, int(job.pages)));
    }
    b.check(state);
}

// ---- the association's archive finding of a patient with a long history

// A patient of the site with ten admissions, each with a direct Coombs, a monospecific Coombs and
// an ICT/SGP result with their raw readings, beside a confirmed blood group. No admission has a
// case number, so the run asks no archive and waits on nothing.
const QString kHistoryPnr = QStringLiteral("LDGAHIST");

void makeHistoryPatient()
{
    SetUpSite own;
    auto& db = own.db;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ?"), {kHistoryPnr})->toInt() > 0) return;
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) VALUES (?, 'Lindner', "
                                  "'Rosa', '1948.05.02', '1948.05.02', 'W', 'A +', -1)"),
                   {kHistoryPnr});
        for (int a = 1; a <= 10; ++a) {
            const QString auf = QStringLiteral("%1").arg(a, 4, 10, QLatin1Char('0'));
            const QString day = QStringLiteral("2026.%1.15").arg(a, 2, 10, QLatin1Char('0'));
            const QString key = kHistoryPnr + auf;
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, Eindat, Wannein, Werein, aktiv) VALUES (?, ?, ?, ?, ?, 12, -1)"),
                       {key, kHistoryPnr, auf, day, day + QStringLiteral("08:00:00")});
            db.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, Wanncode1, Wanncode2, BGR, rh, "
                                      "aktiv) VALUES (?, ?, ?, 12, 13, 0, ?, ?, 'A +', 'CcDee', -1)"),
                       {key, kHistoryPnr, auf, day + QStringLiteral("09:00:00"), day + QStringLiteral("10:00:00")});
            for (const char* t : {"dCoombs", "MCoombs", "Coombs"})
                db.execute(QStringLiteral("INSERT INTO %1 (INTDC, pnr, Aufnahme, erg, Wannein, Werein, codeVI, aktiv) VALUES (?, ?, ?, "
                                          "'negativ', ?, 12, 13, -1)")
                               .arg(QString::fromLatin1(t)),
                           {key + QString::fromLatin1(t), kHistoryPnr, auf, day + QStringLiteral("11:00:00")});
            const struct {
                const char* bereich;
                const char* bestimmung;
                const char* art;
            } readings[] = {{"DCMBS", "ID1", "IgG"}, {"DCMBS", "ID2", "C3d"}, {"MCMBS", "ID", "IgG"}, {"MCMBS", "ID", "C3d"},
                            {"ICTSGP", "ID", "A1"},  {"ICTSGP", "ID", "A2"},  {"ICTSGP", "ID", "B"},   {"ICTSGP", "ID", "0"}};
            int n = 0;
            for (const auto& r : readings)
                db.execute(QStringLiteral("INSERT INTO rohdata (introhdata, pnr, aufnahme, bereich, bestimmung, Gruppe, Art, Ergebnis, "
                                          "JJMM, aktiv) VALUES (?, ?, ?, ?, ?, 'Coombs', ?, '-', '2611', -1)"),
                           {key + QStringLiteral("R%1").arg(++n), kHistoryPnr, auf, QString::fromLatin1(r.bereich),
                            QString::fromLatin1(r.bestimmung), QString::fromLatin1(r.art)});
        }
    });
}

void asArchiveSite()
{
    asUser();
    makeHistoryPatient();
    hemora::settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    hemora::settings::setInteger(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    hemora::settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH1"));
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR "lindgau/");
}
void leaveArchiveSite()
{
    hemora::settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    hemora::gReportPath = QStringLiteral(HEMORA_TEMPLATES_DIR);
}

// The next document starts in a second of its own, as the run would wait for one.
void nextSecond()
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second) QThread::msleep(5);
}

void BM_ArchiveFindingsPrint(benchmark::State& state)
{
    asArchiveSite();
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    qint64 rows = 0;
    // The program's first print opens the connections later prints take from the pool (the run's
    // own, the printer assignment's, the report's source): one print before the timed ones, unless
    // BM_ArchiveFindingsPrintFirst times that first print in a fresh program.
    if (!firstOfAFreshProgram()) {
        QString auf = QStringLiteral("0010"), jobnr;
        HMLOCREP_1::lindgau::LINDGAU_bgrbef_dru(kHistoryPnr, auf, jobnr, 0, 0, 3, 0, 0, 0, db);
        nextSecond();
    }
    for (auto _ : state) {
        printers()->clear();
        QString auf = QStringLiteral("0010"), jobnr;
        HMLOCREP_1::lindgau::LINDGAU_bgrbef_dru(kHistoryPnr, auf, jobnr, 0, 0, 3, 0, 0, 0, db);
        state.PauseTiming();
        const char* newest = "SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE PNR = ? AND BEFUNDID = (SELECT MAX(BEFUNDID) FROM "
                             "LINDGAUBefundHeader WHERE PNR = ?)";
        rows = count(db, newest, {kHistoryPnr, kHistoryPnr});
        // Eight raw readings and three results of each of the ten admissions.
        const qint64 raw = count(db, (std::string(newest) + " AND BEREICH1 IN ('DETAIL_DCMBS', 'DETAIL_MCMBS', 'DETAIL_ICTSGP')").c_str(),
                                 {kHistoryPnr, kHistoryPnr});
        const qint64 results = count(db, (std::string(newest) + " AND BEREICH2 IN ('DirekterCoombs', 'MonospezifischerCoombs', 'ICT/SGP')").c_str(),
                                     {kHistoryPnr, kHistoryPnr});
        if (printers()->jobs().isEmpty() || raw != 80 || results != 30) {
            state.SkipWithError("the finding was not built whole");
            break;
        }
        keepPrints("ArchiveFindingsPrint");
        nextSecond();
        state.ResumeTiming();
    }
    leaveArchiveSite();
    state.SetLabel(std::to_string(rows) + " rows");
}

// A bare statement with any number of bound texts (a write; nothing is read).
void runWith(Bare& b, const std::string& sql, const std::vector<std::string>& values)
{
    if (b.lite) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(b.lite, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            b.fail(sqlite3_errmsg(b.lite));
            return;
        }
        int i = 1;
        for (const std::string& v : values) sqlite3_bind_text(st, i++, v.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) b.fail(sqlite3_errmsg(b.lite));
        return;
    }
    QSqlQuery q(QSqlDatabase::database(b.name, false));
    q.prepare(QString::fromStdString(sql));
    for (const std::string& v : values) q.addBindValue(QString::fromStdString(v));
    if (!q.exec()) b.fail(q.lastError().text().toStdString());
}

void BM_ArchiveFindingsPrintFloor(benchmark::State& state)
{
    asArchiveSite();
    std::vector<std::array<std::string, 13>> rows;
    {
        auto db = openSite();
        const hemora::db::Recordset rs = db.query(
            QStringLiteral("SELECT LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN, "
                           "HMRAUFNAHMEDATUM FROM LINDGAUBefundDetail WHERE PNR = ? AND BEFUNDID = (SELECT MAX(BEFUNDID) FROM "
                           "LINDGAUBefundHeader WHERE PNR = ?)"),
            {kHistoryPnr, kHistoryPnr});
        for (const auto& r : rs.rows()) {
            std::array<std::string, 13> v;
            for (int i = 0; i < 13; ++i) v[i] = r.at(i).toString().toStdString();
            rows.push_back(v);
        }
    }
    leaveArchiveSite();
    if (rows.empty()) {
        state.SkipWithError("no archive finding to copy");
        return;
    }
    QTemporaryDir dir;
    Bare b;
    int run = 0;
    // An id of this program's own: a site benchmarked again must not gather the floor's rows of
    // every earlier run under one id, where its read of the document reads them all.
    const std::string program = std::to_string(QDateTime::currentMSecsSinceEpoch());
    const std::string pnr = kHistoryPnr.toStdString();
    const auto print = [&] {
        // The rows the document is made of, each table read once by the patient: her master row,
        // admissions and wards, her readings, antibody findings and screenings, remarks, Coombs
        // results and raw readings.
        b.run("SELECT bgr, name, vorname, gebdat, gdat, geschlecht, svnr, rhposneg FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        b.run("SELECT aufnahme, kisnr, eindat, werein, wannein, Tagesnumm FROM patdat WHERE pnr = ? AND aktiv = -1", {pnr});
        b.run("SELECT s.aufnahme, s.stat, k.konto, k.abtname FROM pat_stat s LEFT JOIN konten k ON k.stat = s.stat WHERE s.pnr = ? AND "
              "s.aktiv = -1",
              {pnr});
        b.run("SELECT aufnahme, bgr, rh, kell, code1, code2, wanncode1, wanncode2, wanncode3, code3 FROM patbgr_a WHERE pnr = ? AND aktiv = -1",
              {pnr});
        b.run("SELECT aufnahme, befund, verdacht, wannein, code, codevi FROM ak_befun WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT "
              "aufnahme, erg, NULL, wannein, werein, codevi FROM ak_scree WHERE pnr = ? AND aktiv = -1",
              {pnr, pnr});
        b.run("SELECT aufnahme, anm1 FROM dat_an WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, anm FROM intanm WHERE pnr = ? AND "
              "aktiv = -1",
              {pnr, pnr});
        b.run("SELECT aufnahme, erg, wannein, werein, codevi FROM dcoombs WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, erg, "
              "wannein, werein, codevi FROM mcoombs WHERE pnr = ? AND aktiv = -1 UNION ALL SELECT aufnahme, erg, wannein, werein, codevi "
              "FROM coombs WHERE pnr = ? AND aktiv = -1",
              {pnr, pnr, pnr});
        b.run("SELECT aufnahme, bereich, bestimmung, gruppe, art, ergebnis FROM rohdata WHERE pnr = ? AND aktiv = -1", {pnr});
        // The same rows under a document id of their own, in one unit of work and forty rows a
        // statement (the writer stores each stretch's rows so).
        const std::string id = "FLOOR" + program + "_" + std::to_string(++run);
        b.begin();
        for (size_t from = 0; from < rows.size(); from += 40) {
            std::string sql = "INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, "
                              "WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM) VALUES ";
            std::vector<std::string> values;
            for (size_t i = from; i < std::min(rows.size(), from + 40); ++i) {
                sql += i == from ? "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
                values.push_back(id);
                values.insert(values.end(), rows[i].begin(), rows[i].end());
            }
            runWith(b, sql, values);
        }
        b.commit();
        b.run("SELECT BEREICH1, BEREICH2, WERT, WANNEIN, AUFNAHME, LFDNR FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND DRUCK_J_N = 'J'",
              {id});
        // The paper as a bare PDF of the same pages.
        writePrints(dir, "ArchiveFindingsPrint");
    };
    // One untimed round first, as the path prints once before its timed prints: the session's first
    // insert and read and the first PDF cost a cold round ~30 % more.
    print();
    // Each print after the same wait for a second of its own as the path's (untimed): a floor run
    // back to back starts with warm caches that a print after a pause never has.
    nextSecond();
    for (auto _ : state) {
        print();
        state.PauseTiming();
        nextSecond();
        state.ResumeTiming();
    }
    b.check(state);
    state.SetLabel(std::to_string(rows.size()) + " rows");
}

// ---- the antibody status of a patient with fifty admissions, as every caller's screen asks it

const QString kStatusPnr = QStringLiteral("AKSHIST");

void makeStatusPatient()
{
    SetUpSite own;
    auto& db = own.db;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ?"), {kStatusPnr})->toInt() > 0) return;
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) VALUES (?, 'Auer', "
                                  "'Hanna', '1951.02.03', '1951.02.03', 'W', '0 -', -1)"),
                   {kStatusPnr});
        for (int a = 1; a <= 50; ++a) {
            const QString auf = QStringLiteral("%1").arg(a, 4, 10, QLatin1Char('0'));
            const QString day = QDate(2022, 1, 1).addDays(a * 17).toString(QStringLiteral("yyyy.MM.dd"));
            const QString key = kStatusPnr + auf;
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, Eindat, Wannein, Werein, akstatus, aktiv) VALUES (?, ?, ?, ?, ?, "
                                      "12, 'Anti-D', -1)"),
                       {key, kStatusPnr, auf, day, day + QStringLiteral("08:00:00")});
            db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, befund, code, wannein, aktiv) VALUES (?, ?, ?, 0, "
                                      "'Anti-D; Anti-C', 12, ?, -1)"),
                       {key, kStatusPnr, auf, day + QStringLiteral("09:00:00")});
            db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, Wannein, Werein, aktiv) VALUES (?, ?, ?, ?, ?, 12, -1)"),
                       {key, kStatusPnr, auf, a % 2 ? QStringLiteral("POSITIV") : QStringLiteral("NEGATIV"), day + QStringLiteral("10:00:00")});
        }
    });
}

const char* const kNewestStatusDocument =
    "SELECT %1 FROM LINDGAUBefundDetail WHERE BEFUNDID = (SELECT MAX(BEFUNDID) FROM LINDGAUBefundHeader WHERE PNR = ?)";

void BM_AKStatus(benchmark::State& state)
{
    asUser();
    makeStatusPatient();
    hemora::settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // The main window stands, as at every caller's screen: the evaluation's pauses repaint it. Alone
    // the path found none shown, after the benchmarks that show it one (0.13-0.46 ms a pause).
    mainWindow();
    painted();
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    qint64 rows = 0;
    // Three rounds are timed: one before them, untimed, so none pays the process's first reads of
    // the archive's tables alone (the floor's first round likewise).
    {
        QString status, last;
        modLindgau4dll::AKStatus4Patient(kStatusPnr, status, last, QString(), 0, db);
        nextSecond();
    }
    for (auto _ : state) {
        QString status, last;
        modLindgau4dll::AKStatus4Patient(kStatusPnr, status, last, QString(), 0, db);
        state.PauseTiming();
        rows = db.scalar(QString::fromLatin1(kNewestStatusDocument).arg(QStringLiteral("COUNT(*)")), {kStatusPnr})->toLongLong();
        // Fifty findings, fifty screenings, two admission rows each, the stored status and the line.
        if (rows != 202 || !status.contains(QStringLiteral("Anti-D"))) {
            state.SkipWithError("the status document was not built whole");
            break;
        }
        nextSecond();
        state.ResumeTiming();
    }
    hemora::settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    state.SetLabel(std::to_string(rows) + " rows");
}

void BM_AKStatusFloor(benchmark::State& state)
{
    asUser();
    // Under the main window, as the path.
    mainWindow();
    painted();
    // The path's newest document copied: its header as the path inserts it (before the mark), its
    // request row and its rows.
    const QString headerColumns = QStringLiteral(
        "KH, PNR, AUFNAHME, VALIDSTATUS, HMRSTATUS, HMRSTATUSWANN, SENDESTATUS, BEGINNWANNEIN, ENDEWANNEIN, ERRORTEXT, ERRORNR, "
        "WANNEIN, VALIDWER, VALIDNAME, XMLVERSION, HEMORAVERSION, NAME, VORNAME, GEBDAT, GESCHLECHT, PID, AZ, STATION, BEFUNDDATEI, "
        "SENDENR, SVNR");
    std::vector<std::array<std::string, 13>> rows;
    std::vector<std::string> header;
    std::string requestAz;
    {
        auto db = openSite();
        const hemora::db::Recordset rs = db.query(
            QString::fromLatin1(kNewestStatusDocument)
                .arg(QStringLiteral("LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM")),
            {kStatusPnr});
        for (const auto& r : rs.rows()) {
            std::array<std::string, 13> v;
            for (int i = 0; i < 13; ++i) v[i] = r.at(i).toString().toStdString();
            rows.push_back(v);
        }
        const QString newest = QStringLiteral("(SELECT MAX(BEFUNDID) FROM LINDGAUBefundHeader WHERE PNR = ?)");
        const hemora::db::Recordset h =
            db.query(QStringLiteral("SELECT ") + headerColumns + QStringLiteral(" FROM LINDGAUBefundHeader WHERE BEFUNDID = ") + newest, {kStatusPnr});
        if (!h.isEOF())
            for (const QVariant& c : h.rows().front()) header.push_back(c.toString().toStdString());
        const hemora::db::Recordset k =
            db.query(QStringLiteral("SELECT AZ FROM LINDGAUBefundKommunikation WHERE BefundId = ") + newest, {kStatusPnr});
        if (!k.isEOF()) requestAz = k.rows().front().at(0).toString().toStdString();
    }
    const QStringList headerNames = headerColumns.split(QStringLiteral(", "));
    if (rows.empty() || header.size() != static_cast<size_t>(headerNames.size())) {
        state.SkipWithError("no status document to copy");
        return;
    }
    // As the path inserts the header; the mark below sets what the stored one carries now.
    const auto column = [&](const char* name) -> std::string& { return header[headerNames.indexOf(QLatin1String(name))]; };
    const std::string user = column("VALIDWER");
    column("VALIDSTATUS") = "TV";
    column("SENDESTATUS") = "WAIT";
    column("VALIDWER") = "";
    std::string headerInsert = "INSERT INTO LINDGAUBefundHeader (BEFUNDID, LFDNR, " + headerColumns.toStdString() + ") VALUES (?, '1'";
    for (qsizetype i = 0; i < headerNames.size(); ++i) headerInsert += ", ?";
    headerInsert += ")";
    QTemporaryDir dir;
    Bare b;
    int run = 0;
    // The path's writes in the path's units: the header, its request row ("WAIT") and the local
    // rows in one; the stored status (admission "0000") committed on its own; the status line
    // ("AKALL") with the header's mark in the last.
    const auto copy = [&] {
        // Of the moment, as the path's: a header id is taken once (a later run on the same site too).
        const std::string id = "AKSFLOOR" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")).toStdString() +
                               "_" + std::to_string(++run);
        const auto statusLine = [](const std::array<std::string, 13>& v) { return v[5].compare(0, 5, "AKALL") == 0; };
        const auto storedStatus = [&](const std::array<std::string, 13>& v) { return !statusLine(v) && v[3] == "0000"; };
        const auto insert = [&](const std::array<std::string, 13>& v) {
            b.run("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, "
                  "DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]});
        };
        b.begin();
        std::vector<std::string> values{id};
        values.insert(values.end(), header.begin(), header.end());
        runWith(b, headerInsert, values);
        b.run("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK, ANMerkung) VALUES (?, ?, 'WAIT', '')", {id, requestAz});
        for (const auto& v : rows)
            if (!statusLine(v) && !storedStatus(v)) insert(v);
        b.commit();
        for (const auto& v : rows)
            if (storedStatus(v)) insert(v);
        b.begin();
        for (const auto& v : rows)
            if (statusLine(v)) insert(v);
        b.run("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'NOSEND', VALIDWER = ?, VALIDNAME = '', VALIDSTATUS = '' WHERE BEFUNDID = ?",
              {user, id});
        b.commit();
    };
    copy();  // untimed, as the path's first round
    // Each round after the path's untimed wait for the next second: run back to back, the floor's
    // rounds found the caches and the core as the last round left them, the path's never do.
    for (auto _ : state) {
        copy();
        state.PauseTiming();
        nextSecond();
        state.ResumeTiming();
    }
    b.check(state);
    state.SetLabel(std::to_string(rows.size()) + " rows");
}

// ---- the blood-group work-list series of the queued new orders

// New orders queued as the admission store queues them.
void queueOrders(int n)
{
    auto db = openSite();
    for (const Admission& a : admissionsWithoutDetermination(db, n)) {
        Module5::write_to_Patbgr_a(a.pnr, a.aufnahme, db);
        short lfdnr = 0;
        Module5::write_to_patein(a.pnr, a.aufnahme, a.name, a.vorname, a.gebdat, QString(), a.sex, QString(), QString(),
                                         QString(), lfdnr, db);
    }
}
constexpr int kOrders = 10;  // a "10er Paket"

void BM_WorkListSeries(benchmark::State& state)
{
    asUser();
    const sitebench::AsWorkstation workstation;
    auto db = openSite();
    QString serie = QStringLiteral(" 1");
    // What earlier runs left queued (each admission store queues its order) is listed first, untimed,
    // as the floor's set-up lists it: each timed series lists its ten.
    {
        queueOrders(kOrders);
        short anzahl = 0;
        Module10::bgr_arbeitsliste(anzahl, serie, db);
    }
    long long statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queueOrders(kOrders);
        printers()->clear();
        const long long before = statementCounter();
        state.ResumeTiming();
        short anzahl = 0;
        Module10::bgr_arbeitsliste(anzahl, serie, db);
        statements += statementCounter() - before;
    }
    if (count(db, "SELECT COUNT(*) FROM patein WHERE aktiv = -1") != 0 || printers()->jobs().isEmpty())
        state.SkipWithError("the queue was not turned into a printed work list");
    else
        state.SetLabel(std::to_string(printers()->jobs().last().pages) + " page(s), statements " +
                       std::to_string(statements / std::max<long long>(1, state.iterations())));
}

// The series' floor: the queue read once; per order, in a unit of work of its own, its removal
// from the queue, the admission's day number, its request-list row and its release (these four
// statements prepared once for the series); then the series counter, the list's pending requests
// read and marked printed, and the list's pages as a bare PDF.
void BM_WorkListSeriesFloor(benchmark::State& state)
{
    asUser();
    // The request list's pages as a series of ten printed them (the second: the first may carry
    // what earlier runs left unprinted).
    for (int series = 0; series < 2; ++series) {
        queueOrders(kOrders);
        printers()->clear();
        auto db = openSite();
        QString serie = QStringLiteral(" 1");
        short anzahl = 0;
        Module10::bgr_arbeitsliste(anzahl, serie, db);
    }
    if (printers()->jobs().isEmpty()) {
        state.SkipWithError("the work list was not printed");
        return;
    }
    const hemora::reports::PrintJob job = printers()->jobs().last();
    QTemporaryDir dir;
    Bare b;
    state.SetLabel(std::to_string(job.pages) + " page(s)");
    for (auto _ : state) {
        state.PauseTiming();
        queueOrders(kOrders);
        std::vector<std::array<std::string, 4>> queued;
        {
            auto db = openSite();
            const hemora::db::Recordset rs = db.query(QStringLiteral("SELECT pnr, AUFNAHME, Name, lfdnr FROM patein WHERE aktiv = -1"));
            for (const auto& r : rs.rows())
                queued.push_back({r.at(0).toString().toStdString(), r.at(1).toString().toStdString(), r.at(2).toString().toStdString(),
                                  r.at(3).toString().toStdString()});
        }
        state.ResumeTiming();
        b.run("SELECT * FROM patein WHERE aktiv = -1 ORDER BY lfdnr");
        BareStatement dequeue(b, "DELETE FROM patein WHERE pnr = ? AND AUFNAHME = ? AND Name = ?"),
            day(b, "SELECT TAGESNUMM, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
            request(b, "INSERT INTO bgr_az (INTBGR_AZ, pnr, aufnahme, name, lfdnr, ANFDAT, druck, aktiv) VALUES (?, ?, ?, ?, ?, "
                       "'2026.11.30', 0, -1)"),
            release(b, "UPDATE patbgr_a SET intdruck = 0 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
        for (const auto& [pnr, auf, name, lfdnr] : queued) {
            b.begin();
            dequeue.run({pnr, auf, name});
            day.run({pnr, auf});
            request.run({pnr + auf + "F" + lfdnr, pnr, auf, name, lfdnr});
            release.run({pnr, auf});
            b.commit();
        }
        b.run("UPDATE heute SET lfdnr = lfdnr");
        b.run("SELECT INTBGR_AZ FROM bgr_az WHERE druck = 0 AND aktiv <> 0");
        b.run("UPDATE bgr_az SET druck = -1 WHERE druck = 0 AND aktiv <> 0");
        writePaperPdf(dir.filePath(QStringLiteral("floor.pdf")), job);
    }
    b.check(state);
}

}  // namespace

int main(int argc, char** argv)
{
    // A workstation of the barcode issue benchmark, started by it.
    if (argc >= 3 && std::string(argv[1]) == "--issue-workstation") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        unattended();
        QStringList units;
        for (int i = 3; i < argc; ++i) units << QString::fromLocal8Bit(argv[i]);
        return issueWorkstation(QString::fromLocal8Bit(argv[2]), units);
    }
    if (argc == 4 && std::string(argv[1]) == "--rebuild-workstation") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        unattended();
        return rebuildWorkstation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    return sitebench::run(argc, argv, [] {
        // The eight workstations run apart (HEMORA_BENCH_EIGHT=1): their counters are theirs alone,
        // so a report of the paths keeps one set of columns.
        if (qEnvironmentVariableIntValue("HEMORA_BENCH_EIGHT") == 1) {
            benchmark::RegisterBenchmark("BM_IssueByBarcodeEightWorkstations", BM_IssueByBarcodeEightWorkstations)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            return;
        }
        // The commits in this order: each consumes what its own set-up made.
        for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
                 {"BM_BloodGroupCommit", BM_BloodGroupCommit},
                 {"BM_BloodGroupCommitFloor", BM_BloodGroupCommitFloor},
                 {"BM_CrossmatchCommit", BM_CrossmatchCommit},
                 {"BM_CrossmatchCommitFloor", BM_CrossmatchCommitFloor},
                 {"BM_IssueBooking", BM_IssueBooking},
                 {"BM_IssueBookingFloor", BM_IssueBookingFloor}})
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(commits());
        benchmark::RegisterBenchmark("BM_FindingsPrint", BM_FindingsPrint)->Unit(benchmark::kMillisecond)->UseManualTime();
        benchmark::RegisterBenchmark("BM_FindingsPrintFloor", BM_FindingsPrintFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
        benchmark::RegisterBenchmark("BM_ArchiveFindingsPrint", BM_ArchiveFindingsPrint)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(firstOfAFreshProgram() ? 1 : 3);
        benchmark::RegisterBenchmark("BM_ArchiveFindingsPrintFloor", BM_ArchiveFindingsPrintFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
        // The program's first archive print, with the connections it opens.
        benchmark::RegisterBenchmark("BM_ArchiveFindingsPrintFirst",
                                     [](benchmark::State& state) { firstInAFreshProgram(state, "BM_ArchiveFindingsPrint"); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_AKStatus", BM_AKStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("BM_AKStatusFloor", BM_AKStatusFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("BM_WorkListSeries", BM_WorkListSeries)->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark("BM_WorkListSeriesFloor", BM_WorkListSeriesFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
    });
}
