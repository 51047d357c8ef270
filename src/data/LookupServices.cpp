#include "data/LookupServices.h"

#include "data/IAdmissionScreen.h"

namespace hemora {

LookupServices& lookupServices()
{
    static LookupServices services;
    return services;
}

namespace {
IAdmissionScreen*& openAdmissionScreen()
{
    static IAdmissionScreen* screen = nullptr;
    return screen;
}
}  // namespace

IAdmissionScreen* admissionScreen() { return openAdmissionScreen(); }
void setAdmissionScreen(IAdmissionScreen* screen) { openAdmissionScreen() = screen; }

}  // namespace hemora
