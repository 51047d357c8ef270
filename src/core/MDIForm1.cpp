/*
 * Builds the program's frame window and ties its parts together. The constructor creates the
 * child-window area, then the menus and their commands, and runs the load steps last, because
 * those let queued events through to a window that must already be complete. An event filter turns
 * clicks on the status bar and mouse movement over the background into handler calls. Closing the
 * window goes through the unload handler, which can refuse it when another window stays open.
 */
#include "core/MDIForm1.h"
#include "core/ScreenRegistry.h"

#include "core/Clock.h"
#include "core/IdleWatch.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/Proc.h"
#include "core/ProgramIcon.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace hemora {

namespace {
const char* const kDesignCaption = "MDIForm1";
}

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent)
{
    screens::keepTitleBarImages();
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QString::fromLatin1(kDesignCaption));
    setWindowIcon(ProgramIcon());

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // From here on the filter may run, and it dereferences mdiArea_ for events that are no status
    // bar click, so the area has to exist first.
    statusBar()->installEventFilter(this);
    // Mouse movement over the empty background is registered with the error handler.
    mdiArea_->viewport()->setMouseTracking(true);
    mdiArea_->viewport()->installEventFilter(this);

    menus::build(*this);
    // Connects the actions that build() has just created, so it can't come earlier.
    commands::install(*this);
    // "Geöffnete Module" lists the open child windows and activates the one chosen.
    if (QAction* list = menus::item(QStringLiteral("OpenModul"), this)) {
        auto* windows = new QMenu(this);
        windows->setObjectName(QStringLiteral("OpenModul_menu"));
        list->setMenu(windows);
        connect(windows, &QMenu::aboutToShow, this, [this, windows] {
            // The list is rebuilt each time the menu opens, so closed windows drop out and changed
            // titles show.
            windows->clear();
            for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
                QAction* a = windows->addAction(sub->windowTitle());
                // The window may be gone by the time its entry is chosen; the QPointer is null
                // then and nothing happens.
                connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
                    if (sub) mdiArea_->setActiveSubWindow(sub);
                });
            }
        });
    }

    MDIForm_Load();
}

MDIForm1::~MDIForm1() = default;

// Version 2, 5, 13 gives "MDIForm1    Version: A.2.5.13".
QString MDIForm1::loadCaption()
{
    return QString::fromLatin1(kDesignCaption) + QStringLiteral("    Version: A.")
           + QString::number(platform::VersionMajor()) + QLatin1Char('.')
           + QString::number(platform::VersionMinor()) + QLatin1Char('.')
           + QString::number(platform::VersionRevision());
}

// Numbers outside 1 to 6 give null, and so does a valid number before load step 4 has created the
// labels.
QLabel* MDIForm1::panel(int number) const
{
    return number >= 1 && number <= static_cast<int>(panels_.size()) ? panels_[number - 1] : nullptr;
}

void MDIForm1::MDIForm_Load()
{
    Proc p("[MDIForm1] Private Sub MDIForm_Load()");
    p(1, [&] { setWindowTitle(loadCaption()); });
    // The restored window sits at the top left; the window itself opens maximised.
    p(2, [&] {
        move(0, 0);
        // The screen's size also where no window manager maximises (a virtual display).
        if (const QScreen* s = screen()) resize(s->availableGeometry().size());
        setWindowState(windowState() | Qt::WindowMaximized);
    });
    // The frame paints and queued window events run before the log-on window goes on.
    p(3, [&] { platform::DoEvents(); });
    p(4, [&] {
        // Date and time follow the clock; the key panels show the key names.
        static const char* const keyNames[] = {"CAPS", "SCRL", "NUM", "INS"};
        // Index 0 and 1 are the wider date and time panels; from index 2 on the name is keyNames[i
        // - 2], so index 2 shows "CAPS" and index 5 "INS".
        for (size_t i = 0; i < panels_.size(); ++i) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumWidth(i < 2 ? 90 : 50);
            if (i >= 2) label->setText(QString::fromLatin1(keyNames[i - 2]));
            statusBar()->addPermanentWidget(label);
            panels_[i] = label;
        }
        // Needs the labels from the loop, as it writes to the first two without a null test;
        // calling it here fills them before the first timer tick.
        updateClockPanels();
        clock_ = new QTimer(this);
        clock_->setObjectName(QStringLiteral("StatusBar1_Clock"));
        clock_->setInterval(1000);
        connect(clock_, &QTimer::timeout, this, &MDIForm1::updateClockPanels);
        clock_->start();
    });
    p(5, [&] { gSaverMinutes = 0; });
    p(6, [&] {
        // Events still queued from the maximising above run while idle_ is null, so changeEvent()
        // doesn't pass them on as a request for the password.
        platform::DoEvents();
        // Timer1 runs from the load until the program ends, also while the window is hidden.
        if (!idle_) idle_ = new IdleWatch(*this);
    });
}

void MDIForm1::StatusBar1_Click()
{
    Proc p("[MDIForm1] Private Sub StatusBar1_Click()");
    p(1, [&] {
        const QLocale locale;
        // The first click hides the panels and shows date and time as one text, taken at the click
        // and not refreshed here; the next click passes an empty text and brings the panels back.
        // The clock goes on updating the hidden labels, so they are current when they return.
        simpleText_ = !simpleText_;
        for (QLabel* panel : panels_)
            if (panel) panel->setVisible(!simpleText_);
        const QDateTime now = clock::now();
        menus::showSimpleText(simpleText_ ? locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                                + locale.toString(now.time(), QLocale::ShortFormat)
                                          : QString());
    });
}

// Has no steps of its own: it only registers the call and its arguments.
void MDIForm1::MDIForm_MouseMove(int Button, int Shift, double X, double Y)
{
    Proc p("[MDIForm1] Private Sub MDIForm_MouseMove(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", Button}, {"Shift", Shift}, {"X", X}, {"Y", Y}});
}

// Works in passes, since closing one window can open or close others. With three windows of which
// one refuses, the first pass closes two, the second finds only the refusing one, closes nothing
// and returns false.
bool MDIForm1::closeOtherWindows()
{
    for (;;) {
        // The open windows in the order they were opened: the child windows, then the program's
        // other top-level windows.
        QList<QPointer<QWidget>> others;
        for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
            if (sub->isVisible()) others << QPointer<QWidget>(sub);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                others << QPointer<QWidget>(w);
        if (others.isEmpty()) return true;
        bool anyClosed = false;
        for (const QPointer<QWidget>& w : others) {
            // Closed and deleted as a consequence of an earlier close in this pass, which counts
            // as progress.
            if (!w) {
                anyClosed = true;
                continue;
            }
            guarded("MDIForm1", "MDIForm_Unload", [&] {
                // The pointer is tested again after close(), because the call may delete the
                // window; only then is isVisible() allowed. A window that is merely hidden also
                // counts as closed.
                if (w->close() || !w || !w->isVisible()) anyClosed = true;
            });
        }
        if (!anyClosed) return false;
    }
}

void MDIForm1::MDIForm_Unload(short& Cancel)
{
    Proc p("[MDIForm1] Private Sub MDIForm_Unload(Cancel As Integer)", {{"Cancel", static_cast<int>(Cancel)}});
    p(1, [&] {
        closingChildren_ = true;
        // Clears the flag however the step ends, also by an exception or a refused closing.
        const auto reset = qScopeGuard([this] { closingChildren_ = false; });
        if (!closeOtherWindows()) Cancel = 1;
    });
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    short cancel = 0;
    MDIForm_Unload(cancel);
    // Ignoring the event is what keeps the main window open after a refusal.
    if (cancel) event->ignore();
    else QMainWindow::closeEvent(event);
}

void MDIForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // idle_ is still null while the load maximises the window, so opening the program doesn't ask
    // for the password.
    if (event->type() == QEvent::WindowStateChange && idle_)
        idle_->MDIForm_Resize(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == statusBar() && event->type() == QEvent::MouseButtonRelease) {
        StatusBar1_Click();
    } else if (watched == mdiArea_->viewport() && event->type() == QEvent::MouseMove) {
        const auto* m = static_cast<QMouseEvent*>(event);
        // Shift is a bit mask: 1 for Shift, 2 for Ctrl, 4 for Alt, so Shift and Alt together give
        // 5. Button holds the buttons currently down and is 0 for plain movement.
        int shift = 0;
        if (m->modifiers() & Qt::ShiftModifier) shift |= 1;
        if (m->modifiers() & Qt::ControlModifier) shift |= 2;
        if (m->modifiers() & Qt::AltModifier) shift |= 4;
        MDIForm_MouseMove(static_cast<int>(m->buttons()), shift, m->position().x(), m->position().y());
    }
    // The event isn't consumed, so the watched widget still handles it.
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::updateClockPanels()
{
    const QLocale locale;
    const QDateTime now = clock::now();
    // The date as the workstation writes it (its short-date format), not as the toolkit's locale does.
    panels_[0]->setText(platform::FormatDate(now.date(), platform::ShortDateFormat()));
    panels_[1]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

}  // namespace hemora
