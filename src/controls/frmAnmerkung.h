// The remark dialog: a modal window in which the user records why a finding goes to the central
// findings archive, as a public remark (dat_an) or an internal one (intanm). It can be left only
// by saving a remark of at least 5 characters, and it stays open until the row is stored.
#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace hemora {

class frmAnmerkung : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog (Form_Load); the opener then sets lPNR, lAUFNAHME and, optionally, lInfo
    // and shows it modally with exec().
    explicit frmAnmerkung(QWidget* parent = nullptr);

    void setPatient(const QString& pnr, const QString& aufnahme);
    void setInfo(const QString& info);

    void Form_Load();
    void pbSave_Click();
    bool saved() const { return saved_; }

    QPlainTextEdit* text1() const { return text1_; }

    // The info text of the openers when the archive holds more blood-group information.
    static QString lessInformationInfo();

public slots:
    void reject() override;  // Esc and the close box do not leave the dialog

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QRadioButton* oOeffentlich_ = nullptr;
    QRadioButton* oIntAnm_ = nullptr;
    QLabel* lInfo_ = nullptr;
    QLabel* lPNR_ = nullptr;
    QLabel* lAUFNAHME_ = nullptr;
    QPlainTextEdit* text1_ = nullptr;
    QPushButton* pbSave_ = nullptr;
    int maxLength_ = 1024;
    bool saved_ = false;
};

}  // namespace hemora
