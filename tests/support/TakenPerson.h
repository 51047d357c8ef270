// A master row taken for an outside person, for tests of a writer that takes the gate's decision.
#pragma once
#include "data/PersonMatch.h"

namespace person {
struct TakenForTests {
    static Taken make(const QString& pnr, const QString& lic, const QString& caseNo) { return Taken(pnr, lic, caseNo, false); }
};
}  // namespace person

namespace hemora::test {

inline person::Taken takenAs(const QString& pnr, const QString& lic = QString(), const QString& caseNo = QString())
{
    return person::TakenForTests::make(pnr, lic, caseNo);
}

}  // namespace hemora::test
