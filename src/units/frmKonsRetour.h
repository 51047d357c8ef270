// The return of issued units "Konserven Retour": a unit issued to a ward comes back into the free
// stock, to BER for its admission, to RES for its donor when autologous, or is destroyed. The
// return acts on the unit the search found and runs as one unit of work; the red notice
// "Konserve Vernichten" follows a destruction.
#pragma once
#include "core/Db.h"
#include "core/ErrDesk.h"

#include <QString>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hemora::stock {

// The unit a search found: number, product, patient and admission.
struct IssuedUnit {
    QString knr, bart, pnr, aufnahme;
};
// The expiry "yyyy.mm.dd" the return compares with today, from a stored abldat.
QString returnExpiry(const QString& abldat, const QDate& today);

struct ReturnOutcome {
    bool returned = false;   // false: nothing written (no longer issued, or an error undid it)
    bool destroyed = false;
    QString bgr, expiry, ward;  // for the notice
};
// Takes an issued unit back in one unit of work, when it is still issued to this admission: choice 0
// to free stock (one unit more to provide on its request), 1 back as BER; konsOk: the ward reports
// the unit in order; a unit not in order or expired is destroyed. The movement and the log follow.
ReturnOutcome returnIssuedUnit(const IssuedUnit& unit, int choice, bool konsOk, db::Database& db);

}  // namespace hemora::stock

class FrmVerni : public QWidget {
public:
    explicit FrmVerni(QWidget* owner);
    void fill(const QString& knr, const QString& bart, const QString& bgr, const QString& abldat, const QString& ward);
    void Command1_Click();
    void Command2_Click();

private:
    QLabel* ack_;
    QLineEdit *KNR_, *bart_, *bgr_, *abldat_, *stat_;
};

class frmKonsRetour : public QWidget {
public:
    explicit frmKonsRetour(QWidget* parent = nullptr);
    ~frmKonsRetour() override;

    void Form_Activate();
    void Text1_LostFocus();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // The notice, once a destruction has loaded it (nullptr before).
    FrmVerni* notice() const { return verni_; }
    QLabel* Label8() const { return Label8_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void showNotFound();
    void chooseNoCondition();

    hemora::db::Database db_;
    bool unloaded_ = false;
    short mVernichtet_ = 0;
    bool haveFound_ = false;
    hemora::stock::IssuedUnit found_;

    QGroupBox *Konservendaten_, *Frame1_;
    QWidget* picture1_;
    QLineEdit* Text1_;
    QComboBox* Combo1_;
    QLabel *Label2_, *Label3_, *Label4_, *Label5_, *Label6_, *Label7_, *Label8_;
    QRadioButton *Kons_OK_, *Kons_nOK_;
    QButtonGroup* condition_;
    QRadioButton* Option2_[2];
    QPushButton *Command2_, *Command3_, *Command4_;
    FrmVerni* verni_ = nullptr;
};
