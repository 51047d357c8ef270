#include "core/Hooks.h"

namespace hemora::hooks {

namespace {
WritePatStat& patStatSlot()
{
    static WritePatStat slot;
    return slot;
}
ShowUnitChoice& unitChoiceSlot()
{
    static ShowUnitChoice slot;
    return slot;
}
}  // namespace

void setWriteToPatStat(WritePatStat writer) { patStatSlot() = std::move(writer); }
const WritePatStat& writeToPatStat() { return patStatSlot(); }

void setShowUnitChoice(ShowUnitChoice show) { unitChoiceSlot() = std::move(show); }
const ShowUnitChoice& showUnitChoice() { return unitChoiceSlot(); }

}  // namespace hemora::hooks
