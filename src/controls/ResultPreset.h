// The site's presets of result controls (screening, Kell, Coombs boxes, control cells). They are
// read here alone and only ever shown as a hint beside a control: a preset is no reading, so it is
// never a control's value, never stored, counted or booked.
#pragma once
#include <QString>

namespace resultPreset {

// The preset of `key` as the site configured it ("negativ", "-", ...); empty when none. Only the
// preset keys are read: any other key is a program fault.
QString hint(const QString& key);

}  // namespace resultPreset
