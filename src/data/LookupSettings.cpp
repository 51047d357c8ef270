/*
 * Passes reads and writes straight to the settings store, keeping no copy; num and set first look
 * up the key's definition, whose kind picks the accessor, while now and today share one
 * replaceable clock.
 */
#include "data/LookupSettings.h"

#include "core/HemoraError.h"
#include "core/Settings.h"

namespace hemora::lookups {

namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

const settings::Def& definition(const QString& key)
{
    // Lookup ignores case and outer blanks, so " abc " finds "ABC".
    const settings::Def* d = settings::find(key.trimmed().toUpper());
    if (!d) throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Einstellung ") + key);
    return *d;
}

}  // namespace

int num(const char* key)
{
    const QString k = QString::fromUtf8(key);
    return definition(k).kind == settings::Kind::Long ? settings::longValue(k) : settings::integer(k);
}

QString text(const char* key)
{
    return settings::text(QString::fromUtf8(key));
}

void set(const QString& key, const QVariant& value)
{
    const settings::Def& d = definition(key);
    const QString k = d.keyText();
    // Text that is no number reaches the integer setters as 0, because toInt yields 0 on failure.
    switch (d.kind) {
    case settings::Kind::Int: settings::setInteger(k, short(value.toInt())); break;
    case settings::Kind::Long: settings::setLong(k, value.toInt()); break;
    default: settings::setText(k, value.toString()); break;
    }
}

void resetSettings()
{
    settings::applyBuiltIns();
}

QDateTime now()
{
    // The second pair of parentheses runs the stored function; an empty one means system time.
    return clock() ? clock()() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setClockForTest(std::function<QDateTime()> c)
{
    // Passing an empty function brings the system clock back.
    clock() = std::move(c);
}

}  // namespace hemora::lookups
