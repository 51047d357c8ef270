// The program's own icon, shown by its windows and message boxes instead of the toolkit's logo.
#pragma once
#include <QIcon>

namespace hemora {

// A red blood drop with a white "H", drawn at the sizes desktops ask for.
QIcon ProgramIcon();

}  // namespace hemora
