/*
 * Keeps three static callback slots that the setters fill and the getters expose to the common
 * helpers. A getter returns a reference to the slot itself, so a later setter call changes what
 * that reference sees.
 */
#include "core/Hooks.h"

namespace hemora::hooks {

namespace {
WritePatStat& patStatSlot()
{
    // Built on first use, so a setter may run at any point of start-up.
    static WritePatStat slot;
    return slot;
}
ShowUnitChoice& unitChoiceSlot()
{
    static ShowUnitChoice slot;
    return slot;
}
OpenAnalyserResults& openResultsSlot()
{
    static OpenAnalyserResults slot;
    return slot;
}
}  // namespace

void setOpenAnalyserResults(OpenAnalyserResults results) { openResultsSlot() = std::move(results); }
const OpenAnalyserResults& openAnalyserResults() { return openResultsSlot(); }

void setWriteToPatStat(WritePatStat writer) { patStatSlot() = std::move(writer); }
const WritePatStat& writeToPatStat() { return patStatSlot(); }

void setShowUnitChoice(ShowUnitChoice show) { unitChoiceSlot() = std::move(show); }
const ShowUnitChoice& showUnitChoice() { return unitChoiceSlot(); }

}  // namespace hemora::hooks
