/*
 * Runs the date rules from typed text to stored form against a fixed today, so that each limit can
 * be hit to the day. Most cases go through Module8: the normaliser hands back a code and a message
 * without a box, datum_check works on the typed text and shows boxes, and the birth date check
 * returns its refusal as text. Dates, flags and codes come back through in-out arguments or the
 * global child flag, so starting values matter. The unit expiry test at the end needs no fixture,
 * because it passes today in as an argument.
 */
#include "LookupFixture.h"

#include "core/Clock.h"
#include "data/Module8_checks.h"
#include "data/UnitExpiry.h"

using namespace hemora;

namespace {

struct Dates : test::PlainLookupTest {};

// Eight digits are read day first: 30092020 is 30.09.2020, while 20200930 would be day 20 of month
// 20 and gives code 5. With separators a leading year is taken too, as in 99.09.30.
struct DateCase {
    const char* typed;
    short code;
    const char* normalised;  // dat_text_out on code 0
};

TEST_F(Dates, NormaliserAcceptsTheTypedFormsAndMapsTwoDigitYearsIntoTheWindow)
{
    // Today is 31.03.2026: two-digit years run from 1930 to 2029.
    const DateCase cases[] = {
        {"300920", 0, "30.09.2020"},     {"30092020", 0, "30.09.2020"},   {"20200930", 5, ""},
        {"2020-09-30", 0, "30.09.2020"}, {"2020/09/30", 0, "30.09.2020"}, {"30 9 2020", 0, "30.09.2020"},
        {"1/2/2020", 0, "01.02.2020"},   {"99.09.30", 0, "30.09.1999"},   {"1.1.20", 2, ""},
        {"01.01.20", 0, "01.01.2020"},   {"31.04.2020", 5, ""},           {"29.02.1900", 5, ""},
        {"29.02.2000", 0, "29.02.2000"}, {"13.13.2020", 5, ""},           {"010115", 0, "01.01.2015"},
        {"311227", 0, "31.12.2027"},     {"010130", 0, "01.01.1930"},     {"311229", 0, "31.12.2029"},
        {"01.01.2020x", 1, ""},          {"01012020", 0, "01.01.2020"},   {"01x01x2020", 3, ""},
        {"01.012020", 4, ""},            {"  5.6.2021 ", 0, "05.06.2021"},
    };
    for (const DateCase& c : cases) {
        QString typed = QString::fromUtf8(c.typed);
        // Both results start with values no row expects, so the call must write them itself: a
        // refusal has to empty the old text, not leave it standing.
        QString out = QStringLiteral("old");
        short code = -1;
        const QString message = Module8::f_Datum_Check(typed, out, code);
        EXPECT_EQ(code, c.code) << c.typed;
        EXPECT_EQ(out, c.code == 0 ? QString::fromUtf8(c.normalised) : QString()) << c.typed;
        EXPECT_EQ(message.isEmpty(), c.code == 0) << c.typed;
    }
    // The normaliser only returns its message, even for the refused rows; showing it is left to
    // the caller.
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_F(Dates, FaultTextsAndTheTypedTextComeBackTrimmedWithDots)
{
    // The typed text is changed in place but keeps its two-digit year: " 300920 " becomes
    // 30.09.20, and the full year goes to out only.
    QString typed = QStringLiteral(" 300920 ");
    QString out;
    short code = 0;
    Module8::f_Datum_Check(typed, out, code);
    EXPECT_EQ(typed, QStringLiteral("30.09.20"));

    typed = QStringLiteral("01.012020");
    EXPECT_EQ(Module8::f_Datum_Check(typed, out, code),
              QStringLiteral("Im Datumsformat wurde kein zweites Trennzeichen gefunden \n(weder . noch - / oder Leerzeichen)!"));
    typed = QStringLiteral("32.01.2020");
    EXPECT_EQ(Module8::f_Datum_Check(typed, out, code),
              QStringLiteral("Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!"));
}

TEST_F(Dates, TwoDigitYearWindowMovesWithTheCurrentYear)
{
    // The window covers the hundred years that end three years after the current one. For 2026 it
    // ends at 2029, so 29 gives 2029 and 30 falls back to 1930; a year later 30 has moved to 2030.
    EXPECT_EQ(Module8::twoDigitYear(30, 2026), 1930);
    EXPECT_EQ(Module8::twoDigitYear(29, 2026), 2029);
    EXPECT_EQ(Module8::twoDigitYear(0, 2026), 2000);
    EXPECT_EQ(Module8::twoDigitYear(31, 2027), 1931);
    EXPECT_EQ(Module8::twoDigitYear(30, 2027), 2030);
    EXPECT_EQ(Module8::twoDigitYear(99, 1999), 1999);
    EXPECT_EQ(Module8::twoDigitYear(2, 1999), 2002);
}

TEST_F(Dates, DatumCheckShowsItsMessagesAndKeepsTheNormalisedText)
{
    QString t = QStringLiteral("01.01.1849");
    short err = 0;
    Module8::datum_check(t, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(t, QStringLiteral("01.01.1849"));
    // Stops the test here if no box was shown, since last() must not be called on an empty list.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().last().prompt,
              QStringLiteral("Sie haben ein falsches Jahr eingegeben\n1849\n(<1850 oder >2100)!"));
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbExclamation);

    // err still holds 1 from the refused year, so the 0 below shows that an accepted date clears
    // it.
    t = QStringLiteral("  5.6.2021 ");
    Module8::datum_check(t, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(t, QStringLiteral("05.06.2021"));

    t = QStringLiteral("31.04.2020");  // refused by the normaliser: its text in a plain box
    Module8::datum_check(t, err);
    EXPECT_EQ(err, 5);
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKOnly);
    // Two boxes over three calls: the accepted date in between showed none.
    EXPECT_EQ(platform::script::shown().size(), 2);
}

TEST_F(Dates, BirthDateCheck)
{
    struct Case {
        const char* date;
        const char* firstName;
        const char* error;  // "" when accepted
    };
    // Today is 31.03.2026: the month limit of a child without first name is "20260231".
    const Case cases[] = {
        {"01.04.2026", "@K1", "Datum muß kleiner oder gleich dem heutigen Datum sein!"},
        {"28.02.2026", "@K1", "Ein mehr als ein Monat altes Kind muß einen Vornamen haben!"},
        {"03.03.2026", "@K1", ""},
        {"28.02.2026", "ANNA", ""},
        {"31.13.2020", "ANNA", "Sie haben ein falsches Datumsformat eingegeben!"},
        {"", "@K1", ""},
    };
    for (const Case& c : cases) {
        QString date = QString::fromUtf8(c.date);
        QString errtxt;
        short errlog = 0;
        Module8::gebdat_check(date, QString::fromUtf8(c.firstName), errlog, errtxt);
        EXPECT_EQ(errtxt, QString::fromUtf8(c.error)) << c.date << c.firstName;
        EXPECT_EQ(errlog, *c.error ? 1 : 0) << c.date;
        // A refused date is emptied for the caller, so the typed text is gone after the error.
        if (*c.error) {
            EXPECT_TRUE(date.isEmpty()) << c.date;
        }
    }

    // Across a year end: 15.01.2026 gives the limit 20251215.
    clock::setForTest([] { return QDateTime(QDate(2026, 1, 15), QTime(8, 0)); });
    // One day before the limit is refused; the limit day itself, tried next, is accepted and keeps
    // its text.
    QString date = QStringLiteral("14.12.2025");
    QString errtxt;
    short errlog = 0;
    Module8::gebdat_check(date, QStringLiteral("@K2"), errlog, errtxt);
    EXPECT_EQ(errlog, 1);
    date = QStringLiteral("15.12.2025");
    // Put back by hand after the refusal, so this test does not show whether the check clears the
    // flag itself.
    errlog = 0;
    Module8::gebdat_check(date, QStringLiteral("@K2"), errlog, errtxt);
    EXPECT_EQ(errlog, 0);
    EXPECT_EQ(date, QStringLiteral("15.12.2025"));
}

TEST_F(Dates, ChildFlagAtTheDayLimit)
{
    // KIND_TAGE 365 before 31.03.2026 is 31.03.2025.
    Module8::kind_check(QStringLiteral("31.03.2025"));
    // The limit day still counts as a child and the day before it does not. A birth date in the
    // future counts as a child as well.
    EXPECT_EQ(gPatIsChild, -1);
    Module8::kind_check(QStringLiteral("30.03.2025"));
    EXPECT_EQ(gPatIsChild, 0);
    Module8::kind_check(QStringLiteral("01.01.2027"));
    EXPECT_EQ(gPatIsChild, -1);
    // With 10 days the limit is 21.03.2026, so 20.03.2026 is one day too old. The flag was -1
    // before this call, so the 0 shows that the changed setting took effect.
    settings::setInteger(QStringLiteral("KIND_TAGE"), 10);
    Module8::kind_check(QStringLiteral("20.03.2026"));
    EXPECT_EQ(gPatIsChild, 0);
}

TEST_F(Dates, Conversions)
{
    EXPECT_EQ(Module8::ChangeDat2DDMMYYYY(QStringLiteral("2020.09.30")), QStringLiteral("30.09.2020"));
    EXPECT_EQ(Module8::ChangeDat2DDMMYYYY(QStringLiteral("2020.09.30  ")), QStringLiteral("30.09.2020"));
    // Text that is not in the dotted year-first form comes back as it was, without an error.
    for (const char* same : {"30.09.2020", "", "2020-09-30"})
        EXPECT_EQ(Module8::ChangeDat2DDMMYYYY(QString::fromUtf8(same)), QString::fromUtf8(same));
    EXPECT_EQ(Module8::ChangeDat2YYYYMMDD(QStringLiteral("30.09.2020")), QStringLiteral("2020.09.30"));
    EXPECT_EQ(Module8::ChangeDat2YYYYMMDD(QStringLiteral("2020.09.30")), QStringLiteral("2020.09.30"));
}

}  // namespace

TEST(UnitExpiry, AUnitIsUsableUpToAndOnItsExpiryDayAndAnUnreadableExpiryCountsAsExpired)
{
    const QDate today(2026, 3, 31);
    const struct {
        const char* abldat;
        bool expired;
    } cases[] = {
        {"31.03.2026", false}, {"30.03.2026", true},   {"01.04.2026", false}, {"01.01.2020", true},
        {"2026.03.31", false}, {"2026.03.30", true},   {"31.12.2025", true},  {"01.01.2027", false},
        {" 31.03.2026 ", false}, {"", true},           {"31.02.2026", true},  {"31032026", true},
        {"2026-03-31", true},
    };
    // Only the two dotted forms are read, with blanks around them allowed. 2026-03-31 names today
    // and would still be usable, but counts as expired because of its dashes.
    for (const auto& c : cases) EXPECT_EQ(unitExpired(QString::fromLatin1(c.abldat), today), c.expired) << c.abldat;
    EXPECT_EQ(unitExpiryDate(QStringLiteral("20.04.2026")), QDate(2026, 4, 20));
}
