// A master row taken for an outside person the way the gate takes one: through its match.
#pragma once
#include "data/PersonMatch.h"

namespace hemora::test {

inline person::Taken takenAs(const QString& pnr, const QString& lic = QString(), const QString& caseNo = QString())
{
    const QList<person::Candidate> row{{pnr, lic}};
    return *person::take(person::match(lic, row), row, lic, caseNo);
}

}  // namespace hemora::test
