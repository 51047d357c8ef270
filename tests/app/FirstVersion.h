// A site database as the first version's set-up made it: the first catalogue's statements, kept in
// tests/app/data, run on an empty database; and where the source tree is.
#pragma once
#include "core/Db.h"

#include <QFile>
#include <gtest/gtest.h>

namespace hemora::test {

// The source tree: HEMORA_SOURCE_DIR when set, else the tree this binary was built from.
inline QString sourceDir()
{
    const QString env = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(HEMORA_TEST_SOURCE_DIR) : env;
}

inline void createFirstVersion(db::Database& db)
{
    QFile f(sourceDir() + QStringLiteral("/tests/app/data/schema_v1_") +
            (db.engine() == schema::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres")) +
            QStringLiteral(".sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QStringList statements = QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    db.transaction([&] {
        for (const QString& s : statements) db.execute(s);
    });
}

}  // namespace hemora::test
