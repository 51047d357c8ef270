// The choice dialogs of the SAP goods movements. frmSAPMAT1 asks how a unit forwarded to an external
// house comes back (SWAE or RWAE), frmSAPMAT4VRN whether a unit is cancelled or discarded (SWEE or
// WAIB); "Weiter" puts the choice into gSAPMATAuswahl and closes.
#pragma once
#include <QDialog>
#include <functional>

class QRadioButton;
class QPushButton;

class frmSAPMATChoice : public QDialog {
public:
    // Shows the dialog modally. Tests replace the user with a function that works the shown dialog.
    void showModal();
    static void setUserForTest(std::function<void(frmSAPMATChoice&)> user);

    QRadioButton* first() const { return first_; }
    QRadioButton* second() const { return second_; }
    QPushButton* pbWeiter() const { return weiter_; }

protected:
    frmSAPMATChoice(const char* name, const QString& weiterCaption, const char* firstName, const QString& firstText,
                    const char* secondName, const QString& secondText, QWidget* parent);

private:
    void pbWeiter_Click();
    QRadioButton* first_;
    QRadioButton* second_;
    QPushButton* weiter_;
    QString firstValue_, secondValue_;
};

class frmSAPMAT1 : public frmSAPMATChoice {
public:
    explicit frmSAPMAT1(QWidget* parent = nullptr);
};

class frmSAPMAT4VRN : public frmSAPMATChoice {
public:
    explicit frmSAPMAT4VRN(QWidget* parent = nullptr);
};
