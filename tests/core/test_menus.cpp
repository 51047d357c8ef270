// The main window's menu tree, its command dispatch to registered screens, the enable/restore
// service and the closing rules, on the offscreen platform.
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/IdleWatch.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// A working screen of a later folder, as it registers itself.
class TestScreen : public QWidget {
public:
    // A positive number refuses that many close requests and then gives way, 0 refuses none, and a
    // negative one is not counted down and so refuses without end.
    explicit TestScreen(int refusals = 0) : refusals_(refusals) {}
    int closeRequests = 0;
    QStringList log;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Counted before the decision, so refused requests are included. With one refusal the
        // first request is ignored and the second closes the screen, and the count is 2.
        ++closeRequests;
        if (refusals_ != 0) {
            if (refusals_ > 0) --refusals_;
            e->ignore();
            return;
        }
        QWidget::closeEvent(e);
    }

private:
    int refusals_;  // -1: refuses every request
};

// Fixture with a shown main window. The menu service, the screen registry and the settings are
// shared by the whole process, so they are reset before each test and again after it.
struct Menus : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        menus::resetMenuService();
        screens::resetRegistry();
        settings::applyBuiltIns();
        gAcuteIssueMode = 0;
        main = new MDIForm1;
        main->show();
    }
    void TearDown() override
    {
        // Hooks of a test may refer to its local variables, which are gone by now. The registry is
        // therefore reset first, before the main window and its screens are destroyed.
        screens::resetRegistry();
        delete main;
        menus::resetMenuService();
        settings::applyBuiltIns();
    }

    QAction* item(const char* name) { return menus::item(QString::fromLatin1(name), main); }
    // Registers a test screen; the log records the mode values and operations it receives.
    TestScreen* const* registerScreen(const char* name, int refusals = 0)
    {
        // The slot is null until the screen is first created and is set anew at each creation.
        // After a close it still holds the old address, so a test may follow it only while the
        // screen is open.
        auto slot = std::make_shared<TestScreen*>(nullptr);
        // Keeps the slot alive for the whole test, even when the registry has dropped the hook
        // that shares it, so the returned pointer stays valid.
        screenSlots.push_back(slot);
        screens::ScreenHooks h;
        h.create = [slot, refusals] {
            *slot = new TestScreen(refusals);
            return static_cast<QWidget*>(*slot);
        };
        h.setMode = [](QWidget* w, const QString& v) { static_cast<TestScreen*>(w)->log << QStringLiteral("mode ") + v; };
        h.operation = [](QWidget* w, const QString& op) { static_cast<TestScreen*>(w)->log << op; };
        screens::registerScreen(QString::fromLatin1(name), h);
        return slot.get();
    }
    void click(const char* name) { item(name)->trigger(); }
    void closeScreen(const char* name)
    {
        QWidget* w = screens::instance(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // Closes the MDI frame around the screen, as the user would. The pending deletions are
        // then carried out at once, so that the checks that follow see the screen gone and the
        // menu items restored.
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MDIForm1* main = nullptr;
    std::vector<std::shared_ptr<TestScreen*>> screenSlots;
    platform::ScriptedDialogs dialogs;
};

TEST_F(Menus, TreeHasTheDesignNamesCaptionsAndStates)
{
    const QList<QAction*> all = menus::items(main);
    ASSERT_EQ(all.size(), 83);
    struct Row { const char* name; const char* caption; bool visible; bool enabled; };
    const Row rows[] = {
        {"Programm", "PRO&GRAMM", true, true},
        {"Ende", "&Beenden", true, true},
        {"Kons_lief", "Konserveneingang Lieferscheindiskette", false, true},
        {"akutaus", "Akuter Konservenausgang", false, false},
        // A separator is drawn as its line only, without the design's dashes beside it.
        {"nix_1", "", true, true},
        {"nix1_2", "", false, false},
        {"KonsRet", "Konserven Retour ", false, false},
        {"Trafu", "Transfusionsrückmeldung starten", false, false},
        {"Konservenbestand", "Konserven &Bestandsprüfung", false, true},
        {"mnuExtratest_0", "Extratest", false, false},
        {"mnuExtratest_2", "ET3", false, false},
        {"OpenModul", "Geöffnete Module", true, true},
        {"Reagenz", "R&EAGENZIEN", false, true},
        {"mnuHemoraVidierung", "HEMORA-VIDIERUNG", false, false},
        {"UEBER", "&ÜBER", true, true},
        {"SETTING", "AutoVue &Settings", true, true},
    };
    for (const Row& r : rows) {
        QAction* a = item(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption)) << r.name;
        // Has to be read before setVisible below changes it for the check of the enabled state.
        EXPECT_EQ(a->isVisible(), r.visible) << r.name;
        // A hidden action reports itself disabled; showing it tells the enabled state of the design.
        a->setVisible(true);
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.name;
    }
    EXPECT_TRUE(item("nix_1")->isSeparator());
    // The separator shows no text, yet caption() still returns the dashes of the design, since
    // rights rows are matched by them.
    EXPECT_EQ(menus::caption(item("nix_1")), "-------------------------");  // as the rights rows name it
    EXPECT_TRUE(item("nix1_2")->isSeparator());
    EXPECT_EQ(all.first()->objectName(), "Programm");
    EXPECT_EQ(all.last()->objectName(), "SETTING");
    // Every entry with a handler of the tree has a command.
    for (const char* n : {"kons_eingang_manuell", "Konservenzuweisung", "BGR", "rhesus", "mnuExtratest_1", "Trafu", "UEBER",
                          "NETKURS", "mnuLiTagNr", "SETTING", "KonsHist"})
        EXPECT_TRUE(commands::has(QString::fromLatin1(n))) << n;
    // Headings of submenus and separators run nothing themselves; a command for one of them would
    // be a mistake in the tables.
    for (const char* n : {"k_agg", "PatZus", "OpenModul", "nix6", "Konsein_allg"}) EXPECT_FALSE(commands::has(QString::fromLatin1(n))) << n;
    // A second build on the same window adds nothing.
    menus::build(*main);
    EXPECT_EQ(menus::items(main).size(), 83);
}

// A window of its own (the received-units list) opens below the menu, where the working area
// begins, not over the menu bar; one the user has moved stays where it is.
TEST_F(Menus, AWindowOfItsOwnOpensBelowTheMenu)
{
    QWidget list(main, Qt::Window);
    screens::placeBelowMenu(&list);
    const QPoint area = main->centralWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(list.pos(), area);
    EXPECT_GE(list.pos().y(), main->menuBar()->mapToGlobal(QPoint(0, main->menuBar()->height())).y());
    // Moved off the origin by hand. The next call must leave it there, so a window is placed once
    // and not pulled back each time it is shown.
    list.move(area + QPoint(40, 50));
    screens::placeBelowMenu(&list);
    EXPECT_EQ(list.pos(), area + QPoint(40, 50));

    // Over an open screen it takes the first free step, as a screen's window does.
    registerScreen("frmKonsList");
    QWidget* screen = screens::load(QStringLiteral("frmKonsList"));
    ASSERT_NE(screen, nullptr);
    auto* mdi = qobject_cast<QMdiArea*>(main->centralWidget());
    // The first screen takes the origin of the working area. The window placed next has to avoid
    // it and moves on by one step of 24 pixels in both directions.
    ASSERT_EQ(mdi->viewport()->mapToGlobal(screen->parentWidget()->pos()), mdi->viewport()->mapToGlobal(QPoint(0, 0)));
    QWidget second(main, Qt::Window);
    second.resize(200, 100);
    screens::placeBelowMenu(&second);
    second.show();
    const QPoint origin = mdi->viewport()->mapToGlobal(QPoint(0, 0));
    // The steps taken are 0 by the screen, 24 by this window and 48 by the screen opened next.
    // Screens inside the area and windows of their own thus share one row of places.
    EXPECT_EQ(second.pos(), origin + QPoint(24, 24));
    // A screen opened then goes on the next step, over neither.
    registerScreen("frmReagDruck");
    QWidget* third = screens::load(QStringLiteral("frmReagDruck"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(mdi->viewport()->mapToGlobal(third->parentWidget()->pos()), origin + QPoint(48, 48));
}

// A screen opens at the size it gave itself (not squeezed to its layout's smallest), and nothing
// of it is painted before its opening has laid it out.
TEST_F(Menus, AScreenOpensAtItsOwnSizeAndIsPaintedOnlyWhenLaidOut)
{
    struct Sized : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    main->resize(1280, 1024);
    // Lets the resize reach the working area before it is measured; the sizes asked for below are
    // derived from it.
    QApplication::processEvents();
    const QSize area = main->mdiArea()->viewport()->size();
    // Three quarters of the area fits inside it and is far larger than the one short label needs,
    // so a screen squeezed to its layout would be noticed. An area 1200 wide gives 900.
    const QSize asked(area.width() * 3 / 4, area.height() * 3 / 4);
    Sized* screen = nullptr;
    // Starts at -1, so that a hook that was not called cannot pass for an opening without a paint.
    int paintsWhileOpening = -1;
    screens::ScreenHooks h;
    h.create = [&] {
        screen = new Sized;
        auto* lay = new QVBoxLayout(screen);
        lay->addWidget(new QLabel(QStringLiteral("x"), screen));
        screen->resize(asked);
        return static_cast<QWidget*>(screen);
    };
    h.opened = [&](QWidget*) {
        // Gives waiting paint events their chance in the middle of the opening. A screen already
        // visible at this point would be painted here and counted.
        QApplication::processEvents();
        paintsWhileOpening = screen->paints;
    };
    screens::registerScreen(QStringLiteral("frmSized"), h);
    ASSERT_EQ(screens::show(QStringLiteral("frmSized")), screen);
    EXPECT_EQ(screen->size(), asked);
    EXPECT_EQ(paintsWhileOpening, 0);
    // The first paint may need more than one round of events, so up to three are allowed and the
    // loop ends as soon as one has come.
    for (int i = 0; i < 3 && screen->paints == 0; ++i) QApplication::processEvents();
    EXPECT_GT(screen->paints, 0);

    // A screen that sets no size opens at its layout's.
    screens::ScreenHooks free;
    QWidget* plain = nullptr;
    free.create = [&] {
        plain = new QWidget;
        auto* lay = new QVBoxLayout(plain);
        lay->addWidget(new QLabel(QStringLiteral("Eine Zeile, die ganz zu lesen ist"), plain));
        return plain;
    };
    screens::registerScreen(QStringLiteral("frmPlain"), free);
    screens::show(QStringLiteral("frmPlain"));
    EXPECT_GE(plain->width(), plain->sizeHint().width());

    // A screen asking for more than the main window's area opens inside it.
    screens::ScreenHooks big;
    QWidget* wide = nullptr;
    big.create = [&] {
        wide = new QWidget;
        wide->resize(area.width() + 300, area.height() + 200);
        return wide;
    };
    screens::registerScreen(QStringLiteral("frmWide"), big);
    screens::show(QStringLiteral("frmWide"));
    ASSERT_NE(wide, nullptr);
    // The frame around the screen is compared, not the screen alone: its title and borders have to
    // lie within the area too.
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(wide->parentWidget()->geometry())) << wide->parentWidget()->geometry().width();
}

// The start registers every menu's window: a missing one is an error of the program, protocolled.
TEST_F(Menus, CommandOfAnUnregisteredScreenIsAnInternalErrorAndChangesNothing)
{
    // Answers the error dialog in advance, as no user is there to do it. Leaving the procedure
    // skips its remaining steps, among them the one that would disable the item.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    click("PATDAT");
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // The missing screen is reported in the error protocol and not in a message box of the
    // platform, whose list stays empty.
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmPatListnew ist nicht verfügbar")));
    EXPECT_TRUE(item("PATDAT")->isEnabled());
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Both patient items stay chosen while their window is open: chosen again with another window in
// front, each brings its own window forward, opens no second one and runs its command no second
// time; closed, the item opens its window anew.
TEST_F(Menus, APatientItemOfAnOpenWindowBringsThatWindowForward)
{
    registerScreen("frmPatListnew");
    registerScreen("frmPateinneux1");
    registerScreen("frmCoomb");
    const struct { const char* item; const char* screen; } cases[] = {{"PATDAT", "frmPatListnew"}, {"PAt_auf", "frmPateinneux1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        click(c.item);
        QWidget* open = screens::instance(QString::fromLatin1(c.screen));
        ASSERT_NE(open, nullptr);
        // Brings another window to the front. Without it the patient window would already be the
        // current one, and the second click would prove nothing.
        click("mcoombs");
        ASSERT_NE(main->mdiArea()->currentSubWindow(), open->parentWidget());
        const qsizetype windows = main->mdiArea()->subWindowList().size();
        ASSERT_TRUE(item(c.item)->isEnabled());
        // Any value other than 0 would do: if it is still there after the click, the command did
        // not run again.
        gAcuteIssueMode = 5;  // the admission's command would set it to 0
        click(c.item);
        EXPECT_EQ(gAcuteIssueMode, 5);
        EXPECT_EQ(screens::instance(QString::fromLatin1(c.screen)), open);
        EXPECT_EQ(main->mdiArea()->currentSubWindow(), open->parentWidget());
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
        closeScreen(c.screen);
        closeScreen("frmCoomb");
        EXPECT_TRUE(item(c.item)->isEnabled());
        click(c.item);
        EXPECT_NE(screens::instance(QString::fromLatin1(c.screen)), nullptr);
        closeScreen(c.screen);
        gAcuteIssueMode = 0;
    }
}

TEST_F(Menus, CoombsFamilyHandsTheTestKindAndRestoresTheItemAtClosing)
{
    TestScreen* const* coomb = registerScreen("frmCoomb");
    click("mcoombs");
    ASSERT_NE(*coomb, nullptr);
    EXPECT_EQ((*coomb)->log, QStringList{"mode MCoombs"});
    EXPECT_FALSE(item("mcoombs")->isEnabled());
    EXPECT_TRUE((*coomb)->isVisible());
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>((*coomb)->parentWidget())->mdiArea(), main->mdiArea());
    // The open screen gets the new kind; no second screen.
    click("dcoombs");
    // One log holds both entries, so the same screen received both kinds. Both items are released
    // together when it closes.
    EXPECT_EQ((*coomb)->log, (QStringList{"mode MCoombs", "mode DCoombs"}));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    closeScreen("frmCoomb");
    EXPECT_TRUE(item("mcoombs")->isEnabled());
    EXPECT_TRUE(item("dcoombs")->isEnabled());
    EXPECT_EQ(screens::instance(QStringLiteral("frmCoomb")), nullptr);
}

TEST_F(Menus, ClosingNeverEnablesAnItemTheRightsLeftDisabled)
{
    registerScreen("frmBgranalyse");
    item("rhesus")->setVisible(true);
    item("rhesus")->setEnabled(false);  // the rights disabled it
    click("BGR");
    EXPECT_EQ(gRhFormulaMode, 0);
    // Both items belong to the same screen and are off while it is open. Closing puts back the
    // state each had before: BGR was enabled and returns, rhesus was disabled and stays so.
    EXPECT_FALSE(item("BGR")->isEnabled());
    EXPECT_FALSE(item("rhesus")->isEnabled());
    closeScreen("frmBgranalyse");
    EXPECT_TRUE(item("BGR")->isEnabled());
    EXPECT_FALSE(item("rhesus")->isEnabled());
}

TEST_F(Menus, RhFormulaSetsModeAndCaption)
{
    registerScreen("frmBgranalyse");
    menus::show(item("rhesus"), true);
    click("rhesus");
    // The flag is -1 for the Rh formula and 0 for the blood group. It tells the shared screen
    // which of the two it was opened for.
    EXPECT_EQ(gRhFormulaMode, -1);
    EXPECT_EQ(screens::instance(QStringLiteral("frmBgranalyse"))->windowTitle(), "RHESUSFORMEL-BESTIMMUNG");
    EXPECT_FALSE(item("BGR")->isEnabled());
}

TEST_F(Menus, IssueDisablesBothItemsAndOnlyTheListModeRunsTheAdmissionCheck)
{
    registerScreen("frmKonsAusgabe");
    int checks = 0;
    // Takes the place of the admission check and counts its calls. The barcode item must leave the
    // count at 0, and the list item must raise it to 1.
    screens::registerProcedure(QStringLiteral("Module8.Blutban1_check"), [&] { ++checks; });
    click("AUS_BC");
    EXPECT_EQ(gIssueByBarcode, 1);
    EXPECT_EQ(gIssueEntryMode, "BC");
    EXPECT_FALSE(item("AUS_BC")->isEnabled());
    EXPECT_FALSE(item("Kons_aus_bereit")->isEnabled());
    EXPECT_EQ(checks, 0);
    closeScreen("frmKonsAusgabe");
    EXPECT_TRUE(item("AUS_BC")->isEnabled());
    item("Kons_aus_bereit")->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(gIssueByBarcode, 0);
    EXPECT_EQ(gIssueEntryMode, "LISTE");
    EXPECT_FALSE(item("AUS_BC")->isEnabled());
}

TEST_F(Menus, WeakDSearchTakesDweakOnlyForTheExactSetting)
{
    // The comparison is exact, including case: "Dweak" alone gives that kind, while "dweak", any
    // other text and an empty setting give "Dweak-Suche".
    const struct { const char* setting; const char* kind; } cases[] = {
        {"Dweak", "Dweak"}, {"dweak", "Dweak-Suche"}, {"DWEAK", "Dweak-Suche"}, {"Du-Test", "Dweak-Suche"}, {"", "Dweak-Suche"},
    };
    TestScreen* const* coomb = registerScreen("frmCoomb");
    for (const auto& c : cases) {
        settings::setText(QStringLiteral("DU_SUCHE"), QString::fromLatin1(c.setting));
        menus::show(item("DW_SUCHE"), true);
        click("DW_SUCHE");
        ASSERT_NE(*coomb, nullptr);
        EXPECT_EQ((*coomb)->log.last(), QStringLiteral("mode ") + QString::fromLatin1(c.kind)) << c.setting;
        // Closed after each case, so that the next click creates a new screen with an empty log
        // and finds its item enabled again.
        closeScreen("frmCoomb");
    }
}

TEST_F(Menus, MotherChildShowsThenSetsModeThenStarts)
{
    TestScreen* const* muki = registerScreen("Frm_MutterKind");
    menus::show(item("mukizu"), true);
    menus::show(item("MuKiAend"), true);
    click("mukizu");
    click("MuKiAend");
    // On each click the mode arrives before formstart, so the start already works with the right
    // one. The second click uses the open screen again, and unlike the Coombs items this one stays
    // enabled meanwhile.
    EXPECT_EQ((*muki)->log, (QStringList{"mode ERFASSEN", "formstart", "mode AENDERUNG", "formstart"}));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(item("mukizu")->isEnabled());
}

TEST_F(Menus, HistoryItemOpensNothingAndStaysDisabled)
{
    menus::show(item("KonsHist"), true);
    click("KonsHist");
    // The click disables the item but opens no screen, so no closing comes that would enable it
    // again.
    EXPECT_FALSE(item("KonsHist")->isEnabled());
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_F(Menus, ExtraTestEntryOpensTheCoombsScreenWithItsRightTrimmedName)
{
    TestScreen* const* coomb = registerScreen("frmCoomb");
    item("mnuExtratest_1")->setText(QStringLiteral("Kälte  "));
    menus::show(item("mnuExtratest_1"), true);
    click("mnuExtratest_1");
    // The caption itself is the test kind handed over, so a renamed entry opens the screen under
    // its new name. The two blanks behind it are cut off.
    EXPECT_EQ((*coomb)->log, QStringList{"mode Kälte"});
    EXPECT_FALSE(item("mnuExtratest_1")->isEnabled());
    closeScreen("frmCoomb");
    EXPECT_TRUE(item("mnuExtratest_1")->isEnabled());
}

TEST_F(Menus, AFailingStepLeftByTheUserKeepsWhatTheEarlierStepsDid)
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new TestScreen); };
    // Thrown after the screen was created, in the middle of showing it. The failure therefore lies
    // between the busy cursor, already set, and the disabling of the item, still to come.
    h.opened = [](QWidget*) { throw HemoraError(err::FileNotFound); };
    screens::registerScreen(QStringLiteral("frmKonsEin"), h);
    ErrDesk::instance().scriptChoices({2});
    click("kons_eingang_manuell");
    EXPECT_TRUE(item("kons_eingang_manuell")->isEnabled());  // "off" comes after the failed show
    EXPECT_EQ(main->cursor().shape(), Qt::WaitCursor);      // busy stayed on
    EXPECT_TRUE(ErrDesk::instance().callStackLines().join('\n').contains("[MDIForm1] Private Sub kons_eingang_manuell_Click()"));
}

TEST_F(Menus, AboutBoxDisablesItsCommandWhileOpen)
{
    // Set before the click, because the box puts the workstation's name into its text when it
    // opens.
    gWorkstation = QStringLiteral("PC17");
    click("UEBER");
    QWidget* about = screens::instance(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(item("UEBER")->isEnabled());
    EXPECT_EQ(about->windowTitle(), "Hemora");
    EXPECT_EQ(about->findChild<QLabel*>("Label1")->text(),
              QStringLiteral("VERSION: A.%1.%2.%3 auf dem Rechner: PC17")
                  .arg(platform::VersionMajor()).arg(platform::VersionMinor()).arg(platform::VersionRevision()));
    // The year is taken from the current date, so the check does not grow out of date.
    EXPECT_TRUE(about->findChild<QLabel*>("Label2")->text().endsWith(QStringLiteral("-") + QString::number(QDate::currentDate().year())));
    closeScreen("frmAbout");
    EXPECT_TRUE(item("UEBER")->isEnabled());
    click("UEBER");
    EXPECT_NE(screens::instance(QStringLiteral("frmAbout")), nullptr);
}

TEST_F(Menus, EndClosesTheScreensOldestFirstThenTheMainWindow)
{
    std::vector<QString> closedOrder;
    for (const char* n : {"frmKonsList", "frmReagDruck", "frmKtrstDup"}) {
        screens::ScreenHooks h;
        h.create = [] { return static_cast<QWidget*>(new TestScreen); };
        // The name is captured by value because it changes with each pass of the loop; the list is
        // captured by reference because all three hooks add to it.
        h.closed = [&closedOrder, n] { closedOrder.push_back(QString::fromLatin1(n)); };
        screens::registerScreen(QString::fromLatin1(n), h);
    }
    // A disabled QAction ignores trigger(). Without this the screen would not open and its name
    // would be missing from the closing order.
    item("Rstatinfo")->setEnabled(true);
    menus::show(item("KonsDupl"), true);
    click("konslager");
    click("Rstatinfo");
    click("KonsDupl");
    click("Ende");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closedOrder, (std::vector<QString>{"frmKonsList", "frmReagDruck", "frmKtrstDup"}));
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Menus, AWindowThatRefusesEveryCloseGivesTheProgramBack)
{
    TestScreen* const* stubborn = registerScreen("frmKonsZuweisTest", -1);
    // Loaded directly instead of by a menu item, since only its answer to the close requests
    // matters here.
    screens::load(QStringLiteral("frmKonsZuweisTest"));
    registerScreen("frmKonsList");
    click("konslager");
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    // Pass 1 closed the stock list, pass 2 closed nothing: the closing stops there.
    EXPECT_EQ((*stubborn)->closeRequests, 2);
    EXPECT_EQ(screens::instance(QStringLiteral("frmKonsList")), nullptr);

    // One refusal, then closed on the next pass while another window closes.
    TestScreen* const* once = registerScreen("frmOnce", 1);
    screens::load(QStringLiteral("frmOnce"));
    // Takes the stubborn screen away; as long as it refuses, the main window could not close.
    screens::unregisterScreen(QStringLiteral("frmKonsZuweisTest"));
    // A second window is needed for the refusal to be overcome. In pass 1 frmOnce refuses and this
    // one closes; because something closed, pass 2 follows and frmOnce gives way. Alone, frmOnce
    // would leave pass 1 without a closed window, and the closing would stop there.
    registerScreen("frmReagDruck");
    item("Rstatinfo")->setEnabled(true);
    click("Rstatinfo");
    EXPECT_TRUE(main->close());
    EXPECT_EQ((*once)->closeRequests, 2);
}

TEST_F(Menus, StatusBarClickSwitchesBetweenPanelsAndOneText)
{
    // Each click switches to the other form. With the single text all six panels, numbered from 1,
    // are hidden; the second click empties the text and shows them again.
    main->StatusBar1_Click();
    EXPECT_TRUE(main->statusBarSimpleText());
    EXPECT_FALSE(main->statusBar()->currentMessage().isEmpty());
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(main->panel(i)->isVisible()) << i;
    main->StatusBar1_Click();
    EXPECT_FALSE(main->statusBarSimpleText());
    EXPECT_TRUE(main->statusBar()->currentMessage().isEmpty());
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(main->panel(i)->isVisible()) << i;
}

TEST_F(Menus, WindowListActivatesTheChosenScreen)
{
    registerScreen("frmKonsList");
    registerScreen("frmReagDruck");
    click("konslager");
    item("Rstatinfo")->setEnabled(true);
    click("Rstatinfo");
    // Changed after the screen was opened. The list is filled when the menu is about to show, so
    // it must carry the new title.
    screens::instance(QStringLiteral("frmKonsList"))->setWindowTitle(QStringLiteral("Konservenbestand"));
    QMenu* list = item("OpenModul")->menu();
    ASSERT_NE(list, nullptr);
    // Sent by hand, because the menu is not really opened here and its entries would otherwise not
    // be built.
    emit list->aboutToShow();
    ASSERT_EQ(list->actions().size(), 2);
    EXPECT_EQ(list->actions()[0]->text(), "Konservenbestand");
    // The first entry is the screen opened first, which is not in front at this point, so the
    // check below sees a real change of the active window.
    list->actions()[0]->trigger();
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), screens::instance(QStringLiteral("frmKonsList")));
}

}  // namespace

// The load lets queued window events run (twice: before the panels and at its end), so the frame
// paints and waiting events are done before the log-on window goes on.
TEST(MainWindowLoad, RunsQueuedWindowEvents)
{
    bool ran = false;
    // A queued call runs only when events are processed. The test does not process them itself, so
    // the flag can be set only while the main window is being constructed.
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    MDIForm1 frame;
    EXPECT_TRUE(ran);
}
