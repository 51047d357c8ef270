// hemora-astmsim: the laboratory's instrument server for file-exchange analysers (CASTMServer) on a
// site database. Each run first stores the results the analyser left in the exchange folder (ASTM_COMM_DIR + ASTM_OUTFILE),
// then writes the open analyser orders of the sender (by default the site's ASTM_SENDERID1) into
// its work file "<sender>.WRK" there, which makes them "WAITR". Message boxes are answered and
// their texts printed. Never prints a password.
#include "instruments/astm/CASTMServer.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "instruments/astm/CASTMDBWork.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace hemora;

namespace {

void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-astmsim --sqlite <file> [--sender <id>] [--repeat 1]\n"
        "       hemora-astmsim --odbc <connect string>|- [--sender <id>] [--repeat 1]\n"
        "Stores the result files of the site's exchange folder (ASTM_COMM_DIR, ASTM_OUTFILE), then\n"
        "writes the sender's open orders (default: the site's ASTM_SENDERID1) into <sender>.WRK there;\n"
        "with --repeat 1 every waiting order again. With --odbc -, the connect string is read from\n"
        "standard input."));
    return 2;
}

void printBoxes()
{
    for (const QString& t : platform::script::shownPrompts()) print(stdout, QStringLiteral("Meldung: ") + t);
    platform::script::clearShown();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hemora-astmsim"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() % 2 == 0) return usage();
    const QString kind = args.at(1);
    QString target = args.at(2);
    if (kind != QLatin1String("--sqlite") && kind != QLatin1String("--odbc")) return usage();
    QString sender;
    bool repeat = false;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--sender")) sender = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--repeat")) repeat = args.at(i + 1) == QLatin1String("1");
        else return usage();
    }
    if (kind == QLatin1String("--odbc") && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    if (target.isEmpty()) return usage();
    // The server runs unattended: its boxes are answered and printed.
    platform::script::begin();
    try {
        db::Database db = kind == QLatin1String("--sqlite") ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        Module10::syspara_defaults();
        Module10::LoadSettings(db);
        if (sender.isEmpty()) sender = CASTMAllg::GetSenderID(QStringLiteral("1"), db);
        CASTMServer server(sender);
        // One claim of the folder for the run: the collection and the work file are one server's.
        if (!server.beginRun(db)) {
            for (const QString& e : server.errors()) print(stderr, QStringLiteral("hemora-astmsim: ") + e);
            return 1;
        }
        const int stored = server.collectResults(db);
        printBoxes();
        for (const QString& e : server.errors()) print(stderr, QStringLiteral("hemora-astmsim: ") + e);
        const bool sent = server.sendOpenOrders(db, repeat);
        printBoxes();
        print(stdout, QStringLiteral("Sender %1 on %2: %3 result(s) stored, orders %4 %5.")
                          .arg(sender, db.describe())
                          .arg(stored)
                          .arg(sent ? QStringLiteral("written to") : QStringLiteral("none for"), server.workFile()));
        return server.errors().isEmpty() ? 0 : 1;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-astmsim: error %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
}
