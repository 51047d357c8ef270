#include "core/UnitOfWork.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/mod_tools.h"
#include "core/VbStrings.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QRegularExpression>
#include <optional>

using hemora::Proc;

namespace mod_tools {

QString CreateWannein()
{
    Proc p("[mod_tools] Public Function CreateWannein() As String");
    QString result;
    p(1, [&] {
        const QDateTime t = hemora::clock::now();
        result = t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss"));
    });
    return result;
}

namespace {

// The digits of t from `at` as a number; -1 unless all `n` of them are ASCII digits.
int digitsAt(const QString& t, qsizetype at, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = t.at(at + i).unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The form the program stores ("yyyy.MM.dd", a time "HH:mm:ss" right after it) read by position: a
// queue or history of hundreds of rows showed each stamp through Qt's format parser. `t` is `stored`
// trimmed; no such day or time shows `stored`, as the parser leaves it. Null when the text is of
// another form; the format parser decides then.
std::optional<QString> shownStoredForm(const QString& t, const QString& stored)
{
    if ((t.size() != 10 && t.size() != 18) || t.at(4) != u'.' || t.at(7) != u'.') return std::nullopt;
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    if (y < 1000 || m < 0 || d < 0) return std::nullopt;
    if (!QDate(y, m, d).isValid()) return stored;
    if (t.size() == 18) {
        if (t.at(12) != u':' || t.at(15) != u':') return std::nullopt;
        const int h = digitsAt(t, 10, 2), mi = digitsAt(t, 13, 2), sec = digitsAt(t, 16, 2);
        if (h < 0 || mi < 0 || sec < 0) return std::nullopt;
        if (!QTime(h, mi, sec).isValid()) return stored;
    }
    const QStringView v(t);
    QString shown;
    shown.reserve(19);
    shown.append(v.mid(8, 2)).append(u'.').append(v.mid(5, 2)).append(u'.').append(v.left(4));
    if (t.size() == 18) shown.append(u' ').append(v.mid(10));
    return shown;
}

}  // namespace

QString ShownStamp(const QString& stored)
{
    const QString t = stored.trimmed();
    if (const std::optional<QString> shown = shownStoredForm(t, stored)) return *shown;
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy.MM.dd"));
    if (!d.isValid()) return stored;
    const QString date = d.toString(QStringLiteral("dd.MM.yyyy"));
    if (t.size() == 10) return date;
    const QTime time = QTime::fromString(t.mid(10), QStringLiteral("HH:mm:ss"));
    return time.isValid() ? date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss")) : stored;
}

bool validate_hhmm(const QString& sZeit)
{
    Proc p("[mod_tools] Public Function validate_hhmm(sZeit As String) As Boolean", {{"sZeit", sZeit}});
    bool result = false;
    p(1, [&] {
        static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-2][0-9]:[0-5][0-9]")));
        if (!re.match(sZeit).hasMatch()) return;
        const int hours = sZeit.mid(0, 2).toInt();
        const int minutes = sZeit.mid(3, 2).toInt();
        result = hours <= 23 && minutes <= 59;
    });
    return result;
}

bool validate_ddmmyyyy(const QString& thedate)
{
    Proc p("[mod_tools] Public Function validate_ddmmyyyy(thedate As String) As Boolean", {{"thedate", thedate}});
    bool result = false;
    p(1, [&] {
        static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-3][0-9]\\.[0-1][0-9]\\.[1-2][0-9][0-9][0-9]")));
        if (!re.match(thedate).hasMatch()) return;
        const int day = thedate.mid(0, 2).toInt();
        const int month = thedate.mid(3, 2).toInt();
        const int year = thedate.mid(6, 4).toInt();
        const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
        switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: result = day >= 1 && day <= 31; break;
        case 4: case 6: case 9: case 11: result = day >= 1 && day <= 30; break;
        case 2: result = day >= 1 && day <= (leap ? 29 : 28); break;
        default: result = false;
        }
    });
    return result;
}

namespace {
using hemora::vb::rtrim;
}  // namespace

bool validate_kommastellen(const QString& sZahl, int iAnzKomma)
{
    Proc p("[mod_tools] Public Function validate_kommastellen(sZahl As String, iAnzKomma As Integer) As Boolean",
           {{"sZahl", sZahl}, {"iAnzKomma", iAnzKomma}});
    bool result = false;
    p(1, [&] {
        const int pos = sZahl.indexOf(QLatin1Char(',')) + 1;
        result = pos == 0 || rtrim(sZahl).size() - pos <= iAnzKomma;
    });
    return result;
}

namespace {
void keyFilter(const char* signature, int& code, int further)
{
    Proc p(signature, {{"iCheck", code}});
    p(1, [&] {
        if (code < 32) return;
        if (code >= 48 && code <= 57) return;
        if (further != 0 && code == further) return;
        code = 0;
    });
}
}  // namespace

void only_number(int& iCheck) { keyFilter("[mod_tools] Public Sub only_number(iCheck As Variant)", iCheck, 0); }
void Only_Number_komma(int& iCheck)
{
    keyFilter("[mod_tools] Public Sub Only_Number_komma(iCheck As Variant)", iCheck, 44);
}
void Only_Number_doublepoint(int& iCheck)
{
    keyFilter("[mod_tools] Public Sub Only_Number_doublepoint(iCheck As Variant)", iCheck, 58);
}
void only_number_point(int& icheck)
{
    keyFilter("[mod_tools] Public Sub only_number_point(icheck As Variant)", icheck, 46);
}

void create_dd_mm_yyyy(QString& sdate, const QString& sdatemark)
{
    Proc p("[mod_tools] Public Sub create_dd_mm_yyyy(sdate As String, sdatemark As String)",
           {{"sdate", sdate}, {"sdatemark", sdatemark}});
    p(1, [&] {
        if (rtrim(sdate).size() == 8 && !sdate.contains(QLatin1Char('.')))
            sdate = sdate.mid(0, 2) + sdatemark + sdate.mid(2, 2) + sdatemark + sdate.mid(4);
    });
}

void PCS_LOG_SQLSTMT(const QString& SqlStmt, const QString& VonWo)
{
    Proc p("[mod_tools] Public Sub PCS_LOG_SQLSTMT(SqlStmt As String, VonWo As String)",
           {{"SqlStmt", SqlStmt}, {"VonWo", VonWo}});
    QString line;
    p(1, [&] {
        line = VonWo + QStringLiteral(" -- ") + hemora::clock::now().toString(QStringLiteral("HH:mm:ss")) +
               QStringLiteral(" -- ") + SqlStmt + QStringLiteral("\r\n");
    });
    // A trace of a statement run inside a unit goes once the unit has ended: never twice for a
    // rerun, and an unwritable trace undoes nothing.
    p(2, [&] {
        hemora::db::afterUnit([path = platform::ProgramFile(hemora::gWorkstation + QStringLiteral("_sqltext.text")), line] {
            hemora::appendAnsi(path, line);
        });
    });
}

void PrintOutLogging(const QString& sText)
{
    Proc p("[mod_tools] Public Sub PrintOutLogging(sText As String)", {{"sText", sText}});
    if (hemora::settings::integer(QStringLiteral("REPORT_LOGGING")) != 1) return;
    QString path;
    QString line;
    p(1, [&] {
        path = platform::ProgramFile(QStringLiteral("PrintOutLogging") +
                                     hemora::clock::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
        line = CreateWannein() + QStringLiteral(" ") + sText + QStringLiteral("\r\n");
    });
    p(2, [&] { hemora::appendAnsi(path, line); });
}

}  // namespace mod_tools
