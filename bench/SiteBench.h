// The generated site the path benchmarks run on, and the floor's bare connection to it.
//   HEMORA_BENCH_SITE   a site made by hemora-setup and hemora-sitegen (default: one is generated
//                       at HEMORA_BENCH_SCALE, default 0.01, in a temporary folder)
//   HEMORA_BENCH_ODBC   a connect string of a PostgreSQL database: the paths run there instead (an
//                       empty database gets the site and the generated data first); the floors run
//                       the same statements through a bare Qt ODBC query on a connection of their own
#pragma once
#include "app/Screens.h"
#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "reports/Printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTableWidget>
#include <optional>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

namespace sitebench {


// The PostgreSQL database of the run, empty when it runs on a SQLite file.
inline QString serverConnect() { return qEnvironmentVariable("HEMORA_BENCH_ODBC"); }
inline bool onServer() { return !serverConnect().isEmpty(); }

struct Site {
    QTemporaryDir dir;
    QString path;
    QString pnr, aufnahme;  // a patient with readings
    Site()
    {
        hemora::fillSiteSchema();
        hemora::settings::applyBuiltIns();
        hemora::sitegen::Options o;
        o.scale = qEnvironmentVariable("HEMORA_BENCH_SCALE", QStringLiteral("0.01")).toDouble();
        o.lastDay = QDate(2026, 11, 30);
        hemora::db::Database db;
        if (onServer()) {
            db = hemora::db::Database::openOdbc(serverConnect());
            if (!db.hasTableOrView(QStringLiteral("patstamm"))) {
                hemora::setup::createSite(db);
                hemora::sitegen::generate(db, o);
            } else {
                // A site filled ahead, perhaps by an earlier build: brought to this program's schema
                // and guard first, as a workstation's start brings it.
                hemora::setup::upgradeSite(db);
            }
        } else {
            path = qEnvironmentVariable("HEMORA_BENCH_SITE");
            if (path.isEmpty()) {
                path = dir.filePath(QStringLiteral("site.db"));
                auto fresh = hemora::db::Database::openSqlite(path, true);
                hemora::setup::createSite(fresh);
                hemora::sitegen::generate(fresh, o);
            }
            db = hemora::db::Database::openSqlite(path);
        }
        // A site the generator did not make (a reliability road's) may hold none: the site check runs there.
        const auto rs = db.query(QStringLiteral("SELECT pnr, aufnahme FROM rohdata WHERE bereich = 'KT' ORDER BY introhdata"));
        if (!rs.isEOF()) {
            pnr = rs.text(QStringLiteral("pnr"));
            aufnahme = rs.text(QStringLiteral("aufnahme"));
        }
        // The benchmarks' own rows go in as a site's set-up (outside units of work); the paths they
        // time pass the gates as the program's do.
        keeper = std::move(db);
        setUp.emplace(keeper, true);
    }
    hemora::db::Database keeper;
    std::optional<hemora::guard::SetUp> setUp;
};

inline Site& site()
{
    static Site s;
    return s;
}

// While it stands, the program's connections of the site work as a workstation's: without the
// benchmark's set-up outside units of work, whose end every unit of work on the server would send
// first (a `set_config` no workstation sends). Rows of the benchmark's own meanwhile go in through
// SetUpSite. Connections are handed the site's setting when they are taken: open the screens after it.
struct AsWorkstation {
    AsWorkstation() { site().setUp.reset(); }
    ~AsWorkstation() { site().setUp.emplace(site().keeper, true); }
    AsWorkstation(const AsWorkstation&) = delete;
    AsWorkstation& operator=(const AsWorkstation&) = delete;
};

// The site through the program's database layer, and the globals its screens open it from.
inline hemora::db::Database openSite()
{
    return onServer() ? hemora::db::Database::openOdbc(serverConnect()) : hemora::db::Database::openSqlite(site().path);
}
// A connection for the benchmark's own rows, written past the gates as a site's set-up; the paths
// it times run on connections of their own.
struct SetUpSite {
    hemora::db::Database db = openSite();
    hemora::guard::SetUp setUp{db};
};

inline void useSiteGlobals()
{
    hemora::gDbArt = onServer() ? QStringLiteral("SQLSERVER") : QStringLiteral("ACCESS");
    hemora::gDbName = onServer() ? QString() : site().path;
    hemora::gDbConnect = QStringLiteral("ODBC;") + serverConnect();
    // A server workstation's registry names its database kind: the work lists sort in its form.
    hemora::gDatabase = onServer() ? QStringLiteral("SQLSERVER") : QString();
}

// The floor's connection: the engine's own interface (SQLite's C API, or a bare Qt ODBC query on
// PostgreSQL) running statements with bound texts and reading every column of every row.
// The server's rows of an executed floor statement read as the bare ODBC interface gives them:
// every column as text into one buffer, as the file's floors read each column by SQLite's C
// interface (Qt's driver asks each text for its length first). -1: the driver refused a fetch.
inline int bareOdbcRows(QSqlQuery& q, std::vector<QStringList>* out)
{
    const QVariant handle = q.result()->handle();
    SQLHANDLE h = handle.isValid() ? *static_cast<SQLHANDLE const*>(handle.data()) : nullptr;
    const int columns = q.record().count();
    int rows = 0;
    static SQLWCHAR buf[4096];
    SQLRETURN r;
    while ((r = SQLFetch(h)) == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        QStringList row;
        for (int c = 1; c <= columns; ++c) {
            QString text;
            // A text longer than the buffer comes in pieces, each read whole.
            for (SQLRETURN got = SQL_SUCCESS_WITH_INFO; got == SQL_SUCCESS_WITH_INFO;) {
                SQLLEN ind = 0;
                got = SQLGetData(h, SQLUSMALLINT(c), SQL_C_WCHAR, buf, sizeof buf, &ind);
                if (got == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(got)) return -1;
                benchmark::DoNotOptimize(buf);
                if (ind == SQL_NULL_DATA) break;
                const bool more = ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf) - 2;
                if (out) text += QStringView(reinterpret_cast<const char16_t*>(buf), more ? qsizetype(std::size(buf)) - 1 : qsizetype(ind / 2));
                if (!more) break;
            }
            if (out) row << text;
        }
        if (out) out->push_back(std::move(row));
        ++rows;
    }
    return r == SQL_NO_DATA ? rows : -1;
}

struct Bare {
    sqlite3* lite = nullptr;
    QString name;
    std::string error;  // the first statement that failed: the floor's figure would not count
    Bare()
    {
        if (!onServer()) {
            sqlite3_open(site().path.toUtf8().constData(), &lite);
            // The durability the program's own connection runs with (the site file is in WAL mode).
            sqlite3_exec(lite, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            // The site's guard triggers call the program's function: the floor's writes pass as the
            // program's granted ones do.
            sqlite3_create_function_v2(lite, "hemora_guard", -1, SQLITE_UTF8, nullptr,
                                       [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr,
                                       nullptr);
            return;
        }
        static int counter = 0;
        name = QStringLiteral("bare_%1").arg(++counter);
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // Qt puts "DSN=" before a string naming neither driver nor server: give it the rest.
        QString c = serverConnect();
        if (!c.contains(QRegularExpression(QStringLiteral("(DRIVER|SERVER)\\s*="), QRegularExpression::CaseInsensitiveOption)))
            c.remove(QRegularExpression(QStringLiteral("^\\s*DSN\\s*="), QRegularExpression::CaseInsensitiveOption));
        q.setDatabaseName(c);
        q.open();
        // The site's guard triggers: the floor's writes pass as the program's granted ones do.
        if (q.isOpen()) QSqlQuery(QStringLiteral("SELECT set_config('hemora.setup', 'on', false)"), q);
    }
    ~Bare()
    {
        if (lite) sqlite3_close(lite);
        if (!name.isEmpty()) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    bool ok() { return lite || QSqlDatabase::database(name, false).isOpen(); }

    // Runs a statement with bound texts, reads every column, returns the rows read (kept as texts
    // in `out` when given).
    int run(const char* sql, std::initializer_list<std::string> params = {}, std::vector<QStringList>* out = nullptr)
    {
        int rows = 0;
        if (lite) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(lite, sql, -1, &st, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(lite));
            int i = 1;
            for (const std::string& p : params) sqlite3_bind_text(st, i++, p.c_str(), -1, SQLITE_TRANSIENT);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    benchmark::DoNotOptimize(text);
                    if (out) row << QString::fromUtf8(reinterpret_cast<const char*>(text));
                }
                if (out) out->push_back(std::move(row));
                ++rows;
            }
            sqlite3_finalize(st);
            return rc == SQLITE_DONE ? rows : fail(sqlite3_errmsg(lite));
        }
        QSqlQuery q(QSqlDatabase::database(name, false));
        q.setForwardOnly(true);
        q.prepare(QString::fromUtf8(sql));
        for (const std::string& p : params) q.addBindValue(QString::fromStdString(p));
        if (!q.exec()) return fail(q.lastError().text().toStdString());
        if (!q.isSelect()) return 0;
        rows = bareOdbcRows(q, out);
        return rows >= 0 ? rows : fail("a row could not be read");
    }
    int fail(const std::string& what)
    {
        if (error.empty()) error = what;
        return 0;
    }
    // Marks the run with the floor's failed statement.
    void check(benchmark::State& state) const
    {
        if (!error.empty()) state.SkipWithError(("floor statement failed: " + error).c_str());
    }
    void begin()
    {
        if (lite) sqlite3_exec(lite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        else QSqlDatabase::database(name, false).transaction();
    }
    void commit()
    {
        if (lite) sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
        else QSqlDatabase::database(name, false).commit();
    }
};

// Runs the event loop until what the last step changed stands painted: an item view lays its rows
// out on a zero timer and paints them a turn later, so a single turn leaves that paint to whatever
// runs next (a path's timed press, when the step was its untimed preparation).
inline void painted()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A path run in a fresh program for its first run alone (firstInAFreshProgram): the path then
// runs no untimed first run of its own before the timed ones.
inline bool firstOfAFreshProgram() { return qEnvironmentVariableIsSet("HEMORA_BENCH_FIRST"); }

// A path's first run in this program started again for it alone, so its first prints, statements
// and windows count as a person meets them after the log-on.
inline void firstInAFreshProgram(benchmark::State& state, const char* path)
{
    const QByteArray name = QByteArray(path) + '/';
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!onServer()) env.insert(QStringLiteral("HEMORA_BENCH_SITE"), site().path);
        env.insert(QStringLiteral("HEMORA_BENCH_COMMITS"), QStringLiteral("1"));
        env.insert(QStringLiteral("HEMORA_BENCH_FIRST"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^") + QString::fromLatin1(name),
                                                              QStringLiteral("--benchmark_format=csv")});
        double ms = -1;
        const bool ran = child.waitForFinished(300000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        const QByteArray out = child.readAllStandardOutput();
        if (ran)
            for (const QByteArray& line : out.split('\n')) {
                const QList<QByteArray> f = line.split(',');
                // name, iterations, real_time (ms), ..., error_occurred: a run that failed gives no time.
                if (f.size() > 8 && f.at(0).contains(name) && f.at(8).trimmed().isEmpty()) ms = f.at(2).toDouble();
            }
        if (ms < 0) {
            // Its own words, for the run's error stream.
            fprintf(stderr, "%s in a fresh program:\n%s\n%s\n", path, out.right(2000).constData(),
                    child.readAllStandardError().right(2000).constData());
            state.SkipWithError("the fresh program's first run of the path did not run");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// The bare write of a recorded print in the faces its paper carries: each line in its own line's
// family and face (a bold title stays bold), at one size, on as many pages as the print had. A
// paper with a regular and a bold face embeds both, as the print's own PDF does.
inline void writePaperPdf(const QString& file, const hemora::reports::PrintJob& job)
{
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&pdf);
    const int pages = std::max(1, job.pages);
    const qsizetype perPage = (job.text.size() + pages - 1) / pages;
    for (int page = 0; page < pages; ++page) {
        if (page) pdf.newPage();
        int y = 300;
        for (qsizetype i = page * perPage; i < std::min(job.text.size(), (page + 1) * perPage); ++i) {
            QFont face = i < job.fonts.size() ? job.fonts.at(i) : QFont();
            face.setPointSize(10);
            if (painter.font() != face) painter.setFont(face);
            painter.drawText(300, y, job.text.at(i));
            y += 220;
        }
    }
}

// A floor's bare list on a window that stays open: the rows read put into a plain table of the
// screen's visible columns and painted once, as a screen showing its refilled list must.
class BareList {
public:
    explicit BareList(int columns, QSize size = QSize(1280, 900)) : table_(0, columns)
    {
        table_.resize(size);
        table_.show();
        QCoreApplication::processEvents();
    }
    // `pick`: the columns of the rows read that the screen shows, in its order (default: the first).
    void show(const std::vector<QStringList>& rows, const QList<int>& pick = {})
    {
        table_.setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < table_.columnCount(); ++c) {
                if (!table_.item(r, c)) table_.setItem(r, c, new QTableWidgetItem);
                table_.item(r, c)->setText(rows[size_t(r)].value(pick.isEmpty() ? c : pick.value(c, -1)));
            }
        // The cells themselves: a repaint of the frame alone leaves the list's viewport as it was.
        table_.viewport()->update();
        table_.repaint();
    }

private:
    QTableWidget table_;
};


// The statements the program's database layer ran so far.
inline long long& statementCounter()
{
    static long long n = 0;
    return n;
}

// The statements a path ran per iteration, counted while it was timed; in the label (a counter of
// some benchmarks only would break the CSV output the site script reads).
class StatementCount {
public:
    void resume() { from_ = statementCounter(); }
    void pause() { total_ += statementCounter() - from_; }
    void report(benchmark::State& state) const
    {
        if (state.iterations() > 0)
            state.SetLabel("statements " + std::to_string(double(total_) / double(state.iterations())).substr(0, 6));
    }

private:
    long long from_ = 0, total_ = 0;
};

// A floor's statement prepared once and bound again per row: the bare means of a path that runs
// the same statement for each row.
struct BareStatement {
    Bare& b;
    sqlite3_stmt* lite = nullptr;
    std::optional<QSqlQuery> q;
    BareStatement(Bare& bare, const char* sql) : b(bare)
    {
        if (b.lite) {
            if (sqlite3_prepare_v2(b.lite, sql, -1, &lite, nullptr) != SQLITE_OK) b.fail(sqlite3_errmsg(b.lite));
            return;
        }
        q.emplace(QSqlDatabase::database(b.name, false));
        q->setForwardOnly(true);
        if (!q->prepare(QString::fromUtf8(sql))) b.fail(q->lastError().text().toStdString());
    }
    ~BareStatement() { sqlite3_finalize(lite); }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;
    // Runs it with bound texts, reads every column, returns the rows read.
    int run(std::initializer_list<std::string> params)
    {
        int rows = 0;
        if (b.lite) {
            if (!lite) return 0;
            int i = 1;
            for (const std::string& p : params) sqlite3_bind_text(lite, i++, p.c_str(), -1, SQLITE_TRANSIENT);
            int rc;
            while ((rc = sqlite3_step(lite)) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(lite); ++c) benchmark::DoNotOptimize(sqlite3_column_text(lite, c));
                ++rows;
            }
            sqlite3_reset(lite);
            return rc == SQLITE_DONE ? rows : b.fail(sqlite3_errmsg(b.lite));
        }
        int i = 0;
        for (const std::string& p : params) q->bindValue(i++, QString::fromStdString(p));
        if (!q->exec()) return b.fail(q->lastError().text().toStdString());
        if (q->isSelect()) rows = bareOdbcRows(*q, nullptr);
        if (rows < 0) return b.fail("a row could not be read");
        q->finish();
        return rows;
    }
};

// No window waits for a person: dialogs answered by their default, an error window ends the run;
// the service slots filled as at start-up.
inline void unattended()
{
    platform::script::begin();
    hemora::ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        fprintf(stderr, "%s\n", qPrintable(protocol));
        std::abort();
    });
    hemora::registerScreens();
}

// The benchmarks' program: offscreen, unattended, the site made before the first benchmark.
// `registerMore` adds benchmarks that need the site to size themselves.
template <class F>
int run(int argc, char** argv, F registerMore)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HEMORA_HOME", home.path().toLocal8Bit());
    unattended();
    // Every statement is counted (statementCount(), the paths' "statements" counter).
    // HEMORA_BENCH_SLOW_MS: each statement that ended more than that many milliseconds after the
    // one before is named on the error stream (the time between includes the program's own work):
    // where a path grows faster than its floor, its query plans are the place to look.
    hemora::db::setStatementWatcher([](const hemora::db::Database&, const QString& sql) {
        ++statementCounter();
        static const bool watch = qEnvironmentVariableIsSet("HEMORA_BENCH_SLOW_MS");
        if (!watch) return;
        static QElapsedTimer since;
        static const double limit = qEnvironmentVariable("HEMORA_BENCH_SLOW_MS").toDouble();
        const double ms = since.isValid() ? double(since.nsecsElapsed()) / 1e6 : 0;
        if (ms > limit) fprintf(stderr, "SLOW %8.2f ms  %s\n", ms, qPrintable(sql.simplified()));
        since.start();
    });
    benchmark::Initialize(&argc, argv);
    site();
    registerMore();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace sitebench
