// Running a program to its end, beside StartProgram (which starts one detached).
#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Runs a program without a shell and waits for its end: whether it ran to an end, its exit code and
// what it wrote (error output first). A program that cannot be started or does not end within the
// time gives ran false and the reason in message. Recorded like StartProgram while dialogs are
// scripted; then it runs only with setStartProgramsForTest on, else it gives exit code 0.
struct ProgramRun {
    bool ran = false;
    int exitCode = -1;
    QString message;
};
ProgramRun RunProgram(const QString& program, const QStringList& arguments = {}, int timeoutMs = 60000);

// The application's title (the program's own unless the application names itself otherwise).
QString ApplicationTitle();

}  // namespace platform
