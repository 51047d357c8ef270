// Common base of our blood-group entry controls.
//
// Rules every control keeps:
// - clicked() (and keyPressed() where a control has it) fire on a user action only, never when
//   code sets, clears or presets a value; a screen that needs its handler calls it itself.
// - visibleFlag() is the control's own Visible flag: a control on a non-current tab page or inside
//   a hidden frame still reports yes. Never test these controls with QWidget::isVisible().
// - controlName() is the control (array) name without index; objectName() is "name" or "name_index".
#pragma once
#include <QString>
#include <QWidget>

namespace hemora {

class vlxEntryBase : public QWidget {
    Q_OBJECT
public:
    // index -1: not an element of a control array.
    vlxEntryBase(const QString& controlName, int index, QWidget* parent = nullptr);

    QString controlName() const { return name_; }
    int index() const { return index_; }
    bool visibleFlag() const;

signals:
    void clicked();

private:
    QString name_;
    int index_;
};

}  // namespace hemora
