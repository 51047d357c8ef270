#include "data/CoombsScreen.h"

namespace hemora {

namespace {
CoombsScreen*& coombsScreen()
{
    static CoombsScreen* screen = nullptr;
    return screen;
}
}  // namespace

CoombsScreen* CoombsScreen::current() { return coombsScreen(); }
void CoombsScreen::setCurrent(CoombsScreen* screen) { coombsScreen() = screen; }

}  // namespace hemora
