/*
 * Turns the XML of a report template into a Template value and locates the file it is read from.
 * Application::OpenReport resolves a path with findFileNoCase, loadTemplate reads the bytes and
 * either copies a cached Template or runs parseTemplate, and the result goes into a new Report.
 * parseTemplate walks the XML tree and leaves bands to parseBand, which in turn uses parseContent
 * and parseCondition for braced fields and conditions. Whatever the parser refuses throws
 * HemoraError, so a partly filled Template is not returned. The mutex-guarded cache is the state
 * that calls share; templatePath and fileNamePart only check names.
 */
#include "reports/ReportEngine.h"

#include "core/Globals.h"
#include "core/HemoraError.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cmath>

namespace hemora::reports {

namespace {

// Being noreturn lets parseOperand and namedPage end in a call to it without a return value. The
// message carries just the file name, not its directory.
[[noreturn]] void bad(const QString& path, const QString& what)
{
    throw HemoraError(err::InternalError, QStringLiteral("Berichtsvorlage %1: %2").arg(QFileInfo(path).fileName(), what));
}

double num(const QDomElement& e, const char* attr, double fallback, const QString& path)
{
    const QString text = e.attribute(QString::fromLatin1(attr));
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) bad(path, QStringLiteral("Zahl erwartet in %1=\"%2\"").arg(QString::fromLatin1(attr), text));
    return v;
}

// A measure that must be greater than 0 (a width, a height, a font size).
double positive(const QDomElement& e, const char* attr, double fallback, const QString& path)
{
    const double v = num(e, attr, fallback, path);
    if (v <= 0)
        bad(path, QStringLiteral("%1=\"%2\" in <%3> muss größer als 0 sein")
                      .arg(QString::fromLatin1(attr), e.attribute(QString::fromLatin1(attr)), e.tagName()));
    return v;
}

// A measure that may be 0 but not less (a band's height, a margin, a line's width).
double notNegative(const QDomElement& e, const char* attr, double fallback, const QString& path)
{
    const double v = num(e, attr, fallback, path);
    if (v < 0)
        bad(path, QStringLiteral("%1=\"%2\" in <%3> darf nicht kleiner als 0 sein")
                      .arg(QString::fromLatin1(attr), e.attribute(QString::fromLatin1(attr)), e.tagName()));
    return v;
}

// A printer setting the print job holds in a short (paper source, copies): a number outside that
// range has no meaning to a printer and cannot be converted, so it is refused like any malformed value.
int printerNumber(const QDomElement& e, const char* attr, double fallback, const QString& path)
{
    const double v = num(e, attr, fallback, path);
    // The range is tested on the double, before the cast, because converting an out-of-range
    // double to int is undefined. The cast then drops the fraction: "2.9" becomes 2.
    if (v < -32768 || v > 32767)
        bad(path, QStringLiteral("%1=\"%2\" in <%3> liegt nicht zwischen -32768 und 32767")
                      .arg(QString::fromLatin1(attr), e.attribute(QString::fromLatin1(attr)), e.tagName()));
    return static_cast<int>(v);
}

// Why a template's own query may not run, "" when it may: it must be one statement that only
// reads, SELECT or WITH ... SELECT. Texts in quotes and comments are skipped; whatever could hide
// the end of a text from this reading ("\" in a text, "$" quoting) is refused.
QString queryFault(const QString& sql)
{
    // Compared with whole upper-case words anywhere in the statement, not just the first, since a
    // writing part can sit inside a WITH or as SELECT ... INTO. An unquoted column called SET is
    // therefore refused too, while the same name in double quotes is skipped.
    static const QStringList kWriting = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("INTO"), QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"), QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"), QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"), QStringLiteral("REINDEX"),
        QStringLiteral("COPY"), QStringLiteral("CALL"), QStringLiteral("EXEC"), QStringLiteral("EXECUTE"),
        QStringLiteral("LOCK"), QStringLiteral("SET"),
    };
    QStringList words;
    bool ended = false;  // after the statement's closing ";"
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Blanks and comments are consumed before the test of "ended", so "SELECT 1; -- done" is
        // accepted. The newline itself is left for the blank test of the next round.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) return QStringLiteral("Kommentar ohne Ende");
            i = end + 2;
            continue;
        }
        // Anything but blanks and comments after the first ";" is refused, including a second ";".
        if (ended) return QStringLiteral("mehr als eine Anweisung");
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            // A doubled quote stands for one quote inside the text and does not end it: in
            // 'O''Brien' the scan steps over both middle quotes and stops at the last one. On
            // leaving the loop j is at the closing quote.
            for (;; ++j) {
                if (j >= n) return c == u'"' ? QStringLiteral("Name in Anführungszeichen ohne Ende") : QStringLiteral("Text ohne Ende");
                if (c == u'\'' && sql[j] == u'\\') return QStringLiteral("\"\\\" in einem Text");
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        if (c == u'$') return QStringLiteral("\"$\" außerhalb eines Textes");
        // A word runs over letters, digits and "_", so UPDATED_AT is one word and does not match
        // UPDATE. A single ":" in front exempts the word, a double one (a type cast) does not:
        // ":set" adds nothing to the list, "x::date" adds DATE.
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            // ":name" is a parameter of the template, not a word of the statement.
            if (!(i > 0 && sql[i - 1] == u':' && (i < 2 || sql[i - 2] != u':'))) words << sql.mid(i, j - i).toUpper();
            i = j;
            continue;
        }
        ++i;
    }
    // A query made up of comments alone leaves no words and is refused here as well.
    if (words.isEmpty() || (words.first() != QLatin1String("SELECT") && words.first() != QLatin1String("WITH")))
        return QStringLiteral("sie beginnt nicht mit SELECT oder WITH");
    for (const QString& w : words)
        if (kWriting.contains(w)) return QStringLiteral("\"%1\" ist nicht erlaubt").arg(w);
    if (!words.contains(QLatin1String("SELECT"))) return QStringLiteral("WITH ohne SELECT");
    return QString();
}

// Accepts 1, yes and true in any case; every other value, like a missing attribute, means false
// and raises no error.
bool flag(const QDomElement& e, const char* attr)
{
    const QString v = e.attribute(QString::fromLatin1(attr)).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true");
}

// "{@name}", "{?name}", "{COLUMN}", "{PageNumber}", "{TotalPages}", "{PrintDate}", each of the
// first three with an optional ":date"; "{{" and "}}" stand for the braces themselves.
std::vector<Segment> parseContent(const QString& text, const QString& path)
{
    // The result alternates as the text does: "Seite {PageNumber} von {TotalPages}" gives the
    // literal "Seite ", PageNumber, the literal " von " and TotalPages. Empty text gives an empty
    // list.
    std::vector<Segment> out;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) out.push_back({Segment::Literal, literal});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Doubled braces are tested before a field can open. "{{{A}}}" thus reads as a literal
        // "{", the column A and a literal "}". A single "}" outside a field stays in the text as
        // it is.
        if (c == QLatin1Char('{') && i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) { literal += c; ++i; continue; }
        if (c == QLatin1Char('}') && i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) { literal += c; ++i; continue; }
        if (c != QLatin1Char('{')) { literal += c; continue; }
        const qsizetype end = text.indexOf(QLatin1Char('}'), i);
        if (end < 0) bad(path, QStringLiteral("\"}\" fehlt in \"%1\"").arg(text));
        QString ref = text.mid(i + 1, end - i - 1).trimmed();
        // The loop's own ++i then steps past the closing brace. The flush must come before the
        // field is appended, or the literal text in front of it would end up behind it.
        i = end;
        flush();
        Segment s;
        // Only the suffix after the last colon is examined, and only "date" is cut off:
        // "{DATUM:date}" becomes the column DATUM with asDate set, while "{A:b}" remains a column
        // named "A:b".
        if (const qsizetype colon = ref.lastIndexOf(QLatin1Char(':'));
            colon > 0 && ref.mid(colon + 1).trimmed().compare(QLatin1String("date"), Qt::CaseInsensitive) == 0) {
            s.asDate = true;
            ref = ref.left(colon).trimmed();
        }
        if (ref.startsWith(QLatin1Char('@'))) { s.kind = Segment::Formula; s.text = ref.mid(1).trimmed(); }
        else if (ref.startsWith(QLatin1Char('?'))) { s.kind = Segment::Parameter; s.text = ref.mid(1).trimmed(); }
        else if (ref.compare(QLatin1String("PageNumber"), Qt::CaseInsensitive) == 0) s.kind = Segment::PageNumber;
        else if (ref.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) s.kind = Segment::TotalPages;
        else if (ref.compare(QLatin1String("PrintDate"), Qt::CaseInsensitive) == 0) s.kind = Segment::PrintDate;
        else { s.kind = Segment::Column; s.text = ref; }
        // Catches "{}", "{@}" and "{?}". The three page and date kinds are exempt because they
        // carry no name in s.text.
        if (s.kind != Segment::PageNumber && s.kind != Segment::TotalPages && s.kind != Segment::PrintDate && s.text.isEmpty())
            bad(path, QStringLiteral("leerer Feldname in \"%1\"").arg(text));
        if (s.asDate && (s.kind == Segment::PageNumber || s.kind == Segment::TotalPages || s.kind == Segment::PrintDate))
            bad(path, QStringLiteral("\":date\" nur bei Feldern in \"%1\"").arg(text));
        out.push_back(s);
    }
    flush();
    return out;
}

// One side of a condition: a braced reference or a literal in single quotes.
std::vector<Segment> parseOperand(QString text, const QString& path, const QString& whole)
{
    text = text.trimmed();
    // The size test keeps a lone quote, which both starts and ends with one, from being taken for
    // a literal. '' is valid and gives an empty literal, useful for comparing a field with
    // nothing.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return {{Segment::Literal, text.mid(1, text.size() - 2)}};
    // The single "{" ensures that one field is the whole operand. ">" is not an operator here, so
    // "{A} > {B}" arrives as one operand and is refused by this count.
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')) && text.count(QLatin1Char('{')) == 1)
        return parseContent(text, path);
    bad(path, QStringLiteral("Bedingung nicht lesbar: \"%1\"").arg(whole));
}

// Splits a condition into an optional "not ", a left side and, if there is an operator, a right
// side. Blank text returns present as false, meaning no condition was given. Without an operator
// only left is filled and op stays at its default.
Condition parseCondition(const QString& text, const QString& path)
{
    Condition c;
    QString t = text.trimmed();
    if (t.isEmpty()) return c;
    c.present = true;
    if (t.startsWith(QLatin1String("not "), Qt::CaseInsensitive)) { c.negate = true; t = t.mid(4).trimmed(); }
    // The operator is looked for outside quotes and braces.
    bool quoted = false;
    // Operators inside quotes or braces belong to the operand: in "{A} = 'x=y'" the split falls at
    // the first "=", giving {A} and 'x=y'.
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char('\'')) quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('{')) ++depth;
        else if (!quoted && ch == QLatin1Char('}')) --depth;
        else if (!quoted && depth == 0 && (ch == QLatin1Char('=') || ch == QLatin1Char('<') || ch == QLatin1Char('!'))) {
            // "<>" and "!=" are both stored as "<>", so whoever evaluates the condition has one
            // spelling of unequal to handle. len skips the second character, and a "<" or "!" on
            // its own is refused.
            qsizetype len = 1;
            if (ch == QLatin1Char('<') && i + 1 < t.size() && t[i + 1] == QLatin1Char('>')) { c.op = QStringLiteral("<>"); len = 2; }
            else if (ch == QLatin1Char('!') && i + 1 < t.size() && t[i + 1] == QLatin1Char('=')) { c.op = QStringLiteral("<>"); len = 2; }
            else if (ch == QLatin1Char('=')) c.op = QStringLiteral("=");
            else bad(path, QStringLiteral("Bedingung nicht lesbar: \"%1\"").arg(text));
            c.left = parseOperand(t.left(i), path, text);
            c.right = parseOperand(t.mid(i + len), path, text);
            return c;
        }
    }
    c.left = parseOperand(t, path, text);
    return c;
}

// Reads one band and its elements in document order, which is the order they keep in the list. A
// null element, as firstChildElement returns for an absent tag, gives a Band with present false,
// so callers need not test for the tag first.
Band parseBand(const QDomElement& e, const QString& path)
{
    Band b;
    if (e.isNull()) return b;
    b.present = true;
    b.height = notNegative(e, "height", 0, path);  // 0: as high as its elements reach
    b.newPageAfter = flag(e, "newpageafter");
    b.showIf = parseCondition(e.attribute(QStringLiteral("showif")), path);
    for (QDomElement it = e.firstChildElement(); !it.isNull(); it = it.nextSiblingElement()) {
        Element el;
        const QString tag = it.tagName().toLower();
        if (tag == QLatin1String("text")) el.kind = Element::Text;
        else if (tag == QLatin1String("barcode")) el.kind = Element::Barcode;
        else if (tag == QLatin1String("line")) el.kind = Element::Line;
        else if (tag == QLatin1String("box")) el.kind = Element::Box;
        else bad(path, QStringLiteral("unbekanntes Element <%1>").arg(it.tagName()));
        // For a line the rectangle holds the start point and the end point, so its width or height
        // may be 0 or negative. A missing x2 or y2 repeats the start value: x1=10, y1=5, x2=60
        // draws level from (10,5) to (60,5).
        if (el.kind == Element::Line) {
            const double x1 = num(it, "x1", 0, path), y1 = num(it, "y1", 0, path);
            el.rect = QRectF(QPointF(x1, y1), QPointF(num(it, "x2", x1, path), num(it, "y2", y1, path)));
        } else {
            el.rect = QRectF(num(it, "x", 0, path), num(it, "y", 0, path), positive(it, "w", 50, path), positive(it, "h", 5, path));
        }
        if (it.hasAttribute(QStringLiteral("font"))) el.fontFamily = it.attribute(QStringLiteral("font"));
        el.fontSize = positive(it, "size", el.kind == Element::Barcode ? 8 : 10, path);
        el.bold = flag(it, "bold");
        el.italic = flag(it, "italic");
        const QString align = it.attribute(QStringLiteral("align")).toLower();
        // Anything other than center or right, including no attribute, aligns left.
        el.align = align == QLatin1String("center") ? Qt::AlignHCenter : align == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft;
        el.wrap = flag(it, "wrap");
        el.lineWidth = notNegative(it, "width", 0.3, path);
        el.showIf = parseCondition(it.attribute(QStringLiteral("showif")), path);
        // Lines and boxes have no content; text written inside them is ignored and not parsed.
        if (el.kind == Element::Text || el.kind == Element::Barcode) el.content = parseContent(it.text(), path);
        b.elements.push_back(std::move(el));
    }
    return b;
}

// Sizes are in millimetres and upright; parseTemplate turns them when an orientation asks for it.
// A missing name means A4.
QSizeF namedPage(const QString& name, const QString& path)
{
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("A4")) return {210, 297};
    if (n == QLatin1String("A5")) return {148, 210};
    if (n == QLatin1String("A6")) return {105, 148};
    if (n == QLatin1String("LETTER")) return {215.9, 279.4};
    bad(path, QStringLiteral("unbekanntes Papierformat \"%1\"").arg(name));
}

}  // namespace

// Builds the Template from bytes already read; path serves for error messages and is stored in the
// result. Sections are looked up by tag name among the children of <report>, so their order in the
// file matters only between entries of the same tag, such as groups.
Template parseTemplate(const QByteArray& xml, const QString& path)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(xml, &message, &line, &column)) bad(path, QStringLiteral("Zeile %1: %2").arg(line).arg(message));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("report")) bad(path, QStringLiteral("<report> erwartet"));

    Template t;
    t.path = path;
    // loadTemplate compares these bytes with the file to decide whether a cached Template still
    // holds, so they must be the exact input.
    t.source = xml;
    const QDomElement page = root.firstChildElement(QStringLiteral("page"));
    // Without <page>, page size and margins keep the defaults of Template.
    if (!page.isNull()) {
        QSizeF size = namedPage(page.attribute(QStringLiteral("size")), path);
        // Either measure may be given alone; the other comes from the named format. Zero and
        // negative values pass num and are caught by the size check below.
        if (page.hasAttribute(QStringLiteral("width")) || page.hasAttribute(QStringLiteral("height")))
            size = QSizeF(num(page, "width", size.width(), path), num(page, "height", size.height(), path));
        // An orientation turns the paper; without one, width and height stand as written.
        const QString orientation = page.attribute(QStringLiteral("orientation")).trimmed().toLower();
        if (!orientation.isEmpty()) {
            const bool landscape = orientation == QLatin1String("landscape");
            // Turns the page only if its shape disagrees with the request: A4 as landscape goes
            // from 210 x 297 to 297 x 210, while a page written as 297 x 210 stays. Any other
            // non-empty orientation counts as upright.
            if (landscape != (size.width() > size.height())) size.transpose();
        }
        if (size.width() <= 0 || size.height() <= 0) bad(path, QStringLiteral("Seitengröße"));
        t.pageSize = size;
        t.margins = QMarginsF(notNegative(page, "left", 15, path), notNegative(page, "top", 15, path),
                              notNegative(page, "right", 15, path), notNegative(page, "bottom", 15, path));
        // Compared after the turn, so the margins are measured against the final page. The default
        // margins of 15 leave 180 x 267 on an upright A4 page.
        if (t.margins.left() + t.margins.right() >= size.width() || t.margins.top() + t.margins.bottom() >= size.height())
            bad(path, QStringLiteral("die Ränder lassen auf der Seite keinen Platz"));
    }
    const QDomElement printer = root.firstChildElement(QStringLiteral("printer"));
    if (!printer.isNull()) {
        t.printer = printer.attribute(QStringLiteral("name"));
        t.paperSource = printerNumber(printer, "papersource", 0, path);
        t.copies = printerNumber(printer, "copies", 1, path);
        // Zero and negative counts are raised to one copy instead of being refused.
        if (t.copies < 1) t.copies = 1;
    }
    for (QDomElement e = root.firstChildElement(QStringLiteral("formula")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("formula")))
        t.formulas.push_back({e.attribute(QStringLiteral("name")).trimmed(), e.text()});
    for (QDomElement e = root.firstChildElement(QStringLiteral("parameter")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("parameter")))
        t.parameters.push_back({e.attribute(QStringLiteral("name")).trimmed(), e.text()});
    // One check for both lists, whose names were trimmed above, so a name of blanks is refused as
    // well.
    for (const auto* list : {&t.formulas, &t.parameters})
        for (const NamedValue& v : *list)
            if (v.name.isEmpty()) bad(path, QStringLiteral("Feld ohne Namen"));
    // An absent <query> and a blank one both give an empty string, which skips the check and means
    // the template brings no query of its own.
    t.query = root.firstChildElement(QStringLiteral("query")).text().trimmed();
    if (!t.query.isEmpty())
        if (const QString fault = queryFault(t.query); !fault.isEmpty())
            bad(path, QStringLiteral("Abfrage abgelehnt, erlaubt ist nur eine einzige lesende Anweisung (SELECT oder WITH … SELECT): ")
                          + fault);

    t.reportHeader = parseBand(root.firstChildElement(QStringLiteral("reportheader")), path);
    t.pageHeader = parseBand(root.firstChildElement(QStringLiteral("pageheader")), path);
    t.detail = parseBand(root.firstChildElement(QStringLiteral("detail")), path);
    t.reportFooter = parseBand(root.firstChildElement(QStringLiteral("reportfooter")), path);
    t.pageFooter = parseBand(root.firstChildElement(QStringLiteral("pagefooter")), path);
    // Groups are kept in file order. A group must name its field, but its header and footer may be
    // missing and then have present false.
    for (QDomElement g = root.firstChildElement(QStringLiteral("group")); !g.isNull(); g = g.nextSiblingElement(QStringLiteral("group"))) {
        Group group;
        group.field = g.attribute(QStringLiteral("field")).trimmed();
        if (group.field.isEmpty()) bad(path, QStringLiteral("Gruppe ohne Feld"));
        group.newPage = flag(g, "newpage");
        group.header = parseBand(g.firstChildElement(QStringLiteral("header")), path);
        group.footer = parseBand(g.firstChildElement(QStringLiteral("footer")), path);
        t.groups.push_back(std::move(group));
    }
    const QDomElement data = root.firstChildElement(QStringLiteral("data"));
    if (!data.isNull()) {
        // Set by the tag alone, so a <data> without rows still counts as saved data and differs
        // from no <data> at all.
        t.hasSavedData = true;
        for (QDomElement c = data.firstChildElement(QStringLiteral("column")); !c.isNull(); c = c.nextSiblingElement(QStringLiteral("column")))
            t.savedColumns << c.attribute(QStringLiteral("name"));
        for (QDomElement r = data.firstChildElement(QStringLiteral("row")); !r.isNull(); r = r.nextSiblingElement(QStringLiteral("row"))) {
            // Short rows are filled with empty strings, so every column index of savedColumns is
            // valid in each row. With three columns and one <v>, two empty values are added;
            // surplus values are kept. This relies on the columns having been read first.
            QStringList row;
            for (QDomElement v = r.firstChildElement(QStringLiteral("v")); !v.isNull(); v = v.nextSiblingElement(QStringLiteral("v")))
                row << v.text();
            while (row.size() < t.savedColumns.size()) row << QString();
            t.savedRows.push_back(row);
        }
    }
    return t;
}

namespace {

// A template is parsed once while its file holds the same bytes: reading the file is cheap, the
// parse is not. The bytes decide, not the file's times: a template written again within the
// file system's clock tick keeps its times and its size may stay the same.
constexpr qsizetype kParsedTemplates = 64;

// Guards parsedTemplates(), which must only be touched while this is held. As a function static it
// is created on first use, in a way the language makes thread-safe.
QMutex& parsedMutex()
{
    static QMutex m;
    return m;
}
QHash<QString, Template>& parsedTemplates()
{
    static QHash<QString, Template> cache;
    return cache;
}

}  // namespace

// Returns a Template of the caller's own, from the cache or freshly parsed. The file is read on
// every call, so a changed template takes effect at the next load. A missing file and an
// unreadable one throw different errors.
Template loadTemplate(const QString& path)
{
    QFile f(path);
    if (!f.exists()) throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + path);
    if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    const QByteArray bytes = f.readAll();
    // The absolute path lets relative and absolute spellings of one file share an entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    {
        QMutexLocker lock(&parsedMutex());
        const auto it = parsedTemplates().constFind(key);
        if (it != parsedTemplates().constEnd() && it->source == bytes) {
            Template t = *it;
            // The entry may have been stored under another spelling of the path, so the copy gets
            // the one used in this call.
            t.path = path;
            return t;
        }
    }
    // Parsing runs without the lock so that a slow template does not hold up other threads. Two
    // threads may then parse the same file at once; the later insert replaces the earlier. If
    // parsing throws, nothing is stored and an older entry stays.
    Template t = parseTemplate(bytes, path);
    QMutexLocker lock(&parsedMutex());
    auto& cache = parsedTemplates();
    // A 65th path empties the whole cache before it is added. A path already present just replaces
    // its entry, so editing one template does not drop the others.
    if (cache.size() >= kParsedTemplates && !cache.contains(key)) cache.clear();
    cache.insert(key, t);
    return t;
}

// Tries the path as written, then looks through its directory for a name differing only in case.
// Directories themselves must match as the file system requires. If several names fit, the first
// one listed wins; no match gives an empty string. Backslashes are turned first because they
// separate directories only on Windows.
QString findFileNoCase(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(p);
    if (info.isFile()) return info.filePath();
    const QDir dir = info.dir();
    if (!dir.exists()) return {};
    const QString wanted = info.fileName();
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return {};
}

// Accepts a bare file name only: separators, "..", ":" and blank names throw. The name is appended
// to gReportPath without a separator, so that path has to end with one.
QString templatePath(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n.contains(QLatin1String("..")) ||
        n.contains(QLatin1Char(':')))
        throw HemoraError(err::PathFileAccess, QStringLiteral("Unzulässiger Name einer Berichtsvorlage: ") + n);
    return gReportPath + n;
}

// Applies the same character rules as templatePath to a piece of a file name, but returns it
// unchanged: it is not trimmed, and an empty piece passes.
QString fileNamePart(const QString& part)
{
    if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part.contains(QLatin1String("..")) ||
        part.contains(QLatin1Char(':')))
        throw HemoraError(err::PathFileAccess, QStringLiteral("Unzulässiger Dateiname: ") + part);
    return part;
}

ReportPtr Application::OpenReport(const QString& path, int openMethod)
{
    Q_UNUSED(openMethod);  // the engine always works on the template as read, never on the file
    const QString found = findFileNoCase(path);
    // The error names the path that was asked for, since the search has no result to show.
    if (found.isEmpty()) throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + path);
    return std::make_shared<Report>(loadTemplate(found));
}

}  // namespace hemora::reports
