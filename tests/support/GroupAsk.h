// The gate's asks a writer test takes its Checked from.
#pragma once
#include "data/BloodGroupCheck.h"

namespace hemora::test {

// The group an admission's acute entry or a new patient carries: a one-reading road (onto a master
// without ABO and sign only for an acute admission `aufnahme`).
inline bloodgroup::Ask admitted(const QString& pnr, const QString& group, const QString& aufnahme = QString())
{
    bloodgroup::Ask ask{pnr, aufnahme, bloodgroup::Road::SingleEntry, group};
    ask.single = bloodgroup::Single::Admission;
    return ask;
}

}  // namespace hemora::test
