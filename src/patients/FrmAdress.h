// The address window: postal address and telephone number of the donor whose autologous donation is
// being entered. The address belongs to the patient; a save replaces the active version.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace hemora {

class FrmAdress : public QWidget {
public:
    static inline const QString Name = QStringLiteral("FrmAdress");

    explicit FrmAdress(QWidget* parent = nullptr);
    ~FrmAdress() override;

    // Event procedures.
    void Form_Load();
    void Command1_Click();

    // The patient the window was opened for; a save always goes to this patient.
    QString patientNumber() const { return pnr_; }
    bool addressFound() const { return found_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();
    void changed(const char* signature);

    db::Database db_;
    bool found_ = false;
    bool unloaded_ = false;
    QString pnr_;
    QLineEdit *TxtPLZ_ = nullptr, *TxtOrt_ = nullptr, *TxtStrasse_ = nullptr, *TxtTelefon_ = nullptr;
    QPushButton* Command1_ = nullptr;
};

// Registers the window with the screen registry (once, at start-up).
void registerAdressScreen();

}  // namespace hemora
