#include "controls/ReactionCell_p.h"
#include "controls/ReactionRules.h"

#include <QKeyEvent>
#include <QValidator>

namespace hemora::detail {

namespace {

// Accepts the reaction vocabulary and its beginnings; "navi" is taken as "NAVI".
class VocabularyValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const QString up = input.toUpper();
        if (up.startsWith(QLatin1Char('N'))) input = up;
        for (const QString& v : reaction::vocabulary())
            if (v == input) return Acceptable;
        for (const QString& v : reaction::vocabulary())
            if (v.startsWith(input)) return Intermediate;
        return Invalid;
    }
};

}  // namespace

ReactionCell::ReactionCell(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new VocabularyValidator(this));
    setAlignment(Qt::AlignCenter);
    setMaxLength(32);
    const int w = fontMetrics().horizontalAdvance(QStringLiteral("NAVI_")) + 12;
    setFixedWidth(std::max(w, 40));
}

void ReactionCell::setReading(const QString& r)
{
    reading_ = r;
    setText(r);  // a validator does not check setText
}

void ReactionCell::setLocked(bool locked)
{
    locked_ = locked;
    setReadOnly(locked);
    setText(reading_);
    // A stored reading looks set apart from the cells open for entry.
    QPalette pal;
    if (locked) pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);
}

void ReactionCell::commitPending()
{
    if (text() != reading_ && hasAcceptableInput()) reading_ = text();
    setText(reading_);
}

bool ReactionCell::takeTyped()
{
    if (locked_ || text() == reading_) return false;
    if (!hasAcceptableInput()) {
        setText(reading_);
        return false;
    }
    userSet(text());
    return true;
}

void ReactionCell::userSet(const QString& r)
{
    const bool changed = r != reading_;
    reading_ = r;
    setText(r);
    if (changed && userChanged) userChanged(r);
}

void ReactionCell::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (entered) entered();
    if (e->button() != Qt::LeftButton || locked_) return;
    takeTyped();
    userSet(reaction::nextInCycle(reading_));
    selectAll();
}

void ReactionCell::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second click of a fast pair is one more step, not a word selection.
    mousePressEvent(e);
}

void ReactionCell::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeTyped();
        selectAll();
        return;
    case Qt::Key_Escape:
        setText(reading_);
        selectAll();
        return;
    case Qt::Key_Space:
        if (!locked_) {
            takeTyped();
            userSet(reaction::nextInCycle(reading_));
            selectAll();
        }
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

void ReactionCell::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    selectAll();
    if (entered) entered();
}

void ReactionCell::focusOutEvent(QFocusEvent* e)
{
    takeTyped();
    QLineEdit::focusOutEvent(e);
}

}  // namespace hemora::detail
