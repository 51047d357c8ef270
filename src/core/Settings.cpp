/*
 * Holds the running value of each catalogue entry in one hash and converts raw setting texts into
 * numbers. The hash is built from the catalogue on first use; both lookups, by key and by
 * catalogue entry, end at the same stored value, so a change made through one is seen through the
 * other. Reads and writes check the entry's kind and throw on a mismatch instead of converting.
 * Four flagged texts live in program-wide variables, which readers consult in place of the stored
 * text. The conversion functions touch none of this state: a caller turns a text into a double,
 * rounds it to a range and then stores it with a setter.
 */
#include "core/Settings.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"

#include <QHash>
#include <QLocale>
#include <cfenv>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace hemora::settings {

namespace {

// One running value. The entry's kind decides which member counts: number for Int and Long, text
// for the other kinds; saved has meaning only for entries flagged SavedCopy.
struct Value {
    const Def* def = nullptr;
    qint32 number = 0;
    QString text;
    short saved = 0;
};

// Pads with blanks on the right or cuts, so the length is exact either way: under Fixed10 "ABC"
// gains seven blanks and a text of 12 characters loses its last two. Kinds other than Fixed10 get
// 30, so callers test the kind first.
QString fixedWidth(const QString& s, Kind k)
{
    const int width = k == Kind::Fixed10 ? 10 : 30;
    return s.leftJustified(width, QLatin1Char(' '), true);
}

bool isNumberKind(Kind k) { return k == Kind::Int || k == Kind::Long; }

// Until the settings load runs, every key holds its built-in value (the program-wide values
// beside the settings are left to the load).
QHash<QString, Value>& store()
{
    static QHash<QString, Value> values = [] {
        QHash<QString, Value> v;
        v.reserve(static_cast<int>(definitions().size()));
        for (const Def& d : definitions()) {
            const bool number = isNumberKind(d.kind);
            QString text = number ? QString() : d.textValue();
            if (d.kind == Kind::Fixed10 || d.kind == Kind::Fixed30) text = fixedWidth(text, d.kind);
            // Keys must be unique, since a second insert would replace the first. The pointer must
            // lead into the catalogue itself, because slot(const Def&) computes an index from it.
            v.insert(d.keyText(), Value{&d, number ? d.number : 0, text, 0});
        }
        return v;
    }();
    return values;
}

[[noreturn]] void fault(const QString& what, const QString& key)
{
    throw HemoraError(err::InternalError, QStringLiteral("%1: %2").arg(what, key));
}

// Throws for an unknown key and never adds one; find() is the way to ask whether a key exists.
Value& slot(const QString& key)
{
    auto it = store().find(key);
    if (it == store().end()) fault(QStringLiteral("Unbekannte Einstellung"), key);
    return it.value();
}

QString* globalTarget(const Def& d);

// Each entry's value by its place in the catalogue; the store takes no keys after it is made, so
// the values stay where they are.
Value& slot(const Def& d)
{
    // Built once, with pointers straight into the hash. The hash must not be copied: Qt shares the
    // data of a copy, and the next non-const access would detach the store and leave these
    // pointers on the old data.
    static const std::vector<Value*> byIndex = [] {
        const std::span<const Def> defs = definitions();
        std::vector<Value*> v(defs.size(), nullptr);
        for (auto it = store().begin(); it != store().end(); ++it) v[static_cast<size_t>(it->def - defs.data())] = &it.value();
        return v;
    }();
    const std::span<const Def> defs = definitions();
    // The entry is recognised by its address, not its content: a copy of a Def is refused even
    // when its key is known. Pass the entry from find() or definitions().
    if (&d < defs.data() || &d >= defs.data() + defs.size()) fault(QStringLiteral("Unbekannte Einstellung"), d.keyText());
    return *byIndex[static_cast<size_t>(&d - defs.data())];
}

void assignInteger(Value& v, short value)
{
    if (v.def->kind != Kind::Int) fault(QStringLiteral("Einstellung ist keine Zahl"), v.def->keyText());
    v.number = value;
}

void assignLong(Value& v, qint32 value)
{
    if (v.def->kind != Kind::Long) fault(QStringLiteral("Einstellung ist keine lange Zahl"), v.def->keyText());
    v.number = value;
}

// Fixed-width kinds are brought to their length before storing, so readers get the full width. A
// flagged entry's program-wide variable is written too, since text() reads that one.
void assignText(Value& v, const QString& value)
{
    if (isNumberKind(v.def->kind)) fault(QStringLiteral("Einstellung ist kein Text"), v.def->keyText());
    const QString stored = (v.def->kind == Kind::Fixed10 || v.def->kind == Kind::Fixed30) ? fixedWidth(value, v.def->kind) : value;
    if (QString* g = globalTarget(*v.def)) *g = stored;
    v.text = stored;
}

void assignSaved(Value& v, short value)
{
    if (!v.def->has(F::SavedCopy)) fault(QStringLiteral("Einstellung ohne Kopie"), v.def->keyText());
    v.saved = value;
}

// Links a flagged entry to the variable that holds its value; nullptr means the value stays in the
// store.
QString* globalTarget(const Def& d)
{
    if (d.has(F::TempTaleFile)) return &gTempTaleFilePath;
    if (d.has(F::TempTaleProgram)) return &gTempTaleProgramPath;
    if (d.has(F::TempTaleRechner)) return &gTempTaleRechner;
    if (d.has(F::DisplayName)) return &gUserDisplayName;
    return nullptr;
}

}  // namespace

const Def* find(const QString& key)
{
    auto it = store().constFind(key);
    return it == store().constEnd() ? nullptr : it->def;
}

int count() { return static_cast<int>(definitions().size()); }

short integer(const QString& key)
{
    const Value& v = slot(key);
    if (v.def->kind != Kind::Int) fault(QStringLiteral("Einstellung ist keine Zahl"), key);
    return static_cast<short>(v.number);
}

// Accepts Int as well as Long, as both are held in 32 bits; integer() takes Int only, so a Long is
// never cut to 16 bits.
qint32 longValue(const QString& key)
{
    const Value& v = slot(key);
    if (!isNumberKind(v.def->kind)) fault(QStringLiteral("Einstellung ist keine Zahl"), key);
    return v.number;
}

QString text(const QString& key)
{
    const Value& v = slot(key);
    if (isNumberKind(v.def->kind)) fault(QStringLiteral("Einstellung ist kein Text"), key);
    // The variable wins over the stored text, so code that assigns it directly is seen here at
    // once.
    if (QString* g = globalTarget(*v.def)) return *g;
    return v.text;
}

short integer(const Def& def)
{
    const Value& v = slot(def);
    if (v.def->kind != Kind::Int) fault(QStringLiteral("Einstellung ist keine Zahl"), def.keyText());
    return static_cast<short>(v.number);
}

QString text(const Def& def)
{
    const Value& v = slot(def);
    if (isNumberKind(v.def->kind)) fault(QStringLiteral("Einstellung ist kein Text"), def.keyText());
    if (QString* g = globalTarget(*v.def)) return *g;
    return v.text;
}

// Scans the catalogue from the start at each call and compares list name and index; an index
// without an entry throws.
QString listText(const QString& list, int n)
{
    for (const Def& d : definitions())
        if (d.kind == Kind::List && d.index == n && QString::fromUtf16(d.list) == list) return text(d.keyText());
    fault(QStringLiteral("Unbekanntes Listenelement"), list + QString::number(n));
}

short saved(const QString& key)
{
    const Value& v = slot(key);
    if (!v.def->has(F::SavedCopy)) fault(QStringLiteral("Einstellung ohne Kopie"), key);
    return v.saved;
}

// The setters differ only in how they find the value; kind checks and storing are shared in the
// assign functions.
void setInteger(const QString& key, short value) { assignInteger(slot(key), value); }
void setLong(const QString& key, qint32 value) { assignLong(slot(key), value); }
void setText(const QString& key, const QString& value) { assignText(slot(key), value); }
void setSaved(const QString& key, short value) { assignSaved(slot(key), value); }
void setInteger(const Def& def, short value) { assignInteger(slot(def), value); }
void setLong(const Def& def, qint32 value) { assignLong(slot(def), value); }
void setText(const Def& def, const QString& value) { assignText(slot(def), value); }
void setSaved(const Def& def, short value) { assignSaved(slot(def), value); }

// Discards values set earlier, saved copies included, so it belongs before any overriding values
// are stored. gPwd must be filled by then, as it is copied into the connect string here.
void applyBuiltIns()
{
    for (auto it = store().begin(); it != store().end(); ++it) {
        Value& v = it.value();
        const Def& d = *v.def;
        // Reset ahead of the skips below, so number kinds and the kept logger values lose their
        // saved copy too.
        v.saved = 0;
        v.number = isNumberKind(d.kind) ? d.number : 0;
        if (isNumberKind(d.kind)) continue;
        // The temperature-logger values keep what the registry gave them.
        if (d.has(F::TempTaleFile) || d.has(F::TempTaleProgram) || d.has(F::TempTaleRechner)) continue;
        QString t = d.textValue();
        // The installation's database password completes the built-in connect string; it is no
        // constant of the program.
        if (d.has(F::OdbcConnDefault)) t += vb::rtrim(gPwd) + QLatin1Char(';');
        if (d.kind == Kind::Fixed10 || d.kind == Kind::Fixed30) t = fixedWidth(t, d.kind);
        v.text = t;
        if (QString* g = globalTarget(d)) *g = t;
    }
}

// --- conversions ---------------------------------------------------------------------------------

double readNumber(const QString& input)
{
    // Most values are a plain whole number: read it without the copies the general form needs.
    {
        qsizetype i = 0, n = input.size();
        while (i < n && input.at(i) == QLatin1Char(' ')) ++i;
        while (n > i && input.at(n - 1) == QLatin1Char(' ')) --n;
        const bool negative = i < n && input.at(i) == QLatin1Char('-');
        if (i < n && (negative || input.at(i) == QLatin1Char('+'))) ++i;
        // Nine digits at most, as 999999999 fits 32 bits and ten digits might not. Longer numbers
        // take the general path.
        if (n > i && n - i <= 9) {
            qint32 value = 0;
            qsizetype k = i;
            for (; k < n && input.at(k).unicode() >= '0' && input.at(k).unicode() <= '9'; ++k)
                value = value * 10 + (input.at(k).unicode() - '0');
            // Taken only when digits fill the whole trimmed text: " -42 " gives -42, while "4 2"
            // or "4.2" falls through. Negating after the cast keeps "-0" a negative zero.
            if (k == n) return negative ? -static_cast<double>(value) : static_cast<double>(value);
        }
    }
    QString s;
    s.reserve(input.size());
    // Inner blanks vanish as well, so "1 234" reads as 1234.
    for (QChar c : input)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) s.append(c);

    // The prefix must come first: "-&H10" is no hexadecimal number and ends as 0 below. "&O17"
    // gives 15, and "&H" without digits gives 0.
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar base = s.at(1).toUpper();
        if (base == QLatin1Char('H') || base == QLatin1Char('O')) {
            const int radix = base == QLatin1Char('H') ? 16 : 8;
            quint64 value = 0;
            int digits = 0;
            for (int i = 2; i < s.size(); ++i) {
                const int d = s.at(i).isDigit() ? s.at(i).digitValue()
                              : (radix == 16 && s.at(i).toUpper() >= QLatin1Char('A') && s.at(i).toUpper() <= QLatin1Char('F'))
                                  ? s.at(i).toUpper().unicode() - 'A' + 10
                                  : -1;
                if (d < 0 || d >= radix) break;
                value = value * radix + static_cast<quint64>(d);
                if (++digits > 16) break;
            }
            // As the system read them: a value that fits 16 bits is a signed 16-bit number, one
            // that fits 32 bits a signed 32-bit number.
            if (value <= 0xFFFFu) return static_cast<double>(static_cast<qint16>(value));
            if (value <= 0xFFFFFFFFu) return static_cast<double>(static_cast<qint32>(value));
            return static_cast<double>(value);
        }
    }

    // Copies only the accepted characters into num, so strtod never sees the rest: "12abc" gives
    // 12 and "1.2.3" gives 1.2.
    int i = 0;
    QByteArray num;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) num.append(static_cast<char>(s.at(i++).unicode()));
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            num.append(static_cast<char>(c.unicode()));
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            num.append('.');
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point is no number.
    if (!digits) return 0.0;
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        int j = i + 1;
        // The exponent letter is always written as e, since strtod does not know D: "1.5D3"
        // becomes "1.5e3", which is 1500.
        QByteArray exp("e");
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-'))) exp.append(static_cast<char>(s.at(j++).unicode()));
        bool expDigits = false;
        for (; j < s.size() && s.at(j).unicode() >= '0' && s.at(j).unicode() <= '9'; ++j) {
            exp.append(static_cast<char>(s.at(j).unicode()));
            expDigits = true;
        }
        // Without digits the exponent is dropped, so "7E" or "7E+" stays 7.
        if (expDigits) num.append(exp);
    }
    return std::strtod(num.constData(), nullptr);
}

namespace {
// 2.5 gives 2 and 3.5 gives 4. nearbyint follows the thread's current rounding mode, so that is
// set to nearest for the call and put back afterwards.
double roundHalfEven(double value)
{
    if (value == std::trunc(value)) return value;
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return r;
}
}  // namespace

// The range is tested after rounding: 32767.4 passes as 32767, 32767.5 rounds to 32768 and
// overflows, and -32768.5 passes as -32768. Infinity and NaN overflow as well.
short toInt16(double value)
{
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0) throw HemoraError(err::Overflow);
    return static_cast<short>(r);
}

// A double holds each 32-bit whole number exactly, so the comparison with the limits is exact.
qint32 toInt32(double value)
{
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) throw HemoraError(err::Overflow);
    return static_cast<qint32>(r);
}

// Unlike readNumber(), the whole text must be a number: an empty text or "12abc" is a type
// mismatch. A valid number out of range raises overflow instead, and a fraction is rounded.
short strictInt16(const QString& text)
{
    const QString t = vb::trim(text);
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    if (!ok) throw HemoraError(err::TypeMismatch);
    return toInt16(v);
}

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is written as 0.3 with the
// locale's decimal sign. Group separators are left out: 1234567 stays in one run.
QString numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

}  // namespace hemora::settings
