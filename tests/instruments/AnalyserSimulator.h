// A simulated analyser, the instrument server's peer, written from the record format alone: it
// takes the work file the server wrote (H, P, O and L lines, CR LF, Windows-1252), and answers
// each O record whose test it knows with a result file in the exchange folder, named by the
// exchange file pattern ("*" and "?" filled in): an H line with its own sender in field 5, the P
// and O lines as received, one R line per result (field 3 the test id, field 4 the components
// joined by "^"), M lines for an Ortho run, and "L|1|N". No frames, no checksums. It shares no
// code with the program's parser. With a fixed name an answer never replaces one the server has not
// taken: it waits beside it (AnswerFile.h) and goes in on a later run.
#pragma once
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace hemora::sim {

struct AnalyserAnswer {
    QStringList components;  // R field 4
    QString testId;          // R field 3; empty: the O record's field 5
    QList<QPair<QString, QString>> m;  // M records: position (field 2) and score (field 6)
};

class AnalyserSimulator {
public:
    // folder: the exchange folder; pattern: the exchange file's name or wildcard pattern.
    AnalyserSimulator(QString sender, QString folder, QString pattern);

    // The answer to the O records of an analyser test code (component 4 of O field 5).
    void answer(const QString& testCode, const AnalyserAnswer& a) { answers_[testCode] = a; }
    // Reads the work file, answers its O records and takes the file away (renamed "<name>.taken").
    // First moves an answer that waits for the fixed name in, when the server took the last one.
    // The names of the result files moved in; an O record of an unknown test gets no answer.
    QStringList work(const QString& workFile);
    // The answers that wait for the fixed name (0 with a wildcard pattern).
    int waiting() const;
    // The result message for one P and O line, or "" when the test is unknown.
    QByteArray resultFor(const QString& pLine, const QString& oLine) const;

private:
    QString nextName();
    QString fixedName() const;  // the fixed name, "" with a wildcard pattern

    QString sender_, folder_, pattern_;
    QMap<QString, AnalyserAnswer> answers_;
    int sequence_ = 0;
};

}  // namespace hemora::sim
