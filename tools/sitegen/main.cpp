// hemora-sitegen: fills a site database that hemora-setup has just created with a large site's
// data, the same for the same seed and last day. A connect string is better given on standard
// input ("-"), where other users of the machine cannot read it; it is never printed.
#include "app/SiteGenerator.h"
#include "core/Db.h"
#include "core/HemoraError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace hemora;

namespace {

void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-sitegen --sqlite <file> [--scale <factor>] [--seed <n>] [--last-day <yyyy-mm-dd>] [--recent <n>]\n"
        "       hemora-sitegen --odbc <connect string>|- [--scale <factor>] [--seed <n>] [--last-day <yyyy-mm-dd>] [--recent <n>]\n"
        "       hemora-sitegen --sqlite <file>|--odbc <connect string>|- --sql <sample script>\n"
        "Fills a new site database (made by hemora-setup, no patients yet) with a large site's data:\n"
        "at scale 1 500,000 patients, 1,200,000 admissions, 600,000 units in the history, 5,000 in stock,\n"
        "about 12,000,000 readings and 5,000,000 service rows. --scale multiplies every count (0.01 for tests).\n"
        "The same seed and last day (default: yesterday) give the same database. --recent brings that many\n"
        "patients back in the last three days as well, with open requests (for a small demo sample)."));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the program's name the rest must be pairs of option and value, the first pair being
    // the database. "--sqlite site.db --scale 0.01" gives four entries and passes; a missing value
    // gives an odd count and ends in usage().
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2 || args.size() % 2 != 0) return usage();
    const QString kind = args.at(0);
    QString target = args.at(1);
    if (kind != QLatin1String("--sqlite") && kind != QLatin1String("--odbc")) return usage();
    sitegen::Options o;
    QString sampleScript;
    // The pairs may come in any order, and a repeated option takes its last value.
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        const QString& k = args.at(i);
        const QString& v = args.at(i + 1);
        bool ok = true;
        // Each branch stores the value first and then, after the comma, narrows ok by the range.
        // For the scale 0 is refused and 100 still accepted. A bad value may already stand in o,
        // but the test after the chain leaves before it is used.
        if (k == QLatin1String("--scale")) o.scale = v.toDouble(&ok), ok = ok && o.scale > 0 && o.scale <= 100;
        else if (k == QLatin1String("--seed")) o.seed = v.toULongLong(&ok);
        else if (k == QLatin1String("--last-day")) o.lastDay = QDate::fromString(v, Qt::ISODate), ok = o.lastDay.isValid();
        else if (k == QLatin1String("--recent")) o.recentPatients = v.toInt(&ok), ok = ok && o.recentPatients >= 0;
        else if (k == QLatin1String("--sql")) sampleScript = v;
        else return usage();
        if (!ok) {
            // Both texts go into one arg() call, which fills them in a single pass, so a "%2"
            // typed as part of an option is not taken for a placeholder.
            print(stderr, QStringLiteral("hemora-sitegen: %1 %2 is not a valid value.").arg(k, v));
            return 2;
        }
    }
    const bool sqlite = kind == QLatin1String("--sqlite");
    // A stream made for this one read is enough, as nothing else is taken from standard input.
    if (!sqlite && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    if (target.isEmpty()) return usage();
    if (sqlite && !QFileInfo::exists(target)) {
        print(stderr, QStringLiteral("hemora-sitegen: %1 does not exist; create the site with hemora-setup first.").arg(target));
        return 1;
    }
    try {
        db::Database db = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        // With --sql the script is run in place of the generator, so scale, seed, last day and
        // recent patients are checked above but have no effect.
        if (!sampleScript.isEmpty()) {
            QFile f(sampleScript);
            if (!f.open(QIODevice::ReadOnly)) {
                print(stderr, QStringLiteral("hemora-sitegen: %1 cannot be read.").arg(sampleScript));
                return 1;
            }
            const int n = sitegen::runSampleScript(db, QString::fromUtf8(f.readAll()));
            print(stdout, QStringLiteral("%1 statements of %2 into %3").arg(n).arg(sampleScript, db.describe()));
            return 0;
        }
        QElapsedTimer t;
        // Started after the database is open, so the rate covers the generating alone.
        t.start();
        const sitegen::Counts counts = sitegen::generate(db, o, [](const QString& line) { print(stdout, line); });
        // The floor of one millisecond keeps the division below from meeting zero when a tiny run
        // takes 0 ms. 12,000 rows in 1,500 ms give 1.5 s and 8,000 rows per second.
        const double s = std::max(0.001, double(t.elapsed()) / 1000.0);
        qint64 rows = 0;
        for (const auto& [table, n] : counts) {
            // A negative width pads on the right and a positive one on the left, which lines up
            // the names and the counts in two columns.
            print(stdout, QStringLiteral("%1 %2").arg(table, -16).arg(n, 10));
            rows += n;
        }
        print(stdout, QStringLiteral("%1 rows in %2 s (%3 rows per second) into %4")
                          .arg(rows).arg(s, 0, 'f', 1).arg(qint64(double(rows) / s)).arg(db.describe()));
        return 0;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-sitegen: error %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
}
