// What the status routines share: the writers' clock and statement helpers, and the unit of work
// that also fails when a routine called inside it reported an error of its own.
#pragma once
#include "core/VbStrings.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "data/Module5_Frame.h"
#include "data/Module9.h"

namespace Module9::frame {

using namespace Module5::frame;
using hemora::db::Params;
using hemora::db::Recordset;

// A text that is never the null QString, so an empty value is stored as "" and not as NULL.
inline QString txt(const QString& s) { return s.isNull() ? QString("") : s; }

// One unit of work: the body's statements stand or fall together. A routine called inside that
// handled a failure itself (the user chose to go on or to leave it) still undoes the whole unit.
inline void atomically(Database& db, const std::function<void()>& body)
{
    db.transaction([&] {
        if (hemora::Proc::outcomeOf(body) != hemora::Proc::Completed)
            throw hemora::HemoraError(hemora::err::InternalError,
                                      QStringLiteral("Änderung zurückgenommen: ein Teilschritt ist fehlgeschlagen"));
    });
}

}  // namespace Module9::frame
