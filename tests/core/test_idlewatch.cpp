// The idle watch: ticks with an idle workstation are counted and the re-confirmation is asked for
// when the count reaches MINUTEN_LOGINCHECK; restoring the maximised main window asks too.
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/IdleWatch.h"
#include "core/MDIForm1.h"
#include "core/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Drives the idle watch of a real main window without waiting for its timer: both probes and the
// request are replaced by lambdas over the fixture's own fields, so a test sets the state and
// counts the requests.
struct Idle : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        settings::setInteger(QStringLiteral("LOGNAME_CHECK"), 1);
        gLoggedOn = 1;
        // The second probe answers with the flag that ticks() sets before each tick; true makes
        // that tick count as idle.
        IdleWatch::setProbesForTest([] { return true; }, [this] { return running; });
        IdleWatch::setRequestForTest([this] { ++requests; });
        main = new MDIForm1;
        watch = main->idleWatch();
    }
    void TearDown() override
    {
        delete main;
        // The lambdas capture this fixture and are held outside it, so they are emptied before it
        // goes; otherwise a later tick would call into a destroyed object.
        IdleWatch::setProbesForTest({}, {});
        IdleWatch::setRequestForTest({});
        settings::applyBuiltIns();
        gLoggedOn = 0;
    }
    // Ticks with the workstation idle (true) or in use (false); returns the requests made.
    int ticks(std::initializer_list<bool> idle)
    {
        for (bool i : idle) {
            running = i;
            watch->Timer1_Timer();
        }
        // The running total of the test, not the requests of this call alone.
        return requests;
    }

    MDIForm1* main = nullptr;
    IdleWatch* watch = nullptr;
    bool running = false;
    int requests = 0;
};

TEST_F(Idle, TimerRunsEveryMinuteFromTheLoad)
{
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->timer()->objectName(), "Timer1");
    EXPECT_EQ(watch->timer()->interval(), 60000);
    EXPECT_TRUE(watch->timer()->isActive());
    EXPECT_EQ(gSaverMinutes, 0);
}

TEST_F(Idle, IdleMinutesOfSeparatePeriodsAddUpToTheSetting)
{
    // Three idle ticks bring the count to 3, four worked ones leave it there, and two more idle
    // ones reach 5, which asks once.
    settings::setInteger(QStringLiteral("MINUTEN_LOGINCHECK"), 5);
    EXPECT_EQ(ticks({true, true, true}), 0);
    EXPECT_EQ(ticks({false, false, false, false}), 0);
    EXPECT_EQ(gSaverMinutes, 3);
    EXPECT_EQ(ticks({true}), 0);
    EXPECT_EQ(ticks({true}), 1);
    EXPECT_EQ(gSaverMinutes, 0);  // the count starts again
    EXPECT_TRUE(watch->timer()->isActive());
}

TEST_F(Idle, SwitchesThatKeepTheWatchOff)
{
    // Each row spoils one condition: a check other than 1, minutes of zero or below, or nobody
    // logged on. With 1, 1, 1 the first tick would ask.
    const struct { int check; int minutes; int loggedOn; } cases[] = {
        {0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, -1, 1}, {1, 1, 0},
    };
    for (const auto& c : cases) {
        settings::setInteger(QStringLiteral("LOGNAME_CHECK"), static_cast<short>(c.check));
        settings::setInteger(QStringLiteral("MINUTEN_LOGINCHECK"), static_cast<short>(c.minutes));
        gLoggedOn = c.loggedOn;
        gSaverMinutes = 0;
        requests = 0;
        EXPECT_EQ(ticks({true, true, true}), 0) << c.check << " " << c.minutes << " " << c.loggedOn;
    }
}

TEST_F(Idle, DefaultFirstTickAsks)
{
    EXPECT_EQ(ticks({true}), 1);
}

TEST_F(Idle, TheProgramsOwnInputMarksAMinuteAsWorked)
{
    IdleWatch::setProbesForTest({}, {});
    watch->Timer1_Timer();  // no input since the start: idle
    EXPECT_EQ(requests, 1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // sendEvent delivers at once, so the key is noted before the next tick without an event loop.
    QApplication::sendEvent(main, &key);
    watch->Timer1_Timer();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(gSaverMinutes, 0);
}

TEST_F(Idle, RestoringTheMaximisedWindowAsksAfterTheLogOn)
{
    main->setWindowState(Qt::WindowMinimized);
    main->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(requests, 1);
    // Going from minimised to normal size adds no request; only the return to maximised did.
    main->setWindowState(Qt::WindowMinimized);
    main->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(requests, 1);
    gLoggedOn = 0;
    main->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(requests, 1);
}

}  // namespace
