// frmKtrstDup, "Kreuztest - Duplikat": prints a crossmatch finding again for one unit, found by its
// number and product in the stock (crossmatched there) or among the closed units of the history,
// for the patient and admission that row names. The window only reads; its own connection is
// opened on loading and closed on closing.
#pragma once
#include "core/Db.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hemora {

class frmKtrstDup : public QWidget {
public:
    static constexpr const char* Name = "frmKtrstDup";

    explicit frmKtrstDup(QWidget* parent = nullptr);
    ~frmKtrstDup() override;

    void Form_Load();
    void Text1_LostFocus();
    void CBefDru_Click();
    void Form_Unload();

    QFrame* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;   // "Konserven Nr.:"
    QComboBox* CoBart = nullptr;  // "Blutart:"
    QLabel* LStatus = nullptr;
    QPushButton* CBefDru = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Database db1;
};

// Registers the window with the screen registry (beside the crossmatch screen).
void registerCrossmatchDuplicateScreen();

}  // namespace hemora
