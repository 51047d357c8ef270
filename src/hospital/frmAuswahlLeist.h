// What a new request position asks for: a product of `blutart` or a service of `ref_leistung`,
// chosen in a small modal window and handed back through three globals; and the case-number search
// of the workbench's overview.
#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace hemora {
class DataGrid;

// The picker's choice: the code ("-1" while nothing was chosen), its name and the tab it came from
// (0 products, 1 services). Text and tab keep their values when nothing is chosen.
inline QString gPickedServiceCode = QStringLiteral("-1");
inline QString gPickedServiceText;
inline short gPickedServiceTab = 0;

// The case numbers the overview's search looks for (32-bit: hospital case numbers have eight digits
// and more) and their count, written by frmSuche.
inline QList<qint32> gSucheFallzahlen;
inline short gSucheAnzahl = 0;
}  // namespace hemora

class frmAuswahlLeist : public QDialog {
public:
    explicit frmAuswahlLeist(QWidget* parent = nullptr);

    void Form_Load();
    void pbAuswahl_Click();
    void gridLeistungen_DblClick(short Index);

    QTabWidget* tabLeistungen() const { return tab_; }
    hemora::DataGrid* gridLeistungen(int index) const { return grids_[index]; }
    QPushButton* pbAuswahl() const { return pick_; }
    QPushButton* pbAbbrechen() const { return cancel_; }

    // Shows the picker modally, loaded anew, and returns when it has closed.
    static void showModal(QWidget* parent = nullptr);
    // The same; true when a row was taken (the code is not "-1").
    static bool pick(QWidget* parent = nullptr);
    // Tests: stands in for the user while the picker is open (the picker closes after it, if open).
    static void setUserForTest(std::function<void(frmAuswahlLeist&)> user);

private:
    QTabWidget* tab_;
    hemora::DataGrid* grids_[2];
    QPushButton* pick_;
    QPushButton* cancel_;
};

class frmSuche : public QDialog {
public:
    explicit frmSuche(QWidget* parent = nullptr);

    void efINr_KeyPress(int& KeyAscii);
    void pbOK_Click();
    void pbAbbrechen_Click();

    QLineEdit* efINr() const { return number_; }
    QPushButton* pbOK() const { return ok_; }
    QPushButton* pbAbbrechen() const { return cancel_; }

    static void showModal(QWidget* parent = nullptr);
    static void setUserForTest(std::function<void(frmSuche&)> user);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* number_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
