// The reagent status print of a past day, "Reagenzienstatus zu einem bestimmten Datum": the day in
// TxtKonsnr, the medium (screen or printer), and the print through the template reagenzien.RPT.
#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hemora {

class frmReagDruck : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmReagDruck");
    explicit frmReagDruck(QWidget* parent = nullptr);

    void Form_Load();
    // The day checked and written back as "yyyy.mm.dd"; false when it was refused (the box emptied).
    bool TxtKonsnr_LostFocus();
    void pbPrint_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* TxtKonsnr_ = nullptr;
    QRadioButton *oMedium0_ = nullptr, *oMedium1_ = nullptr;
    QPushButton* pbPrint_ = nullptr;
};

}  // namespace hemora
