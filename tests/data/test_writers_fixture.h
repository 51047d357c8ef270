// Shared fixture of the table-writer tests: the writers' tables plus the few tables of other
// subsystems they read (stock, products, accounts, extra tests), a fixed clock, user 12 on "WS1".
#pragma once
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QFile>

namespace hemora::test {

struct WriterTest : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addWriterTables(c);
        auto add = [&](const char* name, std::vector<schema::Column> cols) {
            schema::Table t;
            t.name = QString::fromLatin1(name);
            t.columns = std::move(cols);
            c.add(t);
        };
        using schema::Type;
        add("blutban1", {schema::text("INTB1OLD", 60), schema::text("knr", 30), schema::text("bart", 10),
                         schema::text("bgr", 10), schema::text("abldat", 10), schema::text("ABLDATUM", 10),
                         schema::text("pnr", 20), schema::text("aufnahme", 10), schema::text("stat", 10),
                         schema::text("status", 10), schema::text("wannaus", 18), schema::col("aktiv", Type::Short)});
        add("blutart", {schema::text("blutart", 10), schema::col("eigenblut", Type::Short), schema::text("instnr", 10),
                        schema::col("aktiv", Type::Short)});
        add("konten", {schema::text("stat", 20), schema::text("ext_kurz", 20), schema::col("extern", Type::Short),
                       schema::col("aktiv", Type::Short)});
        add("EXTRATEST_DEFINITION", {schema::text("Tabelle", 30), schema::col("aktiv", Type::Short)});
    }

    void SetUp() override
    {
        DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        savedServices = Module5::services();
        gUserCode = QStringLiteral("12");
        gWorkstation = QStringLiteral("WS1");
        gAcuteIssueMode = 0;
        clock = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9));
        clock::setForTest([this] { return clock; });
    }

    void TearDown() override
    {
        clock::setForTest(nullptr);
        Module5::setRandomForTest(nullptr);
        Module5::services() = savedServices;
        Module5::diamedDatabaseFile().clear();
        settings::applyBuiltIns();
        gUserCode.clear();
        gWorkstation.clear();
        DbTest::TearDown();
    }

    db::Recordset rows(const QString& sql, const db::Params& params = {}) { return db().query(sql, params); }
    int errors() const { return ErrDesk::instance().errorsShown(); }

    static QByteArray readFile(const QString& name)
    {
        QFile f(platform::ProgramFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QDateTime clock;
    Module5::Services savedServices;
};

}  // namespace hemora::test
