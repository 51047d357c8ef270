#include "core/Db_internal.h"
#include "core/RecentlyKept.h"

#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/UnitOfWork.h"
#include "platform/Platform.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

// Running statements and units of work.

#include <atomic>

namespace hemora::db {

using namespace detail;

namespace detail {

Recordset readAll(QSqlQuery& query, const QString& sql, bool server)
{
    QStringList cols;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
    std::vector<QVariantList> rows;
    try {
        if (server && odbcRows(query, [&](const QVariantList& values) { rows.push_back(values); }))
            return Recordset(std::move(cols), std::move(rows));
    } catch (const OdbcFailure& f) {
        raise(f.error, sql, server);
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) row << query.value(i);
        rows.push_back(std::move(row));
    }
    if (query.lastError().isValid()) raise(query.lastError(), sql, server);
    return Recordset(std::move(cols), std::move(rows));
}

}  // namespace detail

namespace {

StatementWatcher gWatcher = nullptr;

// Units of work open on this thread, on any connection.
thread_local int tOpenUnits = 0;

// Each unit of work of the process has a serial of its own.
std::atomic<quint64> gUnitSerial{0};

void refuseDialogInUnit(const QString& kind, const QString& text)
{
    if (tOpenUnits > 0)
        throw HemoraError(err::DialogInUnit, err::text(err::DialogInUnit) + QLatin1Char(' ') + kind + QStringLiteral(": ") + text);
}

bool eventsHeld() { return tOpenUnits > 0; }

// A program fault of the open unit (failOpenUnit): the unit ends undone with it.
thread_local std::optional<HemoraError> tUnitFault;

void faultInUnit(const QString& what)
{
    failOpenUnit(HemoraError(err::DialogInUnit, err::text(err::DialogInUnit) + QStringLiteral(" Ereignis ") + what));
}

// On the GUI thread a loop turned inside a unit is caught whatever the road: the application holds
// the events that would start work there, and a marker arriving inside the unit names the turn.
void holdEventsOnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    platform::holdEventsInUnits(&faultInUnit);
    platform::postUnitMarker();
}

// What the thread's outermost unit does when it has ended (onlyCommitted: only when committed),
// with the procedure that queued it, under which a failure is shown, and how its road stood then.
struct AfterUnit {
    bool onlyCommitted;
    std::function<void()> action;
    const char* signature;
    int step;
    Proc::Outcome road;
};
thread_local std::vector<AfterUnit> tAfterUnit;

void queueAfterUnit(bool onlyCommitted, std::function<void()> action)
{
    const Proc* p = Proc::innermost();
    tAfterUnit.push_back({onlyCommitted, std::move(action), p ? p->signature() : nullptr, p ? p->step() : 0, Proc::roadWorst()});
}

void reportAfterUnit(const AfterUnit& a, long number, const QString& description)
{
    ErrDesk::ReportAlone(a.signature ? Proc::moduleOf(a.signature) : QStringLiteral("Db"),
                         a.signature ? Proc::procedureOf(a.signature) : QStringLiteral("afterUnit"), a.step, number, description);
}

// Every action runs, one failing or not, apart from the procedures running now. A failure is shown
// on its own: it never becomes the unit's error, so a committed unit is reported committed and an
// undone one keeps its own error. An action starts as its road stood (when queued, or since): a
// print it makes after a failed step of that road stays held.
void runAfterUnit(bool committed)
{
    auto actions = std::move(tAfterUnit);
    tAfterUnit.clear();
    const Proc::Outcome roadNow = Proc::roadWorst();
    for (const AfterUnit& a : actions) {
        if (a.onlyCommitted && !committed) continue;
        try {
            Proc::apart(a.action, std::max(a.road, roadNow));
        } catch (const HemoraError& e) {
            reportAfterUnit(a, e.number(), e.description());
        } catch (const std::bad_alloc&) {
            reportAfterUnit(a, err::OutOfMemory, err::text(err::OutOfMemory));
        } catch (const std::exception& e) {
            reportAfterUnit(a, err::InternalError, QString::fromLocal8Bit(e.what()));
        }
    }
}

[[maybe_unused]] const bool kUnitHooks = (platform::setUnitHooks(&refuseDialogInUnit, &eventsHeld), true);

}  // namespace

bool unitOpen() { return tOpenUnits > 0; }

void failOpenUnit(const HemoraError& error)
{
    if (tOpenUnits > 0 && !tUnitFault) tUnitFault = error;
}

void afterUnit(std::function<void()> action)
{
    if (tOpenUnits == 0) action();
    else queueAfterUnit(false, std::move(action));
}

void afterCommit(std::function<void()> action)
{
    if (tOpenUnits == 0) action();
    else queueAfterUnit(true, std::move(action));
}

void setStatementWatcher(StatementWatcher watcher) { gWatcher = watcher; }

void Database::checkUsable() const
{
    if (closed_) throw HemoraError(err::ObjectInvalid);
    if (connectionName_.isEmpty()) throw HemoraError(err::ObjectNotSet);
}

void Database::refuseBesideOpenUnit(const QString& sql) const
{
    if (tOpenUnits == 0 || txDepth_ > 0 || peer_ || boundary_) return;
    throw HemoraError(err::InternalError, QStringLiteral("Zweite Verbindung innerhalb einer offenen Transaktion: ") + describe() +
                                              QStringLiteral(" (") + sql.simplified().left(80) + QLatin1Char(')'));
}

namespace {
// Whether `sql` holds one of `words` (lower-case ASCII letters) in any case, as QString::contains
// with Qt::CaseInsensitive finds it. Statements are nearly always ASCII: their characters are
// compared as they stand, where Qt folds each one; from the first beyond ASCII, Qt decides.
bool holdsAnyCase(const QString& sql, std::initializer_list<QLatin1StringView> words)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(sql.utf16());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] >= 0x80) {
            for (const QLatin1StringView w : words)
                if (sql.contains(w, Qt::CaseInsensitive)) return true;
            return false;
        }
        // With the bit 0x20 set, only a lower-case letter and its capital give that letter (a
        // character beyond ASCII gives none).
        for (const QLatin1StringView w : words) {
            const qsizetype m = w.size();
            qsizetype k = 0;
            while (k < m && i + k < n && (s[i + k] | 0x20) == static_cast<unsigned char>(w.data()[k])) ++k;
            if (k == m) return true;
        }
    }
    return false;
}

bool lockingRead(const QString& sql)
{
    static const QRegularExpression locking(QStringLiteral(R"(\bFOR\s+(NO\s+KEY\s+)?(UPDATE|SHARE|KEY\s+SHARE)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return holdsAnyCase(sql, {QLatin1StringView("for")}) && locking.match(sql).hasMatch();
}
// LEFT and RIGHT are keywords of the local engine; as functions they become hm_left / hm_right.
QString localDialect(const QString& sql)
{
    if (!holdsAnyCase(sql, {QLatin1StringView("left"), QLatin1StringView("right")})) return sql;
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

}  // namespace

QString Database::prepareLocal(const QString& sql) const
{
    // A unit's rows run the same few statements: the local form is kept for the last texts a thread
    // translated, each compared whole (a text built anew for each row still finds its own).
    struct Translated {
        QString sql, local;
    };
    thread_local RecentlyKept<Translated, 8> seen;
    if (!sql.isNull())
        if (const Translated* t = seen.find([&](const Translated& t) { return !t.sql.isNull() && t.sql.size() == sql.size() && t.sql == sql; }))
            return t->local;
    QString local = localDialect(sql);
    if (!sql.isNull()) seen.replaceOldest() = {sql, local};
    return local;
}

namespace {

bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127; }

// The statement's words as the engine reads them: each literal and quoted name one placeholder
// (or kept as written), each comment a blank (the server's nest, the local engine's end at the first
// close).
QString statementWords(const QString& sql, bool server, bool keepQuoted = false)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (server && sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            out += QLatin1Char(' ');
            continue;
        }
        const bool afterWord = i > 0 && identChar(sql[i - 1]);
        if (server && c == QLatin1Char('$') && !afterWord) {
            // $tag$ … $tag$
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')) && !(j == i + 1 && sql[j].isDigit())) ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                out += keepQuoted ? QStringView(sql).mid(i, (end < 0 ? n : end + tag.size()) - i) : QStringView(u"''");
                i = end < 0 ? n : end + tag.size();
                continue;
            }
        }
        const QChar close = c == QLatin1Char('[') && !server ? QLatin1Char(']')
                            : c == QLatin1Char('`') && !server ? QLatin1Char('`')
                            : c == QLatin1Char('\'') || c == QLatin1Char('"') ? c
                                                                              : QChar();
        if (!close.isNull()) {
            // E'…' takes backslash escapes on the server.
            const bool escapes = server && c == QLatin1Char('\'') && i > 0 && sql[i - 1].toLower() == QLatin1Char('e') &&
                                 (i < 2 || !identChar(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (keepQuoted) out += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            else out += c == QLatin1Char('\'') ? QLatin1String("''") : QLatin1String("\"\"");
            i = j + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Code the server runs from text it builds at run time, or made to run later on a table's rows:
// the program sends none of it, only its own schema steps and guard set (run by the layer) do.
bool runsBuiltCode(const QString& sql, bool server)
{
    // An operator made in a schema the session puts before the server's catalogue is the one the
    // guard's comparisons call. Most statements name none of the words: those are not read again.
    bool any = false;
    for (const char* w : {"do", "create", "alter", "query_to_xml", "ts_stat", "ts_rewrite", "dblink"})
        any = any || sql.contains(QLatin1String(w), Qt::CaseInsensitive);
    if (!any) return false;
    const QString words = statementWords(sql, server);
    static const QRegularExpression block(QStringLiteral("^\\s*DO(?![A-Za-z0-9_])"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : words.split(QLatin1Char(';')))
        if (block.match(statement).hasMatch()) return true;
    static const QRegularExpression code(
        QStringLiteral("(?<![A-Za-z0-9_$])(?:CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:CONSTRAINT\\s+)?(?:TEMP\\s+|TEMPORARY\\s+)?"
                       "(?:FUNCTION|PROCEDURE|TRIGGER|RULE|AGGREGATE|EVENT\\s+TRIGGER|OPERATOR)|ALTER\\s+(?:FUNCTION|PROCEDURE|ROUTINE|TRIGGER|"
                       "AGGREGATE|EVENT\\s+TRIGGER|OPERATOR))(?![A-Za-z0-9_$])"),
        QRegularExpression::CaseInsensitiveOption);
    if (code.match(words).hasMatch()) return true;
    // Functions that run a query given as text.
    static const QRegularExpression textQuery(QStringLiteral("(?<![A-Za-z0-9_$])(?:query_to_xml\\w*|ts_stat|ts_rewrite|dblink\\w*)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    return textQuery.match(words).hasMatch();
}

// A statement that ends the unit of work, opens one or sets a point to undo to: only the layer's
// own units do that. Committed halfway, a unit's first half would stand without its second.
bool controlsTheUnit(const QString& sql, bool server)
{
    bool any = false;
    for (const char* w : {"begin", "commit", "end", "rollback", "savepoint", "release", "start", "abort", "prepare"})
        any = any || sql.contains(QLatin1String(w), Qt::CaseInsensitive);
    if (!any) return false;
    static const QRegularExpression control(
        QStringLiteral("^\\s*(?:BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE|START\\s+TRANSACTION|ABORT|PREPARE\\s+TRANSACTION)(?![A-Za-z0-9_$])"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : statementWords(sql, server).split(QLatin1Char(';')))
        if (control.match(statement).hasMatch()) return true;
    return false;
}

}  // namespace

namespace {
// The texts let through, per engine: the verdict below depends on the text and the engine alone,
// and the program sends the same few hundred texts again and again (a finding's rows, a list's
// reads). A refused text is never kept: it is looked at anew and refused each time.
struct PassedTexts {
    QSet<QString> local, server;
    // The text let through last, a copy of its own: a receipt sends one insert hundreds of times,
    // and comparing it costs less than hashing it.
    QString lastLocal, lastServer;
};
thread_local PassedTexts tPassed;
constexpr qsizetype kPassedTexts = 2048;
}  // namespace

void Database::refuseGuardNames(const QString& sql) const
{
    // The layer's own statements, and its unit's BEGIN and COMMIT, are its own.
    if (layer_ > 0 || boundary_) return;
    QSet<QString>& passed = server_ ? tPassed.server : tPassed.local;
    QString& last = server_ ? tPassed.lastServer : tPassed.lastLocal;
    const auto passedLast = [&] {
        last = sql;
        last.detach();
    };
    if (!last.isNull() && last == sql) return;
    if (passed.contains(sql)) return passedLast();
    if (controlsTheUnit(sql, server_))
        throw HemoraError(err::UngrantedWrite, QStringLiteral("Anweisung an der Arbeitseinheit vorbei abgewiesen: ") + sql.simplified().left(80),
                          QString(), sql);
    if (runsBuiltCode(sql, server_))
        throw HemoraError(err::UngrantedWrite, QStringLiteral("Anweisung mit eigenem Code abgewiesen: ") + sql.simplified().left(80), QString(),
                          sql);
    // A name parted by a comment is one name to the engine: the names are looked for in the
    // statement as written and again with its comments taken out.
    const auto namesGuard = [](const QString& text) {
        bool named = text.contains(QLatin1String("set_config"), Qt::CaseInsensitive);
        for (qsizetype at = text.indexOf(QLatin1String("hemora"), 0, Qt::CaseInsensitive); !named && at >= 0;
             at = text.indexOf(QLatin1String("hemora"), at + 6, Qt::CaseInsensitive)) {
            const QChar next = at + 6 < text.size() ? text[at + 6] : QChar();
            // The server takes a setting's name quoted or spaced apart too: "hemora".setup, hemora . setup.
            qsizetype dot = at + 6;
            while (dot < text.size() && (text[dot] == QLatin1Char('"') || text[dot].isSpace())) ++dot;
            named = (dot < text.size() && text[dot] == QLatin1Char('.')) ||
                    (next == QLatin1Char('_') && at + 7 < text.size() && text[at + 7].toLower() == QLatin1Char('g'));
        }
        return named;
    };
    const bool commented = sql.contains(QLatin1String("--")) || sql.contains(QLatin1String("/*"));
    const QString uncommented = commented ? statementWords(sql, server_, true) : sql;
    bool named = namesGuard(sql) || (commented && namesGuard(uncommented));
    // The server's settings' view written sets any setting, its name put together at run time.
    if (!named && uncommented.contains(QLatin1String("pg_settings"), Qt::CaseInsensitive)) {
        static const QRegularExpression writes(QStringLiteral("(?<![A-Za-z0-9_$])(?:UPDATE|INSERT|DELETE|MERGE)(?![A-Za-z0-9_$])"),
                                               QRegularExpression::CaseInsensitiveOption);
        named = writes.match(statementWords(sql, server_)).hasMatch();
    }
    // The local file's schema written in place, or its version set so the change is read as the
    // schema: its triggers go without a name.
    if (!named && !server_ && uncommented.contains(QLatin1String("pragma"), Qt::CaseInsensitive)) {
        static const QRegularExpression schemaPragma(
            QStringLiteral("(?:^|;)\\s*PRAGMA\\s+[^;=(]*?(?:writable_schema|schema_version[\"\\]`\\s]*[=(]|query_only)"),
            QRegularExpression::CaseInsensitiveOption);
        named = schemaPragma.match(uncommented).hasMatch();
    }
    // A reader's session stays read-only, also for the next reader it is handed to without a
    // statement: only the layer sets a session's access mode, and nothing resets its settings whole.
    if (!named && server_ &&
        (uncommented.contains(QLatin1String("read"), Qt::CaseInsensitive) || uncommented.contains(QLatin1String("characteristics"), Qt::CaseInsensitive) ||
         uncommented.contains(QLatin1String("reset"), Qt::CaseInsensitive) || uncommented.contains(QLatin1String("discard"), Qt::CaseInsensitive))) {
        static const QRegularExpression accessMode(
            QStringLiteral("(?<![A-Za-z0-9_$])(?:(?:default_)?transaction_read_only|SESSION\\s+CHARACTERISTICS|READ\\s+WRITE)(?![A-Za-z0-9_$])"
                           "|^\\s*(?:RESET\\s+ALL|DISCARD)(?![A-Za-z0-9_$])"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& statement : statementWords(sql, server_, true).split(QLatin1Char(';')))
            if (accessMode.match(statement).hasMatch()) named = true;
    }
    // The server writes large objects from a read-only session as well; the program keeps none.
    if (!named && server_ && (uncommented.contains(QLatin1String("lo_"), Qt::CaseInsensitive) ||
                              uncommented.contains(QLatin1String("lowrite"), Qt::CaseInsensitive))) {
        static const QRegularExpression largeObject(QStringLiteral("(?<![A-Za-z0-9_$])(?:lo_[A-Za-z0-9_]+|lowrite)\"?\\s*\\("),
                                                    QRegularExpression::CaseInsensitiveOption);
        named = largeObject.match(statementWords(sql, server_, true)).hasMatch();
    }
    // A table renamed or moved away leaves its triggers with it, and one made anew under its name
    // has none; a column renamed takes its triggers along, one added under its name has none: only
    // the layer's own schema steps alter a table, rename or move one.
    if (!named && sql.contains(QLatin1String("alter"), Qt::CaseInsensitive)) {
        static const QRegularExpression moved(
            QStringLiteral("^\\s*ALTER\\s+(?:FOREIGN\\s+)?TABLE(?![A-Za-z0-9_$])"
                           "|^\\s*ALTER\\s+(?:VIEW|INDEX|SEQUENCE|MATERIALIZED\\s+VIEW)(?![A-Za-z0-9_$])"
                           ".*(?<![A-Za-z0-9_$])(?:RENAME\\s+TO|SET\\s+SCHEMA)(?![A-Za-z0-9_$])"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        for (const QString& statement : statementWords(sql, server_).split(QLatin1Char(';')))
            if (moved.match(statement).hasMatch()) named = true;
    }
    // A table dropped (or emptied past its row triggers) can be made anew without its guard, and a
    // temporary table or view is read before the site's table of the same name: only the layer's own
    // steps drop a table, and the program makes no temporary ones.
    if (!named && (sql.contains(QLatin1String("drop"), Qt::CaseInsensitive) || sql.contains(QLatin1String("truncate"), Qt::CaseInsensitive) ||
                   sql.contains(QLatin1String("temp"), Qt::CaseInsensitive))) {
        // A view reading a temporary object is itself temporary: none may be made, in any spelling
        // (a replaced one, a sequence, a query's result put into one).
        static const QRegularExpression dropped(
            QStringLiteral("^\\s*(?:DROP\\s+(?:TABLE|SCHEMA|OWNED|DATABASE)|TRUNCATE)(?![A-Za-z0-9_$])"
                           // also behind EXPLAIN ANALYZE, which makes the table it explains
                           "|(?<![A-Za-z0-9_$])CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:GLOBAL\\s+|LOCAL\\s+)?(?:TEMP|TEMPORARY)(?![A-Za-z0-9_$])"
                           // a quoted schema's name stands as "" here
                           "|(?<![A-Za-z0-9_$])CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:UNLOGGED\\s+|RECURSIVE\\s+|MATERIALIZED\\s+)?(?:TABLE|VIEW|SEQUENCE)\\s+"
                           "(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:temp|pg_temp\\w*|\"\")\\s*\\."
                           "|(?<![A-Za-z0-9_$])INTO\\s+(?:(?:GLOBAL|LOCAL)\\s+)?(?:TEMP|TEMPORARY|UNLOGGED)(?![A-Za-z0-9_$])"),
            QRegularExpression::CaseInsensitiveOption);
        // Its schema quoted as a result's table: read with the quoted names kept.
        static const QRegularExpression intoTemporary(QStringLiteral("(?<![A-Za-z0-9_$])INTO\\s+(?:TABLE\\s+)?\"?(?:temp|pg_temp\\w*)\"?\\s*\\."),
                                                      QRegularExpression::CaseInsensitiveOption);
        for (const QString& statement : statementWords(sql, server_).split(QLatin1Char(';')))
            if (dropped.match(statement).hasMatch()) named = true;
        if (!named && intoTemporary.match(statementWords(sql, server_, true)).hasMatch()) named = true;
    }
    // A table's triggers switched off at once name none of them.
    static const QRegularExpression switched(QStringLiteral("\\b(DISABLE|ENABLE)\\s+(ALWAYS\\s+|REPLICA\\s+)?TRIGGER\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Nor spelt in escapes (U&"hem\006fra"): the program writes none.
    static const QRegularExpression escaped(QStringLiteral("(?<![A-Za-z0-9_])U&[\"']"), QRegularExpression::CaseInsensitiveOption);
    named = named || (sql.contains(QLatin1Char('&')) && escaped.match(sql).hasMatch()) ||
            sql.contains(QLatin1String("session_replication_role"), Qt::CaseInsensitive) ||
            (sql.contains(QLatin1String("trigger"), Qt::CaseInsensitive) && switched.match(sql).hasMatch());
    if (named)
        throw HemoraError(err::UngrantedWrite, QStringLiteral("Anweisung an den Schreibschutz abgewiesen: ") + sql.simplified().left(80),
                          QString(), sql);
    if (passed.size() >= kPassedTexts) passed.clear();
    passed.insert(sql);
    passedLast();
}

namespace {
// A kept statement that found its table changed ends the server's transaction: the unit notes it,
// so that a step letting it pass goes on neither to a later statement nor to a commit.
template <class Run>
auto noteStale(std::exception_ptr& stale, Run&& run)
{
    try {
        return run();
    } catch (const StaleStatements&) {
        stale = std::current_exception();
        throw;
    }
}
}  // namespace

int Database::run(const QString& sql, const Params& params, bool local)
{
    return firstOnTaken([&] { return runOnce(sql, params, local); });
}

int Database::runOnce(const QString& sql, const Params& params, bool local)
{
    checkUsable();
    refuseGuardNames(sql);
    refuseBesideOpenUnit(sql);
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    return sending([&] {
    QString text = local && !server_ ? prepareLocal(sql) : sql;
    Params all = params;
    const bool carried = server_ && carryGrants(text, all);
    if (Kept* kept = carried ? nullptr : keptFor(connectionName_))
        if (const auto n = noteStale(stale_, [&] { return kept->execute(q, text, sql, params, statementTimeout_, inTransaction()); })) {
            if (gWatcher) gWatcher(*this, sql);
            return *n;
        }
    QSqlQuery query(q);
    bool ok;
    if (all.isEmpty() && statementTimeout_ <= 0) {
        ok = query.exec(text);
    } else {
        ok = query.prepare(text);
        if (ok) {
            limitStatement(query, statementTimeout_);
            for (int i = 0; i < all.size(); ++i) query.bindValue(i, bindValue(all[i]));
            ok = query.exec();
        }
    }
    // The grants' setting answers first; the statement's own count is the next result.
    if (ok && carried) ok = query.nextResult();
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query.numRowsAffected();
    });
}

int Database::execute(const QString& sql, const Params& params) { return run(sql, params, true); }

int Database::executePassThrough(const QString& sql, const Params& params) { return run(sql, params, false); }

QSqlQuery Database::runRead(const QString& sql, const Params& params)
{
    checkUsable();
    refuseGuardNames(sql);
    if (tOpenUnits > 0 && lockingRead(sql)) refuseBesideOpenUnit(sql);
    QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
    if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
    return sending([&] {
    QString text = server_ ? sql : prepareLocal(sql);
    Params all = params;
    const bool carried = server_ && carryGrants(text, all);
    QSqlQuery query(q);
    query.setForwardOnly(true);
    bool ok = query.prepare(text);
    if (ok) {
        limitStatement(query, statementTimeout_);
        for (int i = 0; i < all.size(); ++i) query.bindValue(i, bindValue(all[i]));
        ok = query.exec();
    }
    if (ok && carried) ok = query.nextResult();
    if (!ok) raise(query.lastError(), sql, server_, server_ ? odbcStates(query.result()->handle(), SQL_HANDLE_STMT) : QString());
    if (gWatcher) gWatcher(*this, sql);
    return query;
    });
}

Recordset Database::query(const QString& sql, const Params& params)
{
    return firstOnTaken([&] { return queryOnce(sql, params); });
}

Recordset Database::queryOnce(const QString& sql, const Params& params)
{
    refuseGuardNames(sql);
    if (tOpenUnits > 0 && lockingRead(sql)) refuseBesideOpenUnit(sql);
    if (Kept* kept = pendingGrants_.empty() ? keptFor(connectionName_) : nullptr) {
        checkUsable();
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        if (!q.isOpen()) throw HemoraError(err::ObjectInvalid);
        if (auto rs = sending([&] {
                return noteStale(stale_, [&] { return kept->read(q, server_ ? sql : prepareLocal(sql), sql, params, statementTimeout_, inTransaction()); });
            })) {
            if (gWatcher) gWatcher(*this, sql);
            return std::move(*rs);
        }
    }
    checkUsable();
    if (LiteReader* lite = server_ ? nullptr : liteReader(connectionName_)) {
        Recordset rs = readLite(*lite, sql, prepareLocal(sql), params);
        if (gWatcher) gWatcher(*this, sql);
        return rs;
    }
    QSqlQuery query = runRead(sql, params);
    return sending([&] { return readAll(query, sql, server_); });
}

void Database::forEachRow(const QString& sql, const Params& params, const std::function<void(const QVariantList& values)>& row)
{
    checkUsable();
    refuseGuardNames(sql);
    if (tOpenUnits > 0 && lockingRead(sql)) refuseBesideOpenUnit(sql);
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
        detail::LiteBinder bind(st);
        detail::LiteRunDone done{st, own != nullptr};
        for (int i = 0; i < params.size(); ++i) bind(i + 1, bindValue(params[i]));
        int rc = sqlite3_step(st);
        // The columns only after the first step: a kept statement whose table changed is prepared
        // again there, with its new columns.
        const int columns = sqlite3_column_count(st);
        QVariantList values(columns);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            for (int i = 0; i < columns; ++i) values[i] = liteValue(st, i);
            row(values);
        }
        if (rc != SQLITE_DONE) raiseLite(h, sql);
        if (gWatcher) gWatcher(*this, sql);
        return;
    }
    // Asked again on a new session only before its first row went out.
    QSqlQuery query = firstOnTaken([&] { return runRead(sql, params); });
    // The caller's own refusal in a row is not the server's: only the driver's marks the unit.
    try {
        if (server_ && odbcRows(query, row)) return;
    } catch (const OdbcFailure& f) {
        sending([&] { raise(f.error, sql, server_); });
    }
    const int columns = query.record().count();
    QVariantList values(columns);
    while (query.next()) {
        for (int i = 0; i < columns; ++i) values[i] = query.value(i);
        row(values);
    }
    if (query.lastError().isValid()) sending([&] { raise(query.lastError(), sql, server_); });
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
    refuseBesideOpenUnit(QStringLiteral("BEGIN"));
    settleTaken();
    // Only the thread's outermost unit reruns: a unit on another connection inside it would rerun
    // on its own while the outer one keeps the locks it waited for.
    const bool outermost = tOpenUnits == 0;
    struct Open {
        Open() { ++tOpenUnits; }
        ~Open() { --tOpenUnits; }
    };
    // A unit's grants end with it, committed or undone (the server's go with its transaction).
    const auto endGrants = [this] {
        pendingGrants_.clear();
        if (server_ || !isSet() || closed_) return;
        if (LiteGrants* grants = liteGrants(sqliteHandle(QSqlDatabase::database(connectionName_, false)))) grants->clear();
    };
    const auto rollback = [this, &endGrants] {
        txDepth_ = 0;
        boundary_ = false;
        refused_.reset();
        stale_ = nullptr;
        endGrants();
        if (!isSet() || closed_) return;
        QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
        if (server_) {
            q.rollback();
        } else {
            QSqlQuery rb(q);
            rb.exec(QStringLiteral("ROLLBACK"));
        }
    };
    const auto tries = [&] {
        const Open open;
        bool staleRerun = false;
        for (int attempt = 1;; ++attempt) {
            // A report noted, or an action queued, by a try that was undone and run again is not this unit's.
            if (outermost) {
                ErrDesk::DropNotedInUnit();
                tAfterUnit.clear();
                tUnitFault.reset();
                holdEventsOnGuiThread();
            }
            QSqlDatabase q = QSqlDatabase::database(connectionName_, false);
            try {
                if (server_) {
                    if (!q.transaction()) raise(q.lastError(), QStringLiteral("BEGIN"), true);
                } else {
                    boundary_ = true;
                    executePassThrough(QStringLiteral("BEGIN IMMEDIATE"));
                    boundary_ = false;
                }
                txDepth_ = 1;
                refused_.reset();
                stale_ = nullptr;
                unitSerial_ = ++gUnitSerial;
                endGrants();
                // A fixture's set-up lets its own rows in, never the writes of the code under test.
                if (server_ && setUp_ == SetUp::OutsideUnits) {
                    const Layer own(*this);
                    executePassThrough(QStringLiteral("SELECT set_config('hemora.setup', '', true)"));
                }
                body();
                // A loop turned or a handler failed inside: the unit is undone, whatever its body made of it.
                if (outermost && tUnitFault) throw HemoraError(*tUnitFault);
                // A refusal caught inside: the server has undone the unit, its COMMIT would only say ROLLBACK.
                if (stale_) std::rethrow_exception(stale_);
                if (refused_) throw HemoraError(*refused_);
                txDepth_ = 0;
                if (server_) {
                    if (!q.commit())
                        raise(q.lastError(), QStringLiteral("COMMIT"), true, odbcStates(q.driver()->handle(), SQL_HANDLE_DBC));
                } else {
                    boundary_ = true;
                    executePassThrough(QStringLiteral("COMMIT"));
                    boundary_ = false;
                }
                endGrants();
                return;
            } catch (const StaleStatements& stale) {
                rollback();
                forgetKeptStatements(connectionName_);
                // The kept statements' rerun is the layer's own, not one of the caller's tries: once
                // more whatever those allow, its statements all prepared anew. A refusal met again
                // there that does not name a changed table is the statement's own.
                if (!outermost || (staleRerun && (attempt >= attempts || !stale.tableChanged)))
                    raise(stale.error, stale.sql, true, stale.states);
                if (!std::exchange(staleRerun, true)) --attempt;
            } catch (const HemoraError& e) {
                rollback();
                if (outermost && tUnitFault) {
                    const HemoraError fault = *std::exchange(tUnitFault, std::nullopt);
                    throw fault;
                }
                if (!outermost || !isTransient(e.number()) || attempt >= attempts) throw;
                QThread::msleep(static_cast<unsigned long>(25 * attempt * attempt));
            } catch (...) {
                rollback();
                if (outermost && tUnitFault) {
                    const HemoraError fault = *std::exchange(tUnitFault, std::nullopt);
                    throw fault;
                }
                throw;
            }
        }
    };
    if (!outermost) {
        tries();
        return;
    }
    // The unit has ended, its locks are gone: now its messages, log lines and prints.
    std::exception_ptr failed;
    try {
        tries();
    } catch (...) {
        failed = std::current_exception();
    }
    runAfterUnit(!failed);
    if (failed) std::rethrow_exception(failed);
}

void Database::setReadOnly()
{
    const Layer own(*this);
    poolKey_.clear();  // a session that only reads is no connection for the next open
    // The session's own access mode writes and locks nothing: it is set beside another
    // connection's unit too (a gone reader replaced at its first statement there).
    struct Beside {
        bool& flag;
        const bool was;
        ~Beside() { flag = was; }
    } beside{boundary_, std::exchange(boundary_, true)};
    executePassThrough(server_ ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                               : QStringLiteral("PRAGMA query_only = ON"));
}

}  // namespace hemora::db
