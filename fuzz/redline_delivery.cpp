// The blood supplier's delivery note (XML, root RedlineMessage) read by `cDBRedline::ReadXMLKons`:
// every delivered item with its seven children and its characteristics, the codes mapped on a
// site database with a few mapping rows, one OK box per unit answered. A malformed message ends in
// the error the reader passes to its caller (a missing element, a mapping row without local code),
// never in a crash or a hang.
#include "FuzzSite.h"

#include "core/HemoraError.h"
#include "platform/Platform.h"
#include "units/UnitsTables.h"
#include "units/cDBRedline.h"

#include <cstdlib>

namespace {

using namespace hemora;

db::Database& database()
{
    static db::Database db = [] {
        db::Database d = fuzz::siteFile("fuzz-redline.db", [](schema::Catalog& catalog) {
            for (schema::Table& t : schema::redlineTables())
                if (!catalog.table(t.name)) catalog.add(std::move(t));
        });
        const char* const simple[][3] = {{"RK2HMRBGR", "RKBGR", "HMRBGR"}, {"RK2HMRRHFaktor", "RKRHFak", "HMRRHFak"}};
        for (const auto& t : simple)
            for (const char* code : {"A", "0", "POS", "NEG"})
                d.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                              .arg(QString::fromLatin1(t[0]), QString::fromLatin1(t[1]), QString::fromLatin1(t[2])),
                          {QString::fromLatin1(code), QString::fromLatin1(code)});
        // A mapping row without local code: reported to the caller by design.
        d.execute(QStringLiteral("INSERT INTO RK2HMRBGR (RKBGR, HMRBGR) VALUES ('B', NULL)"));
        for (const char* c : {"LEUKODEPL", "BESTRAHLT"})
            d.execute(QStringLiteral("INSERT INTO RK2HMRProdukt (RKProdukt, HMRProdukt, Characteristics) VALUES ('EK-LD', 'EKBS', ?)"),
                      {QString::fromLatin1(c)});
        d.execute(QStringLiteral("INSERT INTO RK2HMRProdukt (RKProdukt, HMRProdukt, Characteristics) VALUES ('TK-AP', 'TKA', NULL)"));
        return d;
    }();
    return db;
}

}  // namespace

HEMORA_FUZZ_TARGET(redline_delivery)
{
    db::Database& db = database();
    platform::script::clearShown();
    const QString xml = QString::fromUtf8(hemora::fuzz::bytes(data, size));
    cDBRedline reader;
    try {
        const bool parsed = reader.ReadXMLKons(xml, db);
        // Text that does not parse shows nothing.
        if (!parsed && !platform::script::shown().isEmpty()) std::abort();
    } catch (const HemoraError& e) {
        // A missing element (91) or a mapping row without local code (94), before any box.
        if (e.number() != err::ObjectNotSet && e.number() != err::InvalidUseOfNull) std::abort();
        if (!platform::script::shown().isEmpty()) std::abort();
    }
}
