// The read side of a reaction row, as the detail writer stores it. Header only, Qt Core only, so a
// writer can be built and tested against it without the widgets.
#pragma once
#include <QString>

namespace hemora {

class ReactionRowReader {
public:
    virtual ~ReactionRowReader() = default;
    virtual QString controlName() const = 0;           // array name without index ("vlxKT_RhErg")
    virtual int cellCount() const = 0;
    virtual QString cellValue(int cell) const = 0;     // "" outside the layout
    virtual QString cellLabel(int cell) const = 0;     // "" outside the layout
    virtual bool isCellOpen(int cell) const = 0;       // no outside the layout
    virtual QString groupText() const = 0;             // the title, verbatim
    virtual QString resultText() const = 0;
};

}  // namespace hemora
