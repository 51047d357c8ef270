// frmAkScree, "Antikörper-Screening": the antibody-screening workstation. The list face shows the
// open screening requests (view offene_ak_sc, or offene_ak_sc_astm3 in the analyser view); the
// selected requests are put one by one on the entry face, where "&Weiter" commits each and
// "Untersuchungsanforderung löschen" withdraws them from the list. Opened by the menu item akscree.
#pragma once
#include "core/Proc.h"
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "data/IAntibodyScreeningScreen.h"

#include <QWidget>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace hemora {
class vlxKT_Detail;
}

namespace serology {

class ClickEntryBox;

// Whether SORT_AK_SCREE may follow the list statement: empty, or "order by" with columns of the
// work-list views, each with an optional ASC or DESC.
bool screeningSortAllowed(const QString& sort);
// The service a screening column books, by its medium's name ("" for none).
QString screeningMediumService(const QString& columnName);

// The findings prints the screen runs; tests put recorders in their place.
struct ScreeningPrints {
    std::function<void(const QString& pnr, const QString& aufnahme, short ausgabe, hemora::db::Database&)> bgrbef_dru;
    std::function<void(const hemora::Released&, const QString& pnr, const QString& aufnahme, const QString& ergebnis,
                       hemora::db::Database&)>
        akscree_dru;
};
ScreeningPrints& screeningPrints();

}  // namespace serology

class frmAkScree : public QWidget, public hemora::IAntibodyScreeningScreen {
    Q_OBJECT
public:
    explicit frmAkScree(QWidget* parent = nullptr);
    ~frmAkScree() override;

    // ---- work list
    void Form_Load();
    void pbASTM_Click();
    void SSDataGrid1_Click();
    void SSDataGrid1_DblClick();
    void SSDataGrid1_HeadClick(int ColIndex);
    void SSDataGrid1_RowLoaded(hemora::Bookmark bookmark);
    void Command2_Click();
    // Reloads the list from the current view (Data1.Refresh).
    void refreshList();

    // ---- entry face
    void fill_pict2();
    void reset_erfassung();
    void vlxKT_DetErg_Click();
    void Text_AK_Screening_Click();
    void Text_AK_Screening_KeyPress(int& keyascii);
    void Command1_Click();
    void CAbbrechen_Click();

    // ---- commit, prints, withdrawal
    void CWeiter_Click();
    void befund_out(const QString& Pnr, const QString& AUFNAHME);
    void befund_wenn_noch_nicht_gedruckt(const QString& Pnr, const QString& AUFNAHME);
    void update_und_druck(const QString& Pnr, const QString& AUFNAHME);
    void Command3_Click();

    // ---- IAntibodyScreeningScreen
    AstmSample astmSample() const override;
    void setAstmSample(const AstmSample& sample) override;
    void ClearASTMVAR() override;
    QString screeningResult() const override;
    void setScreeningResult(const QString& text) override;
    QString reactionCell(int cell) const override;
    void setReactionCell(int cell, const QString& reading) override;

    // ---- form state
    QString sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST;
    QString sAKSErgebnis;
    int iAuswahlNr = 0;
    hemora::Bookmark vAuswahlBookmark = 0;
    short bASTMAnsicht = 0;
    hemora::db::Database dbAks;   // the screen's database
    hemora::db::Database dbList;  // Data1's connection
    // Both run the same statements at every commit while the screen is open: kept prepared.
    std::optional<hemora::db::KeepStatements> keepAks_, keepList_;

    // ---- controls
    QWidget* Frame2;
    hemora::DataGrid* SSDataGrid1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* pbASTM;
    QLabel* stHinweis;
    QWidget* Frame1;
    QLabel* Label1;  // PNr.
    QLabel* Label2;  // surname
    QLabel* Label3;  // first name
    QLabel* Label4;  // admission
    QLabel* Label5;  // birth date
    QLabel* Label6;  // sex
    QLabel* Label7;  // blood group
    QGroupBox* FAKErgebnis;
    serology::ClickEntryBox* Text_AK_Screening;
    QGroupBox* Frame3;
    hemora::vlxKT_Detail* vlxKT_DetErg;
    QLineEdit* Text1;  // internal remark
    QLineEdit* Text2;  // remark of the finding
    QPushButton* CAbbrechen;
    QPushButton* Command1;
    QPushButton* CWeiter;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString listStatement() const;
    QString rowCell(hemora::Bookmark b, const QString& key) const;
    void openHandedOver();
    void entryRoomAnew();

    hemora::GridDataSource* Data1;
    QLayout* patientRows_ = nullptr;    // the entry's rows of the patient shown
    hemora::Bookmark handOverRow_ = 0;  // a handed-over row found by the last load
    QString handedOver_;                // the pair the hand-over last opened
    bool closing_ = false;
};
