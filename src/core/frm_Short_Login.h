// Re-confirmation of the logged-on user: while the main window is hidden, the user types the
// password again. The right password shows the main window again; the third wrong one ends the
// program. The dialog has no other way out: closing it is refused.
#pragma once
#include "core/Db.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hemora {

class frm_Short_Login : public QWidget {
    Q_OBJECT
public:
    // The requester's part: loads the dialog once, sets the display and log-on names, hides the main
    // window and shows the dialog without blocking. Returns the dialog.
    static frm_Short_Login* request(const QString& displayName, const QString& logonName);
    // The loaded dialog, or nullptr.
    static frm_Short_Login* loaded();
    ~frm_Short_Login() override;

    void Command1_Click();
    short failedAttempts() const { return failed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frm_Short_Login();
    void Form_Load();
    void programm_ende(short n);

    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QPushButton* command1_ = nullptr;
    short failed_ = 0;
    db::Database db_;
};

}  // namespace hemora
