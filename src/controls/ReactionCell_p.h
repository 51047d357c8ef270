// One reaction cell of a row or grid (internal to the controls). A click steps the reading through the
// reaction cycle, Space does the same from the keyboard; typed text is taken from the vocabulary on
// Return or when the cell loses the focus, Escape drops it. A locked cell (stored reading, inactive
// control) ignores the user; code writes it all the same.
#pragma once
#include <QLineEdit>

#include <functional>

namespace hemora::detail {

class ReactionCell : public QLineEdit {
public:
    explicit ReactionCell(QWidget* parent);

    void setReading(const QString& r);   // from code: shown at once, a pending edit is dropped
    QString reading() const { return reading_; }
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }
    void commitPending();                // takes a pending typed edit (no signal: code asked for it)

    std::function<void(const QString&)> userChanged;  // a user change, after it is shown
    std::function<void()> entered;                     // the cell got the focus or a click

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool takeTyped();                    // true when the typed text became the reading
    void userSet(const QString& r);

    QString reading_;
    bool locked_ = false;
};

}  // namespace hemora::detail
