#include "core/MenuService.h"

#include "core/MainMenu.h"

#include <QAction>
#include <QHash>

namespace hemora::menus {

namespace {
struct Record {
    bool wasEnabled = false;
    QString owner;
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
