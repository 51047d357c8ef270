// A workstation that does one of the program's writes over and over, through the program's own
// procedures, and acknowledges each on standard output once it has been committed. The reliability
// tests kill it at random moments, or run several at once on one database.
//   hemora-reliability-child --sqlite <file> | --odbc -   <write> [count]
// writes: patdat[:first copy number] (a versioned admission row), patnr[:key letter] (a patient
// number), lfdnr (a day number)
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace hemora;

namespace {

// Acknowledged only after the write returned: the line reaches the pipe at once.
void ack(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, b.constData(), size_t(b.size())) != b.size()) std::exit(4);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) return 2;
    QTemporaryDir home;
    qputenv("HEMORA_HOME", home.path().toLocal8Bit());
    gLogPatdat = QStringLiteral("\\PATDAT.LOG");
    settings::applyBuiltIns();
    platform::script::begin();
    // A write that fails is no kill: it ends the run with its protocol, for the test to show.
    ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        std::fputs(qPrintable(protocol), stderr);
        std::exit(3);
    });
    QString target = args.at(2);
    if (target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    db::Database db = args.at(1) == QLatin1String("--sqlite") ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
    // "write" or "write:argument": patnr takes its key letter, patdat the first number of its copies.
    const QString write = args.at(3).section(QLatin1Char(':'), 0, 0);
    const QString argument = args.at(3).section(QLatin1Char(':'), 1);
    const long count = args.size() > 4 ? args.at(4).toLong() : -1;
    for (long i = 0; count < 0 || i < count; ++i) {
        if (write == QLatin1String("patdat")) {
            // Ten admissions copied to new versions in turn; the case number says which write it was.
            const QString pnr = QStringLiteral("K%1").arg(i % 10, 7, 10, QLatin1Char('0'));
            const QString copy = QString::number(argument.toLongLong() + i);
            QString tagesnummer, intnumm, hb;
            Module5::write_to_Patdat(pnr, QStringLiteral("0001"), QStringLiteral("A"), QStringLiteral("0"), copy, 0, tagesnummer,
                                     QString(), intnumm, QString(), hb, QString(), QString(), QString(), QString(), db);
            ack(pnr + QLatin1Char(' ') + copy);
        } else if (write == QLatin1String("patnr")) {
            // One key letter, or all 26 in turn (a month has 999 numbers a letter).
            QString key = argument.isEmpty() ? QString(QChar(char16_t(u'A' + i % 26))) : argument;
            Module10::patient_nr_new(key, db);
            ack(key);
        } else if (write == QLatin1String("lfdnr")) {
            QString nr;
            Module7::get_new_lfdnr(nr, db);
            ack(nr);
        } else {
            return 2;
        }
    }
    return 0;
}
