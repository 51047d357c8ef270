// fKBedManu, the manual order line of the unit demand screen: the user picks the blood group, an Rh
// formula and a Kell requirement for the product the screen preset, and sets the quantity, due
// date and priority of that demand line; "&Speichern" changes the line found or inserts one.
#pragma once
#include "core/Db.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace hemora {

class fKBedManu : public QDialog {
public:
    explicit fKBedManu(QWidget* parent = nullptr);
    ~fKBedManu() override;

    void Form_Load();
    void Form_Activate();
    void Combo1_Click();
    void optBgr_Click(int index);
    void Check1_Click();
    void Check2_Click();
    void Text1_LostFocus();
    void bm_LostFocus();
    void prio_Change();
    void Command1_Click();

    // The chosen group key ("A +") and the product's key length (2 or 10).
    const QString& groupKey() const { return bgrKey_; }
    int keyLength() const { return keyLen_; }

    std::array<QRadioButton*, 8> optBgr{};
    QLineEdit* Text1 = nullptr;  // Rh formula
    QCheckBox* Check1 = nullptr;  // Kell negative
    QCheckBox* Check2 = nullptr;  // Kell positive
    QGroupBox* Frame4 = nullptr;  // the hidden product frame
    QComboBox* Combo1 = nullptr;
    QLabel* Label6 = nullptr;  // key text
    QLineEdit* bm = nullptr;   // new quantity
    QLabel* Label1 = nullptr;  // previous quantity
    QLineEdit* Text2 = nullptr;  // due date
    QScrollBar* prio = nullptr;
    QLineEdit* Text3 = nullptr;  // priority shown
    QPushButton* Command1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void check_bgrrh();
    void checkKell(QCheckBox* clicked, QCheckBox* other);
    // The conditions that find the line of the chosen group, formula and Kell.
    QString lineCondition(const QString& formula, const QString& kell, db::Params& params, bool forSave) const;

    db::Database db_;
    QString bgrKey_ = QStringLiteral("A +");
    int keyLen_ = 10;
    bool activated_ = false;
};

}  // namespace hemora
