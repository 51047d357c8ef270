/*
 * Turns a key string such as "abc{TAB}" into key strokes and delivers them to a Qt widget as key
 * events. ParseKeyString splits the string into strokes with a Windows virtual key code, a
 * character and a shift flag; SendKeyString translates the code through qtKey and sends press and
 * release. The events go straight to a widget of this application, not to the system's input
 * queue. GetRechnername stands apart and returns the computer name.
 */
#include "core/mod_sendkeys.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace mod_sendkeys {

namespace {

constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12;

// The names are stored in capitals, so a caller must convert its name before searching, as
// ParseKeyString does.
const QHash<QString, int>& keyNames()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> n{
            {QStringLiteral("BACKSPACE"), 0x08}, {QStringLiteral("BS"), 0x08}, {QStringLiteral("BKSP"), 0x08},
            {QStringLiteral("BREAK"), 0x13}, {QStringLiteral("CAPSLOCK"), 0x14}, {QStringLiteral("DELETE"), 0x2E},
            {QStringLiteral("DEL"), 0x2E}, {QStringLiteral("DOWN"), 0x28}, {QStringLiteral("UP"), 0x26},
            {QStringLiteral("LEFT"), 0x25}, {QStringLiteral("RIGHT"), 0x27}, {QStringLiteral("END"), 0x23},
            {QStringLiteral("ENTER"), 0x0D}, {QStringLiteral("HOME"), 0x24}, {QStringLiteral("ESC"), 0x1B},
            {QStringLiteral("HELP"), 0x2F}, {QStringLiteral("INSERT"), 0x2D}, {QStringLiteral("INS"), 0x2D},
            {QStringLiteral("NUMLOCK"), 0x90}, {QStringLiteral("PGUP"), 0x21}, {QStringLiteral("PGDN"), 0x22},
            {QStringLiteral("SCROLLLOCK"), 0x91}, {QStringLiteral("TAB"), 0x09}, {QStringLiteral("WIN"), 0x5B},
            {QStringLiteral("APPS"), 0x5D}, {QStringLiteral("PRINT"), 0x2C},
            // The German name of Home, which one screen sends.
            {QStringLiteral("POS1"), 0x24},
        };
        // F1 gets 0x6F + 1 = 0x70 and F16 gets 0x7F, the same range that qtKey maps back.
        for (int f = 1; f <= 16; ++f) n.insert(QStringLiteral("F%1").arg(f), 0x6F + f);
        return n;
    }();
    return names;
}

// Keys that type a character (MapVirtualKey type 2 gives one) go without the extended flag.
bool typesCharacter(int vk)
{
    return vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B || vk == 0x20 || (vk >= 0x30 && vk <= 0x39) ||
           (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x60 && vk <= 0x6F) || (vk >= 0xBA && vk <= 0xE2);
}

// Builds the stroke for a key given by name. Only four keys carry a character; for the others ch
// stays null, and SendKeyString then sends an event without text.
KeyStroke named(int vk)
{
    KeyStroke k;
    k.vk = vk;
    k.extended = !typesCharacter(vk);
    if (vk == 0x08) k.ch = QChar(8);
    else if (vk == 0x09) k.ch = QChar('\t');
    else if (vk == 0x0D) k.ch = QChar('\r');
    else if (vk == 0x1B) k.ch = QChar(27);
    return k;
}

// The key of a character on the keyboard (a German layout's keys for the signs of dates and
// numbers); a character without a key of its own is sent as typed text alone.
KeyStroke forChar(QChar c)
{
    KeyStroke k;
    k.ch = c;
    const ushort u = c.unicode();
    // Both cases share one key: 'c' gives 0x63 - 0x61 + 0x41 = 0x43, and 'C' is 0x43 with shift.
    if (u >= 'a' && u <= 'z') k.vk = u - 'a' + 0x41;
    else if (u >= 'A' && u <= 'Z') { k.vk = u; k.shift = true; }
    else if (u >= '0' && u <= '9') k.vk = u;
    else if (u == ' ') k.vk = 0x20;
    else if (u == '\t') k.vk = 0x09;
    else if (u == '\r' || u == '\n') { k.vk = 0x0D; k.ch = QChar('\r'); }
    else if (u == ',') k.vk = 0xBC;
    else if (u == '.') k.vk = 0xBE;
    else if (u == '-') k.vk = 0xBD;
    else if (u == ':') { k.vk = 0xBE; k.shift = true; }
    else if (u == ';') { k.vk = 0xBC; k.shift = true; }
    else if (u == '_') { k.vk = 0xBD; k.shift = true; }
    k.extended = k.vk != 0 && !typesCharacter(k.vk);
    return k;
}

// Keys without an entry, such as those for comma, point and minus, give Key_unknown; for them the
// receiver has only the text of the event to go by.
Qt::Key qtKey(int vk)
{
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x10: return Qt::Key_Shift;
    case 0x11: return Qt::Key_Control;
    case 0x12: return Qt::Key_Alt;
    case 0x13: return Qt::Key_Pause;
    case 0x14: return Qt::Key_CapsLock;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2C: return Qt::Key_Print;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x2F: return Qt::Key_Help;
    case 0x5B: return Qt::Key_Super_L;
    case 0x5D: return Qt::Key_Menu;
    case 0x90: return Qt::Key_NumLock;
    case 0x91: return Qt::Key_ScrollLock;
    default: break;
    }
    if (vk >= 0x30 && vk <= 0x39) return static_cast<Qt::Key>(Qt::Key_0 + (vk - 0x30));
    if (vk >= 0x41 && vk <= 0x5A) return static_cast<Qt::Key>(Qt::Key_A + (vk - 0x41));
    // Relies on Qt numbering its function keys without gaps: 0x74 is four past 0x70 and gives
    // Key_F5.
    if (vk >= 0x70 && vk <= 0x7F) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - 0x70));
    return Qt::Key_unknown;
}

}  // namespace

QList<KeyStroke> ParseKeyString(const QString& keys)
{
    QList<KeyStroke> out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == QLatin1Char('{')) {
            // Searching from i + 2 skips the first character of the name. In "{}}" the brace at
            // index 2 closes and the name is "}"; in "{TAB}" index 4 closes and reading goes on
            // behind it.
            const qsizetype close = keys.indexOf(QLatin1Char('}'), i + 2);  // "{}}" names the brace itself
            const QString name = close < 0 ? keys.mid(i + 1) : keys.mid(i + 1, close - i - 1);
            // Without a closing brace the whole rest was taken as the name, so the loop ends here.
            i = close < 0 ? keys.size() : close;
            const auto it = keyNames().find(name.toUpper());
            if (it != keyNames().end()) out << named(it.value());
            else if (name.size() == 1) out << forChar(name.at(0));  // "{+}" types the sign itself
            // Any other unknown name sends nothing.
        } else if (c == QLatin1Char('+') || c == QLatin1Char('^') || c == QLatin1Char('%')) {
            // A sign outside braces becomes a stroke of its own: "^c" gives two strokes, the
            // control key and then c.
            KeyStroke k;
            k.vk = c == QLatin1Char('+') ? VK_SHIFT : c == QLatin1Char('^') ? VK_CONTROL : VK_MENU;
            k.extended = true;
            out << k;
        } else {
            out << forChar(c);
        }
    }
    return out;
}

// Sends the strokes one after another; sendEvent returns only when the widget has handled the
// event, so each stroke meets the state left by the one before.
void SendKeyString(const QString& keys, QWidget* target)
{
    for (const KeyStroke& k : ParseKeyString(keys)) {
        // Without a target the focus is read again for each stroke, so text after a {TAB} reaches
        // the field that the tab moved to. If no widget has the focus, the remaining strokes are
        // dropped.
        QWidget* w = target ? target : QApplication::focusWidget();
        if (!w) return;
        Qt::KeyboardModifiers mods;
        if (k.shift) mods |= Qt::ShiftModifier;
        if (k.ctrl) mods |= Qt::ControlModifier;
        if (k.alt) mods |= Qt::AltModifier;
        // A character without a key has code 0 and travels as text with Key_unknown.
        const Qt::Key key = k.vk ? qtKey(k.vk) : Qt::Key_unknown;
        const QString text = k.ch.isNull() ? QString() : QString(k.ch);
        // Shift goes down before the key and up after it, as on a real keyboard, and the key's own
        // events carry the modifier too.
        if (k.shift) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QCoreApplication::sendEvent(w, &down);
        }
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(w, &release);
        if (k.shift) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &up);
        }
    }
}

// Cuts the name at the first null character, since a QString can hold such characters and would
// keep what follows: "PC" plus two nulls becomes "PC".
QString GetRechnername()
{
    const QString name = platform::ComputerName();
    const qsizetype nul = name.indexOf(QChar(0));
    return nul < 0 ? name : name.left(nul);
}

}  // namespace mod_sendkeys
