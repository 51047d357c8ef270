#include "GateChecks.h"
#include "Site.h"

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

}  // namespace hemora::reliability
