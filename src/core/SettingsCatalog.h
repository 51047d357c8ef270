// The catalogue of the site settings: every key the settings load knows, with its kind, its
// built-in value and its special handling. The table itself is in SettingsCatalog.cpp.
#pragma once
#include <QString>
#include <cstdint>
#include <span>

namespace hemora::settings {

enum class Kind : std::uint8_t {
    Int,              // 16-bit signed whole number
    Long,             // 32-bit signed whole number
    Text,             // trimmed on both sides
    TextKeepLeading,  // only the trailing blanks cut
    Fixed10,          // 10 characters, padded with blanks or cut
    Fixed30,          // 30 characters
    List,             // element of a text list (trimmed)
};

// Which part of the load takes the key: the loader's own list, the second key table, or the
// analyser settings read after the load.
enum class KeyTable : std::uint8_t { Loader, Keys2, Analyser };

// Special handling of single keys.
namespace F {
enum : std::uint32_t {
    CaseSensitiveKey = 1u << 0,      // the row's key is trimmed, not upper-cased
    StrictTrimmed = 1u << 1,         // locale number of the trimmed value, else type mismatch
    StrictUntrimmed = 1u << 2,       // the same of the untrimmed value
    SavedCopy = 1u << 3,             // the value goes into the saved copy too
    DayLabelFlag = 1u << 4,          // the row sets gAnzahlTagesetikettenInTable
    NumberAsText = 1u << 5,          // the number read, written back as text
    BlankEmpties = 1u << 6,          // "BLANK" stores the empty text
    OnlyIfNotEmptyOrNull = 1u << 7,  // an empty value or "NULL" is not taken
    DisplayName = 1u << 8,           // held in gUserDisplayName
    OdbcConnDefault = 1u << 9,       // built-in value completed with the installation's password
    TempTaleFile = 1u << 10,         // stored into gTempTaleFilePath
    TempTaleProgram = 1u << 11,      // stored into gTempTaleProgramPath
    TempTaleRechner = 1u << 12,      // stored into gTempTaleRechner
    AppendBlank = 1u << 13,          // one blank after the trimmed value
    AldruckFlag = 1u << 14,          // the row sets gAldruckStopInTable
    AldruckKpFlag = 1u << 15,        // the row sets gAldruckKpStopInTable
    BlankExactEmpty = 1u << 16,      // exactly "BLANK" stores the empty text
    OnlyMinusOne = 1u << 17,         // -1 stays -1, every other number is 0
};
}

struct Def {
    const char16_t* key;
    Kind kind;
    KeyTable table;
    int number;              // built-in value of Int and Long
    const char16_t* text;    // built-in value of the text kinds
    std::uint32_t flags;
    const char16_t* list;    // the list of a List element
    int index;               // its index (from 1)

    QString keyText() const { return QString::fromUtf16(key); }
    QString textValue() const { return QString::fromUtf16(text); }
    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

// Every key, in catalogue order.
std::span<const Def> definitions();

}  // namespace hemora::settings
