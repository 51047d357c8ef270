#include "units/StockScreens.h"

#include "core/ScreenRegistry.h"
#include "units/frmKonsList.h"
#include "units/frmKonsRetour.h"

#include <QMdiSubWindow>

namespace hemora {

void registerStockScreens()
{
    screens::ScreenHooks list;
    list.create = [] { return new frmKonsList; };
    screens::registerScreen(QStringLiteral("frmKonsList"), list);

    screens::ScreenHooks back;
    back.create = [] { return new frmKonsRetour; };
    // Each activation of the return window, the first one included, reloads its fields.
    back.opened = [](QWidget* w) {
        auto* screen = static_cast<frmKonsRetour*>(w);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            QObject::connect(sub, &QMdiSubWindow::aboutToActivate, screen, [screen] { screen->Form_Activate(); });
        screen->Form_Activate();
    };
    screens::registerScreen(QStringLiteral("frmKonsRetour"), back);
}

}  // namespace hemora
