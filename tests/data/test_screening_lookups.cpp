/*
 * Checks how the screening lookups of Module7 turn stored rows into an open flag, a validated
 * result or the last result of another admission. The rows all belong to patient P1 and are told
 * apart by admission number, so each expected value can be traced to the rows of that admission.
 */
#include "LookupFixture.h"

#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

struct ScreeningLookups : test::LookupTest {
    void screening(const char* aufnahme, const QVariant& erg, const QVariant& wannein = QVariant(),
                   const QVariant& codevi = QVariant())
    {
        row("ak_scree", {"pnr", "aufnahme", "aktiv", "erg", "wannein", "codevi"},
            {"P1", aufnahme, -1, erg, wannein, codevi});
    }
    short open(const char* aufnahme)
    {
        // Starts at 9, which is neither 0 nor 1, so a lookup that left the output alone would
        // show.
        short anf = 9;
        Module7::get_ak_scre_anf("P1", QString::fromUtf8(aufnahme), anf, db());
        return anf;
    }
};

TEST_P(ScreeningLookups, OpenScreening)
{
    // A result of blanks counts as open just like a null one; a finished screening and a missing
    // row (0004) both give 0.
    screening("0001", "   ");
    screening("0002", "negativ");
    screening("0003", QVariant());
    EXPECT_EQ(open("0001"), 1);
    EXPECT_EQ(open("0002"), 0);
    EXPECT_EQ(open("0003"), 1);
    EXPECT_EQ(open("0004"), 0);
}

TEST_P(ScreeningLookups, ValidatedThroughTheArchive)
{
    // The flag follows codevi: -10 gives 1, while 12 and null give 0. The result is returned
    // trimmed in either case.
    screening("0001", "positiv  ", "2020.01.0100:00:00", -10);
    screening("0002", "negativ", "2020.01.0100:00:00", 12);
    screening("0003", QVariant(), QVariant(), QVariant());
    const std::tuple<const char*, short, const char*> cases[] = {
        {"0001", 1, "positiv"}, {"0002", 0, "negativ"}, {"0003", 0, ""}, {"0009", 0, ""}};
    for (const auto& [aufnahme, anf, erg] : cases) {
        short a = 9;
        QString e = QStringLiteral("x");
        Module7::get_ak_scre_vid("P1", QString::fromUtf8(aufnahme), a, e, db());
        EXPECT_EQ(a, anf) << aufnahme;
        EXPECT_EQ(e, QString::fromUtf8(erg)) << aufnahme;
    }
}

TEST_P(ScreeningLookups, OpenIdentificationRequest)
{
    row("ak_befun", {"pnr", "aufnahme", "aktiv", "code"}, {"P1", "0001", -1, 5});
    // This null code makes 0001 open despite the coded row beside it; the null code of 0002 stands
    // on an inactive row and does not count.
    row("ak_befun", {"pnr", "aufnahme", "aktiv", "code"}, {"P1", "0001", -1, QVariant()});
    row("ak_befun", {"pnr", "aufnahme", "aktiv", "code"}, {"P1", "0002", 0, QVariant()});
    short anf = 9;
    Module7::get_ak_anf(" P1 ", "0001 ", anf, db());
    EXPECT_EQ(anf, 1);
    Module7::get_ak_anf("P1", "0002", anf, db());
    EXPECT_EQ(anf, 0);
}

TEST_P(ScreeningLookups, LastResultOfAnotherAdmission)
{
    screening("0003", "positiv", "2021.05.0100:00:00");
    // The only result belongs to the admission asked about, so nothing is returned.
    EXPECT_EQ(Module7::GetLastAKSErg("P1", "0003", db()), QString());
    screening("0001", "negativ", "2019.01.0100:00:00");
    screening("0002", "positiv", "2020.01.0100:00:00");
    // Newer than the positive result but without a value, so it is passed over, as is the next
    // row, which has a value but no date.
    screening("0002", QVariant(), "2020.06.0100:00:00");
    screening("0002", "negativ", QVariant());
    EXPECT_EQ(Module7::GetLastAKSErg("P1", "0003", db()), QStringLiteral("positiv"));
    EXPECT_EQ(Module7::GetLastAKSErg("P1", "0002", db()), QStringLiteral("positiv"));  // from 0003
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(ScreeningLookups);

}  // namespace
