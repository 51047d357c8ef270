#include "core/MenuService.h"

#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"

#include <QAction>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace hemora::menus {

namespace {
struct Record {
    bool wasEnabled = false;
    QString owner;
    bool held = false;  // left enabled: choosing it brings the owner's window forward
};
QHash<QString, Record>& records()
{
    static QHash<QString, Record> r;
    return r;
}
}  // namespace

void disable(const QString& item, const QString& owner)
{
    QAction* action = menus::item(item);
    if (!action) return;
    auto& r = records();
    if (!r.contains(item)) r.insert(item, Record{action->isEnabled(), owner});
    action->setEnabled(false);
}

void holdForWindow(const QString& item, const QString& owner)
{
    QAction* action = menus::item(item);
    if (!action) return;
    auto& r = records();
    if (!r.contains(item)) r.insert(item, Record{action->isEnabled(), owner, true});
}

bool bringForward(const QString& item)
{
    const auto it = records().constFind(item);
    if (it == records().constEnd() || !it->held || it->owner.isEmpty()) return false;
    QWidget* screen = screens::instance(it->owner);
    if (!screen) return false;
    auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
    QWidget* window = sub ? static_cast<QWidget*>(sub) : screen;
    // A screen that hid itself for a step of its own is not shown in the middle of that step.
    if (window->isHidden()) return true;
    if (window->isMinimized()) window->showNormal();
    if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    window->raise();
    window->activateWindow();
    return true;
}

void restore(const QString& item)
{
    auto& r = records();
    const auto it = r.constFind(item);
    if (it == r.constEnd()) return;
    const bool enable = it->wasEnabled;
    r.erase(it);
    if (!enable) return;
    if (QAction* action = menus::item(item)) action->setEnabled(true);
}

void restoreFor(const QString& owner)
{
    for (const QString& item : disabledFor(owner)) restore(item);
}

QStringList disabledFor(const QString& owner)
{
    QStringList out;
    const auto& r = records();
    for (auto it = r.constBegin(); it != r.constEnd(); ++it)
        if (it->owner == owner) out << it.key();
    out.sort();
    return out;
}

void resetMenuService() { records().clear(); }

}  // namespace hemora::menus
