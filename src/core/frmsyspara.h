// The settings quick editor: whether the blood-group and crossmatch work lists print and how many
// day-number labels print, for this session ("Sitzung"), for every later log-on ("Immer"), or
// both; with ASTM 3 also the count of open analyser results and their cancelling.
#pragma once
#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace hemora {

class frmsyspara : public QWidget {
    Q_OBJECT
public:
    explicit frmsyspara(QWidget* parent = nullptr);

    void Form_Load();
    void pbSave_Click(short Index);
    void UpdateSyspara(const QString& sBezeichnung, const QString& sWert);
    QString GetOpenResults();
    void pbdeleteresults_Click();
    void Timer1_Timer();
    QTimer* timer() const { return timer1_; }

private:
    QRadioButton* oalj_ = nullptr;
    QRadioButton* oaln_ = nullptr;
    QRadioButton* oalkj_ = nullptr;
    QRadioButton* oalkn_ = nullptr;
    QLineEdit* txtAnz_ = nullptr;
    std::array<QCheckBox*, 3> chkSession_{};
    std::array<QCheckBox*, 3> chkSyspara_{};
    std::array<QPushButton*, 3> pbSave_{};
    QGroupBox* frame3_ = nullptr;
    QLabel* openResults_ = nullptr;
    QPushButton* pbDelete_ = nullptr;
    QTimer* timer1_ = nullptr;
};

}  // namespace hemora
