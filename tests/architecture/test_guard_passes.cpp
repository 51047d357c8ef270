// The database's guard lets a write through on a gate's grant only: what no statement shows is kept
// here. A gate's pass is made in its own file alone, the grant's access is the guard's, and the
// set-up that lets every guarded write through belongs to the site's own set-up writers.
#include "SourceScan.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace srcscan;

namespace {

std::vector<Finding> tokensNamed(const std::vector<SourceFile>& files, const QStringList& names, const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow)) continue;
        for (const Token& t : f.tokens)
            if (t.kind == Token::Identifier && names.contains(t.text)) out.push_back({f.path, t.line, t.text});
    }
    return out;
}

}  // namespace

TEST(GuardPasses, OnlyAGateMakesItsPass)
{
    const auto found = tokensNamed(loadAll(), {QStringLiteral("GatePass"), QStringLiteral("Access")},
                                   {{QStringLiteral("src/core/Guard.h"), QStringLiteral("the guard")},
                                    {QStringLiteral("src/core/Guard.cpp"), QStringLiteral("the guard")},
                                    {QStringLiteral("src/core/Db.h"), QStringLiteral("the grant's way into the connection")},
                                    {QStringLiteral("src/data/UnitGate.cpp"), QStringLiteral("the issue gate's pass")},
                                    {QStringLiteral("src/data/BloodGroupCheck.cpp"), QStringLiteral("the blood-group gate's pass")},
                                    {QStringLiteral("src/data/PersonMatch.cpp"), QStringLiteral("the person gate's pass")},
                                    {QStringLiteral("src/data/Module8_requests.cpp"), QStringLiteral("the request count's pass")},
                                    {QStringLiteral("src/data/UnitLabel.cpp"), QStringLiteral("the label gate's pass")},
                                    {QStringLiteral("src/data/UnitExpiry.cpp"), QStringLiteral("the expiry gate's pass")},
                                    {QStringLiteral("src/instruments/astm/CASTMResultIntake.cpp"),
                                     QStringLiteral("the filing and the takeover gates' passes")},
                                    {QStringLiteral("src/core/ReleaseGrant.cpp"), QStringLiteral("the release gate's pass")},
                                    {QStringLiteral("src/units/TransfusionDue.cpp"),
                                     QStringLiteral("the due gate's pass: a message's mark ends by its send or with its record")}});
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(GuardPasses, OnlyTheSitesOwnSetUpWritesPastTheGates)
{
    std::vector<Finding> found;
    for (const SourceFile& f : loadAll()) {
        if (allowed(f.path, {{QStringLiteral("src/core/Guard.h"), QStringLiteral("the guard")},
                             {QStringLiteral("src/core/Guard.cpp"), QStringLiteral("the guard")},
                             {QStringLiteral("src/core/Db.h"), QStringLiteral("the connection's set-up, for the guard")},
                             {QStringLiteral("src/core/Db_guard.cpp"), QStringLiteral("the connection's set-up, for the guard")},
                             {QStringLiteral("src/app/SiteGenerator.cpp"), QStringLiteral("the sample site's rows")}}))
            continue;
        static const QRegularExpression setUp(QStringLiteral("\\bguard\\s*::\\s*SetUp\\b|\\bsetUpOutsideUnits\\b|\\bsetUpGuard\\b"));
        for (auto m = setUp.globalMatch(f.code); m.hasNext();) {
            const auto hit = m.next();
            found.push_back({f.path, f.lineOf(hit.capturedStart()), hit.captured()});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}
