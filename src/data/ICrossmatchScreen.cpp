/*
 * Holds the registered crossmatch screen in a function-local static, null at first, returned by
 * reference so setCurrent() can assign it.
 */
#include "data/ICrossmatchScreen.h"

namespace hemora {

namespace {
ICrossmatchScreen*& crossmatchScreenSlot()
{
    static ICrossmatchScreen* screen = nullptr;
    return screen;
}
}  // namespace

ICrossmatchScreen* ICrossmatchScreen::current() { return crossmatchScreenSlot(); }
void ICrossmatchScreen::setCurrent(ICrossmatchScreen* screen) { crossmatchScreenSlot() = screen; }

}  // namespace hemora
