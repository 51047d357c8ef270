// The schema catalogue: every table and view of the program, written by the subsystem that owns
// it, rendered as DDL for SQLite (the local database file) and PostgreSQL (the server we test on).
// Yes/no columns hold -1 and 0; dates are text.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace hemora::schema {

enum class Type {
    Text,      // text of a given width (varchar)
    Memo,      // long text
    Byte,      // 0..255
    Short,     // 16-bit integer
    Long,      // 32-bit integer
    Double,
    Currency,  // fixed point, 4 decimals
    Bool,      // yes/no as -1 / 0 (smallint)
    DateTime,  // a date/time value (most dates are Text in the system's two forms)
    Counter,   // auto-increment 32-bit key
    Binary,
};

struct Column {
    QString name;
    Type type = Type::Text;
    int width = 0;            // for Text
    bool notNull = false;
    QString defaultSql;       // a literal default, as SQL ("0", "'x'")
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
    // Serves a search `first column LIKE 'prefix%'`: the local file's LIKE ignores ASCII case (the
    // index folds it too), the server's compares as its collation does not (byte order instead).
    bool prefixSearch = false;
    // A partial index: only rows meeting this condition (common dialect) are indexed. A column
    // entry holding "(" is an expression in the common dialect (TRIM(knr)), written as it stands.
    QString where = {};
    // Holds an identity (one current row per key): a new database gets it with the table, an older
    // one once it holds no duplicate (Database::createIdentityIndexes).
    bool identity = false;
    // An identity index this one replaces (a narrower key): dropped in the unit that creates this
    // one, and kept while duplicates keep this one from being made.
    QString replaces = {};
};

// A write only a gate's grant lets through: the table's row triggers refuse it unless the open unit
// of work holds that gate's grant for the row (its trimmed key and, where given, its owner), or the
// copy grant of a current row read under lock that carries the same guarded values.
struct Guard {
    enum class Kind {
        Values,     // the first column written with one of `values` (trimmed), or such a row's owner changed
        NotValues,  // the first column written non-empty and not one of `values`
        Change,     // any of the columns changed (an insert: written non-empty), or a row holding one
                    // non-empty moved to another key, owner or condition
    };
    QString gate;          // the gate whose grant lets it through ("unit", "group", "person", ...)
    QStringList columns;   // the guarded columns
    Kind kind = Kind::Change;
    QStringList values;
    QStringList key;       // the row's key columns
    QStringList owner;     // the owner columns (patient, admission); empty: none
    bool onInsert = true;
    bool onUpdate = true;
    bool onDelete = false;  // a deletion of a row in the guarded state
    // A row in the guarded state whose value leaves it (emptied, another word), asked of the row
    // as it stood: where the state is what refuses, its leaving is what lets a unit go.
    bool onLeave = false;
    // Only rows meeting this condition too (common dialect, %ROW% for the row written).
    QString rowCondition = {};
    // A further condition that reads other rows (a subquery): the local file's trigger asks it with
    // rowCondition, the server's trigger function first thing (a server trigger's WHEN takes none).
    QString rowLookup = {};
    // The columns rowCondition reads: a row entering the condition with a guarded value (a
    // destroyed bag's record made a transfusion's) needs the grant as a write of the value does.
    QStringList conditionColumns = {};
    // Further gates whose grant for the row lets it through as the gate's own does: a mark that a
    // road of another gate takes off pending by that gate's own decision (a unit's work-sheet mark
    // by its receipt's label grant).
    QStringList alsoGates = {};
};

// The name a gate's valued grant is recorded under for its guard whose first column is `column`.
inline QString valuedGate(const QString& gate, const QString& column) { return gate + QLatin1Char('=') + column.toLower(); }

// On the server a unit's grants stand in 256 settings of its transaction, each grant in the one its
// row names: "hemora.grants_" and the first two hex digits of the MD5 of "table:key" (the key as
// the grants join it), its text in UTF-8. A trigger reads its own row's setting only, not every
// grant the unit holds; which record lets the row by is asked there as before.
QString grantSetting(const QString& table, const QString& key);
// The same name as the server's triggers compute it, for the lower-case table and a key expression.
QString grantSettingSql(const QString& table, const QString& keyExpression);

struct Table {
    QString name;
    std::vector<Column> columns;
    QStringList primaryKey;
    std::vector<Index> indexes;
    std::vector<Guard> guards = {};

    const Column* column(const QString& name) const;  // case-insensitive
};

struct View {
    QString name;
    QString select;           // the view's SELECT in the common dialect (compatibility functions allowed)
    // A view a site may define itself: the program creates it only where the database has no table
    // or view of that name, and no upgrade step replaces or drops it.
    bool siteObject = false;
};

enum class Engine { SQLite, PostgreSQL };

// A step that brings a database from version-1 to version, run in one transaction. A step is
// written once and never changed: it holds its own column definitions, not the catalogue's.
struct Upgrade {
    int version = 0;
    QStringList sqlite;
    QStringList postgres;

    // Renders the step's statements for both engines.
    Upgrade& add(const std::function<QStringList(Engine)>& statements);
    // A new column at the end of the table.
    Upgrade& addColumn(const QString& table, const Column& column);
    // A text column made wider or made a long text (the local engine keeps no widths).
    Upgrade& widen(const QString& table, const Column& column);
    // A new table with its indexes.
    Upgrade& createTable(const Table& table);
    // The table rebuilt as `table` (new columns, widths, order): the columns of `copied` are carried
    // over by name (or from the expression `source` gives for a column, "" for the column itself),
    // everything else starts empty; the old table goes.
    Upgrade& rebuildTable(const Table& table, const QStringList& copied,
                          const std::function<QString(const QString&, Engine)>& source = {});
};

class Catalog {
public:
    // The catalogue version a new database records; an older database is upgraded step by step.
    int version() const { return version_; }
    void setVersion(int v) { version_ = v; }

    // Adds a table or view; a second definition of the same name replaces nothing and throws.
    Table& add(Table table);
    void addView(View view);
    // Adds the step that brings a database to step.version; the catalogue's version is its last step's.
    void addUpgrade(Upgrade step);

    const Table* table(const QString& name) const;  // case-insensitive
    const View* view(const QString& name) const;
    const std::vector<Table>& tables() const { return tables_; }
    const std::vector<View>& views() const { return views_; }
    const std::vector<Upgrade>& upgrades() const { return upgrades_; }

    // DDL to create everything: compatibility functions (PostgreSQL), tables, indexes, views,
    // and the version table with its row.
    QStringList createStatements(Engine engine) const;
    static QStringList tableStatements(const Table& table, Engine engine);
    // CREATE INDEX for one index of a table.
    static QString indexStatement(const QString& table, const Index& index, Engine engine);
    // The row triggers (and on the server their functions) that enforce the table's guards: pairs
    // of the trigger's name, which changes with its definition, and its statements.
    struct GuardTrigger {
        QString table;
        QString name;
        QStringList statements;
    };
    static std::vector<GuardTrigger> guardTriggers(const Table& table, Engine engine);
    std::vector<GuardTrigger> guardTriggers(Engine engine) const;
    // The unique indexes that hold an identity (one current row per key): created apart, once no
    // duplicate stands (Database::createIdentityIndexes).
    std::vector<std::pair<QString, Index>> identityIndexes() const;
    // Attaches a guard to a table of the catalogue; a table it does not hold is passed over (a
    // test's catalogue holds only some).
    void addGuard(const QString& table, Guard guard);

    // The identifier as the engine needs it (PostgreSQL: lower case, reserved words quoted).
    static QString ident(const QString& name, Engine engine);
    // The column's type as the engine declares it.
    static QString typeSql(const Column& column, Engine engine);
    // A table or column name that statements may carry as text: letters, digits, "_", no leading
    // digit. Names come from the program's own code; anything else is refused by checkedName.
    static bool isPlainName(const QString& name);
    static const QString& checkedName(const QString& name);

private:
    int version_ = 1;
    std::vector<Table> tables_;
    std::vector<View> views_;
    std::vector<Upgrade> upgrades_;
};

// Short forms for table definitions: {"PNR", Type::Text, 10}.
inline Column text(const char* name, int width, bool notNull = false) { return {QString::fromLatin1(name), Type::Text, width, notNull, {}}; }
inline Column col(const char* name, Type type, bool notNull = false) { return {QString::fromLatin1(name), type, 0, notNull, {}}; }

// The process-wide catalogue. Each folder adds its tables through its own function
// (core: addCoreTables); the program and the site set-up tool fill it once with every folder's.
// The guards every catalogue of this process attached to the table (for the copy grants).
std::vector<Guard> guardsOf(const QString& table);
// The guarded table's version marker column ("aktiv"), "" when it has none: a copy grant covers
// the current rows only.
QString versionColumnOf(const QString& table);

Catalog& site();
void addCoreTables(Catalog& catalog);

}  // namespace hemora::schema
