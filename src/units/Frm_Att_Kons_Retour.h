// The confirmation of a barcode take-back: the unit, its product and its patient in large red type,
// a reason and the logged-on user's password. The dialog is modal to the issue screen and keeps
// the unit it was opened for, so the take-back that follows its close acts on that unit alone.
#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hemora::db {
class Database;
}

class Frm_Att_Kons_Retour : public QDialog {
public:
    // knr, bart and name as the panel showed them; flag receives "1" for a confirmed take-back and
    // "0" otherwise.
    Frm_Att_Kons_Retour(const QString& knr, const QString& bart, const QString& name, QLabel* flag, hemora::db::Database& db,
                        QWidget* parent = nullptr);

    void Command2_Click();  // WEITER
    void Command1_Click();  // ABBRECHEN

private:
    QString knr_, bart_, name_;
    QLabel* flag_;
    hemora::db::Database& db_;
    QLabel *Label1_, *Label2_, *Label3_, *Label4_, *Label5_, *Label6_, *Label7_, *Label8_, *Label9_;
    QComboBox* Combo1_;
    QLineEdit* Text1_;
    QPushButton *Command2_, *Command1_;
};
