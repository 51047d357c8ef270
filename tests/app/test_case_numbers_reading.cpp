// The case numbers of all of a patient's admissions read at once, as the ward transfer lists them,
// against the admission-by-admission reading on connections of their own that they replace: on a
// generated site, with an admission of two current rows (the last one decides), numbers left
// empty, and a ward row whose admission has no current row.
#include "app/SiteGenerator.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "support/DbFixture.h"
#include "support/NewSiteFixture.h"

#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

class CaseNumbersReading : public test::NewSiteTest {
protected:
    void SetUp() override
    {
        openNewSite("casenumbers");
        if (IsSkipped() || HasFatalFailure()) return;
        generateSmallSite();
        // GetAZ2 and GetAZkurz open the site themselves, as the program's globals name it.
        nameSiteInGlobals();
    }
    void admission(const QString& key, const QString& pnr, const QString& auf, const QVariant& kisnr, const QVariant& intnummer)
    {
        db_.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, INTNUMMER, aktiv) VALUES (?, ?, ?, ?, ?, -1)"),
                    {key, pnr, auf, kisnr, intnummer});
    }
    void ward(const QString& pnr, const QString& auf)
    {
        db_.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'ST1', -1)"),
                    {pnr + auf + QStringLiteral("W"), pnr, auf});
    }
};

TEST_P(CaseNumbersReading, OneReadGivesEachAdmissionsNumbersOfTheReadingPerAdmission)
{
    const QString pnr = QStringLiteral("CN000001");
    db_.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES ('CN1', ?, 'Berger', 'Ida', -1)"), {pnr});
    admission(QStringLiteral("CN1-1a"), pnr, QStringLiteral("0001"), QStringLiteral("KH-OLD"), QStringLiteral("K-OLD"));
    admission(QStringLiteral("CN1-1b"), pnr, QStringLiteral("0001"), QStringLiteral("KH-NEW"), QVariant());
    admission(QStringLiteral("CN1-2"), pnr, QStringLiteral("0002"), QVariant(), QStringLiteral("K2"));
    db_.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, INTNUMMER, aktiv) VALUES ('CN1-2x', ?, '0002', 'GONE', "
                               "'GONE', 0)"),
                {pnr});
    for (const char* auf : {"0001", "0002", "0003"}) ward(pnr, QString::fromLatin1(auf));

    // Every patient with a current ward row, as the transfer window lists its admissions.
    int compared = 0;
    QStringList patients;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT pnr FROM pat_stat WHERE aktiv = -1 ORDER BY pnr"), {},
                   [&](const QVariantList& v) { patients << vb::rtrim(v.at(0).toString()); });
    ASSERT_GT(patients.size(), 5);
    for (const QString& p : patients) {
        const QHash<QString, Module7::CaseNumbers> all = Module7::caseNumbersOfPatient(p, db_);
        db::Recordset rs = db_.query(QStringLiteral("SELECT aufnahme FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {p});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString auf = vb::rtrim(rs.text(QStringLiteral("aufnahme")));
            const Module7::CaseNumbers n = all.value(auf);
            EXPECT_EQ(n.kisnr, Module7::GetAZ2(p, auf)) << p.toStdString() << "/" << auf.toStdString();
            EXPECT_EQ(n.intnummer, Module7::GetAZkurz(p, auf)) << p.toStdString() << "/" << auf.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, patients.size());
    // The fixture's own rows, as the reading per admission gives them.
    const QHash<QString, Module7::CaseNumbers> mine = Module7::caseNumbersOfPatient(pnr, db_);
    EXPECT_EQ(mine.value(QStringLiteral("0001")).kisnr, "KH-NEW");
    EXPECT_EQ(mine.value(QStringLiteral("0001")).intnummer, "");
    EXPECT_EQ(mine.value(QStringLiteral("0002")).kisnr, "");
    EXPECT_EQ(mine.value(QStringLiteral("0002")).intnummer, "K2");
    EXPECT_FALSE(mine.contains(QStringLiteral("0003")));
}

INSTANTIATE_TEST_SUITE_P(Engines, CaseNumbersReading, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);

}  // namespace
