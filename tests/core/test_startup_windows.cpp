// Password change, re-confirmation, the settings quick editor and the printer roles, driven as a
// user would on the offscreen platform.
#include "core/AnalyserTables.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Hooks.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/ScreenRegistry.h"
#include "core/StartupScreens.h"
#include "core/StartupTables.h"
#include "core/frm_Short_Login.h"
#include "core/frmPasswd.h"
#include "core/frmdrucker2.h"
#include "core/frmsyspara.h"
#include "core/modPWD.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace hemora;

namespace {

// Gives each test a database with one active user, a frozen clock and scripted dialogs, so that
// the windows can be clicked through without anyone answering.
struct Windows : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addStartupTables(c);
        schema::addAnalyserTables(c);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before db() is used.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        clock::setForTest([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0)); });
        gUserCode = QStringLiteral("12");
        gWorkstation = QStringLiteral("WS07");
        gLogError = QStringLiteral("\\WS07_ERROR.LOG");
        // The logs lie in the program's directory and can outlive a test; the checks compare whole
        // files, so old lines must be gone first.
        QFile::remove(platform::ProgramFile(QStringLiteral("PWD.LOG")));
        QFile::remove(platform::ProgramFile(QStringLiteral("WS07_ERROR.LOG")));
        // The password is stored as typed, with PWDV NULL; PasswordChange expects a hash and a
        // PWDV of 3 in their place afterwards. An aktiv of -1 is an active user, 0 a deactivated
        // one.
        db().execute(QStringLiteral("insert into pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL) values (12, 'MUELLER', 'Abc1', NULL, -1, 3)"));
        load();
    }
    // The confirmation dialog shows and hides the main window, so it is deleted first. Clock and
    // printer list are set through static calls and would carry over into the next test if they
    // were not cleared.
    void TearDown() override
    {
        delete frm_Short_Login::loaded();
        delete main;
        main = nullptr;
        clock::setForTest({});
        frmdrucker2::setPrinterList({});
        test::DbTest::TearDown();
    }
    // Defaults go in first and the rows are read over them; the other way round the defaults would
    // hide what is stored. A test that adds rows with setting has to call this afterwards, before
    // it builds a form.
    void load()
    {
        Module10::syspara_defaults();
        Module10::syspara_lesen(db());
    }
    void setting(const char* key, const char* value)
    {
        db().execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT) values (?, ?)"), {QString::fromLatin1(key), QString::fromLatin1(value)});
    }
    // Reads the table and not the loaded settings, so a test can tell a stored change from one
    // made for the running session.
    QString stored(const char* key)
    {
        return db().scalar(QStringLiteral("select WERT from syspara where BEZEICHNUN = ?"), {QString::fromLatin1(key)})->toString();
    }
    // A missing file reads as an empty text. Latin-1 takes one byte per character, which is how
    // the umlaut in the error log is compared.
    static QString fileText(const QString& name)
    {
        QFile f(platform::ProgramFile(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    template <class T>
    static T* w(QWidget* form, const char* name) { return form->findChild<T*>(QString::fromLatin1(name)); }

    platform::ScriptedDialogs dialogs;
    MDIForm1* main = nullptr;
};

}  // namespace

TEST_P(Windows, PasswordChange)
{
    frmPasswd form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Passwortänderung"));
    // One whole attempt. The new fields have to be set each time, since a refused attempt can
    // empty them.
    auto fill = [&](const char* old, const char* n1, const char* n2) {
        w<QLineEdit>(&form, "Text1")->setText(QString::fromUtf8(old));
        w<QLineEdit>(&form, "Passwd1")->setText(QString::fromUtf8(n1));
        w<QLineEdit>(&form, "Passwd2")->setText(QString::fromUtf8(n2));
        w<QPushButton>(&form, "Weiter")->click();
    };
    struct Case { const char* old; const char* n1; const char* n2; const char* message; };
    // The rows also fix the order of the checks: neu1 and neu are both unequal and too short, and
    // the length is reported. The last two rows show that case counts, between the new passwords
    // and against the old one.
    const Case refused[] = {
        {"Abc1", "abc", "abc", "Die beiden Passwörter müssen mindestens 4 Zeichen lang sein!"},
        {"Abc1", "neu1", "neu", "Die beiden Passwörter müssen mindestens 4 Zeichen lang sein!"},
        // Four blanks would be stored as an empty password and lock the user out.
        {"Abc1", "    ", "    ", "Die beiden Passwörter müssen mindestens 4 Zeichen lang sein!"},
        {"Abc1", "Neu12", "neu12", "Die neuen Passwörter sind ungleich!"},
        {"abc1", "Neu12", "Neu12", "Das alte Passwort stimmt nicht!"},
    };
    for (const Case& c : refused) {
        platform::script::clearShown();
        fill(c.old, c.n1, c.n2);
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{QString::fromUtf8(c.message)}) << c.n1;
        EXPECT_EQ(db().scalar(QStringLiteral("select passwort from pcode where CODE = 12"))->toString(), QStringLiteral("Abc1"));
    }
    fill("Abc1", "Neu12", "neu12");
    EXPECT_EQ(w<QLineEdit>(&form, "Text1")->text(), QStringLiteral("Abc1"));  // only the new fields are emptied
    EXPECT_EQ(w<QLineEdit>(&form, "Passwd1")->text(), QString());

    platform::script::clearShown();
    // The outer blanks are dropped before storing, as the check with Neu12 below shows. Success
    // gives no message.
    fill("Abc1", " Neu12 ", " Neu12 ");
    EXPECT_TRUE(platform::script::shown().isEmpty());
    db::Recordset u = db().query(QStringLiteral("select passwort, PWDV from pcode where CODE = 12"));
    EXPECT_TRUE(modPWD::IsHash(u.text(QStringLiteral("passwort"))));
    EXPECT_EQ(u.text(QStringLiteral("PWDV")), QStringLiteral("3"));
    EXPECT_EQ(modPWD::Verify(QStringLiteral("Neu12"), u.text(QStringLiteral("passwort")), u.text(QStringLiteral("PWDV"))), modPWD::Match::Hash);
    // One line in all: the six refused attempts before it wrote nothing.
    EXPECT_EQ(fileText(QStringLiteral("PWD.LOG")), QStringLiteral("2026.12.16  10:00:00 12\r\n"));

    // An empty old password closes the window and changes nothing; an unknown user is reported.
    fill("", "Neu99", "Neu99");
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // Closing does not destroy the window, which lives on the stack, so it can be filled once
    // more.
    gUserCode = QStringLiteral("99");
    fill("x", "Neu99", "Neu99");
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Ganz Fatal die G_usr-Nr nicht gefunden")});
}

TEST_P(Windows, ReConfirmation)
{
    main = new MDIForm1;
    menus::build(*main);
    main->show();
    const QString wrong = QStringLiteral("Das Passwort stimmt nicht zum angemeldeten Anwender\n\r\n\rGeben Sie das für den Anwender richtige "
                                         "Passwort ein!\n\rBitte beachten Sie die GROSS und kleinschreibung!\n\r");
    // The main window is hidden while the confirmation is open and comes back on the right
    // password.
    frm_Short_Login* dlg = frm_Short_Login::request(QStringLiteral(" Anna MUELLER "), QStringLiteral("MUELLER"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Loginkontrolle"));
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(dlg->close());  // no way out but the password
    EXPECT_TRUE(dlg->isVisible());
    auto type = [&](const char* pw) {
        w<QLineEdit>(dlg, "Text1")->setText(QString::fromUtf8(pw));
        w<QPushButton>(dlg, "Command1")->click();
    };
    // Blanks count as no input: there is a message but no failed attempt.
    type("   ");
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Sie müssen ein Passwort eingeben!"));
    EXPECT_EQ(dlg->failedAttempts(), 0);
    type("abc1");
    type("x");
    EXPECT_EQ(dlg->failedAttempts(), 2);
    EXPECT_EQ(platform::script::shownPrompts().last(), wrong);
    // Blanks round the password are ignored, and success sets the count of two back to zero.
    type("  Abc1  ");
    EXPECT_EQ(dlg->failedAttempts(), 0);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(dlg->isVisible());

    // A deactivated user neither passes nor counts.
    db().execute(QStringLiteral("update pcode set aktiv = 0"));
    EXPECT_EQ(frm_Short_Login::request(QStringLiteral("Anna MUELLER"), QStringLiteral("MUELLER")), dlg);
    type("Abc1");
    EXPECT_EQ(dlg->failedAttempts(), 0);
    EXPECT_FALSE(main->isVisible());
    db().execute(QStringLiteral("update pcode set aktiv = -1"));

    platform::script::clearShown();
    type("a");
    type("b");
    // The third failure in a row ends the program; under test this arrives as an exception, so the
    // messages and the log can still be checked.
    EXPECT_THROW(type("c"), test::ProgramEnded);
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{wrong, wrong, wrong, QStringLiteral("Das Programm wird nun nach drei Fehleingaben des Passworts beendet")}));
    EXPECT_EQ(fileText(QStringLiteral("WS07_ERROR.LOG")),
              QStringLiteral("2026.12.16  10:00:00 2\r\n\tDREI UNGÜLTIGE LOGINKONTROLLEN VON: Anna MUELLER\r\n\tS T A R T   Hemora\r\n"));
}

TEST_P(Windows, QuickEditorWorkLists)
{
    // Both values show as a choice of two: 2 selects OALN for the first list and 0 selects OALKJ
    // for the other.
    setting("ALDRUCK_STOP", "2");
    setting("ALDRUCKKP_STOP", "0");
    load();
    frmsyspara form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Syspara - Definition ändern"));
    EXPECT_TRUE(w<QRadioButton>(&form, "OALN")->isChecked());
    EXPECT_TRUE(w<QRadioButton>(&form, "OALKJ")->isChecked());
    EXPECT_FALSE(w<QCheckBox>(&form, "chkSyspara_1")->isEnabled());  // no row for the day labels
    EXPECT_FALSE(w<QCheckBox>(&form, "chkSyspara_1")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(&form, "chkSyspara_0")->isChecked());
    EXPECT_EQ(w<QLineEdit>(&form, "txtAnzTagetiketten")->text(), QStringLiteral("1"));

    w<QPushButton>(&form, "pbSave_0")->click();
    // Shown as OALN before, the 2 is saved as 1, in the table and for the running session.
    EXPECT_EQ(stored("ALDRUCK_STOP"), QStringLiteral("1"));
    EXPECT_EQ(settings::integer(QStringLiteral("ALDRUCK_STOP")), 1);
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Arbeitslistendruck für BGR  wurde nach ihrem Wunsch geändert"));

    w<QRadioButton>(&form, "OALKN")->setChecked(true);
    // Without the session box the table alone is changed: the row goes from 0 to 1 while the
    // loaded setting stays 0.
    w<QCheckBox>(&form, "chkSession_2")->setChecked(false);
    w<QPushButton>(&form, "pbSave_2")->click();
    EXPECT_EQ(stored("ALDRUCKKP_STOP"), QStringLiteral("1"));
    EXPECT_EQ(settings::integer(QStringLiteral("ALDRUCKKP_STOP")), 0);
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Arbeitslistendruck für KP wurde nach ihrem Wunsch geändert"));
}

TEST_P(Windows, QuickEditorDayLabels)
{
    setting("ANZAHL_TAGESETIKETTEN", "1");
    load();
    frmsyspara form;
    EXPECT_TRUE(w<QCheckBox>(&form, "chkSyspara_1")->isEnabled());
    // The number the text begins with, leading blanks skipped; a blank ends it.
    const struct {
        // Session and table can get different values: the table takes the number as typed, the
        // session a whole number, with halves rounded to the even side. So 2.5 is stored as 2.5
        // and counts 2, while 3.5x is stored as 3.5 and counts 4. A tab is not skipped like a
        // blank, and a comma ends the number: 1,5 gives 1.
        const char* typed;
        short count;
        const char* stored;
    } cases[] = {{" 3 Stück", 3, "3"}, {"1 2", 1, "1"}, {"  12", 12, "12"}, {"2.5", 2, "2.5"}, {"3.5x", 4, "3.5"}, {"7.", 7, "7"},
                 {"Stück", 0, "0"}, {"", 0, "0"}, {"\t4", 0, "0"}, {"-1", -1, "-1"}, {"1,5", 1, "1"}};
    for (const auto& c : cases) {
        w<QLineEdit>(&form, "txtAnzTagetiketten")->setText(QString::fromUtf8(c.typed));
        w<QPushButton>(&form, "pbSave_1")->click();
        EXPECT_EQ(settings::integer(QStringLiteral("ANZAHL_TAGESETIKETTEN")), c.count) << c.typed;
        EXPECT_EQ(stored("ANZAHL_TAGESETIKETTEN"), QString::fromUtf8(c.stored)) << c.typed;
        EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Anzahl Tagesetiketten = ") + QString::fromUtf8(c.stored));
    }
    w<QLineEdit>(&form, "txtAnzTagetiketten")->setText(QStringLiteral("3"));
    w<QPushButton>(&form, "pbSave_1")->click();

    // A count outside the 16-bit range is refused before anything is stored: the next start of
    // every workstation reads this row.
    platform::script::clearShown();
    w<QLineEdit>(&form, "txtAnzTagetiketten")->setText(QStringLiteral("40000"));
    // The choice in the error window is scripted before the click, because the window is opened
    // and answered inside it.
    ErrDesk::instance().scriptChoices({1});
    w<QPushButton>(&form, "pbSave_1")->click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(stored("ANZAHL_TAGESETIKETTEN"), QStringLiteral("3"));
    EXPECT_EQ(settings::integer(QStringLiteral("ANZAHL_TAGESETIKETTEN")), 3);
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

// The count and the cancelling come from the analyser link through its hook (the gateway itself
// is tested with the instruments); here the window's texts, question and timer.
TEST_P(Windows, QuickEditorOpenAnalyserResults)
{
    // Stands for the number of open results; an empty optional means that the count could not be
    // read.
    std::optional<long> open = 2;
    int cancelled = 0;
    // The first function counts, the second cancels. Both capture by reference, so the test steers
    // what the window sees, and the hook must be taken out before these locals end.
    hooks::setOpenAnalyserResults({[&](db::Database&) { return open; }, [&](db::Database&) {
                                       ++cancelled;
                                       open = 0;
                                   }});
    setting("ASTM", "3");
    load();
    frmsyspara form;
    // The form was never shown, so isVisible would be false either way; isHidden tells whether the
    // frame itself was hidden.
    EXPECT_FALSE(w<QWidget>(&form, "Frame3")->isHidden());
    form.Timer1_Timer();
    EXPECT_EQ(w<QLabel>(&form, "lASTMopenResults")->text(), QStringLiteral("2 offene Results vom Analyseautomaten"));
    EXPECT_EQ(form.timer()->interval(), 30000);
    // The answer must be ready before the click, since the question is asked inside it.
    platform::script::answer(platform::vbNo);
    w<QPushButton>(&form, "pbdeleteresults")->click();
    EXPECT_EQ(platform::script::shownPrompts().last(), QStringLiteral("Wollen sie wirklich ALLE offenen Results vom Analysengerät stornieren ?"));
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(w<QLabel>(&form, "lASTMopenResults")->text(), QStringLiteral("2 offene Results vom Analyseautomaten"));
    platform::script::answer(platform::vbYes);
    w<QPushButton>(&form, "pbdeleteresults")->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(w<QLabel>(&form, "lASTMopenResults")->text(), QStringLiteral("0 offene Results vom Analyseautomaten"));
    open.reset();
    form.Timer1_Timer();
    EXPECT_EQ(w<QLabel>(&form, "lASTMopenResults")->text(), QStringLiteral("Fehler beim Lesen aus Tabelle ASTMSAmples"));
    hooks::setOpenAnalyserResults({});

    // Changed for the session only, the row still holds 3. A newly built form shows what the
    // setting does to the frame and the timer.
    settings::setInteger(QStringLiteral("ASTM"), 0);
    frmsyspara other;
    EXPECT_TRUE(w<QWidget>(&other, "Frame3")->isHidden());
    other.Timer1_Timer();
    EXPECT_FALSE(other.timer()->isActive());
}

TEST_P(Windows, PrinterRolesForThisSession)
{
    // The setting's number starts at 1, the controls' suffix at 0: PRINTER_NAME_3 belongs to
    // lPrinterName_2 and pbPrinter2_2, and lPrinter_5 is labelled Drucker 6.
    setting("PRINTER_NAME_3", "Befunddrucker");
    load();
    // Supplied before the form is built, so the list does not depend on the printers of the
    // machine.
    frmdrucker2::setPrinterList([] { return QStringList{QStringLiteral("Etiketten"), QStringLiteral("Laser")}; });
    frmdrucker2 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Druckerauswahl"));
    EXPECT_EQ(w<QLabel>(&form, "lInfo")->text(), QStringLiteral("Druckeränderungen gelten nur für die aktuelle Hemorasitzung"));
    EXPECT_EQ(w<QLabel>(&form, "lPrinterName_2")->text(), QStringLiteral("Befunddrucker"));
    EXPECT_EQ(w<QLabel>(&form, "lPrinter_5")->text(), QStringLiteral("Drucker 6  (Etikette Eigenblut):"));
    auto* list = w<QListWidget>(&form, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem(), nullptr);
    w<QPushButton>(&form, "pbPrinter2_2")->click();  // nothing highlighted: the role stays
    EXPECT_EQ(settings::text(QStringLiteral("PRINTER_NAME_3")), QStringLiteral("Befunddrucker"));
    list->setCurrentRow(1);
    w<QPushButton>(&form, "pbPrinter2_2")->click();
    EXPECT_EQ(settings::text(QStringLiteral("PRINTER_NAME_3")), QStringLiteral("Laser"));
    EXPECT_EQ(w<QLabel>(&form, "lPrinterName_2")->text(), QStringLiteral("Laser"));
    EXPECT_EQ(stored("PRINTER_NAME_3"), QStringLiteral("Befunddrucker"));  // nothing is stored
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

HEMORA_DB_TEST_SUITE(Windows);

TEST(StartupScreens, MenuCommandsFindTheWindows)
{
    MDIForm1 main;
    menus::build(main);
    registerStartupScreens();
    registerStartupScreens();  // a second call changes nothing
    for (const char* name : {"frmPasswd", "frmsyspara", "frmdrucker2"}) {
        QWidget* w = screens::load(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName(), QString::fromLatin1(name));
    }
    // The registrations are cleared while main still exists, since it is destroyed only at the end
    // of the test.
    screens::resetRegistry();
}
