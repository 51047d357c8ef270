// Writes the statements that create the schema a new site gets (hemora-setup's catalogue), one file
// per engine: the database tests prepare the statements they ran on it.
#include "app/SiteSchema.h"
#include "core/Schema.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

using namespace hemora;

namespace {

bool write(const QString& path, const QStringList& parts)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Function bodies hold semicolons: statements are parted by a line of their own.
    f.write(parts.join(QStringLiteral("\n--\n")).toUtf8());
    return f.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: site_ddl <folder>\n", stderr);
        return 2;
    }
    fillSiteSchema();
    const schema::Catalog& c = schema::site();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const bool ok = write(dir + QStringLiteral("/sqlite.sql"), c.createStatements(schema::Engine::SQLite)) &&
                    write(dir + QStringLiteral("/postgresql.sql"), c.createStatements(schema::Engine::PostgreSQL));
    return ok ? 0 : 1;
}
