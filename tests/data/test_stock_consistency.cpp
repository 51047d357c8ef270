/*
 * Seeds products, admissions and units, runs Blutban1_check once and reads the admissions back, so
 * units that must stay untouched go through the same pass as those to be filled. The ward test
 * asks IsStationExtern directly against its own rows.
 */
#include "LookupFixture.h"

#include "data/Module8_checks.h"

using namespace hemora;

namespace {

struct StockConsistency : test::LookupTest {
    void unit(const char* knr, const char* bart, const QVariant& pnr, const QVariant& aufnahme)
    {
        row("blutban1", {"KNR", "bart", "Pnr", "AUFNAHME", "AKTIV"}, {knr, bart, pnr, aufnahme, -1});
    }
    QString admissionOf(const char* knr)
    {
        // Dereferenced without a test, so knr must be a seeded unit; a NULL admission reads as an
        // empty string.
        return db().scalar(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = ?"), {knr})->toString();
    }
};

TEST_P(StockConsistency, UnitsWithoutAdmissionGetThePatientsLatest)
{
    row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EK", 0, -1});
    row("blutart", {"blutart", "EIGENBLUT", "aktiv"}, {"EB", -1, -1});
    // EIGENBLUT is left out here, not set to 0: unit 4 shows that such a product is not filled.
    row("blutart", {"blutart", "aktiv"}, {"NU", -1});
    for (const char* a : {"0001", "0002"}) row("patdat", {"pnr", "aufnahme", "aktiv"}, {"P1", a, -1});
    // Inactive, yet the highest number: a lookup that ignored aktiv would give units 1 and 2
    // "0003" instead of "0002".
    row("patdat", {"pnr", "aufnahme", "aktiv"}, {"P1", "0003", 0});
    unit("1", "EK", "P1", QVariant());
    unit("2", "EK", " P1 ", " ");
    unit("3", "EB", "P1", QVariant());
    unit("4", "NU", "P1", QVariant());
    unit("5", "XX", "P1", QVariant());
    unit("6", "EK", "P2", QVariant());  // no admission
    unit("7", "EK", QVariant(), QVariant());
    unit("8", "EK", "P1", "0001");
    Module8::Blutban1_check();
    EXPECT_EQ(admissionOf("1"), QStringLiteral("0002"));
    EXPECT_EQ(admissionOf("2"), QStringLiteral("0002"));
    for (const char* untouched : {"3", "4", "5", "6", "7"}) EXPECT_TRUE(admissionOf(untouched).trimmed().isEmpty()) << untouched;
    EXPECT_EQ(admissionOf("8"), QStringLiteral("0001"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(StockConsistency, ExternalWard)
{
    // The trailing blanks must not keep this ward from matching "EXT" in konten.
    row("pat_stat", {"pnr", "aufnahme", "stat", "aktiv"}, {"P1", "0001", "EXT  ", -1});
    row("pat_stat", {"pnr", "aufnahme", "stat", "aktiv"}, {"P1", "0002", "INT", -1});
    row("konten", {"stat", "extern", "aktiv"}, {"EXT", -1, -1});
    row("konten", {"stat", "extern", "aktiv"}, {"INT", 0, -1});
    EXPECT_TRUE(Module8::IsStationExtern("P1 ", "0001 ", db()));
    EXPECT_FALSE(Module8::IsStationExtern("P1", "0002", db()));
    EXPECT_FALSE(Module8::IsStationExtern("P1", "0003", db()));
}

HEMORA_DB_TEST_SUITE(StockConsistency);

}  // namespace
