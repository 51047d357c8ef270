// Password change of the logged-on user: the old password once, the new one twice.
#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace hemora {

class frmPasswd : public QWidget {
    Q_OBJECT
public:
    explicit frmPasswd(QWidget* parent = nullptr);

    void Form_Load();
    void Weiter_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWindow();

    QLineEdit* text1_ = nullptr;
    QLineEdit* passwd1_ = nullptr;
    QLineEdit* passwd2_ = nullptr;
    QPushButton* weiter_ = nullptr;
};

}  // namespace hemora
