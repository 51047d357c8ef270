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
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Items that stay a notice because what they start does not exist on this platform.
const QSet<QString> kOutsidePrograms = {};
// Items whose window is not built yet; the walk expects exactly these, so the list shrinks as each
// window lands.
const QSet<QString> kNotBuiltYet = {};

// Items that are not screens to walk: ending the program.
const QSet<QString> kNotWalked = {QStringLiteral("Ende")};

TEST(DemoMenus, EveryMenuItemOfTheDemoSiteOpensItsScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("demo"));
    ASSERT_EQ(test::demosite::create(folder), QString());
    test::demosite::Workstation workstation(folder);
    platform::ScriptedDialogs dialogs;
    fillSiteSchema();
    registerScreens();
    menus::resetMenuService();
    // A window an item opens modal is closed as a user would close it, so the walk goes on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            else m->close();
        }
    });
    closer.start(50);
    {
        MDIForm1 main;
        menus::build(main);
        // As the program starts: the log-on's own windows (password, settings, printers) too.
        registerStartupScreens();
        main.show();
        ASSERT_TRUE(test::demosite::logOn(main, QStringLiteral("admin"), QStringLiteral("demo")));
        ASSERT_EQ(gLoggedOn, 1);

        QSet<QString> parents;
        for (const menus::ItemDef& d : menus::designTree()) parents.insert(QString::fromLatin1(d.parent));
        QStringList walked, notAvailable, outside;
        QSet<QString> pending;
        for (const menus::ItemDef& d : menus::designTree()) {
            const QString name = QString::fromLatin1(d.name);
            if (parents.contains(name) || kNotWalked.contains(name) || QString::fromUtf16(d.caption).startsWith(u'-')) continue;
            QAction* a = menus::item(name, &main);
            ASSERT_NE(a, nullptr) << d.name;
            // Every right and every switch on: the item and its menus shown and enabled.
            for (QString n = name; !n.isEmpty();) {
                QAction* up = menus::item(n, &main);
                if (!up) break;
                menus::show(up, true);
                up->setVisible(true);
                up->setEnabled(true);
                QString parent;
                for (const menus::ItemDef& p : menus::designTree())
                    if (QString::fromLatin1(p.name) == n) parent = QString::fromLatin1(p.parent);
                n = parent;
            }
            const qsizetype before = platform::script::shown().size();
            a->trigger();
            QCoreApplication::processEvents();
            walked << name;
            const QList<platform::ShownDialog> shown = platform::script::shown();
            for (qsizetype i = before; i < shown.size(); ++i) {
                if (!shown[i].prompt.endsWith(QStringLiteral("ist in dieser Version nicht verfügbar."))) continue;
                if (kNotBuiltYet.contains(name)) pending.insert(name);
                else if (!kOutsidePrograms.contains(name)) notAvailable << name + QStringLiteral(": ") + shown[i].prompt;
            }
            // What it opened lies inside the main window's area.
            const QRect area(QPoint(0, 0), main.mdiArea()->viewport()->size());
            for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
                if (sub->isVisible()) outside << (area.contains(sub->geometry()) ? QString() : name).trimmed();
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
            for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) sub->close();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &main && w->isVisible() && w->isWindow()) w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_GT(walked.size(), 50);
        outside.removeAll(QString());
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u' ').toStdString();
        EXPECT_TRUE(notAvailable.isEmpty()) << notAvailable.join(u'\n').toStdString();
        EXPECT_EQ(pending, kNotBuiltYet) << "a window of the not-built list has landed: take it off the list";
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
    }
    closer.stop();
}

}  // namespace
