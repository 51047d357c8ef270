/*
 * Turns an opened template and its field values into pages, and puts those pages on a paged device
 * or into a file. Report::readRows fetches the rows, Layout walks them record by record and asks
 * Report::value for the text of each segment, and the result is a Rendered whose positions are in
 * millimetres. paintPage scales those to the device, so printing and PDF export share one layout.
 * Rows and pages are kept between calls: render does nothing while its pages stand, and
 * setFormula, setParameter and Refresh drop them. OutputReads lends its session to the query when
 * a scope stands on the thread.
 */
#include "core/BesideFile.h"
#include "reports/ReportEngine.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/mod_tools.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace hemora::reports {

namespace {

// Layout measures text on a reference device of this resolution, so page breaks and line breaks
// do not depend on the device that is printed to.
constexpr double kLayoutDpi = 1200.0;

// The image is never drawn on. Font metrics take the resolution from their paint device, and this
// one pixel carries it.
const QImage& referenceDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        // Rounded to whole dots per metre: 1200 / 0.0254 is 47244.09, and with 0.5 added and the
        // fraction cut it is 47244.
        const int dpm = static_cast<int>(kLayoutDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// Pixels of the reference device only: 600 px are 12.7 mm. A width measured on a real device must
// not go through here.
double pxToMm(double px) { return px * 25.4 / kLayoutDpi; }

// The reference device's metrics of a font, made once per font in the process: a print measures
// every line and every shrinking step, a finding's rows use a handful of fonts, and the metrics of
// a font on the reference device never change.
const QFontMetricsF& layoutMetrics(const QFont& font)
{
    // std::unordered_map looks for std::hash, so this passes on Qt's own qHash for fonts.
    struct Hash {
        size_t operator()(const QFont& f) const noexcept { return qHash(f); }
    };
    static std::unordered_map<QFont, QFontMetricsF, Hash> cache;
    if (const auto it = cache.find(font); it != cache.end()) return it->second;
    // Clearing ends every reference handed out before. A caller may keep the returned metrics only
    // until it asks for another font, which is why shrinkToFit fetches them again at each step.
    if (cache.size() >= 512) cache.clear();  // a bound for odd templates; the next print fills it again
    return cache.emplace(font, QFontMetricsF(font, &referenceDevice())).first->second;
}

QFont makeFont(const Element& e)
{
    QFont f(e.fontFamily);
    f.setPointSizeF(e.fontSize);
    f.setBold(e.bold);
    f.setItalic(e.italic);
    return f;
}

// A line too wide for its box is printed smaller, down to 60 % of its size, rather than cut off:
// a unit number or a date must read whole. Beyond that the box cuts it as before.
void shrinkToFit(DrawOp& op)
{
    const double design = op.font.pointSizeF(), smallest = design * 0.6;
    // Steps of 5 % of the design size: 10 pt is tried at 10, 9.5, 9 and so on towards 6. All lines
    // of the element share the font, so its widest line decides.
    for (double size = design; size >= smallest; size -= design * 0.05) {
        op.font.setPointSizeF(size);
        const QFontMetricsF& fm = layoutMetrics(op.font);
        if (std::all_of(op.lines.begin(), op.lines.end(),
                        [&](const QString& l) { return pxToMm(fm.horizontalAdvance(l)) <= op.rect.width() + 1e-6; }))
            return;
    }
    // Reached when no step fitted. The size is set outright because repeated subtraction may end
    // slightly above or below the 60 % mark.
    op.font.setPointSizeF(smallest);
}

// Used both to reserve the height in the layout and to step from line to line in paintPage. The
// two must stay the same measure, or painted lines drift out of the space kept for them.
double lineHeightMm(const QFont& font)
{
    return pxToMm(layoutMetrics(font).lineSpacing());
}

// How many characters from the start of a word fit (at least one). A start is never narrower than
// a shorter one, so doubling and then halving measures only starts about as long as a line: a
// long word in a narrow box no longer costs a measure of the whole rest for each character.
template <typename Fits>
qsizetype longestFittingStart(const QString& word, const Fits& fits)
{
    qsizetype good = 1, bad = word.size() + 1;  // left(good) is taken; left(bad) is too wide
    // With 37 of 100 characters fitting, the starts 1, 2, 4 up to 32 fit and 64 does not. The
    // halving below then tries 48, 40, 36, 38 and 37 and returns 37.
    for (qsizetype n = 1;; n = std::min(2 * n, word.size())) {
        if (!fits(word.left(n))) {
            bad = n;
            break;
        }
        good = n;
        if (n == word.size()) return n;
    }
    // good is the longest start known to fit and bad the shortest known not to, so the search ends
    // when they are neighbours. If not even one character fits, both are 1 and the result is 1.
    while (bad - good > 1) {
        const qsizetype mid = good + (bad - good) / 2;
        if (fits(word.left(mid))) good = mid;
        else bad = mid;
    }
    return good;
}

// Breaks a text into lines that fit the width; a word longer than the line is cut, and a line
// holds at least one character however narrow the width is.
QStringList wrapText(const QString& text, const QFont& font, double widthMm)
{
    const QFontMetricsF& fm = layoutMetrics(font);
    auto fits = [&](const QString& s) { return pxToMm(fm.horizontalAdvance(s)) <= widthMm + 1e-6; };
    QStringList out;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w) {
            QString word = words[w];
            // The blank is put back for every word but the paragraph's first, even when the line
            // is still empty. Runs of blanks therefore survive: "a  b" splits into "a", "" and "b"
            // and is joined again as it was.
            const QString candidate = line.isEmpty() && w == 0 ? word : line + QLatin1Char(' ') + word;
            if (fits(candidate)) { line = candidate; continue; }
            // The line so far is finished before the word that did not fit. A paragraph's first
            // word has nothing before it, so it leaves no empty line above itself.
            if (!line.isEmpty() || w > 0) { out << line; line.clear(); }
            const auto oneCharacter = [](const QString& s) { return s.size() == 1 || (s.size() == 2 && s[0].isHighSurrogate()); };
            while (!word.isEmpty() && !oneCharacter(word)) {
                qsizetype n = longestFittingStart(word, fits);
                if (n == word.size()) break;
                // A cut right after a high surrogate would tear a pair. It moves back one unit, or
                // forward when only one unit was taken, so each pass still removes something and
                // the loop ends.
                if (word[n - 1].isHighSurrogate()) n = n > 1 ? n - 1 : n + 1;  // never split a character
                out << word.left(n);
                word = word.mid(n);
            }
            // The rest of a cut word opens the next line, and the following words may join it.
            line = word;
        }
        // Every paragraph gives at least one line, so blank lines in a text keep their height and
        // an empty text is one empty line.
        out << line;
    }
    return out;
}

// Nine elements a character, bar and gap in turn starting with a bar, "w" wide and "n" narrow.
// Each has three wide ones, so a character is 6 + 3 * 3 = 15 narrow widths across. There are no
// lower-case letters: code39Pattern refuses them rather than changing them.
const std::array<std::pair<char, const char*>, 44> kCode39 = {{
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
}};

// Works when a page is painted or read, because the total is known only after the layout has
// ended. page counts from 1 here, while the callers' page index counts from 0. Other segments must
// already hold their final text.
QString resolvePage(const std::vector<Segment>& segs, int page, int total, const QDateTime& date)
{
    QString s;
    for (const Segment& g : segs) {
        if (g.kind == Segment::PageNumber) s += QString::number(page);
        else if (g.kind == Segment::TotalPages) s += QString::number(total);
        else if (g.kind == Segment::PrintDate) s += date.toString(QStringLiteral("dd.MM.yyyy"));
        else s += g.text;
    }
    return s;
}

DatabaseOpener& opener()
{
    static DatabaseOpener o;
    return o;
}

}  // namespace

// Uses the same metrics as the line breaking, so a caller that tests a width gets the answer the
// layout will act on.
double textWidthMm(const QString& text, const QFont& font)
{
    return pxToMm(layoutMetrics(font).horizontalAdvance(text));
}

// "A" is framed to "*A*" and gives 3 * 9 elements and 2 gaps, 29 widths that add up to 47.
// Layout::build also calls it just to have unprintable data refused.
std::vector<int> code39Pattern(const QString& data)
{
    std::vector<int> out;
    const QString framed = QLatin1Char('*') + data + QLatin1Char('*');
    for (qsizetype i = 0; i < framed.size(); ++i) {
        const QChar c = framed[i];
        const char* pattern = nullptr;
        // The star is start and stop sign, so it matches only at the two ends. A star inside the
        // data finds no pattern and raises like any other unknown character.
        for (const auto& [ch, p] : kCode39)
            if (c == QLatin1Char(ch) && (ch != '*' || i == 0 || i == framed.size() - 1)) pattern = p;
        if (!pattern)
            throw HemoraError(err::TypeMismatch, QStringLiteral("Zeichen \"%1\" ist im Barcode (Code 39) nicht darstellbar").arg(c));
        if (i > 0) out.push_back(1);  // narrow gap between characters
        for (int k = 0; k < 9; ++k) out.push_back(pattern[k] == 'w' ? 3 : 1);
    }
    return out;
}

void setDatabaseOpener(DatabaseOpener o) { opener() = std::move(o); }

namespace {
// The innermost scope of this thread. The scopes form a chain through outer_, and each thread has
// its own.
thread_local OutputReads* currentOutputReads = nullptr;
}  // namespace

OutputReads::OutputReads() : outer_(currentOutputReads) { currentOutputReads = this; }

// Restores what the constructor found, so scopes must end in reverse order on the thread that
// opened them. The session itself closes afterwards, with the member db_.
OutputReads::~OutputReads() { currentOutputReads = outer_; }

db::Database* OutputReads::session()
{
    // Climbs from the innermost scope to the outermost, whose db_ is the only one filled. The
    // pointer returned belongs to that scope and ends with it.
    OutputReads* s = currentOutputReads;
    if (!s) return nullptr;
    while (s->outer_) s = s->outer_;
    if (!s->db_) {
        // db_ is assigned only after the open succeeded. When openReadOnly raises, it stays empty
        // and the next call opens again.
        s->db_ = std::make_unique<db::Database>(db::Database::openReadOnly(gDbArt, gDbName, gDbConnect));
        // Every output reads the same few texts (its printer, its rows): prepared once a session.
        db::KeepStatements::whileOpen(*s->db_);
    }
    return s->db_.get();
}

QStringList Rendered::pageText(int page) const
{
    QStringList out;
    // page counts from 0. An index outside the pages gives an empty list, not an error.
    if (page < 0 || page >= static_cast<int>(pages.size())) return out;
    for (const DrawOp& op : pages[page].ops) {
        if (op.kind != Element::Text) continue;
        if (!op.pageSegments.empty()) out << resolvePage(op.pageSegments, page + 1, static_cast<int>(pages.size()), printDate);
        else out << op.lines;
    }
    return out;
}

QList<QFont> Rendered::pageFonts(int page) const
{
    QList<QFont> out;
    if (page < 0 || page >= static_cast<int>(pages.size())) return out;
    for (const DrawOp& op : pages[page].ops) {
        if (op.kind != Element::Text) continue;
        // Text with page numbers counts as one line, because pageText adds exactly one entry for
        // it. Both methods must skip and count alike, or fonts and lines no longer pair up by
        // index.
        const qsizetype lines = op.pageSegments.empty() ? op.lines.size() : 1;
        for (qsizetype i = 0; i < lines; ++i) out << op.font;
    }
    return out;
}

// ---- Report -------------------------------------------------------------------------------

Report::Report(Template t) : t_(std::move(t))
{
    // The fields keep the template's order. Export relies on that when it writes the values back
    // by position, and the checks below need both lists filled first.
    for (const NamedValue& v : t_.formulas) formulas_.push_back({v.name, v.value});
    for (const NamedValue& v : t_.parameters) parameters_.push_back({v.name, v.value});
    printer_ = t_.printer;
    paperSource_ = t_.paperSource;
    // Every reference must name a declared field: a misspelt name is a template fault.
    auto check = [&](const std::vector<Segment>& segs) {
        // Only formula and parameter references can be checked here, since the columns are not
        // known before the rows are read. A wrong column name raises later in value, a wrong :name
        // in readRows.
        for (const Segment& s : segs) {
            if (s.kind == Segment::Formula && !std::any_of(formulas_.begin(), formulas_.end(), [&](const Field& f) { return f.plainName.compare(s.text, Qt::CaseInsensitive) == 0; }))
                throw HemoraError(err::InternalError, QStringLiteral("Berichtsvorlage %1: Formelfeld {@%2} nicht deklariert").arg(QFileInfo(t_.path).fileName(), s.text));
            if (s.kind == Segment::Parameter && !std::any_of(parameters_.begin(), parameters_.end(), [&](const Field& f) { return f.plainName.compare(s.text, Qt::CaseInsensitive) == 0; }))
                throw HemoraError(err::InternalError, QStringLiteral("Berichtsvorlage %1: Parameterfeld {?%2} nicht deklariert").arg(QFileInfo(t_.path).fileName(), s.text));
        }
    };
    auto checkBand = [&](const Band& b) {
        check(b.showIf.left);
        check(b.showIf.right);
        for (const Element& e : b.elements) { check(e.content); check(e.showIf.left); check(e.showIf.right); }
    };
    for (const Band* b : {&t_.reportHeader, &t_.pageHeader, &t_.detail, &t_.reportFooter, &t_.pageFooter}) checkBand(*b);
    for (const Group& g : t_.groups) { checkBand(g.header); checkBand(g.footer); }
}

QString Report::reportName() const { return QFileInfo(t_.path).fileName().toUpper(); }

namespace {
// Accepts a name with or without braces: for "{@Name}", seven characters long, mid(2, 4) leaves
// "Name". A formula's and a parameter's braces are treated alike; the list that is searched
// decides which kind is meant.
QString braceless(const QString& name)
{
    QString n = name.trimmed();
    if ((n.startsWith(QLatin1String("{@")) || n.startsWith(QLatin1String("{?"))) && n.endsWith(QLatin1Char('}')))
        n = n.mid(2, n.size() - 3).trimmed();
    return n;
}
// The first field that matches wins. The pointer leads into the vector, so it holds only while no
// field is added or removed.
Field* findField(std::vector<Field>& fields, const QString& name)
{
    const QString n = braceless(name);
    for (Field& f : fields)
        if (f.plainName.trimmed().compare(n, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}
}  // namespace

bool Report::setFormula(const QString& name, const QString& value)
{
    Field* f = findField(formulas_, name);
    if (!f) return false;
    f->value = value;
    rendered_.reset();
    return true;
}

bool Report::setParameter(const QString& name, const QString& value)
{
    Field* f = findField(parameters_, name);
    if (!f) return false;
    f->value = value;
    rendered_.reset();
    Refresh();  // a parameter may feed the query
    return true;
}

QString Report::formula(const QString& name) const
{
    // findField takes a changeable list. The cast is sound here because the field is only read. An
    // unknown name gives an empty string, not an error.
    const Field* f = findField(const_cast<std::vector<Field>&>(formulas_), name);
    return f ? f->value : QString();
}

QString Report::parameter(const QString& name) const
{
    const Field* f = findField(const_cast<std::vector<Field>&>(parameters_), name);
    return f ? f->value : QString();
}

// The pages are kept: the layout measures on the reference device, so another printer does not
// move a line. Note the order of the arguments, driver before device.
void Report::SelectPrinter(const QString& driver, const QString& device, const QString& port)
{
    driver_ = driver;
    printer_ = device;
    port_ = port;
}

// Only records that a log-on was made and makes the next output read again. None of the arguments
// reaches the query, which runs on the connection readRows chooses.
void Report::SetLogOnInfo(const QString& server, const QString& database, const QString& user, const QString& password)
{
    Q_UNUSED(database);
    Q_UNUSED(password);  // the program's own connection is used; the password is never kept
    ++logOn_.count;
    logOn_.server = db::maskConnect(server);
    logOn_.user = user;
    logOn_.connectionString = false;
    Refresh();
}

void Report::setConnectionString(const QString& connect)
{
    // The user of an earlier SetLogOnInfo stays recorded, since a connect string brings no
    // separate one here.
    ++logOn_.count;
    logOn_.server = db::maskConnect(connect);
    logOn_.connectionString = true;
    Refresh();
}

void Report::Refresh()
{
    // Only the mark is taken away. columns_ and rows_ stay filled until readRows clears them, so
    // printedRows still tells what the last output held.
    rowsRead_ = false;
    rendered_.reset();
}

void Report::readRows()
{
    if (rowsRead_) return;
    columns_.clear();
    rows_.clear();
    // Rows saved with the report win over the query, so an exported report shows the data of its
    // export and needs no database.
    if (t_.hasSavedData) {
        columns_ = t_.savedColumns;
        for (const QStringList& r : t_.savedRows) {
            QVariantList row;
            for (const QString& v : r) row << v;
            rows_.push_back(row);
        }
    } else if (!t_.query.isEmpty()) {
        // Named parameters become bound values: ":name" outside quotes takes the parameter field
        // of that name, else the formula field.
        QString sql;
        db::Params params;
        // Flips at every quote, so a doubled quote inside a text flips twice and changes nothing.
        // From "N = :nr AND K = 'a:b'" comes "N = ? AND K = 'a:b'" with one bound value.
        bool quoted = false;
        const QString& q = t_.query;
        for (qsizetype i = 0; i < q.size(); ++i) {
            const QChar c = q[i];
            if (c == QLatin1Char('\'')) quoted = !quoted;
            if (!quoted && c == QLatin1Char(':') && i + 1 < q.size() && (q[i + 1].isLetter() || q[i + 1] == QLatin1Char('_'))) {
                qsizetype j = i + 1;
                while (j < q.size() && (q[j].isLetterOrNumber() || q[j] == QLatin1Char('_'))) ++j;
                const QString name = q.mid(i + 1, j - i - 1);
                const Field* f = findField(parameters_, name);
                if (!f) f = findField(formulas_, name);
                if (!f) throw HemoraError(err::TooFewParameters, QStringLiteral("Berichtsvorlage %1: kein Wert für :%2").arg(QFileInfo(t_.path).fileName(), name));
                // The value travels beside the statement and never becomes part of its text. A
                // name used twice is bound twice, in the order of the question marks.
                params << f->value;
                sql += QLatin1Char('?');
                // The loop adds one, so the copying goes on at the first character after the name.
                i = j - 1;
                continue;
            }
            sql += c;
        }
        // The load refused every writing statement; the engine refuses the rest. The program's own
        // reader session waits for the next print's query.
        db::Database own;
        db::Database* database = &own;
        // An installed opener comes first, then the session of a standing OutputReads scope, and
        // last a connection of this read's own. own lives to the end of this block, whereas a
        // borrowed session stays open.
        if (opener()) {
            own = opener()();
            own.setReadOnly();
        } else if (db::Database* output = OutputReads::session()) {
            database = output;
        } else {
            own = db::Database::openReadOnly(gDbArt, gDbName, gDbConnect);
        }
        db::Recordset rs = database->query(sql, params);
        columns_ = rs.columns();
        rows_ = rs.rows();
    }
    // Set last, so a query that raised leaves the mark off and the next output tries again.
    rowsRead_ = true;
}

// A match may not touch another digit, nor a dot behind it, so a longer dotted number such as
// 2024.03.05.7 stays as it is. Several dates in one value are each replaced, and the text between
// them is copied unchanged.
QString personDates(const QString& value)
{
    // yyyy.mm.dd, a time hh:mm:ss right after it or after blanks: the two stored forms.
    static const QRegularExpression storedForm(QStringLiteral("(?<!\\d)(\\d{4})\\.(\\d{2})\\.(\\d{2})(?:\\s*(\\d{2}:\\d{2}:\\d{2}))?(?![\\d.])"));
    QString out;
    qsizetype last = 0;
    for (auto it = storedForm.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The blanks between date and time are left out for ShownStamp: "2024.03.05 14:30:00" is
        // passed as "2024.03.0514:30:00".
        const QString stored = m.captured(1) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(3) + m.captured(4);
        const QString shown = mod_tools::ShownStamp(stored);
        // When ShownStamp hands its input back unchanged, the original match is kept, blanks
        // included, and not the joined form.
        out += value.mid(last, m.capturedStart() - last) + (shown == stored ? m.captured(0) : shown);
        last = m.capturedEnd();
    }
    return out + value.mid(last);
}

QString Report::value(const Segment& s, int row) const
{
    if (s.asDate) {
        // The copy without the flag fetches the raw value through the same switch, so the date
        // form works for every kind of reference and the call nests only once.
        Segment plain = s;
        plain.asDate = false;
        return personDates(value(plain, row));
    }
    switch (s.kind) {
    case Segment::Literal: return s.text;
    case Segment::Formula: return formula(s.text);
    case Segment::Parameter: return parameter(s.text);
    case Segment::Column: {
        // "{TABLE.COLUMN}" names the column alone.
        QString name = s.text;
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) name = name.mid(dot + 1);
        int index = -1;
        // The search runs to the end, so of two columns with the same name the later one is used.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) index = i;
        // A missing column is a template error and raises before the row is looked at. A row
        // outside the data only gives an empty text, so headers can still print when the query
        // found nothing.
        if (index < 0)
            throw HemoraError(err::ItemNotFound, QStringLiteral("Berichtsvorlage %1: Feld {%2} fehlt in den Daten").arg(QFileInfo(t_.path).fileName(), s.text));
        if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
        const QVariant& v = rows_[static_cast<size_t>(row)][index];
        return v.isNull() ? QString() : v.toString();
    }
    // Page number, total and print date have no value during the layout; resolvePage fills them
    // in.
    default: return {};
    }
}

// ---- Layout -------------------------------------------------------------------------------

class Layout {
public:
    // Holds references into the report, so it must not outlive it. The rows must have been read
    // before run, as render does.
    explicit Layout(Report& r) : r_(r), t_(r.t_) {}

    // Places the bands in print order: report header, then for each record the group bands and the
    // detail, then the last group footers and the report footer. A query without rows has no
    // records, so only the report and page bands appear. The result is moved out, so one Layout
    // serves one run.
    Rendered run()
    {
        out_.pageSize = t_.pageSize;
        // Taken once, so every page shows the same print date even when the painting runs past
        // midnight.
        out_.printDate = clock::now();
        top_ = t_.margins.top();
        bottom_ = t_.pageSize.height() - t_.margins.bottom();
        const int rowCount = static_cast<int>(r_.rows_.size());
        const bool hasData = !t_.query.isEmpty() || t_.hasSavedData;
        const int records = hasData ? rowCount : 1;  // a template without a query is one record
        row_ = 0;
        startPage();
        place(t_.reportHeader);
        std::vector<QString> current(t_.groups.size());
        for (int i = 0; i < records; ++i) {
            row_ = i;
            std::vector<QString> keys;
            for (const Group& g : t_.groups) keys.push_back(hasData ? r_.value({Segment::Column, g.field}, i) : QString());
            // Index of the outermost group whose key changed; every group inside it starts anew as
            // well. With keys (A, 1) followed by (B, 1) it is 0, so the second group is closed and
            // opened too although its own key is the same. The first record opens all groups.
            size_t changed = t_.groups.size();
            if (i == 0) changed = 0;
            else
                for (size_t g = 0; g < keys.size(); ++g)
                    if (keys[g] != current[g]) { changed = g; break; }
            if (i > 0) {
                // The footers close the previous record's groups, so their columns must be read
                // from that record. They run from the innermost group outwards, the headers below
                // from the outside in.
                row_ = i - 1;
                for (size_t g = t_.groups.size(); g-- > changed;) place(t_.groups[g].footer);
                row_ = i;
            }
            for (size_t g = changed; g < t_.groups.size(); ++g) {
                // A page on which nothing stands yet is used as it is, so no blank page appears
                // when the break has just happened.
                if (t_.groups[g].newPage && i > 0 && !pageEmpty()) newPage();
                place(t_.groups[g].header);
            }
            current = keys;
            place(t_.detail);
        }
        if (records > 0) {
            // The report footer also reads from this last record, since row_ is not changed again.
            row_ = records - 1;
            for (size_t g = t_.groups.size(); g-- > 0;) place(t_.groups[g].footer);
        }
        place(t_.reportFooter);
        finishPage();
        return std::move(out_);
    }

private:
    // The page header does not count as content, because bodyTop_ is taken after it.
    bool pageEmpty() const { return y_ <= bodyTop_ + 1e-9; }

    // Opens a page, prints its header and sets the limits for the body. The header's values come
    // from row_, the record being placed when the page breaks.
    void startPage()
    {
        out_.pages.emplace_back();
        y_ = top_;
        if (t_.pageHeader.present && visible(t_.pageHeader.showIf)) {
            std::vector<DrawOp> ops;
            const double h = build(t_.pageHeader, ops);
            put(ops, y_);
            y_ += h;
        }
        bodyTop_ = y_;
        limit_ = bottom_;
        // The footer's height is kept free even if its condition later hides it, as the condition
        // is tested only in finishPage.
        if (t_.pageFooter.present) limit_ -= t_.pageFooter.height;
    }

    void finishPage()
    {
        if (t_.pageFooter.present && visible(t_.pageFooter.showIf)) {
            std::vector<DrawOp> ops;
            build(t_.pageFooter, ops);
            // The footer hangs from the bottom margin, wherever the body ended.
            put(ops, bottom_ - t_.pageFooter.height);
        }
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // A band is never divided: it goes whole onto this page or the next.
    void place(const Band& band)
    {
        if (!band.present || !visible(band.showIf)) return;
        std::vector<DrawOp> ops;
        // Built before the page is chosen, because wrapped texts decide the real height. That is
        // possible because page numbers are not filled in yet.
        const double h = build(band, ops);
        // On an A4 page with 15 mm margins and no footer the limit is 282; a band of 15 mm at 270
        // would end at 285 and moves on. A band taller than a whole page stays on an empty page,
        // as breaking again would only leave that one blank.
        if (y_ + h > limit_ + 1e-9 && !pageEmpty()) newPage();
        put(ops, y_);
        y_ += h;
        if (band.newPageAfter) newPage();
    }

    void put(std::vector<DrawOp>& ops, double y)
    {
        for (DrawOp& op : ops) {
            // From the band's own coordinates to the page's. The operations are moved out, so the
            // caller's list is spent afterwards.
            op.rect.translate(t_.margins.left(), y);
            out_.pages.back().ops.push_back(std::move(op));
        }
    }

    QString text(const std::vector<Segment>& segs) const
    {
        QString s;
        for (const Segment& g : segs) s += r_.value(g, row_);
        return s;
    }

    // A band or element without a condition is always shown. Both sides are compared without outer
    // blanks but with regard to case, so a value of blanks alone counts as empty. The negation
    // comes last, on the finished result.
    bool visible(const Condition& c) const
    {
        if (!c.present) return true;
        const QString left = text(c.left);
        bool result;
        if (c.op.isEmpty()) result = !left.trimmed().isEmpty();
        else {
            const bool equal = left.trimmed() == text(c.right).trimmed();
            // Any operator other than "=" is taken as "<>".
            result = c.op == QLatin1String("=") ? equal : !equal;
        }
        return c.negate ? !result : result;
    }

    // The band's drawing at y = 0 and its height (grown by wrapped texts).
    double build(const Band& band, std::vector<DrawOp>& ops)
    {
        double height = band.height;
        // What each wrapped text grew beyond its box, by where the box ended: an element placed at or
        // below that end moves down by it, so a long remark never prints over what follows it.
        std::vector<std::pair<double, double>> grown;
        for (const Element& e : band.elements) {
            if (!visible(e.showIf)) continue;
            DrawOp op;
            op.kind = e.kind;
            op.rect = e.rect;
            // A text box from 10 to 15 mm that needs 13 mm grows by 8: an element designed at 20
            // moves to 28, one beside it at 12 stays. Design positions are compared, not shifted
            // ones, and only texts earlier in the band's list count. The smaller of top and bottom
            // is used because a line may be drawn upwards.
            double shift = 0;
            for (const auto& [end, by] : grown)
                if (std::min(e.rect.top(), e.rect.bottom()) >= end - 0.01) shift += by;
            op.rect.translate(0, shift);
            op.font = makeFont(e);
            op.align = e.align;
            op.lineWidth = e.lineWidth;
            if (e.kind == Element::Text) {
                const bool paged = std::any_of(e.content.begin(), e.content.end(), [](const Segment& s) {
                    return s.kind == Segment::PageNumber || s.kind == Segment::TotalPages || s.kind == Segment::PrintDate;
                });
                if (paged) {
                    // Everything but the page values is turned into fixed text now, since row_
                    // will have moved on by the time the page is painted.
                    for (const Segment& s : e.content)
                        op.pageSegments.push_back(s.kind == Segment::Literal || s.kind == Segment::PageNumber || s.kind == Segment::TotalPages || s.kind == Segment::PrintDate
                                                      ? s : Segment{Segment::Literal, r_.value(s, row_)});
                } else {
                    QString value = text(e.content);
                    // The pair goes first; replacing single carriage returns before it would turn
                    // one line break into two.
                    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                    op.lines = e.wrap ? wrapText(value, op.font, e.rect.width()) : value.split(QLatin1Char('\n'));
                    if (!e.wrap) shrinkToFit(op);
                    // Measured after shrinkToFit, so the height belongs to the font that is really
                    // printed.
                    const double needed = op.lines.size() * lineHeightMm(op.font);
                    if (e.wrap && needed > op.rect.height()) {
                        // The growth must be noted before setHeight, after which the difference
                        // would be zero.
                        grown.emplace_back(e.rect.bottom(), needed - op.rect.height());
                        op.rect.setHeight(needed);
                    }
                }
            } else if (e.kind == Element::Barcode) {
                QString data = text(e.content).trimmed();
                // Data that already carries its stars loses them, because code39Pattern adds its
                // own: "*123*" becomes "123".
                if (data.size() >= 2 && data.startsWith(QLatin1Char('*')) && data.endsWith(QLatin1Char('*'))) data = data.mid(1, data.size() - 2);
                code39Pattern(data);  // refuses what Code 39 cannot carry before anything is printed
                op.barcode = data;
            }
            // Any element reaching below the designed height stretches the band, so the next band
            // starts underneath it.
            height = std::max(height, op.rect.bottom());
            ops.push_back(std::move(op));
        }
        return height;
    }

    Report& r_;
    const Template& t_;
    Rendered out_;
    // The record the values are read from; run sets it before every band that depends on it.
    int row_ = 0;
    // All in millimetres from the top of the page: y_ is where the next band goes, bodyTop_ the
    // first place below the page header, bottom_ the edge of the bottom margin and limit_ the end
    // of the body above the page footer.
    double y_ = 0, top_ = 0, bottom_ = 0, bodyTop_ = 0, limit_ = 0;
};

// The reference holds until a field is set or Refresh is called. If the layout raises, no pages
// are kept but the rows are, so a second try does not run the query again.
const Rendered& Report::render()
{
    if (!rendered_) {
        readRows();
        rendered_ = std::make_unique<Rendered>(Layout(*this).run());
    }
    return *rendered_;
}

// ---- Painting and export ------------------------------------------------------------------

namespace {
QFont fittedTo(const QFont& font, const QString& line, double width, QPaintDevice* device)
{
    QFont f = font;
    for (int i = 0; i < 8; ++i) {
        const double drawn = QFontMetricsF(f, device).horizontalAdvance(line);
        // Stops as soon as the line fits; a width of zero also stops it, before the division
        // below.
        if (drawn <= width || drawn <= 0) break;
        // A line drawn 120 wide for a box of 100 gets 100 / 120 * 0.99 = 0.825 of its size. Text
        // does not scale exactly with the point size, hence the small reserve and the repeats,
        // eight at most.
        f.setPointSizeF(f.pointSizeF() * width / drawn * 0.99);
    }
    return f;
}
}  // namespace

void paintPage(QPainter& painter, const Rendered& rendered, int page, double dpi)
{
    // Device units per millimetre, about 23.6 at 600 dpi. dpi must be the resolution the device
    // really has, or positions and font sizes no longer agree.
    const double k = dpi / 25.4;
    const int total = static_cast<int>(rendered.pages.size());
    painter.save();
    for (const DrawOp& op : rendered.pages[static_cast<size_t>(page)].ops) {
        const QRectF r(op.rect.x() * k, op.rect.y() * k, op.rect.width() * k, op.rect.height() * k);
        switch (op.kind) {
        case Element::Text: {
            painter.setFont(op.font);
            painter.setPen(Qt::black);
            const QStringList lines = op.pageSegments.empty() ? op.lines
                                                              : QStringList{resolvePage(op.pageSegments, page + 1, total, rendered.printDate)};
            // The layout's line height, not the device's, and from the font before any fitting.
            // Lines land where the layout reserved them, even if one of them is drawn smaller.
            const double lh = lineHeightMm(op.font) * k;
            const QFontMetricsF onDevice(op.font, painter.device());
            bool designFont = true;
            for (int i = 0; i < lines.size(); ++i) {
                // The layout measured the line on its reference device; a device that draws it
                // wider (a screen's hinting) gets it a little smaller rather than cut at the box.
                const double drawn = onDevice.horizontalAdvance(lines[i]);
                if (drawn <= r.width() || drawn <= 0) {
                    // The full font is set again only after a line that was made smaller.
                    if (!designFont) painter.setFont(op.font);
                    designFont = true;
                } else {
                    painter.setFont(fittedTo(op.font, lines[i], r.width(), painter.device()));
                    designFont = false;
                }
                painter.drawText(QRectF(r.x(), r.y() + i * lh, r.width(), lh), op.align | Qt::AlignTop, lines[i]);
            }
            break;
        }
        case Element::Barcode: {
            const std::vector<int> widths = code39Pattern(op.barcode);
            int modules = 0;
            for (int w : widths) modules += w;
            // The code always fills its box: 47 widths in a box of 47 mm make narrow bars of 1 mm,
            // and longer data makes them thinner.
            const double m = r.width() / modules;
            // Per character five bars and four gaps alternate, then one narrow gap to the next.
            double x = r.x();
            for (size_t i = 0; i < widths.size(); ++i) {
                // Nine elements and the gap after them repeat every ten widths. Even positions are
                // bars, odd ones are gaps and only move x on.
                const size_t p = i % 10;
                if (p % 2 == 0 && p < 9) painter.fillRect(QRectF(x, r.y(), widths[i] * m, r.height()), Qt::black);
                x += widths[i] * m;
            }
            break;
        }
        case Element::Line:
            painter.setPen(QPen(Qt::black, op.lineWidth * k));
            painter.drawLine(QPointF(op.rect.left() * k, op.rect.top() * k), QPointF(op.rect.right() * k, op.rect.bottom() * k));
            break;
        case Element::Box:
            painter.setPen(QPen(Qt::black, op.lineWidth * k));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
    }
    painter.restore();
}

void Report::paint(QPagedPaintDevice& device, double dpi)
{
    // Rendered before the painter begins, so a failing query or template raises before anything
    // has gone to the device.
    const Rendered& r = render();
    QPainter painter;
    if (!painter.begin(&device)) throw HemoraError(err::PrinterError);
    for (int i = 0; i < static_cast<int>(r.pages.size()); ++i) {
        // begin has already opened the first page, so only the later ones are requested.
        if (i > 0) device.newPage();
        paintPage(painter, r, i, dpi);
    }
    painter.end();
}

namespace {
QString nativeFile(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// Every export is written beside its target and put in place whole: a peer collecting from the
// folder never takes a half-written file. A missing or read-only folder raises before anything else.
void openBeside(BesideFile& out, const QString& path)
{
    // Checked apart from the open so that the message tells a missing folder from a refused file.
    if (!QFileInfo(path).absoluteDir().exists())
        throw HemoraError(err::PathNotFound, err::text(err::PathNotFound) + QStringLiteral(": ") + path);
    try {
        out.open(path);
    } catch (const HemoraError&) {
        throw HemoraError(err::PermissionDenied, err::text(err::PermissionDenied) + QStringLiteral(": ") + path);
    }
}
}  // namespace

void Report::Export(const Released& r, int format, const QString& target)
{
    r.require();
    const QString path = nativeFile(target);
    if (format == FormatPdf) {
        // Done first, so a report that cannot be laid out leaves no file begun. paint then uses
        // the same pages.
        render();
        BesideFile out;
        openBeside(out, path);
        {
            // The surrounding block ends the writer before the file is flushed and its size is
            // tested.
            QPdfWriter writer(&out.file());
            writer.setResolution(600);
            writer.setCreator(QStringLiteral("Hemora"));
            writer.setTitle(QFileInfo(t_.path).completeBaseName());
            const QSizeF s = t_.pageSize;
            const bool landscape = s.width() > s.height();
            // QPageSize describes the upright sheet, so 297 x 210 is passed as 210 x 297 with the
            // landscape orientation. The margins are zero because the drawing positions already
            // contain the template's margins.
            writer.setPageLayout(QPageLayout(QPageSize(landscape ? s.transposed() : s, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
            paint(writer, 600);
        }
        // An empty or unflushed file raises here, before replace could put it in the target's
        // place.
        if (!out.file().flush() || out.file().size() == 0)
            throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
        out.replace(r, path);
        return;
    }
    if (format == FormatOwn) {
        readRows();
        QDomDocument doc;
        // The source is parsed anew for each export, so the values go into a copy and the design
        // stays as it was read.
        if (!doc.setContent(t_.source)) throw HemoraError(err::InternalError, QStringLiteral("Berichtsvorlage nicht lesbar"));
        QDomElement root = doc.documentElement();
        auto setValues = [&](const QString& tag, const std::vector<Field>& fields) {
            size_t i = 0;
            // Elements and fields are paired by position, the first with the first. Values go in
            // as text nodes, so markup characters in them are escaped and stay data.
            for (QDomElement e = root.firstChildElement(tag); !e.isNull() && i < fields.size(); e = e.nextSiblingElement(tag), ++i) {
                while (e.hasChildNodes()) e.removeChild(e.firstChild());
                e.appendChild(doc.createTextNode(fields[i].value));
            }
        };
        setValues(QStringLiteral("formula"), formulas_);
        setValues(QStringLiteral("parameter"), parameters_);
        // A report opened from an earlier export brings its own data block; it is removed so that
        // only the current rows are stored.
        const QDomElement oldData = root.firstChildElement(QStringLiteral("data"));
        if (!oldData.isNull()) root.removeChild(oldData);
        if (tableCount() > 0) {
            QDomElement data = doc.createElement(QStringLiteral("data"));
            for (const QString& c : columns_) {
                QDomElement col = doc.createElement(QStringLiteral("column"));
                col.setAttribute(QStringLiteral("name"), c);
                data.appendChild(col);
            }
            for (const QVariantList& row : rows_) {
                QDomElement rowElement = doc.createElement(QStringLiteral("row"));
                for (const QVariant& v : row) {
                    QDomElement ve = doc.createElement(QStringLiteral("v"));
                    // A null is stored as empty text, the same as value prints it, so the two
                    // cannot be told apart after reopening.
                    ve.appendChild(doc.createTextNode(v.isNull() ? QString() : v.toString()));
                    rowElement.appendChild(ve);
                }
                data.appendChild(rowElement);
            }
            root.appendChild(data);
        }
        BesideFile out;
        openBeside(out, path);
        out.write(doc.toByteArray(1));
        out.replace(r, path);
        return;
    }
    throw HemoraError(err::InvalidProcedureCall, QStringLiteral("Exportformat %1 wird nicht unterstützt").arg(format));
}

void fillFormulas(Report& report, const std::vector<std::pair<QString, QString>>& pairs)
{
    // Each pair's name in the fields' form once, not once for every field of the template.
    std::vector<QString> names;
    names.reserve(pairs.size());
    for (const auto& pair : pairs) names.push_back(QStringLiteral("{@") + pair.first.trimmed().toUpper() + QLatin1Char('}'));
    for (Field& f : report.FormulaFields()) {
        const QString fieldName = f.name(false).trimmed().toUpper();
        // Runs through all pairs without stopping, which is what lets the last pair of a name win.
        // names and pairs share their index, and setFormula changes a value but not the list being
        // walked.
        for (size_t i = 0; i < pairs.size(); ++i)
            if (fieldName == names[i]) report.setFormula(f.plainName, pairs[i].second.trimmed());
    }
}

}  // namespace hemora::reports
