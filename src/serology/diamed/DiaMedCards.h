// The DiaMed gel-card reader's result file as the takeover reads it, and the cutting of a card's
// result text into values by the DiaMed test table. Pure functions: no database, no window.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace diamed {

inline constexpr int FieldCount = 20;

// One card line cut into its "|"-ended fields (1 to 20 at index 0 to 19; fields the line does not
// reach are empty) and field 3 taken apart into patient number, admission and surname.
struct CardLine {
    QString line;
    std::array<QString, FieldCount> field;
    QString pnr, aufnahme, surname;
    const QString& f(int n) const { return field[static_cast<size_t>(n - 1)]; }
};
CardLine splitLine(const QString& line);

// The whole lines of a result file in Windows-1252; CR LF, LF or CR end a line, a last line
// without its end counts as well, an empty last line does not.
QStringList readLines(const QByteArray& bytes);

// The values cut from the result texts of one patient's cards: (test number, label position), both
// 1 to 9; index 0 unused.
using DiaErg = std::array<std::array<QString, 10>, 10>;

// Cuts one card's trimmed result text for test number t by the labels gDiaText(t, 1..) of the DiaMed
// test table; a label not found at the start of the rest leaves its value as it was.
void cutResult(int t, const QString& ergebnis, DiaErg& erg);

// The next value of a correction field's cycle. Field names as on the review screen: "Text1",
// "Text2", "txtc", "txtd", "txte", "txtkell", "txtak". flag is -1 or 0 where the field has one
// (Text1, Text2, txtkell, txtak) and left alone otherwise.
QString nextCycleValue(const QString& field, const QString& value, short& flag);

}  // namespace diamed
