// Date conversions between "yyyy.mm.dd" and "dd.mm.yyyy" and the checks of typed dates.
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"
#include "platform/Platform.h"

#include <QDate>

using namespace hemora;
using lookups::rtrim;

namespace {

const QString LF = QStringLiteral("\n");

// The four characters accepted between the parts of a typed date. They may be mixed, as in
// "24-12/1999".
bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(' ');
}

// Returns the index of the next separator at or after from, or -1 when there is none.
qsizetype firstSeparator(const QString& s, qsizetype from)
{
    for (qsizetype i = from; i < s.size(); ++i)
        if (isSeparator(s.at(i))) return i;
    return -1;
}

// Accepts only ASCII 0 to 9, so the toInt calls behind it never meet a sign, a blank or a digit of
// another script. Empty text is false, which also rejects a missing date part.
bool allDigits(const QString& s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return true;
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Today's key "yyyymmdd".
QString todayKey()
{
    return clock::today().toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace

namespace Module8 {

// Finds the one year in the window of 100 years starting at currentYear - 96 that ends in yy. For
// 2025 the window is 1929 to 2028: 29 gives 1929, while 28 gives (28 - 29) % 100 = -1, then 99, so
// 2028. The added 100 is needed because % keeps the negative sign in C++.
int twoDigitYear(int yy, int currentYear)
{
    const int first = currentYear - 96;
    return first + ((yy - first % 100) % 100 + 100) % 100;
}

// Recognises the form by length 10 and a dot at index 2 alone; digits and calendar are not tested.
// "24.12.1999" becomes "1999.12.24". Text in another form comes back as given, trailing blanks
// included.
QString ChangeDat2YYYYMMDD(const QString& sOrigDat)
{
    Proc p("[Module8] Function ChangeDat2YYYYMMDD(sOrigDat As String) As String", {{"sOrigDat", sOrigDat}});
    QString result = sOrigDat;
    p(1, [&] {
        const QString t = rtrim(sOrigDat);
        if (t.size() == 10 && t.at(2) == QLatin1Char('.'))
            result = t.mid(6, 4) + QLatin1Char('.') + t.mid(3, 2) + QLatin1Char('.') + t.left(2);
    });
    return result;
}

// The counterpart of ChangeDat2YYYYMMDD, told apart by the dot at index 4: "1999.12.24" becomes
// "24.12.1999". Text already in the target form has its first dot at index 2 and passes through.
QString ChangeDat2DDMMYYYY(const QString& sOrigDat)
{
    Proc p("[Module8] Function ChangeDat2DDMMYYYY(sOrigDat As String) As String", {{"sOrigDat", sOrigDat}});
    QString result = sOrigDat;
    p(1, [&] {
        const QString t = rtrim(sOrigDat);
        if (t.size() == 10 && t.at(4) == QLatin1Char('.'))
            result = t.mid(8, 2) + QLatin1Char('.') + t.mid(5, 2) + QLatin1Char('.') + t.left(4);
    });
    return result;
}

// Brings a typed date into shape in stages: add missing dots, check the length, find two
// separators, cut into three parts, sort out their order, then test the calendar. The first stage
// that fails sets dat_err and ends the work with dat_text_out empty. dat_text itself is changed
// too, by trimming and by the added dots.
QString f_Datum_Check(QString& dat_text, QString& dat_text_out, short& dat_err)
{
    Proc p("[Module8] Function f_Datum_Check(dat_text As String, dat_text_out As String, dat_err As Integer) As String",
           {{"dat_text", dat_text}, {"dat_text_out", dat_text_out}, {"dat_err", int(dat_err)}});
    QString result;
    p(1, [&] {
        dat_err = 0;
        dat_text_out.clear();
        dat_text = hemora::vb::trim(dat_text);
        // Six or eight characters without a separator are read as day, month and year: "241299"
        // becomes "24.12.99" and "24121999" becomes "24.12.1999". This must come before the length
        // check, which would refuse six characters.
        if ((dat_text.size() == 6 || dat_text.size() == 8) && firstSeparator(dat_text, 0) < 0)
            dat_text = dat_text.left(2) + QLatin1Char('.') + dat_text.mid(2, 2) + QLatin1Char('.') + dat_text.mid(4);
        if (dat_text.size() > 10) {
            dat_err = 1;
            result = QStringLiteral("Die maximale Datumslänge ist 10 Zeichen (TT.MM.JJJJ)");
            return;
        }
        // Counts the separators as well, so "1.2.99" with its six characters is refused, while
        // "01.02.99" passes.
        if (dat_text.size() < 8) {
            dat_err = 2;
            result = QStringLiteral("Die minimale Datumslänge ist 8 Zeichen (T.M.JJJJ)");
            return;
        }
        const qsizetype s1 = firstSeparator(dat_text, 0);
        if (s1 < 0) {
            dat_err = 3;
            result = QStringLiteral("Im Datumsformat wurde gar kein Trennzeichen gefunden") + LF +
                     QStringLiteral("(weder . noch - / oder Leerzeichen)!");
            return;
        }
        const qsizetype s2 = firstSeparator(dat_text, s1 + 1);
        if (s2 < 0) {
            dat_err = 4;
            result = QStringLiteral("Im Datumsformat wurde kein zweites Trennzeichen gefunden ") + LF +
                     QStringLiteral("(weder . noch - / oder Leerzeichen)!");
            return;
        }
        // The year takes everything after the second separator. A third separator, or an empty
        // month from two adjacent ones, fails the digit test below and gives error 5.
        QString day = dat_text.left(s1);
        QString month = dat_text.mid(s1 + 1, s2 - s1 - 1);
        QString year = dat_text.mid(s2 + 1);
        const long long monthValue = lookups::leadingNumber(month);
        // Allows the year to come first: in "1999.12.24" the first part is above 31 and the last
        // is not, so they change places. "99.12.24" is turned round the same way, while "24.12.99"
        // stays.
        if (lookups::leadingNumber(day) > 31 && lookups::leadingNumber(year) <= 31) std::swap(day, year);
        if (day.size() == 1) day.prepend(QLatin1Char('0'));
        if (month.size() == 1) month.prepend(QLatin1Char('0'));
        // Has to follow the swap, since only then is it certain which part is the year.
        if (year.size() == 2 && allDigits(year))
            year = QString::number(twoDigitYear(year.toInt(), clock::today().year()));
        bool ok = allDigits(day) && allDigits(month) && allDigits(year) && day.size() == 2 && month.size() == 2 &&
                  monthValue <= 12;
        // QDate refuses days the month does not have, such as 31.04., as well as month or day 0.
        if (ok) ok = QDate(year.toInt(), month.toInt(), day.toInt()).isValid() && year.toInt() > 0;
        if (!ok) {
            dat_err = 5;
            result = QStringLiteral("Sie haben ein falsches Datum eingegeben") + LF +
                     QStringLiteral("(Form = TT.MM.JJJ oder JJJJ.MM.TT)!");
            return;
        }
        dat_text_out = day + QLatin1Char('.') + month + QLatin1Char('.') + year;
    });
    return result;
}

// Runs f_Datum_Check first and shows its message with its code. What passes is then held to
// narrower limits, where any refusal sets dat_err to 1. On success dat_text holds the date as
// "dd.mm.yyyy".
void datum_check(QString& dat_text, short& dat_err)
{
    Proc p("[Module8] Sub datum_check(dat_text As String, dat_err As Integer)",
           {{"dat_text", dat_text}, {"dat_err", int(dat_err)}});
    p(1, [&] {
        QString out;
        short code = 0;
        const QString message = f_Datum_Check(dat_text, out, code);
        if (code != 0) {
            platform::MsgBox(message, platform::vbOKOnly);
            dat_err = code;
            return;
        }
        // The normalised text replaces the input before the second round of checks, so a date
        // refused there is also left in its normalised form.
        dat_text = out;
        dat_err = 0;
        auto refuse = [&](const QString& text) {
            platform::MsgBox(text, platform::vbOKOnly | platform::vbExclamation);
            dat_err = 1;
        };
        const QString t = hemora::vb::trim(dat_text);
        // Can still be reached after f_Datum_Check: "1.1.19999" has nine characters, but padding
        // day and month makes it "01.01.19999" with eleven.
        if (t.size() > 10) return refuse(QStringLiteral("Maximale Datumslänge = 10"));
        if (t.size() < 6) return refuse(QStringLiteral("Minimale Datumslänge = 6 Zeichen"));
        const qsizetype d1 = t.indexOf(QLatin1Char('.'));
        const qsizetype d2 = d1 < 0 ? -1 : t.indexOf(QLatin1Char('.'), d1 + 1);
        if (d2 < 0) return refuse(QStringLiteral("Kein richtiges Datumsformat (. als Trennzeichen nicht gefunden)!"));
        QString day = t.left(d1);
        QString month = t.mid(d1 + 1, d2 - d1 - 1);
        QString year = t.mid(d2 + 1);
        if (year.size() == 2 && allDigits(year))
            year = QString::number(twoDigitYear(year.toInt(), clock::today().year()));
        // The range also rules out three-digit years, which f_Datum_Check lets through:
        // "24.12.999" is refused here.
        const long long y = lookups::leadingNumber(year);
        if (y < 1850 || y > 2100)
            return refuse(QStringLiteral("Sie haben ein falsches Jahr eingegeben") + LF + year + LF +
                          QStringLiteral("(<1850 oder >2100)!"));
        if (month.size() == 1) month.prepend(QLatin1Char('0'));
        const long long m = lookups::leadingNumber(month);
        if (m < 1 || m > 12)
            return refuse(QStringLiteral("Sie haben ein falsches Monat eingegeben") + LF + month + LF +
                          QStringLiteral("(<1 oder >12)!"));
        if (day.size() == 1) day.prepend(QLatin1Char('0'));
        // Put together before the day is judged, because the refusal below shows this text.
        dat_text = day + QLatin1Char('.') + month + QLatin1Char('.') + year;
        const long long d = lookups::leadingNumber(day);
        bool bad = d < 1 || d > 31;
        if ((m == 4 || m == 6 || m == 9 || m == 11) && d > 30) bad = true;
        if (m == 2 && d > (leapYear(int(y)) ? 29 : 28)) bad = true;
        if (bad)
            return refuse(QStringLiteral("Sie haben ein falsches Datum eingegeben") + LF + dat_text + LF +
                          QStringLiteral("(Form = dd.mm.jjjj)!"));
        if (hemora::vb::trim(dat_text).size() < 10)
            refuse(QStringLiteral("Sie haben ein falsches Datum eingegeben") + LF + QStringLiteral("(Form = dd.mm.jjjj)!"));
    });
}

// Accepts an empty date without touching errlog or errtxt, so the caller has to set errlog to 0
// beforehand. Each refusal empties dattext, sets errlog to 1 and gives its reason in errtxt.
void gebdat_check(QString& dattext, const QString& vn, short& errlog, QString& errtxt)
{
    Proc p("[Module8] Sub gebdat_check(dattext As String, vn As String, errlog As Integer, errtxt As String)",
           {{"dattext", dattext}, {"vn", vn}, {"errlog", int(errlog)}, {"errtxt", errtxt}});
    p(1, [&] {
        if (hemora::vb::trim(dattext).isEmpty()) return;
        short err = 0;
        datum_check(dattext, err);
        if (err != 0) {
            dattext.clear();
            errtxt = QStringLiteral("Sie haben ein falsches Datumsformat eingegeben!");
            errlog = 1;
            return;
        }
        // The fixed positions hold because datum_check has left "dd.mm.yyyy" with a four-digit
        // year. With the year in front, comparing texts compares dates: "24.12.1999" becomes
        // "19991224".
        const QString birthKey = dattext.mid(6, 4) + dattext.mid(3, 2) + dattext.left(2);
        const QString today = todayKey();
        // A birth date of today is still accepted.
        if (birthKey > today) {
            errtxt = QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum sein!");
            errlog = 1;
            dattext.clear();
            return;
        }
        const QString v = hemora::vb::trim(vn);
        // A first name beginning with "@" stands for a child not yet named, which is accepted only
        // up to the age of one month.
        if (!v.isEmpty() && v.startsWith(QLatin1Char('@'))) {
            // One month back, day kept: 31 March gives "0231", below every day of February.
            int y = today.left(4).toInt();
            int m = today.mid(4, 2).toInt() - 1;
            // January goes back to December of the year before: on 20250115 the limit is 20241215.
            if (m == 0) {
                m = 12;
                --y;
            }
            const QString limit = QStringLiteral("%1%2").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')) +
                                  today.mid(6, 2);
            // A child born exactly on the limit day still passes; one born a day earlier needs a
            // first name.
            if (birthKey < limit) {
                errtxt = QStringLiteral("Ein mehr als ein Monat altes Kind muß einen Vornamen haben!");
                errlog = 1;
                dattext.clear();
            }
        }
    });
}

void kind_check(const QString& dattext)
{
    Proc p("[Module8] Sub kind_check(dattext As String)", {{"dattext", dattext}});
    p(1, [&] {
        const QString birth = dattext.mid(6, 4) + QLatin1Char('.') + dattext.mid(3, 2) + QLatin1Char('.') + dattext.left(2);
        // The oldest birth date that still counts as a child's. With KIND_TAGE at 28 on 2025.03.31
        // the limit is 2025.03.03: a birth on that day sets -1, one on 2025.03.02 sets 0.
        const QString limit =
            clock::today().addDays(-settings::integer("KIND_TAGE")).toString(QStringLiteral("yyyy.MM.dd"));
        // Compared as text, which works because both sides run from year to day. An empty dattext
        // yields "..", which sorts before any digit, so the patient does not count as a child.
        gPatIsChild = birth < limit ? 0 : -1;
    });
}

}  // namespace Module8
