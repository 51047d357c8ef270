/*
 * Plays the analyser's side of a file exchange: work() reads one work file, carries the current P
 * line along, and hands each O line with it to resultFor(), which looks the test up in answers_
 * and builds the message. Writing then takes one of two paths. With "*" in the pattern, nextName()
 * numbers a new file for each answer; without it, fixedName() gives the one name and
 * answerfile::put queues what cannot go in yet. Answers have to be registered before work() runs,
 * since an O line without one is skipped.
 */
#include "AnalyserSimulator.h"

#include "AnswerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace hemora::sim {

namespace {

QTextCodec* ansi() { return QTextCodec::codecForName("Windows-1252"); }

// Field n (1-based) of a record, "" when the record has fewer.
QString field(const QString& record, int n)
{
    // Field 5 of "O|1|77||^^^AB0" is index 4 of the split, "^^^AB0". The caller must pass n of at
    // least 1; only the upper end is checked.
    const QStringList f = record.split(QLatin1Char('|'));
    return n <= f.size() ? f.at(n - 1) : QString();
}

}  // namespace

AnalyserSimulator::AnalyserSimulator(QString sender, QString folder, QString pattern)
    : sender_(std::move(sender)), folder_(std::move(folder)), pattern_(std::move(pattern))
{
}

QString AnalyserSimulator::nextName()
{
    // With "*.txt" the first pass gives "R000001.txt"; if that file exists, the loop counts on to
    // "R000002.txt". sequence_ lives as long as the object, so later runs continue the count.
    for (;;) {
        QString name = pattern_;
        const QString stem = QStringLiteral("R%1").arg(++sequence_, 6, 10, QLatin1Char('0'));
        if (name.contains(QLatin1Char('*'))) name.replace(QLatin1Char('*'), stem);
        name.replace(QLatin1Char('?'), QLatin1Char('X'));
        // One fixed name: an answer waits beside it while the server has not taken the last one.
        if (!pattern_.contains(QLatin1Char('*')) || !QFileInfo::exists(QDir(folder_).filePath(name))) return name;
    }
}

QString AnalyserSimulator::fixedName() const
{
    if (pattern_.contains(QLatin1Char('*'))) return QString();
    QString name = pattern_;
    return name.replace(QLatin1Char('?'), QLatin1Char('X'));
}

int AnalyserSimulator::waiting() const
{
    const QString name = fixedName();
    return name.isEmpty() ? 0 : static_cast<int>(answerfile::waiting(folder_, name).size());
}

QByteArray AnalyserSimulator::resultFor(const QString& pLine, const QString& oLine) const
{
    const QString testId = field(oLine, 5);
    const QStringList parts = testId.split(QLatin1Char('^'));
    // "^^^AB0^001" splits into three empty parts, "AB0" and "001", so index 3 is the code. Fewer
    // than four parts give an empty code.
    const QString code = parts.size() >= 4 ? parts.at(3) : QString();
    const auto a = answers_.constFind(code);
    // Empty bytes can stand for "unknown test" because a built message has at least its H and L
    // lines.
    if (a == answers_.constEnd()) return {};
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("H|\\^&|||") + sender_ + QStringLiteral("|||||||P|1") + crlf + pLine + crlf + oLine + crlf;
    text += QStringLiteral("R|1|") + (a->testId.isEmpty() ? testId : a->testId) + QLatin1Char('|') +
            a->components.join(QLatin1Char('^')) + crlf;
    for (const auto& [pos, score] : a->m) text += QStringLiteral("M|") + pos + QStringLiteral("||||") + score + crlf;
    text += QStringLiteral("L|1|N") + crlf;
    return ansi()->fromUnicode(text);
}

QStringList AnalyserSimulator::work(const QString& workFile)
{
    QStringList written;
    // An answer that waited goes in first, once the server has renamed the one before it.
    if (const QString name = fixedName(); !name.isEmpty() && !answerfile::moveWaitingIn(folder_, name).isEmpty())
        written << name;
    QFile in(workFile);
    if (!in.open(QIODevice::ReadOnly)) return written;
    const QString text = ansi()->toUnicode(in.readAll());
    in.close();
    // QFile::rename does not overwrite, so the ".taken" file of an earlier run has to go first.
    QFile::remove(workFile + QStringLiteral(".taken"));
    QFile::rename(workFile, workFile + QStringLiteral(".taken"));

    QString pLine;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // The P line stays in force for all O lines up to the next P line.
        if (line.startsWith(QLatin1Char('P'))) pLine = line;
        if (!line.startsWith(QLatin1Char('O'))) continue;
        const QByteArray result = resultFor(pLine, line);
        if (result.isEmpty()) continue;
        // Written beside and renamed in: the server never sees half a file, and never loses one.
        QString name = nextName();
        // Two answers in one run with a fixed name: the first goes in if the name is free, the
        // second waits and is left out of the returned names.
        if (!fixedName().isEmpty()) {
            if (answerfile::put(folder_, name, result)) written << name;
            continue;
        }
        PeerFile out(QDir(folder_).filePath(name));
        out.write(result);
        while (!out.tryMoveIn(QDir(folder_).filePath(name))) name = nextName();  // taken meanwhile: the next name
        written << name;
    }
    return written;
}

}  // namespace hemora::sim
