// The findings lookups: fixtures and arguments -> results.
#include "BefundFixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

struct FindingsLookups : BefundTest {};

TEST_P(FindingsLookups, RhClassificationAndWeakDText)
{
    // The texts go in as bound parameters, so the blanks in ' -1 ' and 'Dw 1  ' are part of the
    // case.
    const auto row = [&](const char* pnr, int aktiv, const QVariant& rh, const QVariant& dw) {
        db().execute(QStringLiteral("INSERT INTO patstamm (pnr, aktiv, rhposneg, dwlang) VALUES (?, ?, ?, ?)"),
                     {QString::fromLatin1(pnr), aktiv, rh, dw});
    };
    dropIdentityIndexes();  // an older site's two current rows of one patient
    // The two columns are read differently: ' -1 ' has to come back as '-1', while 'Dw 1  ' keeps
    // its trailing blanks.
    row("1", -1, QStringLiteral(" -1 "), QStringLiteral("Dw 1  "));
    row("2", -1, QStringLiteral("1"), QStringLiteral("D6"));
    row("2", -1, QVariant(), QVariant());  // a NULL in a later row keeps the earlier value
    // The only row of patient 3 is inactive, so both lookups give "", just as for patient 9, who
    // has no row.
    row("3", 0, QStringLiteral("1"), QStringLiteral("alt"));
    struct Case {
        const char* pnr;
        const char* rh;
        const char* dw;
    };
    for (const Case& c : {Case{"1  ", "-1", "Dw 1  "}, Case{"2", "1", "D6"}, Case{"3", "", ""}, Case{"9", "", ""}}) {
        SCOPED_TRACE(c.pnr);
        EXPECT_EQ(HMLOCREP_1::GetRHPosNeg(QString::fromLatin1(c.pnr), db()), QString::fromLatin1(c.rh));
        EXPECT_EQ(HMLOCREP_1::GetDWLang(QString::fromLatin1(c.pnr), db()), QString::fromLatin1(c.dw));
    }
}

TEST_P(FindingsLookups, EntryDateOfAnAdmission)
{
    const auto row = [&](const char* auf, const QVariant& wann) {
        db().execute(QStringLiteral("INSERT INTO patdat (pnr, aufnahme, wannein, aktiv) VALUES ('7', ?, ?, -1)"),
                     {QString::fromLatin1(auf), wann});
    };
    // Date and time are stored without a separator. The lookup gives the first ten characters,
    // here '2020.09.30'; the shorter '30.09.20' comes back whole.
    row("0001", QStringLiteral("2020.09.3014:05:11"));
    row("0002", QStringLiteral("30.09.20"));
    row("0003", QStringLiteral("2020.01.01"));
    row("0003", QVariant());  // the last row decides
    struct Case {
        const char* pnr;
        const char* auf;
        const char* result;
    };
    // A NULL in the last row gives "" here, where the Rh lookup keeps the earlier value. The
    // patient number is also matched strictly: '7 ' finds nothing, although '1  ' finds patient 1
    // in the test above.
    for (const Case& c : {Case{"7", "0001", "2020.09.30"}, Case{"7", "0002", "30.09.20"}, Case{"7", "0003", ""},
                          Case{"7 ", "0001", ""}, Case{"7", "0009", ""}}) {
        SCOPED_TRACE(c.auf);
        EXPECT_EQ(HMLOCREP_1::GetWannEin4PatDat(QString::fromLatin1(c.pnr), QString::fromLatin1(c.auf), db()),
                  QString::fromLatin1(c.result));
    }
}

TEST_P(FindingsLookups, ReleasingUserOfTheCustomerFindingsFile)
{
    // The name has 35 characters, five more than its field holds, so that the cut to 30 shows.
    db().execute(QStringLiteral("INSERT INTO pcode (code, name, aktiv, kiscode1nr, kiscode1name, kiscode1vorname) VALUES "
                                "(5, 'a', -1, '1234567890', ?, 'Eva'), (6, 'b', -1, NULL, NULL, NULL)"),
                 {QString(35, QLatin1Char('N'))});
    // The result has a fixed width: 10 for the number, 30 for the name and 30 for the first name,
    // 70 in all.
    const QString five = QStringLiteral("1234567890") + QString(30, QLatin1Char('N')) + QStringLiteral("Eva").leftJustified(30);
    EXPECT_EQ(HMLOCREP_1::GetBGRFreigeber4Varden(QStringLiteral("5"), db()), five);
    // A user with NULL columns and an unknown code both give 70 blanks, which keeps the width.
    EXPECT_EQ(HMLOCREP_1::GetBGRFreigeber4Varden(QStringLiteral(" 6"), db()), QString(70, QLatin1Char(' ')));
    EXPECT_EQ(HMLOCREP_1::GetBGRFreigeber4Varden(QStringLiteral("8"), db()), QString(70, QLatin1Char(' ')));
    // Not a user code: the error handler, and "" when the user leaves.
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(HMLOCREP_1::GetBGRFreigeber4Varden(QStringLiteral("x"), db()), QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

HEMORA_DB_TEST_SUITE(FindingsLookups);

}  // namespace
