/*
 * Shows one stored text as three check buttons, a label for a configured text and a greyed hint.
 * text_ alone decides which button stands pressed: setters change it and call refresh(), which
 * derives the whole display from it. Button clicks and keys both go through userChoose(), where a
 * real change is stored and then signalled by clicked().
 */
#include "controls/vlxPosNegNT.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

namespace hemora {

vlxPosNegNT::vlxPosNegNT(const QString& name, int index, QWidget* parent) : vlxEntryBase(name, index, parent)
{
    caption_ = new QLabel(this);
    auto button = [this](const QString& caption, const QString& suffix, const QString& value) {
        auto* b = new QToolButton(this);
        b->setObjectName(objectName() + suffix);
        b->setText(caption);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);  // the control itself takes the keys
        // The button's clicked signal does not fire on setChecked(), so refresh() can press
        // buttons without being taken for a user's choice.
        connect(b, &QToolButton::clicked, this, [this, value] { userChoose(value); });
        return b;
    };
    pos_ = button(Positive, QStringLiteral("_pos"), Positive);
    neg_ = button(Negative, QStringLiteral("_neg"), Negative);
    nt_ = button(QStringLiteral("n.t."), QStringLiteral("_nt"), NotTested);
    other_ = new QLabel(this);
    other_->setObjectName(objectName() + QStringLiteral("_text"));
    hintLabel_ = new QLabel(this);
    hintLabel_->setObjectName(objectName() + QStringLiteral("_hint"));
    hintLabel_->setEnabled(false);  // shown greyed: a preset, not a result
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(2);
    lay->addWidget(caption_);
    lay->addWidget(pos_);
    lay->addWidget(neg_);
    lay->addWidget(nt_);
    lay->addWidget(other_);
    lay->addWidget(hintLabel_);
    lay->addStretch();
    setFocusPolicy(Qt::StrongFocus);
    refresh();
}

void vlxPosNegNT::setMode(const QString& m)
{
    mode_ = m;
    caption_->setText(m);
}

// Leaves hint_ alone: with the hint "negativ", setting "positiv" hides it and clear() brings it
// back.
void vlxPosNegNT::setText(const QString& t)
{
    text_ = t;
    refresh();
}

void vlxPosNegNT::setHint(const QString& preset)
{
    if (preset == Positive || preset == Negative) {
        hint_ = preset;
        // A preset replaces the text already there, so it has to come before a stored result is
        // set.
        text_.clear();
    } else if (preset.trimmed().isEmpty()) {
        // The sites' default preset (seven blanks) is no reading: nothing stands pressed until a
        // person chooses, "n.t." included.
        hint_.clear();
        text_.clear();
    } else {
        hint_.clear();
        text_ = preset;
    }
    refresh();
}

// Binds the user only; setText() and setHint() still work while inactive.
void vlxPosNegNT::setActive(bool a)
{
    active_ = a;
    refresh();
}

void vlxPosNegNT::refresh()
{
    const bool p = text_ == Positive;
    const bool n = text_ == Negative;
    pos_->setChecked(p);
    neg_->setChecked(n);
    // Seven blanks press this button, but "" presses none: empty means that nothing has been
    // chosen yet.
    nt_->setChecked(!p && !n && !text_.isEmpty());
    // A configured not-tested text is shown as it is, so the user sees what will be stored.
    const QString shown = (!p && !n) ? text_.trimmed() : QString();
    other_->setText(shown);
    other_->setVisible(!shown.isEmpty());
    for (QToolButton* b : {pos_, neg_, nt_}) b->setEnabled(active_);
    hintLabel_->setText(hint_.isEmpty() ? QString() : QStringLiteral("Vorgabe: ") + hint_);
    hintLabel_->setVisible(!hint_.isEmpty() && text_.isEmpty());
}

void vlxPosNegNT::userChoose(const QString& t)
{
    // Keys can still arrive here while the buttons are disabled, so the flag is tested again.
    if (!active_) {
        refresh();
        return;
    }
    // A configured not-tested text already counts as this choice, so pressing "n.t." neither
    // overwrites it with seven blanks nor signals a change.
    const bool notTestedAlready = t == NotTested && !text_.isEmpty() && text_ != Positive && text_ != Negative;
    if (t == text_ || notTestedAlready) {
        // A checkable button toggles itself when clicked; without this, a second click on the
        // pressed one would leave it released while text_ still holds its value.
        refresh();
        return;
    }
    // Set before the signal, so that a handler reads the new value from text().
    setText(t);
    emit clicked();
}

// Works on the typed character, so the main "+" key and the keypad one act alike. Other keys go to
// the base class, which leaves them to the parent.
void vlxPosNegNT::keyPressEvent(QKeyEvent* e)
{
    const QString k = e->text();
    if (k == QLatin1String("+") || k.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0)
        userChoose(Positive);
    else if (k == QLatin1String("-"))
        userChoose(Negative);
    else if (k.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0)
        userChoose(NotTested);
    else
        vlxEntryBase::keyPressEvent(e);
}

// The buttons take no focus, so the control draws the frame itself to show where the keys go.
void vlxPosNegNT::paintEvent(QPaintEvent* e)
{
    vlxEntryBase::paintEvent(e);
    if (!hasFocus()) return;
    QStylePainter p(this);
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, opt);
}

void vlxPosNegNT::focusInEvent(QFocusEvent* e)
{
    vlxEntryBase::focusInEvent(e);
    update();
}

void vlxPosNegNT::focusOutEvent(QFocusEvent* e)
{
    vlxEntryBase::focusOutEvent(e);
    update();
}

}  // namespace hemora
