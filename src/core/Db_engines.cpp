#include "core/Db_internal.h"
#include "core/RecentlyKept.h"

#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/VbStrings.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <algorithm>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>
#include <iterator>

#include <array>
#include <cstring>
#include <limits>

// The engines' side of the database layer: the local file's functions of the original dialect,
// the errors both engines raise, and the local file's values.

namespace hemora::db {

namespace detail {

// ---- SQLite functions of the original dialect ----

namespace {
// A value's text in the file's own bytes where each is ASCII: a character a byte, the same
// characters its UTF-16 form has, without SQLite's translation.
struct AsciiText {
    const unsigned char* b = nullptr;
    int n = 0;
    QLatin1StringView view() const { return QLatin1StringView(reinterpret_cast<const char*>(b), n); }
    // Without its leading and trailing blanks, as the triggers' TRIM (not other white space).
    AsciiText trimmed() const
    {
        int from = 0, end = n;
        while (from < end && b[from] == ' ') ++from;
        while (end > from && b[end - 1] == ' ') --end;
        return {b + from, end - from};
    }
};
std::optional<AsciiText> asciiText(sqlite3_value* v)
{
    const auto* b = sqlite3_value_text(v);
    if (!b) return std::nullopt;
    const int n = sqlite3_value_bytes(v);
    for (int i = 0; i < n; ++i)
        if (b[i] >= 0x80) return std::nullopt;
    return AsciiText{b, n};
}
}  // namespace

QString argText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        if (const auto t = asciiText(v)) return QString(t->view());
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
    const int start = qMax(1, sqlite3_value_int(v[1]));
    // An ASCII text is cut in the file's own bytes, a character a byte (a sort key of every row of a
    // list: no text made and translated back for it).
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT)
        if (const auto t = asciiText(v[0])) {
            const int from = std::min(t->n, start - 1);
            const int length = n > 2 ? std::min(t->n - from, qMax(0, sqlite3_value_int(v[2]))) : t->n - from;
            return sqlite3_result_text(c, reinterpret_cast<const char*>(t->b) + from, length, SQLITE_TRANSIENT);
        }
    const QString s = argText(v[0]);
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

// ---- the guard's grants on a local connection ----

namespace {
// Neither is ever destroyed: Qt closes a connection still open at exit after the function statics
// are gone, and its close drops the connection's grants here.
QBasicMutex gLiteGrantsMutex;
std::map<sqlite3*, LiteGrants*>& liteGrantsByHandle()
{
    static auto* byHandle = new std::map<sqlite3*, LiteGrants*>;
    return *byHandle;
}

void dropLiteGrants(void* p)
{
    auto* g = static_cast<LiteGrants*>(p);
    {
        QMutexLocker lock(&gLiteGrantsMutex);
        auto& m = liteGrantsByHandle();
        for (auto it = m.begin(); it != m.end(); ++it)
            if (it->second == g) {
                m.erase(it);
                break;
            }
    }
    delete g;
}

// A value as the grants compare it, appended: its text trimmed of blanks, "" for NULL. An ASCII
// text is taken from the file's own bytes (the same characters its UTF-16 form has, without the
// translation each row's guard would pay); any other as UTF-16, as always.
void appendGuardText(QString& to, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return;
    if (const auto t = asciiText(v)) to += t->trimmed().view();
    else to += vb::trim(argText(v));
}

QString guardText(sqlite3_value* v)
{
    QString s;
    appendGuardText(s, v);
    return s;
}

QString joinedArgs(sqlite3_value** v, int from, int count)
{
    QString out;
    out.reserve(16 * count);
    for (int i = from; i < from + count; ++i) {
        if (i > from) out += QChar(31);
        appendGuardText(out, v[i]);
    }
    return out;
}

// A trigger's own names: its gates (the guard's first, then those whose grant lets the row through
// too), its table and the valued gate of its first column.
struct GuardNames {
    std::array<QByteArray, 3> raw;
    QString gate, table, valued;
    QStringList also;
    quint64 tableHash = 0;
};

// Read from the trigger's first three arguments, and parsed once a thread for the same bytes:
// every row's guard passes the same few texts.
const GuardNames& guardNames(sqlite3_value** v)
{
    const char* text[3];
    int bytes[3];
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        text[i] = reinterpret_cast<const char*>(sqlite3_value_text(v[i]));
        bytes[i] = text[i] ? sqlite3_value_bytes(v[i]) : 0;
        all = all && text[i];
    }
    thread_local RecentlyKept<GuardNames, 16> seen;
    thread_local GuardNames once;
    const auto same = [&](const GuardNames& n) {
        for (int i = 0; i < 3; ++i)
            if (n.raw[i].isNull() || n.raw[i].size() != bytes[i] || std::memcmp(n.raw[i].constData(), text[i], bytes[i]) != 0) return false;
        return true;
    };
    if (all)
        if (const GuardNames* n = seen.find(same)) return *n;
    // A NULL among them is parsed each time, never kept.
    GuardNames& n = all ? seen.replaceOldest() : once;
    // Copied before the names are read: a UTF-16 reading may move the bytes.
    for (int i = 0; i < 3; ++i) n.raw[i] = all ? QByteArray(text[i], bytes[i]) : QByteArray();
    const QString gates = argText(v[0]);
    const qsizetype comma = gates.indexOf(QLatin1Char(','));
    n.gate = comma < 0 ? gates : gates.left(comma);
    n.also = comma < 0 ? QStringList() : gates.mid(comma + 1).split(QLatin1Char(','));
    n.table = argText(v[1]);
    n.tableHash = LiteGrants::tableHash(n.table);
    n.valued = schema::valuedGate(n.gate, argText(v[2]));
    return n;
}

// One part of a trigger's arguments (its key, its owner or its values) as joinedArgs joins it,
// compared and hashed without making a text of it: each ASCII value is read trimmed from the
// row's own bytes. A part holding any other value (or more than a few) is made the text
// joinedArgs makes, and compared as that text.
class GuardPart {
public:
    GuardPart(sqlite3_value** v, int from, int count)
    {
        if (count > kInPlace) {
            toText(v, from, count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            sqlite3_value* x = v[from + i];
            if (sqlite3_value_type(x) == SQLITE_NULL) {
                span_[i] = {};
                continue;
            }
            const auto t = asciiText(x);
            if (!t) {
                toText(v, from, count);
                return;
            }
            span_[i] = t->trimmed();
        }
        count_ = count;
    }
    // The part's units folded into `h`, as LiteGrants folds a grant's text.
    quint64 fold(quint64 h) const
    {
        if (!inPlace_) return LiteGrants::fold(h, text_);
        for (int i = 0; i < count_; ++i) {
            if (i > 0) h = LiteGrants::fold(h, char16_t(31));
            for (int k = 0; k < span_[i].n; ++k) h = LiteGrants::fold(h, char16_t(span_[i].b[k]));
        }
        return h;
    }
    // Whether `s` is the joined text, unit for unit.
    bool equals(QStringView s) const
    {
        if (!inPlace_) return s == text_;
        const char16_t* u = s.utf16();
        const qsizetype size = s.size();
        qsizetype at = 0;
        for (int i = 0; i < count_; ++i) {
            if (i > 0) {
                if (at >= size || u[at] != 31) return false;
                ++at;
            }
            const AsciiText& p = span_[i];
            if (size - at < p.n) return false;
            for (int k = 0; k < p.n; ++k)
                if (u[at + k] != char16_t(p.b[k])) return false;
            at += p.n;
        }
        return at == size;
    }

private:
    static constexpr int kInPlace = 8;
    void toText(sqlite3_value** v, int from, int count)
    {
        inPlace_ = false;
        text_ = joinedArgs(v, from, count);
    }
    std::array<AsciiText, kInPlace> span_{};
    int count_ = 0;
    bool inPlace_ = true;
    QString text_;
};

// The row triggers' question: hemora_guard(gate, table, column, key count, owner count, key…,
// owner…, values…). Answers 1 when the connection's open unit holds the gate's grant for the row
// (or the copy grant of a row with those values), else fails the statement with the refusal.
void fnGuard(sqlite3_context* c, int n, sqlite3_value** v)
{
    auto* grants = static_cast<LiteGrants*>(sqlite3_user_data(c));
    const bool inUnit = sqlite3_get_autocommit(sqlite3_context_db_handle(c)) == 0;
    if (grants->setUp == LiteGrants::SetUpAll || (grants->setUp == LiteGrants::SetUpOutsideUnits && !inUnit))
        return sqlite3_result_int(c, 1);
    const int keys = n > 3 ? sqlite3_value_int(v[3]) : 0, owners = n > 4 ? sqlite3_value_int(v[4]) : 0;
    if (n < 5 + keys + owners + 1) return sqlite3_result_error(c, "hemora_guard: falsche Argumente", -1);
    const GuardNames& names = guardNames(v);
    const QString &gate = names.gate, &table = names.table, &valued = names.valued;
    const QStringList& also = names.also;
    const GuardPart key(v, 5, keys);
    // The owner and the values only once a grant of this row asks for them.
    std::optional<GuardPart> owner, vals;
    if (inUnit && grants->anyOf(table, key.fold(names.tableHash), [&](const QString& k) { return key.equals(k); },
                                [&](const LiteGrants::Grant& g) {
                                    if (g.gate == gate || also.contains(g.gate)) {
                                        if (owners == 0) return true;
                                        if (!owner) owner.emplace(v, 5 + keys, owners);
                                        if (owner->equals(g.owner)) return true;
                                    }
                                    if (g.gate != QLatin1String("copy") && g.gate != valued) return false;
                                    if (!vals) vals.emplace(v, 5 + keys + owners, n - 5 - keys - owners);
                                    return vals->equals(g.vals);
                                }))
        return sqlite3_result_int(c, 1);
    QString shownKey = joinedArgs(v, 5, keys);
    shownKey.replace(QChar(31), QLatin1Char('/'));
    const QByteArray text = (QStringLiteral("HEMORA-3298 Schreiben ohne Freigabe abgewiesen: Tabelle ") + table +
                             QStringLiteral(", Spalte ") + argText(v[2]) + QStringLiteral(" ('") + guardText(v[5 + keys + owners]) +
                             QStringLiteral("'), Zeile ") + shownKey)
                                .toUtf8();
    sqlite3_result_error(c, text.constData(), static_cast<int>(text.size()));
}
}  // namespace

LiteGrants* liteGrants(sqlite3* h)
{
    QMutexLocker lock(&gLiteGrantsMutex);
    const auto it = liteGrantsByHandle().find(h);
    return it == liteGrantsByHandle().end() ? nullptr : it->second;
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
    auto* grants = new LiteGrants;
    {
        QMutexLocker lock(&gLiteGrantsMutex);
        liteGrantsByHandle()[h] = grants;
    }
    // Not deterministic: its answer depends on the unit's grants. Usable only from the schema's own
    // triggers, never from a statement's text.
    sqlite3_create_function_v2(h, "hemora_guard", -1, SQLITE_UTF8, grants, fnGuard, nullptr, nullptr,
                               dropLiteGrants);
}

// ---- errors ----

QString firstWord(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)"));
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

SQLHANDLE odbcHandle(const QVariant& handle)
{
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<SQLHANDLE const*>(handle.data());
}

OdbcDiagnostics odbcDiagnostics(SQLHANDLE h, SQLSMALLINT type)
{
    QStringList states, texts;
    for (SQLSMALLINT i = 1; h && i <= 3; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT len = 0;
        const SQLRETURN r = SQLGetDiagRecW(type, h, i, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        states << QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(msg), qBound(qsizetype(0), qsizetype(len), qsizetype(std::size(msg)) - 1));
    }
    return {states.join(QLatin1Char(';')), texts.join(QLatin1Char(' '))};
}

QString odbcStates(const QVariant& handle, SQLSMALLINT type) { return odbcDiagnostics(odbcHandle(handle), type).states; }

[[noreturn]] void raise(const QSqlError& e, const QString& sql, bool server, const QString& states)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    text = maskConnect(text);
    const QString native = server && !states.isEmpty() ? states : e.nativeErrorCode();
    // A guarded write without its grant, refused by the row trigger: a program fault, never retried.
    if (const qsizetype at = text.indexOf(QLatin1String("HEMORA-3298 ")); at >= 0) {
        QString refusal = text.mid(at + 12);
        if (const qsizetype nl = refusal.indexOf(QLatin1Char('\n')); nl >= 0) refusal.truncate(nl);
        refusal = refusal.trimmed();
        while (refusal.endsWith(QLatin1Char(';'))) refusal.chop(1);
        throw HemoraError(err::UngrantedWrite, refusal, native, sql);
    }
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
QStringList liteColumnNames(sqlite3_stmt* st)
{
    const int columns = sqlite3_column_count(st);
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(st, i))).remove(QLatin1Char('"'));
    return names;
}

namespace {

// A column's value read through its value object: one look-up for its type, text and length
// where each column call would find the column, and check the statement, again. The connection
// is never used by two threads at once (its driver opens it without SQLite's own mutex).
QVariant valueOf(sqlite3_value* v, int type)
{
    switch (type) {
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        const void* b = sqlite3_value_blob(v);
        return QVariant(QByteArray(static_cast<const char*>(b), sqlite3_value_bytes(v)));
    }
    default: {
        // The file holds UTF-8: converting it here spares SQLite's own UTF-16 copy.
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(t, sqlite3_value_bytes(v)));
    }
    }
}

// Whether the file's UTF-8 bytes spell `text`. A UTF-8 text is never shorter than its UTF-16 one,
// and as long only in ASCII: such bytes are matched one by one, any other decoded.
bool spells(const char* bytes, qsizetype n, const QString& text)
{
    const qsizetype units = text.size();
    if (n < units) return false;
    if (n > units) return QAnyStringView::equal(QUtf8StringView(bytes, n), text);
    const QChar* u = text.constData();  // utf16() would give a null text room of its own
    for (qsizetype k = 0; k < n; ++k)
        if (static_cast<unsigned char>(bytes[k]) >= 0x80 || char16_t(bytes[k]) != u[k].unicode()) return false;
    return true;
}

}  // namespace

QVariant liteValue(sqlite3_stmt* st, int i)
{
    sqlite3_value* v = sqlite3_column_value(st, i);
    return valueOf(v, sqlite3_value_type(v));
}

std::vector<QVariantList> liteRows(sqlite3_stmt* st, int& rc, int columns)
{
    std::vector<QVariantList> rows;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        QVariantList row(columns);
        QVariant* values = row.data();
        const QVariant* above = rows.empty() ? nullptr : rows.back().constData();
        for (int i = 0; i < columns; ++i) {
            sqlite3_value* v = sqlite3_column_value(st, i);
            const int type = sqlite3_value_type(v);
            // A text the row above holds in the same column is shared, not made again (names,
            // product, group, status and flags repeat down a list). A NULL above is a typed null
            // variant: an empty text below it is no NULL.
            if (above && type == SQLITE_TEXT && above[i].typeId() == QMetaType::QString) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
                if (spells(t, sqlite3_value_bytes(v), *static_cast<const QString*>(above[i].constData())) && !above[i].isNull()) {
                    values[i] = above[i];
                    continue;
                }
            }
            values[i] = valueOf(v, type);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void liteBind(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (boundAsNull(v)) {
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
        // The files hold UTF-8: a short ASCII text goes in as its bytes, which SQLite would
        // otherwise translate from UTF-16 for every row; any other text as UTF-16, as always.
        constexpr qsizetype kShort = 256;
        if (t.size() <= kShort) {
            char bytes[kShort];
            const char16_t* u = reinterpret_cast<const char16_t*>(t.utf16());
            qsizetype n = 0;
            while (n < t.size() && u[n] < 0x80) {
                bytes[n] = static_cast<char>(u[n]);
                ++n;
            }
            if (n == t.size()) {
                sqlite3_bind_text(st, i, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
                return;
            }
        }
        sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

void LiteBinder::operator()(int i, const QVariant& v)
{
    const int type = v.typeId();
    if (!boundAsNull(v) && (type == QMetaType::QString || type == QMetaType::QChar)) {
        const QString t = v.toString();
        if (t.size() < qsizetype(sizeof bytes_) - used_) {
            char* bytes = bytes_ + used_;
            const char16_t* u = reinterpret_cast<const char16_t*>(t.utf16());
            qsizetype n = 0;
            while (n < t.size() && u[n] < 0x80 && u[n] != 0) {
                bytes[n] = static_cast<char>(u[n]);
                ++n;
            }
            if (n == t.size()) {
                // Ended by NUL and bound so: SQLite knows it ended and never copies it to end it.
                bytes[n] = '\0';
                used_ += n + 1;
                sqlite3_bind_text(st_, i, bytes, -1, SQLITE_STATIC);
                return;
            }
        }
    }
    liteBind(st_, i, v);
}

}  // namespace detail

using namespace detail;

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
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    // Widths the drivers know no number for (Qt's file driver binds them as text, the server's
    // refuses some): a number goes in as a number on every road.
    case QMetaType::Short:
    case QMetaType::UShort: return v.isNull() ? v : QVariant(v.toInt());
    case QMetaType::Long: return v.isNull() ? v : QVariant(v.toLongLong());
    case QMetaType::ULong:
        if (v.isNull()) return v;
        return v.toULongLong() <= quint64(std::numeric_limits<qlonglong>::max()) ? QVariant(v.toLongLong()) : v;
    case QMetaType::Float: return v.isNull() ? v : QVariant(v.toDouble());
    default: return v;
    }
}

}  // namespace hemora::db
