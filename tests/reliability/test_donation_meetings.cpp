// Two workstations storing autologous donations under one unit number at once, each for a donor of
// its own: the number carries one donation, its bag is labelled for her alone, the other refused.
#include "DonationChecks.h"
#include "MeetingRaceTest.h"
#include "SiteChecks.h"

#include "core/Db.h"

#include <QRegularExpression>

namespace hemora::reliability {

TEST_P(MeetingRaceTest, TwoDonationsUnderOneNumberLabelOnlyTheOneStored)
{
    Site site(GetParam());
    const int each = rounds(10, 30);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("donationmeet:D00000001"), QStringLiteral("donationmeet:D00000001")}, each);
    figures("donationmeet", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const QStringList all = acked.at(0) + acked.at(1);
    expectDonationLabels(db, donationPrintLog(site.folder()), all);
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("D%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const QStringList mine = all.filter(QRegularExpression(QStringLiteral("^(stored|refused) ") + knr + QLatin1Char(' ')));
        ASSERT_EQ(mine.size(), 2) << knr.toStdString();
        EXPECT_EQ(mine.filter(QRegularExpression(QStringLiteral("^stored "))).size(), 1) << mine.join(u'\n').toStdString();
        // The one refused is told so by its number.
        for (const QString& r : mine.filter(QRegularExpression(QStringLiteral("^refused "))))
            EXPECT_TRUE(r.contains(QStringLiteral("Konservennummer"))) << r.toStdString();
    }
}

}  // namespace hemora::reliability
