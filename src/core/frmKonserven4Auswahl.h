// The unit selection dialog: lists the products under one unit number; "Konserve auswählen" puts
// the product code of the current row into gPickedUnitNr, "Abbruch" leaves it as it was.
#pragma once
#include <QDialog>
#include <functional>

class QTableWidget;
class QPushButton;
class QLabel;

namespace hemora {
// The product code picked in frmKonserven4Auswahl; empty when nothing was picked.
inline QString gPickedUnitNr;
}  // namespace hemora

class frmKonserven4Auswahl : public QDialog {
public:
    explicit frmKonserven4Auswahl(QWidget* parent = nullptr);

    // Adds one row: product code, TAB, product name.
    void AddItem(const QString& row);
    QTableWidget* SSDBGrid1() const { return grid_; }
    QPushButton* pbSelect() const { return select_; }
    QPushButton* pbAbbruch() const { return cancel_; }

    // Shows the dialog modally. Tests replace the user with a function that works the dialog.
    void showModal();
    static void setUserForTest(std::function<void(frmKonserven4Auswahl&)> user);

private:
    void pbSelect_Click();

    QLabel* label_;
    QTableWidget* grid_;
    QPushButton* select_;
    QPushButton* cancel_;
};
