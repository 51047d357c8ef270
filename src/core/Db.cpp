#include "core/Db.h"

#include "core/HemoraError.h"
#include "core/Settings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <QSqlRecord>
#include <QThread>
#include <sqlite3.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <sql.h>
#include <sqlext.h>

namespace hemora::db {

namespace {

QAtomicInt connectionCounter;

const QString kServerKinds[] = {QStringLiteral("ORACLE"), QStringLiteral("INFORMIX"), QStringLiteral("SQLSERVER")};

bool isServerKind(const QString& dbArt)
{
    for (const auto& k : kServerKinds)
        if (dbArt == k) return true;  // case-sensitive, as the kind was always written
    return false;
}

// ---- SQLite functions of the original dialect ----

QString argText(sqlite3_value* v)
{
    const auto* t = reinterpret_cast<const char16_t*>(sqlite3_value_text16(v));
    return t ? QString::fromUtf16(t, sqlite3_value_bytes16(v) / 2) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnUcase(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    resultText(c, argText(v[0]).toUpper());
}
void fnLcase(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    resultText(c, argText(v[0]).toLower());
}
void fnLen(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    sqlite3_result_int(c, static_cast<int>(argText(v[0]).size()));
}
void fnLeft(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    resultText(c, argText(v[0]).left(qMax(0, sqlite3_value_int(v[1]))));
}
void fnRight(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    resultText(c, argText(v[0]).right(qMax(0, sqlite3_value_int(v[1]))));
}
void fnMid(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    const QString s = argText(v[0]);
    const int start = qMax(1, sqlite3_value_int(v[1]));
    resultText(c, n > 2 ? s.mid(start - 1, qMax(0, sqlite3_value_int(v[2]))) : s.mid(start - 1));
}
void fnNz(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) != SQLITE_NULL) return sqlite3_result_value(c, v[0]);
    if (n > 1) return sqlite3_result_value(c, v[1]);
    sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}
void fnCstr(sqlite3_context* c, int n, sqlite3_value** v)
{
    if (anyNull(n, v)) return sqlite3_result_null(c);
    resultText(c, argText(v[0]));
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

void registerSqliteFunctions(sqlite3* h)
{
    struct F { const char* name; int args; void (*fn)(sqlite3_context*, int, sqlite3_value**); };
    static const F fns[] = {
        {"ucase", 1, fnUcase}, {"lcase", 1, fnLcase}, {"len", 1, fnLen}, {"hm_left", 2, fnLeft},
        {"hm_right", 2, fnRight}, {"mid", 2, fnMid}, {"mid", 3, fnMid}, {"nz", 1, fnNz}, {"nz", 2, fnNz},
        {"cstr", 1, fnCstr},
    };
    for (const auto& f : fns)
        sqlite3_create_function_v2(h, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr,
                                   nullptr, nullptr);
}

// ---- errors ----

QString firstWord(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)"));
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// The SQLSTATEs of the last call on an ODBC handle (Qt reports only the driver's native number).
QString odbcStates(const QVariant& handle, SQLSMALLINT type)
{
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return {};
    SQLHANDLE h = *static_cast<SQLHANDLE const*>(handle.data());
    if (!h) return {};
    QStringList states;
    for (SQLSMALLINT i = 1; i <= 3; ++i) {
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLCHAR msg[2];
        SQLSMALLINT len = 0;
        const SQLRETURN r = SQLGetDiagRecA(type, h, i, state, &native, msg, sizeof msg, &len);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        states << QString::fromLatin1(reinterpret_cast<const char*>(state), 5);
    }
    return states.join(QLatin1Char(';'));
}

[[noreturn]] void raise(const QSqlError& e, const QString& sql, bool server, const QString& states = {})
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    text = maskConnect(text);
    const QString native = server && !states.isEmpty() ? states : e.nativeErrorCode();
    if (!server) {
        const int code = native.toInt();
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw HemoraError(err::Locked, text, native, sql);
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY ||
            text.contains(QLatin1String("UNIQUE constraint")))
            throw HemoraError(err::DuplicateKey, text, native, sql);
        if (text.contains(QLatin1String("syntax error"))) {
            const QString verb = firstWord(sql);
            const long n = verb == QLatin1String("UPDATE") ? err::SyntaxUpdate
                           : verb == QLatin1String("INSERT") ? err::SyntaxInsert
                                                             : err::SyntaxQueryExpr;
            throw HemoraError(n, text, native, sql);
        }
        throw HemoraError(err::DbEngine, text, native, sql);
    }
    // ODBC: the native code carries the SQLSTATE(s).
    if (native.contains(QLatin1String("23505"))) throw HemoraError(err::DuplicateKey, text, native, sql);
    // A text longer than its column: the server refuses it, as the original engine did.
    if (native.contains(QLatin1String("22001"))) throw HemoraError(err::FieldTooSmall, text, native, sql);
    if (native.contains(QLatin1String("40001")) || native.contains(QLatin1String("40P01")))
        throw HemoraError(err::SerializationFailure, text, native, sql);
    if (native.startsWith(QLatin1String("08")) || native.contains(QLatin1String(";08")) ||
        native.contains(QLatin1String("57P01")))
        throw HemoraError(err::ObjectInvalid, text, native, sql);
    throw HemoraError(err::OdbcCallFailed, text, native, sql);
}

bool isTransient(long number) { return number == err::Locked || number == err::SerializationFailure; }

[[noreturn]] void raiseLite(sqlite3* h, const QString& sql)
{
    raise(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                    QString::number(sqlite3_extended_errcode(h))),
          sql, false);
}

// A column's value as the Qt driver gives it, without its per-value bookkeeping.
QVariant liteValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: {
        // The file holds UTF-8: converting it here spares SQLite's own UTF-16 copy.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(st, i)));
    }
    }
}

void liteBind(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString t = v.toString();
        sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

StatementWatcher gWatcher = nullptr;

}  // namespace

QString maskConnect(const QString& connect)
{
    static const QRegularExpression re(QStringLiteral("((?:PWD|PASSWORD)\\s*=\\s*)(\\{[^}]*\\}|[^;]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = connect;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

QVariant bindValue(const QVariant& v)
{
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    return v;
}

// ---- Database ----

void setStatementWatcher(StatementWatcher watcher) { gWatcher = watcher; }

namespace {

// The local file's own forward-only reader, per connection: each statement is prepared once and
// its rows are read without the Qt driver's per-value bookkeeping.
struct LiteReader {
    sqlite3* handle = nullptr;
    QHash<QString, sqlite3_stmt*> statements;
    ~LiteReader()
    {
        for (sqlite3_stmt* st : std::as_const(statements)) sqlite3_finalize(st);
    }
};

QMutex liteMutex;
std::map<QString, std::unique_ptr<LiteReader>>& liteReaders()
{
    static std::map<QString, std::unique_ptr<LiteReader>> readers;
    return readers;
}

LiteReader* liteReader(const QString& connection)
{
    QMutexLocker lock(&liteMutex);
    const auto it = liteReaders().find(connection);
    return it == liteReaders().end() ? nullptr : it->second.get();
}

void closeConnection(const QString& name, bool server)
{
    if (!server) {  // the reader's statements go before the connection
        QMutexLocker lock(&liteMutex);
        liteReaders().erase(name);
    }
    {
        QSqlDatabase q = QSqlDatabase::database(name, false);
        if (q.isOpen()) q.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// ---- Idle connections ----
// Many single operations open a connection of their own (a unit's repair, each print), as the
// record-set layer of the system's platform let them do cheaply by keeping closed connections for
// the next open; a log-on to the server costs about 100 ms. A closed handle's connection waits here
// for the next open of the same database on the application's thread. Never handed out again: one
// closed inside a unit of work or made read-only, one whose server session has gone, one whose file
// was replaced or removed. All are closed with the application.

struct IdleConnection {
    QString key;
    QString name;
    bool server = false;
    dev_t device = 0;  // the local file's identity when it was opened
    ino_t inode = 0;
    std::chrono::steady_clock::time_point since;
};

constexpr std::size_t kIdlePerDatabase = 4;
constexpr std::size_t kIdleInAll = 8;  // each keeps files or a socket open
constexpr auto kIdleLifetime = std::chrono::minutes(10);

std::vector<IdleConnection>& idleConnections()
{
    static std::vector<IdleConnection> idle;
    return idle;
}
bool drainRegistered = false;

void drainIdleConnections()
{
    auto& idle = idleConnections();
    for (const auto& c : idle) closeConnection(c.name, c.server);
    idle.clear();
}

void drainAtQuit()
{
    drainIdleConnections();
    drainRegistered = false;  // a later application registers again
}

bool poolingThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && !QCoreApplication::closingDown() && QThread::currentThread() == app->thread();
}

// The local file's identity (device, inode) behind a key "lite\n<path>"; nothing when it is gone.
std::optional<std::pair<dev_t, ino_t>> fileOf(const QString& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(key.section(QLatin1Char('\n'), 1)).constData(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// The local connection is open and outside any transaction (a BEGIN of its own included).
bool liteAtRest(const QString& name)
{
    LiteReader* lite = liteReader(name);
    return lite && sqlite3_get_autocommit(lite->handle) != 0;
}

const QString kPeerKey = QStringLiteral("peer\n");

// Seconds from the settings; the built-in values hold before the site's settings are loaded.
int loginTimeout() { return std::max<int>(0, settings::integer(QStringLiteral("ODBC_LOGIN_TIMEOUT"))); }
int peerStatementTimeout() { return std::max<int>(0, settings::integer(QStringLiteral("ODBC_STATEMENT_TIMEOUT"))); }

// The time limit of a prepared ODBC statement; a driver that cannot limit runs it without one.
void limitStatement(const QSqlQuery& query, int seconds)
{
    if (seconds <= 0) return;
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return;
    if (SQLHANDLE h = *static_cast<SQLHANDLE const*>(handle.data()))
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

bool alive(const IdleConnection& c)
{
    if (!c.server) return fileOf(c.key) == std::pair{c.device, c.inode} && liteAtRest(c.name);
    QSqlQuery probe(QSqlDatabase::database(c.name, false));
    if (!probe.prepare(QStringLiteral("SELECT 1"))) return false;
    if (c.key.startsWith(kPeerKey)) limitStatement(probe, peerStatementTimeout());
    return probe.exec() && probe.next();
}

void expireIdle()
{
    auto& idle = idleConnections();
    const auto now = std::chrono::steady_clock::now();
    for (auto it = idle.begin(); it != idle.end();) {
        if (now - it->since > kIdleLifetime) {
            closeConnection(it->name, it->server);
            it = idle.erase(it);
        } else {
            ++it;
        }
    }
}

// The newest idle connection of `key` that still works; empty when there is none.
QString takeIdle(const QString& key)
{
    if (!poolingThread()) return {};
    expireIdle();
    auto& idle = idleConnections();
    for (auto it = idle.end(); it != idle.begin();) {
        --it;
        if (it->key != key) continue;
        const IdleConnection c = *it;
        idle.erase(it);
        if (alive(c)) return c.name;
        closeConnection(c.name, c.server);
        return takeIdle(key);
    }
    return {};
}

bool giveIdle(const QString& key, const QString& name, bool server)
{
    if (!poolingThread()) return false;
    IdleConnection c{key, name, server, 0, 0, std::chrono::steady_clock::now()};
    if (!server) {
        const auto file = fileOf(key);
        if (!file || !liteAtRest(name)) return false;
        std::tie(c.device, c.inode) = *file;
    }
    auto& idle = idleConnections();
    std::size_t same = 0;
    for (const auto& i : idle) same += i.key == key;
    if (same >= kIdlePerDatabase || idle.size() >= kIdleInAll) {
        const auto oldest = same >= kIdlePerDatabase
                                ? std::find_if(idle.begin(), idle.end(), [&](const IdleConnection& i) { return i.key == key; })
                                : idle.begin();
        closeConnection(oldest->name, oldest->server);
        idle.erase(oldest);
    }
    idle.push_back(std::move(c));
    if (!drainRegistered) {
        qAddPostRoutine(drainAtQuit);
        drainRegistered = true;
    }
    return true;
}

}  // namespace

Database::~Database() { close(); }

Database::Database(Database&& o) noexcept { *this = std::move(o); }

Database& Database::operator=(Database&& o) noexcept
{
    if (this != &o) {
        close();
        connectionName_ = std::exchange(o.connectionName_, QString());
        dbArt_ = o.dbArt_;
        describe_ = o.describe_;
        poolKey_ = std::exchange(o.poolKey_, QString());
        server_ = o.server_;
        closed_ = std::exchange(o.closed_, false);
        engine_ = o.engine_;
        txDepth_ = std::exchange(o.txDepth_, 0);
        statementTimeout_ = o.statementTimeout_;
    }
    return *this;
}

Database Database::open(const QString& dbArt, const QString& name, const QString& connect)
{
    if (isServerKind(dbArt)) {
        QString c = connect.trimmed();
        if (c.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)) c = c.mid(5);
        const bool namesSource = c.contains(QRegularExpression(QStringLiteral("(^|;)\\s*(DRIVER|DSN|FILEDSN)\\s*="),
                                                               QRegularExpression::CaseInsensitiveOption));
        if (!namesSource && !name.isEmpty()) c = QStringLiteral("DSN=") + name + (c.isEmpty() ? QString() : QLatin1Char(';') + c);
        return openOdbc(c, dbArt);
    }
    Database d = openSqlite(name, false);
    d.dbArt_ = dbArt;
    return d;
}

Database Database::openSqlite(const QString& path, bool create)
{
    if (path.isEmpty() || (!create && !QFileInfo::exists(path)))
        throw HemoraError(err::FileNotFoundDb, err::text(err::FileNotFoundDb) + QStringLiteral(" (") + path + QLatin1Char(')'));
    Database d;
    d.dbArt_ = QStringLiteral("ACCESS");
    d.describe_ = path;
    d.engine_ = schema::Engine::SQLite;
    d.poolKey_ = QStringLiteral("lite\n") + QFileInfo(path).absoluteFilePath();
    d.connectionName_ = takeIdle(d.poolKey_);
    if (!d.connectionName_.isEmpty()) return d;
    d.connectionName_ = QStringLiteral("hemora_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d.connectionName_);
        q.setDatabaseName(path);
        q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!q.open()) {
            const QSqlError e = q.lastError();
            q = QSqlDatabase();
            QSqlDatabase::removeDatabase(d.connectionName_);
            d.connectionName_.clear();
            throw HemoraError(err::CannotOpenDb, maskConnect(e.text()), e.nativeErrorCode(), path);
        }
        sqlite3* h = sqliteHandle(q);
        if (h) {
            registerSqliteFunctions(h);
            auto reader = std::make_unique<LiteReader>();
            reader->handle = h;
            QMutexLocker lock(&liteMutex);
            liteReaders()[d.connectionName_] = std::move(reader);
        }
    }
    // Several workstations share one file: readers never block the writer.
    d.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    d.executePassThrough(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return d;
}

Database Database::openPeer(const QString& connect, const QString& dbArt) { return openServer(connect, dbArt, true); }

Database Database::openOdbc(const QString& connect, const QString& dbArt) { return openServer(connect, dbArt, false); }

Database Database::openServer(const QString& connect, const QString& dbArt, bool peer)
{
    Database d;
    d.dbArt_ = dbArt;
    d.server_ = true;
    d.describe_ = maskConnect(connect);
    // PostgreSQL is the server we run and test on; its DDL is the one rendered for servers.
    d.engine_ = schema::Engine::PostgreSQL;
    d.statementTimeout_ = peer ? peerStatementTimeout() : 0;
    d.poolKey_ = (peer ? kPeerKey : QStringLiteral("odbc\n")) + connect;
    d.connectionName_ = takeIdle(d.poolKey_);
    if (!d.connectionName_.isEmpty()) return d;
    d.connectionName_ = QStringLiteral("hemora_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), d.connectionName_);
        // Qt's driver puts "DSN=" before a string that names neither DRIVER= nor SERVER=, so a
        // string that begins with the data source would reach the driver manager as "DSN=DSN=...".
        static const QRegularExpression driverOrServer(QStringLiteral("(DRIVER|SERVER)\\s*="), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression leadingDsn(QStringLiteral("^\\s*DSN\\s*="), QRegularExpression::CaseInsensitiveOption);
        QString qtConnect = connect;
        if (!connect.contains(driverOrServer) && !connect.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
            qtConnect.remove(leadingDsn);
        q.setDatabaseName(qtConnect);
        if (const int seconds = loginTimeout(); seconds > 0)
            q.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(seconds));
        if (!q.open()) {
            const QSqlError e = q.lastError();
            q = QSqlDatabase();
            QSqlDatabase::removeDatabase(d.connectionName_);
            d.connectionName_.clear();
            throw HemoraError(err::CannotOpenDb, maskConnect(e.text()), e.nativeErrorCode(), d.describe_);
        }
    }
    return d;
}

bool Database::isOpen() const { return isSet() && !closed_ && QSqlDatabase::database(connectionName_, false).isOpen(); }

void Database::close()
{
    if (connectionName_.isEmpty()) return;
    const bool keep = !closed_ && txDepth_ == 0 && !poolKey_.isEmpty() &&
                      QSqlDatabase::database(connectionName_, false).isOpen() &&
                      giveIdle(poolKey_, connectionName_, server_);
    if (!keep) closeConnection(connectionName_, server_);
    connectionName_.clear();
    poolKey_.clear();
    closed_ = true;
    txDepth_ = 0;
}

void Database::closeIdleConnections()
{
    if (poolingThread()) drainIdleConnections();
}

QString Database::describe() const { return describe_; }

QSqlDatabase Database::qt() const
{
    checkUsable();
    return QSqlDatabase::database(connectionName_, false);
}

void Database::checkUsable() const
{
    if (closed_) throw HemoraError(err::ObjectInvalid);
    if (connectionName_.isEmpty()) throw HemoraError(err::ObjectNotSet);
}

QString Database::prepareLocal(const QString& sql) const
{
    // LEFT and RIGHT are keywords of the local engine; as functions they become hm_left / hm_right.
    if (sql.indexOf(QLatin1String("left"), 0, Qt::CaseInsensitive) < 0 &&
        sql.indexOf(QLatin1String("right"), 0, Qt::CaseInsensitive) < 0)
        return sql;
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            qsizetype k = j;
            while (k < n && sql[k].isSpace()) ++k;
            const bool call = k < n && sql[k] == QLatin1Char('(');
            if (call && word.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) out += QLatin1String("hm_left");
            else if (call && word.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) out += QLatin1String("hm_right");
            else out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

int Database::run(const QString& sql, const Params& params, bool local)
{
    checkUsable();
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    const QString text = local && !server_ ? prepareLocal(sql) : sql;
    QSqlQuery query(q);
    bool ok;
    if (params.isEmpty() && statementTimeout_ <= 0) {
        ok = query.exec(text);
    } else {
        ok = query.prepare(text);
        if (ok) {
            limitStatement(query, statementTimeout_);
            for (int i = 0; i < params.size(); ++i) query.bindValue(i, bindValue(params[i]));
            ok = query.exec();
        }
    }
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query.numRowsAffected();
}

int Database::execute(const QString& sql, const Params& params) { return run(sql, params, true); }

int Database::executePassThrough(const QString& sql, const Params& params) { return run(sql, params, false); }

QSqlQuery Database::runRead(const QString& sql, const Params& params)
{
    checkUsable();
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    const QString text = server_ ? sql : prepareLocal(sql);
    QSqlQuery query(q);
    query.setForwardOnly(true);
    bool ok = query.prepare(text);
    if (ok) {
        limitStatement(query, statementTimeout_);
        for (int i = 0; i < params.size(); ++i) query.bindValue(i, bindValue(params[i]));
        ok = query.exec();
    }
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query;
}

Recordset Database::query(const QString& sql, const Params& params)
{
    QSqlQuery query = runRead(sql, params);
    QStringList cols;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
    std::vector<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) row << query.value(i);
        rows.push_back(std::move(row));
    }
    if (query.lastError().isValid()) raise(query.lastError(), sql, server_);
    return Recordset(std::move(cols), std::move(rows));
}

void Database::forEachRow(const QString& sql, const Params& params, const std::function<void(const QVariantList& values)>& row)
{
    checkUsable();
    if (LiteReader* lite = server_ ? nullptr : liteReader(connectionName_)) {
        sqlite3* h = lite->handle;
        sqlite3_stmt* st = lite->statements.value(sql);
        sqlite3_stmt* own = nullptr;  // a statement read again from inside its own rows is prepared apart
        if (!st || sqlite3_stmt_busy(st)) {
            const QString text = prepareLocal(sql);
            sqlite3_stmt* fresh = nullptr;
            if (sqlite3_prepare16_v3(h, text.utf16(), static_cast<int>(text.size() * 2), st ? 0 : SQLITE_PREPARE_PERSISTENT,
                                     &fresh, nullptr) != SQLITE_OK) {
                sqlite3_finalize(fresh);
                raiseLite(h, sql);
            }
            if (st) own = fresh;
            else lite->statements.insert(sql, fresh);
            st = fresh;
        }
        struct Done {
            sqlite3_stmt* st;
            bool own;
            ~Done()
            {
                if (own) {
                    sqlite3_finalize(st);
                    return;
                }
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
            }
        } done{st, own != nullptr};
        for (int i = 0; i < params.size(); ++i) liteBind(st, i + 1, bindValue(params[i]));
        const int columns = sqlite3_column_count(st);
        QVariantList values(columns);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) values[i] = liteValue(st, i);
            row(values);
        }
        if (rc != SQLITE_DONE) raiseLite(h, sql);
        if (gWatcher) gWatcher(*this, sql);
        return;
    }
    QSqlQuery query = runRead(sql, params);
    const int columns = query.record().count();
    QVariantList values(columns);
    while (query.next()) {
        for (int i = 0; i < columns; ++i) values[i] = query.value(i);
        row(values);
    }
    if (query.lastError().isValid()) raise(query.lastError(), sql, server_);
}

std::optional<QVariant> Database::scalar(const QString& sql, const Params& params)
{
    Recordset rs = query(sql, params);
    if (rs.isEOF() || rs.columns().isEmpty()) return std::nullopt;
    return rs.field(0);
}

void Database::transaction(const std::function<void()>& body, int attempts)
{
    checkUsable();
    if (txDepth_ > 0) {
        body();
        return;
    }
    const auto rollback = [this] {
        txDepth_ = 0;
        if (!isSet() || closed_) return;
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        if (server_) {
            q.rollback();
        } else {
            QSqlQuery rb(q);
            rb.exec(QStringLiteral("ROLLBACK"));
        }
    };
    for (int attempt = 1;; ++attempt) {
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        try {
            if (server_) {
                if (!q.transaction()) raise(q.lastError(), QStringLiteral("BEGIN"), true);
            } else {
                executePassThrough(QStringLiteral("BEGIN IMMEDIATE"));
            }
            txDepth_ = 1;
            body();
            txDepth_ = 0;
            if (server_) {
                if (!q.commit())
                    raise(q.lastError(), QStringLiteral("COMMIT"), true, odbcStates(q.driver()->handle(), SQL_HANDLE_DBC));
            } else {
                executePassThrough(QStringLiteral("COMMIT"));
            }
            return;
        } catch (const HemoraError& e) {
            rollback();
            if (!isTransient(e.number()) || attempt >= attempts) throw;
            QThread::msleep(static_cast<unsigned long>(25 * attempt * attempt));
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void Database::setReadOnly()
{
    poolKey_.clear();  // a session that only reads is no connection for the next open
    executePassThrough(server_ ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                               : QStringLiteral("PRAGMA query_only = ON"));
}

void Database::createSchema(const schema::Catalog& catalog)
{
    const QStringList statements = catalog.createStatements(engine_);
    transaction([&] {
        for (const auto& s : statements) execute(s);
    });
}

int Database::schemaVersion()
{
    // Only a database without the version table has no version; a failed read is an error.
    const bool recorded =
        scalar(engine_ == schema::Engine::SQLite
                   ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = 'hemora_schema'")
                   : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE lower(table_name) = 'hemora_schema' "
                                    "AND table_schema = current_schema()"))
            .has_value();
    if (!recorded) return 0;
    const auto v = scalar(QStringLiteral("SELECT version FROM hemora_schema"));
    return v ? v->toInt() : 0;
}

QString Database::newerSchemaText(int database, int program)
{
    return QStringLiteral("Die Datenbank hat die Version %1, dieses Programm kennt nur die Version %2. "
                          "Bitte verwenden Sie ein neueres Hemora-Programm.")
        .arg(database)
        .arg(program);
}

int Database::lockedSchemaVersion()
{
    // On the local file BEGIN IMMEDIATE already holds the write lock; the server locks the row.
    const auto v = scalar(server_ ? QStringLiteral("SELECT version FROM hemora_schema FOR UPDATE")
                                  : QStringLiteral("SELECT version FROM hemora_schema"));
    if (!v) throw HemoraError(err::CannotOpenDb, QStringLiteral("Die Datenbank nennt keine Version (Tabelle hemora_schema ist leer)."));
    return v->toInt();
}

void Database::upgradeSchema(const schema::Catalog& catalog)
{
    const int program = catalog.version();
    const auto recorded = scalar(QStringLiteral("SELECT version FROM hemora_schema"));
    if (!recorded) throw HemoraError(err::CannotOpenDb, QStringLiteral("Die Datenbank nennt keine Version (Tabelle hemora_schema ist leer)."));
    const int have = recorded->toInt();
    if (have > program) throw HemoraError(err::CannotOpenDb, newerSchemaText(have, program));
    for (int v = have + 1; v <= program; ++v) {
        const schema::Upgrade* step = nullptr;
        for (const auto& u : catalog.upgrades())
            if (u.version == v) step = &u;
        if (!step) throw HemoraError(err::InternalError, QStringLiteral("Aktualisierungsschritt %1 fehlt.").arg(v));
        transaction([&] {
            const int now = lockedSchemaVersion();
            if (now > program) throw HemoraError(err::CannotOpenDb, newerSchemaText(now, program));
            if (now >= v) return;  // another workstation did this step meanwhile
            for (const auto& s : engine_ == schema::Engine::SQLite ? step->sqlite : step->postgres) execute(s);
            execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {v});
        });
    }
    createMissingSiteViews(catalog);
}

bool Database::hasTableOrView(const QString& name)
{
    return scalar(engine_ == schema::Engine::SQLite
                      ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)")
                      : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE lower(table_name) = lower(?) "
                                       "AND table_schema = current_schema()"),
                  {name})
        .has_value();
}

void Database::createMissingSiteViews(const schema::Catalog& catalog)
{
    for (const auto& v : catalog.views()) {
        if (!v.siteObject) continue;
        transaction([&] {
            // The version row's lock keeps two workstations starting at once from both creating it.
            lockedSchemaVersion();
            // A site's own definition stays as it is.
            if (hasTableOrView(v.name)) return;
            execute(QStringLiteral("CREATE VIEW ") + schema::Catalog::ident(v.name, engine_) + QStringLiteral(" AS ") + v.select);
        });
    }
}

// ---- Recordset ----

Recordset::Recordset(QStringList columns, std::vector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
}

int Recordset::indexOf(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Recordset::field(int index) const
{
    if (pos_ >= rows_.size()) throw HemoraError(err::NoCurrentRecord);
    if (index < 0 || index >= columns_.size()) throw HemoraError(err::ItemNotFound);
    return rows_[pos_][index];
}

QVariant Recordset::field(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
    return field(i);
}

QString Recordset::text(const QString& name) const
{
    const QVariant v = field(name);
    return v.isNull() ? QString() : v.toString();
}

// ---- Dynaset ----

Dynaset::Dynaset(Database& db, const QString& table, const QString& whereSql, const Params& params,
                 const QString& orderBy, const QStringList& keyColumns)
    : db_(db), table_(table), keys_(keyColumns)
{
    if (keys_.isEmpty()) {
        if (const auto* t = schema::site().table(table)) keys_ = t->primaryKey;
    }
    if (keys_.isEmpty())
        throw HemoraError(err::InternalError, QStringLiteral("Tabelle ohne Schlüssel: ") + table);
    QString sql = QStringLiteral("SELECT * FROM ") + schema::Catalog::ident(table, db.engine());
    if (!whereSql.isEmpty()) sql += QStringLiteral(" WHERE ") + whereSql;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    rs_ = db.query(sql, params);
    for (const auto& k : keys_)
        if (rs_.indexOf(k) < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + k + QLatin1Char(')'));
}

QVariant Dynaset::field(const QString& name) const
{
    if (mode_ != Mode::None) {
        const int i = rs_.indexOf(name);
        if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
        return buffer_[i];
    }
    return rs_.field(name);
}

QString Dynaset::text(const QString& name) const
{
    const QVariant v = field(name);
    return v.isNull() ? QString() : v.toString();
}

void Dynaset::AddNew()
{
    mode_ = Mode::Add;
    buffer_.clear();
    for (int i = 0; i < rs_.columns().size(); ++i) buffer_ << QVariant();
    changed_.assign(static_cast<size_t>(rs_.columns().size()), false);
}

void Dynaset::Edit()
{
    if (rs_.isEOF()) throw HemoraError(err::NoCurrentRecord);
    mode_ = Mode::Edit;
    buffer_ = rs_.rows()[static_cast<size_t>(rs_.AbsolutePosition())];
    changed_.assign(static_cast<size_t>(rs_.columns().size()), false);
}

void Dynaset::setField(const QString& name, const QVariant& value)
{
    if (mode_ == Mode::None) throw HemoraError(err::NoCurrentRecord, QStringLiteral("Aktualisieren ohne AddNew oder Edit."));
    const int i = rs_.indexOf(name);
    if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(" (") + name + QLatin1Char(')'));
    buffer_[i] = value;
    changed_[static_cast<size_t>(i)] = true;
}

void Dynaset::CancelUpdate()
{
    mode_ = Mode::None;
    buffer_.clear();
}

void Dynaset::Update()
{
    const auto e = db_.engine();
    const QStringList& cols = rs_.columns();
    if (mode_ == Mode::Add) {
        QStringList names, marks;
        Params values;
        for (int i = 0; i < cols.size(); ++i) {
            if (!changed_[static_cast<size_t>(i)]) continue;
            names << schema::Catalog::ident(cols[i], e);
            marks << QStringLiteral("?");
            values << buffer_[i];
        }
        const QString sql = QStringLiteral("INSERT INTO ") + schema::Catalog::ident(table_, e) + QStringLiteral(" (") +
                            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        db_.execute(sql, values);
        lastInsertId_ = QVariant();
        const auto* t = schema::site().table(table_);
        bool counter = false;
        if (t)
            for (const auto& c : t->columns) counter = counter || c.type == schema::Type::Counter;
        if (counter) {
            const auto id = db_.scalar(db_.isServer() ? QStringLiteral("SELECT lastval()")
                                                      : QStringLiteral("SELECT last_insert_rowid()"));
            if (id) lastInsertId_ = *id;
        }
    } else if (mode_ == Mode::Edit) {
        QStringList sets, where;
        Params values;
        for (int i = 0; i < cols.size(); ++i) {
            if (!changed_[static_cast<size_t>(i)]) continue;
            sets << schema::Catalog::ident(cols[i], e) + QStringLiteral(" = ?");
            values << buffer_[i];
        }
        if (sets.isEmpty()) {
            mode_ = Mode::None;
            return;
        }
        const auto& original = rs_.rows()[static_cast<size_t>(rs_.AbsolutePosition())];
        for (const auto& k : keys_) {
            const int i = rs_.indexOf(k);
            if (original[i].isNull()) {
                where << schema::Catalog::ident(k, e) + QStringLiteral(" IS NULL");
            } else {
                where << schema::Catalog::ident(k, e) + QStringLiteral(" = ?");
                values << original[i];
            }
        }
        const QString sql = QStringLiteral("UPDATE ") + schema::Catalog::ident(table_, e) + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (db_.execute(sql, values) < 1) throw HemoraError(err::NoCurrentRecord);
        // The record set shows the edited row from now on.
        auto rows = rs_.rows();
        rows[static_cast<size_t>(rs_.AbsolutePosition())] = buffer_;
        const int pos = rs_.AbsolutePosition();
        rs_ = Recordset(rs_.columns(), std::move(rows));
        rs_.setAbsolutePosition(pos);
    } else {
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Aktualisieren ohne AddNew oder Edit."));
    }
    mode_ = Mode::None;
}

void Dynaset::Delete()
{
    if (rs_.isEOF()) throw HemoraError(err::NoCurrentRecord);
    const auto e = db_.engine();
    QStringList where;
    Params values;
    for (const auto& k : keys_) {
        const QVariant v = rs_.field(k);
        if (v.isNull()) {
            where << schema::Catalog::ident(k, e) + QStringLiteral(" IS NULL");
        } else {
            where << schema::Catalog::ident(k, e) + QStringLiteral(" = ?");
            values << v;
        }
    }
    db_.execute(QStringLiteral("DELETE FROM ") + schema::Catalog::ident(table_, e) + QStringLiteral(" WHERE ") +
                    where.join(QStringLiteral(" AND ")),
                values);
}

}  // namespace hemora::db
