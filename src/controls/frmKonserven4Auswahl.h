// The unit selection dialog: lists the products under one unit number; "Konserve auswählen" (or a
// double click on a row) puts the product code of the current row into gPickedUnitNr,
// "Abbruch" leaves it as it was.
#pragma once
#include <QDialog>
#include <functional>

class QPushButton;
class QLabel;

namespace hemora {
class DataGrid;
}

class frmKonserven4Auswahl : public QDialog {
public:
    explicit frmKonserven4Auswahl(QWidget* parent = nullptr);

    // Adds one row: product code, TAB, product name.
    void AddItem(const QString& row);
    hemora::DataGrid* SSDBGrid1() const { return grid_; }
    QPushButton* pbSelect() const { return select_; }
    QPushButton* pbAbbruch() const { return cancel_; }

    // Shows the dialog modally. Tests replace the user with a function that works the shown dialog.
    void showModal();
    static void setUserForTest(std::function<void(frmKonserven4Auswahl&)> user);

    // What mod_hemorauh.CheckKonserve4Maske reaches through its hook: loads the dialog with the
    // products and shows it.
    static void choose(const QStringList& products);

private:
    void pbSelect_Click();

    QLabel* label_;
    hemora::DataGrid* grid_;
    QPushButton* select_;
    QPushButton* cancel_;
};
