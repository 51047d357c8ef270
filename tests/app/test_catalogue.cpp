#include "app/SiteSchema.h"
#include "core/Schema.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace hemora;

// A blood-group text in its merged form ("A pos" + blanks + Kell sign) is 11 characters; the table
// writers cut texts to their column's width, so a narrower column would silently drop the Kell sign.
TEST(SiteCatalogue, BloodGroupColumnsHoldTheKellSign)
{
    fillSiteSchema();
    static const QRegularExpression bgr(QStringLiteral("^(pat|kons)?bgr$"), QRegularExpression::CaseInsensitiveOption);
    int seen = 0;
    for (const auto& t : schema::site().tables()) {
        for (const auto& c : t.columns) {
            if (c.type != schema::Type::Text || !bgr.match(c.name).hasMatch() || c.width == 3) continue;
            ++seen;
            EXPECT_GE(c.width, 11) << t.name.toStdString() << "." << c.name.toStdString();
        }
    }
    EXPECT_GT(seen, 0);
}
