// The gate's asks a writer test takes its Checked from.
#pragma once
#include "data/BloodGroupCheck.h"

namespace hemora::test {

// The group an admission's acute entry or a new patient carries: a one-reading road.
inline bloodgroup::Ask admitted(const QString& pnr, const QString& group)
{
    bloodgroup::Ask ask{pnr, QString(), bloodgroup::Road::SingleEntry, group};
    ask.single = bloodgroup::Single::Admission;
    return ask;
}

}  // namespace hemora::test
