#include "units/StockScreens.h"

#include "core/ScreenRegistry.h"
#include "units/Frm_Konserven_Anmerkung.h"
#include "units/frmKonsList.h"
#include "units/frmKonsRetour.h"
#include "units/FrmEditKons.h"
#include "units/FrmEditKonsStatus.h"

#include <QMdiSubWindow>

namespace hemora {

void registerStockScreens()
{
    screens::ScreenHooks list;
    list.create = [] { return new frmKonsList; };
    screens::registerScreen(QStringLiteral("frmKonsList"), list);

    // The unit remarks; its closing gives the menu item back.
    screens::ScreenHooks remarks;
    remarks.create = [] { return new Frm_Konserven_Anmerkung; };
    screens::registerScreen(QStringLiteral("Frm_Konserven_Anmerkung"), remarks);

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

    // The status correction; its closing gives the menu item back.
    screens::ScreenHooks status;
    status.create = [] { return new FrmEditKonsStatus; };
    screens::registerScreen(QStringLiteral("FrmEditKonsStatus"), status);

    // The data correction and the extra services; a further click shows the open window again.
    screens::ScreenHooks data;
    data.create = [] { return new FrmEditKons; };
    data.closed = [] {};
    screens::registerScreen(QStringLiteral("FrmEditKons"), data);
    screens::ScreenHooks extra;
    extra.create = [] { return new FrmEditKonsLeistung; };
    extra.closed = [] {};
    screens::registerScreen(QStringLiteral("FrmEditKonsLeistung"), extra);
}

}  // namespace hemora
