#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"
#include "support/FixedClock.h"
#include "support/TestSettings.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

using test::FixedClock;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ModTools, CreateWanneinIsEighteenCharactersWithoutSeparator)
{
    FixedClock clock(QDateTime(QDate(2021, 2, 3), QTime(9, 5, 7)));
    EXPECT_EQ(mod_tools::CreateWannein(), QStringLiteral("2021.02.0309:05:07"));
    FixedClock afternoon(QDateTime(QDate(2020, 9, 30), QTime(14, 5, 33)));
    EXPECT_EQ(mod_tools::CreateWannein(), QStringLiteral("2020.09.3014:05:33"));
}

// What a person reads of a stored date or time stamp; a text of another form is shown as it is.
TEST(ModTools, ShownStamp)
{
    const struct { const char* stored; const char* shown; } cases[] = {
        {"2009.11.2308:56:24", "23.11.2009 08:56:24"}, {"2005.08.28", "28.08.2005"}, {" 2005.08.28 ", "28.08.2005"},
        {"28.08.2005", "28.08.2005"}, {"2009.13.2308:56:24", "2009.13.2308:56:24"}, {"2009.11.2325:56:24", "2009.11.2325:56:24"},
        {"", ""}, {"unbekannt", "unbekannt"}, {"2008.02.2923:59:59", "29.02.2008 23:59:59"}, {"2009.02.29", "2009.02.29"},
        {"2009.11.2324:00:00", "2009.11.2324:00:00"}, {"2009.11.2308:56", "2009.11.2308:56"}, {"2009.11.23 08:56:24", "2009.11.23 08:56:24"},
        {"0999.01.01", "01.01.0999"}, {"2009.1.23", "2009.1.23"}, {"2009.11.23x8:56:24", "2009.11.23x8:56:24"},
        // The edges of the stored form: the first and last years, the century leap days, a minute or
        // second of 60, blanks (a no-break space too) around a stamp shown and around one left as stored.
        {"9999.12.3123:59:59", "31.12.9999 23:59:59"}, {"1000.01.0100:00:00", "01.01.1000 00:00:00"}, {"0000.01.01", "0000.01.01"},
        {"1900.02.29", "1900.02.29"}, {"2000.02.2900:00:00", "29.02.2000 00:00:00"}, {"2100.02.29", "2100.02.29"},
        {"2009.11.2308:60:24", "2009.11.2308:60:24"}, {"2009.11.2308:56:60", "2009.11.2308:56:60"},
        {" 2009.02.29 ", " 2009.02.29 "}, {"\t2009.11.2324:00:00\n", "\t2009.11.2324:00:00\n"}, {"2009.11.23 ", "23.11.2009"},
        {"\u00a02009.11.2308:56:24\u00a0", "23.11.2009 08:56:24"}, {"2009.11.2308:56:24 ", "23.11.2009 08:56:24"},
        // Digits of other scripts are no stored form, in the date or in the time.
        {"\u0662\u0660\u0660\u0669.\u0661\u0661.\u0662\u0663", "\u0662\u0660\u0660\u0669.\u0661\u0661.\u0662\u0663"},
        {"\uff12\uff10\uff10\uff19.11.23", "\uff12\uff10\uff10\uff19.11.23"}, {"2009.11.23\uff10\uff18:56:24", "2009.11.23\uff10\uff18:56:24"},
        // A stamp with text after it, or of a neighbouring length.
        {"2009.11.2308:56:24x", "2009.11.2308:56:24x"}, {"2009.11.2308:56:245", "2009.11.2308:56:245"}, {"2009.11.230", "2009.11.230"},
        {"2009.11.23T08:56:24", "2009.11.23T08:56:24"}, {"2009.11.238:56:24", "2009.11.238:56:24"}, {"2009-11-23", "2009-11-23"},
    };
    for (const auto& c : cases) EXPECT_EQ(mod_tools::ShownStamp(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
}

TEST(ModTools, ValidateHhmm)
{
    const struct { const char* in; bool ok; } cases[] = {
        {"23:59", true}, {"00:00", true}, {"24:00", false}, {"29:59", false}, {"7:30", false},
        {"07:3", false}, {"07.30", false}, {"07:60", false}, {" 7:30", false}, {"07:30 ", false}, {"07:30\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mod_tools::validate_hhmm(QString::fromLatin1(c.in)), c.ok) << c.in;
}

TEST(ModTools, ValidateDdmmyyyy)
{
    const struct { const char* in; bool ok; } cases[] = {
        {"29.02.2000", true}, {"29.02.2024", true}, {"29.02.1900", false}, {"29.02.2023", false},
        {"28.02.2023", true}, {"31.04.2021", false}, {"30.04.2021", true}, {"31.12.2021", true},
        {"00.01.2021", false}, {"1.1.2021", false}, {"01.01.3000", false}, {"01.00.2021", false},
        {"01.13.2021", false}, {"01/01/2021", false}, {"01.01.0999", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mod_tools::validate_ddmmyyyy(QString::fromLatin1(c.in)), c.ok) << c.in;
}

TEST(ModTools, ValidateKommastellen)
{
    const struct { const char* in; int n; bool ok; } cases[] = {
        {"12,5", 1, true}, {"12,55", 1, false}, {"12", 0, true}, {"12,", 0, true},
        {"12,5  ", 1, true}, {"12,5,1", 3, true}, {"12,5,1", 2, false}, {"12.55", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mod_tools::validate_kommastellen(QString::fromLatin1(c.in), c.n), c.ok) << c.in << " " << c.n;
}

TEST(ModTools, KeyFilters)
{
    using Filter = void (*)(int&);
    const struct { Filter f; int extra; } filters[] = {
        {mod_tools::only_number, 0}, {mod_tools::Only_Number_komma, 44},
        {mod_tools::Only_Number_doublepoint, 58}, {mod_tools::only_number_point, 46},
    };
    for (const auto& fl : filters) {
        for (int code : {8, 13, 27, 48, 53, 57}) {
            int k = code;
            fl.f(k);
            EXPECT_EQ(k, code);
        }
        for (int code : {97, 65, 32, 44, 46, 58, 45}) {
            int k = code;
            fl.f(k);
            EXPECT_EQ(k, code == fl.extra ? code : 0) << code;
        }
    }
}

TEST(ModTools, CreateDdMmYyyy)
{
    const struct { const char* in; const char* mark; const char* out; } cases[] = {
        {"01022021", ".", "01.02.2021"}, {"01.02.21", ".", "01.02.21"}, {"0102202", ".", "0102202"},
        {"01022021  ", "-", "01-02-2021  "}, {"010.2021", "-", "010.2021"},
    };
    for (const auto& c : cases) {
        QString s = QString::fromLatin1(c.in);
        mod_tools::create_dd_mm_yyyy(s, QString::fromLatin1(c.mark));
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(ModTools, PcsTraceLineKeepsStatementLineBreaks)
{
    gWorkstation = QStringLiteral("PC17");
    const QString path = platform::ProgramFile(QStringLiteral("PC17_sqltext.text"));
    QFile::remove(path);
    FixedClock clock(QDateTime(QDate(2020, 9, 30), QTime(14, 5, 33)));
    mod_tools::PCS_LOG_SQLSTMT(QStringLiteral("select *\r\nfrom pat_dat where name = 'Müller'"), QStringLiteral("PruefeFallzahl"));
    mod_tools::PCS_LOG_SQLSTMT(QStringLiteral("Kein Datensatz in Pat_dat"), QStringLiteral("Insertorder"));
    QByteArray expected = "PruefeFallzahl -- 14:05:33 -- select *\r\nfrom pat_dat where name = 'M\xfcller'\r\n"
                          "Insertorder -- 14:05:33 -- Kein Datensatz in Pat_dat\r\n";
    EXPECT_EQ(readAll(path), expected);
    gWorkstation.clear();
}

TEST(ModTools, PrintOutLoggingOnlyWhenSwitchedOnOneFilePerDay)
{
    test::ScopedSettings settings;
    const QString f1 = platform::ProgramFile(QStringLiteral("PrintOutLogging20200930.txt"));
    const QString f2 = platform::ProgramFile(QStringLiteral("PrintOutLogging20201001.txt"));
    QFile::remove(f1);
    QFile::remove(f2);
    {
        FixedClock clock(QDateTime(QDate(2020, 9, 30), QTime(14, 5, 33)));
        mod_tools::PrintOutLogging(QStringLiteral("Drucker: P1 -- Report: A"));
        EXPECT_FALSE(QFile::exists(f1));
        settings.set(QStringLiteral("REPORT_LOGGING"), QStringLiteral("1"));
        mod_tools::PrintOutLogging(QStringLiteral("Drucker: P1 -- Report: A"));
        mod_tools::PrintOutLogging(QStringLiteral("Drucker: P2 -- Report: B"));
    }
    {
        FixedClock clock(QDateTime(QDate(2020, 10, 1), QTime(8, 0, 0)));
        mod_tools::PrintOutLogging(QStringLiteral("Drucker: P1 -- Report: C"));
    }
    EXPECT_EQ(readAll(f1), QByteArray("2020.09.3014:05:33 Drucker: P1 -- Report: A\r\n"
                                      "2020.09.3014:05:33 Drucker: P2 -- Report: B\r\n"));
    EXPECT_EQ(readAll(f2), QByteArray("2020.10.0108:00:00 Drucker: P1 -- Report: C\r\n"));
}

TEST(ModTools, UnwritableTraceGoesToErrorHandler)
{
    ErrDesk::instance().resetForTest();
    gWorkstation = QStringLiteral("nofolder/x");  // a folder that does not exist
    ErrDesk::instance().scriptChoices({2});
    mod_tools::PCS_LOG_SQLSTMT(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    gWorkstation.clear();
    ErrDesk::instance().resetForTest();
}

}  // namespace
