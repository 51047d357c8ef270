// FrmBgrDetail, "Blutgruppe-Detailergebnisse-Nacherfassung": late entry of the single reactions
// behind a recorded blood group. The list face shows the open detail determinations (view
// offene_bgr_detail); the selected ones are put one by one on the entry face, where the stored
// reactions stand closed and the missing ones, the Rh formula and Kell are completed and stored.
// Opened by the menu item BGR_nach. The card pairs keep index 0 for "ROE" (tab "RÖ") and index 1
// for "ID" (tab "ID").
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hemora {
class vlxBgrDetail;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
}  // namespace hemora

namespace serology {

class ClickEntryBox;

// The connect string as the log may show it: every user and password attribute (UID, PWD,
// User ID, User, Username, Password; any letter case; values in braces may hold ";") left out,
// every other attribute as it was.
QString connectWithoutCredentials(const QString& connect);
// Whether the result label of this screen takes a composed text: "A ", "B ", "AB" or "0 " and the
// Rh sign "+" or "-".
bool detailResultValid(const QString& teststr);
// The stored blood-group text of a result label ("A +CcD.ee    Kell negativ" gives "A +CcD.ee-"),
// with its formula and Kell sign as get_rh_and_kell splits them.
struct StoredBloodGroup {
    QString bgr, rh, kell;
};
StoredBloodGroup storedBloodGroup(const QString& label);

}  // namespace serology

class FrmBgrDetail : public QWidget {
    Q_OBJECT
public:
    explicit FrmBgrDetail(QWidget* parent = nullptr);
    ~FrmBgrDetail() override;

    // ---- list and walk
    void Form_Load();
    QTimer* timer() const { return Timer1; }
    void Timer1_Timer();
    void Command2_Click();
    void reset_picture2();
    void fill_pict2();
    void count_next();
    void command6_click();
    void Command3_Click();
    void refresh_pict1();
    void erg_beenden(const QString& Pnr, const QString& aufnahme);

    // ---- detail rows
    void resetKTDetails();
    void fill_data2();
    void SetErgebnis(hemora::vlxBgrDetail* test, int n, const QString& ergebnis);

    // ---- entry and storing
    void vlxRhC1_Click();
    void vlxRhD_1_m1_Click();
    void vlxRhE1_Click();
    void rh_len_test();
    void TextKell_Click();
    void TextKell_KeyPress(int& keyascii);
    void l_erg_check(const QString& teststr);
    void Command5_Click();
    void Command4_Click();
    void erg_write();

    // ---- state
    hemora::db::Database dbDetail;
    int iSelPos = 0;
    hemora::Bookmark vCurBookmark = 0;
    QString sErgAB0, sErgRh, sRhC, sRhD, sRhE, sKell, sRhDSign;

    // ---- controls
    QWidget* Picture1;
    hemora::DataGrid* SSDataGrid1;
    hemora::GridDataSource* Data1;
    QPushButton* Command2;
    QPushButton* Command3;
    QTimer* Timer1;
    QWidget* Picture2;
    QLabel* Label1;  // PNR
    QLabel* Label2;  // name
    QLabel* Label3;  // first name
    QLabel* Label4;  // admission
    QLabel* Label5;  // birth date
    QLabel* Label6;  // sex
    QLabel* Label8;  // listed blood group
    QLabel* L_erg;
    QGroupBox* Frame1;
    QGroupBox* Frame7;
    QTabWidget* SSIndexTab1;
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_BGErg{};
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_SGPErg{};
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_RhErg{};
    hemora::vlxBgrDetail* vlxBgrDetail1;
    QGroupBox* Frame6;
    hemora::vlxRhC* vlxRhC1;
    hemora::vlxRhD_1_m* vlxRhD_1_m1;
    hemora::vlxRhE* vlxRhE1;
    QGroupBox* FrameKell;
    serology::ClickEntryBox* Textkell;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command4;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void writeOpeningLog();
    void storeAndMoveOn(bool finish);
    bool rhFormulaRowShown() const;
    bool closed_ = false;
    // Set by erg_write when the determination no longer holds the listed group.
    bool bDeterminationChanged = false;
    QString sGroupRefusal;  // the group entered contradicts the patient's stored group: nothing stored
};
