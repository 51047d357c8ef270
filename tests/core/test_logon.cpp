// The start-up of the log-on window and the log-on, driven as a user would on the offscreen platform.
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Settings.h"
#include "core/StartupTables.h"
#include "core/frmLogon.h"
#include "core/modPWD.h"
#include "platform/EnvGuard.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace hemora;
using hemora::test::EnvGuard;

namespace {

// Backslashes are doubled before quotes are escaped. In the other order the backslash put before a
// quote would be doubled too, and the quote would end the value early. The text a\b"c becomes
// "a\\b\"c", with the outer quotes included.
QByteArray regValue(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return "\"" + s.toUtf8() + "\"";
}

// Fixture of the log-on tests, run once per database parameter of the base. start() overwrites
// main without deleting it, so a test that starts the program again first deletes main and sets it
// to nullptr. The log-on window is a child of the main window and goes with it, which leaves form
// pointing at nothing until the next start().
struct Logon : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addStartupTables(c); }

    void SetUp() override
    {
        test::DbTest::SetUp();
        // A skip raised in the base only leaves the base's SetUp, so the rest has to be left here
        // as well, before the rows are written. TearDown still runs after a skip; main is then
        // nullptr and its delete does nothing.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        platform::clearShellCalls();
        // The log-on state lives in globals that outlast a test, so a log-on of the test before
        // would otherwise count for this one.
        gLoggedOn = 0;
        gUserCode.clear();
        // The counter reads instances when it is called, not now, so a test can change the number
        // between two starts. It holds this, and TearDown therefore has to take it out again
        // before the fixture is destroyed.
        frmLogon::setInstanceCounter([this] { return instances; });
        // Stands in for the daily run: it notes the flag it was given and reports success. The
        // length of dailyRuns is the number of calls, so an empty list means that no run was
        // started.
        frmLogon::setDailyRunCheck([this](db::Database&, bool lindgau) {
            dailyRuns << lindgau;
            return true;
        });
        // The fixed time shows up in expected texts: the head of the log entry and the name of the
        // job's log file. Changing it means changing those as well.
        clock::setForTest([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0)); });
        QDir().mkpath(dir.filePath(QStringLiteral("reports")));
        QDir().mkpath(dir.filePath(QStringLiteral("dayly")));
        // The closing separator matters. Without it the start-up finds no report folder and closes
        // the log-on window, as StartUpFailures shows.
        writeRegistry(dir.filePath(QStringLiteral("reports")) + QLatin1Char('/'));
        // The log's path is not built from dir, so it does not disappear with the temporary
        // folder. Text left by an earlier test would break the check that the log begins with the
        // new entry.
        QFile::remove(logPath());

        // The name is stored with blanks around it and expected without them in the header and in
        // gInstName. The third value is a database NULL, for which Label7 has to stay empty.
        row("insert into whoami (INSTNAME, ABTEILUNG, GESLEITER, ABTLEITER, aktiv) values (?, ?, ?, ?, -1)",
            {QStringLiteral(" Klinikum Nord "), QStringLiteral("Blutdepot"), QVariant(), QStringLiteral("Dr. Weiss")});
        // The log-on reports these values in the log and then sets okend to 0, so the 1 here can
        // be told apart from the state afterwards.
        row("insert into heute (intheute, datum, lfdnr, okend) values ('1', '15.12.2026', 7, 1)", {});
        // Switches the date format check off, so that the tests which expect no message box do not
        // depend on the user's short date. The test of that check deletes this row.
        row("insert into syspara (BEZEICHNUN, WERT) values ('CHECK_SYSDATE_FORMAT', '0')", {});
        // A user still holding the plain password of the old scheme.
        user(12, QStringLiteral("MUELLER"), QStringLiteral("Abc1"), QString(), 3, QStringLiteral("Dr."), QStringLiteral("Anna"));
    }
    // The window goes first, while the hooks and the database of the fixture still exist. The two
    // hooks hold this and are emptied before the fixture dies; the clock goes back to its own time
    // for the tests that follow.
    void TearDown() override
    {
        delete main;
        main = nullptr;
        frmLogon::setInstanceCounter({});
        frmLogon::setDailyRunCheck({});
        clock::setForTest({});
        platform::ReloadRegistry();
        test::DbTest::TearDown();
    }

    // Writes the machine's registry file anew and makes the program read it. Tests call it again
    // to change the report path between two starts. The ASSERT inside leaves this helper alone,
    // not the test that called it.
    void writeRegistry(const QString& reportPath)
    {
        QFile f(dir.filePath(QStringLiteral("machine.reg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n");
        f.write("\"DB_ART\"=" + regValue(dbArt()) + "\r\n\"Ext_Data\"=" + regValue(dbName()) + "\r\n\"Connect\"="
                + regValue(dbConnect()) + "\r\n\"REPORT_PATH\"=" + regValue(reportPath) + "\r\n\"DSN\"=\"HEMO\"\r\n");
        // After the C++ escapes the file holds "\\ERROR.LOG", which the registry format reads as
        // \ERROR.LOG. The tests find the log as WS07_ERROR.LOG, so the leading backslash gives way
        // to the workstation's name and an underscore.
        f.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\LOGDATEIEN]\r\n\"ERROR\"=\"\\\\ERROR.LOG\"\r\n");
        f.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\DAYLY]\r\n\"PFAD_DAYLY\"=" + regValue(dir.filePath(QStringLiteral("dayly")))
                + "\r\n");
        f.close();
        machineReg.set(f.fileName().toLocal8Bit());
        // Names a file that is not created, so no short date of the user is set unless a test
        // provides one.
        userReg.set(dir.filePath(QStringLiteral("none.reg")).toLocal8Bit());
        // Has to follow both set calls: the reload makes the new paths and contents take effect.
        platform::ReloadRegistry();
    }
    void row(const char* sql, const db::Params& params) { db().execute(QString::fromUtf8(sql), params); }
    // Adds an active user (aktiv -1) whose level goes into the column LABEL. A null pwdv is stored
    // as a database NULL, while an empty but non-null string would be stored as an empty text. The
    // password is stored exactly as given, so the caller chooses its form: plain, version 1,
    // version 2 or hash.
    void user(int code, const QString& name, const QString& stored, const QString& pwdv, int level, const QVariant& titel = {},
              const QVariant& vorname = {})
    {
        row("insert into pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL, TITEL, VORNAME) values (?, ?, ?, ?, -1, ?, ?, ?)",
            {code, name, stored, pwdv.isNull() ? QVariant() : QVariant(pwdv), level, titel, vorname});
    }
    // Inserts and does not update: a key that SetUp already wrote would end up with two rows. Call
    // it before start(), which loads the settings.
    void setting(const char* key, const QString& value) { row("insert into syspara (BEZEICHNUN, WERT) values (?, ?)", {QString::fromLatin1(key), value}); }

    static QString logPath() { return platform::ProgramFile(QStringLiteral("WS07_ERROR.LOG")); }
    // A missing log gives an empty text, for which a check that something is absent would pass as
    // well. The tests therefore also check for text that must be there. Latin-1 is needed for the
    // umlaut in the entry about the third press.
    static QString readLog()
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Starts the program's main window and loads the log-on window with its header.
    frmLogon* start()
    {
        main = new MDIForm1;
        menus::build(*main);
        form = frmLogon::Load(*main);
        // Runs the header step by hand instead of waiting for the timer, so no event loop is
        // needed. It is left out if the load already closed the window or did not start the timer.
        if (!form->closed() && form->timer()->isActive()) form->Timer1_Timer();
        return form;
    }
    // Gives nullptr when no child has this object name and type. The callers use the result at
    // once, so a renamed widget shows up as a crash and not as a failed check.
    template <class T>
    T* w(const char* name) { return form->findChild<T*>(QString::fromLatin1(name)); }
    // Fills the fields directly, without moving the focus, so Text1_LostFocus is not relied on to
    // trim and capitalise the name. setText cuts at the field's maximum length, 20 for the name
    // and 10 for the password. The handler runs inside click(), so an end of the program reaches
    // the caller as an exception.
    void press(const QString& name, const QString& password)
    {
        w<QLineEdit>("Text1")->setText(name);
        w<QLineEdit>("Text2")->setText(password);
        w<QPushButton>("Command1")->click();
    }
    static QAction* item(const char* name) { return menus::item(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    EnvGuard machineReg{"HEMORA_REGISTRY"};
    EnvGuard userReg{"HEMORA_USER_REGISTRY"};
    // The blanks are deliberate: the workstation is expected as WS07, in gWorkstation and in the
    // names of the files it writes.
    EnvGuard client{"CLIENTNAME", " WS07 "};
    platform::ScriptedDialogs dialogs;
    MDIForm1* main = nullptr;
    frmLogon* form = nullptr;
    int instances = 1;
    QList<bool> dailyRuns;
};

// The line breaks are \n\r, in this order, and are compared character by character. The same text
// answers a wrong password and an inactive user, so it does not tell which of the two it was.
const QString kRefused = QStringLiteral(
    "Der Anwendername und/oder das Passwort\n\rsind nicht richtig\n\r\n\rGeben Sie den richtigen Anwendernamen\n\r"
    "und das dazu gehörende Passwort ein\n\roder lassen Sie sich vom Systemadministrator\n\rregistrieren!");

}  // namespace

TEST_P(Logon, StartUpFillsTheHeaderAndHidesTheWorkingMenus)
{
    // Before its header step the band shows no placeholder, at the height it keeps once filled.
    main = new MDIForm1;
    // Built by hand instead of with start(), which would run the header step at once and leave no
    // moment to look at the window before it.
    menus::build(*main);
    form = frmLogon::Load(*main);
    for (const char* label : {"Label6", "Label3", "Label7", "Label8"}) EXPECT_EQ(w<QLabel>(label)->text(), QString()) << label;
    // Measured while the labels are still empty and compared after the header step: filling them
    // must not move what lies below the band.
    const int band = w<QWidget>("Frame2")->sizeHint().height();
    form->Timer1_Timer();
    EXPECT_EQ(w<QWidget>("Frame2")->sizeHint().height(), band);
    delete main;
    main = nullptr;
    start();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Hemora - Zutrittskontrolle"));
    EXPECT_EQ(gWorkstation, QStringLiteral("WS07"));
    EXPECT_EQ(w<QLabel>("Label1")->text(), QStringLiteral("Hemora"));
    EXPECT_EQ(w<QLabel>("Label6")->text(), QStringLiteral("Klinikum Nord"));
    EXPECT_EQ(w<QLabel>("Label3")->text(), QStringLiteral("Blutdepot"));
    EXPECT_EQ(w<QLabel>("Label7")->text(), QString());
    EXPECT_EQ(w<QLabel>("Label8")->text(), QStringLiteral("Dr. Weiss"));
    EXPECT_EQ(gInstName, QStringLiteral("Klinikum Nord"));
    EXPECT_FALSE(form->timer()->isActive());
    for (const char* m : {"Konserven", "Analysen", "PATIENT", "Routinen"}) EXPECT_FALSE(item(m)->isVisible()) << m;
    EXPECT_TRUE(item("Programm")->isVisible());
    EXPECT_TRUE(item("UEBER")->isVisible());
    EXPECT_EQ(settings::integer(QStringLiteral("CHECK_SYSDATE_FORMAT")), 0);  // the settings were loaded
    EXPECT_EQ(w<QLineEdit>("Text2")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w<QLineEdit>("Text1")->maxLength(), 20);
    EXPECT_EQ(w<QLineEdit>("Text2")->maxLength(), 10);
}

TEST_P(Logon, StartUpFailures)
{
    // Report folder without its closing separator.
    writeRegistry(dir.filePath(QStringLiteral("reports")));
    start();
    // Stops the test here if nothing was shown, because first() on an empty list is not allowed.
    ASSERT_EQ(platform::script::shownPrompts().size(), 1);
    EXPECT_EQ(platform::script::shownPrompts().first(),
              QStringLiteral("Die Verbindung zu den Dateien am Server (Pfad ") + dir.filePath(QStringLiteral("reports"))
                  + QStringLiteral(") ist nicht vorhanden! Bitte verständigen Sie Ihre EDV!"));
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbExclamation);
    EXPECT_TRUE(form->closed());
    EXPECT_FALSE(item("Konserven")->isVisible());
    delete main;
    main = nullptr;

    // No active whoami row.
    platform::script::clearShown();
    // Puts the separator back, as the folder message would otherwise come again.
    writeRegistry(dir.filePath(QStringLiteral("reports")) + QLatin1Char('/'));
    row("update whoami set aktiv = 0", {});
    start();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Keine aktive Eintragung in der Tabelle WHOAMI!!")});
    EXPECT_TRUE(form->closed());
    EXPECT_FALSE(form->timer()->isActive());
    delete main;
    main = nullptr;

    // Too many copies of the program: a count equal to the limit is allowed.
    platform::script::clearShown();
    row("update whoami set aktiv = -1", {});
    // The limit is 2: two instances start without a message, while three show the refusal and end
    // the program.
    instances = 2;
    start();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    delete main;
    main = nullptr;
    instances = 3;
    EXPECT_THROW(start(), test::ProgramEnded);
    // One blank before the limit; the window behind the refusal shows no placeholder of its header.
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Anzahl der Hemora-Anwendungen von 2 wurde überschritten. Bitte schließen Sie zuerst eine "
                                         "andere Hemora-Anwendung um Hemora für Sie wieder neu zu starten.")});
    // Looked up through main because the exception may have left start() before form was set; form
    // could still point to the window deleted with the previous main.
    const auto* refused = main->findChild<frmLogon*>();
    ASSERT_NE(refused, nullptr);
    for (const char* label : {"Label6", "Label3", "Label7", "Label8"})
        EXPECT_EQ(refused->findChild<QLabel*>(QString::fromLatin1(label))->text(), "") << label;
    // Behind the refusal no working menu is offered.
    for (const char* menu : {"Konserven", "Analysen", "PATIENT", "Routinen"})
        EXPECT_FALSE(item(menu)->isVisible()) << menu;
}

TEST_P(Logon, DateFormatCheckReadsTheUsersShortDate)
{
    row("delete from syspara", {});  // CHECK_SYSDATE_FORMAT keeps its built-in 1
    const QString box = QStringLiteral("Achtung Datumsformat ihres Computers entspricht nicht den notwendigen Hemora-Einstellungen\r\n"
                                       "Korrektes Format ist DD.MM.YYYY");
    // The user's file as Windows keeps the setting; no value means the program's own form.
    const struct {
        const char* format;  // nullptr: the user's file holds no short date
        bool box;
    } cases[] = {{nullptr, false}, {"dd.MM.yyyy", false}, {"d.M.yyyy", false}, {"dd.MM.yy", true}, {"yyyy-MM-dd", true}};
    // Each pass writes the user's file, reloads the registry and clears the messages before it
    // starts the program, so nothing of the previous format is left. The box is only a notice: in
    // all five cases the header is filled afterwards.
    for (const auto& c : cases) {
        QFile f(dir.filePath(QStringLiteral("user.reg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Windows Registry Editor Version 5.00\r\n\r\n");
        if (c.format) f.write(QByteArray("[HKEY_CURRENT_USER\\Control Panel\\International]\r\n\"sShortDate\"=\"") + c.format + "\"\r\n");
        f.close();
        userReg.set(f.fileName().toLocal8Bit());
        platform::ReloadRegistry();
        platform::script::clearShown();
        start();
        if (c.box) {
            ASSERT_EQ(platform::script::shown().size(), 1) << c.format;
            EXPECT_EQ(platform::script::shown().first().prompt, box);
            EXPECT_EQ(platform::script::shown().first().title, QStringLiteral("HEMORA"));
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbInformation);
        } else {
            EXPECT_TRUE(platform::script::shown().isEmpty()) << (c.format ? c.format : "none");
        }
        EXPECT_EQ(w<QLabel>("Label6")->text(), QStringLiteral("Klinikum Nord"));  // the start-up went on
        delete main;
        main = nullptr;
    }
}

TEST_P(Logon, UnreadableRegistryFileIsNamedBeforeTheFolderMessage)
{
    const QString file = dir.filePath(QStringLiteral("machine.reg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The section and the value are well formed, but without the first line the whole file is
    // refused. That also leaves the report path unset, which is why the folder message follows and
    // is compared only up to the path.
    f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n\"DSN\"=\"x\"\r\n");  // no header: garbled
    f.close();
    platform::ReloadRegistry();
    start();
    const QStringList prompts = platform::script::shownPrompts();
    // Both entries are read by index below, so the number has to be right before the test goes on.
    ASSERT_EQ(prompts.size(), 2) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts[0], QStringLiteral("Die Registrierungsdatei dieses Arbeitsplatzes \"") + file
                              + QStringLiteral("\" ist keine Exportdatei des Registrierungs-Editors (erste Zeile \"Windows Registry "
                                               "Editor Version 5.00\").\r\nDie Umgebungsvariable HEMORA_REGISTRY nennt diese Datei; "
                                               "ist sie nicht gesetzt, gilt /etc/hemora/registry.reg."));
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbExclamation);
    EXPECT_TRUE(prompts[1].startsWith(QStringLiteral("Die Verbindung zu den Dateien am Server (Pfad ")));
    EXPECT_TRUE(form->closed());  // then as before: the log-on window closes, the program stays
    delete main;
    main = nullptr;

    // A missing file says so.
    platform::script::clearShown();
    QFile::remove(file);
    platform::ReloadRegistry();
    start();
    ASSERT_EQ(platform::script::shownPrompts().size(), 2);
    EXPECT_TRUE(platform::script::shownPrompts()[0].startsWith(QStringLiteral("Die Registrierungsdatei dieses Arbeitsplatzes \"") + file
                                                              + QStringLiteral("\" ist nicht vorhanden.\r\n")));
}

TEST_P(Logon, ClosingTheMainWindowEndsNothingHere)
{
    start();
    main->show();
    // form is a plain pointer and would not notice the deletion. The QPointer becomes null when
    // the window is destroyed, which is what the test checks.
    QPointer<frmLogon> logon = form;
    ASSERT_FALSE(logon->closed());
    // The real close of the main window: it closes its children first, the log-on window among them.
    EXPECT_NO_THROW(EXPECT_TRUE(main->close()));
    // No event loop runs in the test, so a deletion put off with deleteLater would otherwise stay
    // pending and the pointer would not become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(logon.isNull());  // closed and gone, and the program was not ended
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Logon, FocusHandlers)
{
    start();
    auto* name = w<QLineEdit>("Text1");
    name->setText(QStringLiteral("  mueller  "));
    // The handlers are called directly, so the test does not depend on the platform really moving
    // the focus. Leaving the field trims and capitalises the name; entering it selects the whole
    // text.
    form->Text1_LostFocus();
    EXPECT_EQ(name->text(), QStringLiteral("MUELLER"));
    form->Text1_GotFocus();
    EXPECT_EQ(name->selectedText(), QStringLiteral("MUELLER"));
    short cancel = 0;
    form->Form_QueryUnload(cancel, 1);  // a close by the program ends nothing
    EXPECT_THROW(form->Form_QueryUnload(cancel, 0), test::ProgramEnded);  // the user's close box ends the program
}

TEST_P(Logon, SuccessfulLogOnReplacesTheOldFormByTheHash)
{
    setting("USR_NAME", QStringLiteral("0"));
    QFile lock(dir.filePath(QStringLiteral("dayly/konszu.txt")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names the workstation, a tab and the user's code. Both fit this log-on (WS07 and
    // 12), and so the file is expected to be gone afterwards.
    lock.write("WS07\t12\r\n16.12.2026 09:00:00\r\n");
    lock.close();
    start();
    // The name is typed in small letters and the password with two blanks behind it. Both are
    // accepted, so the name is matched without regard to case and the trailing blanks do not
    // count.
    press(QStringLiteral("mueller"), QStringLiteral("Abc1  "));

    EXPECT_TRUE(platform::script::shown().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gLoggedOn, 1);
    EXPECT_EQ(gUserCode, QStringLiteral("12"));
    EXPECT_EQ(gUserLevel, 3);
    EXPECT_EQ(gUserDisplayName, QStringLiteral("Dr. Anna MUELLER"));
    EXPECT_EQ(gUserSurname, QStringLiteral("MUELLER"));
    EXPECT_TRUE(form->closed());
    EXPECT_FALSE(form->database().isSet());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Hemora [Dr. Anna MUELLER]         Version: A.%1.%2.%3    WS07 (HEMO)")
                                       .arg(platform::VersionMajor())
                                       .arg(platform::VersionMinor())
                                       .arg(platform::VersionRevision()));
    for (const char* m : {"Konserven", "Analysen", "PATIENT", "Routinen", "Reagenz", "EB_LI_DRUCK"}) EXPECT_TRUE(item(m)->isVisible()) << m;
    EXPECT_FALSE(item("ADMIN")->isVisible());
    EXPECT_FALSE(item("mnuICTSGP")->isVisible());
    EXPECT_FALSE(item("mnuICTSGP")->isEnabled());

    db::Recordset u = db().query(QStringLiteral("select passwort, PWDV from pcode where CODE = 12"));
    EXPECT_TRUE(modPWD::IsHash(u.text(QStringLiteral("passwort"))));
    EXPECT_EQ(u.text(QStringLiteral("PWDV")), QStringLiteral("3"));
    // Match::Hash for the password without the blanks shows that the trimmed form was hashed. Had
    // the blanks gone into the hash, the user could no longer log on without typing them.
    EXPECT_EQ(modPWD::Verify(QStringLiteral("Abc1"), u.text(QStringLiteral("passwort")), u.text(QStringLiteral("PWDV"))), modPWD::Match::Hash);

    // The row now holds 0 while the log below still reports 1 as the last end: the old value has
    // to be read before it is reset.
    EXPECT_EQ(db().scalar(QStringLiteral("select okend from heute"))->toInt(), 0);
    const QString log = readLog();
    EXPECT_TRUE(log.startsWith(QStringLiteral("2026.12.16  10:00:00 12 2\r\n\tS T A R T   Hemora\r\n\tLetztes Ende  = 1\r\n"
                                              "\tDatum         = 15.12.2026\r\n\tLfdNr         = 7\r\n\tIntHeute      = 1\r\n\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Abc1")));
    EXPECT_FALSE(QFile::exists(lock.fileName()));  // this workstation's and user's lock is gone
    // Level 3 after 00:00:00 with the daily job not run today: the daily run is due.
    EXPECT_EQ(dailyRuns, QList<bool>{false});
}

TEST_P(Logon, RefusedPressesAndTheThirdPress)
{
    start();
    // A press without a name counts as one of the three. The second is the wrong password, so the
    // next one already ends the program.
    press(QString(), QStringLiteral("x"));
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Sie müssen einen Namen eingeben!"));
    press(QStringLiteral("MUELLER"), QStringLiteral("abc1"));  // wrong case
    EXPECT_EQ(platform::script::shownPrompts().last(), kRefused);
    EXPECT_EQ(w<QLineEdit>("Text1")->text(), QString());
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), QString());
    EXPECT_EQ(gLoggedOn, 0);
    // The third press is not tested, even with the right password.
    EXPECT_THROW(press(QStringLiteral(" Mueller"), QStringLiteral("Abc1")), test::ProgramEnded);
    // Still the two messages of the first two presses: the third ends the program without a box of
    // its own.
    EXPECT_EQ(platform::script::shown().size(), 2);
    const QString log = readLog();
    // The entry names the users tried, the last one in the case it was typed and not in capitals.
    // The checks after it make sure that neither password went along.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n\tDREI UNGÜLTIGE STARTVERSUCHE VON:   MUELLER  Mueller\r\n\tS T A R T   Hemora\r\n\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Abc1")));
    EXPECT_FALSE(log.contains(QStringLiteral("abc1")));
}

TEST_P(Logon, EmptyPasswordAndInactiveUser)
{
    row("update pcode set aktiv = 0", {});
    start();
    // The user is already inactive here, yet the message is the one about the empty password: an
    // empty field is reported before the user is refused. With the password filled in, the same
    // user gets the general refusal.
    press(QStringLiteral("MUELLER"), QString());
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Sie müssen ein Passwort eingeben!"));
    press(QStringLiteral("MUELLER"), QStringLiteral("Abc1"));
    EXPECT_EQ(platform::script::shownPrompts().last(), kRefused);
}

TEST_P(Logon, OldVersionFormsAreVerifiedOnceAndReplaced)
{
    // Three stored forms are tried with version 2 switched on: version 2, version 1 without a
    // PWDV, and the hash. The first two must be replaced by a hash at the log-on. A successful
    // log-on closes the window, so the next user needs a fresh start.
    setting("PWD_V2", QStringLiteral("1"));
    user(20, QStringLiteral("V2USER"), modPWD::PwdFormV2(QStringLiteral("pw2x")), QStringLiteral("2"), 2);
    user(21, QStringLiteral("V1USER"), modPWD::PwdFormV1(QStringLiteral("pw1x"), QStringLiteral("pw1x")), QString(), 2);
    user(22, QStringLiteral("HASHED"), modPWD::HashPassword(QStringLiteral("pw3x")), QStringLiteral("3"), 2);
    start();
    press(QStringLiteral("V2USER"), QStringLiteral("pw2x"));
    EXPECT_EQ(gUserCode, QStringLiteral("20"));
    for (int code : {20}) {
        db::Recordset u = db().query(QStringLiteral("select passwort, PWDV from pcode where CODE = ?"), {code});
        EXPECT_TRUE(modPWD::IsHash(u.text(QStringLiteral("passwort"))));
        EXPECT_EQ(u.text(QStringLiteral("PWDV")), QStringLiteral("3"));
    }
    delete main;
    main = nullptr;
    start();
    press(QStringLiteral("V1USER"), QStringLiteral("pw1x"));  // version-1 form with PWDV empty while version 2 is on
    EXPECT_EQ(gUserCode, QStringLiteral("21"));
    EXPECT_TRUE(modPWD::IsHash(db().scalar(QStringLiteral("select passwort from pcode where CODE = 21"))->toString()));
    delete main;
    main = nullptr;
    start();
    // One character differs, and a stored hash must refuse it. This uses up one press; the right
    // password in the next is still tested.
    press(QStringLiteral("HASHED"), QStringLiteral("pw3y"));
    EXPECT_EQ(platform::script::shownPrompts().last(), kRefused);
    press(QStringLiteral("HASHED"), QStringLiteral("pw3x"));
    EXPECT_EQ(gUserCode, QStringLiteral("22"));
}

TEST_P(Logon, SwitchesThenRightsOfTheGroup)
{
    setting("ADMINISTRATION_MENU_USER", QStringLiteral("MUELLER"));
    setting("KREUZTESTDUPLIKAT", QStringLiteral("1"));
    setting("BEFUND_LINDGAU", QStringLiteral("1"));
    setting("E_BLUT_SPENDE", QStringLiteral("0"));
    setting("IGG_SUBKLASSEN", QStringLiteral("  IgG-Sub  "));
    setting("DAYLY_SCHEDULER", QStringLiteral("1"));
    // All group columns but chef are fixed at 0. An item that a row enables for this level 3 user
    // can therefore owe it only to chef, where -1 grants the right and 0 takes it away.
    const char* ins = "insert into zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8) "
                      "values (?, 1, ?, -1, 0, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0)";
    // With chef 0 the item stays visible but is disabled: a missing right does not hide it.
    row(ins, {QStringLiteral("Konserven&zuweisung"), QStringLiteral("Konserven&zuweisung"), 0});
    // The blanks around bez must not prevent the match with the menu caption; the item is expected
    // to be visible and enabled.
    row(ins, {QStringLiteral(" ASTMServer für Blutdepot freischalten "), QStringLiteral("x"), -1});
    row(ins, {QStringLiteral("Konserven Retour"), QStringLiteral("x"), -1});
    row(ins, {QStringLiteral("konservenbestand"), QStringLiteral("x"), -1});  // differs in case: no effect
    start();
    press(QStringLiteral("MUELLER"), QStringLiteral("Abc1"));
    ASSERT_EQ(gLoggedOn, 1);
    EXPECT_TRUE(item("ADMIN")->isVisible());
    EXPECT_FALSE(item("KonsDupl")->isVisible());
    EXPECT_FALSE(item("EB_LI_DRUCK")->isVisible());
    EXPECT_EQ(item("IGG_SUB")->text(), QStringLiteral("IgG-Sub"));
    EXPECT_TRUE(item("IGG_SUB")->isVisible());
    EXPECT_TRUE(item("NETKURS")->isVisible());
    EXPECT_TRUE(item("Konservenzuweisung")->isVisible());
    EXPECT_FALSE(item("Konservenzuweisung")->isEnabled());
    EXPECT_TRUE(item("mnuASTMServerFreischalten")->isVisible());  // the right wins over the switch
    EXPECT_TRUE(item("mnuASTMServerFreischalten")->isEnabled());
    EXPECT_EQ(item("KonsRet")->text(), QStringLiteral("Konserven Retour"));
    EXPECT_TRUE(item("KonsRet")->isVisible());
    EXPECT_TRUE(item("konslager")->isEnabled());
    EXPECT_TRUE(dailyRuns.isEmpty());  // DAYLY_SCHEDULER 1: never due at log-on
    // With the scheduler switched on the upkeep of the rights table is left out too, so all four
    // rows are still there, including those whose MDINAME fits no item.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber"))->toInt(), 4);
}

TEST_P(Logon, NoGroupForANegativeLevelDisablesEveryRightsRow)
{
    row("update pcode set LABEL = -1", {});
    // Every group column grants the right. The item still has to be disabled, because a negative
    // level selects no group and so none of these columns is read.
    row("insert into zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8) "
        "values ('Konserven&zuweisung', 1, 'x', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)", {});
    start();
    press(QStringLiteral("MUELLER"), QStringLiteral("Abc1"));
    EXPECT_EQ(gUserGroup, QString());
    EXPECT_FALSE(item("Konservenzuweisung")->isEnabled());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Logon, DailyRunKeepsTheRightsTableInStepAndStartsTheJobOncePerDay)
{
    setting("AUTO_DAYLY", QStringLiteral("0"));
    QFile job(dir.filePath(QStringLiteral("start.vbs")));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    job.close();
    setting("HEMORASTARTJOB", job.fileName());
    const char* ins = "insert into zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8) "
                      "values (?, 1, ?, ?, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0)";
    // Two rows name an item that no longer exists, one active and one not; the third belongs to an
    // existing item. Of the three rows, two are active. Afterwards one row with the old name and
    // one active row in the whole table are expected.
    row(ins, {QStringLiteral("Gibt es nicht mehr"), QStringLiteral("Gibt es nicht mehr"), -1});
    row(ins, {QStringLiteral("Gibt es nicht mehr"), QStringLiteral("Gibt es nicht mehr"), 0});
    row(ins, {QStringLiteral("Konserven&zuweisung"), QStringLiteral("Konserven&zuweisung"), -1});
    const QString cwd = QDir::currentPath();
    // The job's log is written to the current folder, so this is moved to the temporary one for
    // the log-on. It is set back right after the press, before the checks, because a failed ASSERT
    // would leave the test with the folder still changed.
    QDir::setCurrent(dir.path());
    start();
    press(QStringLiteral("MUELLER"), QStringLiteral("Abc1"));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(dailyRuns.isEmpty());  // AUTO_DAYLY 0: only the rights upkeep
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber where MDINAME = 'Gibt es nicht mehr'"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber where aktiv = -1"))->toInt(), 1);
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls().first().target, QStringLiteral("wscript"));
    EXPECT_EQ(platform::shellCalls().first().arguments, QStringList{job.fileName()});
    // The name joins HMRJOB, the workstation WS07 and the day of the fixed clock as year, month
    // and day without separators.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("HMRJOBWS0720261216.log"))));
}

// TEST_P bodies run only for a suite that has been instantiated. Logon is in an unnamed namespace,
// so this has to stand in the same source file.
HEMORA_DB_TEST_SUITE(Logon);
