// The blood supplier's acknowledgement (XML, root RedlineMessage) read by `cDBRedline::ReadXMLACK`:
// its six elements, the action code as a number, the OK box answered. A malformed message ends in
// the error the reader passes to its caller (a missing element, an action code that is no number),
// never in a crash or a hang.
#include "FuzzTarget.h"

#include "core/HemoraError.h"
#include "platform/Platform.h"
#include "units/cDBRedline.h"

#include <cmath>
#include <cstdlib>

HEMORA_FUZZ_TARGET(redline_ack)
{
    using namespace hemora;
    platform::script::clearShown();
    const QString xml = QString::fromUtf8(hemora::fuzz::bytes(data, size));
    cDBRedline reader;
    try {
        const double action = reader.ReadXMLACK(xml);
        if (!std::isfinite(action) || platform::script::shown().size() != 1) std::abort();
    } catch (const HemoraError& e) {
        if (e.number() != err::ObjectNotSet && e.number() != err::TypeMismatch) std::abort();
        if (!platform::script::shown().isEmpty()) std::abort();
    }
}
