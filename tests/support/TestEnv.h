// Shared test environment: a private workstation folder, scripted dialogs, scripted error choices.
#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace hemora::test {

// Called once by the test main: sets HEMORA_HOME to a fresh folder and makes ErrDesk's
// "end the program" throw instead of ending the test run; an unscripted error window fails the test.
void installEnvironment();
// Test mode of the error handler: an error window without a scripted choice fails the test.
void failOnUnscriptedErrors();
// The workstation folder of this test run.
QString homeFolder();

// Thrown in tests where the program would end (error choice 3).
struct ProgramEnded {};

}  // namespace hemora::test
