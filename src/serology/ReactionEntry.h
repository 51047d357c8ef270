// What the serology entry panels share: reaction strengths read from the cells, the text boxes
// filled by clicks (a printable key counts as one click), the step of the result box and the
// standard-text pickers opened with the right mouse button.
#pragma once
#include "core/FormZuatzTexte.h"

#include <QLineEdit>

namespace serology {

// A reaction reading counts as positive when, trimmed, it begins with "+" ("++++" .. "+").
bool isPositiveReaction(const QString& reading);
// A key with a character code from 31 to 127 is swallowed by a click-filled box and counts as one
// click; other keys (Backspace, characters from 128 on) reach the box unchanged.
bool keyCountsAsClick(int keyAscii);
// The result box's step: blank becomes "negativ", "negativ" becomes "positiv", anything else seven
// blanks (which count as blank).
QString nextResultBoxValue(const QString& current);

// A text box filled by clicks. clicked() fires on a press of the left mouse button; keyPressed
// fires for every typed character with its code, and a handler that sets the code to 0 drops the key.
class ClickEntryBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ClickEntryBox(const QString& name, QWidget* parent = nullptr);
    // A site's preset shown in the empty box ("Vorgabe: -"), never its text; blank clears it.
    void setHint(const QString& preset);

signals:
    void clicked();
    void keyPressed(int& keyAscii);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The right mouse button in the field opens the member's standard-text picker with the field's
// token; a pick lands in the field the member names. Other buttons act as usual.
void attachStandardTexts(QWidget* field, hemora::FormZuatzTexte::Member member, const QString& token);

}  // namespace serology
