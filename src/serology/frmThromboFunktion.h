// frmThromboFunktion, "Thrombozyten Funktionsuntersuchung": the platelet-function test. The list
// face shows the open requests of thr_befun; a request opens on the entry face, where the five
// graded tests are typed and graded as their boxes are left, and "&Weiter" stores them into the
// admission's open rows and prints the finding. The old-findings face is the heparin screen's
// search on thr_befun, with its own duplicate print. Opened by the menu item Thrombo_f.
#pragma once
#include "controls/DataGrid.h"
#include "serology/frmHepaFunktion.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hemora {
class ListView;
}

namespace serology::haemostasis {
// The grade of a platelet-function value against its range: "N" within (bounds included), "-"
// below, "+" above.
QString grade(double value, double lower, double upper);
}  // namespace serology::haemostasis

class frmThromboFunktion : public QWidget, public serology::haemostasis::ScreenControls {
    Q_OBJECT
public:
    explicit frmThromboFunktion(QWidget* parent = nullptr);
    ~frmThromboFunktion() override;

    // The graded tests in row order: TRAP, Aspl, ADP HS, Col, Risto (and the hidden cofactor row).
    struct Test {
        const char* caption;
        double lower, upper;
    };
    static const Test kTests[5];

    // ---- list face
    void Form_Load();
    void ssdbgrid_fill(hemora::db::Database& db1);
    void ssdbgrid1_Click();
    void ssdbgrid1_dblclick();
    void Command2_Click();
    void Command4_Click();

    // ---- entry face
    void Txt_Thromboanzahl_LostFocus();
    void gradedLostFocus(int test);  // text3_lostfocus .. Text7_LostFocus
    void Text17_LostFocus();
    void CWeiter_Click();
    void CAbbrechen_Click();

    // ---- old findings
    void Command1_Click();
    void Command3_Click();
    void CSuchen_Click();
    void CBefDrucken_Click();

    hemora::db::Database db;  // the window's database, open from load to close

    // Held state: the value and grade of each graded row (5: the hidden cofactor row) and the count.
    double heldValue[6] = {};
    QString heldGrade[6];
    QString heldCount;

    // ---- controls beside the shared ones (ScreenControls)
    QLineEdit* Txt_Thromboanzahl;
    QLineEdit* value[6];     // Text3 .. Text8
    QLineEdit* gradeBox[6];  // Text10 .. Text15
    QLineEdit* Text9;        // the hidden Hipa box
    QLineEdit* Text17;       // analysis date

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString today() const;
    bool closing_ = false;
};
