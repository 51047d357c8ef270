// A new site as the set-up makes it, on the engine of the test's parameter: a file in a temporary
// folder, or a schema of its own on the test server (the test is skipped without one).
#pragma once

#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Guard.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace hemora::test {

class NewSiteTest : public testing::TestWithParam<DbEngine> {
protected:
    // The site in db_; a caller's SetUp returns when the test was skipped or failed here.
    void openNewSite(const char* serverSchema)
    {
        fillSiteSchema();
        settings::applyBuiltIns();
        if (GetParam() == DbEngine::SQLite) {
            ASSERT_TRUE(dir_.isValid());
            db_ = db::Database::openSqlite(dir_.filePath(QStringLiteral("site.db")), true);
        } else {
            if (odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
            server_.emplace(QString::fromLatin1(serverSchema));
            db_ = db::Database::openOdbc(server_->connect());
        }
        ASSERT_TRUE(setup::createSite(db_));
        // The test's own rows go in as a site's set-up writes them; the code under test's units of
        // work pass only their gates' grants.
        setUp_.emplace(db_, true);
    }
    // The site as an older one may stand: without its identity indexes, so the duplicates a site
    // upgraded with them holds can be made.
    void dropIdentityIndexes()
    {
        for (const auto& [table, index] : schema::site().identityIndexes())
            db_.execute(QStringLiteral("DROP INDEX IF EXISTS ") + index.name);
    }
    // A small generated site's data on the new site.
    void generateSmallSite()
    {
        sitegen::Options o;
        o.scale = 0.001;
        o.lastDay = QDate(2026, 11, 30);
        sitegen::generate(db_, o);
    }
    // Names the new site in the program's globals, for code that opens the site itself; the
    // tear-down puts the globals back.
    void nameSiteInGlobals()
    {
        savedGlobals_ = {gDbArt, gDbName, gDbConnect};
        if (GetParam() == DbEngine::SQLite) {
            gDbArt = QStringLiteral("ACCESS");
            gDbName = dir_.filePath(QStringLiteral("site.db"));
        } else {
            gDbArt = QStringLiteral("SQLSERVER");
            gDbName.clear();
            gDbConnect = QStringLiteral("ODBC;") + server_->connect();
        }
    }
    void TearDown() override
    {
        if (savedGlobals_) {
            gDbArt = (*savedGlobals_)[0];
            gDbName = (*savedGlobals_)[1];
            gDbConnect = (*savedGlobals_)[2];
        }
        setUp_.reset();
        db_.close();
        server_.reset();
    }

    QTemporaryDir dir_;
    std::optional<ServerSchema> server_;
    db::Database db_;
    std::optional<guard::SetUp> setUp_;
    std::optional<std::array<QString, 3>> savedGlobals_;
};

}  // namespace hemora::test
