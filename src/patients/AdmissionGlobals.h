// Shared values of the admission being prepared on the admission screen.
#pragma once
#include <QString>

namespace hemora {

inline short gAdmEmergency = 0;     // -1 while "Notaufnahme" is ticked
inline short gAdmFromKisLocal = 0;  // -1 after a takeover of local data with hospital-system data
inline QString gAdmPnr;             // patient and admission number of the admission being committed
inline QString gAdmAufnahme;

}  // namespace hemora
