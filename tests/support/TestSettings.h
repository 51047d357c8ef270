// Site settings for one test: every key starts from its built-in value and is put back afterwards.
#pragma once
#include "core/Settings.h"

namespace hemora::test {

struct ScopedSettings {
    ScopedSettings() { settings::applyBuiltIns(); }
    ~ScopedSettings() { settings::applyBuiltIns(); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    // Every key back to its built-in value.
    void reset() { settings::applyBuiltIns(); }
    // The value as the syspara row would hold it; a number key takes its number.
    void set(const QString& key, const QString& value)
    {
        const settings::Def* d = settings::find(key);
        if (d && d->kind == settings::Kind::Int) settings::setInteger(key, value.toShort());
        else if (d && d->kind == settings::Kind::Long) settings::setLong(key, value.toInt());
        else settings::setText(key, value);
    }
};

}  // namespace hemora::test
