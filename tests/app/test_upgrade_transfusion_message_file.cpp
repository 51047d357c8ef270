// A database of an earlier version gets the institution's street, country code and number for the
// head of the supplier's transfusion message file: the institution row stays, the new columns
// start empty (the file then names them).
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeTransfusionMessageFile : public test::OldSiteTest {
protected:
    UpgradeTransfusionMessageFile() : OldSiteTest(QStringLiteral("upedi")) {}
};

TEST_P(UpgradeTransfusionMessageFile, InstitutionColumnsAddedRowKept)
{
    db::Database db = makeFirstVersion();
    db.execute(QStringLiteral("DELETE FROM whoami"));
    db.execute(QStringLiteral("INSERT INTO whoami (INSTNAME, aktiv) VALUES ('Klinikum', -1)"));
    setup::upgradeSite(db);
    ASSERT_EQ(db.schemaVersion(), schema::site().version());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT INSTNAME FROM whoami"))->toString(), "Klinikum");
    for (const char* column : {"strasse", "ctrcode", "instnr"})
        EXPECT_TRUE(db.scalar(QStringLiteral("SELECT %1 FROM whoami").arg(QString::fromLatin1(column)))->isNull()) << column;
    db.execute(QStringLiteral("UPDATE whoami SET strasse = ?, ctrcode = ?, instnr = ?"),
               {QString(80, QLatin1Char('s')), QString(20, QLatin1Char('c')), QString(20, QLatin1Char('i'))});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT strasse FROM whoami"))->toString(), QString(80, QLatin1Char('s')));
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeTransfusionMessageFile, testing::ValuesIn(hemora::test::engines()),
                         hemora::test::engineName);

}  // namespace
