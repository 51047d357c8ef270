// The red blood count of a hospital case, read from a second database standing in for the PCS lab
// database.
#include "hospital/HospitalTables.h"
#include "patients/AdmissionFixture.h"
#include "patients/KisLabValues.h"

#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Builds a small SQLite file in a temporary folder and has the lab reader open it in place of the
// real connection. The connect strings asked for are recorded, so the tests can check the values
// taken over as well as how the database was reached.
struct KisLab : AdmissionTest {
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addHospitalTables(c);
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        pcsPath = pcsDir.filePath(QStringLiteral("pcs.db"));
        db::Database pcs = db::Database::openSqlite(pcsPath, true);
        pcs.execute(QStringLiteral("CREATE TABLE la_bkopf (i_nummer TEXT, fall_zahl INTEGER, auftragsnummer TEXT, pcs_mand INTEGER)"));
        pcs.execute(QStringLiteral("CREATE TABLE la_befun (auftragsnummer TEXT, analysecode_kis TEXT, lfd_nr INTEGER, "
                                   "uebertrag_dat TEXT, uebertrag_zeit TEXT, wert TEXT, pcs_mand INTEGER)"));
        // Both orders belong to the same case, L77 and 4711, and differ only in order number and
        // pcs_mand. This lets the mandant alone decide which results are seen.
        const auto order = [&](const char* nr, int mand) {
            pcs.execute(QStringLiteral("INSERT INTO la_bkopf VALUES ('L77', 4711, ?, ?)"), {QString::fromLatin1(nr), mand});
        };
        const auto result = [&](const char* nr, const char* code, int lfd, const char* dat, const QVariant& wert, int mand) {
            pcs.execute(QStringLiteral("INSERT INTO la_befun VALUES (?, ?, ?, ?, '08:00', ?, ?)"),
                        {QString::fromLatin1(nr), QString::fromLatin1(code), lfd, QString::fromLatin1(dat), wert, mand});
        };
        order("A1", 12);
        result("A1", "HB", 1, "01.03.2024", QStringLiteral("12.1"), 12);
        result("A1", "HCT", 2, "01.03.2024", QStringLiteral("36"), 12);
        result("A1", "ERY", 3, "01.03.2024", QStringLiteral("4.1"), 12);
        order("A2", 13);
        result("A2", "HB", 1, "02.03.2024", QStringLiteral("13.5"), 13);
        // The latest HB date of all, but the code is in lower case. No test expects 99, so it
        // shows that the code is matched exactly.
        result("A2", "hb", 2, "03.03.2024", QStringLiteral("99"), 13);
        pcs.close();
        // The lambda keeps a pointer to this fixture. TearDown() therefore has to take it out
        // again, or a later call would reach a destroyed object.
        kislab::setOpenerForTest([this](const QString& connect) {
            connects << connect;
            return db::Database::openSqlite(pcsPath);
        });
        // Position 2 is inserted before position 1, so taking the first row stored would give the
        // wrong source. The second row has blanks around dsn and pwd, which must be gone from the
        // connect string.
        row("landxrb", {"pos", "KHNAME", "hemora_duko", "dsn", "uid1", "pwd", "aktiv"},
            {2, QStringLiteral("LAB2"), QStringLiteral("L"), QStringLiteral("other"), QStringLiteral("x"), QStringLiteral("y"), -1});
        row("landxrb", {"pos", "KHNAME", "hemora_duko", "dsn", "uid1", "pwd", "aktiv"},
            {1, QStringLiteral("LAB"), QStringLiteral("L"), QStringLiteral(" pcslab "), QStringLiteral("hemora"),
             QStringLiteral(" geheim "), -1});
        setSetting(QStringLiteral("RB_BEI_AUFNAHME"), 1);
        // A trace file from an earlier run would otherwise be read as if this test had written it.
        QFile::remove(platform::ProgramFile(gWorkstation + QStringLiteral("_sqltext.text")));
    }
    void TearDown() override
    {
        kislab::setOpenerForTest({});
        AdmissionTest::TearDown();
    }
    QStringList rows(frmPateinneux1& s)
    {
        QStringList out;
        for (int r = 0; r < s.gridRowCount(S::Grid::SSDBGrid_RB); ++r) out << s.gridRow(S::Grid::SSDBGrid_RB, r).cells.join('|');
        return out;
    }
    QTemporaryDir pcsDir;
    QString pcsPath;
    QStringList connects;
};

TEST_P(KisLab, NewestValuesOfTheCaseByMandant)
{
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmPateinneux1& s = open();
    struct Case {
        const char* mandant;
        QStringList rows;
    };
    // Empty and -1 both mean every mandant: HB is then 13.5 from the newer order A2, while HCT and
    // ERY exist only in A1. With 12, A2 drops out and HB falls back to 12.1. The third cell joins
    // date and time, 02.03.2024 and 08:00 becoming 2024030208:00.
    const Case cases[] = {
        {"", {"HB|13.5|2024030208:00", "HCT|36|2024030108:00", "ERY|4.1|2024030108:00"}},
        {"-1", {"HB|13.5|2024030208:00", "HCT|36|2024030108:00", "ERY|4.1|2024030108:00"}},
        {"12", {"HB|12.1|2024030108:00", "HCT|36|2024030108:00", "ERY|4.1|2024030108:00"}},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        // Hidden again in each pass, so that a grid left visible by the previous case does not
        // pass the check.
        s.setGridVisible(S::Grid::SSDBGrid_RB, false);
        AusfuellenBefunddaten_FRMPatein(s, QStringLiteral("L77"), QStringLiteral("4711"), db());
        EXPECT_EQ(rows(s), c.rows) << c.mandant;
        EXPECT_TRUE(s.isGridVisible(S::Grid::SSDBGrid_RB)) << c.mandant;
    }
    // The first 'L' row by position, its connect string as the site keeps it.
    EXPECT_EQ(connects.first(), "DSN=pcslab;UID=hemora;PWD=geheim");
    QFile trace(platform::ProgramFile(gWorkstation + QStringLiteral("_sqltext.text")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray traced = trace.readAll();
    // Shows that statements were traced at all; on an empty file the two checks for the password
    // would pass without proving anything.
    EXPECT_TRUE(traced.contains("la_bkopf")) << traced.constData();
    EXPECT_FALSE(traced.toUpper().contains("PWD"));
    EXPECT_FALSE(traced.contains("geheim"));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(KisLab, NothingTakenLeavesTheGridHidden)
{
    frmPateinneux1& s = open();
    s.setGridVisible(S::Grid::SSDBGrid_RB, false);
    AusfuellenBefunddaten_FRMPatein(s, QStringLiteral("L99"), QStringLiteral("4711"), db());
    // For an unknown case the three codes still get their rows, but without value or time. A row
    // count is therefore no sign that something was found; the hidden grid is.
    EXPECT_EQ(rows(s), (QStringList{"HB||", "HCT||", "ERY||"}));
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
    // The LGA variant is given the case that does have values, and still leaves no rows and a
    // hidden grid.
    AusfuellenBefunddaten_FRMPateinLGA(s, QStringLiteral("L77"), QStringLiteral("4711"), db());
    EXPECT_EQ(s.gridRowCount(S::Grid::SSDBGrid_RB), 0);
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDBGrid_RB));
    // The two calls together open the lab database once.
    EXPECT_EQ(connects.size(), 1);
}

// A new admission from the hospital system fetches the case's lab values as a further one does.
TEST_P(KisLab, ANewAdmissionFromTheHospitalSystemFetchesTheLabValues)
{
    setSetting(QStringLiteral("GET_ANFORDERUNG_RFC"), 0);
    frmPateinneux1& s = open();
    s.setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
    s.setCaption(S::Caption::LKISVorname, QStringLiteral("EVA"));
    s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("07.03.1961"));
    // L77 and 4711 are the two keys of the seeded case. Here they come from the captions and not
    // as arguments, so the admission itself must pass them on.
    s.setCaption(S::Caption::Lkislic, QStringLiteral("L77"));
    s.setCaption(S::Caption::Lkismac20, QStringLiteral("4711"));
    s.setGridVisible(S::Grid::SSDBGrid_RB, false);
    s.startNewAdmission(QStringLiteral("KIS"));
    // Stops here if the new admission did not start, since the grid would then say nothing about
    // the lab values.
    ASSERT_TRUE(s.isButtonEnabled(S::Button::CWeiter));
    // PCS_MANDANT is not set in this test, and HB comes from mandant 13, as with the empty setting
    // above.
    EXPECT_EQ(rows(s), (QStringList{"HB|13.5|2024030208:00", "HCT|36|2024030108:00", "ERY|4.1|2024030108:00"}));
    EXPECT_TRUE(s.isGridVisible(S::Grid::SSDBGrid_RB));
}

HEMORA_DB_TEST_SUITE(KisLab);

}  // namespace
}  // namespace hemora::test
