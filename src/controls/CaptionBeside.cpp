#include "controls/CaptionBeside.h"

#include <QCheckBox>
#include <algorithm>
#include <QEvent>
#include <QLabel>

namespace hemora {

namespace {
class TicksBox : public QObject {
public:
    TicksBox(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease || !box_->isEnabled()) return false;
        box_->click();
        return true;
    }

private:
    QCheckBox* box_;
};
}  // namespace

void captionBeside(QCheckBox* box, std::initializer_list<QLabel*> captions)
{
    // Its column in a grid is no wider than the box: the space the page gives goes to the texts.
    box->setSizePolicy(QSizePolicy::Fixed, box->sizePolicy().verticalPolicy());
    for (QLabel* caption : captions) {
        caption->installEventFilter(new TicksBox(box, caption));
        caption->setCursor(Qt::PointingHandCursor);
    }
}

void hideWithoutCaption(QCheckBox* box, std::initializer_list<QLabel*> captions)
{
    const bool says = std::any_of(captions.begin(), captions.end(), [](const QLabel* c) { return !c->text().trimmed().isEmpty(); });
    if (!says) box->setChecked(false);
    box->setVisible(says);
}

}  // namespace hemora
