// The whole menu tree of the demo site, every item shown and enabled as with every right and every
// site switch on: each item is triggered and its screen closed again. No item may end on the
// "not available in this version" box unless it is one of the few whose outside program or
// device does not exist on this platform.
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
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Items that stay a notice because what they start does not exist on this platform.
const QSet<QString> kOutsidePrograms = {};
// Items whose window is not built yet; the walk expects exactly these, so the list shrinks as each
// window lands.
const QSet<QString> kNotBuiltYet = {};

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
        QSet<QString> pending;
        for (const QString& name : test::demosite::walkableItems()) {
            QAction* a = test::demosite::enableWithParents(name, main);
            ASSERT_NE(a, nullptr) << name.toStdString();
            const qsizetype before = platform::script::shown().size();
            a->trigger();
            QCoreApplication::processEvents();
            walked << name;
            const QList<platform::ShownDialog> shown = platform::script::shown();
            for (qsizetype i = before; i < shown.size(); ++i) {
                if (!test::demosite::isNotAvailableBox(shown[i].prompt)) continue;
                if (kNotBuiltYet.contains(name)) pending.insert(name);
                else if (!kOutsidePrograms.contains(name)) notAvailable << name + QStringLiteral(": ") + shown[i].prompt;
            }
            // Close what the item opened.
            test::demosite::closeAllScreens(main);
        }
        EXPECT_GT(walked.size(), 50);
        EXPECT_TRUE(notAvailable.isEmpty()) << notAvailable.join(u'\n').toStdString();
        EXPECT_EQ(pending, kNotBuiltYet) << "a window of the not-built list has landed: take it off the list";
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
    }
}

}  // namespace
