// hemora-setup: creates a new site database, the local file or a server reached through ODBC, with
// the program's full schema and the site's first rows. It refuses a database that already holds
// tables, and never prints a password. With --upgrade it brings an existing site database to the
// program's schema version instead.
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace hemora;

namespace {

// Adds the line end itself and uses fputs, not a printf format, so a percent sign in a path or an
// error text is printed as it stands.
void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

// Returns the exit code as well as printing, so main can leave with "return usage()". Code 2
// stands for arguments or input that were refused, 1 for a file or database that could not be
// used, 0 for success.
int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-setup --sqlite <file> [--admin <name>]\n"
        "       hemora-setup --odbc <connect string> [--admin <name>]\n"
        "       hemora-setup --odbc - [--admin <name>]   (reads the connect string from standard input)\n"
        "       hemora-setup --sqlite <file> --upgrade\n"
        "       hemora-setup --odbc <connect string>|- --upgrade\n"
        "       hemora-setup --sqlite <file> --user <name>\n"
        "       hemora-setup --odbc <connect string>|- --user <name>\n"
        "Creates a new site database with the full schema. An existing database must be empty.\n"
        "With --upgrade, an existing site database is brought to this program's schema version, step by\n"
        "step, each step in one transaction (as the program does at start-up); a newer one is refused.\n"
        "With --admin, the first administrator is created; the password is read from the next line of\n"
        "standard input (4 to 10 characters) and stored only as its hash.\n"
        "With --user, a further user (level 2, the laboratory's day staff) is added to an existing site;\n"
        "the password is read from standard input in the same way.\n"
        "On PostgreSQL, run it under the site's set-up login, a member of the role hemora_setup: it owns\n"
        "the tables and their guard triggers, and the guard lets its set-up through. It grants the tables\n"
        "to the role hemora_program, whose member the workstations' login is (and not of hemora_setup).\n"
        "A peer tool or a person's own tool uses a login of its own, in neither role. See docs/sites.md."));
    return 2;
}

void removeSqliteFiles(const QString& path)
{
    // SQLite keeps its write-ahead log, shared-memory index and rollback journal beside the
    // database, under the same name with these endings. They go together with it, since a leftover
    // log or journal could be taken for part of a later database of that name. QFile::remove just
    // returns false for a file that is not there, so the result is not looked at.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hemora-setup"));

    // arguments() needs the application object, so it comes after app is built. Entry 0 is the
    // program's name, which the counts below include.
    QStringList args = QCoreApplication::arguments();
    setup::FirstAdmin admin;
    bool upgrade = false;
    bool addUser = false;
    // The options are known by position: "--sqlite site.db --upgrade" makes four entries with the
    // program's name, and mid(0, 3) cuts them back to name, kind and target. Any other order or
    // count, such as --admin without a name, leaves more than three entries and ends in usage().
    if (args.size() == 4 && args.at(3) == QLatin1String("--upgrade")) {
        upgrade = true;
        args = args.mid(0, 3);
    } else if (args.size() == 5 && (args.at(3) == QLatin1String("--admin") || args.at(3) == QLatin1String("--user"))) {
        addUser = args.at(3) == QLatin1String("--user");
        admin.name = args.at(4);
        args = args.mid(0, 3);
    }
    if (args.size() != 3) return usage();
    const QString kind = args.at(1);
    QString target = args.at(2);
    if (kind != QLatin1String("--sqlite") && kind != QLatin1String("--odbc")) return usage();
    const bool sqlite = kind == QLatin1String("--sqlite");

    // A connect string with a password is better not given on the command line, where other users
    // of the machine can read it: "-" takes it from standard input.
    QTextStream in(stdin);
    // One stream serves both reads: with "--odbc - --user KIM" the first line is the connect
    // string and the second the password. QTextStream reads ahead into its own buffer, so a second
    // stream on stdin could miss the password line. For --sqlite a "-" is an ordinary file name.
    if (!sqlite && target == QLatin1String("-")) {
        target = in.readLine().trimmed();
    }
    // Also catches standard input that ended or gave a blank line in place of the connect string.
    if (target.isEmpty()) return usage();
    if (!admin.name.isEmpty()) {
        // The password never stands on the command line, where other users could read it.
        admin.password = in.readLine();
        // A first administrator is checked here, before a database is opened, so a refused name or
        // password leaves no new file behind. For --user the check is left to setup::addUser,
        // whose answer is handled further down.
        const QString problem = addUser ? QString() : setup::checkAdmin(admin);
        if (!problem.isEmpty()) {
            print(stderr, QStringLiteral("hemora-setup: ") + problem + QStringLiteral(". Nothing was changed."));
            return 2;
        }
    }

    if (upgrade) {
        if (sqlite && !QFileInfo::exists(target)) {
            print(stderr, QStringLiteral("hemora-setup: %1 does not exist; nothing to upgrade.").arg(target));
            return 1;
        }
        try {
            db::Database db = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
            // Taken while the connection is open, because the messages that use it are printed
            // after close().
            const QString where = db.describe();
            QStringList left;
            // upgradeSite gives back the version it found, and the version now reached is read
            // from the database itself. A site found at 7 and now at 9 is reported as upgraded
            // from 7 to 9; equal numbers mean there was nothing to do. Index names in left are
            // printed in either case and do not change the exit code.
            const int before = setup::upgradeSite(db, &left);
            const int now = db.schemaVersion();
            db.close();
            // Rows held twice keep these from being made until the site clears them.
            for (const QString& l : left)
                print(stderr, QStringLiteral("hemora-setup: identity index not made, rows held twice: ") + l);
            if (before == now)
                print(stdout, QStringLiteral("The site database %1 is at schema version %2; nothing to do.").arg(where).arg(now));
            else
                print(stdout, QStringLiteral("Upgraded the site database %1 from schema version %2 to %3.")
                                  .arg(where).arg(before).arg(now));
            return 0;
        } catch (const HemoraError& e) {
            print(stderr, QStringLiteral("hemora-setup: error %1: %2").arg(e.number()).arg(e.description()));
            return 1;
        }
    }

    if (addUser) {
        if (sqlite && !QFileInfo::exists(target)) {
            print(stderr, QStringLiteral("hemora-setup: %1 does not exist; a user is added to an existing site.").arg(target));
            return 1;
        }
        try {
            db::Database db = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
            // An empty text means the user was added. A text is a refusal of the input and ends
            // with code 2, while a database error arrives as a HemoraError and ends with 1.
            const QString problem = setup::addUser(db, admin);
            db.close();
            if (!problem.isEmpty()) {
                print(stderr, QStringLiteral("hemora-setup: ") + problem + QStringLiteral(". Nothing was changed."));
                return 2;
            }
            print(stdout, QStringLiteral("Added the user %1 (log on with the password given).").arg(admin.name.trimmed().toUpper()));
            return 0;
        } catch (const HemoraError& e) {
            print(stderr, QStringLiteral("hemora-setup: error %1: %2").arg(e.number()).arg(e.description()));
            return 1;
        }
    }

    // Asked before the open below, which may itself make the file; afterwards a new file could not
    // be told from the site's own. Both flags stand outside the try block because the catch needs
    // them.
    const bool fileExisted = sqlite && QFileInfo::exists(target);
    bool created = false;
    try {
        // Only this mode passes true; the other two insist that the file is already there.
        db::Database db = sqlite ? db::Database::openSqlite(target, true) : db::Database::openOdbc(target);
        const QString where = db.describe();
        const QStringList existing = setup::existingTables(db);
        if (!existing.isEmpty()) {
            print(stderr, QStringLiteral("hemora-setup: %1 already holds %2 table(s) or view(s); a new site needs "
                                         "an empty database. Nothing was changed.").arg(where).arg(existing.size()));
            return 1;
        }
        // The emptiness test above can be out of date by now if someone else is working on the
        // same database, so a false result is handled as a refusal too. Once created is true, a
        // later error, for instance in reading the version, no longer removes the file.
        created = setup::createSite(db, admin);
        if (!created) {
            print(stderr, QStringLiteral("hemora-setup: %1 is no longer empty; nothing was changed.").arg(where));
            return 1;
        }
        const int version = db.schemaVersion();
        const auto tables = schema::site().tables().size();
        db.close();
        print(stdout, QStringLiteral("Created the site database %1: schema version %2, %3 table(s).")
                          .arg(where).arg(version).arg(tables));
        if (!admin.name.isEmpty())
            print(stdout, QStringLiteral("First administrator: %1 (log on with the password given).").arg(admin.name.trimmed().toUpper()));
        return 0;
    } catch (const HemoraError& e) {
        // Removes only what this run began: a file that was there before, even an empty one,
        // stays, and so does a finished site. If createSite throws, the assignment never happens
        // and created is still false. The Database object lives inside the try block, so it is
        // already destroyed when the files are removed.
        if (sqlite && !fileExisted && !created) removeSqliteFiles(target);
        print(stderr, QStringLiteral("hemora-setup: error %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
}
