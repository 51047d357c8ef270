// The whole menu tree of the demo site, every item shown and enabled as with every right and every
// site switch on: each item is triggered and its screen closed again. No item may end on the
// "not available in this version" box or an error window.
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "app/DemoSite.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/StartupScreens.h"
#include "core/frmLogon.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

TEST(DemoMenus, EveryMenuItemOfTheDemoSiteOpensItsScreen)
{
    const test::demosite::FreshSite site;
    ASSERT_EQ(site.error, QString());
    test::demosite::Workstation workstation(site.folder);
    platform::ScriptedDialogs dialogs;
    test::demosite::registerAsTheProgram();
    // A window an item opens modal is closed as a user would close it, so the walk goes on.
    test::demosite::ModalCloser closer;
    {
        MDIForm1 main;
        test::demosite::openMainWindow(main);
        ASSERT_TRUE(test::demosite::logOn(main, QStringLiteral("admin"), QStringLiteral("demo")));
        ASSERT_EQ(gLoggedOn, 1);

        QStringList walked, notAvailable;
        for (const QString& name : test::demosite::walkableItems()) {
            QAction* a = test::demosite::enableWithParents(name, main);
            ASSERT_NE(a, nullptr) << name.toStdString();
            const qsizetype before = platform::script::shown().size();
            a->trigger();
            QCoreApplication::processEvents();
            walked << name;
            const QList<platform::ShownDialog> shown = platform::script::shown();
            for (qsizetype i = before; i < shown.size(); ++i) {
                if (test::demosite::isNotAvailableBox(shown[i].prompt)) notAvailable << name + QStringLiteral(": ") + shown[i].prompt;
            }
            // Close what the item opened.
            test::demosite::closeAllScreens(main);
        }
        EXPECT_GT(walked.size(), 50);
        EXPECT_TRUE(notAvailable.isEmpty()) << notAvailable.join(u'\n').toStdString();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
    }
}

}  // namespace
