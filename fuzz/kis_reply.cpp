// The reply file (<case number>.ERG) of the hospital system's request program: delimited values
// in Windows-1252, read by the admission screen's poll. What the poll does with them: classify,
// then the panel reads values 1 to 11 and checks values 3 and 4.
#include "FuzzTarget.h"

#include "core/VbStrings.h"
#include "patients/KisRequest.h"

#include <cstdlib>

HEMORA_FUZZ_TARGET(kis_reply)
{
    namespace kis = hemora::kis;
    const QStringList v = kis::readDelimited(hemora::fuzz::bytes(data, size));
    if (v.size() > 11) std::abort();
    const kis::Reply kind = kis::classify(v);
    if (kind == kis::Reply::Data) {
        // The poll's reads: a Data reply must hold every value the panel takes.
        for (int i = 0; i < 11; ++i) (void)hemora::vb::trim(v.at(i));
    }
    // The values also come back as case numbers (the panel's number goes to the next lookup).
    for (const QString& value : v) {
        const QString t = hemora::vb::trim(value);
        (void)kis::plainReplyName(t);
        (void)kis::widened(t);
        (void)kis::prepareRegional(t);
        (void)kis::chooseLookup(t, kis::LookupSettings{1, 0, 0, 0, 0});
    }
}
