/*
 * Keeps one program-wide pointer to the registered screen; setCurrent() overwrites it without
 * taking ownership, and nullptr clears it.
 */
#include "data/IAntibodyScreeningScreen.h"

namespace hemora {

namespace {
IAntibodyScreeningScreen*& screeningScreen()
{
    static IAntibodyScreeningScreen* screen = nullptr;
    return screen;
}
}  // namespace

IAntibodyScreeningScreen* IAntibodyScreeningScreen::current() { return screeningScreen(); }
void IAntibodyScreeningScreen::setCurrent(IAntibodyScreeningScreen* screen) { screeningScreen() = screen; }

}  // namespace hemora
