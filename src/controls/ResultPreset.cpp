#include "controls/ResultPreset.h"

#include "core/HemoraError.h"
#include "core/Settings.h"

namespace resultPreset {

namespace {

bool presetKey(const QString& key)
{
    static const char* const prefixes[] = {"KELL_BEI_", "AK_SCR_BEI_", "FILL_DCOOMBS_DEFAULT"};
    static const char* const keys[] = {"AK_SCREE_ERGEBNIS", "ASTM_AKSERGDEFAULT", "DEFAULT_CTRL"};
    const QString k = key.toUpper();
    for (const char* p : prefixes)
        if (k.startsWith(QLatin1String(p))) return true;
    for (const char* p : keys)
        if (k == QLatin1String(p)) return true;
    return false;
}

}  // namespace

QString hint(const QString& key)
{
    if (!presetKey(key))
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Keine Ergebnisvorgabe: ") + key);
    return hemora::settings::text(key);
}

}  // namespace resultPreset
