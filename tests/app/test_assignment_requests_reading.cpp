// The assignment's list of open requests, read with the reserved admissions as one list, against
// the reading that looked the reservations up again for every request: on a generated site with
// reserved requests, a request both reserved and still short, reservations of another status or
// no longer current, and requests without group pattern. The same rows in the same order on the
// local file; on the server, whose order of a union is its own, the same rows.
#include "app/SiteGenerator.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "controls/DataGrid.h"
#include "support/DbFixture.h"
#include "support/NewSiteFixture.h"
#include "units/frmKonsZuweis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// The list as it was read, with the fill's own choice of rows.
QStringList formerList(db::Database& db)
{
    const QString cols = QStringLiteral(
        "SELECT p.pnr, s.Name, s.Vorname, s.Gdat, s.Bgr, s.Geschlecht, p.bgrMuster, p.aufnahme, p.BART, "
        "p.autosearch, p.Kanz, p.K_rest, b.BARTTYP FROM Patkr_a p, patstamm s, blutart b "
        "WHERE p.aktiv = -1 AND s.pnr = p.pnr AND s.aktiv = -1 AND b.blutart = p.BART AND b.aktiv = -1 "
        "AND b.EIGENBLUT = 0 ");
    db::Recordset rs = db.query(cols +
                                QStringLiteral("AND p.Kanz > 0 AND EXISTS (SELECT 1 FROM konszu z WHERE z.pnr = p.pnr AND "
                                               "z.Aufnahme = p.aufnahme AND z.stat = 'RES' AND z.aktiv = -1) UNION ") +
                                cols + QStringLiteral("AND p.K_rest > 0"));
    QStringList out;
    auto t = [&](int i) { return rs.field(i).isNull() ? QString() : vb::trim(rs.field(i).toString()); };
    for (; !rs.isEOF(); rs.MoveNext()) {
        if (t(6).isEmpty() && t(12) != QLatin1String("KNO") && t(12) != QLatin1String("APO")) continue;
        out << QStringList{t(0), t(7), t(1), t(2), t(3), t(5), t(4), t(8), t(11), t(10), t(9)}.join(QLatin1Char('|'));
    }
    return out;
}

class AssignmentRequestsReading : public test::NewSiteTest {
protected:
    void SetUp() override
    {
        openNewSite("assignmentlist");
        if (IsSkipped() || HasFatalFailure()) return;
        generateSmallSite();
        nameSiteInGlobals();
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    }
    void request(const QString& pnr, const QString& auf, int kanz, int krest, const QVariant& muster)
    {
        db_.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, bgrMuster, autosearch, aktiv) VALUES (?, ?, "
                                   "'EK', ?, ?, ?, 0, -1)"),
                    {pnr, auf, kanz, krest, muster});
    }
    void reservation(const QString& pnr, const QString& auf, const char* stat, int aktiv)
    {
        db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, aktiv) VALUES (?, ?, ?, 'RL1', 'EK', ?, ?)"),
                    {pnr + auf + QString::fromLatin1(stat) + QString::number(aktiv), pnr, auf, QString::fromLatin1(stat), aktiv});
    }
};

TEST_P(AssignmentRequestsReading, TheListGivesTheRowsOfTheFormerReading)
{
    // Patients of the site with a master row, each given requests of one kind.
    QStringList patients;
    db_.forEachRow(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 ORDER BY pnr LIMIT 6"), {},
                   [&](const QVariantList& v) { patients << vb::rtrim(v.at(0).toString()); });
    ASSERT_EQ(patients.size(), 6);
    const QString a = QStringLiteral("0901"), b = QStringLiteral("0902");
    request(patients[0], a, 2, 0, QStringLiteral("A +"));  // reserved, nothing short
    reservation(patients[0], a, "RES", -1);
    request(patients[1], a, 2, 1, QStringLiteral("0 -"));  // reserved and still short: once
    reservation(patients[1], a, "RES", -1);
    request(patients[2], a, 2, 0, QStringLiteral("B +"));  // a reservation of another status
    reservation(patients[2], a, "BER", -1);
    request(patients[3], a, 2, 0, QStringLiteral("AB +"));  // a reservation no longer current
    reservation(patients[3], a, "RES", 0);
    request(patients[4], b, 2, 0, QStringLiteral("A -"));  // reserved under another admission
    reservation(patients[4], a, "RES", -1);
    request(patients[5], a, 0, 0, QStringLiteral("A +"));  // reserved, no units asked
    reservation(patients[5], a, "RES", -1);
    request(patients[5], b, 1, 1, QVariant());  // no group pattern: not listed

    const QStringList before = formerList(db_);
    auto zu = std::make_unique<frmKonsZuweis>();
    zu->ssdbgrid1_fill();
    QStringList now;
    for (int r = 0; r < zu->SSDBGrid1->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 11; ++c) cells << zu->SSDBGrid1->cell(r, c);
        now << cells.join(QLatin1Char('|'));
    }
    zu.reset();
    ASSERT_GE(before.size(), 2);
    // The fixture's kinds are there: a reserved request listed once, the others not.
    const auto listed = [&](int p, const QString& auf) {
        return std::count_if(before.begin(), before.end(), [&](const QString& l) { return l.startsWith(patients[p] + QLatin1Char('|') + auf + QLatin1Char('|')); });
    };
    EXPECT_EQ(listed(0, a), 1);
    EXPECT_EQ(listed(1, a), 1);
    for (int p : {2, 3, 5}) EXPECT_EQ(listed(p, a), 0) << p;
    EXPECT_EQ(listed(4, b), 0);
    if (GetParam() != DbEngine::SQLite) {
        QStringList x = before, y = now;
        x.sort();
        y.sort();
        EXPECT_EQ(y, x);
    } else {
        EXPECT_EQ(now, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AssignmentRequestsReading, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         hemora::test::engineName);

}  // namespace
