#include "CorrectionChecks.h"

#include "Site.h"

#include <gtest/gtest.h>

namespace hemora::reliability {

void expectCorrectionsOwedWhole(db::Database& db, const QStringList& acked, bool all)
{
    // Each recorded unit's reports and cancellations, and whether its record was corrected away
    // (kept inactive under "---" by the change, none standing).
    const QString key = QStringLiteral("RTRIM(x.KNR) = RTRIM(r.KNR) AND RTRIM(x.BART) = RTRIM(r.BART) AND RTRIM(x.PNR) = RTRIM(r.PNR) "
                                       "AND RTRIM(x.AUFNAHME) = RTRIM(r.AUFNAHME)");
    const QString count = QStringLiteral("(SELECT COUNT(*) FROM LINDGAUKonserveVerab x WHERE ") + key + QStringLiteral(" AND x.VALIDSTATUS = ");
    const db::Recordset units = db.query(
        QStringLiteral("SELECT RTRIM(r.KNR), ") + count + QStringLiteral("'FERTIG'), ") + count + QStringLiteral("'FERTIGS'), ") + count +
        QStringLiteral("'STORNO' AND x.ERRORNR = 'JA'), ") + count + QStringLiteral("'STORNO' AND COALESCE(x.ERRORNR, '') <> 'JA'), "
                       "(SELECT COUNT(*) FROM LINDGAUStornoVorgemerkt x WHERE ") + key + QStringLiteral("), "
                       "(SELECT COUNT(*) FROM verabr_k v WHERE v.knr = r.KNR AND v.bart = '---' AND v.aktiv = 0), "
                       "(SELECT COUNT(*) FROM verabr_k v WHERE v.knr = r.KNR AND v.bart = r.BART AND v.aktiv = -1) "
                       "FROM LINDGAUKonserveVerab r WHERE r.KNR LIKE 'K%' AND r.VALIDSTATUS IN ('FERTIG', 'FERTIGS')"));
    for (const QVariantList& r : units.rows()) {
        const QString knr = r.at(0).toString();
        const int finished = r.at(1).toInt(), cancelledReports = r.at(2).toInt(), marked = r.at(3).toInt(), cancellations = r.at(4).toInt(),
                  pending = r.at(5).toInt();
        const bool correctedAway = r.at(6).toInt() > 0 && r.at(7).toInt() == 0;
        const auto booked = [&](const char* kind) {
            return rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND BEWEGUNGSART = ? AND AKTIV = -1"),
                        {knr, QString::fromLatin1(kind)});
        };
        const std::string what = knr.toStdString() + ": reports " + std::to_string(finished) + " finished, " + std::to_string(cancelledReports) +
                                 " cancelled; cancellation rows " + std::to_string(cancellations) + ", marked " + std::to_string(marked) +
                                 "; pending " + std::to_string(pending);
        EXPECT_EQ(booked("WAIA"), 1) << knr.toStdString() << ": its consumption not booked once";
        // A report with its archive id is cancelled by one row, once.
        EXPECT_EQ(cancellations, cancelledReports) << what;
        if (correctedAway) {
            // Each finished report of the record: pending, or cancelled as far as the archive's id allows.
            if (finished > 0) {
                EXPECT_GT(pending + marked, 0) << what << ": corrected away, its report neither pending nor cancelled";
            }
            if (all) {
                EXPECT_EQ(pending, 0) << what << ": still pending after the opening offered it";
            }
            EXPECT_EQ(booked("SWAIA"), 1) << knr.toStdString() << ": corrected away, its consumption not reversed once";
        } else {
            EXPECT_EQ(cancelledReports + marked + pending, 0) << what << ": its record stands";
            EXPECT_EQ(booked("SWAIA"), 0) << knr.toStdString() << ": its record stands, its consumption reversed";
        }
    }
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("restored "))) continue;
        const QString knr = a.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0)
            << a.toStdString() << ": acknowledged, its record still stands";
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1)
            << a.toStdString() << ": acknowledged, not issued";
    }
}

}  // namespace hemora::reliability
