// Site settings (SYSPARA) as the shared lookups and checks read them, and their clock.
// The values are the running site settings (core/Settings.h); an unknown key is error 51.
// Tests set values directly and reset them to the built-in values afterwards.
#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace hemora::lookups {

// A whole-number setting.
int num(const char* key);
// A text setting.
QString text(const char* key);
// Sets a key (tests, screens that replace a value for the run).
void set(const QString& key, const QVariant& value);
// Every setting back to its built-in value.
void resetSettings();

// The workstation's date and time; tests fix it.
QDateTime now();
QDate today();
void setClockForTest(std::function<QDateTime()> clock);

}  // namespace hemora::lookups
