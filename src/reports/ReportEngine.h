// Our report engine: templates in a small XML format (docs/report-templates.md), filled through
// named formula and parameter fields, with the template's own data query run at output time on
// the program's database, laid out into pages and painted onto a printer, a PDF file or the
// preview. Values set from code are always data: they are never parsed as template source.
//
// The objects mirror what the print procedures used of the commercial engine: an Application
// opens a template into a Report; the Report carries the formula and parameter fields, the
// selected printer, paper source, log-on and export. report_out releases both (shared pointers
// set to null); the preview window keeps its own reference to the report it shows.
#pragma once
#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace hemora::db { class Database; }
namespace hemora { class Released; }

namespace hemora::reports {
using hemora::Released;

// ---- The template model -------------------------------------------------------------------

// A piece of an element's content: fixed text of the template, or a reference to a value.
struct Segment {
    enum Kind { Literal, Formula, Parameter, Column, PageNumber, TotalPages, PrintDate };
    Kind kind = Literal;
    QString text;  // literal text, or the referenced name
    // "{ref:date}": stored dates in the value are printed as a person reads them.
    bool asDate = false;
};

// The stored dates ("yyyy.mm.dd", with or without a time after them) in a value, as dd.mm.yyyy and
// hh:mm:ss; the rest of the value stays as it is.
QString personDates(const QString& value);

// A condition on values: "ref", "not ref", "ref = 'x'", "ref <> 'x'" (refs as in contents).
struct Condition {
    bool present = false;
    bool negate = false;
    QString op;                     // "" (non-empty test), "=", "<>"
    std::vector<Segment> left, right;
};

struct Element {
    enum Kind { Text, Barcode, Line, Box };
    Kind kind = Text;
    QRectF rect;                    // millimetres, relative to the band's top left corner
    std::vector<Segment> content;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    int align = 0;                  // Qt::AlignLeft / AlignHCenter / AlignRight
    bool wrap = false;              // long texts wrap onto further lines and the band grows
    double lineWidth = 0.3;         // lines and boxes, millimetres
    Condition showIf;
};

struct Band {
    bool present = false;
    double height = 0;              // millimetres
    bool newPageAfter = false;
    Condition showIf;
    std::vector<Element> elements;
};

struct Group {
    QString field;                  // the query column whose change starts a new group
    bool newPage = false;           // every group after the first starts on a new page
    Band header, footer;
};

struct NamedValue {
    QString name;                   // as the template writes it
    QString value;                  // the design default, as data
};

struct Template {
    QString path;                   // the file it was read from
    QByteArray source;              // the template text as read (our own export format builds on it)
    QSizeF pageSize{210, 297};      // millimetres, as printed (orientation applied)
    QMarginsF margins{15, 15, 15, 15};
    QString printer;                // the template's own default printer ("" = the system default)
    int paperSource = 0;            // 0 = the printer's default
    int copies = 1;
    std::vector<NamedValue> formulas;
    std::vector<NamedValue> parameters;
    QString query;                  // with :name placeholders
    Band reportHeader, pageHeader, detail, reportFooter, pageFooter;
    std::vector<Group> groups;      // outermost first
    // Rows saved with the report (our own export format); used instead of running the query.
    bool hasSavedData = false;
    QStringList savedColumns;
    std::vector<QStringList> savedRows;
};

// Reads a template file; raises HemoraError on a missing file or a malformed template.
Template loadTemplate(const QString& path);
// Parses the template text (the path is only used for messages).
Template parseTemplate(const QByteArray& xml, const QString& path);

// ---- Layout result ------------------------------------------------------------------------

struct DrawOp {
    Element::Kind kind = Element::Text;
    QRectF rect;                    // millimetres on the page
    QFont font;                     // point size as designed
    int align = 0;
    QStringList lines;              // text, already broken into lines
    std::vector<Segment> pageSegments;  // text that holds page numbers, resolved when painted
    QString barcode;                // Code 39 data without the framing "*"
    double lineWidth = 0.3;
};

struct Page {
    std::vector<DrawOp> ops;
};

struct Rendered {
    QSizeF pageSize;
    std::vector<Page> pages;
    QDateTime printDate;
    // The page's text as lines, in drawing order (tests and the copy in our own format).
    QStringList pageText(int page) const;
    // The font of each of those lines, in the same order: the faces the paper carries.
    QList<QFont> pageFonts(int page) const;
};

// Paints one page onto a painter whose device has the given resolution (dots per inch).
void paintPage(QPainter& painter, const Rendered& rendered, int page, double dpi);
// How wide a line of text prints, in millimetres, as the layout measures it.
double textWidthMm(const QString& text, const QFont& font);
// The Code 39 bar widths of a text (narrow 1, wide 3; bars and gaps alternate, starting with a
// bar), framing "*" included; raises HemoraError for a character Code 39 cannot carry.
std::vector<int> code39Pattern(const QString& data);

// ---- Engine objects -----------------------------------------------------------------------

// A formula or parameter field of an opened report, by the engine's names.
struct Field {
    QString plainName;              // as the template writes it, without braces
    QString value;                  // the current value (data)
    QString name(bool parameter) const { return (parameter ? QStringLiteral("{?") : QStringLiteral("{@")) + plainName + QLatin1Char('}'); }
};

// What the database log-on of a report recorded (no password is kept).
struct LogOn {
    int count = 0;                  // how many log-ons were made
    QString server;                 // the server argument (a connect string, masked)
    QString user;
    bool connectionString = false;  // the last log-on set a connection string
};

// Export formats: our own format (a filled template with its rows) and PDF.
enum ExportFormat : int { FormatOwn = 1, FormatPdf = 31 };

// Opens the program's database for a report's query. Default: gDbArt, gDbName, gDbConnect.
using DatabaseOpener = std::function<db::Database()>;
void setDatabaseOpener(DatabaseOpener opener);  // tests; an empty function restores the default

// While one stands, the reads of an output (its printer assignment, its report's own query) go on
// one session that only reads, opened at the first of them and closed with the scope: a kept
// session is handed over once per output instead of once per read (on the server each hand-over
// is a round trip, and the first print of a run logs on once instead of twice). Scopes nest: an
// inner one reads on the outer one's session. Outside any scope each read opens its own, as before.
class OutputReads {
public:
    OutputReads();
    ~OutputReads();
    OutputReads(const OutputReads&) = delete;
    OutputReads& operator=(const OutputReads&) = delete;
    // The session of the outermost scope on this thread, opened now (gDbArt, gDbName, gDbConnect)
    // if it is not yet; nullptr outside any scope. A failed open raises and is tried again next time.
    static db::Database* session();

private:
    OutputReads* outer_;
    std::unique_ptr<db::Database> db_;
};

class Report {
public:
    explicit Report(Template t);

    const Template& design() const { return t_; }
    // The name the engine gives the opened template: its file name, in upper case.
    QString reportName() const;

    std::vector<Field>& FormulaFields() { return formulas_; }
    std::vector<Field>& ParameterFields() { return parameters_; }
    // Sets the formula field whose name (braced or plain) equals `name` ignoring case and
    // blanks around it; returns false when there is none.
    bool setFormula(const QString& name, const QString& value);
    bool setParameter(const QString& name, const QString& value);
    QString formula(const QString& name) const;
    QString parameter(const QString& name) const;

    // Printer: the template's own until SelectPrinter.
    void SelectPrinter(const QString& driver, const QString& device, const QString& port);
    QString printerName() const { return printer_; }
    QString driverName() const { return driver_; }
    QString portName() const { return port_; }
    int paperSource() const { return paperSource_; }
    void setPaperSource(int source) { paperSource_ = source; }

    // Database: a template with a data query has one table.
    int tableCount() const { return t_.query.trimmed().isEmpty() && !t_.hasSavedData ? 0 : 1; }
    void SetLogOnInfo(const QString& server, const QString& database, const QString& user, const QString& password);
    void setConnectionString(const QString& connect);
    const LogOn& logOn() const { return logOn_; }
    // Drops the rows read so far; the next output reads them anew.
    void Refresh();

    // Runs the query (once until Refresh) and lays the report out.
    const Rendered& render();
    int pageCount() { return static_cast<int>(render().pages.size()); }

    // The rows the last output printed (read by its query, or saved with it): a caller that marks
    // rows as printed marks exactly these.
    const QStringList& printedColumns() const { return columns_; }
    const std::vector<QVariantList>& printedRows() const { return rows_; }

    // Writes the report to a file; raises HemoraError when it cannot.
    // An output: it takes the release of the procedure that read what the report shows.
    void Export(const Released& r, int format, const QString& path);
    // Paints every page onto a paged device (a printer or a PDF writer).
    void paint(QPagedPaintDevice& device, double dpi);

private:
    QString value(const Segment& s, int row) const;
    void readRows();

    Template t_;
    std::vector<Field> formulas_, parameters_;
    QString printer_, driver_, port_;
    int paperSource_ = 0;
    LogOn logOn_;
    bool rowsRead_ = false;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    std::unique_ptr<Rendered> rendered_;
    friend class Layout;
};

using ReportPtr = std::shared_ptr<Report>;

class Application {
public:
    // Opens a template. The file is looked up in its folder without regard to the case of its
    // name; a missing file raises error 53 (Datei nicht gefunden).
    ReportPtr OpenReport(const QString& path, int openMethod = 1);
};

using ApplicationPtr = std::shared_ptr<Application>;

// The file a path names, found in its folder without regard to the case of the file name;
// "" when there is none. Accepts both separators.
QString findFileNoCase(const QString& path);

// The template path gReportPath + name. A name that holds a path separator or ".." is refused
// (error 75), so a name read from a table cannot leave the template folder.
QString templatePath(const QString& name);

// A part of a file name taken from data (case number, patient number, test name): one holding
// "/", "\", ":" or ".." is refused (error 75 "Unzulässiger Dateiname: " + the part), so it cannot
// lead out of its folder. Returns the part unchanged.
QString fileNamePart(const QString& part);

// The convention of the print procedures: pairs (name, value) set on the report's formula fields,
// each field compared with every pair (upper-cased, trimmed, "{@" + name + "}"); a later pair of
// the same name wins; fields without a pair keep the template's default.
void fillFormulas(Report& report, const std::vector<std::pair<QString, QString>>& pairs);

}  // namespace hemora::reports
