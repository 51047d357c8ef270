// hemora-astmsim: plays the laboratory's instrument server on a site database. It sends the open
// analyser orders of the sender (by default the site's ASTM_SENDERID1), which become "WAITR", and
// answers each with the given R line as a "RESULT", so that the result screens and the quick
// editor's count of open results have something to show. Never prints a password.
#include "InstrumentSimulator.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMDBWork.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace hemora;

namespace {

void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-astmsim --sqlite <file> [--sender <id>] [--result <R line>] [--ortho <pnr>:<test>:<sample>]\n"
        "       hemora-astmsim --odbc <connect string>|- [--sender <id>] [--result <R line>] [--ortho ...]\n"
        "Sends the open analyser orders of the sender (default: the site's ASTM_SENDERID1) and stores\n"
        "the R line (default \"R|1|^^^ABO|A^POS^NEG\") as the result of each. With --ortho, it also\n"
        "stores the R line as an Ortho result of that patient, test code and sample number (setting\n"
        "ASTM 3). With --odbc -, the connect string is read from standard input."));
    return 2;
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
    QString sender, rLine = QStringLiteral("R|1|^^^ABO|A^POS^NEG");
    QStringList ortho;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--sender")) sender = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--result")) rLine = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--ortho")) ortho = args.at(i + 1).split(QLatin1Char(':'));
        else return usage();
    }
    if (kind == QLatin1String("--odbc") && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    if (target.isEmpty() || (!ortho.isEmpty() && ortho.size() != 3)) return usage();
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    try {
        db::Database db = kind == QLatin1String("--sqlite") ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        if (sender.isEmpty()) sender = CASTMAllg::GetSenderID(QStringLiteral("1"), db);
        sim::InstrumentSimulator simulator(sender);
        const auto sent = simulator.sendOpenOrders(db);
        if (!simulator.lastError().isEmpty()) print(stderr, QStringLiteral("hemora-astmsim: ") + simulator.lastError());
        int answered = 0;
        for (const sim::SentOrder& order : sent) {
            if (simulator.storeResult(order.sample.kisnr, rLine, db)) ++answered;
            else print(stderr, QStringLiteral("hemora-astmsim: ") + simulator.lastError());
        }
        bool orthoStored = true;
        if (!ortho.isEmpty()) {
            orthoStored = simulator.storeOrthoResult(ortho.at(0), ortho.at(1), ortho.at(2), rLine, db);
            if (!orthoStored) print(stderr, QStringLiteral("hemora-astmsim: ") + simulator.lastError());
        }
        print(stdout, QStringLiteral("Sender %1 on %2: %3 order(s) sent, %4 result(s) stored%5.")
                          .arg(sender, db.describe())
                          .arg(sent.size())
                          .arg(answered)
                          .arg(ortho.isEmpty() ? QString() : orthoStored ? QStringLiteral(", one Ortho result stored")
                                                                         : QStringLiteral(", the Ortho result not stored")));
        return answered == static_cast<int>(sent.size()) && orthoStored ? 0 : 1;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-astmsim: error %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
}
