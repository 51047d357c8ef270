// The issue screen inside the main window, as its menu items open it: both modes open at the size
// their content needs, the barcode panel's rows at full height and every column of the list (a
// whole unit number among them) in view.
#include "units/IssueFixture.h"

#include "core/MainMenu.h"
#include "core/MenuService.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>

namespace hemora::test {
namespace {

// Opens the issue screen through the screen registry inside a real main window and measures what
// layout gives it. SetUp builds the menus and registers the screen's hooks, openIn sets the mode
// globals and loads the screen, and TearDown takes it all down in reverse. The test opens list
// mode first, closes it, then opens barcode mode in the same main window, so both are sized
// against the same 1600 by 1000 area.
struct IssueSizing : UnitIssue {
    void SetUp() override
    {
        UnitIssue::SetUp();
        // A skip in the base SetUp only returns from that function, so it is asked for again here
        // before any window is built.
        if (IsSkipped()) return;
        main_ = std::make_unique<QMainWindow>();
        main_->setCentralWidget(new QMdiArea);
        menus::build(*main_);
        main_->resize(1600, 1000);
        main_->show();
        // The program's registration of the issue screen (the app registers it so at start-up).
        screens::ScreenHooks issue;
        issue.create = [] { return new frmKonsAusgabe; };
        issue.opened = [](QWidget* w) { static_cast<frmKonsAusgabe*>(w)->Form_Load(); };
        issue.closed = [] {};
        screens::registerScreen(QStringLiteral("frmKonsAusgabe"), issue);
    }
    void TearDown() override
    {
        // Deleting the parent takes the screen with it as its child. This comes before main_ goes
        // and before the registry that finds the screen is reset.
        if (QWidget* s = screens::instance(QStringLiteral("frmKonsAusgabe"))) delete s->parentWidget();
        main_.reset();
        menus::resetMenuService();
        screens::resetRegistry();
        UnitIssue::TearDown();
    }
    frmKonsAusgabe& openIn(int barcode)
    {
        // Both globals are set before the load, so create and Form_Load already run in the wanted
        // mode.
        gIssueByBarcode = barcode;
        gIssueEntryMode = barcode ? QStringLiteral("BC") : QStringLiteral("LISTE");
        auto* s = static_cast<frmKonsAusgabe*>(screens::load(QStringLiteral("frmKonsAusgabe")));
        EXPECT_NE(s, nullptr);
        // The timer's work is called directly rather than waited for; the event pass after it lets
        // the layout settle before anything is measured.
        s->Timer1_Timer();
        QCoreApplication::processEvents();
        if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
            main_->grab().save(shots + QStringLiteral("/issue_%1.png").arg(barcode));
        return *s;
    }
    std::unique_ptr<QMainWindow> main_;
};

TEST_P(IssueSizing, BothModesOpenWithFullRowsAndEveryColumnInView)
{
    const QString knr = QStringLiteral("DE0000001234567");
    prepared(knr, "EK", "100", "0001");
    frmKonsAusgabe& list = openIn(0);
    DataGrid& grid = *list.SSDBGrid1();
    ASSERT_EQ(grid.rowCount(), 1);
    // A scroll range of 0 means the columns together are no wider than the viewport.
    EXPECT_EQ(grid.tableView()->horizontalScrollBar()->maximum(), 0) << "grid " << grid.width() << " wants " << grid.sizeHint().width();
    const int k = grid.column(QStringLiteral("KNR"));
    EXPECT_GE(grid.tableView()->columnWidth(k), grid.tableView()->fontMetrics().horizontalAdvance(knr));
    // The reference list is dead from here on. Deletions still pending are flushed too, so barcode
    // mode starts without the old window.
    delete list.parentWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    frmKonsAusgabe& bc = openIn(1);
    auto* panel = bc.findChild<QFrame*>(QStringLiteral("Picture1"));
    ASSERT_TRUE(panel && panel->isVisible());
    // The scanned unit fills the panel.
    QApplication::setActiveWindow(main_.get());
    // Keyboard focus takes effect only in an active window, so the typing below has to wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    auto* number = bc.findChild<QLineEdit*>(QStringLiteral("txt_knr"));
    number->setFocus();
    number->clear();
    QTest::keyClicks(number, knr);
    QTest::keyClick(number, Qt::Key_Return);
    // One pass can post further layout events, hence several passes before the heights are read.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(bc.findChild<QLabel*>(QStringLiteral("L_NAME"))->text(), QStringLiteral("Alpha"));
    if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
        main_->grab().save(shots + QStringLiteral("/issue_scanned.png"));
    // A height below the size hint would mean the panel is squeezed and its rows cut off.
    EXPECT_GE(panel->height(), panel->sizeHint().height());
    for (const char* name : {"L_NAME", "L_PNR", "L_OPDatum", "L_KNR", "L_Ablaufdatum"}) {
        auto* label = bc.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_GE(label->height(), label->sizeHint().height()) << name;
    }
}

HEMORA_DB_TEST_SUITE(IssueSizing);

}  // namespace
}  // namespace hemora::test
