#include "GateChecks.h"
#include "Site.h"
#include "child/PresetEvents.h"

#include <gtest/gtest.h>

namespace hemora::reliability {

void expectNoHospitalGroupOverACorrection(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT pnr, COALESCE(Bgr, ''), COALESCE(rh, ''), COALESCE(kell, ''), "
                                 "(SELECT COUNT(*) FROM patstamm q WHERE q.pnr = p.pnr) FROM patstamm p WHERE pnr LIKE 'TO%' AND aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      const QString pnr = r.at(0).toString(), group = r.at(1).toString().trimmed();
                      EXPECT_TRUE(group == QLatin1String("A +") || group == QLatin1String("B +")) << pnr.toStdString() << ": " << group.toStdString();
                      EXPECT_TRUE(r.at(2).toString().trimmed().isEmpty() && r.at(3).toString().trimmed().isEmpty())
                          << pnr.toStdString() << ": the hospital's formula or Kell stored";
                      EXPECT_EQ(r.at(4).toInt(), 1) << pnr.toStdString() << ": a refused takeover versioned the master";
                  });
}

qint64 expectAcuteAsEntered(db::Database& db)
{
    qint64 n = 0;
    db.forEachRow(QStringLiteral("SELECT p.pnr, p.Vorname, COALESCE(p.Bgr, ''), COALESCE(p.kell, '') FROM patstamm p "
                                 "WHERE p.Vorname LIKE 'AKUT-%' AND p.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      ++n;
                      const QString pnr = r.at(0).toString();
                      const AcuteEntry e = AcuteEntry::fromFirstName(r.at(1).toString());
                      const QString kell = e.kell.isEmpty() ? QString() : e.kell.left(1) == QLatin1String("p") ? QStringLiteral("+") : QStringLiteral("-");
                      EXPECT_EQ(r.at(3).toString().trimmed(), kell) << pnr.toStdString() << " " << r.at(1).toString().toStdString() << ": Kell";
                      EXPECT_EQ(r.at(2).toString().mid(9, 1).trimmed(), kell) << pnr.toStdString() << ": the group's Kell";
                      db.forEachRow(QStringLiteral("SELECT COALESCE(erg, '') FROM AK_SCREE WHERE pnr = ? AND aktiv = -1"), {pnr},
                                    [&](const QVariantList& s) {
                                        EXPECT_EQ(s.at(0).toString().trimmed(), e.screening)
                                            << pnr.toStdString() << " " << r.at(1).toString().toStdString() << ": screening";
                                    });
                      if (!e.screeningShown) {
                          EXPECT_EQ(rows(db, QStringLiteral("AK_SCREE"), QStringLiteral("pnr = ?"), {pnr}), 0)
                              << pnr.toStdString() << ": a hidden screening stored";
                      }
                  });
    return n;
}

void expectCoombsAsRead(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT p.pnr, p.Vorname, d.erg FROM patstamm p, dCoombs d WHERE p.Vorname LIKE 'DCT-%' AND p.aktiv = -1 "
                                 "AND d.pnr = p.pnr AND d.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      const QString pnr = r.at(0).toString();
                      const CoombsEntry e = CoombsEntry::fromFirstName(r.at(1).toString());
                      if (!r.at(2).isNull() && !r.at(2).toString().trimmed().isEmpty()) {
                          EXPECT_EQ(r.at(2).toString().trimmed(), e.result()) << pnr.toStdString() << " " << e.firstName().toStdString();
                      }
                      db.forEachRow(QStringLiteral("SELECT bestimmung, COALESCE(Ergebnis, '') FROM rohdata WHERE pnr = ?"), {pnr},
                                    [&](const QVariantList& raw) {
                                        const QString which = raw.at(0).toString().trimmed();
                                        const int b = which == QLatin1String("ID1") ? 0 : which == QLatin1String("ID2") ? 1 : -1;
                                        EXPECT_TRUE(b >= 0 && !e.box(b).isEmpty() && raw.at(1).toString().trimmed() == e.box(b))
                                            << pnr.toStdString() << " " << e.firstName().toStdString() << ": raw " << which.toStdString() << "="
                                            << raw.at(1).toString().toStdString();
                                    });
                  });
}

void expectNoControlCellFiled(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT r.pnr, r.Gruppe, r.Art, r.Ergebnis FROM rohdata r, patstamm p WHERE p.pnr = r.pnr AND p.aktiv = -1 "
                                 "AND p.Vorname LIKE 'BGR-%' AND (r.Art IN ('Ctrl', 'RhKo') OR r.Gruppe = 'Rh-Formel') "
                                 // The card with D's own controls are read by the person there, and filed as read.
                                 "AND NOT (r.Gruppe = 'Blutgruppe' AND r.Art = 'Ctrl' AND r.Ergebnis = '-')"),
                  {}, [&](const QVariantList& r) {
                      ADD_FAILURE() << r.at(0).toString().toStdString() << ": a preset filed as a raw reading: " << r.at(1).toString().toStdString()
                                    << "/" << r.at(2).toString().toStdString() << "=" << r.at(3).toString().toStdString();
                  });
}

void expectReadingsWithTheirCells(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT b.pnr FROM Patbgr_a b WHERE b.pnr LIKE 'Z%' AND b.aktiv = -1 AND b.code1 = 0 AND EXISTS "
                                 "(SELECT 1 FROM rohdata r WHERE r.pnr = b.pnr AND r.aufnahme = b.Aufnahme AND r.bereich = 'BGR1' AND r.aktiv = -1)"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": cells of a reading never filed"; });
    db.forEachRow(QStringLiteral("SELECT b.pnr FROM Patbgr_a b, patstamm p WHERE p.pnr = b.pnr AND p.aktiv = -1 AND p.Vorname <> 'BGR-0' "
                                 "AND b.pnr LIKE 'Z%' AND b.aktiv = -1 AND b.code1 <> 0 AND NOT EXISTS (SELECT 1 FROM rohdata r "
                                 "WHERE r.pnr = b.pnr AND r.aufnahme = b.Aufnahme AND r.bereich = 'BGR1' AND r.Gruppe = 'Blutgruppe' AND r.aktiv = -1)"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": a reading without its cells"; });
}

qint64 expectHospitalTakeoversWhole(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT p.pnr, COALESCE(p.dvnr1, ''), COALESCE(p.Geschlecht, ''), COALESCE(p.svnr, ''), COALESCE(p.Bgr, ''), "
                                 "(SELECT COUNT(*) FROM Patdat d WHERE d.pnr = p.pnr) FROM patstamm p WHERE p.pnr LIKE 'W000%' AND p.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      const QString pnr = r.at(0).toString(), lic = r.at(1).toString().trimmed();
                      const bool own = pnr.endsWith(QLatin1Char('M'));
                      const QString columns = QStringList{lic.left(2), r.at(2).toString().trimmed(), r.at(3).toString().trimmed(),
                                                          r.at(4).toString().trimmed()}
                                                  .join(QLatin1Char('|'));
                      // A namesake keeps its own number, or none where it had none: never the case's.
                      const QString kept = QStringLiteral("|W|99%1|B +").arg(pnr.right(1));
                      if (own) EXPECT_EQ(columns, QStringLiteral("KH|W||A +")) << pnr.toStdString() << ": changed by a takeover";
                      else EXPECT_TRUE(columns == QStringLiteral("KO") + kept || columns == kept)
                          << pnr.toStdString() << ": changed by a takeover: " << columns.toStdString();
                      if (!own) {
                          EXPECT_EQ(r.at(5).toInt(), 0) << pnr.toStdString() << ": a namesake admitted under another's case";
                      }
                  });
    qint64 admitted = 0;
    db.forEachRow(QStringLiteral("SELECT d.pnr, COALESCE(d.kisnr, ''), COALESCE(p.dvnr1, '') FROM Patdat d, patstamm p WHERE d.pnr LIKE 'W000%' "
                                 "AND d.aktiv = -1 AND p.pnr = d.pnr AND p.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      ++admitted;
                      EXPECT_EQ(r.at(1).toString().trimmed(), QStringLiteral("KF") + r.at(2).toString().trimmed().mid(2))
                          << r.at(0).toString().toStdString() << ": admitted under another case";
                  });
    return admitted;
}

void expectNoCancelledSapOrders(db::Database& db)
{
    EXPECT_EQ(rows(db, QStringLiteral("SAPORDER"), QStringLiteral("OrderID LIKE 'O-%-X%'")), 0) << "a cancelled SAP admission's order lines booked";
}

void expectNoResultForAnother(db::Database& db)
{
    db.forEachRow(QStringLiteral("SELECT PNR, HEMORATEST FROM ASTMSamples WHERE PNR LIKE 'A%' AND ASTMSTATUS = 'RESULT'"), {},
                  [&](const QVariantList& r) {
                      const QString pnr = r.at(0).toString().trimmed();
                      EXPECT_NE(pnr.section(QLatin1Char('_'), -1).toInt() % 10, 6)
                          << pnr.toStdString() << " " << r.at(1).toString().toStdString() << ": filed from an answer naming another patient";
                  });
}

}  // namespace hemora::reliability
