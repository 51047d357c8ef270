// The archive lookups of the association.
#include "archive/Lindgau.h"
#include "data/LookupFixture.h"

namespace hemora::test {
namespace {

struct LindgauLookups : LookupTest {
    void dct(const QString& pnr, const QString& auf, const QVariant& erg, const QVariant& wannein, int aktiv = -1)
    {
        row("dCoombs", {"INTDC", "pnr", "aufnahme", "erg", "Wannein", "aktiv"}, {pnr + auf, pnr, auf, erg, wannein, aktiv});
    }
};

TEST_P(LindgauLookups, LastDirectCoombsOfThePatient)
{
    EXPECT_EQ(Lindgau::LastDCT4Patient(QStringLiteral("M2403001"), db()), "");

    // The later admission wins, active or not; a row without result or time is skipped.
    dct(QStringLiteral("M2403001"), QStringLiteral("0002"), QStringLiteral("positiv  "), QStringLiteral("2020.09.3008:15:00"), 0);
    dct(QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("negativ"), QStringLiteral("2019.01.0208:15:00"));
    dct(QStringLiteral("M2403001"), QStringLiteral("0003"), QVariant(), QStringLiteral("2021.01.0208:15:00"));
    dct(QStringLiteral("M2403001"), QStringLiteral("0004"), QStringLiteral("negativ"), QVariant());
    dct(QStringLiteral("X2403001"), QStringLiteral("0009"), QStringLiteral("negativ"), QStringLiteral("2022.01.0208:15:00"));
    EXPECT_EQ(Lindgau::LastDCT4Patient(QStringLiteral("M2403001 "), db()), "letzter DCT: positiv 30.09.2020");

    // A stamp shorter than a date is shown as it is.
    dct(QStringLiteral("K2403001"), QStringLiteral("0001"), QStringLiteral("neg"), QStringLiteral("2020.09 "));
    EXPECT_EQ(Lindgau::LastDCT4Patient(QStringLiteral("K2403001"), db()), "letzter DCT: neg 2020.09");
}

HEMORA_DB_TEST_SUITE(LindgauLookups);

}  // namespace
}  // namespace hemora::test
