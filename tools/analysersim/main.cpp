// hemora-analysersim: plays a blood-bank analyser beside hemora-astmsim. It takes the instrument
// server's work file from the exchange folder and answers each order whose analyser test code it
// was given with a result file named by the exchange file pattern; with a fixed name, an answer
// waits beside it until the server has taken the last one, and a later run moves it in.
#include "AnalyserSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-analysersim --folder <exchange folder> --work <work file name> [--pattern <*.UPL>]\n"
        "         [--sender <id>] [--answer <test code>=<c1^c2^...>]... [--ortho <test code>=<test id>;<pos>:<score>,...]...\n"
        "Answers each order of the work file whose analyser test code (component 4 of O field 5) it\n"
        "was given with a result file in the folder: --answer gives the R line's components, --ortho\n"
        "the R line's test id and M records (position and score) of an Ortho run."));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() % 2 == 0) return usage();
    QString folder, work, pattern = QStringLiteral("*.UPL"), sender = QStringLiteral("ANALYSER");
    QList<QPair<QString, hemora::sim::AnalyserAnswer>> answers;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString key = args.at(i), value = args.at(i + 1);
        if (key == QLatin1String("--folder")) folder = value;
        else if (key == QLatin1String("--work")) work = value;
        else if (key == QLatin1String("--pattern")) pattern = value;
        else if (key == QLatin1String("--sender")) sender = value;
        else if (key == QLatin1String("--answer") || key == QLatin1String("--ortho")) {
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            if (eq <= 0) return usage();
            hemora::sim::AnalyserAnswer a;
            const QString rest = value.mid(eq + 1);
            if (key == QLatin1String("--answer")) {
                a.components = rest.split(QLatin1Char('^'));
            } else {
                a.testId = rest.section(QLatin1Char(';'), 0, 0);
                for (const QString& m : rest.section(QLatin1Char(';'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    a.m.append({m.section(QLatin1Char(':'), 0, 0), m.section(QLatin1Char(':'), 1)});
            }
            answers.append({value.left(eq), a});
        } else {
            return usage();
        }
    }
    // A work file is a name inside the exchange folder, never a path elsewhere.
    if (folder.isEmpty() || work.isEmpty() || work.contains(QLatin1Char('/')) || work.contains(QLatin1Char('\\')) ||
        pattern.contains(QLatin1Char('/')) || pattern.contains(QLatin1Char('\\')))
        return usage();
    hemora::sim::AnalyserSimulator analyser(sender, folder, pattern);
    for (const auto& [code, a] : answers) analyser.answer(code, a);
    const QStringList written = analyser.work(QDir(folder).filePath(work));
    print(stdout, QStringLiteral("Analyser %1: %2 result file(s) written%3, %4 waiting for the server to take the last one.")
                      .arg(sender).arg(written.size())
                      .arg(written.isEmpty() ? QString() : QStringLiteral(": ") + written.join(QStringLiteral(", ")))
                      .arg(analyser.waiting()));
    return 0;
}
