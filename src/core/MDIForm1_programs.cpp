/*
 * Runs the menu commands that start a separate program, open the configured web address or delete
 * another program's marker file. Program paths come from settings looked up at each call, and the
 * trimmed user code is the one argument passed. The functions that return a ProgramCall only put
 * path and argument together; the click commands hand the result to start, which reports a failure
 * to the person. The two marker commands share releaseMarker and differ only in setting, default
 * name and message.
 */
#include "core/MDIForm1_services.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QMainWindow>
#include <QUrl>

namespace hemora::services {

namespace {

QString userCodeText() { return hemora::vb::trim(gUserCode); }

// Callers append a file name directly, so the folder must end in a backslash: "C:\Apps" and
// "C:\Apps\" both give "C:\Apps\". An empty setting gives a lone backslash.
QString win7Folder()
{
    QString folder = hemora::vb::rtrim(settings::text(QStringLiteral("WIN7APP_PATH")));
    if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    return folder;
}

// A start reported as failed ends in the message box here and is not passed on, so the caller's
// next step still follows. The message names the path as configured, before localPath.
void start(const ProgramCall& call)
{
    if (!platform::StartProgram(localPath(call.program), call.arguments))
        platform::MsgBox(QStringLiteral("Das Programm ") + call.program + QStringLiteral(" konnte nicht gestartet werden."),
                         platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Hemora"));
}

// Releases a marker of a separate program; the deletion's failures are ignored.
void releaseMarker(const char* signature, const char* key, const char* defaultName, const char* message)
{
    Proc p(signature);
    const QString k = QString::fromLatin1(key);
    p(1, [&] {
        if (hemora::vb::rtrim(settings::text(k)).isEmpty())
            settings::setText(k, gDaylyPath + QString::fromLatin1(defaultName));
    });
    // Reads the setting again because step 1 may just have filled a blank one with the default
    // name below gDaylyPath.
    p(2, [&] { Module2::DeleteFile(localPath(settings::text(k))); });
    p(3, [&] { platform::MsgBox(QString::fromUtf8(message), platform::vbOKOnly, QStringLiteral("Hemora")); });
}

}  // namespace

ProgramCall validationProgram() { return {win7Folder() + QStringLiteral("BGR_VIDIERUNG.exe"), {userCodeText()}}; }
ProgramCall autologousProgram()
{
    return {win7Folder() + QStringLiteral("eigenblut\\hemora_eigenblut.exe"), {userCodeText()}};
}
ProgramCall sapClearingProgram() { return {settings::text(QStringLiteral("LDGA_SAPCL_EXE")), {userCodeText()}}; }
ProgramCall deliveryNoteProgram() { return {settings::text(QStringLiteral("LDGA_LSM_EXE")), {userCodeText()}}; }

void mnuHemoraVidierung_Click()
{
    Proc p("[MDIForm1] Private Sub mnuHemoraVidierung_Click()");
    p(1, [&] { start(validationProgram()); });
}

void MnuEigenblut_Click()
{
    Proc p("[MDIForm1] Private Sub MnuEigenblut_Click()");
    p(1, [&] { start(autologousProgram()); });
}

void mnuSAPCL_Click()
{
    Proc p("[MDIForm1] Private Sub mnuSAPCL_Click()");
    p(1, [&] { Module2::SetHourglass(menus::mainWindow()); });
    // The hourglass is reset in a step of its own, after the message box of a failed start has
    // been answered.
    p(2, [&] { start(sapClearingProgram()); });
    p(3, [&] { Module2::ResetHourglass(menus::mainWindow()); });
}

void mnuLDGALSM_Click()
{
    Proc p("[MDIForm1] Private Sub mnuLDGALSM_Click()");
    p(1, [&] { Module2::SetHourglass(menus::mainWindow()); });
    p(2, [&] { start(deliveryNoteProgram()); });
    p(3, [&] { Module2::ResetHourglass(menus::mainWindow()); });
}

void NETKURS_Click()
{
    // Only a web address is handed to the shell: a setting naming a local file or program opens nothing.
    const QString address = hemora::vb::trim(settings::text(QStringLiteral("LINDGAU_NETKURS_URL")));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
    platform::ShellOpen(address);
}

void mnuASTMServerFreischalten_Click()
{
    releaseMarker("[MDIForm1] Private Sub mnuASTMServerFreischalten_Click()", "ASTMSERVERCHECKDATEINAME",
                  "\\ASTMSERVER2.txt", "ASTMServer ist nun wieder frei geschalten und kann neu gestartet werden");
}

void mnuWaechterprogrammfreischalten_Click()
{
    releaseMarker("[MDIForm1] Private Sub mnuWaechterprogrammfreischalten_Click()", "WAECHTERCHECKDATEINAME",
                  "\\HEMORAWAECHTER.txt",
                  "Hemora-Wächterprogramm ist nun wieder frei geschalten und kann neu gestartet werden");
}

}  // namespace hemora::services
