#include "CaseChecks.h"

#include "Site.h"
#include "SiteChecks.h"

#include <gtest/gtest.h>

namespace hemora::reliability {

QString takenNumberRule() { return QStringLiteral("KIS-Patientennummer eines wartenden Neupatienten bei einem anderen Patienten"); }

qint64 takenNumbersWaiting(db::Database& db)
{
    return rows(db, QStringLiteral("patein q"),
                QStringLiteral("q.pnr LIKE 'WN%' AND q.aktiv = -1 AND NOT EXISTS (SELECT 1 FROM patstamm m WHERE m.pnr = q.pnr AND m.aktiv = -1) "
                               "AND EXISTS (SELECT 1 FROM patstamm x WHERE x.pnr = 'X' || TRIM(q.pnr) AND x.aktiv = -1)"));
}

void expectQueuedWithoutTakenNumber(db::Database& db, const QStringList& acked)
{
    const QStringList waiting = tableRows(db, QStringLiteral("SELECT q.pnr FROM patein q WHERE q.pnr LIKE 'WN%' AND q.aktiv = -1 AND "
                                                             "NOT EXISTS (SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1) AND "
                                                             "EXISTS (SELECT 1 FROM Patdat d WHERE d.pnr = q.pnr AND d.aktiv = -1 AND "
                                                             "TRIM(d.kisnr) = 'C' || TRIM(q.pnr))"));
    // Killed before the carrier came, a later run takes her with her number and case.
    const QStringList taken = tableRows(db, QStringLiteral("SELECT p.pnr FROM patstamm p WHERE p.pnr LIKE 'WN%' AND p.aktiv = -1 AND "
                                                           "NOT EXISTS (SELECT 1 FROM patein q WHERE q.pnr = p.pnr AND q.aktiv = -1) AND "
                                                           "((TRIM(COALESCE(p.dvnr1, '')) = '' AND EXISTS (SELECT 1 FROM Patdat d "
                                                           "WHERE d.pnr = p.pnr AND d.aktiv = -1 AND TRIM(COALESCE(d.kisnr, '')) = '')) OR "
                                                           "(TRIM(p.dvnr1) = 'L' || TRIM(p.pnr) AND NOT EXISTS (SELECT 1 FROM patstamm x "
                                                           "WHERE x.pnr = 'X' || TRIM(p.pnr))))"));
    const QStringList all = tableRows(db, QStringLiteral("SELECT pnr FROM Patdat WHERE pnr LIKE 'WN%' AND aktiv = -1"));
    EXPECT_EQ(waiting.size() + taken.size(), all.size()) << "queued under a taken number: " << all.join(QLatin1Char(' ')).toStdString();
    // The carrier keeps his number alone.
    EXPECT_EQ(rows(db, QStringLiteral("patstamm p"), QStringLiteral("p.pnr LIKE 'WN%' AND p.aktiv = -1 AND TRIM(p.dvnr1) = 'L' || TRIM(p.pnr) AND "
                                                                "EXISTS (SELECT 1 FROM patstamm x WHERE x.pnr = 'X' || TRIM(p.pnr))")),
              0)
        << "a queued patient took a number another master row carries";
    for (const QString& a : acked) {
        if (a.startsWith(QLatin1String("listed WN"))) {
            EXPECT_TRUE(taken.contains(a.mid(7))) << a.toStdString();
        }
    }
}

QString movedCaseRule() { return QStringLiteral("Aufnahme unter dem Fall eines anderen KIS-Patienten"); }

qint64 movedCasesStanding(db::Database& db)
{
    return rows(db, QStringLiteral("Patdat d"),
                QStringLiteral("d.pnr LIKE 'RQ%' AND d.aktiv = -1 AND TRIM(d.kisnr) = 'C' || TRIM(d.pnr) AND EXISTS (SELECT 1 FROM InPat i "
                               "WHERE TRIM(i.MAC) = 'C' || TRIM(d.pnr) AND TRIM(i.LIC) = 'M' || TRIM(d.pnr) AND i.Aktiv = -1)"));
}

void expectRequeuesWhole(db::Database& db, const QStringList& acked)
{
    const QStringList underCase = tableRows(db, QStringLiteral("SELECT d.pnr FROM Patdat d WHERE d.pnr LIKE 'RQ%' AND d.aktiv = -1 AND "
                                                               "TRIM(d.kisnr) = 'C' || TRIM(d.pnr) AND NOT EXISTS (SELECT 1 FROM patein q "
                                                               "WHERE q.pnr = d.pnr) AND NOT EXISTS (SELECT 1 FROM bgr_az b WHERE b.pnr = d.pnr)"));
    const QStringList requeued = tableRows(db, QStringLiteral("SELECT d.pnr FROM Patdat d WHERE d.pnr LIKE 'RQ%' AND d.aktiv = -1 AND "
                                                              "TRIM(COALESCE(d.kisnr, '')) = '' AND (EXISTS (SELECT 1 FROM patein q "
                                                              "WHERE q.pnr = d.pnr) OR EXISTS (SELECT 1 FROM bgr_az b WHERE b.pnr = d.pnr))"));
    const QStringList all = tableRows(db, QStringLiteral("SELECT pnr FROM Patdat WHERE pnr LIKE 'RQ%' AND aktiv = -1"));
    EXPECT_EQ(underCase.size() + requeued.size(), all.size()) << "a withdrawal's queue half: " << all.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(rows(db, QStringLiteral("patein"), QStringLiteral("pnr LIKE 'RQ%' AND TRIM(COALESCE(MAC, '')) <> ''")), 0)
        << "queued again under a case another number owns";
    for (const QString& a : acked) {
        const QString pnr = a.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(rows(db, QStringLiteral("bgr_az"), QStringLiteral("pnr = ?"), {pnr}), 1) << a.toStdString() << ": not on the work list";
        EXPECT_TRUE(requeued.contains(pnr)) << a.toStdString();
    }
}

}  // namespace hemora::reliability
