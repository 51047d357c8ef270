// The AutoVue settings window: the four syspara rows it makes when they are missing, OK and
// "Abbrechen", the folder lists with the order folder's guard, the test dictionary with its
// arrows, store, new and delete, and the menu item that brings up the one window again.
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/Schema.h"
#include "data/WriterTables.h"
#include "instruments/ortho/AutoVueTables.h"
#include "instruments/ortho/FrmAutoVueSetting.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// The window puts this exact text in a message box before it reads the list, and the first test
// compares it character for character, so a changed column, blank or sort order in the window has
// to be changed here too. The sort by TESTID is what lets the tests predict which row an arrow
// reaches.
const QString kStatement = QStringLiteral("SELECT TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE FROM AVTST ORDER BY TESTID");

// Fixture around a real main window on the test database. The window reads its rows while it
// loads, so a test calls syspara() and avtst() first and open() afterwards; a row inserted later
// is seen only after the list is refilled. Results are checked twice, in the window's boxes and in
// the tables through column() and wert().
struct AutoVueSetting : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);  // the main window's start reads the patient master
        schema::addAutoVueTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base class ends only the base class's SetUp, so it has to be asked for
        // here. TearDown still runs after a skip, with main still null.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        ASSERT_TRUE(dir.isValid());
        // The program connects through these globals, so they are set before the main window is
        // created, whose start already uses the database.
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        settings::setText(QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG"), QStringLiteral("BLANK"));
        screens::resetRegistry();
        registerAutoVueSettingScreen();
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        // Enabled and shown by hand, so that triggering the item and the later checks that it
        // stays enabled start from a known state.
        item()->setEnabled(true);
        menus::show(item(), true);
    }
    void TearDown() override
    {
        if (QWidget* w = screens::instance(QStringLiteral("FrmAutoVueSetting"))) screens::closeWindow(w);
        // No event loop runs here, so objects handed to deleteLater would stay alive. They are
        // destroyed now, while the main window that may own them still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Null when SetUp returned early, in which case the delete does nothing.
        delete main;
        menus::resetMenuService();
        screens::resetRegistry();
        // Settings, globals and registries outlive the fixture; they are put back so that the next
        // test does not inherit an alternative folder or a connection.
        settings::setText(QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG"), QStringLiteral("BLANK"));
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        ErrDesk::instance().resetForTest();
        DbTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("SETTING"), main); }
    // A plain insert that replaces nothing, so one call per key. Only the key and the value are
    // filled.
    void syspara(const char* key, const QVariant& value)
    {
        db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT) VALUES (?, ?)"), {QString::fromLatin1(key), value});
    }
    // Kind and language are fixed and the name comes from the code: avtst(1, "BLUGR") stores the
    // name "AV_BLUGR".
    void avtst(int id, const char* code)
    {
        db().execute(QStringLiteral("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (?, 'S', ?, ?, 'DE')"),
                     {id, QStringLiteral("AV_") + QString::fromLatin1(code), QString::fromLatin1(code)});
    }
    // Opens the window through its menu item as a person does.
    FrmAutoVueSetting* open()
    {
        item()->trigger();
        // The cast rests on the registry name alone: whatever is registered under it must be this
        // class. With no window registered there is nothing to return, which the first test checks
        // before using the pointer.
        return static_cast<FrmAutoVueSetting*>(screens::instance(QStringLiteral("FrmAutoVueSetting")));
    }
    // isVisibleTo asks whether the window would show if its top-level window did, so the answer
    // does not depend on a real screen. The parent widget that holds it is asked as well, so w
    // must have a parent.
    static bool shown(FrmAutoVueSetting* w) { return w->isVisibleTo(w->window()) && !w->parentWidget()->isHidden(); }
    // Makes one string per row with the fields joined by "|". NULL becomes "<NULL>", so that it
    // can be told from an empty text.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const db::Recordset rs = db().query(sql, params);
        for (const auto& r : rs.rows()) {
            QStringList fields;
            for (const QVariant& v : r) fields << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
    // A missing row and an empty value both give an empty string. Two rows for one key would give
    // "A,B", so a duplicate shows up in a comparison with a single value.
    QString wert(const char* key)
    {
        return column(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)}).join(QLatin1Char(','));
    }

    QTemporaryDir dir;
    MDIForm1* main = nullptr;
    // A member, so it is in place before SetUp and until after TearDown; message boxes are
    // recorded instead of waiting for a person.
    platform::ScriptedDialogs dialogs;
};

TEST_P(AutoVueSetting, ASiteWithoutTheRowsGetsThemWithTheirDefaults)
{
    avtst(1, "BLUGR");
    avtst(2, "SERUM");
    FrmAutoVueSetting* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Einstellungen für das Ortho AutoVue System"));
    // The list's statement in a box with OK alone, before the list is read.
    ASSERT_GE(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, kStatement);
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    // All seven columns are compared, since the window creates the whole row and not just its
    // value. In the sort, AUTOVUE_PATH comes before AUTOVUE_PATNRTYP because "H" is before "N".
    EXPECT_EQ(column(QStringLiteral("SELECT BEZEICHNUN, BESCHREIBU, WERT, EINHEIT, GRENZEN, AKTIV, DATUM FROM syspara ORDER BY BEZEICHNUN")),
              (QStringList{QString::fromUtf8("AUTOVUE_LANG|Sprache des AutoVueGerätes|DE|STRING|0|-1|30.04.2001"),
                           "AUTOVUE_PATH|Downloadverzeichnis|C:\\|STRING|0|-1|30.04.2001",
                           "AUTOVUE_PATNRTYP|Typ der Nummer auf Tube|1|STRING|0|-1|30.04.2001",
                           "AUTOVUE_WRITE|Soll die ExportDatei geschrieben werden|1|STRING|0|-1|30.04.2001"}));
    EXPECT_EQ(w->EDIT_WRITE->text(), QStringLiteral("1"));
    EXPECT_EQ(w->EDIT_LANG->text(), QStringLiteral("DE"));
    EXPECT_EQ(w->EDIT_PATNRTYP->text(), QStringLiteral("1"));
    // "C:\" is no folder here: the first root stands for it.
    EXPECT_EQ(w->Dir1->path(), QDir::toNativeSeparators(QDir::drives().first().absoluteFilePath()));
    // The count right after loading, and the first row.
    EXPECT_EQ(w->Data1->caption(), QStringLiteral("Anzahl der Tests: 2"));
    EXPECT_EQ(w->TestID->text(), QStringLiteral("1"));
    EXPECT_EQ(w->Text2->text(), QStringLiteral("BLUGR"));
    // Limits and hints as the window gives them.
    EXPECT_EQ(w->EDIT_LANG->maxLength(), 2);
    EXPECT_EQ(w->EDIT_PATNRTYP->maxLength(), 1);
    EXPECT_EQ(w->EDIT_WRITE->maxLength(), 1);
    EXPECT_EQ(w->EDIT_PATNRTYP->toolTip(), QStringLiteral("Parameter: SYSPARA-AUTOVUE_PATNRTYP"));
    EXPECT_EQ(w->Text_LANG->toolTip(), QStringLiteral("Parameter: SYSPARA-AUTOVUE_LANG"));
    // The object names carry an index, as in EDIT_LANG_0 and OK_1; the lookup shows that name and
    // member lead to the same control.
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("EDIT_LANG_0")), w->EDIT_LANG);
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("OK_1")), w->OK);
}

TEST_P(AutoVueSetting, StoredValuesStayAndOkStoresWhatIsTyped)
{
    const QString folder = dir.filePath(QStringLiteral("auftrag"));
    QDir().mkpath(folder);
    syspara("AUTOVUE_WRITE", QStringLiteral(""));  // a row with an empty value: no second row beside it
    syspara("AUTOVUE_LANG", QStringLiteral("EN"));
    syspara("AUTOVUE_PATNRTYP", QStringLiteral("3"));
    syspara("AUTOVUE_PATH", folder);
    FrmAutoVueSetting* w = open();
    // An existing row with an empty value shows as empty; the default "1" is for a missing row
    // only.
    EXPECT_EQ(w->EDIT_WRITE->text(), QString());
    EXPECT_EQ(w->EDIT_PATNRTYP->text(), QStringLiteral("3"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM syspara")), QStringList{"4"});
    EXPECT_EQ(w->Dir1->path(), QDir::toNativeSeparators(folder));
    w->EDIT_WRITE->setText(QStringLiteral("0"));
    // Two characters, blank included, just fit the box's limit of 2. A longer text would be cut by
    // setText and the comparison below would fail.
    w->EDIT_LANG->setText(QStringLiteral(" D"));
    w->OK->click();
    EXPECT_FALSE(shown(w));
    EXPECT_EQ(wert("AUTOVUE_WRITE"), QStringLiteral("0"));
    EXPECT_EQ(wert("AUTOVUE_LANG"), QStringLiteral(" D"));  // as typed
    // Not touched in the window, so OK has to write back the value that was loaded.
    EXPECT_EQ(wert("AUTOVUE_PATNRTYP"), QStringLiteral("3"));
    // The folder with one separator, also when it had one.
    EXPECT_EQ(wert("AUTOVUE_PATH"), QDir::toNativeSeparators(folder) + QDir::separator());
    open();
    // The window was only hidden by OK, so w is still valid after open(). A root already ends in a
    // separator, the case where a second one must not be added.
    w->Dir1->setPath(QDir::drives().first().absoluteFilePath());
    w->OK->click();
    EXPECT_EQ(wert("AUTOVUE_PATH"), QDir::toNativeSeparators(QDir::drives().first().absoluteFilePath()));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM syspara")), QStringList{"4"});
}

TEST_P(AutoVueSetting, CancelDiscardsTheEditsAndTheItemBringsUpTheSameWindow)
{
    syspara("AUTOVUE_LANG", QStringLiteral("FR"));
    syspara("AUTOVUE_PATH", dir.path());
    FrmAutoVueSetting* w = open();
    ASSERT_TRUE(shown(w));
    // Counted after loading, which shows the box with the statement. The same count further down
    // proves that neither Cancel nor the second use of the item loaded the list again.
    const int boxes = platform::script::shown().size();
    w->EDIT_LANG->setText(QStringLiteral("XX"));
    w->EDIT_PATNRTYP->setText(QStringLiteral("4"));
    w->Cancel->click();
    EXPECT_FALSE(shown(w));
    EXPECT_EQ(w->EDIT_LANG->text(), QStringLiteral("FR"));
    // No row was stored for this key, so the value that comes back is the default written during
    // loading.
    EXPECT_EQ(w->EDIT_PATNRTYP->text(), QStringLiteral("1"));
    EXPECT_EQ(w->Dir1->path(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(wert("AUTOVUE_LANG"), QStringLiteral("FR"));
    // Not modal, its item stays enabled; a second use shows the same window without loading it.
    EXPECT_TRUE(item()->isEnabled());
    EXPECT_EQ(open(), w);
    EXPECT_TRUE(shown(w));
    EXPECT_EQ(platform::script::shown().size(), boxes);
    // Used while the window is already showing, where the call before found it hidden.
    EXPECT_EQ(open(), w);
    EXPECT_TRUE(item()->isEnabled());
}

TEST_P(AutoVueSetting, AMissingOrderFolderIsReplacedByTheAlternativeAtEachRead)
{
    const QString alternative = dir.filePath(QStringLiteral("ersatz"));
    QDir().mkpath(alternative);
    settings::setText(QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG"), alternative);
    syspara("AUTOVUE_PATH", dir.filePath(QStringLiteral("fehlt")) + QLatin1Char('/'));
    FrmAutoVueSetting* w = open();
    QStringList guard;
    for (const QString& p : platform::script::shownPrompts())
        if (p.startsWith(QStringLiteral("Das Original Auftragsverzeichnis"))) guard << p;
    // Loading asks for the order folder twice, and each time the guard reports the missing folder.
    // The prompts are filtered by their beginning because the box with the list's statement is
    // among them.
    EXPECT_EQ(guard.size(), 2);
    EXPECT_EQ(w->Dir1->path(), QDir::toNativeSeparators(alternative));
}

TEST_P(AutoVueSetting, TheTestDictionaryRowByRow)
{
    // The gaps keep identifier and position apart: the new row must be 8, the highest plus one,
    // and not 4, the count plus one.
    for (int id : {3, 5, 7}) avtst(id, "T");
    FrmAutoVueSetting* w = open();
    ASSERT_EQ(w->TestID->text(), QStringLiteral("3"));
    // The arrows stop at either end.
    w->Command2->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("3"));
    w->Command4->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("7"));
    w->Command3->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("7"));
    w->Command2->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("5"));
    // A change typed into a box goes back into its row when the user moves on.
    w->Text2->setText(QStringLiteral("NEU5"));
    w->Command1->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("3"));
    // Read from the table and not from the window, to show that moving on stored the change
    // without the store button.
    EXPECT_EQ(column(QStringLiteral("SELECT TESTCODE FROM AVTST WHERE TESTID = 5")), QStringList{"NEU5"});

    // Store: trimmed texts, then the first row again.
    w->Command3->click();
    w->Text1->setText(QStringLiteral("  STU "));
    w->Text4->setText(QStringLiteral(" Name"));
    w->Text2->setText(QStringLiteral("CODE "));
    w->Text3->setText(QStringLiteral(" EN "));
    w->Command5->click();
    EXPECT_EQ(column(QStringLiteral("SELECT STUTESTNAME, TESTNAME, TESTCODE, SPRACHE FROM AVTST WHERE TESTID = 5")),
              QStringList{"STU|Name|CODE|EN"});
    // Storing refills the list, so the window leaves row 5 and stands on the first row.
    EXPECT_EQ(w->TestID->text(), QStringLiteral("3"));

    // New after the highest identifier 7: 8, with empty boxes and the focus in the first.
    w->Command6->click();
    EXPECT_EQ(w->TestID->text(), QStringLiteral("8"));
    for (QLineEdit* e : {w->Text1, w->Text4, w->Text2, w->Text3}) EXPECT_EQ(e->text(), QString());
    // Asks the window for its own focus child, which works even when the window is not the active
    // one.
    EXPECT_EQ(w->focusWidget(), w->Text1);
    EXPECT_EQ(w->Data1->caption(), QStringLiteral("Anzahl der Tests: 4"));
    // The row exists as soon as it is made, with empty texts, before anything is stored.
    EXPECT_EQ(column(QStringLiteral("SELECT TESTID FROM AVTST ORDER BY TESTID")), (QStringList{"3", "5", "7", "8"}));
    // Delete without asking: the last row is shown.
    const int boxes = platform::script::shown().size();
    w->Command7->click();
    EXPECT_EQ(platform::script::shown().size(), boxes);
    EXPECT_EQ(w->TestID->text(), QStringLiteral("7"));
    EXPECT_EQ(column(QStringLiteral("SELECT TESTID FROM AVTST ORDER BY TESTID")), (QStringList{"3", "5", "7"}));
}

// The identifier is a 16-bit number: an empty table counts as highest 0 and gives 1, while 32767 +
// 1 = 32768 no longer fits.
TEST_P(AutoVueSetting, NewIdentifiersAtTheEndsOfTheirRange)
{
    // An empty dictionary's first row is 1.
    FrmAutoVueSetting* w = open();
    EXPECT_EQ(w->Data1->caption(), QStringLiteral("Anzahl der Tests: 0"));
    w->Command6->click();
    EXPECT_EQ(column(QStringLiteral("SELECT TESTID FROM AVTST")), QStringList{"1"});
    EXPECT_EQ(w->TestID->text(), QStringLiteral("1"));
    // After 32767 the identifier overflows: the error, and nothing inserted.
    avtst(32767, "MAX");
    w->Command5->click();  // refills the list
    // The answer is queued before the click, because the error window asks for it while the click
    // is still running.
    ErrDesk::instance().scriptChoices({1});
    w->Command6->click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // Rows 1 and 32767 remain; the failed attempt must not leave a half-made third one.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM AVTST")), QStringList{"2"});
}

// The TEST_P bodies above run only through this instantiation.
HEMORA_DB_TEST_SUITE(AutoVueSetting);

}  // namespace
}  // namespace hemora::test
