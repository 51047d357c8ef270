#include "core/Hooks.h"

namespace hemora::hooks {

namespace {
SettingLookup& lookupSlot()
{
    static SettingLookup slot;
    return slot;
}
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
std::function<QDateTime()>& clockSlot()
{
    static std::function<QDateTime()> slot;
    return slot;
}
}  // namespace

void setSettingLookup(SettingLookup lookup) { lookupSlot() = std::move(lookup); }

int settingInt(const QString& key, int builtIn)
{
    if (!lookupSlot()) return builtIn;
    const auto v = lookupSlot()(key);
    if (!v) return builtIn;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : builtIn;
}

QString settingText(const QString& key, const QString& builtIn)
{
    if (!lookupSlot()) return builtIn;
    const auto v = lookupSlot()(key);
    return v ? *v : builtIn;
}

void setWriteToPatStat(WritePatStat writer) { patStatSlot() = std::move(writer); }
const WritePatStat& writeToPatStat() { return patStatSlot(); }

void setShowUnitChoice(ShowUnitChoice show) { unitChoiceSlot() = std::move(show); }
const ShowUnitChoice& showUnitChoice() { return unitChoiceSlot(); }

QDateTime now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }
void setClockForTest(std::function<QDateTime()> clock) { clockSlot() = std::move(clock); }

}  // namespace hemora::hooks
