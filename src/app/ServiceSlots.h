// The slots through which a lower folder reaches a higher one, checked once the program has
// registered its screens: a slot left empty would fail only when a user reaches it.
#pragma once
#include <QStringList>

namespace hemora {

// The names of the slots that are still empty ("lookupServices().GetDWLang"), in a fixed order.
QStringList unfilledServiceSlots();

}  // namespace hemora
