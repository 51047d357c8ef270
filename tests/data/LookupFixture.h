// Fixture of the lookup and check suites: the site's tables as their owners define them, fixed
// settings and clock, scripted dialogs and error choices.
#pragma once
#include "core/CommonTables.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "data/LookupSettings.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <memory>

namespace hemora::test {

// The site's own tables as their owners define them. Tests add rows only, never columns.
inline void addLookupTestTables(schema::Catalog& c)
{
    schema::addCommonTables(c);
    schema::addWriterTables(c);
    schema::addStatusTables(c);
    schema::addLookupTables(c);
}

class LookupTest : public DbTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        addLookupTestTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        lookups::resetSettings();
        lookups::setClockForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
        ErrDesk::instance().resetForTest();
        dialogs_ = std::make_unique<platform::ScriptedDialogs>();
    }
    void TearDown() override
    {
        dialogs_.reset();
        lookups::setClockForTest(nullptr);
        lookups::resetSettings();
        ErrDesk::instance().resetForTest();
        DbTest::TearDown();
    }
    // Inserts one row: columns and values in order.
    void row(const char* table, const QStringList& columns, const QVariantList& values)
    {
        QStringList idents, marks;
        for (const QString& c : columns) {
            idents << schema::Catalog::ident(c, db().engine());
            marks << QStringLiteral("?");
        }
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(QString::fromLatin1(table), idents.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }

private:
    std::unique_ptr<platform::ScriptedDialogs> dialogs_;
};

// Plain (non-database) suites: settings, clock and dialogs only.
class PlainLookupTest : public testing::Test {
protected:
    void SetUp() override
    {
        lookups::resetSettings();
        lookups::setClockForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
        ErrDesk::instance().resetForTest();
        dialogs_ = std::make_unique<platform::ScriptedDialogs>();
    }
    void TearDown() override
    {
        dialogs_.reset();
        lookups::setClockForTest(nullptr);
        lookups::resetSettings();
        ErrDesk::instance().resetForTest();
    }

private:
    std::unique_ptr<platform::ScriptedDialogs> dialogs_;
};

}  // namespace hemora::test
