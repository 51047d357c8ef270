// Database access. A Database is one connection of its own (a screen or helper opens one and
// closes it when done). Kind "ACCESS" (or empty) is the local database file, SQLite here; the
// server kinds "SQLSERVER", "ORACLE", "INFORMIX" are reached through ODBC with the connect string.
// Every failure is raised as HemoraError; every value is a bound parameter ("?" placeholders).
#pragma once
#include "core/HemoraError.h"
#include "core/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QSqlDatabase>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QSqlQuery;

namespace hemora {
class HemoraError;
}

namespace hemora::guard {
class Access;
}

namespace hemora::db {

using Params = QVariantList;

class Recordset;
class Database;
Recordset readCurrentForUpdate(Database& db, const QString& table, const QVariantList& key, const QString& select,
                               const QVariantList& params);

// Tests watch each statement the layer has run without error (the program watches none).
using StatementWatcher = void (*)(const Database& db, const QString& sql);
void setStatementWatcher(StatementWatcher watcher);

class Database {
public:
    Database() = default;  // not set: any use raises error 91
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens by kind: dbArt "ORACLE", "INFORMIX" or "SQLSERVER" (exact) is a server through ODBC
    // with the connect string (a leading "ODBC;" is dropped; DSN=name is used when the string names
    // no driver or data source); anything else is the local file `name`, which must exist.
    static Database open(const QString& dbArt, const QString& name, const QString& connect);
    // The local file; with create, a missing file is created.
    static Database openSqlite(const QString& path, bool create = false);
    // A server through ODBC. Logging on gives up after ODBC_LOGIN_TIMEOUT seconds.
    static Database openOdbc(const QString& connect, const QString& dbArt = QStringLiteral("SQLSERVER"));
    // Another system's database through ODBC (the hospital's PCS, a landxrb source): as openOdbc,
    // and a statement that has no answer after ODBC_STATEMENT_TIMEOUT seconds ends in a database
    // error, so a peer that does not answer cannot freeze the workstation. The site's own database
    // is never opened so: there a statement waits for its locks.
    static Database openPeer(const QString& connect, const QString& dbArt = QStringLiteral("SQLSERVER"));
    // As open, for a session that only reads (setReadOnly): closed, it waits for the next such
    // open, never for a writer's, so a report's query need not log on anew for each print.
    static Database openReadOnly(const QString& dbArt, const QString& name, const QString& connect);

    bool isSet() const { return !connectionName_.isEmpty(); }
    bool isOpen() const;
    void close();  // later use raises 3420; the connection may wait for the next open (below)
    // Logs off every connection that waits for the next open (a start-up is measured from cold).
    static void closeIdleConnections();

    // The kind this handle was opened with ("ACCESS" for the local file).
    const QString& dbArt() const { return dbArt_; }
    bool isServer() const { return server_; }
    schema::Engine engine() const { return engine_; }
    // " FOR UPDATE" on a server, where a row read for a change must stay locked until the unit of
    // work ends; nothing on the local file, whose writers are serialised already (BEGIN IMMEDIATE).
    QString forUpdate() const { return engine_ == schema::Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString(); }
    // The file name or the connect string with its password masked: safe for logs and screens.
    QString describe() const;

    // Runs an action statement; returns the number of rows affected.
    int execute(const QString& sql, const Params& params = {});
    // Runs the statement unchanged on the connection (no local rewriting).
    int executePassThrough(const QString& sql, const Params& params = {});
    // A read ("snapshot"): all rows, read at once, the statement closed.
    Recordset query(const QString& sql, const Params& params = {});
    // A read passed forward only: each row's values go to `row` in turn and none is kept (the
    // vector is reused from row to row). For reads that take every row once, such as the settings.
    void forEachRow(const QString& sql, const Params& params, const std::function<void(const QVariantList& values)>& row);
    // The first column of the first row; std::nullopt when there is no row.
    std::optional<QVariant> scalar(const QString& sql, const Params& params = {});

    // One unit of work: begins (SQLite: BEGIN IMMEDIATE), runs the body, commits; rolls back on any
    // error and raises it. The thread's outermost unit is retried whole on transient errors only
    // (busy, serialization failure, deadlock), at most `attempts` times, and once more where a kept
    // statement found its table changed. A unit inside a unit joins the outer one. While it runs
    // nobody is asked (unitOpen): a dialog raises, a failing step only notes its report, which the
    // first step outside every unit shows after the rollback.
    void transaction(const std::function<void()>& body, int attempts = 4);
    bool inTransaction() const { return txDepth_ > 0; }
    // The unit of work open on this connection (0 outside one), unique in the process: a gate's
    // token is bound to it and passes in no other unit.
    quint64 unitSerial() const { return txDepth_ > 0 ? unitSerial_ : 0; }
    // The key locks (TableLock.h lockKey) this connection's open unit already holds: a key taken
    // once is not asked for again until the unit ends (a rerun is a new unit and takes it anew).
    bool holdsKey(const QString& key) const { return txDepth_ > 0 && heldKeysUnit_ == unitSerial_ && heldKeys_.count(key) > 0; }
    void noteKeyHeld(const QString& key)
    {
        if (txDepth_ == 0) return;
        if (heldKeysUnit_ != unitSerial_) {
            heldKeys_.clear();
            heldKeysUnit_ = unitSerial_;
        }
        heldKeys_.insert(key);
    }

    // From now on the connection only reads; a statement that would write fails (the local file:
    // query_only; a server: every transaction of the session read-only).
    void setReadOnly();

    // Creates every table, view and function of the catalogue (a new, empty database).
    void createSchema(const schema::Catalog& catalog);
    // The schema version recorded in the database (0 when it has no version table); a failed read raises.
    int schemaVersion();
    // Brings an older database to the catalogue's version step by step, each step one unit of work;
    // refuses a newer one (CannotOpenDb with newerSchemaText). Each step first locks the version row:
    // a second workstation upgrading at the same moment waits there and then finds the step done.
    // Returns the identity indexes the rows keep from being made, as createIdentityIndexes does.
    std::vector<std::pair<QString, int>> upgradeSchema(const schema::Catalog& catalog);
    // Creates the catalogue's site views that the database has no table or view for (upgradeSchema
    // runs it after the steps).
    void createMissingSiteViews(const schema::Catalog& catalog);
    // The catalogue's guard triggers: those the database lacks are created, ours it holds beyond
    // them (older definitions) dropped (upgradeSchema runs it after the steps).
    void ensureGuards(const schema::Catalog& catalog);
    // The guard triggers the database lacks, by name ("" for none): the site check names them.
    QStringList missingGuards(const schema::Catalog& catalog);
    // Those it holds under their names with another definition (one made anew that lets every
    // write by, one disabled): the site check names them, a start replaces them.
    QStringList changedGuards(const schema::Catalog& catalog);
    // What the site check asks of the guard set, the schema's names read once: the guard triggers
    // missing and changed (as missingGuards and changedGuards name them; on the server the
    // definitions compared by their SHA-256 digests, not carried over the network whole) and the
    // identity indexes missing with their duplicate counts (as missingIdentityIndexes); `unknown`
    // as unknownGuards names them.
    struct GuardSetState {
        QStringList missing, changed, unknown;
        std::vector<std::pair<QString, int>> missingIndexes;
    };
    GuardSetState guardSetState(const schema::Catalog& catalog);
    // Our guard triggers the catalogue does not know: a newer program's where the database is newer.
    QStringList unknownGuards(const schema::Catalog& catalog);
    // On the server the triggers on the catalogue's guarded tables that are not its guards ("table.trigger"):
    // they run in the writer's session, before or beside the guards. None on the local file.
    QStringList foreignTriggersOnGuardedTables(const schema::Catalog& catalog);
    // The catalogue's identity indexes the database lacks, each created under the version row's
    // lock once no duplicate key stands; with duplicates it is left (hemora-check names them) and a
    // later start tries again. Returns the indexes left, with their duplicate counts.
    std::vector<std::pair<QString, int>> createIdentityIndexes(const schema::Catalog& catalog);
    // The catalogue's identity indexes the database lacks, each with its number of duplicate keys.
    std::vector<std::pair<QString, int>> missingIdentityIndexes(const schema::Catalog& catalog);
    // The first `limit` keys held twice under one of the catalogue's identity indexes, its columns'
    // values joined by "/" ("G123498654321/EK"), in order.
    QStringList duplicateIdentityKeys(const schema::Catalog& catalog, const QString& indexName, int limit = 5);
    // An identity index the rows keep from being made, as the start and hemora-check name it:
    // "blutban1_unit_id, 2 doppelte Schlüssel: G123498654321/EK, U1/EK".
    QString identityIndexLeft(const schema::Catalog& catalog, const QString& indexName, int duplicates);
    bool hasTableOrView(const QString& name);
    // The refusal of a database newer than the program, naming both versions.
    static QString newerSchemaText(int database, int program);

    // The Qt connection's name (a pooled handle serves its next open under the same name).
    const QString& connectionName() const { return connectionName_; }
    // The driver's access mode of a server connection: read-only while a lookup reads, read-write
    // again before the connection is handed back. A driver that knows no modes, and the local
    // file, keep their own.
    void setAccessMode(bool readOnly);

    // Inside a unit of work on another connection of this thread, a write, a locked read or a BEGIN
    // here could only wait for that unit's locks: raises ("Zweite Verbindung innerhalb einer offenen
    // Transaktion: …", naming `what`). The layer asks it before each; code that would take a unit
    // of its own beside the caller's asks it first.
    void refuseBesideOpenUnit(const QString& what) const;

    // A server guard trigger's definition as the start-up check compares it, and its printed form.
    static const char* const kServerGuardDefinition;
    static const char* const kServerPrinted;

private:
    friend class hemora::guard::Access;
    friend class KeepStatements;
    // The Qt connection: only the layer reaches the engine beneath it (its handle would let a
    // caller define the guard's function or settings).
    QSqlDatabase qt() const;
    friend Recordset readCurrentForUpdate(Database& db, const QString& table, const QVariantList& key, const QString& select,
                                          const QVariantList& params);
    // The copy grants of the current rows of `table` whose keys the locked read `rows` gave: their
    // guarded values as the layer reads them, locked, in the open unit of work.
    void grantLockedCopies(const QString& table, const Recordset& rows);
    friend Recordset lockStockForHistory(Database& db, const QStringList& stats, const QVariantList& key, const QString& stat);
    // The history's copy grants of stock rows the layer locked (`rows`, read whole), `stat` in place
    // of each one's state where given.
    void grantHistoryCopies(const Recordset& rows, const QString& stat);
    enum class SetUp { None, All, OutsideUnits };
    // Grants of the open unit of work (guard::Access only): gate, table, key, owner, values each.
    void grantRows(const std::vector<std::array<QString, 5>>& rows);
    void setUpGuard(SetUp mode);
    // A fixture's site: every connection to it lets guarded rows in outside units of work.
    void setUpOutsideUnits(bool on);
    void applySiteSetUp();
    SetUp siteSetUp() const;  // as this site wants its connections set up now
    // Our guard triggers the database holds, each with its definition as the engine keeps it (the
    // local file: its statement; the server: its table, its function's name, enabled state and
    // source, and the trigger as the server prints it).
    std::map<QString, QString> presentGuards();
    // Notes how the server prints the guard triggers `names` this unit just made from the catalogue.
    void rememberPrintedGuards(const QStringList& names);
    // The definition presentGuards reads for a trigger the catalogue renders; on the server with
    // the trigger as the server prints it (`printed`).
    static QString guardDefinition(const schema::Catalog::GuardTrigger& trigger, schema::Engine engine, const QString& printed = {});
    // The definitions presentGuards reads for each of the catalogue's triggers, by name; on the
    // server learnt for those `present` holds under the function and table they name.
    std::map<QString, QString> expectedGuards(const schema::Catalog& catalog, const std::map<QString, QString>& present);
    // How the server prints each of `wanted` that `present` holds under the function and table it
    // names, learnt once a process on temporary copies of their tables.
    std::map<QString, QString> printedGuards(const std::vector<schema::Catalog::GuardTrigger>& wanted,
                                             const std::map<QString, QString>& present);
    // The digest schemaObjectsWithDigests reads for a trigger equal to `trigger` printed so ("" for
    // one the catalogue renders no function for).
    static QString expectedGuardDigest(const schema::Catalog::GuardTrigger& trigger, const QString& printed);
    bool hasIndex(const QString& name);
    // The schema's tables and views and its indexes (names in lower case), and our guard triggers
    // (as named), in one read: a start that finds every object present takes no lock and runs no
    // statement per object.
    struct SchemaObjects {
        QStringList tables, indexes;
        std::map<QString, QString> guards;
        std::map<QString, QString> digests;  // server, by schemaObjectsWithDigests: each guard's SHA-256
        QString version;                     // server, by schemaObjectsWithDigests(true): "" without a version row
    };
    // With definitions false the guards come by name only: a check that asks only whether they
    // stand need not carry every trigger function's text over the network.
    SchemaObjects schemaObjects(bool definitions = true);
    // On the server the guards' definitions come as digests (their table and function as the guard's
    // text, for expectedGuards); on the file as schemaObjects gives them.
    SchemaObjects schemaObjectsWithDigests(bool withVersion = false);
    GuardSetState guardSetState(const schema::Catalog& catalog, const SchemaObjects& present);
    void createMissingSiteViews(const schema::Catalog& catalog, const QStringList& tables);
    void ensureGuards(const schema::Catalog& catalog, const std::map<QString, QString>& present);
    std::vector<std::pair<QString, int>> createIdentityIndexes(const schema::Catalog& catalog, const QStringList& tables,
                                                               const QStringList& indexes);
    int duplicateKeys(const QString& table, const schema::Index& index);
    // `pooled` false: a session of its own, none waiting in the pool (a gone reader's replacement).
    static Database openServer(const QString& connect, const QString& dbArt, bool peer, bool readOnly = false, bool pooled = true);
    static Database openAs(const QString& dbArt, const QString& name, const QString& connect, bool readOnly);
    static Database openSqliteAs(const QString& path, bool create, bool readOnly);
    // After an open as a reader: read-only from now on, and kept for the next reader only.
    void becomeReader(bool fresh);
    void checkUsable() const;
    QString prepareLocal(const QString& sql) const;
    int run(const QString& sql, const Params& params, bool local);
    int runOnce(const QString& sql, const Params& params, bool local);
    Recordset queryOnce(const QString& sql, const Params& params);
    // A server reader taken from the pool as its session was left, no statement sent at the
    // take: its first statement asks the session. Found gone there (a read-only session has
    // written nothing), the session is replaced by a new one and the statement sent again.
    template <class Send>
    decltype(auto) firstOnTaken(Send&& send)
    {
        if (!untried_) return send();
        untried_ = false;
        try {
            return send();
        } catch (const HemoraError& e) {
            if (txDepth_ > 0 || !(e.number() == err::ObjectInvalid || sessionGone())) {
                // Refused by the layer before it was sent (no state of the server's): still untried.
                if (e.sqlState().isEmpty()) untried_ = true;
                throw;
            }
            replaceGoneReader();
            return send();
        }
    }
    // Asks a reader taken untried whether its session answers before something beside the
    // statements above uses it (a unit's BEGIN, kept statements).
    void settleTaken();
    void replaceGoneReader();
    // A server session that only reads and waits in the pool for the next open when closed.
    bool pooledServerReader() const;
    // A connection of the site's own (its server or its local file, no peer's) that waits in the pool
    // for the next open when closed.
    bool pooledOwnConnection() const { return !peer_ && !poolKey_.isEmpty(); }
    // The driver found the session gone (its own note, no statement sent).
    bool sessionGone() const;
    // Prepares, binds and runs a read, forward only; raises on failure.
    QSqlQuery runRead(const QString& sql, const Params& params);
    // Sends a statement of the open unit to the server. The driver undoes no statement on its own
    // (connectOptions): a refused one has ended the server's transaction, so the unit raises that
    // refusal again at each later statement and at its commit, and ends undone, caught or not.
    template <class Send>
    decltype(auto) sending(Send&& send)
    {
        if (!server_ || txDepth_ == 0) return send();
        if (stale_) std::rethrow_exception(stale_);
        if (refused_) throw *refused_;
        try {
            return send();
        } catch (const HemoraError& e) {
            refused_ = e;
            throw;
        }
    }
    int lockedSchemaVersion();

    QString connectionName_;
    QString dbArt_;
    QString describe_;
    QString poolKey_;  // empty: closed for good, never handed to the next open
    bool server_ = false;
    bool peer_ = false;  // another system's database (openPeer), which no unit of ours locks
    bool boundary_ = false;  // the unit's own BEGIN or COMMIT runs
    bool closed_ = false;
    schema::Engine engine_ = schema::Engine::SQLite;
    int txDepth_ = 0;
    quint64 unitSerial_ = 0;
    SetUp setUp_ = SetUp::None;
    bool untried_ = false;  // a reader taken from the pool whose session no statement asked yet
    int statementTimeout_ = 0;  // seconds; 0: a statement may wait as long as it must
    // The open unit's grants not yet on the server: they go in front of its next statement, in the
    // same round trip, into a setting of the transaction (gone with its end) the guard's triggers read.
    std::vector<std::array<QString, 5>> pendingGrants_;
    std::optional<HemoraError> refused_;  // the server's refusal that ended the open unit
    // A kept statement found its table changed and ended the open unit: the unit runs again, also
    // when a step let that pass.
    std::exception_ptr stale_;
    std::set<QString> heldKeys_;  // of the unit heldKeysUnit_ only
    quint64 heldKeysUnit_ = 0;
    // Puts the pending grants in front of `text` (their values before `params`); false if none.
    bool carryGrants(QString& text, Params& params);
    // The guard's settings, functions and triggers are named by the layer's own statements only:
    // any other statement naming them is refused (a grant or a set-up made up by its text).
    int layer_ = 0;
    struct Layer {
        explicit Layer(const Database& db) : d(const_cast<Database&>(db)) { ++d.layer_; }
        ~Layer() { --d.layer_; }
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;
        Database& d;
    };
    void refuseGuardNames(const QString& sql) const;
};

// While it lives, `db`'s connection keeps each statement that execute, query and scalar run
// prepared (up to kTexts texts) and binds it again at its next run: for a path that runs the same
// statements once per row. Scopes on one connection nest; the statements go when the outermost
// ends or the connection closes. A kept statement whose table changed meanwhile is prepared again
// (on a server inside a unit of work, the unit is run again from its start).
class KeepStatements {
public:
    explicit KeepStatements(Database& db);
    ~KeepStatements();
    KeepStatements(const KeepStatements&) = delete;
    KeepStatements& operator=(const KeepStatements&) = delete;

    static constexpr int kTexts = 100;
    // How many statements `db`'s connection keeps now.
    static int kept(const Database& db);
    // A pooled session of the site's own server, or a pooled connection to the local file, keeps its
    // statements for as long as its connection lives, idle ones waiting for the next open included
    // (each print would prepare the same texts again, on the server a DEALLOCATE each); nothing on a
    // peer's session.
    static void whileOpen(Database& db);

private:
    QString connection_;
    quint64 serial_ = 0;
};

// Rows read at once; navigation as the system's record sets had it.
class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList columns, std::vector<QVariantList> rows);

    bool EOF_() const { return pos_ >= rows_.size(); }
    bool isEOF() const { return EOF_(); }
    bool BOF() const { return rows_.empty(); }
    void MoveNext() { if (pos_ < rows_.size()) ++pos_; }
    void MoveFirst() { pos_ = 0; }
    void MoveLast() { pos_ = rows_.empty() ? 0 : rows_.size() - 1; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int AbsolutePosition() const { return static_cast<int>(pos_); }
    void setAbsolutePosition(int pos) { pos_ = static_cast<size_t>(pos); }

    // Field of the current row by name (case-insensitive) or index; raises 3021 without a current
    // row and 3265 for an unknown name. A NULL is an invalid-free null QVariant (isNull()).
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    QVariant operator[](const QString& name) const { return field(name); }
    // The field as text: "" for NULL.
    QString text(const QString& name) const;
    QString text(int index) const;
    bool isNull(const QString& name) const { return field(name).isNull(); }
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    int indexOf(const QString& name) const;

    const QStringList& columns() const { return columns_; }
    const std::vector<QVariantList>& rows() const { return rows_; }

private:
    QStringList columns_;
    std::vector<QVariantList> rows_;
    size_t pos_ = 0;
};

// An editable record set over one table: AddNew / Edit / Update / Delete written back by the row's
// key columns (the catalogue's primary key unless given).
class Dynaset {
public:
    Dynaset(Database& db, const QString& table, const QString& whereSql = QString(), const Params& params = {},
            const QString& orderBy = QString(), const QStringList& keyColumns = {});

    bool isEOF() const { return rs_.isEOF(); }
    void MoveNext() { rs_.MoveNext(); }
    void MoveFirst() { rs_.MoveFirst(); }
    int RecordCount() const { return rs_.RecordCount(); }
    QVariant field(const QString& name) const;
    QString text(const QString& name) const;

    void AddNew();
    void Edit();
    void setField(const QString& name, const QVariant& value);
    // Writes the new or edited row; an edited row that no longer exists raises 3021.
    void Update();
    void CancelUpdate();
    // Deletes the current row by its key.
    void Delete();
    // The value of a counter column after AddNew/Update (the new row's key).
    QVariant lastInsertId() const { return lastInsertId_; }

private:
    enum class Mode { None, Add, Edit };
    Database& db_;
    QString table_;
    QStringList keys_;
    Recordset rs_;
    Mode mode_ = Mode::None;
    QVariantList buffer_;
    std::vector<bool> changed_;
    QVariant lastInsertId_;
};

// Whether a unit of work is open on this thread (on any connection): its locks are held, so no
// window may wait for a person and no second connection to the site's database is opened.
bool unitOpen();
// A program fault inside the thread's open unit of work (a loop turned there, a handler run and
// failed there): the unit is undone with `error` at its end, whatever its body does, and not rerun.
// The first fault of a unit stands. Outside every unit it does nothing.
void failOpenUnit(const HemoraError& error);

// The name a server session of this program carries (application_name): the computer's name and
// the process id, so the site check tells two programs of one workstation apart.
QString sessionName();

// A connect string with every password (PWD=, Password=) replaced by "***".
QString maskConnect(const QString& connect);

// Binds a value: bool becomes -1 / 0, an invalid QVariant becomes NULL.
QVariant bindValue(const QVariant& v);

}  // namespace hemora::db
