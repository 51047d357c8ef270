/*
 * Gives the screen registry a factory for each of three windows, so registering builds no widget;
 * one exists only after its factory is called.
 */
#include "core/StartupScreens.h"

#include "core/ScreenRegistry.h"
#include "core/frmPasswd.h"
#include "core/frmdrucker2.h"
#include "core/frmsyspara.h"

namespace hemora {

void registerStartupScreens()
{
    auto add = [](const char* name, std::function<QWidget*()> create) {
        const QString n = QString::fromLatin1(name);
        // A name already registered keeps its present hooks, whoever set them.
        if (screens::isRegistered(n)) return;
        screens::ScreenHooks hooks;
        hooks.create = std::move(create);
        screens::registerScreen(n, std::move(hooks));
    };
    add("frmPasswd", [] { return static_cast<QWidget*>(new frmPasswd); });
    add("frmsyspara", [] { return static_cast<QWidget*>(new frmsyspara); });
    add("frmdrucker2", [] { return static_cast<QWidget*>(new frmdrucker2); });
}

}  // namespace hemora
