// A master row taken for an outside person, for tests of a writer that takes the gate's decision.
#pragma once
#include "data/PersonMatch.h"

namespace person {
struct TakenForTests {
    static Taken make(const QString& pnr, const QString& lic, const QString& caseNo, bool fresh = false)
    {
        return Taken(pnr, lic, caseNo, fresh);
    }
};
}  // namespace person

namespace hemora::test {

inline person::Taken takenAs(const QString& pnr, const QString& lic = QString(), const QString& caseNo = QString())
{
    return person::TakenForTests::make(pnr, lic, caseNo);
}

// A new patient as the gate admits her: the writer's unit decides her again as new.
inline person::Taken newAs(const QString& pnr, const QString& lic = QString(), const QString& caseNo = QString())
{
    return person::TakenForTests::make(pnr, lic, caseNo, true);
}

}  // namespace hemora::test
