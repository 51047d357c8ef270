#include "ReadingChecks.h"
#include "Site.h"

#include <gtest/gtest.h>

namespace hemora::reliability {

void expectReadingEventsWhole(db::Database& db)
{
    const auto each = [&](const char* like, const char* sql, const std::function<void(const QString&, const QVariantList&)>& check) {
        db.forEachRow(QString::fromLatin1(sql), {QString::fromLatin1(like)}, [&](const QVariantList& r) { check(r.at(0).toString(), r); });
    };
    each("RN%",
         "SELECT p.pnr, COALESCE(p.Bgr, ''), (SELECT COUNT(*) FROM Patbgr_a b WHERE b.pnr = p.pnr AND b.aktiv = -1 AND b.code2 <> 0) "
         "FROM patstamm p WHERE p.pnr LIKE ? AND p.aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             const QString group = r.at(1).toString().trimmed();
             EXPECT_TRUE(group == QLatin1String("NBN") || group == QLatin1String("A N")) << pnr.toStdString() << ": " << group.toStdString();
             EXPECT_EQ(r.at(2).toInt(), 0) << pnr.toStdString() << ": one reading confirmed over a master without ABO and sign";
         });
    each("RU%",
         "SELECT p.pnr, COALESCE(p.Bgr, ''), (SELECT COUNT(*) FROM Patbgr_a b WHERE b.pnr = p.pnr AND b.aktiv = -1 AND b.code2 <> 0), "
         "(SELECT COUNT(*) FROM ASTMSamples a WHERE a.PNR = p.pnr AND a.ASTMSTATUS <> 'RESULT') FROM patstamm p WHERE p.pnr LIKE ? AND p.aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             EXPECT_TRUE(r.at(1).toString().trimmed().isEmpty()) << pnr.toStdString() << ": the master took a refused second reading";
             EXPECT_EQ(r.at(2).toInt(), 0) << pnr.toStdString() << ": confirmed on the first reading's run";
             EXPECT_EQ(r.at(3).toInt(), 0) << pnr.toStdString() << ": the first reading's run taken for the second";
         });
    each("RK%", "SELECT pnr, COALESCE(Bgr, ''), COALESCE(rh, ''), COALESCE(kell, '') FROM patstamm WHERE pnr LIKE ? AND aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             EXPECT_LE(r.at(1).toString().trimmed().size(), 3) << pnr.toStdString() << ": " << r.at(1).toString().toStdString();
             EXPECT_TRUE(r.at(2).toString().trimmed().isEmpty() && r.at(3).toString().trimmed().isEmpty())
                 << pnr.toStdString() << ": a formula or Kell one person read in the master";
         });
    each("RC%", "SELECT pnr, COALESCE(Bgr, ''), COALESCE(rh, '') FROM patstamm WHERE pnr LIKE ? AND aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             EXPECT_TRUE(r.at(1).toString().trimmed().isEmpty() && r.at(2).toString().trimmed().isEmpty())
                 << pnr.toStdString() << ": a Coombs formula became the group " << r.at(1).toString().toStdString();
         });
    each("RQ%",
         "SELECT p.pnr, COALESCE(p.Bgr, ''), COALESCE(p.kell, ''), (SELECT COUNT(*) FROM Patbgr_a b WHERE b.pnr = p.pnr AND b.aktiv = -1 "
         "AND b.code2 <> 0) FROM patstamm p WHERE p.pnr LIKE ? AND p.aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             EXPECT_EQ(r.at(1).toString().trimmed(), QStringLiteral("A +CcD.ee-")) << pnr.toStdString() << ": the master's Kell replaced unasked";
             EXPECT_TRUE(r.at(2).toString().trimmed().isEmpty()) << pnr.toStdString() << ": " << r.at(2).toString().toStdString();
             EXPECT_EQ(r.at(3).toInt(), 0) << pnr.toStdString() << ": a confirmation nobody was asked about stood";
         });
    each("RO%",
         "SELECT p.pnr, COALESCE(p.Bgr, ''), (SELECT COUNT(*) FROM Patbgr_a b WHERE b.pnr = p.pnr AND b.aktiv = -1 AND b.code2 <> 0), "
         "(SELECT COUNT(*) FROM Pat_stat s WHERE s.pnr = p.pnr AND s.verdat LIKE 'G%') FROM patstamm p WHERE p.pnr LIKE ? AND p.aktiv = -1",
         [](const QString& pnr, const QVariantList& r) {
             EXPECT_NE(r.at(1).toString().trimmed(), QStringLiteral("B +")) << pnr.toStdString() << ": another road's group in the master";
             EXPECT_EQ(r.at(2).toInt(), 0) << pnr.toStdString() << ": another road's confirmation stood";
             EXPECT_EQ(r.at(3).toInt(), 0) << pnr.toStdString() << ": a refused gate's unit left its other writes";
         });
}

}  // namespace hemora::reliability
