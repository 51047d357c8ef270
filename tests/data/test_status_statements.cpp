// Status routines that no screen test reaches yet, each run once on the site's own tables (the
// fixture prepares every statement again on the schema a new site gets), and the writers'
// column widths: a text longer than its column is refused with 3163 and nothing is changed, on
// both engines.
#include "core/Proc.h"
#include "data/Module8_checks.h"
#include "test_status_fixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

struct StatusStatements : StatusTest {
    void infoRow(const QString& id)
    {
        db().execute(QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, pnr, aufnahme) "
                                    "VALUES (?, 'U1', 'EK', 'P1', '0001')"),
                     {id});
    }
};

TEST_P(StatusStatements, CompletionOfTheUnitSummaryRow)
{
    infoRow(QStringLiteral("G1"));
    DB_UPDATE::update_patstamm_to_kons_gesamt_info(QStringLiteral("G1"), QStringLiteral("Huber"), QStringLiteral("Eva"),
                                                   QStringLiteral("A+"), QStringLiteral("D1"), QStringLiteral("S1"),
                                                   QStringLiteral("W"), QStringLiteral("31.05.1970"), db());
    DB_UPDATE::update_pat_stat_to_kons_gesamt_info(QStringLiteral("G1"), QStringLiteral("ST1"), db());
    DB_UPDATE::update_konto_to_kons_gesamt_info(QStringLiteral("G1"), QStringLiteral("Chirurgie"), QStringLiteral("K7"), db());
    DB_UPDATE::update_blutaust_to_kons_gesamt_info(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U1"),
                                                   QStringLiteral("EK"), QStringLiteral("2020.10.01"), db());
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(count(QStringLiteral("kons_gesamt_info"),
                    QStringLiteral("name = 'Huber' AND vorname = 'Eva' AND patbgr = 'A+' AND geschlecht = 'W' AND "
                                   "gebdat = '31.05.1970' AND dvnr1 = 'D1' AND svnr = 'S1' AND station = 'ST1' AND "
                                   "abtname = 'Chirurgie' AND konto = 'K7' AND blutaust_opdatum = '2020.10.01'")),
              1);
}

TEST_P(StatusStatements, ScreeningResultPrintMarkAndOpenAssignments)
{
    // Only the open row takes the result; a finished screening of the admission keeps its own.
    db().execute(QStringLiteral("INSERT INTO ak_scree (INTAks, pnr, aufnahme, erg, aktiv) VALUES ('A0', 'P1', '0001', 'positiv', -1), "
                                "('A1', 'P1', '0001', NULL, -1), ('A2', 'P1', '0001', NULL, 0)"));
    EXPECT_TRUE(Module9::edit_to_ak_scree_erg(QStringLiteral(" P1 "), QStringLiteral("0001"), QStringLiteral("negativ"), db()));
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM ak_scree WHERE INTAks = 'A0'")), QStringLiteral("positiv"));
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM ak_scree WHERE INTAks = 'A1'")), QStringLiteral("negativ"));
    EXPECT_EQ(count(QStringLiteral("ak_scree"), QStringLiteral("INTAks = 'A2' AND erg IS NULL")), 1);
    // Resulted meanwhile (or withdrawn): no row changes and the caller learns it.
    EXPECT_FALSE(Module9::edit_to_ak_scree_erg(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("positiv"), db()));
    EXPECT_EQ(count(QStringLiteral("ak_scree"), QStringLiteral("erg = 'positiv'")), 1);

    db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, aufnahme, Druck, aktiv) VALUES ('B1', 'P1', '0001', 0, -1)"));
    // A reading marked meanwhile (here: -5 as another print left it) keeps its mark.
    db().execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, aufnahme, Druck, aktiv) VALUES ('B2', 'P1', '0001', -5, -1)"));
    {
        hemora::Proc print("print");
        print.release(1, [&](const hemora::Released& r) {
            DB_UPDATE::UPDATE_PATBGR_A_SETDRUCK1_BY_PNRAUFNAHME(r, QStringLiteral("P1"), QStringLiteral("0001"), db());
        });
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Druck FROM patbgr_a WHERE Intpatbgr = 'B1'")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("SELECT Druck FROM patbgr_a WHERE Intpatbgr = 'B2'")).toInt(), -5);

    // An assignment of a unit that is still open as administered goes; one of an unissued unit stays.
    db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, aufnahme, bart, knr, aktiv) VALUES "
                                "('Z1', 'P1', '0001', 'EK', 'U1', -1), ('Z2', 'P1', '0001', 'EK', 'U2', -1)"));
    Module8::konszu_pruefung(db());
    EXPECT_EQ(errors(), 0);
    EXPECT_GE(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U2' AND aktiv = -1")), 1);
}

// The writers that change rows with statements of their own check their texts as a written row's.
TEST_P(StatusStatements, TextLongerThanItsColumnIsRefusedAndNothingChanges)
{
    struct Case {
        const char* what;
        std::function<void(db::Database&)> write;
    };
    const QString n51(51, QLatin1Char('n')), s21(21, QLatin1Char('s')), a61(61, QLatin1Char('a')), e51(51, QLatin1Char('e'));
    const Case cases[] = {
        {"name of the summary row",
         [&](db::Database& d) {
             DB_UPDATE::update_patstamm_to_kons_gesamt_info("G1", n51, "Eva", "A+", "", "", "W", "31.05.1970", d);
         }},
        {"station of the summary row", [&](db::Database& d) { DB_UPDATE::update_pat_stat_to_kons_gesamt_info("G1", s21, d); }},
        {"department of the summary row",
         [&](db::Database& d) { DB_UPDATE::update_konto_to_kons_gesamt_info("G1", a61, "K7", d); }},
        {"screening result", [&](db::Database& d) { Module9::edit_to_ak_scree_erg("P1", "0001", e51, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute(QStringLiteral("DELETE FROM kons_gesamt_info"));
        db().execute(QStringLiteral("DELETE FROM ak_scree"));
        infoRow(QStringLiteral("G1"));
        db().execute(QStringLiteral("INSERT INTO ak_scree (INTAks, pnr, aufnahme, erg, aktiv) VALUES ('A1', 'P1', '0001', NULL, -1)"));
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({2});
        c.write(db());
        EXPECT_EQ(errors(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QLatin1String("3163")))
            << ErrDesk::instance().protocolText().toStdString();
        EXPECT_EQ(count(QStringLiteral("kons_gesamt_info"),
                        QStringLiteral("name IS NULL AND station IS NULL AND abtname IS NULL")),
                  1);
        EXPECT_EQ(count(QStringLiteral("ak_scree"), QStringLiteral("erg IS NULL")), 1);
    }
}

HEMORA_DB_TEST_SUITE(StatusStatements);

}  // namespace
