// frmCoomb, "Coombs": the one screen of every Coombs-type test. The menu command hands it the test
// mode (hidden label LTabelle); the first tick of Timer1 sets the mode up and fills the work list
// of open requests (Frame2). The selected requests are entered one after another on the entry page
// (Frame1): reaction boxes filled by clicks, the result box and the derived proposals; "&Weiter"
// stores each, "Ab&brechen" goes back, "Untersuchungsanforderung löschen" withdraws requests.
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "data/CoombsScreen.h"
#include "serology/Face.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
}  // namespace serology

class frmCoomb;

class frmCoomb : public QWidget, public hemora::CoombsScreen {
    Q_OBJECT
public:
    // The statement of the list of open requests of the request view (`offene_…`), in the list's
    // order. The direct Coombs reads its requests first, then their patients: read from the
    // patients' side it would step through every current master row of the site.
    static QString openRequestsSql(const QString& view);

    explicit frmCoomb(QWidget* parent = nullptr);
    ~frmCoomb() override;

    // ---- work list and modes
    void Form_Load();
    void Timer1_Timer();
    void pbCheckASTM_Click();
    void SSDataGrid1_Click();
    void SSDataGrid1_DblClick();
    void Command2_Click();
    void Command1_Click();

    // ---- entry page
    void fill_pict2();
    void T_Erg_Click(int Index);
    void T_ID_Click(int Index);
    void T_ROE_Click(int Index);
    void T_Erg_KeyPress(int Index, int& keyascii);
    void T_ID_KeyPress(int Index, int& keyascii);
    void T_ROE_KeyPress(int Index, int& keyascii);
    void Text_AK_Screening_Click();
    void Text_AK_Screening_KeyPress(int& keyascii);
    void vlxRhD_1_m1_Click();

    // ---- commit, cancel, withdrawal
    void CWeiter_Click();
    void CAbbrechen_Click();
    void Command3_Click();

    // ---- CoombsScreen
    void setTestMode(const QString& lTabelle) override;
    QString testMode() const override;
    AstmSample astmSample() const override;
    void setAstmSample(const AstmSample& sample) override;
    void ClearASTMVAR() override;
    void setDetailReaction(int index, const QString& reading) override;
    void setMonoReaction(int index, const QString& reading) override;
    void setICTSGPReaction(int cell, const QString& reading) override;
    void showIdTab() override;
    void reset_vlxICTSGP() override;
    void aenderung_patstamm(const QString& Pnr, const QString& Rh_erg, hemora::db::Database& db1) override;

    // The Rh formula of the three Rh controls, joined and not trimmed.
    QString rhFormula() const;

    // ---- form state
    QString sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST;
    hemora::db::Database dbCoomb;
    // The screen's statements stay prepared while it is open: each takeover and commit runs the same texts.
    std::optional<hemora::db::KeepStatements> keep_;
    QString sLetztesErgebnis;
    QString sOffeneView;
    QString sTestTabelle;
    short iAuswahlIndex = 0;
    QString sErgebnisvorschlag;
    // The Rh formula the controls showed when this request was opened: only a change of it reaches the master.
    QString sRhPreset;
    short iListeHatZeilen = 0;
    short bASTMAnsicht = 0;
    QString sASTMTest;

    // ---- controls
    QLabel* LTabelle;
    QTimer* Timer1;
    QWidget* Frame2;
    hemora::DataGrid* SSDataGrid1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* pbCheckASTM;
    QLabel* stHinweis;
private:
    serology::Face entryFace_;  // the entry page, built when any of its controls is first reached

public:
    serology::FaceControl<QWidget> Frame1{entryFace_};
    serology::FaceControl<QLabel> Label1{entryFace_};  // PNr.
    serology::FaceControl<QLabel> Label2{entryFace_};  // surname
    serology::FaceControl<QLabel> Label3{entryFace_};  // first name
    serology::FaceControl<QLabel> Label4{entryFace_};  // admission
    serology::FaceControl<QLabel> Label5{entryFace_};  // birth date
    serology::FaceControl<QLabel> Label6{entryFace_};  // sex
    serology::FaceControl<QLabel> Label7{entryFace_};  // blood group
    serology::FaceControl<QGroupBox> FAKErgebnis{entryFace_};
    serology::FaceControl<serology::ClickEntryBox> Text_AK_Screening{entryFace_};
    serology::FaceControl<QLabel> Label15{entryFace_};
    serology::FaceControl<QCheckBox> Check1{entryFace_};
    serology::FaceControl<QLineEdit> Txt_Anmerkung{entryFace_};
    serology::FaceControl<QLineEdit> txtIntAnmerkung{entryFace_};
    serology::FaceControl<QGroupBox> frDetail{entryFace_};
    std::array<serology::FaceControl<serology::ClickEntryBox>, 2> T_Erg = serology::faceControls<serology::ClickEntryBox, 2>(entryFace_);
    std::array<serology::FaceControl<QLabel>, 2> L_Bez = serology::faceControls<QLabel, 2>(entryFace_);
    serology::FaceControl<QGroupBox> frTabDetail{entryFace_};
    serology::FaceControl<QTabWidget> SSIndexTab1{entryFace_};
    serology::FaceControl<QGroupBox> Frame3{entryFace_};
    serology::FaceControl<QGroupBox> Frame5{entryFace_};
    serology::FaceControl<QGroupBox> Frame7{entryFace_};
    std::array<serology::FaceControl<serology::ClickEntryBox>, 24> T_ID = serology::faceControls<serology::ClickEntryBox, 24>(entryFace_);
    std::array<serology::FaceControl<serology::ClickEntryBox>, 6> T_ROE = serology::faceControls<serology::ClickEntryBox, 6>(entryFace_);
    std::array<serology::FaceControl<QLabel>, 20> L_MonoC = serology::faceControls<QLabel, 20>(entryFace_);  // 0..11 on the tabs; 13, 15 and 19 on Frame5
    serology::FaceControl<QLabel> Label16{entryFace_};
    serology::FaceControl<QLabel> Label17{entryFace_};
    serology::FaceControl<QLabel> Label18{entryFace_};
    serology::FaceControl<QLabel> Label19{entryFace_};
    serology::FaceControl<QLabel> Label20{entryFace_};
    serology::FaceControl<hemora::vlxBgrDetail> vlxICTSGP{entryFace_};
    serology::FaceControl<QGroupBox> frRH{entryFace_};
    serology::FaceControl<hemora::vlxRhC> vlxRhC1{entryFace_};
    serology::FaceControl<hemora::vlxRhD_1_m> vlxRhD_1_m1{entryFace_};
    serology::FaceControl<hemora::vlxRhE> vlxRhE1{entryFace_};
    serology::FaceControl<QPushButton> CAbbrechen{entryFace_};
    serology::FaceControl<QPushButton> CWeiter{entryFace_};
    serology::FaceControl<QPushButton> Command1{entryFace_};

    // The entry page, built on first use.
    QWidget* entryPage();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildEntryPage();
    void setUpMode();
    static QString listCaption(const QString& mode);
    bool instrumentConditionHolds(const QString& pnr);
    void openSelected(int position);
    void loadAnalyserResult();
    // The extra test LTabelle names (by name or table), -1 for none.
    int extraTestIndex() const;
    void archiveCheckAndPrint(const QString& Pnr, const QString& AUFNAHME, const QString& erg, int extra, bool& stop);

    bool closing_ = false;
};

