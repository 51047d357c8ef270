// Fixture of the lookup and check suites: the site's tables as their owners define them, fixed
// settings and clock, scripted dialogs and error choices.
#pragma once
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Settings.h"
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

// Settings at their built-in values, the clock at 31.03.2026 10:15, dialogs scripted; all put back
// at the end.
class LookupEnvironment {
public:
    void begin()
    {
        settings::applyBuiltIns();
        clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
        ErrDesk::instance().resetForTest();
        dialogs_ = std::make_unique<platform::ScriptedDialogs>();
    }
    void end()
    {
        dialogs_.reset();
        clock::setForTest(nullptr);
        settings::applyBuiltIns();
        ErrDesk::instance().resetForTest();
    }

private:
    std::unique_ptr<platform::ScriptedDialogs> dialogs_;
};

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
        env_.begin();
    }
    void TearDown() override
    {
        env_.end();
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
    LookupEnvironment env_;
};

// Plain (non-database) suites: settings, clock and dialogs only.
class PlainLookupTest : public testing::Test {
protected:
    void SetUp() override { env_.begin(); }
    void TearDown() override { env_.end(); }

private:
    LookupEnvironment env_;
};

}  // namespace hemora::test
