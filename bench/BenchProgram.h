// What the single-screen benchmarks share: a new site file in a folder of its own, the surnames they
// search for, and the program they run in.
#pragma once
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Guard.h"
#include "core/Schema.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace benchprogram {

// Surnames are "P" and four letters counting up (names hold no digits); "PAAB" matches 26 of them.
inline QString surname(int i)
{
    QString code(4, QLatin1Char('A'));
    for (int pos = 3; pos >= 0; --pos, i /= 26) code[pos] = QLatin1Char(char('A' + i % 26));
    return QLatin1Char('P') + code;
}

// A new SQLite site with the site's schema; the folder goes when the benchmark's site does.
struct SiteFile {
    QTemporaryDir dir;
    QString path;
    hemora::db::Database create()
    {
        path = dir.filePath(QStringLiteral("site.db"));
        hemora::fillSiteSchema();
        auto db = hemora::db::Database::openSqlite(path, true);
        db.createSchema(hemora::schema::site());
        // The benchmark's own rows are the site's set-up: this connection writes past the gates.
        hemora::guard::Access::setUp(db, false);
        return db;
    }
};

enum class Slots { None, Filled };

// The benchmark program: offscreen, no window waits for a person (dialogs answer themselves, an
// error stops the run), the service slots filled where the screen reaches other folders through them.
inline int run(int argc, char** argv, Slots serviceSlots)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::script::begin();
    hemora::ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        fprintf(stderr, "%s\n", qPrintable(protocol));
        std::abort();
    });
    if (serviceSlots == Slots::Filled) hemora::registerScreens();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchprogram
