// The patient choice of the barcode issue: a unit number prepared for several patients lists
// them, and the user picks the one the unit is handed to. The pick stands in gPickedPnr and
// gPickedAufnahme; closing the dialog any other way leaves both empty.
#pragma once
#include <QDialog>

class QGroupBox;
class QPushButton;

namespace hemora {
class DataGrid;
// The patient and admission picked in the dialog; both empty when none was picked.
inline QString gPickedPnr;
inline QString gPickedAufnahme;
}

class frmKonsausPatienten : public QDialog {
public:
    explicit frmKonsausPatienten(QWidget* parent = nullptr);

    // One row: PNR, Aufnahme, Name, Vorname and Gebdat joined by TAB.
    void addPatient(const QString& row);
    void Command1_Click();
    hemora::DataGrid* grPatienten() const { return grPatienten_; }

private:
    QGroupBox* frPatienten_;
    hemora::DataGrid* grPatienten_;
    QPushButton* Command1_;
};
