// Fixture of the SAP outbox suites: the site's tables as their owners define them, fixed clock and
// settings, scripted dialogs and error choices, and a small reader that takes the rows the writers
// leave as the SAP senders read them (by the outbox columns, complete messages only).
#pragma once
#include "hospital/sap/SapOutboxTables.h"

#include "archive/ArchiveTables.h"
#include "core/Globals.h"
#include "core/StartupTables.h"
#include "data/LookupFixture.h"
#include "units/UnitsTables.h"

#include <QMap>

namespace hemora::test {

// One message of a findings outbox as a sender reads it.
struct SapMessage {
    QString compname, wannein, pnr, aufnahme, mac;
    int status = 0;
    int werein = 0;
    struct Field {
        int lfdnr;
        QString name, value, group;
    };
    std::vector<Field> fields;  // by lfdnr
    const Field* field(const QString& name) const
    {
        for (const Field& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
    QString value(const QString& name) const { return field(name) ? field(name)->value : QStringLiteral("<none>"); }
    QList<int> numbers() const
    {
        QList<int> n;
        for (const Field& f : fields) n << f.lfdnr;
        return n;
    }
};

// Reads every header of the outbox (main / detail tables) with its rows, oldest stamp first.
inline std::vector<SapMessage> readOutbox(db::Database& db, const char* main, const char* detail)
{
    std::vector<SapMessage> out;
    const auto heads = db.query(QStringLiteral("SELECT compname, wannein, pnr, aufnahme, mac, sendestatus, werein FROM %1 "
                                               "ORDER BY wannein")
                                    .arg(QLatin1String(main)));
    for (const auto& h : heads.rows()) {
        SapMessage m{h.at(0).toString(), h.at(1).toString(), h.at(2).toString(), h.at(3).toString(), h.at(4).toString(),
                     h.at(5).toInt(), h.at(6).toInt(), {}};
        const auto rows = db.query(QStringLiteral("SELECT lfdnr, RFCTDLS, RFCWERT, GRUPPE FROM %1 WHERE compname = ? AND "
                                                  "wannein = ? AND pnr = ? AND aufnahme = ? ORDER BY lfdnr")
                                       .arg(QLatin1String(detail)),
                                   {m.compname, m.wannein, m.pnr, m.aufnahme});
        for (const auto& r : rows.rows())
            m.fields.push_back({r.at(0).toInt(), r.at(1).toString(), r.at(2).isNull() ? QString() : r.at(2).toString(),
                                r.at(3).toString()});
        out.push_back(std::move(m));
    }
    return out;
}

class SapTest : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addStartupTables(c);
        schema::addUnitsTables(c);
        if (!c.table(QStringLiteral("LINDGAUBefundDetail"))) c.add(schema::befundDetailTable());
        schema::addSapOutboxTables(c);
        // The institutions' SAP columns are the site's (the upgrade adds them to older sites).
        if (schema::Table* inst = const_cast<schema::Table*>(c.table(QStringLiteral("inst"))))
            if (!inst->column(QStringLiteral("SAPMAT_SAPWERK")))
                for (const auto& col : schema::instSapColumns()) inst->columns.push_back(col);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        gWorkstation = QStringLiteral("WS1");
        gUserCode = QStringLiteral("7");
    }
    void TearDown() override
    {
        gWorkstation.clear();
        gUserCode.clear();
        LookupTest::TearDown();
    }
    void user(int code, const QVariant& arztcode, int aktiv = -1)
    {
        row("pcode", {"CODE", "NAME", "arztcode", "aktiv"}, {code, QStringLiteral("U%1").arg(code), arztcode, aktiv});
    }
    // Makes every insert into `table` fail, as a refusing database would.
    // With asDuplicate the refusal reads as a second row with the same key.
    void refuseInserts(const QString& table, const QString& when = QStringLiteral("1 = 1"), bool asDuplicate = false)
    {
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE OR REPLACE FUNCTION refuse_%1() RETURNS trigger AS $$ BEGIN IF %2 THEN RAISE "
                                        "EXCEPTION 'refused'%3; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                             .arg(table.toLower(), when,
                                  asDuplicate ? QStringLiteral(" USING ERRCODE = 'unique_violation'") : QString()));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_%1()")
                             .arg(table.toLower()));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT, "
                                        "'%3'); END")
                             .arg(table, when, asDuplicate ? QStringLiteral("UNIQUE constraint failed: %1.PK").arg(table)
                                                           : QStringLiteral("refused")));
        }
    }
    std::vector<SapMessage> findings() { return readOutbox(db(), "RFCBefMain", "RFCBefDetail"); }
    std::vector<SapMessage> unitFindings() { return readOutbox(db(), "RFCKonBefMain", "RFCKonBefDetail"); }
    QStringList shown() { return platform::script::shownPrompts(); }
};

}  // namespace hemora::test
