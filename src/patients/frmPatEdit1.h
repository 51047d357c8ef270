// "Hemora Patient verlegen": lists a patient's admissions with ward and case numbers, moves an
// admission to another ward and changes its case number or short case number once the patient data
// behind the new number were compared.
#pragma once
#include "data/PersonMatch.h"
#include <QRect>
#include <optional>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hemora {
class ListView;
}

class frmPatEdit1 : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmPatEdit1");
    // The pause after a case-number change (tests shorten it).
    static inline int caseNumberPauseMs = 3000;

    // The patient the opener hands over: the chosen row of its patient list.
    struct Patient {
        QString pnr, name, vorname, gebdat, sex, bgr;
    };
    // The opener's road: loads the one window, lays it over the opener's geometry, fills the labels
    // and starts Timer1, which lists the admissions once the window stands painted.
    static frmPatEdit1* open(const Patient& patient, const QRect& openerGeometry);

    explicit frmPatEdit1(QWidget* parent = nullptr);

    void Form_Load();
    void LoadInfo();
    void Timer1_Timer();
    void Command1_Click();
    void pbStart_Click();
    void pbAZStart_Click();
    void pbAZkurzStarten_Click();

    hemora::ListView* ListView1() const { return ListView1_; }
    QTimer* Timer1() const { return Timer1_; }

private:
    void fill(const Patient& p, const QRect& geometry);
    // The chosen admission ("" when none is chosen).
    QString chosenAdmission() const;
    // Stores the new number as a new version of the admission's active patdat row.
    void storeNumber(const char* column, const person::Taken& who, const QString& aufnahme, const QString& number, hemora::db::Database& d);
    // `asked`: what the names question compared, decided again at the write (none where the numbers decided).
    QString admitCase(const char* column, const QString& pnr, const QString& aufnahme, const QString& az,
                      const std::optional<person::Compared>& asked, const QString& gatewayId = {});
    bool gatewayCheck(QString& az, const QString& pnr, const QString& title, std::optional<person::Compared>& asked, QString& id);
    // The case number of the admission, for the patient the gate took for it alone.
    QString word() const;

    QLabel* lName_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QLabel* lPNR_ = nullptr;
    QLabel* lGebDat_ = nullptr;
    QLabel* lGeschl_ = nullptr;
    QLabel* lNachName_ = nullptr;
    QLabel* lVorname_ = nullptr;
    QLabel* lBGR_ = nullptr;
    QLabel* LAnaDatum_ = nullptr;
    hemora::ListView* ListView1_ = nullptr;
    QLabel* lStation_ = nullptr;
    QComboBox* cmbStation_ = nullptr;
    QPushButton* pbStart_ = nullptr;
    QLabel* lMac_ = nullptr;
    QLineEdit* txtAZ_ = nullptr;
    QPushButton* pbAZStart_ = nullptr;
    QLabel* lMacKurz_ = nullptr;
    QLineEdit* txtAZkurz_ = nullptr;
    QPushButton* pbAZkurzStarten_ = nullptr;
    QTimer* Timer1_ = nullptr;
    // The opening's connection: the wards read with it, the first list too, then closed.
    std::optional<hemora::db::Database> opening_;
};
