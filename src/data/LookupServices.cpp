#include "data/LookupServices.h"

#include "data/IAdmissionScreen.h"
#include "core/HemoraError.h"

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

IAdmissionScreen& requireAdmissionScreen()
{
    IAdmissionScreen* s = admissionScreen();
    if (!s) throw HemoraError(err::ObjectNotSet, QStringLiteral("Die Patientenaufnahme ist nicht geöffnet"));
    return *s;
}
void setAdmissionScreen(IAdmissionScreen* screen) { openAdmissionScreen() = screen; }

}  // namespace hemora
