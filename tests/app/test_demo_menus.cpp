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
#include <QTabWidget>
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

        QStringList walked, notAvailable, outside, noCloseBox;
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
            // What it opened lies inside the main window's area.
            const QRect area(QPoint(0, 0), main.mdiArea()->viewport()->size());
            for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
                if (sub->isVisible()) outside << (area.contains(sub->geometry()) ? QString() : name).trimmed();
            // Every window can be closed: a border of its own keeps its close box and window menu.
            for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) {
                const Qt::WindowFlags f = sub->windowFlags();
                if (sub->isVisible() && f.testFlag(Qt::CustomizeWindowHint)
                    && !(f.testFlag(Qt::WindowCloseButtonHint) && f.testFlag(Qt::WindowSystemMenuHint)))
                    noCloseBox << name + QLatin1Char('/') + sub->widget()->objectName();
            }
            if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty()) {
                for (QTabWidget* tabs : main.findChildren<QTabWidget*>())
                    for (int t = 0; t < tabs->count(); ++t) {
                        tabs->setCurrentIndex(t);
                        QCoreApplication::processEvents();
                        main.grab().save(shots + QLatin1Char('/') + name + QStringLiteral("_%1_%2.png").arg(tabs->objectName()).arg(t));
                    }
                main.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
            }
            // Close what the item opened.
            test::demosite::closeAllScreens(main);
        }
        EXPECT_GT(walked.size(), 50);
        outside.removeAll(QString());
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u' ').toStdString();
        EXPECT_TRUE(noCloseBox.isEmpty()) << noCloseBox.join(u' ').toStdString();
        EXPECT_TRUE(notAvailable.isEmpty()) << notAvailable.join(u'\n').toStdString();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
    }
}

}  // namespace
