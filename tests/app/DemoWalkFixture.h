// The set-up the two walks of the demo site share: a demo site made afresh, the workstation
// started on it as the program starts, dialogs scripted, modal windows closed as a user would,
// the main window shown and the demo administrator logged on.
#pragma once
#include "app/DemoSite.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <optional>

namespace hemora::test::demosite {

class DemoWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(site_.error, QString());
        workstation_.emplace(site_.folder);
        dialogs_.emplace();
        registerAsTheProgram();
        // A window an item or a button opens modal is closed as a user would close it, so the walk goes on.
        closer_.emplace();
        beforeMainWindow();
        main_.emplace();
        openMainWindow(*main_);
        ASSERT_TRUE(logOn(*main_, QStringLiteral("admin"), QStringLiteral("demo")));
        ASSERT_EQ(gLoggedOn, 1);
    }
    void TearDown() override
    {
        closeMainWindow();
        closer_.reset();
        dialogs_.reset();
        workstation_.reset();
    }
    // What a walk sets before the main window is made (the error handler's test mode, say).
    virtual void beforeMainWindow() {}
    void closeMainWindow() { main_.reset(); }

    MDIForm1& main() { return *main_; }

private:
    const FreshSite site_;
    std::optional<Workstation> workstation_;
    std::optional<platform::ScriptedDialogs> dialogs_;
    std::optional<ModalCloser> closer_;
    std::optional<MDIForm1> main_;
};

// A walk that presses buttons: each error window is taken down with the press that raised it and
// its protocol kept for the test to judge.
class DemoPresses : public DemoWalk {
protected:
    void beforeMainWindow() override
    {
        ErrDesk::instance().setTestMode(true, [this](const QString& protocol) { protocols << protocol; });
    }
    void TearDown() override
    {
        closeMainWindow();
        // The errors a press gives are the test's: the next test starts with an empty error count.
        ErrDesk::instance().resetForTest();
        failOnUnscriptedErrors();
        DemoWalk::TearDown();
    }
    QStringList protocols;
};

}  // namespace hemora::test::demosite
