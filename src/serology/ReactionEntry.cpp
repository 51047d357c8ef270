#include "serology/ReactionEntry.h"

#include "controls/ReactionRules.h"
#include "data/Module8_checks.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace serology {

bool isPositiveReaction(const QString& reading) { return hemora::reaction::isPositive(reading); }

bool keyCountsAsClick(int keyAscii) { return keyAscii >= 31 && keyAscii <= 127; }

QString nextResultBoxValue(const QString& current)
{
    QString t = current;
    Module8::ak_screening_check(t);
    return t;
}

ClickEntryBox::ClickEntryBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    setCursor(Qt::ArrowCursor);
}

void ClickEntryBox::setHint(const QString& preset)
{
    setPlaceholderText(preset.trimmed().isEmpty() ? QString() : QStringLiteral("Vorgabe: ") + preset.trimmed());
}

void ClickEntryBox::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

void ClickEntryBox::keyPressEvent(QKeyEvent* e)
{
    int code = 0;
    if (!e->text().isEmpty()) code = e->text().at(0).unicode();
    else if (e->key() == Qt::Key_Backspace) code = 8;
    if (code == 0) {
        QLineEdit::keyPressEvent(e);  // cursor and function keys carry no character
        return;
    }
    emit keyPressed(code);
    if (code == 0) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {

class RightButtonPicker : public QObject {
public:
    RightButtonPicker(QWidget* field, hemora::FormZuatzTexte::Member member, QString token)
        : QObject(field), member_(member), token_(std::move(token))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            hemora::FormZuatzTexte::openFor(member_, token_);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) return true;  // the picker stands in for the edit menu
        return QObject::eventFilter(watched, event);
    }

private:
    hemora::FormZuatzTexte::Member member_;
    QString token_;
};

}  // namespace

void attachStandardTexts(QWidget* field, hemora::FormZuatzTexte::Member member, const QString& token)
{
    field->installEventFilter(new RightButtonPicker(field, member, token));
}

}  // namespace serology
