#include "core/Schema.h"

#include "core/HemoraError.h"

#include <QSet>
#include <algorithm>

namespace hemora::schema {

const Column* Table::column(const QString& n) const
{
    for (const auto& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

Table& Catalog::add(Table table)
{
    if (this->table(table.name) || view(table.name))
        throw HemoraError(err::InternalError, QStringLiteral("Tabelle doppelt im Katalog: ") + table.name);
    tables_.push_back(std::move(table));
    return tables_.back();
}

void Catalog::addView(View v)
{
    if (table(v.name) || view(v.name))
        throw HemoraError(err::InternalError, QStringLiteral("Sicht doppelt im Katalog: ") + v.name);
    views_.push_back(std::move(v));
}

void Catalog::addUpgrade(Upgrade step)
{
    for (const auto& u : upgrades_)
        if (u.version == step.version)
            throw HemoraError(err::InternalError, QStringLiteral("Aktualisierungsschritt doppelt: %1").arg(step.version));
    version_ = std::max(version_, step.version);
    upgrades_.push_back(std::move(step));
}

Upgrade& Upgrade::add(const std::function<QStringList(Engine)>& statements)
{
    sqlite << statements(Engine::SQLite);
    postgres << statements(Engine::PostgreSQL);
    return *this;
}

Upgrade& Upgrade::addColumn(const QString& table, const Column& column)
{
    return add([&](Engine e) {
        return QStringList{QStringLiteral("ALTER TABLE ") + Catalog::ident(table, e) + QStringLiteral(" ADD COLUMN ") +
                           Catalog::ident(column.name, e) + QLatin1Char(' ') + Catalog::typeSql(column, e)};
    });
}

Upgrade& Upgrade::widen(const QString& table, const Column& column)
{
    return add([&](Engine e) {
        if (e == Engine::SQLite) return QStringList{};
        return QStringList{QStringLiteral("ALTER TABLE ") + Catalog::ident(table, e) + QStringLiteral(" ALTER COLUMN ") +
                           Catalog::ident(column.name, e) + QStringLiteral(" TYPE ") + Catalog::typeSql(column, e)};
    });
}

Upgrade& Upgrade::createTable(const Table& table)
{
    return add([&](Engine e) { return Catalog::tableStatements(table, e); });
}

Upgrade& Upgrade::rebuildTable(const Table& table, const QStringList& copied,
                               const std::function<QString(const QString&, Engine)>& source)
{
    return add([&](Engine e) {
        Table fresh = table;
        fresh.name = table.name + QStringLiteral("_upgrade");
        fresh.indexes.clear();
        QStringList out = Catalog::tableStatements(fresh, e);
        QStringList names, values;
        for (const auto& c : copied) {
            names << Catalog::ident(c, e);
            const QString expr = source ? source(c, e) : QString();
            values << (expr.isEmpty() ? names.last() : expr);
        }
        out << QStringLiteral("INSERT INTO ") + Catalog::ident(fresh.name, e) + QStringLiteral(" (") +
                   names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM ") + Catalog::ident(table.name, e);
        out << QStringLiteral("DROP TABLE ") + Catalog::ident(table.name, e);
        out << QStringLiteral("ALTER TABLE ") + Catalog::ident(fresh.name, e) + QStringLiteral(" RENAME TO ") +
                   Catalog::ident(table.name, e);
        Table indexed = table;
        indexed.columns.clear();
        const QStringList withIndexes = Catalog::tableStatements(indexed, e);
        out << withIndexes.mid(1);  // the indexes only
        return out;
    });
}

const Table* Catalog::table(const QString& name) const
{
    for (const auto& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const View* Catalog::view(const QString& name) const
{
    for (const auto& v : views_)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

QString Catalog::ident(const QString& name, Engine engine)
{
    // Words that cannot stand as bare column or table names on one of the engines.
    static const QSet<QString> reserved = {
        QStringLiteral("all"), QStringLiteral("analyse"), QStringLiteral("analyze"), QStringLiteral("and"),
        QStringLiteral("any"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("asc"),
        QStringLiteral("both"), QStringLiteral("case"), QStringLiteral("cast"), QStringLiteral("check"),
        QStringLiteral("collate"), QStringLiteral("column"), QStringLiteral("constraint"), QStringLiteral("create"),
        QStringLiteral("current_date"), QStringLiteral("current_time"), QStringLiteral("current_user"),
        QStringLiteral("default"), QStringLiteral("desc"), QStringLiteral("distinct"), QStringLiteral("do"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"), QStringLiteral("false"),
        QStringLiteral("for"), QStringLiteral("foreign"), QStringLiteral("from"), QStringLiteral("grant"),
        QStringLiteral("group"), QStringLiteral("having"), QStringLiteral("in"), QStringLiteral("index"),
        QStringLiteral("into"), QStringLiteral("is"), QStringLiteral("join"), QStringLiteral("key"),
        QStringLiteral("leading"), QStringLiteral("left"), QStringLiteral("limit"), QStringLiteral("not"),
        QStringLiteral("null"), QStringLiteral("offset"), QStringLiteral("on"), QStringLiteral("only"),
        QStringLiteral("or"), QStringLiteral("order"), QStringLiteral("primary"), QStringLiteral("references"),
        QStringLiteral("right"), QStringLiteral("select"), QStringLiteral("set"), QStringLiteral("table"),
        QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("trailing"), QStringLiteral("true"),
        QStringLiteral("union"), QStringLiteral("unique"), QStringLiteral("user"), QStringLiteral("using"),
        QStringLiteral("values"), QStringLiteral("when"), QStringLiteral("where"), QStringLiteral("window"),
        QStringLiteral("with"), QStringLiteral("position"), QStringLiteral("time"), QStringLiteral("date"),
    };
    const QString lower = name.toLower();
    const bool plain = isPlainName(name);
    if (engine == Engine::PostgreSQL) {
        return plain && !reserved.contains(lower) ? lower : QLatin1Char('"') + lower + QLatin1Char('"');
    }
    return plain && !reserved.contains(lower) ? name : QLatin1Char('"') + name + QLatin1Char('"');
}

bool Catalog::isPlainName(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit()) return false;
    for (QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')))) return false;
    return true;
}

const QString& Catalog::checkedName(const QString& name)
{
    if (!isPlainName(name))
        throw HemoraError(err::InternalError, QStringLiteral("Ungültiger Tabellen- oder Spaltenname: ") + name);
    return name;
}

QString Catalog::typeSql(const Column& c, Engine e)
{
    const bool pg = e == Engine::PostgreSQL;
    switch (c.type) {
    case Type::Text: return pg ? QStringLiteral("varchar(%1)").arg(c.width > 0 ? c.width : 255)
                               : QStringLiteral("TEXT");
    case Type::Memo: return QStringLiteral("TEXT");
    case Type::Byte:
    case Type::Short:
    case Type::Bool: return pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER");
    case Type::Long: return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    case Type::Double: return pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case Type::Currency: return pg ? QStringLiteral("numeric(19,4)") : QStringLiteral("REAL");
    case Type::DateTime: return pg ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    case Type::Counter: return pg ? QStringLiteral("serial") : QStringLiteral("INTEGER");
    case Type::Binary: return pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QStringList Catalog::tableStatements(const Table& t, Engine e)
{
    QStringList defs;
    const bool singleCounterKey = t.primaryKey.size() == 1 && t.column(t.primaryKey.first()) &&
                                  t.column(t.primaryKey.first())->type == Type::Counter;
    for (const auto& c : t.columns) {
        QString d = ident(c.name, e) + QLatin1Char(' ') + typeSql(c, e);
        if (c.type == Type::Counter && e == Engine::SQLite && singleCounterKey &&
            c.name.compare(t.primaryKey.first(), Qt::CaseInsensitive) == 0)
            d += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        if (c.notNull) d += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty()) d += QStringLiteral(" DEFAULT ") + c.defaultSql;
        defs << d;
    }
    if (!t.primaryKey.isEmpty() && !(singleCounterKey && e == Engine::SQLite)) {
        QStringList k;
        for (const auto& n : t.primaryKey) k << ident(n, e);
        defs << QStringLiteral("PRIMARY KEY (") + k.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + ident(t.name, e) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    for (const auto& i : t.indexes) out << indexStatement(t.name, i, e);
    return out;
}

QString Catalog::indexStatement(const QString& table, const Index& i, Engine e)
{
    QStringList k;
    for (const auto& n : i.columns) k << ident(n, e);
    if (i.prefixSearch && !k.isEmpty())
        k[0] += e == Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QStringLiteral(" varchar_pattern_ops");
    return QStringLiteral("CREATE ") + (i.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") + ident(i.name, e) +
           QStringLiteral(" ON ") + ident(table, e) + QStringLiteral(" (") + k.join(QStringLiteral(", ")) + QLatin1Char(')');
}

namespace {
// The original dialect's functions that statements use, for the server (SQLite gets C functions).
QStringList postgresCompatFunctions()
{
    const QString f = QStringLiteral("CREATE OR REPLACE FUNCTION %1 LANGUAGE sql IMMUTABLE AS $$ %2 $$");
    return {
        f.arg(QStringLiteral("ucase(text) RETURNS text"), QStringLiteral("SELECT upper($1)")),
        f.arg(QStringLiteral("lcase(text) RETURNS text"), QStringLiteral("SELECT lower($1)")),
        f.arg(QStringLiteral("len(text) RETURNS integer"), QStringLiteral("SELECT length($1)")),
        f.arg(QStringLiteral("mid(text, integer) RETURNS text"), QStringLiteral("SELECT substr($1, $2)")),
        f.arg(QStringLiteral("mid(text, integer, integer) RETURNS text"), QStringLiteral("SELECT substr($1, $2, $3)")),
        f.arg(QStringLiteral("nz(anyelement, anyelement) RETURNS anyelement"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("iif(boolean, anyelement, anyelement) RETURNS anyelement"),
              QStringLiteral("SELECT CASE WHEN $1 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("iif(boolean, text, text) RETURNS text"),
              QStringLiteral("SELECT CASE WHEN $1 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("nz(text, text) RETURNS text"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("nz(bigint, bigint) RETURNS bigint"), QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("nz(double precision, double precision) RETURNS double precision"),
              QStringLiteral("SELECT COALESCE($1, $2)")),
        f.arg(QStringLiteral("iif(integer, anyelement, anyelement) RETURNS anyelement"),
              QStringLiteral("SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END")),
        f.arg(QStringLiteral("cstr(anyelement) RETURNS text"), QStringLiteral("SELECT CAST($1 AS text)")),
    };
}
}  // namespace

QStringList Catalog::createStatements(Engine e) const
{
    QStringList out;
    if (e == Engine::PostgreSQL) out << postgresCompatFunctions();
    for (const auto& t : tables_) out << tableStatements(t, e);
    for (const auto& v : views_) out << QStringLiteral("CREATE VIEW ") + ident(v.name, e) + QStringLiteral(" AS ") + v.select;
    out << QStringLiteral("CREATE TABLE hemora_schema (version integer NOT NULL)");
    out << QStringLiteral("INSERT INTO hemora_schema (version) VALUES (%1)").arg(version_);
    return out;
}

Catalog& site()
{
    static Catalog catalog;
    return catalog;
}

}  // namespace hemora::schema
