// Site settings (SYSPARA) and the clock as the shared lookups and checks read them.
// Every key starts at its built-in default; the settings load at log-on overwrites the keys the
// table holds (trimmed text, whole numbers). Tests set values directly and reset afterwards.
#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace hemora::lookups {

// A whole-number setting; an unknown key is 0.
int num(const char* key);
// A text setting; an unknown key is "".
QString text(const char* key);
// Sets a key (the settings load, tests). Keys are matched in upper case.
void set(const QString& key, const QVariant& value);
// Every key back to its built-in default.
void resetSettings();

// The workstation's date and time; tests fix it.
QDateTime now();
QDate today();
void setClockForTest(std::function<QDateTime()> clock);

}  // namespace hemora::lookups
