/*
 * Drives the error desk from the moment a procedure is entered to the choice the user makes, and
 * checks what it leaves behind: call stack lines, protocol bytes, window contents, dialogs, print
 * jobs and mail calls. The tests share one ErrDesk instance, so the fixture resets it, pins the
 * clock and deletes the protocol files around them. A typical test registers call stack lines,
 * raises an error with a scripted choice, then reads the window or the files. A derived fixture
 * lets errors wait for real, with timers pressing the buttons. The last tests cover exceptions
 * that escape an event handler and the toolkit's German button texts.
 */
#include "core/ErrDesk.h"
#include "core/Clock.h"
#include "core/ErrDeskWindow.h"
#include "core/HemoraApplication.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <thread>

using namespace hemora;

namespace {
// Shows as 14:07:09 in call stack lines. Day and month differ, so a swapped order would be
// noticed: the protocol prints this date month first, as 03-05-2024.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// A file that can't be opened reads as empty, so a comparison with non-empty bytes fails for a
// missing file too.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when f goes out of scope, so the bytes are on
// disk for the code under test once this returns. ASSERT_TRUE leaves only this helper; a calling
// test runs on after a failure.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The text expected when no test has called SetProgInfo. It is built from the platform's version
// numbers, so a new version doesn't break the tests.
QString defaultProgInfo()
{
    return QStringLiteral("hemora  V%1.%2.%3")
        .arg(platform::VersionMajor())
        .arg(platform::VersionMinor())
        .arg(platform::VersionRevision());
}

// The desk outlives each test, so state left in it would reach the next one. It is therefore reset
// on both sides of a test, and tests needing a fresh desk halfway call resetForTest themselves.
struct ErrDeskTest : testing::Test {
    ErrDesk& desk = ErrDesk::instance();
    platform::ScriptedDialogs dialogs;

    void SetUp() override
    {
        desk.resetForTest();
        // With the time pinned, whole call stack lines and protocols can be compared as exact
        // text.
        clock::setForTest([] { return kNow; });
        // Errors append to the first file, and an existing second file makes saving ask a
        // question, so leftovers of either would change the results of the next test.
        QFile::remove(desk.eptPath());
        QFile::remove(desk.errPath());
    }
    void TearDown() override
    {
        desk.resetForTest();
        // An empty function hands the time back to the wall clock.
        clock::setForTest({});
    }

    // One error in "[modTest] Sub work(...)", step 2, answered with the given choice.
    int raise(int choice, int mask = 255, long number = err::FileNotFound,
              const QString& description = err::text(err::FileNotFound))
    {
        // The choice has to be queued before OnError asks for it; with none queued, OnError would
        // answer 2 and report the error to the test run.
        desk.scriptChoices({choice});
        // Number, text and step reach the desk here, since OnError itself is given only module,
        // procedure and mask.
        desk.setCurrentError(number, description, 2);
        return ErrDesk::OnError(QStringLiteral("modTest"), QStringLiteral("work"), mask);
    }

    // Finds a widget of the desk's window by object name, and gives null when there is no window
    // yet or no such widget of type W. Most callers use the result unchecked, so they must raise
    // an error first.
    template <class W = QWidget>
    W* child(const char* name)
    {
        return desk.window() ? desk.window()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST_F(ErrDeskTest, TheListPutsNewLinesInFrontParametersSecondAndKeepsTheLast40)
{
    ErrDesk::CallStack(QStringLiteral("[m] Sub first()"));
    ASSERT_EQ(desk.callStackLines(), QStringList{"14:07:09 [m] Sub first()"});

    // Parameters registered last first stand in declared order below their procedure.
    ErrDesk::CallStack(QStringLiteral("[m] Sub f(a As String, b As Long)"));
    // Each parameter goes directly below the newest procedure line, pushing earlier ones down.
    // Registering b and then a therefore gives f, a, b.
    ErrDesk::CallStackParam(QStringLiteral("b"), 5);
    ErrDesk::CallStackParam(QStringLiteral("a"), QStringLiteral("x"));
    EXPECT_EQ(desk.callStackLines(), QStringList({"14:07:09 [m] Sub f(a As String, b As Long)", "\ta:\tx", "\tb:\t5",
                                                  "14:07:09 [m] Sub first()"}));

    // Four lines are there already, so 36 more reach the limit of 40 exactly and the oldest line
    // is still present.
    for (int i = 0; i < 36; ++i) ErrDesk::CallStack(QStringLiteral("[m] Sub p%1()").arg(i));
    ASSERT_EQ(desk.lines().size(), 40u);
    EXPECT_EQ(desk.lines().back(), "14:07:09 [m] Sub first()");

    // A procedure line pushes out the oldest; so does a parameter line, which goes second.
    ErrDesk::CallStack(QStringLiteral("[m] Sub p36()"));
    // The 41st line drops \"first\", which leaves b, the last line of f, at the end.
    ASSERT_EQ(desk.lines().size(), 40u);
    EXPECT_EQ(desk.lines().back(), "\tb:\t5");
    ErrDesk::CallStackParam(QStringLiteral("n"), nullParam);
    ASSERT_EQ(desk.lines().size(), 40u);
    EXPECT_EQ(desk.lines()[0], "14:07:09 [m] Sub p36()");
    EXPECT_EQ(desk.lines()[1], "\tn:\t[NULL]");
    EXPECT_EQ(desk.lines().back(), "\ta:\tx");

    // A procedure entered registers its line and parameters at once, as one by one: in declared
    // order on top, the oldest lines pushed out.
    {
        const Proc p("[m] Sub g(c As String, d As Long, e As String)", {{"c", "y"}, {"d", 7}, {"e", "z"}});
        ASSERT_EQ(desk.lines().size(), 40u);
        EXPECT_EQ(desk.callStackLines().mid(0, 5), QStringList({"14:07:09 [m] Sub g(c As String, d As Long, e As String)", "\tc:\ty", "\td:\t7",
                                                       "\te:\tz", "14:07:09 [m] Sub p36()"}));
        // Four new lines push out four old ones: a, f, p0 and p1. That makes p2 the oldest line
        // left.
        EXPECT_EQ(desk.lines().back(), "14:07:09 [m] Sub p2()");
    }
}

TEST_F(ErrDeskTest, ProcedureEntriesKeepTextsBeyondAscii)
{
    // Umlauts stand in the procedure text, the parameter name and the value, as each could be
    // converted on its own path.
    Proc p("[frmÄnderung] Sub prüfe(Größe As String)", {{"Größe", QStringLiteral("groß")}});
    EXPECT_EQ(desk.callStackLines(),
              QStringList({"14:07:09 [frmÄnderung] Sub prüfe(Größe As String)", "\tGröße:\tgroß"}));
}

TEST_F(ErrDeskTest, WithoutTheClockTheTimeOfEntryIsTheWallClock)
{
    clock::setForTest({});
    ErrDesk::CallStack(QStringLiteral("[m] Sub f()"));
    const QString line = desk.callStackLines().value(0);
    // The actual time can't be known in advance, so only its shape is checked, anchored at both
    // ends to rule out extra text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2]\\d:[0-5]\\d:[0-5]\\d \\[m\\] Sub f\\(\\)$")).match(line).hasMatch())
        << line.toStdString();
}

TEST_F(ErrDeskTest, ParameterValueTexts)
{
    QTimer timer;
    // A null pointer with an object type reads [NOTHING], while a bare nullptr reads [NULL], so
    // the variant's type decides and not only the null value.
    QObject* nothing = nullptr;
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), "[EMPTY]"},
        {QStringList{"a"}, "[ARRAY]"},
        {QVariantList{1, 2}, "[ARRAY]"},
        {QVariant::fromValue(nullptr), "[NULL]"},
        {QVariant::fromValue(nothing), "[NOTHING]"},
        {QVariant::fromValue(static_cast<QObject*>(&timer)), "[OBJECT:QTimer]"},
        {42, "42"},
        {true, "Wahr"},
        {false, "Falsch"},
        {QStringLiteral("Müller"), "Müller"},
        {QDate(2024, 1, 31), "31.01.2024"},
    };
    for (const auto& c : cases) {
        // A fresh procedure line for each case puts the parameter registered next at index 1,
        // whatever earlier cases left in the list.
        ErrDesk::CallStack(QStringLiteral("[m] Sub f(v As Variant)"));
        ErrDesk::CallStackParam(QStringLiteral("v"), c.value);
        EXPECT_EQ(desk.callStackLines().value(1), "\tv:\t" + c.text) << c.text.toStdString();
    }
    // objParam stands for an object without giving its value; it shows as [TYPE], unlike a QObject
    // pointer, which shows its class name.
    ErrDesk::CallStackParam(QStringLiteral("db"), objParam);
    EXPECT_EQ(desk.callStackLines().value(1), "\tdb:\t[TYPE]");

    // A password or connect string never shows, whichever way it is registered, also when the
    // same names are registered again (their verdict then kept).
    for (int again = 0; again < 2; ++again) {
        Proc p("[Module3] Sub logon(sUser As String, sPwd As String, sConnect As String)",
               {{"sUser", "meier"}, {"sPwd", "geheim"}, {"sConnect", "DSN=x;PWD=geheim"}});
        // Registered singly after the procedure was entered, so it lands above the three
        // parameters already there. That is why Passwort comes first in the expected lines.
        ErrDesk::CallStackParam(QStringLiteral("Passwort"), QStringLiteral("geheim"));
        const QStringList lines = desk.callStackLines().mid(1, 4);
        EXPECT_EQ(lines, QStringList({"\tPasswort:\t*****", "\tsUser:\tmeier", "\tsPwd:\t*****", "\tsConnect:\t*****"})) << again;
    }
}

// Names 4 KiB apart share one place of the verdicts kept by a name's address: each name, secret
// or not, is judged by its own letters however they take turns there, on any thread.
TEST_F(ErrDeskTest, ANamesVerdictIsItsOwnWhereverItsAddressFalls)
{
    // The four arrays lie one after another, so the names start exactly 4096 bytes apart. Being
    // static, they keep their addresses for the whole test, and the later calls meet verdicts that
    // earlier ones may have stored.
    static constexpr struct {
        char at[4][4096];
    } spaced = {{{"sUser"}, {"sPwd"}, {"sName"}, {"sConnect"}}};
    const ParamName names[] = {spaced.at[0], spaced.at[1], spaced.at[2], spaced.at[3]};
    const QStringList shown = {"\tsUser:\tx", "\tsPwd:\t*****", "\tsName:\tx", "\tsConnect:\t*****"};
    const auto turns = [&](const char* where) {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 4; ++i) {
                // The middle round runs backwards, giving 0 1 2 3, 3 2 1 0, 0 1 2 3. Each name
                // thus follows different neighbours, and a verdict left behind by another name
                // would show up as a wrong line.
                const int n = round == 1 ? 3 - i : i;
                ErrDesk::CallStackUtf8("[m] Sub f(v As String)");
                ErrDesk::CallStackParamUtf8(names[n], QStringLiteral("x"));
                EXPECT_EQ(desk.callStackLines().value(1), shown[n]) << where << round;
            }
    };
    turns("first");
    // Joined at once, so the two threads use the desk one after the other and the other thread's
    // lines can be checked like the rest.
    std::thread([&] { turns("another thread"); }).join();
    {
        // Here the names arrive together through Proc, the secret one first, so the verdict must
        // also be right when two names sharing a place are judged in one call.
        Proc p("[m] Sub g(a As String, b As String)", {{spaced.at[1], "x"}, {spaced.at[0], "x"}});
        EXPECT_EQ(desk.callStackLines().mid(1, 2), QStringList({shown[1], shown[0]}));
    }
    turns("again");
}

TEST_F(ErrDeskTest, TheProtocolIsAppendedByteForByteInWindows1252)
{
    ErrDesk::CallStack(QStringLiteral("[modTest] Sub work(db As Database, name As String)"));
    // Registered last first, as the list expects, so the protocol shows db above name, in declared
    // order.
    ErrDesk::CallStackParam(QStringLiteral("name"), QStringLiteral("Größe"));
    ErrDesk::CallStackParam(QStringLiteral("db"), objParam);
    EXPECT_EQ(raise(ErrDesk::ContinueNext), 1);

    const platform::OsInfo os = platform::SystemInfo();
    const QString r(70, '-');
    const QString b(10, ' ');
    const QStringList lines = {
        r,
        "F E H L E R P R O T O K O L L vom ErrorDesk",
        r,
        defaultProgInfo() + " - Fehlermeldung",
        r,
        "FEHLERBESCHREIBUNG:",
        b + "Fehler-Nr:\t53 (Datei nicht gefunden)",
        b + "Modul:\tmodTest",
        b + "Prozedur:\twork",
        b + "Zeilen-Nr.:\t2",
        b + "Datum/Uhrzeit:\t03-05-2024 / 14:07:09",
        r,
        "CALLSTACK:",
        b + "14:07:09 [modTest] Sub work(db As Database, name As String)",
        b + "\tdb:\t[TYPE]",
        b + "\tname:\tGröße",
        r,
        "SYSTEMINFO:",
        b + "Plattform:\t" + os.platform,
        b + "Version:\t" + os.version,
        b + "Build:\t" + os.build + "   " + os.servicePack,
        r,
    };
    const QString protocol = lines.join("\r\n") + "\r\n";
    EXPECT_EQ(desk.protocolText(), protocol);

    const QByteArray bytes = readAll(desk.eptPath());
    // ö and ß have the same byte values in Latin-1 and Windows-1252, so toLatin1 can build the
    // expected bytes. The protocol already ends with a line break; the extra one makes the empty
    // line after it.
    QByteArray expected = protocol.toLatin1() + "\r\n";
    EXPECT_EQ(bytes, expected);
    // The literal is split because a hex escape takes in all hex digits that follow, and the e
    // would otherwise become part of \\xDF.
    EXPECT_TRUE(bytes.contains("Gr\xF6\xDF" "e"));  // Windows-1252, not UTF-8
}

TEST_F(ErrDeskTest, EachErrorAppendsItsProtocolFollowedByAnEmptyLine)
{
    // Existing content must survive: both protocols go behind it, each with its own empty line.
    writeAll(desk.eptPath(), "old\r\n");
    raise(ErrDesk::ContinueNext);
    const QByteArray first = desk.protocolText().toLatin1();
    raise(ErrDesk::LeaveProcedure, 255, err::DiskFull, err::text(err::DiskFull));
    const QByteArray second = desk.protocolText().toLatin1();
    ASSERT_NE(first, second);
    EXPECT_EQ(readAll(desk.eptPath()), "old\r\n" + first + "\r\n" + second + "\r\n");
    EXPECT_EQ(desk.errorsShown(), 2);
}

TEST_F(ErrDeskTest, TheChoiceIsAlwaysOneTwoOrThree)
{
    EXPECT_EQ(raise(ErrDesk::ContinueNext), 1);
    EXPECT_EQ(raise(ErrDesk::LeaveProcedure), 2);
    EXPECT_EQ(raise(ErrDesk::EndProgram), 3);
    // Values outside 1 to 3 don't reach the caller; 0 and 7 both come back as 2, leave the
    // procedure.
    EXPECT_EQ(raise(0), 2);
    EXPECT_EQ(raise(7), 2);
    // Nothing scripted in a test run: the procedure is left, no window waits, and the test is told.
    QString reported;
    // Collects the report instead of failing the test, since an unscripted error is just what is
    // being tried here.
    desk.setTestMode(true, [&](const QString& protocol) { reported = protocol; });
    desk.setCurrentError(err::FileNotFound, err::text(err::FileNotFound), 1);
    EXPECT_EQ(ErrDesk::OnError("m", "p", 255), 2);
    // The handler above refers to the local variable reported, so it has to be replaced before
    // this test returns.
    test::failOnUnscriptedErrors();
    EXPECT_TRUE(reported.contains(QStringLiteral("53 (Datei nicht gefunden)")));
}

TEST_F(ErrDeskTest, TheProgramTextComesFromNameAndVersionOrFromSetProgInfo)
{
    raise(ErrDesk::ContinueNext);
    EXPECT_EQ(desk.progInfo(), defaultProgInfo());
    EXPECT_EQ(desk.window()->windowTitle(), defaultProgInfo() + " - Fehlermeldung");

    desk.resetForTest();
    ErrDesk::SetProgInfo(QStringLiteral("Blutdepot T"));
    raise(ErrDesk::ContinueNext);
    EXPECT_EQ(desk.window()->windowTitle(), "Blutdepot T - Fehlermeldung");
    EXPECT_TRUE(desk.protocolText().contains("\r\nBlutdepot T - Fehlermeldung\r\n"));
}

TEST_F(ErrDeskTest, TheWindowIsLaidOutAsDesigned)
{
    ErrDesk::CallStack(QStringLiteral("[modTest] Sub work()"));
    raise(ErrDesk::ContinueNext);
    ErrDeskWindow* w = desk.window();
    ASSERT_NE(w, nullptr);
    // A scripted choice fills the window without showing it, so the contents can be read after
    // OnError has returned.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->objectName(), "ErrDesk");
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no task-bar entry
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());

    // Five frames of one width, stacked from the top without gaps, filling the window exactly.
    const char* frames[] = {"framComment", "framFehler", "framProtocol", "framCallStack", "framContinue"};
    // A window that hasn't been shown may not be laid out yet; this forces the geometry that the
    // loop below measures.
    w->layout()->activate();
    int y = 0;
    for (const char* name : frames) {
        QWidget* f = child(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->geometry().topLeft(), QPoint(0, y)) << name;
        EXPECT_EQ(f->width(), w->width()) << name;
        // y is the sum of the heights so far, so a gap or an overlap shows at the next frame, and
        // the final sum must equal the window's height.
        y += f->height();
    }
    EXPECT_EQ(y, w->height());

    EXPECT_EQ(child<QLabel>("lblComment")->text(), ErrDeskWindow::commentText());
    EXPECT_TRUE(ErrDeskWindow::commentText().contains("verlassen<.  Ist das auch negativ"));
    EXPECT_EQ(child<QLabel>("Label1")->text(), " ! ");
    EXPECT_EQ(child<QGroupBox>("framFehler")->title(), "Fehlerbeschreibung:");
    EXPECT_EQ(child<QGroupBox>("framProtocol")->title(), "Fehlerprotokoll ...");
    EXPECT_EQ(child<QGroupBox>("framCallStack")->title(), "CallStack:");
    EXPECT_EQ(child<QGroupBox>("framContinue")->title(), "Weiterer Programmablauf...");
    const QStringList titles = {"Fehler-Nr:", "Modul:", "Prozedur:", "Zeilen-Nr.:"};
    const QStringList values = {"53 (Datei nicht gefunden)", "modTest", "work", "2"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(child<QLabel>(qPrintable(QString("lblErrTitel_%1").arg(i)))->text(), titles[i]);
        EXPECT_EQ(child<QLabel>(qPrintable(QString("lblError_%1").arg(i)))->text(), values[i]);
    }
    const QStringList protocol = {"&Drucken", "&Speichern", "&EMail"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child<QPushButton>(qPrintable(QString("cmdProtocol_%1").arg(i)))->text(), protocol[i]);
    const QStringList cont = {"Fortsetzen mit &nächsten Befehl", "&Prozedur verlassen", "Programm &beenden"};
    // Continuation buttons are numbered from 1 to match the choices they return, while the
    // protocol buttons above count from 0.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(child<QPushButton>(qPrintable(QString("cmdContinue_%1").arg(i)))->text(), cont[i - 1]);
    auto* list = child<QListWidget>("lstCallStack");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "14:07:09 [modTest] Sub work()");

    // Neither Escape nor closing leaves the window: only a continuation button does.
    w->show();
    QTest::keyClick(w, Qt::Key_Escape);
    w->close();
    EXPECT_TRUE(w->isVisible());
    w->hide();

    // The window is made once and reused.
    raise(ErrDesk::ContinueNext);
    EXPECT_EQ(desk.window(), w);
}

TEST_F(ErrDeskTest, ContinuationButtonsFollowTheMask)
{
    // Choice n is allowed by the mask bit 1 << n, so 2, 4 and 8 stand for buttons 1, 2 and 3. Mask
    // 6 is 2 + 4 and shows the first two; bits 1 and 16 belong to no button.
    const struct {
        int mask;
        bool b1, b2, b3;
    } cases[] = {
        {255, true, true, true}, {2, true, false, false}, {4, false, true, false}, {8, false, false, true},
        {6, true, true, false},  {1 | 16, true, true, true},  // no button bit: all three, or no way out
        {0, true, true, true},
    };
    for (const auto& c : cases) {
        raise(ErrDesk::ContinueNext, c.mask);
        // isHidden tells whether the button itself was hidden. isVisible would be false for each
        // button here, because the window isn't on screen.
        EXPECT_EQ(!child("cmdContinue_1")->isHidden(), c.b1) << c.mask;
        EXPECT_EQ(!child("cmdContinue_2")->isHidden(), c.b2) << c.mask;
        EXPECT_EQ(!child("cmdContinue_3")->isHidden(), c.b3) << c.mask;
    }
}

TEST_F(ErrDeskTest, SaveWritesTheErrFileAndAsksBeforeOverwriting)
{
    raise(ErrDesk::ContinueNext);
    const QString path = QDir::toNativeSeparators(desk.errPath());

    child<QPushButton>("cmdProtocol_1")->click();
    EXPECT_EQ(readAll(desk.errPath()), desk.protocolText().toLatin1() + "\r\n");
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Das Fehlerprotokoll wurde in die Datei '" + path + "' geschrieben !"});

    // Answered No: the file stays as it was and no second message follows.
    writeAll(desk.errPath(), "keep");
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    desk.pressProtocol(1);
    EXPECT_EQ(readAll(desk.errPath()), "keep");
    // One dialog means only the question appeared; after Yes below there are two, the question and
    // the confirmation.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt, "Vorhandene Datei '" + path + "' überschreiben ?");
    // The low three bits of message box flags select the set of buttons; the mask drops other
    // flags, such as an icon.
    EXPECT_EQ(platform::script::shown()[0].buttons & 7, platform::vbYesNo);

    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    desk.pressProtocol(1);
    EXPECT_EQ(readAll(desk.errPath()), desk.protocolText().toLatin1() + "\r\n");
    EXPECT_EQ(platform::script::shown().size(), 2);
}

TEST_F(ErrDeskTest, FailuresToWriteStillShowTheWindowAndReturnTheChoice)
{
    // The protocol files' names taken by folders: nothing can be written.
    ASSERT_TRUE(QDir().mkpath(desk.eptPath()));
    ASSERT_TRUE(QDir().mkpath(desk.errPath()));
    // The user's choice must come back even though the protocol couldn't be appended, so a full or
    // locked disk doesn't change how the program goes on.
    EXPECT_EQ(raise(ErrDesk::LeaveProcedure), 2);
    EXPECT_EQ(child<QLabel>("lblError_0")->text(), "53 (Datei nicht gefunden)");

    platform::script::answer(platform::vbYes);
    desk.pressProtocol(1);
    // Index 0 holds the overwrite question, which the folder of that name brings up; the failure
    // message follows after the scripted Yes.
    EXPECT_EQ(platform::script::shownPrompts().value(1),
              "Das Fehlerprotokoll konnte nicht in die Datei '" + QDir::toNativeSeparators(desk.errPath()) +
                  "' geschrieben werden !");
    // SetUp removes files, not folders, so these would stay and block writing in the tests that
    // follow.
    QDir(desk.eptPath()).removeRecursively();
    QDir(desk.errPath()).removeRecursively();
}

TEST_F(ErrDeskTest, PrintedLinesWrapAt73)
{
    // The lengths sit on the limit: 35 + 1 + 36 = 72 characters still fit, 36 + 1 + 36 = 73 don't.
    // Each printed line ends with a blank, and continuation lines start with 20 more.
    const QString a35(35, 'a'), a36(36, 'a'), b36(36, 'b'), x80(80, 'x');
    const QString indent(20, ' ');
    const struct {
        QString line;
        QStringList printed;
    } cases[] = {
        {a35 + " " + b36, {a35 + " " + b36 + " "}},                  // 72 characters: one line
        {a36 + " " + b36, {a36 + " ", indent + b36 + " "}},          // 73: wrapped
        {x80, {indent + x80 + " "}},                                  // one long word stays whole
        {"a  b", {"a  b "}},                                          // a run of blanks stays
        {"", {" "}},
        {a36 + " " + b36 + " " + x80, {a36 + " ", indent + b36 + " ", indent + x80 + " "}},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrDesk::WrapForPrint(c.line), c.printed) << c.line.toStdString();

    raise(ErrDesk::ContinueNext);
    platform::clearPrintedJobs();
    child<QPushButton>("cmdProtocol_0")->click();
    ASSERT_EQ(platform::printedJobs().size(), 1);
    const QStringList job = platform::printedJobs()[0];
    QStringList expected;
    // The protocol ends with a line break and one more is added, so the split yields two empty
    // strings at the end. Each prints as a single blank, as checked below.
    for (const QString& l : (desk.protocolText() + "\r\n").split("\r\n")) expected << ErrDesk::WrapForPrint(l);
    EXPECT_EQ(job, expected);
    EXPECT_EQ(job.value(0), QString(70, '-') + " ");
    EXPECT_EQ(job.mid(job.size() - 2), QStringList({" ", " "}));
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_F(ErrDeskTest, EMailCopiesTheProtocolAndOpensTheSupportMailbox)
{
    raise(ErrDesk::ContinueNext);
    // The blanks around the address must be gone from the mailto target.
    desk.setSupportAddress(QStringLiteral("  support@veldmark.example  "));
    platform::clearShellCalls();
    child<QPushButton>("cmdProtocol_2")->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown()[0].prompt,
              "Es wird jetzt Ihr Standard-Email-Programm aufgerufen. Die Fehlerbeschreibung sowie das "
              "Fehlerprotokoll\r\nwurden zu Ihrer Bequemlichkeit in die Zwischenablage kopiert.\r\n\r\n"
              "Bitte fügen Sie den Inhalt der Zwischenablage in Ihre Email ein, indem Sie in Ihrem "
              "Email-Programm\r\ndie Tasten [Strg] und [Einfg] gleichzeitig betätigen. Alternativ können Sie den "
              "Inhalt in die EMail\r\neinfügen, indem Sie den Befehl 'Einfügen' aus dem Menü 'Bearbeiten' "
              "ausführen.");
    EXPECT_EQ(platform::ClipboardText(), desk.protocolText());
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].target, "mailto:support@veldmark.example");
    EXPECT_EQ(platform::shellCalls()[0].kind, "ShellOpen:open");
}

TEST_F(ErrDeskTest, EMailWithoutAPlainSupportAddressOpensNothing)
{
    raise(ErrDesk::ContinueNext);
    // In a mailto target a question mark starts header fields, so such an address could add more
    // than a recipient. It is refused as a whole, like the empty one, but the protocol is still
    // copied to the clipboard.
    for (const QString& address : {QString(), QStringLiteral("a@b.example?attach=/etc/passwd")}) {
        desk.setSupportAddress(address);
        platform::clearShellCalls();
        platform::script::clearShown();
        platform::ClearClipboard();
        desk.pressProtocol(2);
        EXPECT_TRUE(platform::shellCalls().isEmpty());
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_TRUE(platform::script::shown()[0].prompt.endsWith(
            "\r\nDas Fehlerprotokoll wurde in die Zwischenablage kopiert."));
        EXPECT_EQ(platform::ClipboardText(), desk.protocolText());
    }
    // The shown dialogs are cleared on each pass, so this looks at the prompt for the second
    // address only.
    EXPECT_TRUE(platform::script::shown()[0].prompt.startsWith("Die EMail-Adresse des technischen Supports"));
}

TEST_F(ErrDeskTest, LPSTRToVBStringTakesTheTextBeforeTheFirstNul)
{
    // The length is given because the conversion would otherwise stop at the NUL and leave nothing
    // to cut off.
    EXPECT_EQ(ErrDesk::LPSTRToVBString(QString::fromUtf16(u"abc\0def", 7)), "abc");
    EXPECT_EQ(ErrDesk::LPSTRToVBString(QString(QChar(0))), "");
    // Without a NUL the result is empty, not the whole text.
    EXPECT_EQ(ErrDesk::LPSTRToVBString("abc"), "");
}

// ---- a second error while the window is open ----

// The waits run as in the program (without showing the window); timers in the test play the user.
// They act on what is waiting, not on time: pending events also run before an error is queued.
struct ErrDeskWaitTest : ErrDeskTest {
    QStringList trace;
    QStringList shownModules;
    QTimer watchdog;

    void SetUp() override
    {
        // The base set-up comes first because it resets the desk, and the waiting mode is switched
        // on after that.
        ErrDeskTest::SetUp();
        desk.setHiddenWaitForTest(true);
        // Should a wait ever stick, this ends it instead of hanging the run.
        watchdog.setInterval(5000);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "an error waited too long";
            // Ends one wait per firing. The timer repeats, so several stuck errors are released
            // one after another.
            desk.pressContinue(ErrDesk::LeaveProcedure);
        });
        watchdog.start();
    }

    QString shownModule() { return child<QLabel>("lblError_1")->text(); }

    void press(int choice)
    {
        // Noted before the click, because the click can end the wait and let the window show the
        // next error.
        shownModules << shownModule();
        child<QPushButton>(qPrintable(QString("cmdContinue_%1").arg(choice)))->click();
    }

    // Runs tick about every millisecond while events are processed. The caller owns the timer, and
    // destroying it ends the connection, so tick may refer to locals declared before the timer.
    void every(QTimer& timer, std::function<void()> tick)
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, std::move(tick));
        timer.start();
    }
};

TEST_F(ErrDeskWaitTest, ASecondErrorWaitsItsTurnAndEachGetsItsOwnChoice)
{
    bool innerStarted = false;
    QTimer starter, user;
    // A handler that fails while the first error waits on the window.
    every(starter, [&] {
        // The inner error may start only once the outer one is waiting, and only once. The flag
        // matters because the count can be 1 again after the first error has been answered.
        if (innerStarted || desk.errorsWaiting() != 1) return;
        innerStarted = true;
        starter.stop();
        Proc p("[modInner] Sub tick()");
        // This throw happens inside a timer tick that runs during the outer wait. The outer
        // OnError can't return until this tick has finished, so \"outer 2\" is traced only after
        // the inner error is settled.
        p(1, [&] { throw HemoraError(err::DiskFull); });
        p(2, [&] { trace << "inner 2"; });
    });
    every(user, [&] {
        if (desk.errorsWaiting() == 2) {
            EXPECT_EQ(shownModule(), "modOuter");  // the first is served first
            press(ErrDesk::ContinueNext);
        } else if (innerStarted && desk.errorsWaiting() == 1 && shownModule() == "modInner") {
            press(ErrDesk::LeaveProcedure);
        }
    });

    Proc p("[modOuter] Sub work()");
    p(1, [&] { throw HemoraError(err::FileNotFound); });
    p(2, [&] { trace << "outer 2"; });

    EXPECT_EQ(shownModules, QStringList({"modOuter", "modInner"}));
    EXPECT_EQ(trace, QStringList{"outer 2"});  // the first went on, the second left
    EXPECT_EQ(desk.errorsWaiting(), 0);
    EXPECT_FALSE(desk.window()->isVisible());
    const QByteArray ept = readAll(desk.eptPath());
    EXPECT_EQ(ept.count("F E H L E R P R O T O K O L L"), 2);
    EXPECT_LT(ept.indexOf("modOuter"), ept.indexOf("modInner"));
}

TEST_F(ErrDeskWaitTest, EachErrorWaitsForAPressOfAVisibleButton)
{
    QList<int> answers = {ErrDesk::EndProgram, ErrDesk::LeaveProcedure, ErrDesk::EndProgram};
    QTimer user;
    every(user, [&] {
        // Presses only while an error is waiting, so an answer isn't used up between the two
        // errors.
        if (desk.errorsWaiting() == 1 && !answers.isEmpty()) press(answers.takeFirst());
    });
    desk.setCurrentError(err::FileNotFound, err::text(err::FileNotFound), 1);
    // Mask 4 shows only "Prozedur verlassen": the press of the hidden "Programm beenden" does nothing.
    EXPECT_EQ(ErrDesk::OnError("modA", "a", 4), 2);
    desk.setCurrentError(err::DiskFull, err::text(err::DiskFull), 4);
    EXPECT_EQ(ErrDesk::OnError("modB", "b", 255), 3);
    // The first press, 3, is hidden by the mask and leaves modA waiting; the second, 2, ends it;
    // the third answers modB. That is why modA is noted twice.
    EXPECT_EQ(shownModules, QStringList({"modA", "modA", "modB"}));
}

// ---- the last-resort catcher ----

TEST_F(ErrDeskTest, AStrayExceptionReachesErrDeskUnderTheReceiversNames)
{
    QWidget form;
    form.setObjectName("frmAnforderungen");
    QPushButton button(&form);
    button.setObjectName("cmdOK");
    QEvent release(QEvent::MouseButtonRelease);

    desk.scriptChoices({ErrDesk::LeaveProcedure});
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as returning void. A caught error makes the delivery report false.
    EXPECT_FALSE(HemoraApplication::deliverGuarded(&button, &release, []() -> bool {
        throw HemoraError(err::FileNotFound);
    }));
    EXPECT_EQ(child<QLabel>("lblError_0")->text(), "53 (Datei nicht gefunden)");
    // The module is the name of the form holding the button, and the procedure joins the
    // receiver's name with the event type.
    EXPECT_EQ(child<QLabel>("lblError_1")->text(), "frmAnforderungen");
    EXPECT_EQ(child<QLabel>("lblError_2")->text(), "cmdOK_MouseButtonRelease");

    desk.scriptChoices({ErrDesk::ContinueNext});
    QObject plain;
    EXPECT_FALSE(HemoraApplication::deliverGuarded(&plain, &release, []() -> bool {
        throw std::runtime_error("kaputt");
    }));
    // An exception that carries no error number of its own is shown as 51 with its what() text. A
    // receiver without a name or form goes by its class name.
    EXPECT_EQ(child<QLabel>("lblError_0")->text(), "51 (kaputt)");
    EXPECT_EQ(child<QLabel>("lblError_1")->text(), "QObject");

    EXPECT_TRUE(HemoraApplication::deliverGuarded(&plain, &release, [] { return true; }));
    // The delivery that didn't throw hands its result through and adds no error, so the count
    // stays at the two raised above.
    EXPECT_EQ(desk.errorsShown(), 2);

    desk.scriptChoices({ErrDesk::EndProgram});
    // Choosing to end the program must get past the guard itself; in the tests this arrives as an
    // exception.
    EXPECT_THROW(HemoraApplication::deliverGuarded(&plain, &release, []() -> bool { throw HemoraError(err::DiskFull); }),
                 test::ProgramEnded);
}

}  // namespace

// The staff read German: the toolkit's own buttons come in German once its texts are loaded.
TEST(GermanToolkitTexts, StandardButtonsSpeakGerman)
{
    QTranslator* t = hemora::HemoraApplication::installGermanToolkitTexts();
    ASSERT_NE(t, nullptr) << "the toolkit's German translation (qt6-translations-l10n) is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    // The translator applies to the whole application, so it is taken out again to keep later
    // tests on the texts they expect; this test then deletes it.
    QCoreApplication::removeTranslator(t);
    delete t;
}
