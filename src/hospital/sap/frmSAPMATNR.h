// The SAP material-number dialog of a received unit: lists every active material number of the
// product (whatever the supplier); "Speichern" hands the chosen or typed number to the caller,
// "Abbrechen" closes without handing anything.
#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class frmSAPMATNR : public QDialog {
public:
    // writeBack receives the number on "Speichern" (the caller's label lSAPMATNR).
    explicit frmSAPMATNR(std::function<void(const QString&)> writeBack, QWidget* parent = nullptr);

    QLabel* lInfo() const { return info_; }
    QLabel* lBART() const { return bart_; }
    QComboBox* cmbSAPMATNR() const { return box_; }
    QPushButton* pbSpeichern() const { return save_; }
    QPushButton* pbAbbr() const { return cancel_; }
    QPushButton* pbLoad() const { return load_; }

    void showModal();
    static void setUserForTest(std::function<void(frmSAPMATNR&)> user);

    // The caller's whole road: "Produkt: " + product + " - KNR: " + unit number in lInfo, the product
    // in lBART, the list loaded, the dialog shown modally.
    static void ask(const QString& bart, const QString& knr, const std::function<void(const QString&)>& writeBack);

private:
    void pbLoad_Click();
    void pbSpeichern_Click();

    std::function<void(const QString&)> writeBack_;
    QLabel* info_;
    QLabel* bart_;
    QComboBox* box_;
    QPushButton* save_;
    QPushButton* cancel_;
    QPushButton* load_;
};
