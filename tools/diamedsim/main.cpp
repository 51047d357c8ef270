// hemora-diamedsim: plays the DiaMed gel-card reader on a site database. For every admission whose
// blood-group determination still lacks a reading it writes the four cards of the reader's tests
// into one result file of the given folder (the workstations' DIAMED\DIA_DATA), with the master's
// group and Rh where the master has one, else the group and Rh given. Never prints a password.
#include "DiaMedSimulator.h"
#include "core/Db.h"
#include "core/HemoraError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <cstdio>

using namespace hemora;
namespace sim = hemora::test::diamed;

namespace {

// Takes text without a line end and adds it.
void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

// Gives 2 for a wrong call, so that scripts can tell it from 1, a failed run.
int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-diamedsim --sqlite <file>|--odbc <connect string>|- --folder <dir> [--name <file.txt>]\n"
        "                        [--group A|B|AB|O] [--rh pos|neg] [--screen negativ|positiv]\n"
        "Writes the cards of the open blood-group determinations as a DiaMed result file into the folder.\n"
        "With --odbc -, the connect string is read from standard input."));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hemora-diamedsim"));
    const QStringList args = QCoreApplication::arguments();
    // The database pair and --folder are required, which with the program name makes 5; complete
    // pairs keep the count odd.
    if (args.size() < 5 || args.size() % 2 == 0) return usage();
    const QString kind = args.at(1);
    QString target = args.at(2);
    if (kind != QLatin1String("--sqlite") && kind != QLatin1String("--odbc")) return usage();
    QString folder, name = QStringLiteral("diamed_%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    // Starts with the simulator's own values, which the options below overwrite. Every admission
    // begins as a copy of it.
    sim::Patient defaults;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        const QString& v = args.at(i + 1);
        if (args.at(i) == QLatin1String("--folder")) folder = v;
        else if (args.at(i) == QLatin1String("--name")) name = v;
        else if (args.at(i) == QLatin1String("--group")) defaults.group = v;
        else if (args.at(i) == QLatin1String("--rh")) defaults.rhPositive = v != QLatin1String("neg");
        else if (args.at(i) == QLatin1String("--screen")) defaults.screen = v;
        else return usage();
    }
    // Only the first input line is read, and only for --odbc; with --sqlite a "-" stays an
    // ordinary file name.
    if (kind == QLatin1String("--odbc") && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    // Rejecting both kinds of slash keeps the result file directly in the given folder.
    if (target.isEmpty() || folder.isEmpty() || !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return usage();
    try {
        db::Database db = kind == QLatin1String("--sqlite") ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        // An admission counts as open when either code is still 0, so one with only code1 filled
        // is picked up again. It also needs active rows in Patdat and patstamm. DISTINCT merges
        // rows that agree in all four columns, so several open rows of one admission give one set
        // of cards.
        const db::Recordset rs = db.query(QStringLiteral(
            "SELECT DISTINCT b.pnr, b.aufnahme, s.name, s.bgr FROM patbgr_a b, Patdat d, patstamm s WHERE b.aktiv = -1 AND "
            "(b.code1 = 0 OR b.code2 = 0) AND d.pnr = b.pnr AND d.aufnahme = b.aufnahme AND d.aktiv = -1 AND s.pnr = b.pnr "
            "AND s.aktiv = -1 ORDER BY b.pnr, b.aufnahme"));
        QList<sim::Card> cards;
        // Derives the first card number from the clock: at second 1700123456 the remainder is
        // 123456 and the start 1234560. The remainder keeps the product below 10 million, well
        // inside an int.
        int nextCard = static_cast<int>(QDateTime::currentSecsSinceEpoch() % 1000000) * 10;
        for (const auto& row : rs.rows()) {
            // A fresh copy for each row, so the group and Rh of one patient's master do not carry
            // over to the next.
            sim::Patient p = defaults;
            p.pnr = row.at(0).toString().trimmed();
            p.aufnahme = row.at(1).toString().trimmed();
            p.surname = row.at(2).toString().trimmed();
            // Kept untrimmed because the group and Rh are read by position: "A + CcDee" has the
            // group in the first two characters and the sign in the third.
            const QString master = row.at(3).toString();
            // At least three characters after trimming ensure that index 2 exists; a shorter or
            // empty value leaves the defaults in place.
            if (master.trimmed().size() >= 3) {
                const QString g = master.left(2).trimmed();
                // The master writes group O with the digit 0, the cards use the letter. "0 -" thus
                // becomes O and, by the next line, Rh negative; a third character other than "-"
                // counts as positive.
                p.group = g == QLatin1String("0") ? QStringLiteral("O") : g;
                p.rhPositive = master.at(2) != QLatin1Char('-');
            }
            cards << sim::cardsFor(p, nextCard);
        }
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        // One time is taken for the whole run, so all cards carry the same reading and evaluation
        // time.
        for (sim::Card& c : cards) c.readAt = c.evaluatedAt = now;
        const QString path = sim::writeResultFile(folder, name, cards);
        // A file of that name not yet taken over is never replaced: the new one waits beside it.
        const bool waits = !path.endsWith(name);
        // The last two texts go in through one arg call, so a percent sign in the path is not
        // taken for a placeholder. A waiting file also ends with exit code 0.
        print(stdout, QStringLiteral("%1 card(s) of %2 admission(s) %3 %4.")
                          .arg(cards.size())
                          .arg(rs.RecordCount())
                          .arg(waits ? QStringLiteral("waiting, until the last file is taken over, as") : QStringLiteral("written to"), path));
        return 0;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-diamedsim: error %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("hemora-diamedsim: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}
