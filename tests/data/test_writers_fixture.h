// Shared fixture of the table-writer tests: the writers' tables and the tables of other subsystems
// they read (stock, products, accounts, extra tests), as the site defines them; a fixed clock, user
// 12 on "WS1".
#pragma once
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/StartupTables.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "data/LookupTables.h"
#include "data/WriterTables.h"
#include "units/TransfusionTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QFile>

namespace hemora::test {

struct WriterTest : DbTest {
    // The site's own definitions of every table the writers fill or read; tests add rows only.
    void addTables(schema::Catalog& c) override
    {
        schema::addCommonTables(c);
        schema::addStartupTables(c);
        schema::addWriterTables(c);
        schema::addLookupTables(c);
        // The hospital feed's cases, which the person gate reads for an admission's case number.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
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
