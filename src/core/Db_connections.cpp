#include "core/Db_internal.h"

#include "core/HemoraError.h"
#include "core/Settings.h"
#include "platform/Platform.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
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

// Opening, keeping and closing connections.

namespace hemora::db {

using namespace detail;

namespace {

QAtomicInt connectionCounter;

// A statement's record of the pages it changes keeps SQLite's own 64 KiB in memory: SQLite writes
// it out in pieces of that size, and its file layer writes at most 128 KiB at once (a larger
// setting made every statement changing more than that inside a unit fail as "disk full").

const QString kServerKinds[] = {QStringLiteral("ORACLE"), QStringLiteral("INFORMIX"), QStringLiteral("SQLSERVER")};

bool isServerKind(const QString& dbArt)
{
    for (const auto& k : kServerKinds)
        if (dbArt == k) return true;  // case-sensitive, as the kind was always written
    return false;
}

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

void closeConnection(const QString& name, bool server)
{
    dropKept(name);  // the kept statements go before the connection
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
    // The guard's set-up the session was left with (a server session keeps its setting while it
    // waits): the next open sets the site's own only where it differs.
    int setUp = 0;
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

// The local file's identity (device, inode) behind a key "lite\n<path>" (a reader's key has a
// third line); nothing when it is gone.
std::optional<std::pair<dev_t, ino_t>> fileOf(const QString& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(key.section(QLatin1Char('\n'), 1, 1)).constData(), &st) != 0) return std::nullopt;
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

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

// The site's own sessions: the driver undoes nothing on its own when a statement fails ("7.4-0").
// Its default sets a savepoint before each statement of a unit (one more round trip a statement,
// and a subtransaction each, which past 64 in a unit every other session's snapshot must look up);
// a unit never goes on after a refused statement (Database::sending), it is undone whole. A level
// the site's connect string names itself (Protocol, or its short form A1) is the site's.
QString withOwnOptions(const QString& connect)
{
    static const QRegularExpression protocol(QStringLiteral("(^|;)\\s*(PROTOCOL|A1)\\s*="), QRegularExpression::CaseInsensitiveOption);
    if (connect.contains(protocol)) return connect;
    // Blanks after the last value may be its own (an unbraced password): only those after a ';' go.
    QString c = connect;
    qsizetype end = c.size();
    while (end > 0 && c.at(end - 1).isSpace()) --end;
    if (end == 0) c.clear();
    else if (c.at(end - 1) == QLatin1Char(';')) c.truncate(end);
    else c += QLatin1Char(';');
    return c + QStringLiteral("Protocol=7.4-0");
}

// `probe` false: a server session is taken on trust, its taker's first statement asking it instead.
bool alive(const IdleConnection& c, bool probe)
{
    if (!c.server) return fileOf(c.key) == std::pair{c.device, c.inode} && liteAtRest(c.name);
    if (!probe) return true;
    QSqlQuery one(QSqlDatabase::database(c.name, false));
    if (!one.prepare(QStringLiteral("SELECT 1"))) return false;
    if (c.key.startsWith(kPeerKey)) limitStatement(one, peerStatementTimeout());
    return one.exec() && one.next();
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

// The newest idle connection of `key` that still works; empty when there is none. `probe` false:
// a server session is not asked first (the caller's set-up asks it, and closes one that has gone).
QString takeIdle(const QString& key, int& setUp, bool probe = true)
{
    setUp = 0;
    if (!poolingThread()) return {};
    expireIdle();
    auto& idle = idleConnections();
    for (auto it = idle.end(); it != idle.begin();) {
        --it;
        if (it->key != key) continue;
        const IdleConnection c = *it;
        idle.erase(it);
        if (alive(c, probe)) {
            setUp = c.setUp;
            return c.name;
        }
        closeConnection(c.name, c.server);
        return takeIdle(key, setUp, probe);
    }
    return {};
}

bool giveIdle(const QString& key, const QString& name, bool server, int setUp)
{
    if (!poolingThread()) return false;
    IdleConnection c{key, name, server, 0, 0, std::chrono::steady_clock::now(), setUp};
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
        peer_ = o.peer_;
        closed_ = std::exchange(o.closed_, false);
        engine_ = o.engine_;
        txDepth_ = std::exchange(o.txDepth_, 0);
        unitSerial_ = std::exchange(o.unitSerial_, 0);
        setUp_ = std::exchange(o.setUp_, SetUp::None);
        untried_ = std::exchange(o.untried_, false);
        statementTimeout_ = o.statementTimeout_;
        pendingGrants_ = std::exchange(o.pendingGrants_, {});
        refused_ = std::exchange(o.refused_, std::nullopt);
        stale_ = std::exchange(o.stale_, nullptr);
        // Key locks are asked for again by the object moved to: only the object that runs a unit
        // knows when it ends, and a key taken again in the same unit is granted at once.
        heldKeys_.clear();
        o.heldKeys_.clear();
        heldKeysUnit_ = o.heldKeysUnit_ = 0;
    }
    return *this;
}

Database Database::open(const QString& dbArt, const QString& name, const QString& connect) { return openAs(dbArt, name, connect, false); }

Database Database::openReadOnly(const QString& dbArt, const QString& name, const QString& connect)
{
    return openAs(dbArt, name, connect, true);
}

Database Database::openAs(const QString& dbArt, const QString& name, const QString& connect, bool readOnly)
{
    if (isServerKind(dbArt)) {
        QString c = connect.trimmed();
        if (c.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)) c = c.mid(5);
        const bool namesSource = c.contains(QRegularExpression(QStringLiteral("(^|;)\\s*(DRIVER|DSN|FILEDSN)\\s*="),
                                                               QRegularExpression::CaseInsensitiveOption));
        if (!namesSource && !name.isEmpty()) c = QStringLiteral("DSN=") + name + (c.isEmpty() ? QString() : QLatin1Char(';') + c);
        return openServer(c, dbArt, false, readOnly);
    }
    Database d = openSqliteAs(name, false, readOnly);
    d.dbArt_ = dbArt;
    return d;
}

namespace {
// The pool key of the sessions that only read: the writers' key with this after it (the file's
// path stays the key's second line).
const QString kReaderKey = QStringLiteral("\n(read only)");
}  // namespace

bool Database::pooledServerReader() const { return server_ && poolKey_.endsWith(kReaderKey); }

void Database::becomeReader(bool fresh)
{
    const QString key = poolKey_;
    if (fresh) setReadOnly();
    poolKey_ = key + kReaderKey;
    if (fresh) return;
    // A server reader left as this site wants it now is handed on without a statement: it is read
    // only, so its setting decides no write (nor could a setting made past it: no write passes a
    // read-only session), and its first statement asks whether the session still answers.
    if (server_ && setUp_ == siteSetUp()) {
        untried_ = true;
        return;
    }
    // No site is set up under a reader's key: a session left set up is handed on without it.
    applySiteSetUp();
}

void Database::settleTaken()
{
    if (!untried_) return;
    // A read, as the reader's own statements are: also beside another connection's unit.
    firstOnTaken([&] {
        const Layer own(*this);
        query(QStringLiteral("SELECT 1"));
    });
}

bool Database::sessionGone() const
{
    if (!server_ || connectionName_.isEmpty()) return false;
    const QVariant h = QSqlDatabase::database(connectionName_, false).driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0)) return false;
    SQLHANDLE dbc = *static_cast<SQLHANDLE const*>(h.data());
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!dbc || !SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return false;
    return dead == SQL_CD_TRUE;
}

void Database::replaceGoneReader()
{
    static const QString kOdbcKey = QStringLiteral("odbc\n");
    const QString key = poolKey_;
    if (!server_ || !key.startsWith(kOdbcKey) || !key.endsWith(kReaderKey))
        throw HemoraError(err::InternalError, QStringLiteral("Lesende Verbindung ohne Schlüssel ersetzt: ") + describe_);
    dropKept(connectionName_);
    closeConnection(connectionName_, true);
    connectionName_.clear();
    Database fresh = openServer(key.mid(kOdbcKey.size(), key.size() - kOdbcKey.size() - kReaderKey.size()), dbArt_, false, true, false);
    *this = std::move(fresh);
}

Database Database::openSqlite(const QString& path, bool create) { return openSqliteAs(path, create, false); }

QString sessionName()
{
    return platform::ComputerName().left(48) + QStringLiteral(" pid ") + QString::number(QCoreApplication::applicationPid());
}

namespace {
// A unit of work writes on its own connection: one opened inside it would wait for the unit's own
// locks (SQLite: the file's write lock) or write beside it, standing when the unit is undone.
void refuseOpenInUnit(const QString& what)
{
    if (unitOpen())
        throw HemoraError(err::InternalError, QStringLiteral("Datenbank innerhalb einer offenen Transaktion geöffnet: ") + what);
}
}  // namespace

Database Database::openSqliteAs(const QString& path, bool create, bool readOnly)
{
    refuseOpenInUnit(path);
    if (path.isEmpty() || (!create && !QFileInfo::exists(path)))
        throw HemoraError(err::FileNotFoundDb, err::text(err::FileNotFoundDb) + QStringLiteral(" (") + path + QLatin1Char(')'));
    Database d;
    d.dbArt_ = QStringLiteral("ACCESS");
    d.describe_ = path;
    d.engine_ = schema::Engine::SQLite;
    d.poolKey_ = QStringLiteral("lite\n") + QFileInfo(path).absoluteFilePath();
    int left = 0;
    d.connectionName_ = takeIdle(d.poolKey_ + (readOnly ? kReaderKey : QString()), left);
    if (!d.connectionName_.isEmpty()) {
        d.setUp_ = static_cast<SetUp>(left);
        if (readOnly) d.becomeReader(false);
        else d.applySiteSetUp();
        return d;
    }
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
    if (readOnly) d.becomeReader(true);
    else d.applySiteSetUp();
    return d;
}

Database Database::openPeer(const QString& connect, const QString& dbArt) { return openServer(connect, dbArt, true); }

Database Database::openOdbc(const QString& connect, const QString& dbArt) { return openServer(connect, dbArt, false); }

Database Database::openServer(const QString& connect, const QString& dbArt, bool peer, bool readOnly, bool pooled)
{
    // A gone reader's replacement takes the place of a handle opened before the unit.
    if (!peer && pooled) refuseOpenInUnit(maskConnect(connect));
    Database d;
    d.dbArt_ = dbArt;
    d.server_ = true;
    d.peer_ = peer;
    d.describe_ = maskConnect(connect);
    // PostgreSQL is the server we run and test on; its DDL is the one rendered for servers.
    d.engine_ = schema::Engine::PostgreSQL;
    d.statementTimeout_ = peer ? peerStatementTimeout() : 0;
    d.poolKey_ = (peer ? kPeerKey : QStringLiteral("odbc\n")) + connect;
    // Our own sessions are set up anew at each hand-over (a statement on the server): that
    // statement is the probe, and a session that has gone is closed and the next one tried. A
    // reader left as the site wants it is handed on without one, its first statement the probe
    // (becomeReader). A peer's, set up by nobody, is probed first.
    const QString own = d.poolKey_;
    for (int left = 0; pooled && !(d.connectionName_ = takeIdle(own + (readOnly ? kReaderKey : QString()), left, peer)).isEmpty();) {
        d.setUp_ = static_cast<SetUp>(left);
        if (peer && !readOnly) return d;
        try {
            if (readOnly) d.becomeReader(false);
            else d.applySiteSetUp();
            return d;
        } catch (const HemoraError&) {
            closeConnection(d.connectionName_, true);
            d.connectionName_.clear();
            d.poolKey_ = own;
            d.setUp_ = SetUp::None;
        }
    }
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
        q.setDatabaseName(peer ? qtConnect : withOwnOptions(qtConnect));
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
    // The site's sessions carry the workstation's name, so the site check can name the one that
    // keeps a unit of work open without a statement.
    if (!peer) {
        const Layer own(d);
        d.query(QStringLiteral("SELECT set_config('application_name', ?, false)"), {sessionName()});
    }
    if (readOnly) d.becomeReader(true);
    else if (!peer) d.applySiteSetUp();
    return d;
}

bool Database::isOpen() const { return isSet() && !closed_ && QSqlDatabase::database(connectionName_, false).isOpen(); }

void Database::close()
{
    if (connectionName_.isEmpty()) return;
    dropKeptOfHandle(connectionName_);
    // A session set up for the schema's own writes goes with its handle, never to the next open (a
    // fixture's session serves the next open of its site, which is set up so too).
    const bool keep = !closed_ && txDepth_ == 0 && !poolKey_.isEmpty() && setUp_ != SetUp::All &&
                      QSqlDatabase::database(connectionName_, false).isOpen() &&
                      giveIdle(poolKey_, connectionName_, server_, static_cast<int>(setUp_));
    if (!keep) closeConnection(connectionName_, server_);
    connectionName_.clear();
    poolKey_.clear();
    closed_ = true;
    txDepth_ = 0;
    setUp_ = SetUp::None;
    untried_ = false;
}

void Database::closeIdleConnections()
{
    if (poolingThread()) drainIdleConnections();
}

QString Database::describe() const { return describe_; }

void Database::setAccessMode(bool readOnly)
{
    if (!isOpen() || !server_) return;
    const QVariant h = QSqlDatabase::database(connectionName_, false).driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0)) return;
    SQLHANDLE dbc = *static_cast<SQLHANDLE const*>(h.data());
    if (!dbc) return;
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(readOnly ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE)), 0);
}

QSqlDatabase Database::qt() const
{
    checkUsable();
    return QSqlDatabase::database(connectionName_, false);
}

}  // namespace hemora::db
