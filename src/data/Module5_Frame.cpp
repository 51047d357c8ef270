/*
 * Gives the Module5 code its common ground: replaceable lookups, clock and random texts, checked
 * database writes and log files. A Row builds its INSERT and measures its texts with fit, then
 * goes through exec, which checks the statement's direct text bindings again before Module2 runs
 * it. Log lines pass from appendLog to writeLogLine, at once or after the open unit of work has
 * ended. The lookups, the database path and the test random source are shared by the whole
 * process, while the log files held open by KeepLogsOpen belong to one thread.
 */
#include "data/Module5_Frame.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QFile>
#include <map>
#include <memory>
#include <cmath>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Module5 {

using hemora::HemoraError;
namespace err = hemora::err;

namespace {
std::function<double()> testRandom;

// The neighbours' lookups; the admission key and the service booking have no owner here yet.
Services defaultServices()
{
    // Write_Leistung is not set below, which is why write_detail_krtest tests it before calling.
    Services s;
    s.get_patstamm_info = [](const QString& Pnr, PatstammInfo& i, Database& db1, short& erfolglos) {
        Module7::get_patstamm_info(Pnr, i.Name, i.vorname, i.gebdat_gdat, i.gebdat_gebdat, i.GESCHLECHT, i.patbgr, i.SVNR,
                                   i.dvnr1, i.intpst, db1, erfolglos);
    };
    s.get_station = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        QString auf = AUFNAHME, station;
        Module7::get_station(Pnr, auf, station, db1);
        return station;
    };
    s.get_station_extern = [](const QString& station, Database& db1) {
        QString ext;
        Module7::get_station_extern(station, ext, db1);
        return ext;
    };
    s.get_patdat_tagesnummer = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        QString day;
        Module7::get_patdat_tagesnummer(Pnr, AUFNAHME, day, db1);
        return day;
    };
    s.GET_TITEL = [](const QString& intpst, Database& db1) {
        QString titel;
        Module7::GET_TITEL(intpst, titel, db1);
        return titel;
    };
    s.get_ak_befund = [](QString& summary, short& found, const QString& Pnr, short screening, Database& db1) {
        Module6::get_ak_befund(summary, found, Pnr, screening, db1);
    };
    s.get_intpd = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        auto rs = db1.query(QStringLiteral("SELECT intpd FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {Pnr, AUFNAHME});
        // Without an active admission row, or with a blank intpd, a key is made up from patient,
        // admission, date and time. It is not stored here, so calls in different seconds return
        // different keys.
        QString key = rs.isEOF() ? QString() : rs.text(QStringLiteral("intpd"));
        if (hemora::vb::trim(key).isEmpty())
            key = hemora::vb::trim(Pnr) + hemora::vb::trim(AUFNAHME) + frame::today() + frame::timeOfDay();
        return key;
    };
    return s;
}
}  // namespace

QString& diamedDatabaseFile()
{
    // Callers get the variable itself and may assign to it; while it is empty, diamedDatabasePath
    // falls back to the file in the program's folder.
    static QString file;
    return file;
}

QString diamedDatabasePath()
{
    return diamedDatabaseFile().isEmpty() ? platform::ProgramFile(QStringLiteral("DiaMed.mdb")) : diamedDatabaseFile();
}

Services& services()
{
    // Built at the first call and handed out by reference, so a lookup replaced by one caller is
    // replaced for later callers too.
    static Services s = defaultServices();
    return s;
}

void setRandomForTest(std::function<double()> random) { testRandom = std::move(random); }

namespace frame {

QString today() { return hemora::clock::now().date().toString(QStringLiteral("yyyy.MM.dd")); }
QString todayDisplay() { return hemora::clock::now().date().toString(QStringLiteral("dd.MM.yyyy")); }
QString timeOfDay() { return hemora::clock::now().time().toString(QStringLiteral("HH:mm:ss")); }
QString stamp() { return hemora::clock::stampText(); }

double rnd()
{
    if (testRandom) return testRandom();
    return QRandomGenerator::global()->generateDouble();
}

// The cut towards zero gives 0 to n - 1: with n = 10, 0.99 becomes 9. A test source must therefore
// stay below 1.
int rndInt(int n) { return static_cast<int>(rnd() * n); }

// A number that is not negative gets a blank where the minus would stand: 7 gives " 7" and -7
// gives "-7".
QString signedText(long v) { return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(v < 0 ? -v : v); }
QString userCodeText() { return signedText(userCode()); }
QString userCodeDigits() { return QString::number(userCode()); }

QString ymdToDmy(const QString& s) { return s.right(2) + QLatin1Char('.') + s.mid(5, 2) + QLatin1Char('.') + s.left(4); }
QString dmyToYmd(const QString& s) { return s.right(4) + QLatin1Char('.') + s.mid(3, 2) + QLatin1Char('.') + s.left(2); }

QString ident(const Database& db, const QString& name) { return hemora::schema::Catalog::ident(name, db.engine()); }

const hemora::schema::Table* tableDef(const QString& name)
{
    static const hemora::schema::Catalog writers = [] {
        hemora::schema::Catalog c;
        hemora::schema::addWriterTables(c);
        return c;
    }();
    // The writers' own definitions win over the site's. The result may be null for an unknown
    // table, and fit allows for that.
    if (const auto* t = writers.table(name)) return t;
    return hemora::schema::site().table(name);
}

// Returns the value unchanged or throws; it does not shorten. In a text column of width 8, eight
// characters pass and nine raise FieldTooSmall. Values that are not text, unknown tables or
// columns and columns without a width pass unmeasured.
QVariant fit(const QString& table, const QString& column, const QVariant& v)
{
    if (v.typeId() != QMetaType::QString) return v;
    const auto* t = tableDef(table);
    const auto* c = t ? t->column(column) : nullptr;
    if (!c || c->type != hemora::schema::Type::Text || c->width <= 0) return v;
    if (v.toString().size() > c->width)
        throw HemoraError(err::FieldTooSmall, err::text(err::FieldTooSmall) + QStringLiteral(" (") + t->name +
                                                  QLatin1Char('.') + c->name + QLatin1Char(')'));
    return v;
}

QString Row::sqlText(const Database& db) const
{
    QStringList names;
    QStringList marks;
    for (const auto& [name, value] : cols_) {
        names << ident(db, name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + ident(db, table_) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

Params Row::values() const
{
    Params out;
    for (const auto& [name, value] : cols_) {
        // An empty text is stored as an empty text, never as a missing value.
        if (value.typeId() == QMetaType::QString && value.toString().isNull()) out << QVariant(QStringLiteral(""));
        else out << fit(table_, name, value);
    }
    return out;
}

// values() has measured the texts by this point, however ident wrote the names; names and values
// match because both walk cols_ in the same order.
void Row::insert(Database& db) const { exec(db, sqlText(db), values()); }

namespace {

// The statement's parts at its own level: commas inside brackets or quotes do not part it.
QStringList topLevelParts(QStringView text)
{
    // From "a = ?, b = COALESCE(?, 'x,y')" come two parts, as the later commas lie inside brackets
    // or quotes. An empty text gives one empty part.
    QStringList out;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    out << text.mid(start).trimmed().toString();
    return out;
}

qsizetype marks(QStringView text) { return text.count(QLatin1Char('?')); }

// A text bound straight to a column of an UPDATE's SET list or an INSERT's column list is checked
// against the column's width as a written row's is: nothing is stored cut on either engine.
void checkWidths(const QString& sql, const Params& params)
{
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+(\\w+)\\s+SET\\s+(.*?)(?:\\s+WHERE\\s.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\((.*?)\\)\\s*VALUES\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    std::vector<std::pair<QString, QString>> assigned;  // column, expression
    QString table;
    qsizetype before = 0;  // marks ahead of the first assignment
    if (const auto m = update.match(sql); m.hasMatch()) {
        table = m.captured(1);
        before = marks(QStringView(sql).left(m.capturedStart(2)));
        for (const QString& part : topLevelParts(m.capturedView(2))) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            // A part without an equals sign means the list was not understood, so the statement
            // runs without a width check.
            if (eq < 0) return;
            assigned.emplace_back(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
        }
    } else if (const auto m = insert.match(sql); m.hasMatch()) {
        table = m.captured(1);
        const QStringList cols = topLevelParts(m.capturedView(2));
        const QStringList values = topLevelParts(m.capturedView(3));
        if (cols.size() != values.size()) return;
        for (qsizetype i = 0; i < cols.size(); ++i) assigned.emplace_back(cols[i], values[i]);
    } else {
        return;
    }
    static const QRegularExpression quotes(QStringLiteral("[\\[\\]\"]"));
    table.remove(quotes);
    qsizetype index = before;
    // index must move past the marks of expressions that are not measured. In "a = ?, b =
    // COALESCE(?, ?), c = ?" a is checked against value 0, b is passed over with its two marks,
    // and c is checked against value 3.
    for (const auto& [column, expression] : assigned) {
        if (expression == QLatin1String("?") && index < params.size()) fit(table, QString(column).remove(quotes), params[index]);
        index += marks(expression);
    }
}

}  // namespace

void exec(Database& db, const QString& sql, const Params& params)
{
    // Comes first, so a text that is too wide throws before the statement reaches the database.
    checkWidths(sql, params);
    Module2::DBExecute(sql, db, params);
}

void execForKeys(Database& db, const QString& head, const QStringList& keys)
{
    // head must end where the bracketed list begins, for instance after IN. 1200 keys make three
    // statements, and an empty list makes none. The batches share a transaction only if the caller
    // has opened one.
    for (qsizetype from = 0; from < keys.size(); from += 500) {
        const QStringList part = keys.mid(from, 500);
        Params values;
        for (const QString& k : part) values << k;
        exec(db, head + QLatin1Char('(') + QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'),
             values);
    }
}

bool exists(Database& db, const QString& sql, const Params& params) { return !db.query(sql, params).isEOF(); }

namespace {
// The files kept open by the KeepLogsOpen scopes of this thread.
struct KeptLogs {
    int depth = 0;
    // By the name as appended: a scope finds the program's folder once for each file.
    std::map<QString, std::unique_ptr<QFile>, std::less<>> files;
};
KeptLogs& keptLogs()
{
    // Each thread has its own depth and files, so no lock is needed, but a scope on one thread
    // does not keep files open for another.
    thread_local KeptLogs kept;
    return kept;
}
}  // namespace

namespace {
void writeLogLine(QStringView file, const QString& line);
}  // namespace

void appendLog(const QString& name, const QString& line)
{
    // The name without its leading separators, looked at in place.
    QStringView file(name);
    while (file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/'))) file = file.sliced(1);
    // After the leading separators are gone, only a plain file name is accepted: "\log.txt" passes
    // as log.txt, while "a/b.txt" and an empty name throw.
    if (file.isEmpty() || file.contains(QLatin1String("..")) || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\')))
        throw HemoraError(err::PathFileAccess);
    // Inside a unit of work the line is written once the unit has ended: a rerun after a deadlock
    // writes it once, and no file waits under the unit's locks.
    if (hemora::db::unitOpen()) {
        // The name is copied into the closure because file is a view of the caller's string, which
        // may be gone when the unit ends.
        hemora::db::afterUnit([file = file.toString(), line] { writeLogLine(file, line); });
        return;
    }
    writeLogLine(file, line);
}

namespace {
// A line's bytes with its end, the line converted without a copy of it that carries the end.
QByteArray lineBytes(const QString& line)
{
    QByteArray bytes = hemora::toAnsi(line);
    bytes.append("\r\n", 2);
    return bytes;
}

void writeLogLine(QStringView file, const QString& line)
{
    KeptLogs& kept = keptLogs();
    const QByteArray bytes = lineBytes(line);
    // Outside a KeepLogsOpen scope the file is opened, appended to and closed again for this one
    // line.
    if (kept.depth == 0) {
        QFile f(platform::ProgramFile(file.toString()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) throw HemoraError(err::PathFileAccess, f.errorString());
        if (f.write(bytes) != bytes.size()) throw HemoraError(err::DiskFull, f.errorString());
        return;
    }
    auto it = kept.files.find(file);
    if (it == kept.files.end()) {
        auto f = std::make_unique<QFile>(platform::ProgramFile(file.toString()));
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append)) throw HemoraError(err::PathFileAccess, f->errorString());
        it = kept.files.emplace(file.toString(), std::move(f)).first;
    }
    QFile& f = *it->second;
    // The file stays open after this call, so the flush hands the line to the system now, and a
    // failure shows up at the line that caused it.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // The reason is copied before erase, which destroys the file that f refers to. With the
        // entry gone, the next line opens the file anew.
        const QString why = f.errorString();
        kept.files.erase(it);
        throw HemoraError(err::DiskFull, why);
    }
}
}  // namespace

// Scopes may be nested: the depth is counted, and the files close when the outermost one ends. A
// scope must end on the thread that began it.
KeepLogsOpen::KeepLogsOpen() { ++keptLogs().depth; }
KeepLogsOpen::~KeepLogsOpen()
{
    KeptLogs& kept = keptLogs();
    if (--kept.depth == 0) kept.files.clear();
}

}  // namespace frame
}  // namespace Module5

namespace Module5::frame {

double number(const QString& text)
{
    bool ok = false;
    // Blanks around the number are allowed, and the decimal sign is the point whatever the locale:
    // "1.5" is read, while "1,5" and an empty text throw TypeMismatch.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw hemora::HemoraError(hemora::err::TypeMismatch);
    return v;
}


short shortNumber(const QString& text)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested after rounding, so 32767.4 passes and 32768 throws.
    const double v = std::nearbyint(number(text));
    if (v < -32768 || v > 32767) throw hemora::HemoraError(hemora::err::Overflow);
    return static_cast<short>(v);
}

}  // namespace Module5::frame
