// hemora-check: reads a site database and lists every rule of a consistent site it breaks (exit 1),
// or says it is consistent (exit 0). A connect string is better given on standard input ("-").
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/HemoraError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace hemora;

namespace {
void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Optionally "--files <folder>": the archive's copy folder, for the rows that name a file there.
    const bool withFiles = args.size() == 5 && args.at(3) == QLatin1String("--files");
    if ((args.size() != 3 && !withFiles) || (args.at(1) != QLatin1String("--sqlite") && args.at(1) != QLatin1String("--odbc"))) {
        print(stderr, QStringLiteral("usage: hemora-check --sqlite <file> | --odbc <connect string>|- [--files <archive folder>]"));
        return 2;
    }
    const QString files = withFiles ? args.at(4) : QString();
    const bool sqlite = args.at(1) == QLatin1String("--sqlite");
    QString target = args.at(2);
    if (!sqlite && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    if (sqlite && !QFileInfo::exists(target)) {
        print(stderr, QStringLiteral("hemora-check: %1 does not exist.").arg(target));
        return 2;
    }
    try {
        // The guard set and identity indexes are compared with this program's catalogue.
        fillSiteSchema();
        db::Database db = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        const auto broken = sitecheck::check(db, files);
        for (const auto& v : broken) print(stdout, QStringLiteral("%1: %2 (z. B. %3)").arg(v.rule).arg(v.rows).arg(v.example));
        if (broken.empty()) print(stdout, QStringLiteral("%1: konsistent").arg(db.describe()));
        return broken.empty() ? 0 : 1;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-check: error %1: %2").arg(e.number()).arg(e.description()));
        return 2;
    }
}
