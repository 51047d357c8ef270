// Scripted message and input boxes, and the workstation folder.
#include "platform/Platform.h"
#include "platform/FileDialog.h"
#include "EnvGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using hemora::test::EnvGuard;

// Runs each row with nothing queued, so the result comes only from the flags. The vbDefaultButtonN
// flag picks a button by its position in the box: vbYesNoCancel with vbDefaultButton3 gives
// vbCancel, and no such flag means the first button. Icon and modality flags must not affect the
// choice.
TEST(ScriptedMsgBox, UnansweredBoxReturnsItsDefaultButton)
{
    struct Case { int buttons; int expected; };
    const Case cases[] = {
        {vbOKOnly, vbOK},
        {vbOKCancel, vbOK},
        {vbOKCancel | vbDefaultButton2, vbCancel},
        {vbAbortRetryIgnore, vbAbort},
        {vbAbortRetryIgnore | vbDefaultButton2, vbRetry},
        {vbAbortRetryIgnore | vbDefaultButton3, vbIgnore},
        {vbYesNoCancel | vbQuestion, vbYes},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbYesNo | vbQuestion | vbDefaultButton2, vbNo},
        {vbYesNo | vbCritical | vbSystemModal, vbYes},
        {vbRetryCancel | vbExclamation | vbDefaultButton2, vbCancel},
        // A default button the box does not have falls back to the first.
        {vbYesNo | vbDefaultButton3, vbYes},
        {vbOKOnly | vbDefaultButton2, vbOK},
    };
    ScriptedDialogs dialogs;
    // Streaming the flags names the failing row, as every row is checked by this one line.
    for (const Case& c : cases) EXPECT_EQ(MsgBox(QStringLiteral("Frage"), c.buttons), c.expected) << c.buttons;
}

// Message and input boxes draw on separate answers: the text is queued after both button answers,
// yet the input box shown between the two message boxes gets "4711" and the second message box
// still gets vbCancel.
TEST(ScriptedMsgBox, AnswersAreTakenInOrderAndEveryBoxIsRecorded)
{
    ScriptedDialogs dialogs;
    script::answer(vbNo);
    script::answer(vbCancel);
    script::answerText(QStringLiteral("4711"));

    EXPECT_EQ(MsgBox(QStringLiteral("Konserve ausgeben?"), vbYesNo | vbQuestion, QStringLiteral("Ausgabe")), vbNo);
    EXPECT_EQ(InputBox(QStringLiteral("Konservennummer:"), QStringLiteral("Suche"), QStringLiteral("0")),
              QStringLiteral("4711"));
    EXPECT_EQ(MsgBox(QStringLiteral("Abbrechen?"), vbOKCancel), vbCancel);
    // Queues used up: default button, and "" for an input box (as a cancelled one).
    EXPECT_EQ(MsgBox(QStringLiteral("Gespeichert."), vbOKOnly | vbInformation), vbOK);
    EXPECT_EQ(InputBox(QStringLiteral("Grund:")), QString());

    const auto& shown = script::shown();
    // Stops the test on a wrong count, since the indexed checks below would otherwise read past
    // the end of the list.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0].kind, QStringLiteral("MsgBox"));
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Konserve ausgeben?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Ausgabe"));
    EXPECT_EQ(shown[0].buttons, vbYesNo | vbQuestion);
    // The record keeps a message box's answer as the button's number in text form, so one field
    // serves both kinds of box.
    EXPECT_EQ(shown[0].answer, QString::number(vbNo));
    EXPECT_EQ(shown[1].kind, QStringLiteral("InputBox"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Suche"));
    EXPECT_EQ(shown[1].answer, QStringLiteral("4711"));
    EXPECT_FALSE(shown[3].title.isEmpty());  // no title given: the program's
    EXPECT_EQ(script::shownPrompts(),
              QStringList({"Konserve ausgeben?", "Konservennummer:", "Abbrechen?", "Gespeichert.", "Grund:"}));

    script::clearShown();
    EXPECT_TRUE(script::shown().isEmpty());
}

// Only the end of the outermost script resets the state. The inner one leaves scripting active and
// the record readable, so a helper with its own script can run inside a scripted test.
TEST(ScriptedMsgBox, NestedScriptsKeepStateUntilTheOuterEnds)
{
    {
        ScriptedDialogs outer;
        script::answer(vbNo);
        {
            ScriptedDialogs inner;
            MsgBox(QStringLiteral("innen"), vbYesNo);
        }
        EXPECT_TRUE(script::active());
        EXPECT_EQ(script::shownPrompts(), QStringList{QStringLiteral("innen")});
        script::answer(vbNo);  // left unused: must not leak into the next script
    }
    EXPECT_FALSE(script::active());
    ScriptedDialogs again;
    EXPECT_TRUE(script::shown().isEmpty());
    // The default vbYes shows that the leftover vbNo is gone; had it survived, it would be
    // returned here.
    EXPECT_EQ(MsgBox(QStringLiteral("neu"), vbYesNo), vbYes);
}

TEST(ProgramFolder, ComesFromHemoraHomeWithoutTrailingSeparators)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The expected value is cleaned too, so that the comparison does not depend on how the
    // temporary path is spelled.
    const QString base = QDir::cleanPath(dir.path());
    // Declared after the directory, so the variable is restored before the directory is removed.
    EnvGuard home("HEMORA_HOME");
    for (const QString& spelled : {base, base + "/", base + "//", base + "/./"}) {
        home.set(spelled.toLocal8Bit());
        EXPECT_EQ(ProgramFolder(), base) << spelled.toStdString();
        EXPECT_EQ(ProgramFile(QStringLiteral("HEMORA.EPT")), base + QStringLiteral("/HEMORA.EPT"));
    }
    // The root is the one folder that keeps its slash, and joining a file name must not double it:
    // "/x.log", not "//x.log".
    home.set("/");
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/"));
    EXPECT_EQ(ProgramFile(QStringLiteral("x.log")), QStringLiteral("/x.log"));
}

// An empty variable counts the same as an unset one. The folder must follow the variable on each
// call, as the test changes it between calls within one process.
TEST(ProgramFolder, WithoutHemoraHomeIsTheExecutablesFolder)
{
    EnvGuard home("HEMORA_HOME");
    home.unset();
    EXPECT_EQ(ProgramFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    home.set("");
    EXPECT_EQ(ProgramFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    EXPECT_FALSE(ProgramFolder().endsWith(QLatin1Char('/')));
}

// A queued cancel and an empty queue look the same to the caller: both give nullopt. The three
// calls cover a chosen file, an explicit cancel and nothing queued, in that order.
TEST(ScriptedFileDialog, AnswersInOrderCancelsWhenNothingIsQueuedAndIsRecorded)
{
    ScriptedDialogs dialogs;
    script::answerFile(QStringLiteral("/daten/lauf1.upl"));
    script::cancelFile();
    const QString filter = QStringLiteral("Importdatei (*.upl)|*.upl");
    EXPECT_EQ(GetOpenFileName(QStringLiteral("Orthodatei einlesen"), QStringLiteral("/daten/"), QStringLiteral("*.upl"), filter),
              std::optional<QString>(QStringLiteral("/daten/lauf1.upl")));
    EXPECT_EQ(GetOpenFileName(QStringLiteral("Orthodatei einlesen"), QStringLiteral("/daten/"), QStringLiteral("*.upl"), filter),
              std::nullopt);
    EXPECT_EQ(GetOpenFileName(QStringLiteral("Datei"), QStringLiteral("/x"), QString(), filter), std::nullopt);
    const auto& shown = script::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, QStringLiteral("OpenFile"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Orthodatei einlesen"));
    // For a file dialog the prompt field holds the start folder.
    EXPECT_EQ(shown[0].prompt, QStringLiteral("/daten/"));
    EXPECT_EQ(shown[0].answer, QStringLiteral("/daten/lauf1.upl"));
    // The buttons field carries the outcome here, vbOK for a chosen file and vbCancel otherwise,
    // unlike a message box, where it holds the flags passed in.
    EXPECT_EQ(shown[0].buttons, vbOK);
    EXPECT_EQ(shown[1].buttons, vbCancel);
    EXPECT_TRUE(shown[1].answer.isEmpty());
    EXPECT_EQ(shown[2].title, QStringLiteral("Datei"));
}

// The inner block ends the first script with its file answer unused. The second script must start
// with an empty queue, so its dialog is cancelled instead of returning the old path.
TEST(ScriptedFileDialog, QueuedAnswersEndWithTheScript)
{
    {
        ScriptedDialogs dialogs;
        script::answerFile(QStringLiteral("/daten/alt.upl"));
    }
    ScriptedDialogs dialogs;
    EXPECT_EQ(GetOpenFileName(QStringLiteral("T"), QString(), QString(), QString()), std::nullopt);
}
