// The upgrade of an older site database to the columns the findings print reads and writes.
#include "core/Schema.h"
#include "data/WriterTables.h"
#include "support/DbFixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

// The catalogue before the upgrade: the same tables without the columns it adds.
struct FindingsSchema : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog now;
        schema::addCoreTables(now);
        schema::addWriterTables(now);
        const QStringList added{QStringLiteral("erg"), QStringLiteral("wannein"), QStringLiteral("werein"),
                                QStringLiteral("rhform"), QStringLiteral("kiscode1nr"), QStringLiteral("kiscode1name"),
                                QStringLiteral("kiscode1vorname")};
        const QStringList tables{QStringLiteral("dcoombs"), QStringLiteral("mcoombs"), QStringLiteral("coombs"),
                                 QStringLiteral("iggsub"), QStringLiteral("du_best"), QStringLiteral("du_such"),
                                 QStringLiteral("ak_befun"), QStringLiteral("pcode")};
        for (schema::Table t : now.tables()) {
            if (tables.contains(t.name.toLower()))
                std::erase_if(t.columns, [&](const schema::Column& col) { return added.contains(col.name.toLower()); });
            if (t.name.compare(QStringLiteral("befuakan"), Qt::CaseInsensitive) == 0)
                for (auto& col : t.columns)
                    if (col.type == schema::Type::Memo || col.name == QLatin1String("JOBNR")) col = schema::text(col.name.toLatin1().constData(), 20);
            c.add(t);
        }
    }
};

TEST_P(FindingsSchema, AnOlderDatabaseGetsTheResultColumnsAndWholePrintRows)
{
    schema::Catalog site;
    schema::addCoreTables(site);
    schema::addWriterTables(site);
    schema::addWriterUpgrades(site);
    db().upgradeSchema(site);
    EXPECT_EQ(db().schemaVersion(), site.version());
    for (const char* t : {"dCoombs", "MCoombs", "Coombs", "IGGSUB", "DU_BEST", "DU_SUCH"})
        db().execute(QStringLiteral("INSERT INTO %1 (pnr, aufnahme, erg, wannein, werein, rhform, aktiv) "
                                    "VALUES ('1', '0001', 'neg', '2024.03.0510:00:00', 7, 'ccddee', -1)").arg(QLatin1String(t)));
    db().execute(QStringLiteral("INSERT INTO ak_befun (pnr, aufnahme, wannein) VALUES ('1', '0001', '2024.03.0510:00:00')"));
    db().execute(QStringLiteral("INSERT INTO pcode (code, kiscode1nr, kiscode1name, kiscode1vorname) VALUES (1, 'a', 'b', 'c')"));
    const QString longText(1024, QLatin1Char('x'));
    db().execute(QStringLiteral("INSERT INTO befuakan (inhalt, anm, jobnr) VALUES (?, ?, ?)"),
                 {longText, longText, QStringLiteral("2024.03.0510:11:1232000")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT anm FROM befuakan"))->toString(), longText);
}

HEMORA_DB_TEST_SUITE(FindingsSchema);

}  // namespace
