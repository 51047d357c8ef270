// The main window's own screen (the about box) in the screen registry, and the re-confirmation
// dialog that the idle watch asks for. The log-on's screens register in StartupScreens.cpp.
#include "core/MDIForm1_menus.h"

#include "core/Globals.h"
#include "core/IdleWatch.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/frmAbout.h"
#include "core/frm_Short_Login.h"

#include <QMdiSubWindow>

namespace hemora::commands {

namespace {
template <class T>
void plain(const char* name)
{
    const QString n = QString::fromLatin1(name);
    if (screens::isRegistered(n)) return;
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new T); };
    screens::registerScreen(n, h);
}
}  // namespace

void registerCoreScreens()
{
    if (!screens::isRegistered(QStringLiteral("frmAbout"))) {
        screens::ScreenHooks h;
        h.create = [] { return static_cast<QWidget*>(new frmAbout); };
        // A fixed single border without minimise and maximise buttons.
        h.opened = [](QWidget* w) {
            screens::fixedBorder(w);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
                sub->adjustSize();
                sub->setFixedSize(sub->size());
                sub->move(0, 0);
            }
        };
        screens::registerScreen(QStringLiteral("frmAbout"), h);
    }
    IdleWatch::setRequest([] { frm_Short_Login::request(hemora::vb::trim(gUserDisplayName), gUserSurname); });
}

}  // namespace hemora::commands
