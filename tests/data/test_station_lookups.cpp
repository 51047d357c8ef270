/*
 * Follows a patient's ward rows to a station, and the station to its account, department and
 * external house. ward() and account() write the two tables that the Module7 lookups read, and
 * later checks in a test reuse the rows and output strings of earlier ones. Many checks turn on
 * what happens to an output when nothing is found, since the lookups differ in that.
 */
#include "LookupFixture.h"

#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

struct StationLookups : test::LookupTest {
    void ward(const char* pnr, const char* aufnahme, const char* stat, const char* wannein = "2026.01.0100:00:00",
              int aktiv = -1)
    {
        row("pat_stat", {"pnr", "aufnahme", "stat", "aktiv", "wannein"}, {pnr, aufnahme, stat, aktiv, wannein});
    }
    void account(const char* stat, const QVariant& konto, const QVariant& abt, const QVariant& ext, int aktiv = -1)
    {
        row("konten", {"stat", "konto", "AbtName", "ext_kurz", "aktiv"}, {stat, konto, abt, ext, aktiv});
    }
};

TEST_P(StationLookups, StationOfThePatientAndOfAnAdmission)
{
    ward("P1", "0001", "A");
    ward("P1", "0002", "B");
    // Inactive, so it must not be taken as the station of 0001.
    ward("P1", "0001", "OLD", "2025.01.0100:00:00", 0);
    QString aufnahme = QStringLiteral("0001"), station = QStringLiteral("x");
    // Answers for the patient, not for the admission passed in: B comes from 0002, the higher
    // admission, although 0001 was given.
    Module7::get_station("P1", aufnahme, station, db());
    EXPECT_EQ(station, QStringLiteral("B"));
    EXPECT_EQ(aufnahme, QStringLiteral("0001"));
    aufnahme.clear();
    // Unlike get_station, this one also writes the admission it found back to the caller.
    Module7::get_last_station("P1", aufnahme, station, db());
    EXPECT_EQ(station, QStringLiteral("B"));
    EXPECT_EQ(aufnahme, QStringLiteral("0002"));
    Module7::get_aktual_station("P1", "0001", station, db());
    EXPECT_EQ(station, QStringLiteral("A"));
    // An admission without a ward row empties the station and raises no error.
    Module7::get_aktual_station("P1", "0009", station, db());
    EXPECT_EQ(station, QString());

    aufnahme = QStringLiteral("0005");
    Module7::get_station("P9", aufnahme, station, db());
    EXPECT_EQ(station, QString());
    EXPECT_EQ(aufnahme, QStringLiteral("0005"));
    // For an unknown patient the admission becomes 0001, whereas get_station left the caller's
    // 0005 in place.
    Module7::get_last_station("P9", aufnahme, station, db());
    EXPECT_EQ(aufnahme, QStringLiteral("0001"));

    // Neither 0000 nor a text that is not a number yields a station, although both rows are
    // active.
    ward("P3", "0000", "Z");
    ward("P3", "abc", "Y");
    Module7::get_last_station("P3", aufnahme, station, db());
    EXPECT_EQ(station, QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(StationLookups, AccountsOfStations)
{
    ward("P1", "0001", "A  ", "2026.01.0100:00:00");
    // Both rows of 0001 are active; the later wannein decides, so C wins over A.
    ward("P1", "0001", "C", "2026.01.0200:00:00");
    ward("P1", "0002", "A  ");
    ward("P1", "0003", "NOACC");
    account("A", "4711", " Chirurgie ", QVariant());
    account("C", "4712", "   ", " EXT1 ");
    // The inactive second account of C must not displace 4712.
    account("C", "4799", "Alt", QVariant(), 0);

    QString konto, station = QStringLiteral("caller");
    Module7::get_aktual_konto("P1", "0001", konto, station, db());
    EXPECT_EQ(station, QStringLiteral("C"));
    EXPECT_EQ(konto, QStringLiteral("4712"));
    Module7::get_aktual_konto("P1", "0002", konto, station, db());
    // The station comes back as stored, with its trailing blanks, yet its account is found under
    // the plain A.
    EXPECT_EQ(station, QStringLiteral("A  "));
    EXPECT_EQ(konto, QStringLiteral("4711"));
    // A station without an account is still reported, while the account left from the call before
    // is emptied.
    Module7::get_aktual_konto("P1", "0003", konto, station, db());
    EXPECT_EQ(station, QStringLiteral("NOACC"));
    EXPECT_EQ(konto, QString());
    station = QStringLiteral("caller");
    // Without a ward row the caller's station stays, unlike in get_aktual_station, which empties
    // it.
    Module7::get_aktual_konto("P1", "0009", konto, station, db());
    EXPECT_EQ(station, QStringLiteral("caller"));

    // Returns the account of the station, 4711, and not the station code A.
    EXPECT_EQ(Module7::GetStation("P1", "0002", db()), QStringLiteral("4711"));
    EXPECT_EQ(Module7::GetStation("P1", "0003", db()), QString());
    // Accepts the trailing blanks that GET_KONTO_F_KONTEN does not match further down.
    EXPECT_EQ(Module7::GetKonto4Station("A  ", db()), QStringLiteral("4711"));

    QString abt;
    Module7::GET_KONTO_F_KONTEN("A", konto, abt, db());
    EXPECT_EQ(konto, QStringLiteral("4711"));
    EXPECT_EQ(abt, QStringLiteral("Chirurgie"));
    // A department name of blanks only comes back empty, replacing the Chirurgie of the previous
    // call.
    Module7::GET_KONTO_F_KONTEN("C", konto, abt, db());
    EXPECT_EQ(abt, QString());
    Module7::GET_KONTO_F_KONTEN("A  ", konto, abt, db());  // untrimmed
    EXPECT_EQ(konto, QString());
    Module7::GET_STATION_FROM_KONTO("4711", station, db());
    EXPECT_EQ(station, QStringLiteral("A"));
    Module7::GET_STATION_FROM_KONTO("0000", station, db());
    EXPECT_EQ(station, QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(StationLookups, ExternalHouses)
{
    account("C", "4712", "Ext", " EXT1 ");
    account("A", "4711", "Int", QVariant());
    QString ext = QStringLiteral("x");
    Module7::get_station_extern("C", ext, db());
    EXPECT_EQ(ext, QString());
    // This setting alone is not enough; the short name is returned only once the second setting is
    // on as well.
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    Module7::get_station_extern("C", ext, db());
    EXPECT_EQ(ext, QString());
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    Module7::get_station_extern("C", ext, db());
    EXPECT_EQ(ext, QStringLiteral("EXT1"));
    Module7::get_station_extern("A", ext, db());
    EXPECT_EQ(ext, QString());
}

TEST_P(StationLookups, NullStationIsAnError)
{
    // The row exists but its stat is null. That raises an error, where a missing row does not, and
    // the station is emptied all the same.
    row("pat_stat", {"pnr", "aufnahme", "aktiv"}, {"P1", "0001", -1});
    ErrDesk::instance().scriptChoices({1});
    QString station = QStringLiteral("before");
    Module7::get_aktual_station("P1", "0001", station, db());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(station, QString());
}

HEMORA_DB_TEST_SUITE(StationLookups);

}  // namespace
