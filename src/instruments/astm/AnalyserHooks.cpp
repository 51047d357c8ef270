#include "instruments/astm/AnalyserHooks.h"

#include "core/Hooks.h"
#include "instruments/astm/CASTMDBWork.h"

namespace hemora::astm {

void installAnalyserHooks()
{
    hooks::OpenAnalyserResults results;
    results.count = [](db::Database& db) -> std::optional<long> {
        CSQLWheres w;
        w.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
        w.Add(QStringLiteral("AKTIV = -1"));
        CASTMDBWork gw;
        const cASTMSampless rows = gw.QueryASTMSamples(w, CSQLOrderBys(), db);
        if (gw.IsError()) return std::nullopt;
        return rows.Count();
    };
    results.cancel = [](db::Database& db) {
        CSQLWheres samples;
        samples.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
        samples.Add(QStringLiteral("AKTIV = -1"));
        CSQLWheres details;
        details.Add(QStringLiteral("DETAILSTATUS = 'RESULT'"));
        details.Add(QStringLiteral("AKTIV = -1"));
        CASTMDBWork gw;
        gw.DeactivateASTMSamplesOrtho(samples, details, db);
    };
    hooks::setOpenAnalyserResults(std::move(results));
}

}  // namespace hemora::astm
