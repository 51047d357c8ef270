// Sending a key string to the focused window as if typed, and the computer name.
#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace mod_sendkeys {

// One key as it is sent: the virtual-key code, the modifiers pressed around it, whether it goes
// with the extended-key flag, and the character it types (none for keys without one).
struct KeyStroke {
    int vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool extended = false;
    QChar ch;
    bool operator==(const KeyStroke&) const = default;
};

// The keys of a key string: "{NAME}" from the key-name table, "+", "^", "%" a tap of Shift,
// Ctrl, Alt, any other character its own key.
QList<KeyStroke> ParseKeyString(const QString& keys);

// Sends the keys to the widget that has the keyboard focus (or to `target`).
void SendKeyString(const QString& keys, QWidget* target = nullptr);

// The computer name.
QString GetRechnername();

}  // namespace mod_sendkeys
